// A shell that records the calls made to it, for tests that must see which
// shell calls a component makes, in which order and with which record.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "os/NotifyIcon.h"
#include "vcl/Messages.h"

class RecordingShell : public os::Shell {
public:
    struct Call {
        std::string What;  // "add", "modify", "delete", "setwindowlong", "showwindow", "getcursorpos"
        os::NotifyIconData Data;
        void* Window = nullptr;
        int Index = 0;
        std::intptr_t Value = 0;
        // Whether the record's hidden window existed when the call was made.
        bool WindowAlive = false;
    };

    std::vector<Call> Calls;
    std::vector<std::string>* Events = nullptr;  // each call described here too, when set
    bool Accept = true;
    // Adds are refused even when Accept holds (an icon that is there already).
    bool RefuseAdds = false;
    os::CursorPoint Cursor{0, 0};
    std::intptr_t ExStyle = 0;
    // The application window's visibility (GWL_STYLE's WS_VISIBLE), which
    // ShowWindow changes: hidden, as before the main form is first shown.
    bool Visible = false;
    // Runs inside each ShowWindow, after it is recorded: what the system
    // sends meanwhile (showing a window may activate the program).
    std::function<void(int command)> DuringShowWindow;
    // The names asked for, in order; each name has a number of its own.
    std::vector<std::string> Registered;

    bool Shell_NotifyIconA(os::NotifyIconCommand command, const os::NotifyIconData& data) override {
        static const char* const names[] = {"add", "modify", "delete"};
        Call c;
        c.What = names[static_cast<int>(command)];
        c.Data = data;
        c.Window = data.hWnd;
        // Message 0 is ignored by every window procedure that hands it on.
        c.WindowAlive = data.hWnd && PostWindowMessage(data.hWnd, 0, 0, 0);
        Record(c);
        return Accept && !(RefuseAdds && command == os::NotifyIconCommand::Add);
    }
    std::intptr_t SetWindowLongA(void* window, int index, std::intptr_t value) override {
        Call c;
        c.What = "setwindowlong";
        c.Window = window;
        c.Index = index;
        c.Value = value;
        Record(c);
        const std::intptr_t previous = ExStyle;
        ExStyle = value;
        return previous;
    }
    std::intptr_t GetWindowLongA(void*, int index) override {
        if (index == GWL_STYLE) return Visible ? WS_VISIBLE : 0;
        return ExStyle;
    }
    bool ShowWindow(void* window, int command) override {
        Call c;
        c.What = "showwindow";
        c.Window = window;
        c.Value = command;
        Record(c);
        const bool was = Visible;
        Visible = command != SW_HIDE;
        if (DuringShowWindow) DuringShowWindow(command);
        return was;
    }
    unsigned RegisterWindowMessageA(const char* name) override {
        Registered.push_back(name);
        return MessageNumber(name);
    }
    // The number a name has (given in the order names first come, as the
    // system does), without being recorded as asked for.
    static unsigned MessageNumber(const std::string& name) {
        static std::map<std::string, unsigned> numbers;
        auto it = numbers.find(name);
        if (it != numbers.end()) return it->second;
        const unsigned n = 0xC000 + static_cast<unsigned>(numbers.size());
        numbers[name] = n;
        return n;
    }
    bool GetCursorPos(os::CursorPoint& point) override {
        Call c;
        c.What = "getcursorpos";
        Record(c);
        point = Cursor;
        return true;
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Call& c : Calls) names.push_back(c.What);
        return names;
    }

private:
    // "add 'tip'", "setwindowlong 128", "showwindow 1", ...
    static std::string Describe(const Call& c) {
        if (c.What == "add" || c.What == "modify" || c.What == "delete") return c.What + " '" + c.Data.szTip + "'";
        if (c.What == "setwindowlong" || c.What == "showwindow") return c.What + " " + std::to_string(c.Value);
        return c.What;
    }
    void Record(const Call& c) {
        Calls.push_back(c);
        if (Events) Events->push_back(Describe(c));
    }
};
