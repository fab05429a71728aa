// The shell of a build without a window system (the null UI backend): there
// is no notification area, so the shell refuses every icon; the window
// values and the shown state it is given are kept, so that what was set
// reads back; there is no pointer. Registered messages are numbered from
// 0xC000 up, one number per name, letter case aside, as on Windows.
#include "os/NotifyIcon.h"

#include <strings.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace os {

namespace {

class NullShell : public Shell {
public:
    bool Shell_NotifyIconA(NotifyIconCommand, const NotifyIconData&) override { return false; }

    std::intptr_t SetWindowLongA(void* window, int index, std::intptr_t value) override {
        std::intptr_t& stored = FLongs[{window, index}];
        const std::intptr_t previous = stored;
        stored = value;
        return previous;
    }

    std::intptr_t GetWindowLongA(void* window, int index) override {
        auto it = FLongs.find({window, index});
        return it == FLongs.end() ? 0 : it->second;
    }

    // SW_HIDE is 0; every other command shows the window.
    bool ShowWindow(void* window, int command) override {
        bool& shown = FShown[window];
        const bool was = shown;
        shown = command != 0;
        return was;
    }

    bool GetCursorPos(CursorPoint&) override { return false; }

    unsigned RegisterWindowMessageA(const char* name) override {
        if (!name || !*name) return 0;
        std::size_t i = 0;
        while (i < FMessages.size() && strcasecmp(FMessages[i].c_str(), name) != 0) ++i;
        if (i == FMessages.size()) FMessages.emplace_back(name);
        return 0xC000u + static_cast<unsigned>(i);
    }

private:
    std::map<std::pair<void*, int>, std::intptr_t> FLongs;
    std::map<void*, bool> FShown;
    std::vector<std::string> FMessages;  // by number, from 0xC000
};

}  // namespace

Shell& SystemShell() {
    static NullShell shell;
    return shell;
}

}  // namespace os
