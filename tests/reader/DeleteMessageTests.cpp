// "Exit and Delete Message" and the close box, on the real drop file path. The test runs in a
// private mount namespace with an empty tmpfs over the drop file's folder
// (tests/support/private_var_tmp.sh); it refuses to run anywhere else.
#include "Form1Qt.h"

#include "DropFile.h"
#include "Fixtures.h"
#include "ModalAnswerer.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

Q_DECLARE_METATYPE(PendingMessage)

namespace {

const PendingMessage shown{"Ann", "Bob", "Lunch at noon?\r\nBring the keys."};

PendingMessage FileNow()
{
    return ReadPendingMessage(MessageFilePath).value_or(PendingMessage{"?", "?", "?"});
}

} // namespace

class DeleteMessageTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void exitAndDelete_data();
    void exitAndDelete();
    void closeBoxKeepsTheMessage();
    void longSenderShownAndDeletedWhole();
};

void DeleteMessageTests::initTestCase()
{
    if (!fixtures::InPrivateTmpfs(MessageFilePath))
        QFAIL("the drop file's folder is not a private tmpfs; run through private_var_tmp.sh");
    QApplication::setApplicationName(QStringLiteral("Brieflet"));
}

void DeleteMessageTests::init()
{
    ::unlink(MessageFilePath.c_str());
    QVERIFY(WriteMessageFile(shown.From, shown.To, shown.Message));
}

void DeleteMessageTests::exitAndDelete_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<bool>("fileLeft");
    QTest::newRow("the message shown") << "" << 0 << false << false;
    QTest::newRow("file deleted by other means") << "delete" << 1 << true << false;
    QTest::newRow("newer message saved meanwhile") << "newer" << 0 << false << true;
}

void DeleteMessageTests::exitAndDelete()
{
    QFETCH(QString, meanwhile);
    QFETCH(int, status);
    QFETCH(bool, reported);
    QFETCH(bool, fileLeft);
    const PendingMessage newer{"Cy", "Bob", "Forget lunch."};

    ModalAnswerer answerer;
    Form1 window;
    QSignalSpy ended(&window, &Form1::Ended);
    window.PresentMessage(shown);
    if (meanwhile == u"delete")
        QVERIFY(::unlink(MessageFilePath.c_str()) == 0);
    else if (meanwhile == u"newer")
        QVERIFY(WriteMessageFile(newer.From, newer.To, newer.Message));
    window.findChild<QPushButton*>(QStringLiteral("Command3"))->click();

    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().first().toInt(), status);
    QCOMPARE(FileExists(MessageFilePath), fileLeft);
    if (fileLeft)
        QCOMPARE(FileNow(), newer);
    QCOMPARE(answerer.boxes.size(), reported ? 1 : 0);
    if (reported) {
        QCOMPARE(answerer.boxes.first().title, QStringLiteral("Brieflet"));
        QVERIFY2(answerer.boxes.first().text.contains(QString::fromStdString(MessageFilePath)),
                 qPrintable(answerer.boxes.first().text));
        QVERIFY(answerer.boxes.first().okOnly);
    }
    QVERIFY(!window.isVisible());
}

void DeleteMessageTests::closeBoxKeepsTheMessage()
{
    Form1 window;
    QSignalSpy ended(&window, &Form1::Ended);
    window.PresentMessage(shown);
    QVERIFY(window.close());
    QVERIFY(ended.isEmpty());
    QCOMPARE(FileNow(), shown);
}

// A sender and a recipient that fill the drop file between them: the labels and their accessible
// names show them whole, and the delete compares them whole, so it removes this message and keeps
// one that differs only in the sender's last character.
void DeleteMessageTests::longSenderShownAndDeletedWhole()
{
    const std::string from = std::string(32000, 'f'), to = "T" + std::string(32000, 't');
    for (const bool changedAtTheEnd : {false, true}) {
        QVERIFY(WriteMessageFile(from, to, "Hi"));
        const PendingMessage read = FileNow();
        QCOMPARE(read.From, from);
        Form1 window;
        QSignalSpy ended(&window, &Form1::Ended);
        window.PresentMessage(read);
        const auto* lblFrom = window.findChild<QLabel*>(QStringLiteral("lblFrom"));
        const auto* lblTo = window.findChild<QLabel*>(QStringLiteral("lblTo"));
        // Each label's text is the value inside its two isolate marks.
        QCOMPARE(lblFrom->text().mid(1, lblFrom->text().size() - 2), QString::fromStdString(from));
        QCOMPARE(lblTo->text().mid(1, lblTo->text().size() - 2), QString::fromStdString(to));
        QCOMPARE(lblFrom->accessibleName(), QStringLiteral("From: ") + QString::fromStdString(from));
        if (changedAtTheEnd)
            QVERIFY(WriteMessageFile(from.substr(1) + "g", to, "Hi"));
        window.findChild<QPushButton*>(QStringLiteral("Command3"))->click();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(FileExists(MessageFilePath), changedAtTheEnd);
    }
}

QTEST_MAIN(DeleteMessageTests)
#include "DeleteMessageTests.moc"
