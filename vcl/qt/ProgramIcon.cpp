// The program's icon: the .ico the Windows build links as its resource,
// compiled in as a Qt resource (see cmake/Platform-qt.cmake).
#include <cstring>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

#include "vcl/qt/Private.h"

namespace {

// One image of the file: a PNG, or a 32-bit DIB (BGRA rows bottom-up, then
// the AND mask, which only matters where no pixel has any alpha), the kinds
// tools/gen_icon writes. Null for anything else.
QImage IcoImage(const QByteArray& d, qsizetype offset, qsizetype size) {
    if (offset < 0 || size < 40 || offset > d.size() - size) return {};
    const QByteArray data = d.mid(offset, size);
    if (data.startsWith("\x89PNG\r\n\x1a\n")) {
        // Without the format detection, which would load every plugin to ask
        // it: PNG is built into Qt.
        QBuffer buffer(const_cast<QByteArray*>(&data));
        QImageReader reader(&buffer, "png");
        reader.setAutoDetectImageFormat(false);
        return reader.read();
    }
    const char* h = data.constData();
    const qint32 n = qFromLittleEndian<qint32>(h + 4);
    if (qFromLittleEndian<quint32>(h) != 40 || n <= 0 || n > 256 || qFromLittleEndian<qint32>(h + 8) != 2 * n ||
        qFromLittleEndian<quint16>(h + 14) != 32 || qFromLittleEndian<quint32>(h + 16) != 0)
        return {};
    const qsizetype row = qsizetype{n} * 4, maskRow = (n + 31) / 32 * 4;
    if (size < 40 + row * n + maskRow * n) return {};
    // Format_ARGB32 is B, G, R, A in memory on this little-endian layout,
    // as the DIB stores it.
    QImage image(n, n, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int y = 0; y < n; ++y) {
        const char* src = h + 40 + row * (n - 1 - y);
        std::memcpy(image.scanLine(y), src, static_cast<std::size_t>(row));
        for (int x = 0; x < n && !anyAlpha; ++x) anyAlpha = src[4 * x + 3] != 0;
    }
    if (!anyAlpha) {
        const char* mask = h + 40 + row * n;
        for (int y = 0; y < n; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const char* bits = mask + maskRow * (n - 1 - y);
            for (int x = 0; x < n; ++x) line[x] = (bits[x / 8] >> (7 - x % 8) & 1) ? 0 : line[x] | 0xFF000000u;
        }
    }
    return image;
}

}  // namespace

namespace qtbridge {

QIcon ProgramIcon() {
    // Every image of the file, not only the one a QPixmap would pick: the
    // window gets them all in _NET_WM_ICON and the desktop draws the size it
    // needs without scaling. Read here rather than by Qt's ico plugin:
    // Qt's reader loads every image plugin (and libjpeg) to find that one,
    // which costs the start-up time before the first window.
    QFile file(QStringLiteral(":/Pelvorin.ico"));
    const QByteArray d = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QIcon icon;
    const int count = d.size() >= 6 && qFromLittleEndian<quint16>(d.constData() + 2) == 1
                          ? qFromLittleEndian<quint16>(d.constData() + 4)
                          : 0;
    for (int i = 0; i < count && 6 + 16 * (i + 1) <= d.size(); ++i) {
        const char* entry = d.constData() + 6 + 16 * i;
        const QImage image = IcoImage(d, qFromLittleEndian<quint32>(entry + 12), qFromLittleEndian<quint32>(entry + 8));
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void InstallProgramIcon() { QApplication::setWindowIcon(ProgramIcon()); }

}  // namespace qtbridge
