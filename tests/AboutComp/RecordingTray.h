// A tray that records what a component asks of its icons and of the taskbar
// entry, and whose notification area a test makes come and end, and whose
// icons it clicks.
//
// It keeps the promises of os/TrayIcon.h, as a platform would: an icon is in
// the area only when the area took it; Show is refused while there is no
// area or while the icon is in it already; what Show or Update gave is kept
// and shown by the next area. The area's changes happen at once (an Update
// meanwhile finds the icon gone), while the events that tell of them and the
// clicks are posted and raised from the event loop: a test pumps it to see
// them. No event reaches an icon that was removed or destroyed since.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "os/TrayIcon.h"
#include "vcl/Messages.h"

class RecordingTray : public os::Tray {
public:
    // One request, described: "show 'tip'", "update 'tip'", "remove",
    // "hidden 1", "hidden 0", "bringback".
    struct Call {
        std::string What;
        os::TrayIconData Data;   // show and update
        void* Window = nullptr;  // the entry's: the application window given
    };

    // What one icon is now.
    struct IconState {
        void* ApplicationWindow = nullptr;  // given to CreateIcon
        bool Wanted = false;                // shown, not removed since
        bool Placed = false;
        os::TrayIconData Data;  // what the area shows, or the next one will
    };

    std::vector<Call> Calls;
    std::vector<std::string>* Events = nullptr;  // each call described here too, when set
    int IconsMade = 0;

    RecordingTray() = default;
    RecordingTray(const RecordingTray&) = delete;
    RecordingTray& operator=(const RecordingTray&) = delete;
    ~RecordingTray() override {
        if (FPoster) DeallocateHWnd(FPoster);
    }

    std::unique_ptr<os::TrayIcon> CreateIcon(void* applicationWindow, os::TrayIconEvents events) override {
        ++IconsMade;
        const int id = FNextId++;
        Icon& icon = FIcons[id];
        icon.State.ApplicationWindow = applicationWindow;
        icon.Events = std::move(events);
        return std::make_unique<FakeIcon>(*this, id);
    }
    os::TaskbarEntry& Taskbar() override { return FEntry; }

    // Whether a notification area exists; one does unless a test ends it.
    bool HasArea() const { return FArea; }
    // A notification area starts: it takes every icon that waits for one.
    void AreaComes() {
        FArea = true;
        for (auto& [id, icon] : FIcons)
            if (icon.State.Wanted && !icon.State.Placed) {
                icon.State.Placed = true;
                Post(id, Event::Placed);
            }
    }
    // The notification area ends: every icon is out of it.
    void AreaEnds() {
        FArea = false;
        for (auto& [id, icon] : FIcons)
            if (icon.State.Placed) {
                icon.State.Placed = false;
                Post(id, Event::Gone);
            }
    }
    // A button goes up over the newest icon, the pointer at `at`.
    void Click(os::TrayButton button, os::TrayPoint at) { PostClick(Event::Click, button, at); }
    void DoubleClick(os::TrayButton button, os::TrayPoint at) { PostClick(Event::DoubleClick, button, at); }

    // The newest icon that still exists, or null.
    const IconState* Newest() const { return FIcons.empty() ? nullptr : &FIcons.rbegin()->second.State; }
    std::size_t IconsAlive() const { return FIcons.size(); }
    bool EntryHidden() const { return FEntry.HiddenNow; }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Call& c : Calls) names.push_back(c.What.substr(0, c.What.find(' ')));
        return names;
    }

private:
    enum class Event : std::uintptr_t { Click, DoubleClick, Placed, Gone };

    struct Icon {
        IconState State;
        os::TrayIconEvents Events;
        // Counts the removals: an event posted before one is dropped.
        unsigned Generation = 0;
    };

    struct Pending {
        int Id;
        unsigned Generation;
        Event What;
        os::TrayButton Button;
        os::TrayPoint At;
    };

    class FakeIcon : public os::TrayIcon {
    public:
        FakeIcon(RecordingTray& tray, int id) : FTray(tray), FId(id) {}
        ~FakeIcon() override { FTray.FIcons.erase(FId); }
        bool Show(const os::TrayIconData& data) override {
            FTray.Record("show", data);
            Icon& icon = Mine();
            if (icon.State.Placed) return false;
            icon.State.Wanted = true;
            icon.State.Data = data;
            icon.State.Placed = FTray.FArea;
            return icon.State.Placed;
        }
        bool Update(const os::TrayIconData& data) override {
            FTray.Record("update", data);
            Icon& icon = Mine();
            icon.State.Data = data;
            return icon.State.Placed;
        }
        bool Remove() override {
            FTray.Record("remove", {});
            Icon& icon = Mine();
            const bool was = icon.State.Placed;
            icon.State.Wanted = icon.State.Placed = false;
            ++icon.Generation;
            return was;
        }
        bool Placed() const override { return FTray.FIcons.at(FId).State.Placed; }

    private:
        Icon& Mine() { return FTray.FIcons.at(FId); }
        RecordingTray& FTray;
        int FId;
    };

    class Entry : public os::TaskbarEntry {
    public:
        explicit Entry(RecordingTray& tray) : FTray(tray) {}
        void SetHidden(void* window, bool hidden) override {
            HiddenNow = hidden;
            FTray.Record(hidden ? "hidden 1" : "hidden 0", {}, window);
        }
        bool Hidden(void*) const override { return HiddenNow; }
        void BringBack(void* window) override { FTray.Record("bringback", {}, window); }
        bool HiddenNow = false;

    private:
        RecordingTray& FTray;
    };

    void Record(const std::string& what, const os::TrayIconData& data, void* window = nullptr) {
        Call c;
        c.What = what;
        c.Data = data;
        c.Window = window;
        if (what == "show" || what == "update") c.What += " '" + data.ToolTip + "'";
        Calls.push_back(c);
        if (Events) Events->push_back(c.What);
    }

    void PostClick(Event what, os::TrayButton button, os::TrayPoint at) {
        if (!FIcons.empty()) Post(FIcons.rbegin()->first, what, button, at);
    }

    // The event goes through the event loop, as a platform's does.
    void Post(int id, Event what, os::TrayButton button = os::TrayButton::Left, os::TrayPoint at = {}) {
        if (!FPoster) FPoster = AllocateHWnd([this](TMessage& m) { Deliver(m); });
        FPending[FNextPending] = Pending{id, FIcons.at(id).Generation, what, button, at};
        PostWindowMessage(FPoster, FirstPrivateMessage, FNextPending++, 0);
    }

    void Deliver(TMessage& m) {
        if (m.Msg != FirstPrivateMessage) {
            m.Result = DefaultWindowProc(FPoster, m);
            return;
        }
        auto p = FPending.find(m.WParam);
        if (p == FPending.end()) return;
        const Pending e = p->second;
        FPending.erase(p);
        auto it = FIcons.find(e.Id);
        if (it == FIcons.end() || it->second.Generation != e.Generation) return;
        // Copied: the handler may destroy the icon, and its events with it.
        const os::TrayIconEvents events = it->second.Events;
        switch (e.What) {
            case Event::Click:
                if (events.OnClick) events.OnClick(e.Button, e.At);
                break;
            case Event::DoubleClick:
                if (events.OnDoubleClick) events.OnDoubleClick(e.Button, e.At);
                break;
            case Event::Placed:
                if (events.OnPlaced) events.OnPlaced();
                break;
            case Event::Gone:
                if (events.OnGone) events.OnGone();
                break;
        }
    }

    std::map<int, Icon> FIcons;
    int FNextId = 1;
    bool FArea = true;
    Entry FEntry{*this};
    THandle FPoster = nullptr;
    std::map<std::uintptr_t, Pending> FPending;
    std::uintptr_t FNextPending = 1;
};
