// Briefpen, the composer: one window in which a message is typed and left in the drop file.
#include "Form1.h"
#include "Services.h"

#include <QApplication>

int main(int, char** argv)
{
    // Briefpen takes no arguments; Qt's own (-geometry, -style, -stylesheet, ...) are not passed
    // on either.
    int argc = 1;
    char* arguments[] = {argv[0], nullptr};
    QApplication app(argc, arguments);
    // The program's name titles its boxes. It is set as the application name, not as a display
    // name, because Qt appends a display name to every window caption, and the caption is fixed.
    QApplication::setApplicationName(QStringLiteral("Briefpen"));

    Form1 window;
    QObject::connect(&window, &Form1::Ended, [] { EndAtOnce(0); });
    window.show();
    return QApplication::exec();
}
