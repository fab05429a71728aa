// Qt build of the hidden message windows: AllocateHWnd, DeallocateHWnd,
// PostWindowMessage, DefaultWindowProc.
//
// A "window" is an entry of a table keyed by a number that is never reused,
// so a message posted to a window that is gone finds no entry and is dropped.
// Posted messages travel as events to one dispatcher object, in order, on the
// UI thread.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/Messages.h"
#include "vcl/qt/Private.h"

namespace {

struct Target {
    TWndMethod Method;
};

const QEvent::Type PostedMessageType = static_cast<QEvent::Type>(QEvent::registerEventType());
// The gate's held messages, handed on (TApplication::PostRelease).
const QEvent::Type ReleaseType = static_cast<QEvent::Type>(QEvent::registerEventType());

class TPostedMessage : public QEvent {
public:
    TPostedMessage(std::uintptr_t id, const TMessage& m) : QEvent(PostedMessageType), Id(id), Message(m) {}
    std::uintptr_t Id;
    TMessage Message;
};

using Peer = qtbridge::TMessageWindows;
Peer& Windows();

class TDispatcher : public QObject {
public:
    bool event(QEvent* e) override;
};

}  // namespace

struct qtbridge::TMessageWindows {
    // shared_ptr: a method that deallocates its own window keeps running on
    // the copy its caller holds.
    std::map<std::uintptr_t, std::shared_ptr<Target>> Targets;
    std::uintptr_t NextId = 1;
    std::unique_ptr<TDispatcher> Dispatch;

    void Deliver(std::uintptr_t id, TMessage& m) {
        auto it = Targets.find(id);
        if (it == Targets.end()) return;
        std::shared_ptr<Target> keep = it->second;
        // Qt's event dispatch must not be unwound (vcl/Messages.h).
        try {
            keep->Method(m);
        } catch (...) {
            m.Result = 0;
        }
    }
};

void qtbridge::TMessageWindowsDeleter::operator()(TMessageWindows* windows) const { delete windows; }

namespace {

bool TDispatcher::event(QEvent* e) {
    if (e->type() == ReleaseType) {
        if (Application) Application->Gate().DeliverHeld();
        return true;
    }
    if (e->type() != PostedMessageType) return QObject::event(e);
    auto* pm = static_cast<TPostedMessage*>(e);
    // The gate holds it during a busy section.
    const std::uintptr_t id = pm->Id;
    const TMessage message = pm->Message;
    auto deliver = [id, message] {
        TMessage m = message;
        Windows().Deliver(id, m);
    };
    if (Application)
        Application->Gate().Post(deliver);
    else
        deliver();
    return true;
}

// The application object's.
Peer& Windows() {
    TApplication::Peer& app = Application->State();
    if (!app.Messages) app.Messages.reset(new Peer);
    if (!app.Messages->Dispatch) app.Messages->Dispatch = std::make_unique<TDispatcher>();
    return *app.Messages;
}

std::uintptr_t IdOf(THandle wnd) { return reinterpret_cast<std::uintptr_t>(wnd); }

}  // namespace

THandle AllocateHWnd(TWndMethod method) {
    Peer& s = Windows();
    const std::uintptr_t id = s.NextId++;
    s.Targets[id] = std::make_shared<Target>(Target{std::move(method)});
    return reinterpret_cast<THandle>(id);
}

void DeallocateHWnd(THandle wnd) { Windows().Targets.erase(IdOf(wnd)); }

bool PostWindowMessage(THandle wnd, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
    Peer& s = Windows();
    if (!QCoreApplication::instance() || s.Targets.find(IdOf(wnd)) == s.Targets.end()) return false;
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    m.LParam = lParam;
    QCoreApplication::postEvent(s.Dispatch.get(), new TPostedMessage(IdOf(wnd), m));
    return true;
}

std::intptr_t DefaultWindowProc(THandle, const TMessage&) { return 0; }

// Ahead of the normal-priority events queued meanwhile, which came after.
void TApplication::PostRelease() {
    if (QCoreApplication::instance())
        QCoreApplication::postEvent(Windows().Dispatch.get(), new QEvent(ReleaseType), Qt::HighEventPriority);
}
