// Briefpen, the composer: one window in which a message is typed and left in the drop file.
#include "Form1Qt.h"
#include "ServicesQt.h"

#include <QApplication>

int main(int, char** argv)
{
    const auto application = StartWindowProgram(argv[0], QStringLiteral("Briefpen"));
    Form1 window;
    QObject::connect(&window, &Form1::Ended, [] { EndAtOnce(0); });
    window.show();
    return QApplication::exec();
}
