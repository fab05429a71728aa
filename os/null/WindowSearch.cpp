// Other programs' windows in a build without a window system (the null UI
// backend): there are none, so none is found and nothing is restored.
#include "os/WindowSearch.h"

namespace os {

namespace {

class NoWindows : public WindowSearch {
public:
    WindowHandle FindTopLevel(const std::string&) override { return nullptr; }
    bool HasCaptionHead(const std::string&, std::size_t) override { return false; }
    bool IsMinimised(WindowHandle) override { return false; }
    void Restore(WindowHandle) override {}
    void Raise(WindowHandle) override {}
};

}  // namespace

WindowSearch& SystemWindows() {
    static NoWindows windows;
    return windows;
}

}  // namespace os
