// Null backend of vcl/StdCtrls.h: labels and edit boxes have no window. An
// edit box's text is what the program sets; no user types into it.
#include "vcl/StdCtrls.h"

#include "vcl/null/Private.h"

void TLabel::CreatePeer() { FPeer = new nullui::TNullPeer(this); }

void TEdit::CreatePeer() { FPeer = new nullui::TNullPeer(this); }
