// Qt backend of vcl/Graphics.h: system colours, text extents, icons.
#include "vcl/Graphics.h"

#include <algorithm>

#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>

#include "vcl/qt/Private.h"

struct TIcon::Peer {
    QIcon Icon;
};

std::uint32_t ColorToRGB(TColor color) { return ClassicSchemeRGB(color); }

namespace qtbridge {

QColor ToQColor(TColor color) {
    const std::uint32_t rgb = ColorToRGB(color);
    return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>((rgb >> 16) & 0xFF));
}

void InstallFontSubstitutions() {
    if (!Application) return;
    bool& done = Application->State().FontsSubstituted;
    if (done) return;
    done = true;
    // fontconfig maps "Courier New" and "Arial" onto the Liberation faces by
    // itself, but sends "Lucida Console", "MS Sans Serif" and "Roman" to a
    // proportional sans face. Naming all five here keeps every one of them on
    // the metric-compatible face whatever the local configuration says.
    QFont::insertSubstitution("Courier New", "Liberation Mono");
    QFont::insertSubstitution("Lucida Console", "Liberation Mono");
    QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("Roman", "Liberation Serif");
}

QFont ToQFont(const TFont& font) {
    InstallFontSubstitutions();
    QFont f(ToQ(font.Name()));
    // A negative height is the character height in pixels, a positive one the
    // cell height, which includes the internal leading (about a fifth).
    const std::int64_t h = font.Height();
    if (h < 0)
        f.setPixelSize(ClampToInt(-h));
    else if (h > 0)
        f.setPixelSize(std::max(1, ClampToInt(h * 4 / 5)));
    const TFontStyles st = font.Style();
    f.setBold(st.Contains(TFontStyle::fsBold));
    f.setItalic(st.Contains(TFontStyle::fsItalic));
    f.setUnderline(st.Contains(TFontStyle::fsUnderline));
    f.setStrikeOut(st.Contains(TFontStyle::fsStrikeOut));
    // Glyph edges as GDI draws them at these sizes: no sub-pixel positions.
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

}  // namespace qtbridge

TSize TextExtent(const TFont& font, const String& text) {
    const QFontMetrics m(qtbridge::ToQFont(font));
    return TSize{m.horizontalAdvance(qtbridge::ToQ(text)), m.height()};
}

TIcon::~TIcon() { ReleaseHandle(); }

void* TIcon::Handle() {
    if (FData.empty()) return nullptr;
    if (!FPeer) {
        QPixmap pixmap;
        if (!pixmap.loadFromData(FData.data(), static_cast<uint>(FData.size()), "ICO")) return nullptr;
        FPeer = new Peer{QIcon(pixmap)};
    }
    return &FPeer->Icon;
}

void TIcon::ReleaseHandle() {
    delete FPeer;
    FPeer = nullptr;
}
