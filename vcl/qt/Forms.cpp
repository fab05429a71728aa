// Qt backend of vcl/Forms.h: a form is a top-level QWidget whose size is the
// form's client size; the application object wraps the QApplication.
//
// The application title has no window of its own on X11. It is the icon
// name of the main form's window at all times (IceWM's taskbar shows that),
// and while the main form is minimised it is the window's name as well: most
// panels (xfce4-panel, tint2, lxpanel) label a window's button from its name
// only. A restored window's name is the form's caption again.
#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "vcl/Forms.h"
#include "vcl/qt/Private.h"

using qtbridge::ToQ;

namespace {

class TFormPeer;

// The logical pixels per inch of the screen a window is on: on X11 the
// Xft.dpi resource when it is set. The program keeps Qt's own scale factor
// at 1 (TApplication::Initialize), so these count device pixels and a form
// scales as on Windows; where Qt scales the window itself, it reports 96
// here and the form does not.
int ScreenDpi(QWidget* window) {
    if (!QGuiApplication::instance()) return 0;
    QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 0;
}

class TFormWidget : public QWidget {
public:
    TFormWidget(TFormPeer* peer) : QWidget(nullptr, Qt::Window), FPeer(peer) {}

protected:
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    TFormPeer* FPeer;
};

class TFormPeer : public TControl::Peer {
    friend class TFormWidget;

public:
    explicit TFormPeer(TForm* form) : FForm(form), FWidget(new TFormWidget(this)) {
        qtbridge::GateInput(FWidget);
        FWidget->setAutoFillBackground(true);
        ApplyFlags();
        ApplySize();
        ApplyColor();
        ApplyCaption();
    }
    ~TFormPeer() override { delete FWidget.data(); }

    void Changed(TChange what) override {
        if (!FWidget) return;
        switch (what) {
            case TChange::Bounds:
                ApplySize();
                break;
            case TChange::Text:
                ApplyCaption();
                break;
            case TChange::Color:
                ApplyColor();
                break;
            case TChange::Style:
                ApplyFlags();
                break;
            case TChange::Enabled:
                FWidget->setEnabled(FForm->Enabled());
                break;
            case TChange::Font:
                FWidget->setFont(qtbridge::ToQFont(*FForm->Font()));
                break;
            case TChange::Visible:
                FForm->Visible() ? ShowWindow() : FWidget->hide();
                break;
            default:
                break;
        }
    }
    void* Handle() override { return FWidget.data(); }
    void SetFocus() override {
        if (FWidget) FWidget->setFocus(Qt::OtherFocusReason);
    }
    bool Focused() const override { return FWidget && FWidget->hasFocus(); }

    TForm* Form() const { return FForm; }

    bool IsMainForm() const { return Application && Application->MainForm() == FForm; }

    void SetOwned(bool owned) {
        FOwned = owned;
        ApplyFlags();
    }

    // The window's name: the caption, or the application title while the
    // main form is minimised (see the top of this file).
    void ApplyCaption() {
        const bool iconic = IsMainForm() && FWidget->isMinimized();
        FWidget->setWindowTitle(ToQ(iconic ? Application->Title() : FForm->Caption()));
    }

    void ApplyTitle() {
        if (!FWidget || !FWidget->windowHandle()) return;
        FWidget->setWindowIconText(ToQ(Application->Title()));
        // Qt writes only _NET_WM_ICON_NAME; taskbars that read the older
        // WM_ICON_NAME (IceWM's among them) need both. Like Qt, the same
        // name again on the same native window is not written.
        const WId id = FWidget->winId();
        if (id != FIconNameWindow || Application->Title() != FIconName) {
            qtbridge::SetX11IconName(FWidget, Application->Title());
            FIconName = Application->Title();
            FIconNameWindow = id;
        }
        ApplyCaption();
    }

    // Qt offers every X11 window manager a resizable frame (the Motif hints'
    // resize function and handles), whatever the size limits say; a fixed
    // form takes them back each time Qt has written its hints.
    void ApplyFrameHints() {
        if (FixedSize() && FWidget->windowHandle()) qtbridge::SetX11FixedFrame(FWidget);
    }
    QWidget* Widget() const { return FWidget.data(); }

private:
    bool FixedSize() const {
        return FForm->BorderStyle() != TBorderStyle::bsSizeable && FForm->BorderStyle() != TBorderStyle::bsSizeToolWin;
    }

    Qt::WindowFlags BaseFlags() const {
        Qt::WindowFlags f = FOwned ? Qt::Dialog : Qt::Window;
        const TBorderStyle bs = FForm->BorderStyle();
        if (bs == TBorderStyle::bsNone) return f | Qt::FramelessWindowHint;
        if (bs == TBorderStyle::bsToolWindow || bs == TBorderStyle::bsSizeToolWin) f = Qt::Tool;
        // Only the buttons asked for: without the customize hint Qt adds its defaults.
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        const TBorderIcons icons = FForm->BorderIcons();
        if (icons.Contains(TBorderIcon::biSystemMenu)) {
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            const bool dialog =
                bs == TBorderStyle::bsDialog || bs == TBorderStyle::bsToolWindow || bs == TBorderStyle::bsSizeToolWin;
            if (!dialog && icons.Contains(TBorderIcon::biMinimize)) f |= Qt::WindowMinimizeButtonHint;
            if (!dialog && icons.Contains(TBorderIcon::biMaximize) && !FixedSize()) f |= Qt::WindowMaximizeButtonHint;
        }
        if (FixedSize()) f |= Qt::MSWindowsFixedSizeDialogHint;
        return f;
    }

    void ApplyFlags() {
        const bool onTop = FForm->FormStyle() == TFormStyle::fsStayOnTop;
        const Qt::WindowFlags base = BaseFlags();
        QWindow* window = FWidget->windowHandle();
        if (!window || base != FAppliedBase) {
            // Before the native window exists the flags are free to change;
            // afterwards a change of border recreates it, shown again if it was.
            const bool wasVisible = FWidget->isVisible();
            FWidget->setWindowFlags(base | (onTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags()));
            FAppliedBase = base;
            if (wasVisible) FWidget->show();
            window = FWidget->windowHandle();
            if (!window) return;
        }
        // QWidget::setWindowFlag would hide the window and make a new X window;
        // the QWindow flag toggles _NET_WM_STATE_ABOVE on the mapped window in
        // place, so it neither disappears nor moves.
        if (window->flags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
            window->setFlag(Qt::WindowStaysOnTopHint, onTop);
            ApplyFrameHints();
        }
    }

    // A Wayland compositor may make any window maximised or full screen (Qt
    // draws a maximise button on every frame there), and the window must
    // then take the size the compositor gives: a fixed-size window that
    // keeps its own size is ended with a protocol error. So on Wayland a
    // fixed form has no upper size limit, and asks to be restored as soon
    // as it is maximised; the compositor then gives back its own size. The
    // size is not set from here meanwhile: until the compositor answers,
    // the window is still maximised as far as the compositor is concerned.
    static bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

    void KeepNormalState() {
        if (!FixedSize() || !OnWayland() || FRestoring) return;
        if (!(FWidget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
        FRestoring = true;
        QPointer<TFormWidget> widget = FWidget;
        QTimer::singleShot(0, widget, [this, widget] {
            if (!widget) return;
            FRestoring = false;
            if (widget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) widget->showNormal();
        });
    }

    void ApplySize() {
        const int w = std::max(0, FForm->ClientWidth()), h = std::max(0, FForm->ClientHeight());
        if (FixedSize() && OnWayland()) {
            FWidget->setMinimumSize(w, h);
            FWidget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            FWidget->resize(w, h);
        } else if (FixedSize()) {
            FWidget->setFixedSize(w, h);
        } else {
            FWidget->setMinimumSize(0, 0);
            FWidget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            FWidget->resize(w, h);
        }
        // A centred form is placed when it is first shown.
        if (FForm->Position() == TPosition::poDesigned || FShown) FWidget->move(FForm->Left(), FForm->Top());
    }

    void ApplyColor() {
        QPalette pal = FWidget->palette();
        pal.setColor(QPalette::Window, qtbridge::ToQColor(FForm->Color()));
        FWidget->setPalette(pal);
    }

    void ShowWindow() {
        if (!FShown) {
            FShown = true;
            if (FForm->Position() == TPosition::poScreenCenter) {
                QScreen* screen = FWidget->screen() ? FWidget->screen() : QGuiApplication::primaryScreen();
                if (screen) {
                    const QRect g = screen->geometry();
                    const int x = g.x() + (g.width() - FForm->Width()) / 2;
                    const int y = g.y() + (g.height() - FForm->Height()) / 2;
                    FForm->SetBounds(x, y, FForm->Width(), FForm->Height());
                }
            }
        }
        FWidget->show();
        if (!FWidget->focusWidget()) FForm->SelectNext(nullptr);
    }

    TForm* FForm;
    QPointer<TFormWidget> FWidget;
    Qt::WindowFlags FAppliedBase;
    bool FShown = false;
    bool FOwned = false;      // shown over the main form, which it is a dialog of
    bool FRestoring = false;  // a return to the normal state is queued
    String FIconName;         // WM_ICON_NAME as last written, on this window
    WId FIconNameWindow = 0;
};

bool TFormWidget::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        // The control that is to have the focus takes it before the form
        // hears of its activation, as on Windows: what OnActivate writes
        // into it then comes after the focus. A screen reader told of the
        // focus reads the control once this event is done, with that text;
        // told of the text first, it would take the focus silently, and the
        // focus as old news. (Qt would give the focus right after this
        // event; given now, it is not given again.)
        if (QWidget* focus = focusWidget(); focus && QApplication::focusWidget() != focus)
            focus->setFocus(Qt::ActiveWindowFocusReason);
        FPeer->Form()->Activate();
    }
    // Qt writes the window's hints when it makes the native window.
    if (e->type() == QEvent::WinIdChange) FPeer->ApplyFrameHints();
    // Moved to a screen of another DPI: the layout scales by new over old.
    if (e->type() == QEvent::ScreenChangeInternal) FPeer->Form()->ScreenDpiChanged(ScreenDpi(this));
    return QWidget::event(e);
}

void TFormWidget::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) {
        FPeer->ApplyCaption();
        FPeer->KeepNormalState();
    }
}

// A right click opens the menu where it was; the Menu key on the form (Qt
// sends it to the focused widget, which is the form once the amount box has
// let the focus go) at the client area's corner, as on Windows.
void TFormWidget::contextMenuEvent(QContextMenuEvent* e) {
    const QPoint at = e->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(0, 0)) : e->globalPos();
    FPeer->Form()->ContextPopup(at.x(), at.y());
    e->accept();
}

// Keys the form's controls left alone (a line edit ignores Escape, and
// the key then goes to its parent) and those typed on the form itself.
// Shift+F10 asks for the context menu as the Menu key does; Qt makes that
// request of the Menu key only.
void TFormWidget::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(0, 0), mapToGlobal(QPoint(0, 0)), e->modifiers());
        contextMenuEvent(&menu);
        e->accept();
        return;
    }
    unsigned key = 0;
    if (e->key() == Qt::Key_Escape) key = VK_ESCAPE;
    TShiftState shift;
    if (e->modifiers() & Qt::ShiftModifier) shift << TShiftKey::ssShift;
    if (e->modifiers() & Qt::AltModifier) shift << TShiftKey::ssAlt;
    if (e->modifiers() & Qt::ControlModifier) shift << TShiftKey::ssCtrl;
    if (key && FPeer->Form()->KeyDown(key, shift)) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

// The window's close box (or QWidget::close): the library decides what
// closing does (TForm::Close, through the gate: during a busy section once
// it ends), and hides the window itself where it goes.
void TFormWidget::closeEvent(QCloseEvent* e) {
    e->ignore();
    if (Application)
        Application->Gate().RequestClose(FPeer->Form());
    else
        FPeer->Form()->Close();
}

// Tab and Shift+Tab on any control of the form: the focus goes round the
// library's tab order (TWinControl::FindNextControl), not Qt's chain.
bool TFormWidget::focusNextPrevChild(bool next) {
    TForm* form = FPeer->Form();
    const QWidget* focused = focusWidget();
    std::vector<TWinControl*> list;
    form->GetTabOrderList(list);
    const TWinControl* current = nullptr;
    for (TWinControl* c : list)
        if (focused && c->Handle() == focused) current = c;
    form->SelectNext(current, next);
    return true;
}

void TFormWidget::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    FPeer->ApplyFrameHints();
    if (FPeer->IsMainForm()) FPeer->ApplyTitle();
}

TFormPeer* FormPeer(const TForm* form) { return static_cast<TFormPeer*>(form->GetPeer()); }

// To a screen reader a form is a frame named by its caption, as a main
// window is, and a box shown over the main form a dialog; Qt takes a plain
// top-level widget for a filler.
class TFormAccessible : public QAccessibleWidget {
public:
    explicit TFormAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Window) {}
    QAccessible::Role role() const override {
        return widget()->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window;
    }
};

QAccessibleInterface* FormAccessible(const QString&, QObject* object) {
    if (auto* widget = dynamic_cast<TFormWidget*>(object)) return new TFormAccessible(widget);
    return nullptr;
}

}  // namespace

void TForm::CreatePeer() { FPeer = new TFormPeer(this); }

int TForm::ScreenPixelsPerInch() const { return ScreenDpi(static_cast<QWidget*>(const_cast<TForm*>(this)->Handle())); }

TSize TForm::FrameSize() const {
    // The window manager draws the frame, and its size is known only once the
    // window is mapped. A fixed estimate keeps Width - ClientWidth constant, so
    // setting the outer bounds never changes the client size behind our back.
    switch (FBorderStyle) {
        case TBorderStyle::bsNone:
            return TSize{0, 0};
        case TBorderStyle::bsToolWindow:
        case TBorderStyle::bsSizeToolWin:
            return TSize{6, 22};
        default:
            return TSize{8, 30};
    }
}

void TForm::Show() {
    QWidget* w = static_cast<QWidget*>(Handle());
    const bool wasVisible = w && w->isVisible();
    SetVisible(true);
    if (!w) return;
    // A window being mapped goes on top by itself; one already shown is raised.
    if (wasVisible) w->raise();
    w->activateWindow();
}

void TForm::ShowNoActivate() {
    if (QWidget* w = static_cast<QWidget*>(Handle())) {
        // Mapped with _NET_WM_USER_TIME 0, which tells most window managers
        // not to focus it. IceWM focuses a new window whatever its user
        // time, but leaves one alone whose WM_HINTS say it takes no input.
        // The QWindow flag changes the hints in place; the QWidget one would
        // make a new X window.
        w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        w->winId();
        if (QWindow* window = w->windowHandle()) window->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    }
    SetVisible(true);
}

// Application modality: the other windows take no input meanwhile.
void TForm::BeginModal() {
    TFormPeer* peer = FormPeer(this);
    if (!peer || !peer->Widget()) return;
    QWidget* w = peer->Widget();
    w->setWindowModality(Qt::ApplicationModal);
    // A box over the main form belongs to it: transient for its window
    // (WM_TRANSIENT_FOR), so that taskbars give it no entry of its own. Qt
    // writes that hint for dialog windows only, from their parent widget.
    // The box stays a window of its own, with its own position, palette
    // and font.
    if (Application && Application->MainForm() && Application->MainForm() != this && !w->parentWidget()) {
        if (auto* owner = static_cast<QWidget*>(Application->MainForm()->Handle())) {
            peer->SetOwned(true);
            w->setParent(owner, w->windowFlags());
        }
    }
}

// Hidden first: Qt lets the other windows take input again when a modal
// window is hidden, not when its modality changes (the form's Hide that
// follows finds the window hidden).
void TForm::EndModal() {
    TFormPeer* peer = FormPeer(this);
    if (!peer || !peer->Widget()) return;
    peer->Widget()->hide();
    peer->Widget()->setWindowModality(Qt::NonModal);
}

TApplication::~TApplication() {
    // The forms' widgets and the message windows go before the QApplication
    // they live in.
    DestroyComponents();
    if (FPeer) {
        FPeer->Messages.reset();
        delete FPeer->Owned;
    }
    delete FPeer;
}

TApplication::Peer& TApplication::State() {
    if (!FPeer) FPeer = new Peer;
    return *FPeer;
}

void TApplication::ResetState() {
    FGate.Reset();
    if (FPeer) FPeer->Messages.reset();
}

void TApplication::InitializePlatform(int argc, char** argv) {
    State();
    if (!QApplication::instance()) {
        FPeer->Argc = argv ? argc : 1;
        // X11 first, XWayland included: staying on top, the taskbar entry and
        // the window search need it. Wayland only where there is no X server;
        // a platform the user chose (QT_QPA_PLATFORM, -platform) still wins.
        // The choice is not handed on to programs we might start.
        const bool choose = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY");
        if (choose) qputenv("QT_QPA_PLATFORM", "xcb;wayland");
        // The forms scale themselves from the screen's pixels per inch, with
        // the same rounding as on Windows (Qt's factor of 1.5 at 144 dpi
        // would make the 207 pixels of the main window 310 or 311 by its own
        // rounding). Qt reads this once, when the application starts.
        const bool ownScale = qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING") &&
                              qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR") &&
                              qEnvironmentVariableIsEmpty("QT_SCREEN_SCALE_FACTORS");
        if (ownScale) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        // Qt's X11 windows repaint through shared memory images by default,
        // and the repaint of a region the server may still be reading from
        // the last one first waits for it: a round trip on every tick that
        // changes a figure, which wakes Qt's event reader and then this
        // thread once more. A changed label is a few kilobytes of pixels,
        // cheaper sent down the socket. Read once, when the connection is
        // made.
        const bool ownShm = qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM");
        if (ownShm) qputenv("QT_XCB_NO_MITSHM", "1");
        FPeer->Owned = new QApplication(FPeer->Argc, argv ? argv : FPeer->Fallback);
        if (ownShm) qunsetenv("QT_XCB_NO_MITSHM");
        if (ownScale) qunsetenv("QT_ENABLE_HIGHDPI_SCALING");
        if (choose) qunsetenv("QT_QPA_PLATFORM");
    }
    // The loop ends when the main form closes, not when the last window does
    // (a modal box may be the last one visible for a moment).
    QApplication::setQuitOnLastWindowClosed(false);
    qtbridge::InstallFontSubstitutions();
    qtbridge::InstallProgramIcon();
    if (!FPeer->AccessibleFactory) {
        FPeer->AccessibleFactory = true;
        QAccessible::installFactory(FormAccessible);
    }
}

// Without a platform it can open, QApplication ends the process with an
// abort (and a core). The platforms Qt picks here: the one the user chose
// (QT_QPA_PLATFORM) is trusted unless it is X11 or Wayland; otherwise X11
// when DISPLAY names a server that answers, else Wayland when its socket
// takes a connection.
namespace {

bool WaylandAnswers(const QByteArray& display) {
    QByteArray path = display;
    if (!path.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty()) return false;
        path = runtime + '/' + display;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<int>(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

}  // namespace

bool TApplication::WindowSystemReachable(int argc, char** argv, String& why) {
    if (QApplication::instance()) return true;
    QByteArray chosen = qgetenv("QT_QPA_PLATFORM"), display = qgetenv("DISPLAY");
    // -platform and -display win over the environment, as Qt takes them.
    const std::vector<String> args(argv && argc > 1 ? argv + 1 : argv, argv && argc > 1 ? argv + argc : argv);
    for (std::size_t i = 0; i < args.size(); i += std::max<std::size_t>(1, ToolkitOption(args, i))) {
        for (const auto& [option, value] :
             {std::pair<const char*, QByteArray*>{"-platform", &chosen}, {"-display", &display}}) {
            const String o = option;
            if (args[i] == o && i + 1 < args.size()) *value = QByteArray::fromStdString(args[i + 1]);
            if (args[i].compare(0, o.size() + 1, o + "=") == 0)
                *value = QByteArray::fromStdString(args[i].substr(o.size() + 1));
        }
    }
    if (!chosen.isEmpty() && !chosen.contains("xcb") && !chosen.contains("wayland")) return true;
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const bool xAllowed = chosen.isEmpty() || chosen.contains("xcb");
    const bool waylandAllowed = chosen.isEmpty() || chosen.contains("wayland");
    if (xAllowed && !display.isEmpty() && qtbridge::CanOpenX11Display(display.constData())) return true;
    if (waylandAllowed && !wayland.isEmpty() && WaylandAnswers(wayland)) return true;
    if (display.isEmpty() && wayland.isEmpty())
        why = "DISPLAY is not set";
    else if (!display.isEmpty() && wayland.isEmpty())
        why = "DISPLAY " + display.toStdString() + " cannot be opened";
    else if (display.isEmpty())
        why = "WAYLAND_DISPLAY " + wayland.toStdString() + " cannot be opened";
    else
        why = "neither DISPLAY " + display.toStdString() + " nor WAYLAND_DISPLAY " + wayland.toStdString() +
              " can be opened";
    return false;
}

// The options QApplication takes from the command line (QGuiApplication's
// and QApplication's, the X11 ones included), with a value or alone.
std::size_t TApplication::ToolkitOption(const std::vector<String>& args, std::size_t at) {
    static const char* const withValue[] = {"-platform",
                                            "-platformpluginpath",
                                            "-platformtheme",
                                            "-plugin",
                                            "-qwindowgeometry",
                                            "-qwindowicon",
                                            "-qwindowtitle",
                                            "-style",
                                            "-stylesheet",
                                            "-session",
                                            "-display",
                                            "-geometry",
                                            "-title",
                                            "-name",
                                            "-visual",
                                            "-ncols",
                                            "-cmap",
                                            "-fn",
                                            "-font",
                                            "-bg",
                                            "-background",
                                            "-fg",
                                            "-foreground",
                                            "-btn",
                                            "-button",
                                            "-im",
                                            "-inputstyle"};
    static const char* const alone[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
    if (at >= args.size()) return 0;
    const String& arg = args[at];
    for (const char* o : alone)
        if (arg == o) return 1;
    for (const char* o : withValue) {
        if (arg == o) return at + 1 < args.size() ? 2 : 0;
        if (arg.compare(0, std::strlen(o) + 1, String(o) + "=") == 0) return 1;
    }
    if (arg.compare(0, 15, "-qmljsdebugger=") == 0) return 1;
    return 0;
}

void TApplication::FormCreated(TForm* form) {
    if (form == FMainForm && FormPeer(form)) FormPeer(form)->ApplyTitle();
}

void TApplication::TitleChanged() {
    if (FMainForm && FormPeer(FMainForm)) FormPeer(FMainForm)->ApplyTitle();
}

void TApplication::RunLoop() {
    if (!QCoreApplication::instance()) return;
    if (FTerminated) {
        // A quit asked for before the loop started: handle what is waiting, once.
        QCoreApplication::processEvents();
        return;
    }
    QCoreApplication::exec();
}

void TApplication::PostQuit() {
    if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

// QCoreApplication::exit wakes a wait here as well, and the main loop's
// exec ends as soon as it runs again.
bool TApplication::HandleMessage() {
    if (!QCoreApplication::instance()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return true;
}

void TApplication::ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void* TApplication::Handle() {
    if (!FMainForm) return nullptr;
    auto* w = static_cast<QWidget*>(FMainForm->Handle());
    if (!w || !w->windowHandle()) return nullptr;
    return reinterpret_cast<void*>(w->winId());
}

// Qt answers the window manager's _NET_WM_PING, repaints exposed windows and
// answers the accessibility bus's requests (D-Bus, among the posted events)
// as it handles the window system's events; the gate drops the input among
// them at the widgets and the timers skip their ticks. Not a nested event
// loop: QCoreApplication::exit would end it as well as the main one.
//
// A screen reader reads a window as a chain of requests, each sent once the
// one before is answered (Orca's first look at a line makes about fifty).
// Answering what is there and going back to the work would answer one link
// per step of the work, 5-50 ms each: seconds for one line. So once a call
// has handled something, it waits a moment for what follows, and keeps
// answering while requests keep coming, up to FollowUpMs; a call that finds
// nothing to do returns at once.
namespace {
constexpr qint64 FollowUpMs = 30;    // the most one call spends answering
constexpr int FollowUpGapUs = 3000;  // how long it waits for the next request
constexpr int FollowUpPollUs = 250;
}  // namespace

void TApplication::KeepAlive() {
    if (!QCoreApplication::instance()) return;
    BeginBusy();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } else {
        QElapsedTimer since;
        since.start();
        bool handled = dispatcher->processEvents(QEventLoop::AllEvents);
        while (handled && since.elapsed() < FollowUpMs) {
            handled = false;
            for (int waited = 0; !handled && waited < FollowUpGapUs; waited += FollowUpPollUs) {
                QThread::usleep(FollowUpPollUs);
                handled = dispatcher->processEvents(QEventLoop::AllEvents);
            }
        }
    }
    EndBusy();
}
