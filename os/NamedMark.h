// Named marks shared by all of the user's processes: a name that any of them
// can look up, add and delete, with a reference count per name, names
// compared without regard to letter case.
#pragma once

#include <cstdint>
#include <string>

namespace os {

// Identifies a mark within this process; 0 is no mark.
using MarkId = std::uint32_t;

class MarkTable {
public:
    virtual ~MarkTable() = default;
    // The mark of that name while it has a holder, 0 when it has none.
    virtual MarkId Find(const std::string& name) = 0;
    // Adds a reference to the mark of that name, creating it when absent;
    // 0 when the system refuses the name: an empty one or one too long
    // (names of up to 80 characters always fit), or when another process
    // keeps the mark from being taken (Find reports it as a mark then).
    // Never waits for another process. A name ends at its first NUL, as in
    // the C calls.
    virtual MarkId Add(const std::string& name) = 0;
    // Drops one reference; the mark goes with its last one.
    virtual void Delete(MarkId id) = 0;
    // True when a mark counts only the processes that are still running, so
    // a mark that is found always has a live holder. False when a holder that
    // ends without deleting its reference leaves the mark behind.
    virtual bool LiveHoldersOnly() const = 0;
    // Why the last Find or Add could not keep marks at all, in words for
    // the user that name the place ("/path is owned by another user");
    // empty when it could, or when only that one name was refused.
    virtual std::string Problem() const { return {}; }
};

// The running system's marks.
MarkTable& SystemMarks();

}  // namespace os
