// One os::sni::Item, driven line by line from standard input by
// sni_on_desktop.sh, everything it hears written to the log file:
//   SniProbe LOG
// Commands:
//   register          "register 1" or "register 0" (Item::Register)
//   registered        "registered 1|0" (Item::Registered)
//   image RRGGBB      the icon becomes a square of that colour; "image ok"
//   tip TEXT          the tooltip; "tip ok"
//   locate RRGGBB     where the screen shows that colour (each channel
//                     within 24 of it), from a grab of the whole screen:
//                     "locate X Y W H N" (the bounding box of its N pixels)
//                     or "locate none"
//   drop              the item is destroyed; "drop ok"
//   quit
// Events: "start host 1|0" (os::sni::HostPresent), "name BUSNAME" after a
// register, "placed", "gone", "click left|right|middle X Y".
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

#include "os/linux/StatusNotifierItem.h"

namespace {

QFile logFile;

void Log(const QString& line) {
    logFile.write((line + '\n').toUtf8());
    logFile.flush();
}

QIcon Square(const QColor& colour) {
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap p(side, side);
        p.fill(colour);
        icon.addPixmap(p);
    }
    return icon;
}

QString Locate(const QColor& colour) {
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    // Near the colour, channel by channel: a host may draw the icon a little
    // translucent over its panel (GNOME's AppIndicator extension: opacity
    // 240 of 255), which moves a channel by up to a sixteenth.
    const int tolerance = 24;
    auto near = [&](QRgb p) {
        return std::abs(qRed(p) - colour.red()) <= tolerance && std::abs(qGreen(p) - colour.green()) <= tolerance &&
               std::abs(qBlue(p) - colour.blue()) <= tolerance;
    };
    int left = shot.width(), top = shot.height(), right = -1, bottom = -1, count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            if (!near(row[x])) continue;
            ++count;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return QStringLiteral("locate none");
    return QStringLiteral("locate %1 %2 %3 %4 %5")
        .arg(left)
        .arg(top)
        .arg(right - left + 1)
        .arg(bottom - top + 1)
        .arg(count);
}

const char* ButtonName(Qt::MouseButton b) {
    return b == Qt::LeftButton ? "left" : b == Qt::RightButton ? "right" : b == Qt::MiddleButton ? "middle" : "other";
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("pelvorin-sni-probe"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LOG\n", argv[0]);
        return 2;
    }
    logFile.setFileName(QString::fromLocal8Bit(argv[1]));
    if (!logFile.open(QIODevice::Append | QIODevice::Text)) return 2;
    Log(QStringLiteral("start host %1").arg(os::sni::HostPresent() ? 1 : 0));

    auto make = [] {
        return std::make_unique<os::sni::Item>(
            [](Qt::MouseButton b, QPoint at) {
                Log(QStringLiteral("click %1 %2 %3").arg(ButtonName(b)).arg(at.x()).arg(at.y()));
            },
            [] { Log(QStringLiteral("placed")); }, [] { Log(QStringLiteral("gone")); });
    };
    std::unique_ptr<os::sni::Item> item = make();

    // Read by hand: a buffered stream would keep a second line the notifier
    // never tells us about.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    auto run = [&](const QString& line) {
        const QString command = line.section(' ', 0, 0), arg = line.section(' ', 1);
        if (command == "register") {
            if (!item) item = make();
            bool ok = item->Register();
            Log(QStringLiteral("name %1").arg(item->BusName()));
            Log(QStringLiteral("register %1").arg(ok ? 1 : 0));
        } else if (command == "registered") {
            Log(QStringLiteral("registered %1").arg(item && item->Registered() ? 1 : 0));
        } else if (command == "image") {
            if (item) item->SetImage(Square(QColor(QLatin1Char('#') + arg)));
            Log(QStringLiteral("image ok"));
        } else if (command == "tip") {
            if (item) item->SetToolTip(arg);
            Log(QStringLiteral("tip ok"));
        } else if (command == "locate") {
            Log(Locate(QColor(QLatin1Char('#') + arg)));
        } else if (command == "drop") {
            item.reset();
            Log(QStringLiteral("drop ok"));
        } else if (command == "quit") {
            app.quit();
        } else {
            Log(QStringLiteral("unknown %1").arg(line));
        }
    };
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[4096];
        ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {  // end of input
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(chunk, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            run(line);
        }
    });
    return app.exec();
}
