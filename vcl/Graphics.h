// Colours, fonts, brushes, pens and icons.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/Classes.h"

// $00BBGGRR, or a system colour with the top bit set.
using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clWindow = static_cast<TColor>(0x80000005u);
constexpr TColor clWindowText = static_cast<TColor>(0x80000008u);
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000Fu);

// Defined by the backend: a system colour resolved to $00BBGGRR in the
// platform's scheme.
std::uint32_t ColorToRGB(TColor color);
// The same in the classic Windows scheme, which the forms were laid out
// against: the scheme of the backends that have no system colours.
std::uint32_t ClassicSchemeRGB(TColor color);
// clBlack, clWhite, ... or a number; false for an unknown name.
bool IdentToColor(const String& ident, TColor& color);

// Platform headers may define these two as macros of the same values; the
// constants are then left to them, whichever header comes first.
#ifndef DEFAULT_CHARSET
constexpr int DEFAULT_CHARSET = 1;
#endif
#ifndef ANSI_CHARSET
constexpr int ANSI_CHARSET = 0;
#endif
// The pixels per inch that layouts are written for: coordinates and font
// sizes set in code or stored in form data count pixels of a 96 dpi screen,
// and a form scales them to its screen (TForm::PixelsPerInch).
constexpr int DesignPixelsPerInch = 96;

class TGraphicsObject : public TPersistent {
public:
    TNotifyEvent OnChange;

protected:
    void Changed() {
        if (OnChange) OnChange(this);
    }
};

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

class TFont : public TGraphicsObject {
public:
    const String& Name() const { return FName; }
    void SetName(const String& v);
    // Negative: character height in pixels; positive: cell height.
    int Height() const { return FHeight; }
    void SetHeight(int v);
    // Points at DesignPixelsPerInch: the height before the form scales it.
    int Size() const;
    void SetSize(int points);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    int Charset() const { return FCharset; }
    void SetCharset(int v);
    void Assign(const TFont& other);

private:
    String FName = "MS Sans Serif";
    int FHeight = -11;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    int FCharset = DEFAULT_CHARSET;
};

// Defined by the backend: the pixel size of text drawn in a font.
TSize TextExtent(const TFont& font, const String& text);

enum class TBrushStyle { bsSolid, bsClear };

class TBrush : public TGraphicsObject {
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor v) {
        FColor = v;
        Changed();
    }
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle v) {
        FStyle = v;
        Changed();
    }

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
};

enum class TPenStyle { psSolid, psClear };

class TPen : public TGraphicsObject {
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor v) {
        FColor = v;
        Changed();
    }
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle v) {
        FStyle = v;
        Changed();
    }
    int Width() const { return FWidth; }
    void SetWidth(int v) {
        FWidth = v;
        Changed();
    }

private:
    TColor FColor = clBlack;
    TPenStyle FStyle = TPenStyle::psSolid;
    int FWidth = 1;
};

// An icon image, kept as the bytes of an .ico file. The backend turns it
// into a native icon on demand.
class TIcon : public TGraphicsObject {
public:
    TIcon() = default;
    ~TIcon() override;  // defined by the backend: frees the native icon
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;

    bool Empty() const { return FData.empty(); }
    const std::vector<std::uint8_t>& Data() const { return FData; }
    // Replaces the image; the native icon is made again on the next Handle().
    void SetData(std::vector<std::uint8_t> data);
    void Assign(const TIcon* other);
    // Defined by the backend: HICON on Windows, a QIcon* in the Qt build;
    // null when empty or not an icon.
    void* Handle();

    struct Peer;

private:
    void ReleaseHandle();  // defined by the backend
    std::vector<std::uint8_t> FData;
    Peer* FPeer = nullptr;
};
