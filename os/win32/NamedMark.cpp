// Named marks for Windows: the global atom table, which is shared by the
// processes of the logged-on user (one wineserver under Wine), compares
// names without regard to case and counts add/delete references.
//
// An atom is not tied to a process: one that a crashed process added stays
// until the user logs off (or the wineserver ends).
#include "os/NamedMark.h"

#include <windows.h>

namespace os {
namespace {

class AtomMarks : public MarkTable {
public:
    MarkId Find(const std::string& name) override { return GlobalFindAtomA(name.c_str()); }
    MarkId Add(const std::string& name) override { return GlobalAddAtomA(name.c_str()); }
    void Delete(MarkId id) override { GlobalDeleteAtom(static_cast<ATOM>(id)); }
    bool LiveHoldersOnly() const override { return false; }
};

}  // namespace

MarkTable& SystemMarks() {
    static AtomMarks marks;
    return marks;
}

}  // namespace os
