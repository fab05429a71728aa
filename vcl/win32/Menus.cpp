// Win32 popup menus: a native menu built from the items on each popup.
#include "vcl/Menus.h"

#include <vector>

#include "vcl/Forms.h"
#include "vcl/win32/Private.h"

namespace {

// Item ids are 1-based indexes into `items`; 0 is "nothing chosen".
HMENU BuildMenu(TMenuItem* parent, std::vector<TMenuItem*>& items) {
    HMENU menu = CreatePopupMenu();
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (item->IsLine()) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const UINT state = item->Enabled() ? MF_ENABLED : MF_GRAYED;
        if (item->Count() > 0) {
            AppendMenuA(menu, MF_POPUP | state, reinterpret_cast<UINT_PTR>(BuildMenu(item, items)),
                        item->Caption().c_str());
            continue;
        }
        items.push_back(item);
        AppendMenuA(menu, MF_STRING | state, items.size(), item->Caption().c_str());
    }
    return menu;
}

}  // namespace

void TPopupMenu::Popup(int X, int Y) {
    std::vector<TMenuItem*> items;
    HMENU menu = BuildMenu(FItems, items);
    HWND owner = GetActiveWindow();
    if (!owner) owner = static_cast<HWND>(Application->Handle());
    // The owner must be the foreground window, or the menu does not close
    // when the user clicks outside it.
    SetForegroundWindow(owner);
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, X, Y, 0, owner, nullptr));
    // ... and a message must follow, or the next popup closes at once.
    PostMessageA(owner, WM_NULL, 0, 0);
    DestroyMenu(menu);
    // Click runs after the menu has closed, as the handler may open a box.
    if (chosen >= 1 && chosen <= items.size() && Application->Gate().Admit(TEventKind::MenuCommand))
        items[chosen - 1]->Click();
}
