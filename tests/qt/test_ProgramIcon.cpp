// The program's icon: the checked-in .ico as Qt and Windows read it, and the
// icon the backend gives every window.
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTest>
#include <QtEndian>

#include <algorithm>

#include "vcl/Forms.h"
#include "vcl/qt/Private.h"

namespace {

// Tests the icon at three levels: the raw bytes of its directory and headers, the images Qt
// decodes from it, and the icon the running application offers its windows. The sizes here drive
// the loops of the tests and must stay ascending, because they are compared with the order of the
// file's directory and with a sorted list of the application icon's sizes. The decoded images,
// keyed by size, feed both the pixel test and the comparison with the window icon. A change to the
// artwork or to the set of sizes therefore has to be made in the file, here and in the pixel table
// together.
const QList<int> kSizes = {16, 24, 32, 48, 256};

// An empty array stands for a file that could not be opened; the header test then stops at its
// first size check.
QByteArray IcoBytes() {
    QFile file(QStringLiteral(PELVORIN_ICO));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file's numbers are little-endian whatever the host is, and may lie at unaligned offsets. The
// offset is not checked, so the caller keeps it in range.
quint16 U16(const QByteArray& d, qsizetype at) { return qFromLittleEndian<quint16>(d.constData() + at); }
quint32 U32(const QByteArray& d, qsizetype at) { return qFromLittleEndian<quint32>(d.constData() + at); }

// The file's images by size, as Qt's ico reader gives them.
QMap<int, QImage> IcoImages() {
    QImageReader reader(QStringLiteral(PELVORIN_ICO), "ico");
    QMap<int, QImage> images;
    // An image that cannot be read is left out rather than reported, so a lookup of its size gives
    // a null image. Of two images with the same width the later one wins.
    for (int i = 0; i < reader.imageCount(); ++i) {
        QImage image;
        if (reader.jumpToImage(i) && reader.read(&image)) images.insert(image.width(), image);
    }
    return images;
}

}  // namespace

class ProgramIconTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Application->Initialize(); }

    // The directory and each entry's header, read byte by byte as Windows does.
    void fileHoldsFiveTrueColourImages() {
        const QByteArray d = IcoBytes();
        QVERIFY(d.size() > 6);
        QCOMPARE(U16(d, 0), quint16(0));
        QCOMPARE(U16(d, 2), quint16(1));  // an icon
        QCOMPARE(U16(d, 4), quint16(kSizes.size()));
        // The first image must start right after the six-byte header and the 16-byte entries: 6 +
        // 16 * 5 = 86. From then on this holds the end of the image before.
        qsizetype end = 6 + 16 * kSizes.size();
        for (int i = 0; i < kSizes.size(); ++i) {
            const qsizetype entry = 6 + 16 * i;
            const int n = kSizes[i];
            // One byte cannot hold 256, so the format writes that size as 0: 256 % 256 is 0, while
            // 48 stays 48.
            QCOMPARE(int(quint8(d[entry])), n % 256);
            QCOMPARE(int(quint8(d[entry + 1])), n % 256);
            QCOMPARE(U16(d, entry + 4), quint16(1));   // planes
            QCOMPARE(U16(d, entry + 6), quint16(32));  // bits a pixel
            const quint32 size = U32(d, entry + 8), offset = U32(d, entry + 12);
            QCOMPARE(qsizetype(offset), end);  // packed, in the directory's order
            QVERIFY(qsizetype(offset) + qsizetype(size) <= d.size());
            end = offset + size;
            // Only the largest image is stored as a PNG, recognised by its eight-byte signature;
            // the bitmap header checks below do not apply to it.
            if (n == 256) {
                QVERIFY(d.mid(offset, 8) == QByteArray("\x89PNG\r\n\x1a\n", 8));
                continue;
            }
            // A BITMAPINFOHEADER of the colours and the mask together, then
            // BGRA rows and a one-bit AND mask padded to 32-bit rows.
            QCOMPARE(U32(d, offset), quint32(40));
            QCOMPARE(int(U32(d, offset + 4)), n);
            // The header counts the colour rows and the mask rows together, so the 16 px image
            // says 32.
            QCOMPARE(int(U32(d, offset + 8)), 2 * n);
            QCOMPARE(U16(d, offset + 14), quint16(32));
            QCOMPARE(U32(d, offset + 16), quint32(0));  // BI_RGB
            // For 16 px: 40 + 16 * 16 * 4 + 4 * 16 = 1128, a mask row taking one 32-bit word. For
            // 48 px a mask row needs two words, which gives 40 + 9216 + 384 = 9640.
            QCOMPARE(int(size), 40 + n * n * 4 + (n + 31) / 32 * 4 * n);
        }
        // Nothing may follow the last image.
        QCOMPARE(end, d.size());
    }

    void qtReadsEveryImage() {
        QImageReader reader(QStringLiteral(PELVORIN_ICO), "ico");
        QCOMPARE(reader.imageCount(), kSizes.size());
        for (int i = 0; i < kSizes.size(); ++i) {
            QVERIFY(reader.jumpToImage(i));
            QImage image;
            QVERIFY2(reader.read(&image), qPrintable(reader.errorString()));
            QCOMPARE(image.size(), QSize(kSizes[i], kSizes[i]));
            QVERIFY(image.hasAlphaChannel());
        }
    }

    void imagesShowTheDesign_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QRgb>("colour");
        const QRgb black = qRgba(0, 0, 0, 255), white = qRgba(255, 255, 255, 255), green = qRgba(0x33, 0xCC, 0x55, 255);
        // 16 px: rows 2-3, 5-6 and 8-9, the bar 12-13, all from x 2.
        QTest::newRow("16 corner") << 16 << QPoint(0, 0) << black;
        QTest::newRow("16 opposite corner") << 16 << QPoint(15, 15) << black;
        QTest::newRow("16 first row") << 16 << QPoint(2, 2) << white;
        QTest::newRow("16 first row's end") << 16 << QPoint(13, 3) << white;
        QTest::newRow("16 between rows") << 16 << QPoint(5, 4) << black;
        QTest::newRow("16 second row") << 16 << QPoint(11, 6) << white;
        QTest::newRow("16 past the second row") << 16 << QPoint(12, 6) << black;
        QTest::newRow("16 third row") << 16 << QPoint(12, 9) << white;
        QTest::newRow("16 above the bar") << 16 << QPoint(3, 11) << black;
        QTest::newRow("16 bar") << 16 << QPoint(2, 12) << green;
        QTest::newRow("16 bar's end") << 16 << QPoint(7, 13) << green;
        QTest::newRow("16 past the bar") << 16 << QPoint(8, 13) << black;
        // 256 px: the 32 px layout times eight.
        QTest::newRow("256 corner") << 256 << QPoint(0, 0) << black;
        QTest::newRow("256 opposite corner") << 256 << QPoint(255, 255) << black;
        QTest::newRow("256 first row") << 256 << QPoint(40, 48) << white;
        // 215 is the last pixel of column 26 in the 32 px layout (26 * 8 + 7), so the next test
        // point, 216, is already outside the row.
        QTest::newRow("256 first row's end") << 256 << QPoint(215, 79) << white;
        QTest::newRow("256 past the first row") << 256 << QPoint(216, 60) << black;
        QTest::newRow("256 between rows") << 256 << QPoint(100, 90) << black;
        QTest::newRow("256 second row") << 256 << QPoint(183, 120) << white;
        QTest::newRow("256 past the second row") << 256 << QPoint(184, 120) << black;
        QTest::newRow("256 third row") << 256 << QPoint(199, 191) << white;
        QTest::newRow("256 bar") << 256 << QPoint(40, 208) << green;
        QTest::newRow("256 bar's end") << 256 << QPoint(119, 231) << green;
        QTest::newRow("256 past the bar") << 256 << QPoint(120, 220) << black;
        QTest::newRow("256 under the bar") << 256 << QPoint(60, 232) << black;
    }
    void imagesShowTheDesign() {
        QFETCH(int, size);
        QFETCH(QPoint, at);
        QFETCH(QRgb, colour);
        // A size missing from the file gives a null image, which stays null through the conversion
        // and is caught by the next check.
        const QImage image = IcoImages().value(size).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!image.isNull());
        // Compared as hex text so that a failure prints a readable colour, such as ff33cc55 for
        // the green. The alpha is part of it, so the point must be opaque too.
        QCOMPARE(QString::number(image.pixel(at), 16), QString::number(colour, 16));
    }

    // What the program embeds is the checked-in file, and the application
    // icon carries every image of it unchanged.
    void windowsGetEveryImage() {
        QFile embedded(QStringLiteral(":/Pelvorin.ico"));
        QVERIFY(embedded.open(QIODevice::ReadOnly));
        QVERIFY(embedded.readAll() == IcoBytes());

        const QIcon icon = QApplication::windowIcon();
        QList<int> sizes;
        for (const QSize& s : icon.availableSizes()) sizes << s.width();
        // The order in which the icon lists its sizes is not relied on.
        std::sort(sizes.begin(), sizes.end());
        QCOMPARE(sizes, kSizes);
        const QMap<int, QImage> images = IcoImages();
        for (int n : kSizes) {
            // Both sides are brought to one format first, since images of different formats
            // compare as unequal even when their pixels agree.
            const QImage shown = icon.pixmap(QSize(n, n)).toImage().convertToFormat(QImage::Format_ARGB32);
            QVERIFY2(shown == images.value(n).convertToFormat(QImage::Format_ARGB32), qPrintable(QString::number(n)));
        }
    }
};

QTEST_MAIN(ProgramIconTest)
#include "test_ProgramIcon.moc"
