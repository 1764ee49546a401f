// The reference for the reader's time to a visible window: the least a Qt Widgets program does
// to put a window on the screen.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Empty Window"));
    window.show();
    return QApplication::exec();
}
