// How long the composer's message box holds the event loop when a long text is pasted: for each
// shape of bench/window/make_drop_files.py's messages, the milliseconds from the paste until the
// box has been painted again, the longest the event loop then waited for a turn while the rest
// went in, the time until all of it was in, and the peak memory after all of them.
//   bench_paste_text FOLDER   (the drop files make_drop_files.py wrote; offscreen is enough)
#include "PeakMemory.h"
#include "TextFillQt.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

class PastingBox : public MessageTextBox {
public:
    void Paste(const QMimeData& data) { insertFromMimeData(&data); }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    std::printf("a paste into the composer's message box:\n");
    for (const QString& name : folder.entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        QMimeData data;
        data.setText(QString::fromUtf8(file.readAll()));
        PastingBox box;
        box.resize(241, 137);
        box.show();
        box.repaint();
        QElapsedTimer clock;
        clock.start();
        box.Paste(data);
        box.repaint();
        const double painted = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        double longestTurn = 0;
        while (IsFilling(box)) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            longestTurn = std::max(longestTurn, static_cast<double>(turn.nsecsElapsed()) / 1e6);
        }
        const double allIn = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        std::printf("  %-24s painted %7.1f ms, longest turn %5.1f ms, all in %7.1f ms  (%lld characters)\n",
                    qPrintable(name), painted, longestTurn, allIn, static_cast<long long>(data.text().size()));
    }
    std::printf("peak memory: %ld MiB\n", PeakKiB() / 1024);
    return 0;
}
