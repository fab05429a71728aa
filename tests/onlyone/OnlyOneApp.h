// A tiny program whose stored form data switches the single-instance guard
// on: the subject of the guard's tests with real processes.
#pragma once

#include "AboutComp/AboutComp.h"
#include "vcl/Forms.h"

class TOnlyOneForm : public TForm {
public:
    explicit TOnlyOneForm(TComponent* AOwner);

    TAboutComp* AboutComp = nullptr;

    static const char* const FormData;
};
