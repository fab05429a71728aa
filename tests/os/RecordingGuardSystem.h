// A mark table and a window search for tests: they keep what a test puts in
// them and write every call, in order, into one shared log.
#pragma once

#include <algorithm>
#include <cctype>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "os/NamedMark.h"
#include "os/WindowSearch.h"

struct GuardLog {
    std::vector<std::string> Calls;
    // Calls named here ("Find", "Add", "Delete", "FindTopLevel", ...) throw.
    std::set<std::string> Failing;

    void Record(const std::string& call, const std::string& what) {
        Calls.push_back(what.empty() ? call : call + " " + what);
        if (Failing.count(call)) throw std::runtime_error(call + " failed");
    }
};

// Reference-counted names, compared without regard to case.
class RecordingMarks : public os::MarkTable {
public:
    RecordingMarks(GuardLog& log, bool liveHoldersOnly) : FLog(log), FLiveHoldersOnly(liveHoldersOnly) {}

    // A global atom table keeps marks of copies that ended without deleting.
    void SetLiveHoldersOnly(bool v) { FLiveHoldersOnly = v; }
    // What another copy left: a reference the test adds without logging.
    void Hold(const std::string& name) { ++FCount[Id(name)]; }
    int Count(const std::string& name) const {
        auto it = FIds.find(Lower(name));
        return it == FIds.end() ? 0 : FCount.at(it->second);
    }

    os::MarkId Find(const std::string& name) override {
        FLog.Record("Find", name);
        auto it = FIds.find(Lower(name));
        return it != FIds.end() && FCount[it->second] > 0 ? it->second : 0;
    }
    os::MarkId Add(const std::string& name) override {
        FLog.Record("Add", name);
        const os::MarkId id = Id(name);
        ++FCount[id];
        return id;
    }
    void Delete(os::MarkId id) override {
        FLog.Record("Delete", std::to_string(id));
        if (FCount[id] > 0) --FCount[id];
    }
    bool LiveHoldersOnly() const override { return FLiveHoldersOnly; }

private:
    static std::string Lower(std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    }
    os::MarkId Id(const std::string& name) {
        auto [it, added] = FIds.emplace(Lower(name), static_cast<os::MarkId>(FIds.size() + 1));
        if (added) FCount[it->second] = 0;
        return it->second;
    }

    GuardLog& FLog;
    bool FLiveHoldersOnly;
    std::map<std::string, os::MarkId> FIds;
    std::map<os::MarkId, int> FCount;
};

// Windows by exact caption. The search also logs what the caller's
// application title was at that moment, through `title`.
class RecordingWindows : public os::WindowSearch {
public:
    RecordingWindows(GuardLog& log, std::function<std::string()> title) : FLog(log), FTitle(std::move(title)) {}

    void Open(const std::string& caption, bool minimised) { FWindows.push_back({caption, minimised}); }
    bool Minimised(const std::string& caption) const {
        for (const auto& w : FWindows)
            if (w.Caption == caption) return w.Minimised;
        return false;
    }

    os::WindowHandle FindTopLevel(const std::string& caption) override {
        FLog.Record("FindTopLevel", "'" + caption + "' (own title '" + FTitle() + "')");
        for (auto& w : FWindows)
            if (w.Caption == caption) return &w;
        return nullptr;
    }
    bool HasCaptionHead(const std::string& head, std::size_t length) override {
        FLog.Record("HasCaptionHead", "'" + head + "' " + std::to_string(length));
        for (const auto& w : FWindows)
            if (Lower(w.Caption.substr(0, length)) == Lower(head.substr(0, length))) return true;
        return false;
    }
    bool IsMinimised(os::WindowHandle window) override {
        FLog.Record("IsMinimised", Of(window).Caption);
        return Of(window).Minimised;
    }
    void Restore(os::WindowHandle window) override {
        FLog.Record("Restore", Of(window).Caption);
        Of(window).Minimised = false;
    }
    void Raise(os::WindowHandle window) override { FLog.Record("Raise", Of(window).Caption); }

private:
    struct Window {
        std::string Caption;
        bool Minimised;
    };
    static Window& Of(os::WindowHandle h) { return *static_cast<Window*>(h); }
    static std::string Lower(std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    }

    GuardLog& FLog;
    std::function<std::string()> FTitle;
    std::deque<Window> FWindows;  // a deque keeps the handles given out valid
};
