// StatusNotifierItem over Qt D-Bus. Each item has a connection of its own to
// the session bus, so that it can own its name
// (org.kde.StatusNotifierItem-PID-N) and the object /StatusNotifierItem
// whatever else the program has there (QSystemTrayIcon's item included), and
// so that closing the connection takes both away at once.
//
// The item has no Menu property and ItemIsMenu is false, so that a right
// click comes to us as ContextMenu(x, y): Plasma and LXQt's panel call it
// then. A Menu of "/NO_DBUSMENU" would do for Plasma only: LXQt's panel and
// xfce4-panel take any path for a menu (LXQt then shows an empty one).
// xfce4-panel 4.18 never calls ContextMenu; its right click opens the
// panel's own plugin menu when the item has none. GNOME Shell's AppIndicator
// extension is the exception the other way: it drops an item without a
// Menu, so where the watcher is the shell's the item has one (a path with
// nothing behind it). That host never calls ContextMenu either, and calls
// Activate on a double click only.
//
// mate-panel's notification area (1.26) calls Activate, SecondaryActivate
// and ContextMenu with one position for every click: the corner of its
// panel where a menu would open, in the panel's own coordinates ((0, 25)
// on a 25 pixel panel across the top), not the icon's place.
//
// Placed means: the watcher has our registration and reports a host. A
// watcher keeps its items while its hosts come and go (Plasma's watcher
// lives in kded5, its host in plasmashell), but forgets them when it ends
// itself (xfce4-panel and lxqt-panel carry both): a new watcher owner is
// given our registration again, and a host that registers again finds us
// in the watcher's list.
//
// The registration is a blocking call to the watcher. None of the watchers
// calls back into the item before it answers (they check the name's owner
// only); the hosts read the item's properties after the watcher's
// StatusNotifierItemRegistered, which we answer from the event loop once
// Register has returned.
//
// Hosts own names of their own, org.kde.StatusNotifierHost-*, and the item
// follows those too: Plasma's watcher (kded5 5.27) says nothing when
// plasmashell ends or comes back, and still reports a host then. The last
// such name gone is the host gone; a new one is a host that will read the
// watcher's list, ours in it. xfce4-panel's host has no such name; its
// watcher ends with it.
#include "os/linux/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QPixmap>
#include <QSet>
#include <QtEndian>
#include <atomic>
#include <mutex>
#include <optional>

#include <unistd.h>

namespace os::sni {

// The host's picture of the icon: ARGB32, the bytes in network order.
struct SniPixmap {
    int Width = 0;
    int Height = 0;
    QByteArray Bytes;
};
using SniPixmaps = QList<SniPixmap>;

struct SniToolTip {
    QString IconName;
    SniPixmaps Image;
    QString Title;
    QString Text;
};

}  // namespace os::sni

Q_DECLARE_METATYPE(os::sni::SniPixmap)
Q_DECLARE_METATYPE(os::sni::SniToolTip)

namespace os::sni {

QDBusArgument& operator<<(QDBusArgument& arg, const SniPixmap& p) {
    arg.beginStructure();
    arg << p.Width << p.Height << p.Bytes;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SniPixmap& p) {
    arg.beginStructure();
    arg >> p.Width >> p.Height >> p.Bytes;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& t) {
    arg.beginStructure();
    arg << t.IconName << t.Image << t.Title << t.Text;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& t) {
    arg.beginStructure();
    arg >> t.IconName >> t.Image >> t.Title >> t.Text;
    arg.endStructure();
    return arg;
}

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kHostPrefix = QStringLiteral("org.kde.StatusNotifierHost-");
// A watcher that does not answer in this time is taken as absent; its
// signals later still place the item. (The default of 25 s would freeze the
// program as long, and kded5 under load has been seen to take that.)
constexpr int kCallTimeoutMs = 5000;

void RegisterTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<SniPixmaps>();
        qDBusRegisterMetaType<SniToolTip>();
    });
}

// The sizes hosts draw at: panels of 16 to 64 pixels, with Plasma's and
// LXQt's scaling. A host picks the nearest and scales it.
SniPixmaps ToPixmaps(const QIcon& icon) {
    SniPixmaps out;
    if (icon.isNull()) return out;
    for (int side : {16, 22, 24, 32, 48, 64, 128}) {
        QImage image = icon.pixmap(QSize(side, side), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) continue;
        bool seen = false;
        for (const SniPixmap& p : out) seen = seen || (p.Width == image.width() && p.Height == image.height());
        if (seen) continue;
        SniPixmap p;
        p.Width = image.width();
        p.Height = image.height();
        p.Bytes.resize(qsizetype(p.Width) * p.Height * 4);
        uchar* to = reinterpret_cast<uchar*>(p.Bytes.data());
        for (int y = 0; y < p.Height; ++y) {
            const quint32* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < p.Width; ++x, to += 4) qToBigEndian<quint32>(row[x], to);
        }
        out.push_back(p);
    }
    return out;
}

QDBusMessage WatcherProperty(const QDBusConnection& bus, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcher, kWatcherPath, kProperties, QStringLiteral("Get"));
    get << kWatcher << name;
    return bus.call(get, QDBus::Block, kCallTimeoutMs);
}

bool WatcherHasHost(const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kWatcher).value()) return false;
    QDBusMessage reply = WatcherProperty(bus, QStringLiteral("IsStatusNotifierHostRegistered"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

}  // namespace

bool HostPresent() { return WatcherHasHost(QDBusConnection::sessionBus()); }

struct ItemState {
    QString Id;
    QString Title;
    SniPixmaps Icon;
};

// What the host reads and calls: org.kde.StatusNotifierItem.
class ItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ Category)
    Q_PROPERTY(QString Id READ Id)
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(int WindowId READ WindowId)
    Q_PROPERTY(QString IconName READ NoName)
    Q_PROPERTY(QString IconThemePath READ NoName)
    Q_PROPERTY(os::sni::SniPixmaps IconPixmap READ IconPixmap)
    Q_PROPERTY(QString OverlayIconName READ NoName)
    Q_PROPERTY(os::sni::SniPixmaps OverlayIconPixmap READ NoPixmaps)
    Q_PROPERTY(QString AttentionIconName READ NoName)
    Q_PROPERTY(os::sni::SniPixmaps AttentionIconPixmap READ NoPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ NoName)
    Q_PROPERTY(os::sni::SniToolTip ToolTip READ ToolTip)
    Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)

public:
    ItemAdaptor(QObject* parent, const ItemState& state, std::function<void(Qt::MouseButton, QPoint)> click)
        : QDBusAbstractAdaptor(parent), state_(state), click_(std::move(click)) {}

    QString Category() const { return QStringLiteral("ApplicationStatus"); }
    QString Id() const { return state_.Id; }
    QString Title() const { return state_.Title; }
    QString Status() const { return QStringLiteral("Active"); }
    int WindowId() const { return 0; }
    QString NoName() const { return QString(); }
    SniPixmaps IconPixmap() const { return state_.Icon; }
    SniPixmaps NoPixmaps() const { return {}; }
    SniToolTip ToolTip() const { return SniToolTip{QString(), {}, state_.Title, QString()}; }
    bool ItemIsMenu() const { return false; }

public Q_SLOTS:
    void Activate(int x, int y) { click_(Qt::LeftButton, {x, y}); }
    void SecondaryActivate(int x, int y) { click_(Qt::MiddleButton, {x, y}); }
    void ContextMenu(int x, int y) { click_(Qt::RightButton, {x, y}); }
    // The wheel over the icon: nothing to do with it.
    void Scroll(int, const QString&) {}

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    const ItemState& state_;
    std::function<void(Qt::MouseButton, QPoint)> click_;
};

// The same with a Menu, for GNOME Shell's AppIndicator extension: it drops
// an item that has none (after three reads, a second apart), and takes
// "/NO_DBUSMENU" for none. The path has no object behind it: the extension
// then has an empty menu to toggle on a right click, and keeps the item.
class MenuItemAdaptor : public ItemAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QDBusObjectPath Menu READ Menu)

public:
    using ItemAdaptor::ItemAdaptor;
    QDBusObjectPath Menu() const { return QDBusObjectPath(QStringLiteral("/StatusNotifierItem/NoMenu")); }
};

// The receiver of the watcher's and the bus's signals
// (QDBusConnection::connect wants a slot by name).
class ItemObject : public QObject {
    Q_OBJECT
public:
    std::function<void()> HostRegistered, HostUnregistered;
    std::function<void(const QString&)> ItemUnregistered;
    std::function<void(const QString&, const QString&)> NameChanged;

public Q_SLOTS:
    void OnHostRegistered() { HostRegistered(); }
    void OnHostUnregistered() { HostUnregistered(); }
    void OnItemUnregistered(const QString& item) { ItemUnregistered(item); }
    void OnNameOwnerChanged(const QString& name, const QString&, const QString& newOwner) {
        NameChanged(name, newOwner);
    }
};

struct Item::Data {
    std::function<void(Qt::MouseButton, QPoint)> OnClick;
    std::function<void()> OnPlaced, OnGone;
    ItemState State;
    QString BusName;
    std::optional<QDBusConnection> Bus;
    ItemObject* Object = nullptr;
    // The object at /StatusNotifierItem and its interface, made again when
    // the watcher moves into GNOME Shell or out of it (Export).
    QObject* Exported = nullptr;
    ItemAdaptor* Adaptor = nullptr;
    bool WithMenu = false;
    QDBusServiceWatcher* WatcherOwner = nullptr;
    // Register was called: from then on the item follows watchers and hosts.
    bool Wanted = false;
    bool WithWatcher = false;
    bool Placed = false;
    // The hosts' own names on the bus now.
    QSet<QString> HostNames;
    // Events posted to the event loop check it: none runs once the item has
    // been destroyed.
    std::shared_ptr<Data*> Alive = std::make_shared<Data*>(this);

    bool Connect();
    bool Export(bool withMenu);
    bool WatcherInShell();
    bool RegisterWithWatcher();
    void SetPlaced(bool placed);
    void Post(std::function<void(Data&)> event);
    void WatcherChanged(const QString& newOwner);
    void HostCame();
    void NameChanged(const QString& name, const QString& newOwner);
};

// Onto the event loop, with the application as the context: a handler may
// destroy the item, which must not be the object delivering the event.
void Item::Data::Post(std::function<void(Data&)> event) {
    std::weak_ptr<Data*> alive = Alive;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, event] {
            if (auto d = alive.lock()) event(**d);
        },
        Qt::QueuedConnection);
}

void Item::Data::SetPlaced(bool placed) {
    if (placed == Placed) return;
    Placed = placed;
    Post([placed](Data& d) {
        // A copy: the handler may destroy the item, and this with it.
        std::function<void()> handler = placed ? d.OnPlaced : d.OnGone;
        if (handler) handler();
    });
}

bool Item::Data::Connect() {
    if (Bus) return Bus->isConnected();
    RegisterTypes();
    static std::atomic<int> count{0};
    BusName = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(getpid()).arg(++count);
    Bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, BusName);
    if (!Bus->isConnected()) return false;

    Object = new ItemObject;
    if (!Export(WatcherInShell()) || !Bus->registerService(BusName)) {
        qWarning("StatusNotifierItem: %s or %s not taken on the session bus", qPrintable(BusName),
                 qPrintable(kItemPath));
        return false;
    }

    Object->HostRegistered = [this] { HostCame(); };
    Object->HostUnregistered = [this] {
        if (Placed && !WatcherHasHost(*Bus)) SetPlaced(false);
    };
    for (const QString& name : Bus->interface()->registeredServiceNames().value())
        if (name.startsWith(kHostPrefix)) HostNames.insert(name);
    Object->NameChanged = [this](const QString& name, const QString& newOwner) {
        if (name.startsWith(kHostPrefix)) NameChanged(name, newOwner);
    };
    Bus->connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), Object,
                 SLOT(OnNameOwnerChanged(QString, QString, QString)));
    // Plasma's watcher names the item by service and path, the others by
    // service alone.
    Object->ItemUnregistered = [this](const QString& item) {
        if (item != BusName && item != BusName + kItemPath) return;
        WithWatcher = false;
        SetPlaced(false);
    };
    Bus->connect(kWatcher, kWatcherPath, kWatcher, QStringLiteral("StatusNotifierHostRegistered"), Object,
                 SLOT(OnHostRegistered()));
    Bus->connect(kWatcher, kWatcherPath, kWatcher, QStringLiteral("StatusNotifierHostUnregistered"), Object,
                 SLOT(OnHostUnregistered()));
    Bus->connect(kWatcher, kWatcherPath, kWatcher, QStringLiteral("StatusNotifierItemUnregistered"), Object,
                 SLOT(OnItemUnregistered(QString)));

    WatcherOwner = new QDBusServiceWatcher(kWatcher, *Bus, QDBusServiceWatcher::WatchForOwnerChange, Object);
    QObject::connect(WatcherOwner, &QDBusServiceWatcher::serviceOwnerChanged, Object,
                     [this](const QString&, const QString&, const QString& newOwner) { WatcherChanged(newOwner); });
    return true;
}

// The item's object on the bus, with a Menu or without.
bool Item::Data::Export(bool withMenu) {
    if (Exported && withMenu == WithMenu) return true;
    if (Exported) {
        Bus->unregisterObject(kItemPath);
        delete Exported;  // the adaptor with it
    }
    WithMenu = withMenu;
    Exported = new QObject;
    auto click = [this](Qt::MouseButton button, QPoint at) {
        Post([button, at](Data& d) {
            auto handler = d.OnClick;
            if (handler) handler(button, at);
        });
    };
    Adaptor = withMenu ? new MenuItemAdaptor(Exported, State, click) : new ItemAdaptor(Exported, State, click);
    return Bus->registerObject(kItemPath, Exported, QDBusConnection::ExportAdaptors);
}

// The watcher is GNOME Shell's (its AppIndicator extension): the owner of
// its name owns the shell's too.
bool Item::Data::WatcherInShell() {
    QDBusConnectionInterface* bus = Bus->interface();
    QDBusReply<QString> watcher = bus->serviceOwner(kWatcher);
    if (!watcher.isValid()) return false;
    QDBusReply<QString> shell = bus->serviceOwner(QStringLiteral("org.gnome.Shell"));
    return shell.isValid() && shell.value() == watcher.value();
}

// A watcher ended, or another took its name (a panel that restarts): the
// old one's registration went with it.
void Item::Data::WatcherChanged(const QString& newOwner) {
    WithWatcher = false;
    SetPlaced(false);
    if (Wanted && !newOwner.isEmpty() && RegisterWithWatcher()) SetPlaced(true);
}

void Item::Data::HostCame() {
    if (!Wanted || Placed) return;
    if (WithWatcher ? WatcherHasHost(*Bus) : RegisterWithWatcher()) SetPlaced(true);
}

void Item::Data::NameChanged(const QString& name, const QString& newOwner) {
    if (newOwner.isEmpty()) {
        HostNames.remove(name);
        if (HostNames.isEmpty()) SetPlaced(false);
    } else {
        HostNames.insert(name);
        HostCame();
    }
}

// True when the watcher took the item and has a host to show it.
bool Item::Data::RegisterWithWatcher() {
    if (!Bus->interface()->isServiceRegistered(kWatcher).value()) return false;
    // Before the watcher tells its hosts about us: they read the object.
    if (!Export(WatcherInShell())) return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kWatcher, kWatcherPath, kWatcher, QStringLiteral("RegisterStatusNotifierItem"));
    call << BusName;
    QDBusMessage reply = Bus->call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) return false;
    WithWatcher = true;
    return WatcherHasHost(*Bus);
}

Item::Item(std::function<void(Qt::MouseButton, QPoint)> onClick, std::function<void()> onPlaced,
           std::function<void()> onGone)
    : d(std::make_unique<Data>()) {
    d->OnClick = std::move(onClick);
    d->OnPlaced = std::move(onPlaced);
    d->OnGone = std::move(onGone);
    d->State.Id = QCoreApplication::applicationName();
}

Item::~Item() {
    if (!d->Bus) return;
    d->Bus->unregisterObject(kItemPath);
    delete d->Exported;  // the adaptor with it
    delete d->Object;    // the owner watcher with it
    d->Bus->unregisterService(d->BusName);
    d->Bus.reset();
    // The last reference gone, this closes the connection: the watcher sees
    // the name go and drops the item.
    QDBusConnection::disconnectFromBus(d->BusName);
}

bool Item::Register() {
    if (d->Placed) return true;
    if (!d->Connect()) return false;
    d->Wanted = true;
    // Placed without an event: the caller has the answer.
    d->Placed = d->WithWatcher ? WatcherHasHost(*d->Bus) : d->RegisterWithWatcher();
    return d->Placed;
}

bool Item::Registered() const { return d->Placed; }

void Item::SetImage(const QIcon& image) {
    d->State.Icon = ToPixmaps(image);
    if (d->Adaptor) emit d->Adaptor->NewIcon();
}

void Item::SetToolTip(const QString& tip) {
    d->State.Title = tip;
    if (!d->Adaptor) return;
    emit d->Adaptor->NewTitle();
    emit d->Adaptor->NewToolTip();
}

QString Item::BusName() const { return d->BusName; }

}  // namespace os::sni

#include "StatusNotifierItem.moc"
