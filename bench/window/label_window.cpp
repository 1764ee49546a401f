// The second reference for the time to a visible window: the window of empty_window.cpp at the
// size it gets there, with one text label on it. What it pays beyond the empty window (the font
// set-up, the glyphs drawn) is what any window that shows text must pay.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("One Label"));
    window.resize(640, 480);  // an empty top-level widget's own size
    QLabel label(QStringLiteral("You have a new message!"), &window);
    label.move(8, 8);
    label.adjustSize();
    window.show();
    return QApplication::exec();
}
