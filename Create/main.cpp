// Briefpen, the composer: one window in which a message is typed and left in the drop file.
#include "Form1.h"
#include "Services.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The program's name titles its boxes. It is set as the application name, not as a display
    // name, because Qt appends a display name to every window caption, and the caption is fixed.
    QApplication::setApplicationName(QStringLiteral("Briefpen"));

    Form1 window;
    QObject::connect(&window, &Form1::Ended, [] { EndAtOnce(0); });
    window.show();
    return QApplication::exec();
}
