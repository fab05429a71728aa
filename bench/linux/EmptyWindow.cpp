// The start-up floor: an empty Qt window of the main window's client size
// (207 x 112) with one label and one edit box, and nothing else.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Empty");
    window.setFixedSize(207, 112);
    QLabel label("Total Memory  : 0 Mb", &window);
    label.move(8, 8);
    QLineEdit edit(&window);
    edit.setGeometry(8, 80, 121, 21);
    window.show();
    return app.exec();
}
