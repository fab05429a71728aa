// Private to the Qt backend: conversions between the library's values and
// Qt's, the peer every child control's peer starts from, and the hooks the
// backend files share.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "vcl/Controls.h"
#include "vcl/Forms.h"

class QApplication;
class QIcon;

namespace qtbridge {
// The hidden message windows and their dispatcher (vcl/qt/Messages.cpp).
struct TMessageWindows;
struct TMessageWindowsDeleter {
    void operator()(TMessageWindows* windows) const;
};
}  // namespace qtbridge

// All the Qt backend's state, held by the application object and reached
// through its State().
struct TApplication::Peer {
    QApplication* Owned = nullptr;  // null when the QApplication is someone else's
    int Argc = 0;
    // The arguments Qt keeps for the application's lifetime when the
    // program gives none.
    char Name[9] = "Pelvorin";
    char* Fallback[2] = {Name, nullptr};
    bool FontsSubstituted = false;
    bool AccessibleFactory = false;
    std::unique_ptr<qtbridge::TMessageWindows, qtbridge::TMessageWindowsDeleter> Messages;
};

namespace qtbridge {

// The library's strings are 8-bit; in this build they carry UTF-8.
inline QString ToQ(const String& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline String FromQ(const QString& s) {
    const QByteArray b = s.toUtf8();
    return String(b.constData(), static_cast<std::size_t>(b.size()));
}

QColor ToQColor(TColor color);
// Maps the Windows face names the forms use onto installed metric-compatible
// faces; safe to call any number of times.
void InstallFontSubstitutions();
QFont ToQFont(const TFont& font);

// The native widget a child control's widget goes into.
QWidget* ParentWidget(const TControl* control);

// What every child control's peer does with the common properties: the
// widget's bounds, font, visibility, enabled state and parent
// (vcl/qt/Controls.cpp). The peers of vcl/qt/StdCtrls.cpp and ExtCtrls.cpp
// start from it.
class TWidgetPeer : public TControl::Peer {
public:
    TWidgetPeer(TControl* control, QWidget* widget);
    ~TWidgetPeer() override;
    void Changed(TChange what) override;
    void* Handle() override { return FWidget.data(); }

protected:
    TControl* FControl;
    QPointer<QWidget> FWidget;
};

// Sets the older X11 icon name of a top-level window, WM_ICON_NAME, which
// Qt leaves unset (QWidget::setWindowIconText writes _NET_WM_ICON_NAME);
// does nothing off X11.
void SetX11IconName(QWidget* window, const String& name);

// Takes the resize and maximise functions and handles out of the Motif hints
// of a top-level window whose size is fixed; does nothing off X11.
void SetX11FixedFrame(QWidget* window);

// Installed on every widget of the library's controls and forms: the
// input that reaches them goes through the event gate (vcl/EventGate.h).
// On the widgets, not on the application: the application's filters see a
// key first, the accessibility bridge's among them, which hands every key
// to the screen reader's keystroke listeners before the program has it,
// during a busy section too; its copy of a key no listener took then comes
// here and is dropped.
void GateInput(QWidget* widget);

// The program's icon with every image of its .ico, from the resources.
QIcon ProgramIcon();
// Makes it the icon of every top-level window (on X11 their _NET_WM_ICON).
void InstallProgramIcon();

}  // namespace qtbridge
