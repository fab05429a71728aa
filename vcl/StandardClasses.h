// The library's own classes (TForm, TLabel, TEdit, TPanel, TShape, TTimer,
// the menus, fonts, brushes, pens and icons) as stored form data names them,
// with the range of each number property. TApplication::Initialize registers
// them, before any form is read; the reader itself only looks them up.
#pragma once

// Registers them; a second call does nothing.
void RegisterStandardClasses();
