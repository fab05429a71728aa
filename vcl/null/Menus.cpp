// Null backend of vcl/Menus.h: there is no screen to show a menu on and no
// user to choose from it, so a popup returns at once with nothing chosen.
#include "vcl/Menus.h"

void TPopupMenu::Popup(int, int) {}
