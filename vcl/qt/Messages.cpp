// Qt build of the hidden message windows: AllocateHWnd, DeallocateHWnd,
// PostWindowMessage, DefaultWindowProc.
//
// A "window" is an entry of a table keyed by a number that is never reused,
// so a message posted to a window that is gone finds no entry and is dropped.
// Posted messages travel as events to one dispatcher object, in order, on the
// UI thread. The application's activation changes are delivered to every
// window as WM_ACTIVATEAPP (WParam 1 when it becomes active, 0 when not), as
// Windows sends it to each top-level window.
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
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

class TPostedMessage : public QEvent {
public:
    TPostedMessage(std::uintptr_t id, const TMessage& m) : QEvent(PostedMessageType), Id(id), Message(m) {}
    std::uintptr_t Id;
    TMessage Message;
};

struct Peer;
Peer& State();

class TDispatcher : public QObject {
public:
    bool event(QEvent* e) override;
};

struct Peer {
    // shared_ptr: a method that deallocates its own window keeps running on
    // the copy its caller holds.
    std::map<std::uintptr_t, std::shared_ptr<Target>> Targets;
    std::uintptr_t NextId = 1;
    std::unique_ptr<TDispatcher> Dispatch;
    QPointer<QGuiApplication> Watched;
    bool Active = false;
    // Posted during a busy section (vcl/Forms.h), delivered after it.
    std::vector<std::pair<std::uintptr_t, TMessage>> Held;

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

    void ActivationChanged(Qt::ApplicationState state) {
        const bool active = state == Qt::ApplicationActive;
        if (active == Active) return;
        Active = active;
        std::vector<std::uintptr_t> ids;
        for (const auto& t : Targets) ids.push_back(t.first);
        for (std::uintptr_t id : ids) {
            TMessage m;
            m.Msg = WM_ACTIVATEAPP;
            m.WParam = active ? 1 : 0;
            Deliver(id, m);
        }
    }

    // The application object may be made after the first window: connect
    // once one exists.
    void WatchActivation() {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app || Watched == app) return;
        Watched = app;
        Active = QGuiApplication::applicationState() == Qt::ApplicationActive;
        QObject::connect(app, &QGuiApplication::applicationStateChanged, Dispatch.get(),
                         [this](Qt::ApplicationState s) { ActivationChanged(s); });
    }
};

bool TDispatcher::event(QEvent* e) {
    if (e->type() != PostedMessageType) return QObject::event(e);
    auto* pm = static_cast<TPostedMessage*>(e);
    if (Application && Application->Busy()) {
        State().Held.emplace_back(pm->Id, pm->Message);
        return true;
    }
    State().Deliver(pm->Id, pm->Message);
    return true;
}

Peer& State() {
    static Peer peer;
    if (!peer.Dispatch) peer.Dispatch = std::make_unique<TDispatcher>();
    return peer;
}

std::uintptr_t IdOf(THandle wnd) { return reinterpret_cast<std::uintptr_t>(wnd); }

}  // namespace

// Posted again ahead of the normal-priority events queued meanwhile, which
// were posted after them.
void qtbridge::ReleaseHeldMessages() {
    Peer& s = State();
    std::vector<std::pair<std::uintptr_t, TMessage>> held;
    held.swap(s.Held);
    for (const auto& m : held)
        QCoreApplication::postEvent(s.Dispatch.get(), new TPostedMessage(m.first, m.second), Qt::HighEventPriority);
}

THandle AllocateHWnd(TWndMethod method) {
    Peer& s = State();
    const std::uintptr_t id = s.NextId++;
    s.Targets[id] = std::make_shared<Target>(Target{std::move(method)});
    s.WatchActivation();
    return reinterpret_cast<THandle>(id);
}

void DeallocateHWnd(THandle wnd) { State().Targets.erase(IdOf(wnd)); }

bool PostWindowMessage(THandle wnd, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
    Peer& s = State();
    if (!QCoreApplication::instance() || s.Targets.find(IdOf(wnd)) == s.Targets.end()) return false;
    s.WatchActivation();
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    m.LParam = lParam;
    QCoreApplication::postEvent(s.Dispatch.get(), new TPostedMessage(IdOf(wnd), m));
    return true;
}

std::intptr_t DefaultWindowProc(THandle, const TMessage&) { return 0; }
