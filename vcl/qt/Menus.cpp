// Qt backend of TPopupMenu: a QMenu built from the items each time.
#include "vcl/Menus.h"

#include <QAction>
#include <QMenu>
#include <map>

#include "vcl/Forms.h"
#include "vcl/qt/Private.h"

namespace {

void AddItems(QMenu& menu, TMenuItem* parent, std::map<QAction*, TMenuItem*>& actions) {
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (item->IsLine()) {
            menu.addSeparator();
        } else if (item->Count() > 0) {
            QMenu* sub = menu.addMenu(qtbridge::ToQ(item->Caption()));
            sub->setEnabled(item->Enabled());
            AddItems(*sub, item, actions);
        } else {
            QAction* action = menu.addAction(qtbridge::ToQ(item->Caption()));
            action->setEnabled(item->Enabled());
            actions[action] = item;
        }
    }
}

}  // namespace

void TPopupMenu::Popup(int X, int Y) {
    QMenu menu;
    std::map<QAction*, TMenuItem*> actions;
    AddItems(menu, FItems, actions);
    QAction* chosen = menu.exec(QPoint(X, Y));
    if (!chosen) return;
    auto it = actions.find(chosen);
    if (it == actions.end()) return;
    TMenuItem* item = it->second;
    // The item runs once the menu is gone, as a menu command does.
    menu.hide();
    if (Application && !Application->Gate().Admit(TEventKind::MenuCommand)) return;
    item->Click();
}
