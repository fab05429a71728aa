// The about box: built in code on every call, shown modally, destroyed when
// closed. Every position, size, colour and font is set here.
#include <memory>

#include "AboutComp/AboutComp.h"
#include "AboutComp/AboutHeading.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace {

// A TColor holds blue in its high byte, then green, then red: 0xFE6601 is blue 254, green 102, red
// 1.
constexpr TColor LogoBlue = 0xFE6601;
constexpr TColor DotLight = 0xFF8000;

// Positions are pixels within the panel. The table fills a 4 by 4 grid at 8, 15, 22 and 29, so
// dots 5 pixels wide stand 2 apart; the twelve edge cells come first, then the inner four.
struct TDot {
    int Left, Top;
    TColor Brush;
};

// The logo's dots in the order they are made (and painted).
const TDot Dots[16] = {
    {29, 29, clBlue}, {29, 22, DotLight}, {29, 15, DotLight}, {29, 8, DotLight},  {22, 8, DotLight}, {15, 8, DotLight},
    {8, 8, clBlue},   {8, 15, clBlue},    {8, 22, clBlue},    {8, 29, DotLight},  {15, 29, clBlue},  {22, 29, clBlue},
    {22, 22, clBlue}, {15, 22, DotLight}, {15, 15, clBlue},   {22, 15, DotLight},
};

// Each band starts where the one before it ends: 0 + 127 = 127, 127 + 68 = 195. Changing a height
// means moving the tops below it.
struct TBand {
    int Top, Height;
};
const TBand Bands[3] = {{0, 127}, {127, 68}, {195, 65}};

// Value is a getter called while the box is built, so a line shows what the property holds at that
// moment. Tops step by 16 except from 108 to 130, which puts the Product line below the band edge
// at 127.
struct TInfoLine {
    int Top;
    const char* Prefix;
    const String& (TAboutComp::*Value)() const;
};
const TInfoLine InfoLines[9] = {
    {44, "", &TAboutComp::TaraOras},
    {60, "", &TAboutComp::Adresa},
    {76, "Tel/Fax : ", &TAboutComp::Telefon},
    {92, "EMail : ", &TAboutComp::EMail},
    {108, "Web  : ", &TAboutComp::Web},
    {130, "Product : ", &TAboutComp::Product},
    {146, "Version : ", &TAboutComp::Version},
    {162, "Copyright : ", &TAboutComp::Copyright},
    {178, "Comments : ", &TAboutComp::Comments},
};

}  // namespace

void TAboutComp::ShowAbout() {
    // The box belongs to the main form while it is open; the unique_ptr
    // destroys it, and with it every control, however the call ends.
    std::unique_ptr<TForm> box(new TForm(Owner()));
    box->SetBorderIcons({TBorderIcon::biSystemMenu});
    box->SetBorderStyle(TBorderStyle::bsSingle);
    box->SetWidth(273);
    box->SetHeight(292);
    // Setting the client size changes the outer size too, so it comes after Width and Height and
    // decides the result: exactly the panel's 265 by 258.
    box->SetClientHeight(258);
    box->SetClientWidth(265);
    box->SetCaption("About");
    box->SetColor(clGray);
    box->Font()->SetCharset(ANSI_CHARSET);
    box->Font()->SetColor(clWhite);
    box->Font()->SetHeight(-11);
    box->Font()->SetName("Lucida Console");
    box->Font()->SetStyle({});
    box->Font()->SetSize(10);
    box->SetPosition(TPosition::poScreenCenter);
    // Laid out for 96 pixels per inch: the box scales to its screen when shown.
    box->SetPixelsPerInch(96);

    TForm* owner = box.get();
    TPanel* panel = new TPanel(owner);
    TShape* bands[3];
    for (TShape*& b : bands) b = new TShape(owner);
    TShape* square = new TShape(owner);
    TShape* dots[16];
    for (TShape*& d : dots) d = new TShape(owner);
    TLabel* heading = new TLabel(owner);
    TLabel* lines[9];
    for (TLabel*& l : lines) l = new TLabel(owner);

    panel->SetBounds(0, 0, 265, 258);
    panel->SetColor(clGray);
    panel->SetParent(box.get());

    // Controls on the panel paint in the order they get their parent, so the bands go in first;
    // parented later, they would cover the logo and the text.
    for (int i = 0; i < 3; ++i) {
        bands[i]->SetBounds(0, Bands[i].Top, 266, Bands[i].Height);
        bands[i]->Brush()->SetColor(clSilver);
        bands[i]->Pen()->SetStyle(TPenStyle::psClear);
        bands[i]->SetParent(panel);
    }

    square->SetBounds(6, 6, 31, 30);
    square->Brush()->SetColor(LogoBlue);
    square->SetParent(panel);

    for (int i = 0; i < 16; ++i) {
        dots[i]->SetBounds(Dots[i].Left, Dots[i].Top, 5, 5);
        dots[i]->SetShape(TShapeType::stCircle);
        dots[i]->Brush()->SetColor(Dots[i].Brush);
        dots[i]->Pen()->SetColor(clNavy);
        dots[i]->SetParent(panel);
    }

    heading->SetBounds(38, 1, 239, 37);
    heading->Font()->SetName("Roman");
    heading->Font()->SetSize(24);
    heading->Font()->SetColor(clNavy);
    heading->Font()->SetStyle({TFontStyle::fsBold, TFontStyle::fsItalic});
    // Decript takes its text from FStringCript and its key from FCheia, so both are set before the
    // call and the caption is read back after it. Whatever text and key the component held before
    // are lost.
    FStringCript = about::ScrambledHeadingText();
    FCheia = patru;
    Decript();
    heading->SetCaption(FStringCript);
    heading->SetColor(clGray);
    heading->SetTransparent(true);
    heading->SetParent(panel);

    for (int i = 0; i < 9; ++i) {
        TLabel* l = lines[i];
        l->SetLeft(8);
        l->SetTop(InfoLines[i].Top);
        l->Font()->SetName("Arial");
        l->Font()->SetSize(10);
        l->Font()->SetColor(clWindowText);
        l->Font()->SetStyle({});
        // An empty property leaves just its prefix on the line.
        l->SetCaption(InfoLines[i].Prefix + (this->*InfoLines[i].Value)());
        l->SetColor(clGray);
        l->SetTransparent(true);
        l->SetParent(panel);
    }

    box->ShowModal();
}
