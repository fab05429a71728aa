// The program's icon: the .ico the Windows build links as its resource,
// compiled in as a Qt resource (see cmake/Platform-qt.cmake).
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include "vcl/qt/Private.h"

namespace qtbridge {

QIcon ProgramIcon() {
    // Every image of the file, not only the one a QPixmap would pick: the
    // window gets them all in _NET_WM_ICON and the desktop draws the size it
    // needs without scaling.
    QImageReader reader(QStringLiteral(":/Pelvorin.ico"), "ico");
    QIcon icon;
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
        QImage image;
        if (reader.jumpToImage(i) && reader.read(&image)) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void InstallProgramIcon() { QApplication::setWindowIcon(ProgramIcon()); }

}  // namespace qtbridge
