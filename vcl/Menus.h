// Popup menus. The backend builds the native menu from the items each time
// it pops up, so items added later simply appear.
#pragma once

#include <vector>

#include "vcl/Classes.h"

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& v) { FCaption = v; }
    bool IsLine() const { return FCaption == "-"; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    TNotifyEvent OnClick;

    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int index) const { return FItems.at(static_cast<std::size_t>(index)); }
    void Add(TMenuItem* item);
    void Remove(TMenuItem* item);
    TMenuItem* Parent() const { return FParent; }
    // Runs OnClick. Called by the backend when the item is chosen.
    void Click();

private:
    String FCaption;
    bool FEnabled = true;
    std::vector<TMenuItem*> FItems;
    TMenuItem* FParent = nullptr;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;
    TMenuItem* Items() { return FItems; }
    // Defined by the backend: shows the menu at screen position X, Y and
    // returns once it is closed; a chosen item's Click has run by then.
    void Popup(int X, int Y);

private:
    TMenuItem* FItems;
};
