// How long "Save Message" takes in the reader's window for a long message: for each drop file
// given, the window is filled with its message and SaveTextFile writes the box's text to a new
// file; the time runs from the call to the box that reports the outcome. "at once" saves while
// the rest of the text is still to go in (the save puts it in first, as a click right after the
// window shows would), "filled" once all of it is in. Prints the milliseconds, the size of the
// file written and the peak memory after each file.
//   bench_save_text OUT_FOLDER DROP_FILE...   (offscreen is enough)
#include "DropFile.h"
#include "Form1Qt.h"
#include "PeakMemory.h"
#include "SaveTextFileQt.h"
#include "TextFillQt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>
#include <string>

namespace {

// Notes when a message box shows and closes it at once, as a person pressing OK would.
class BoxWatch : public QObject {
public:
    QElapsedTimer clock;
    double shownAfter = -1;
    QString text;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                shownAfter = static_cast<double>(clock.nsecsElapsed()) / 1e6;
                text = box->text();
                QTimer::singleShot(0, box, &QMessageBox::accept);
            }
        }
        return false;
    }
};

// One save of the window's text into `out`; the milliseconds until the box, or -1 on a failure.
double TimedSave(Form1& window, BoxWatch& watch, const std::string& out)
{
    auto* box = window.findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    watch.shownAfter = -1;
    watch.clock.start();
    FinishFill(box);  // what the click does first
    SaveTextFile(*box, out);
    return watch.text == QStringLiteral("File written successfully!") ? watch.shownAfter : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT_FOLDER DROP_FILE...\n", argv[0]);
        return 2;
    }
    BoxWatch watch;
    application.installEventFilter(&watch);
    const std::string out = argv[1];
    std::printf("\"Save Message\" in the reader's window, ms until the box that says it is done:\n");
    std::printf("  %-28s %9s %9s %12s %8s\n", "", "at once", "filled", "bytes", "peak MiB");
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        const auto message = ReadPendingMessage(argv[i]);
        if (!message) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        const std::string name = QFileInfo(QString::fromLocal8Bit(argv[i])).completeBaseName().toStdString();
        double times[2];
        for (int filled = 0; filled < 2; ++filled) {
            Form1 window;
            window.PresentMessage(*message);
            QApplication::processEvents();
            if (filled) {
                while (IsFilling(*window.findChild<QPlainTextEdit*>(QStringLiteral("Text1"))))
                    QApplication::processEvents();
            }
            const std::string path = out + "/" + name + (filled ? ".filled.txt" : ".at-once.txt");
            times[filled] = TimedSave(window, watch, path);
            status |= times[filled] < 0;
        }
        const auto bytes = QFileInfo(QString::fromStdString(out + "/" + name + ".filled.txt")).size();
        std::printf("  %-28s %9.1f %9.1f %12lld %8ld\n", name.c_str(), times[0], times[1],
                    static_cast<long long>(bytes), PeakKiB() / 1024);
        std::fflush(stdout);
    }
    return status;
}
