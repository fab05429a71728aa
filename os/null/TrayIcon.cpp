// The tray of a build without a window system (the null UI backend): there
// is no notification area, so no icon is ever placed and no event comes; the
// taskbar entry keeps what it is told, so that what was set reads back.
#include "os/TrayIcon.h"

#include <map>

namespace os {
namespace {

class NullIcon : public TrayIcon {
public:
    bool Show(const TrayIconData&) override { return false; }
    bool Update(const TrayIconData&) override { return false; }
    bool Remove() override { return false; }
    bool Placed() const override { return false; }
};

class NullTaskbar : public TaskbarEntry {
public:
    void SetHidden(void* window, bool hidden) override { FHidden[window] = hidden; }
    bool Hidden(void* window) const override {
        auto it = FHidden.find(window);
        return it != FHidden.end() && it->second;
    }
    void BringBack(void*) override {}

private:
    std::map<void*, bool> FHidden;
};

class NullTray : public Tray {
public:
    std::unique_ptr<TrayIcon> CreateIcon(void*, TrayIconEvents) override { return std::make_unique<NullIcon>(); }
    TaskbarEntry& Taskbar() override { return FTaskbar; }

private:
    NullTaskbar FTaskbar;
};

}  // namespace

Tray& SystemTray() {
    static NullTray tray;
    return tray;
}

}  // namespace os
