// The composer window driven through its controls: what "Exit and Save Message" leaves in the
// drop file, what cancelling and closing leave alone, what a failed write does to the window, and
// the keyboard. Runs in a private mount namespace with an empty tmpfs over the drop file's folder
// (tests/support/private_var_tmp.sh), so the real drop file is never touched.
#include "DropFile.h"
#include "Form1Qt.h"
#include "Prompts.h"

#include "DarkTheme.h"
#include "Fixtures.h"
#include "ModalAnswerer.h"

#include <QAccessible>
#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <unistd.h>

namespace {

// The core's constant, read when first needed: it is another file's global.
const QString& DropPath()
{
    // A function-local static is built on the first call, once the program is running, so the
    // order in which the globals of different source files are set up does not matter.
    static const QString path = QString::fromStdString(MessageFilePath);
    return path;
}

// The bytes a save of From "Ann", To "Bob" and the message "Lunch at one", Enter, "in the canteen"
// must leave. It also serves as the message that was already waiting.
const QByteArray Example = QByteArray::fromStdString(fixtures::kExampleDropFile);

// A file that cannot be opened gives a marker that no drop file equals, so a comparison fails and
// shows the cause. An empty array would look like an empty file instead.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

// Replaces what the file held, and a short write counts as failure. The file closes on return, so
// the caller finds the bytes in place.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The result says whether the flag could be changed. MakeUnwritable falls back to permission bits
// on false, while ClearDropPath ignores it and simply tries the removal again.
bool SetImmutable(const QString& path, bool on)
{
    return fixtures::SetImmutable(QFile::encodeName(path).toStdString(), on);
}

// Leaves nothing at the drop file's path, whatever an earlier case put there.
void ClearDropPath()
{
    // isFile() and isDir() follow links, so the link test comes first. A dangling link would
    // otherwise pass for nothing at all, and a link to a directory would lead the removal into
    // that directory's contents.
    const QFileInfo info(DropPath());
    if (info.isSymLink() || info.isFile()) {
        // An immutable file cannot be removed, not even by root, so the flag that MakeUnwritable
        // may have set is cleared before the second attempt.
        if (!QFile::remove(DropPath())) {
            SetImmutable(DropPath(), false);
            QFile::remove(DropPath());
        }
    } else if (info.isDir()) {
        QDir(DropPath()).removeRecursively();
    }
}

// Makes the drop file refuse writing: immutable when the file system and our rights allow it,
// else read-only, which binds only where we lack the right to ignore it. Empty when neither works.
QString MakeUnwritable(const QString& path)
{
    // The returned text is the system's own wording for the refusal that follows: EPERM for an
    // immutable file here, EACCES for missing permission bits below. The failed-save test looks
    // for it in the message box.
    if (SetImmutable(path, true))
        return QString::fromLocal8Bit(std::strerror(EPERM));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Permission bits do not bind root, for whom access() still grants writing. Asking the system,
    // instead of trusting that the bits were set, makes that case return the empty string.
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(EACCES));
    return {};
}

// Types as a person would: a click into the box, then the keys; "\n" is the Enter key.
void TypeInto(QWidget* box, const QString& typed)
{
    // The click gives the box the focus and also places the caret. The callers type into boxes
    // that are still empty, so the caret can only land at the start.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
    // Splitting keeps empty parts, so each "\n" gives exactly one Enter. "Bye\n" becomes "Bye" and
    // "", which types Bye and then Enter; an empty string gives one empty part and no key at all.
    const QStringList lines = typed.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(box, Qt::Key_Return);
        for (const QChar c : lines[i]) {
            if (c.unicode() < 0x80)
                QTest::keyClick(box, c.toLatin1());
            else  // no key of its own: arrives as text, as from an input method
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// One composer window, shown, with its controls found by their names.
struct Composer {
    // Shows the window and waits until it is active, since the tests send keys to whichever widget
    // has the focus. A failure is only noted in `ok`, because a QtTest check here would leave the
    // constructor and not the test.
    Composer()
    {
        window.show();
        window.activateWindow();
        ok = QTest::qWaitForWindowActive(&window);
        from = window.findChild<QLineEdit*>(QStringLiteral("from"));
        // The recipient's box is the one named "text" and the message box is "Text1". Mixing up
        // the two still compiles, as both are looked up by string.
        to = window.findChild<QLineEdit*>(QStringLiteral("text"));
        message = window.findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
        save = window.findChild<QPushButton*>(QStringLiteral("Command2"));
        cancel = window.findChild<QPushButton*>(QStringLiteral("Command3"));
        // False when the window did not become active or a control was not found. A pointer may
        // then be null, so a test must check `ok` before it uses any of them.
        ok = ok && from && to && message && save && cancel;
    }
    // Looks a control up by the name used in the test tables; null when there is none of that
    // name.
    QWidget* Control(const QString& name) const { return window.findChild<QWidget*>(name); }
    // Fills the boxes from top to bottom of the drop file's order, which leaves the focus in the
    // message box with the caret after the last character.
    void Type(const QString& sender, const QString& recipient, const QString& text)
    {
        TypeInto(from, sender);
        TypeInto(to, recipient);
        TypeInto(message, text);
    }

    Form1 window;
    // Counts the window's Ended signals: one after a save or a cancel, none after a failed save.
    // It must stay declared after `window`, whose address it takes, so that it is also destroyed
    // first.
    QSignalSpy ended{&window, &Form1::Ended};
    // The window owns the controls, so these pointers are good only as long as this object lives.
    QLineEdit* from;
    QLineEdit* to;
    QPlainTextEdit* message;
    QPushButton* save;
    QPushButton* cancel;
    bool ok;
};

// What stands at the drop file's path when a save must fail.
enum class Obstacle { Directory, ReadOnlyFile, SymbolicLink };

} // namespace

// Lets QtTest store the enum in a data column and fetch it again. The macro has to stand outside
// every namespace.
Q_DECLARE_METATYPE(Obstacle)

class ComposerTests : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this once before the tests, and when it fails no test runs.
    void initTestCase();
    // Runs before each test and before each data row, and cleanup() after each, also after a
    // failed or skipped one. An obstacle left by one row therefore cannot reach the next.
    void init() { ClearDropPath(); }
    void cleanup() { ClearDropPath(); }

    void startsEmptyWithFocusInMessage();
    void saveWritesTheTypedTexts_data();
    void saveWritesTheTypedTexts();
    void saveReplacesALongerMessageWhole();
    void boxesHaveNoLengthLimitOfTheirOwn();
    void tooLongMessageKeepsWindowAndTexts();
    void saveFailureBoxes();
    void lineBreaksInFromAndToBecomeSpaces_data();
    void lineBreaksInFromAndToBecomeSpaces();
    void cancelAndCloseWriteNothing_data();
    void cancelAndCloseWriteNothing();
    void failedSaveKeepsWindowAndTexts_data();
    void failedSaveKeepsWindowAndTexts();
    void keysTriggerOnlyTheFocusedButton_data();
    void keysTriggerOnlyTheFocusedButton();
    void captionsFitAtALargeSystemFont();
    void boxesFollowTheDirectionOfTheirText();
    void readsInADarkTheme();
};

void ComposerTests::initTestCase()
{
    // Refuse to run anywhere but over a private, empty folder: never near the real drop file.
    const QString folder = QFileInfo(DropPath()).absolutePath();
    // This check and the next must come before any test, because init() deletes whatever stands at
    // the drop file's path, directories with their contents included.
    QVERIFY2(fixtures::InPrivateTmpfs(MessageFilePath),
             "the drop file's folder must be a private tmpfs (run through private_var_tmp.sh)");
    // Hidden and System make the check count dot files, and also entries such as FIFOs and broken
    // links, which a plain listing leaves out.
    QVERIFY2(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             "the drop file's folder must start empty");
    // The failed-save test expects this name as the title of the message box. Without this line Qt
    // would use the test executable's name.
    QApplication::setApplicationName(QStringLiteral("Briefpen"));
}

void ComposerTests::startsEmptyWithFocusInMessage()
{
    // A message already waiting is neither shown nor touched.
    QVERIFY(WriteBytes(DropPath(), Example));
    Composer c;
    QVERIFY(c.ok);

    QVERIFY(c.from->text().isEmpty());
    QVERIFY(c.to->text().isEmpty());
    QVERIFY(c.message->toPlainText().isEmpty());
    QCOMPARE(ReadBytes(DropPath()), Example);
    QCOMPARE(QApplication::focusWidget(), c.message);

    QStringList visited;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, (QStringList{"Command2", "Command3", "from", "text", "Text1"}));
    // What a screen reader hears for each box: its label's caption without the colon, as in
    // the reader.
    const QList<std::pair<QWidget*, QString>> names{{c.from, "From"}, {c.to, "To"}, {c.message, "Message"}};
    for (const auto& [box, name] : names)
        QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), name);

    for (QPushButton* button : {c.save, c.cancel})
        QVERIFY(!button->isDefault() && !button->autoDefault());

    const auto* banner = c.window.findChild<QLabel*>(QStringLiteral("Picture1"));
    QVERIFY(banner);
    QCOMPARE(banner->pixmap().size(), QSize(198, 43));
    QVERIFY(!c.window.windowIcon().isNull());
    // The pictures exactly as Qt's own readers decode the committed files.
    QCOMPARE(banner->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
             QImage(QStringLiteral(":/composer-banner.bmp")).convertToFormat(QImage::Format_RGB32));
    QCOMPARE(c.window.windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
             QImage(QStringLiteral(":/icon.ico")).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    QCOMPARE(c.window.windowTitle(), QStringLiteral("Brieflet - New Message"));
}

void ComposerTests::saveWritesTheTypedTexts_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("expected");

    // Enter in the message is written as CR LF, and one more CR LF closes each value. The lines
    // take 7 + 10 + 8 + 38 = 63 bytes.
    QTest::newRow("two lines: the 63-byte example")
        << "Ann" << "Bob" << "Lunch at one\nin the canteen" << Example;
    // Empty values keep their keys: 7 + 7 + 5 + 10 = 29 bytes.
    QTest::newRow("all empty: the 29-byte file")
        << "" << "" << "" << QByteArray("[msg]\r\nfrom=\r\nto=\r\nmessage=\r\n");
    // Values are neither trimmed nor quoted, so leading and trailing spaces must reach the file.
    QTest::newRow("spaces and = pass unchanged")
        << "  Ann = A  " << " =Bob= " << "  x = y  "
        << QByteArray("[msg]\r\nfrom=  Ann = A  \r\nto= =Bob= \r\nmessage=  x = y  \r\n");
    // The typed break and the one that closes the message are both written, hence two CR LF in a
    // row.
    QTest::newRow("message ending in a line break")
        << "Ann" << "Bob" << "Bye\n" << QByteArray("[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Bye\r\n\r\n");
    // A message line that looks like a key, here "to=Eve", is written as it stands, since the
    // message runs over several lines to the end of the file.
    QTest::newRow("message starting with a line break, blank line inside")
        << "Ann" << "Bob" << "\nHi\n\nto=Eve"
        << QByteArray("[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=\r\nHi\r\n\r\nto=Eve\r\n");
    // The last literal is split before the "e" because a hex escape takes in every hex digit that
    // follows, and "\x9fe" would be read as one number too large for a char.
    QTest::newRow("letters beyond ASCII")
        << QString::fromUtf8("Zoë") << QString::fromUtf8("Jürgen") << QString::fromUtf8("Grüße")
        << QByteArray("[msg]\r\nfrom=Zo\xc3\xab\r\nto=J\xc3\xbcrgen\r\nmessage=Gr\xc3\xbc\xc3\x9f" "e\r\n");
    // QPlainTextEdit::toPlainText() turns a non-breaking space into a plain one, so a save that
    // took the message from there would fail this row.
    QTest::newRow("non-breaking space kept")
        << QString::fromUtf8("Ann\u00a0Lee") << "Bob" << QString::fromUtf8("10\u00a0km\nto go")
        << QByteArray("[msg]\r\nfrom=Ann\xc2\xa0Lee\r\nto=Bob\r\nmessage=10\xc2\xa0km\r\nto go\r\n");
    // Wrapping is for display only: a line wider than the box gets no break of its own.
    const QString wide = QString(QStringLiteral("word ")).repeated(60);
    // Sixty times "word " makes 300 characters on one line, and the trailing space is kept too.
    QTest::newRow("line wider than the box")
        << "Ann" << "Bob" << wide << QByteArray("[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=" + wide.toUtf8() + "\r\n");
}

void ComposerTests::saveWritesTheTypedTexts()
{
    QFETCH(QString, sender);
    QFETCH(QString, recipient);
    QFETCH(QString, message);
    QFETCH(QByteArray, expected);

    Composer c;
    QVERIFY(c.ok);
    c.Type(sender, recipient, message);
    // Has to exist before the click: an error box would run its own event loop inside the click,
    // and its record of boxes is what shows below that none came up.
    ModalAnswerer answerer;
    QTest::mouseClick(c.save, Qt::LeftButton);

    QCOMPARE(ReadBytes(DropPath()), expected);
    QCOMPARE(c.ended.count(), 1);
    QVERIFY(answerer.boxes.isEmpty());
}

void ComposerTests::saveReplacesALongerMessageWhole()
{
    // More than 800 bytes, against the 63 of the message that replaces it. If the old tail were
    // not cut off, the comparison of the whole file would show it.
    const QByteArray older = "[msg]\r\nfrom=Somebody with a long name\r\nto=Everybody\r\nmessage="
                           + QByteArray(400, 'o') + "\r\n" + QByteArray(400, 'p') + "\r\n";
    QVERIFY(WriteBytes(DropPath(), older));
    Composer c;
    QVERIFY(c.ok);
    c.Type("Ann", "Bob", "Lunch at one\nin the canteen");
    QTest::mouseClick(c.save, Qt::LeftButton);

    QCOMPARE(ReadBytes(DropPath()), Example);
    QCOMPARE(c.ended.count(), 1);
}

void ComposerTests::boxesHaveNoLengthLimitOfTheirOwn()
{
    // Past a line box's default of 32,767 characters, each in turn, within the drop file's 64 KiB.
    for (const bool longSender : {true, false}) {
        Composer c;
        QVERIFY(c.ok);
        const QString sender(longSender ? 33000 : 10, QLatin1Char('s'));
        const QString recipient(longSender ? 10 : 33000, QLatin1Char('r'));
        const QString message(30000, QLatin1Char('m'));
        c.from->setText(sender);
        c.to->setText(recipient);
        c.message->setPlainText(message);
        QTest::mouseClick(c.save, Qt::LeftButton);

        const QByteArray expected = "[msg]\r\nfrom=" + sender.toUtf8() + "\r\nto=" + recipient.toUtf8()
                                  + "\r\nmessage=" + message.toUtf8() + "\r\n";
        QCOMPARE(ReadBytes(DropPath()), expected);
    }
}

// A message that would make the drop file larger than it may be: one box that says so, and the
// window stays with every text as typed; the message waiting is left as it was.
void ComposerTests::tooLongMessageKeepsWindowAndTexts()
{
    QVERIFY(WriteBytes(DropPath(), Example));
    Composer c;
    QVERIFY(c.ok);
    c.Type("Ann", "Bob", "Lunch");
    const QString message = QStringLiteral("and then we went down to the harbour\n").repeated(1800);  // 66,600 bytes
    c.message->setPlainText(message);
    {
        ModalAnswerer answerer;
        QTest::mouseClick(c.save, Qt::LeftButton);
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.boxes.front().text, QString::fromUtf8(kMessageTooLongPrompt));
        QCOMPARE(answerer.boxes.front().title, QStringLiteral("Briefpen"));
        QCOMPARE(answerer.boxes.front().icon, QMessageBox::NoIcon);
        QVERIFY(answerer.boxes.front().okOnly);
        QCOMPARE(answerer.boxes.front().windowIcon, ProgramIcon32());
    }
    QCOMPARE(c.ended.count(), 0);
    QVERIFY(c.window.isVisible());
    QCOMPARE(c.from->text(), QStringLiteral("Ann"));
    QCOMPARE(c.to->text(), QStringLiteral("Bob"));
    QCOMPARE(c.message->toPlainText(), message);
    QCOMPARE(ReadBytes(DropPath()), Example);
}

// The box a failed save gets, by the failure's kind: a message too long is told so plainly, any
// other failure gets the error report with the path and the reason.
void ComposerTests::saveFailureBoxes()
{
    ModalAnswerer answerer;
    QWidget window;
    ShowSaveFailure(&window, Failure{"write", MessageFilePath, "The message is larger than the drop file holds",
                                     FailureKind::TooLong});
    ShowSaveFailure(&window, Failure{"open for writing", MessageFilePath, "Permission denied", FailureKind::Denied});
    QCOMPARE(answerer.boxes.size(), 2);
    QCOMPARE(answerer.boxes[0].text, QString::fromUtf8(kMessageTooLongPrompt));
    QCOMPARE(answerer.boxes[0].title, QStringLiteral("Briefpen"));
    QCOMPARE(answerer.boxes[0].icon, QMessageBox::NoIcon);
    QVERIFY(answerer.boxes[0].okOnly);
    QCOMPARE(answerer.boxes[1].title, QStringLiteral("Briefpen"));
    QVERIFY2(answerer.boxes[1].text.contains(DropPath()), qPrintable(answerer.boxes[1].text));
    QVERIFY2(answerer.boxes[1].text.contains(QStringLiteral("Permission denied")), qPrintable(answerer.boxes[1].text));
    QVERIFY(answerer.boxes[1].okOnly);
}

void ComposerTests::lineBreaksInFromAndToBecomeSpaces_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");

    QTest::newRow("LF in From") << "from" << "Ann\nmessage=Forged text" << "Ann message=Forged text";
    QTest::newRow("CR LF in To") << "text" << "Bob\r\nfrom=Eve" << "Bob from=Eve";
    QTest::newRow("CR alone") << "from" << "Ann\rto=Eve" << "Ann to=Eve";
    // Each break gives its own space: two CR LF become two spaces, not one and not four.
    QTest::newRow("blank line") << "text" << "Bob\r\n\r\nEve" << "Bob  Eve";
    // A break at the end is replaced like the others, not trimmed away.
    QTest::newRow("break at the end") << "from" << "Ann\r\n" << "Ann ";
    // The first CR stands alone and the second belongs to the LF, so three characters make two
    // breaks and two spaces.
    QTest::newRow("CR CR LF") << "from" << "a\r\r\nb" << "a  b";
    // Line separator, paragraph separator, next line, vertical tab and form feed, each turned into
    // one space.
    QTest::newRow("the other line ends")
        << "text" << QString::fromUtf8("A\u2028B\u2029C\u0085D\vE\fF") << "A B C D E F";
}

// A line box keeps pasted line breaks by itself; written as they are, "Ann" LF "message=..." in
// From would be a line of the drop file of its own.
void ComposerTests::lineBreaksInFromAndToBecomeSpaces()
{
    QFETCH(QString, box);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);

    Composer c;
    QVERIFY(c.ok);
    auto* line = c.window.findChild<QLineEdit*>(box);
    QVERIFY(line);

    // Pasted from the clipboard.
    QApplication::clipboard()->setText(pasted);
    line->setFocus();
    // A real Ctrl+V, so that the text takes the same way into the box as a user's paste.
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(line->text(), shown);
    // CR LF shrinks to one space, so the caret must follow the shown text and not the pasted one.
    // "Bob" CR LF "from=Eve" has 13 characters but is shown with 12, and the caret belongs at 12.
    QCOMPARE(line->cursorPosition(), shown.size());

    // Committed by an input method, in the middle of what is there.
    line->setText(QStringLiteral("[]"));
    // With the caret between the brackets, the text on both sides has to survive. The 12 shown
    // characters of the example above then put the caret at 13.
    line->setCursorPosition(1);
    QInputMethodEvent commit;
    commit.setCommitString(pasted);
    QApplication::sendEvent(line, &commit);
    QCOMPARE(line->text(), QLatin1Char('[') + shown + QLatin1Char(']'));
    QCOMPARE(line->cursorPosition(), 1 + shown.size());

    // Set by the program, and written as shown.
    line->setText(pasted);
    QCOMPARE(line->text(), shown);
    c.message->setPlainText(QStringLiteral("Hi"));
    QTest::mouseClick(c.save, Qt::LeftButton);
    // The row fills only one of the two boxes and the other is empty. Taking both texts from the
    // window lets one comparison serve the rows for either box, as the shown text was checked just
    // before.
    const QString from = c.from->text(), to = c.to->text();
    QCOMPARE(ReadBytes(DropPath()), "[msg]\r\nfrom=" + from.toUtf8() + "\r\nto=" + to.toUtf8() + "\r\nmessage=Hi\r\n");
}

void ComposerTests::cancelAndCloseWriteNothing_data()
{
    QTest::addColumn<bool>("byCloseBox");
    QTest::addColumn<bool>("messageWaiting");

    QTest::newRow("cancel, no drop file") << false << false;
    QTest::newRow("cancel, a message waiting") << false << true;
    QTest::newRow("close box, no drop file") << true << false;
    QTest::newRow("close box, a message waiting") << true << true;
}

void ComposerTests::cancelAndCloseWriteNothing()
{
    QFETCH(bool, byCloseBox);
    QFETCH(bool, messageWaiting);

    if (messageWaiting)
        QVERIFY(WriteBytes(DropPath(), Example));
    Composer c;
    QVERIFY(c.ok);
    // Something must have been typed, or a window that wrongly saved on its way out would be
    // harder to tell from one that did not.
    c.Type("Eve", "Mallory", "Not\nthis one");

    if (byCloseBox) {
        // The program's own loop must end with the window, with status 0; the watchdog ends a
        // loop that would not.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [] { QApplication::exit(2); });
        watchdog.start(5000);
        // A zero timer fires only once exec() is running. Closing the window before that would ask
        // a loop to end that had not started, and exec() would then wait for the watchdog.
        QTimer::singleShot(0, &c.window, [&c] { c.window.close(); });
        // Closing the last window ends the loop with 0. The watchdog, after five seconds, ends it
        // with 2, so a program that outlives its window fails here instead of hanging the run.
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!c.window.isVisible());
    } else {
        QTest::mouseClick(c.cancel, Qt::LeftButton);
        QCOMPARE(c.ended.count(), 1);
    }

    if (messageWaiting)
        QCOMPARE(ReadBytes(DropPath()), Example);
    else
        QVERIFY(!QFileInfo::exists(DropPath()));
}

void ComposerTests::failedSaveKeepsWindowAndTexts_data()
{
    QTest::addColumn<Obstacle>("obstacle");

    QTest::newRow("a directory at the path") << Obstacle::Directory;
    QTest::newRow("a read-only drop file") << Obstacle::ReadOnlyFile;
    QTest::newRow("a symbolic link at the path") << Obstacle::SymbolicLink;
}

void ComposerTests::failedSaveKeepsWindowAndTexts()
{
    QFETCH(Obstacle, obstacle);

    // The link's target lies outside the drop file's folder and goes when this object does.
    // ClearDropPath removes only the link.
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString linkTarget = scratch.filePath(QStringLiteral("target"));
    QString reason;
    switch (obstacle) {
    case Obstacle::Directory:
        QVERIFY(QDir().mkdir(DropPath()));
        reason = QString::fromLocal8Bit(std::strerror(EISDIR));
        break;
    case Obstacle::ReadOnlyFile:
        QVERIFY(WriteBytes(DropPath(), Example));
        reason = MakeUnwritable(DropPath());
        // Happens for root on a file system without the immutable flag. The row is skipped,
        // because the save would rightly succeed.
        if (reason.isEmpty())
            QSKIP("no way to make a file refuse writing here");
        break;
    case Obstacle::SymbolicLink:
        QVERIFY(WriteBytes(linkTarget, Example) && QFile::link(linkTarget, DropPath()));
        reason = QStringLiteral("symbolic link");
        break;
    }

    Composer c;
    QVERIFY(c.ok);
    c.Type("Ann", "Bob", "Lunch at one\nin the canteen");
    {
        // The inner block confines the answerer to the failing save. It must be there before the
        // click, which returns only after the message box has been answered.
        ModalAnswerer answerer;
        QTest::mouseClick(c.save, Qt::LeftButton);
        QCOMPARE(answerer.boxes.size(), 1);
        const ModalAnswerer::Box& box = answerer.boxes.front();
        QCOMPARE(box.title, QStringLiteral("Briefpen"));
        QVERIFY2(box.text.contains(QDir::toNativeSeparators(DropPath())), qPrintable(box.text));
        // The box must give the cause as well as the path. Upper and lower case are ignored
        // because the reason may begin a sentence there.
        QVERIFY2(box.text.contains(reason, Qt::CaseInsensitive), qPrintable(box.text));
    }

    // Nothing at the path changed.
    switch (obstacle) {
    case Obstacle::Directory:
        QVERIFY(QFileInfo(DropPath()).isDir());
        break;
    case Obstacle::ReadOnlyFile:
        QCOMPARE(ReadBytes(DropPath()), Example);
        break;
    case Obstacle::SymbolicLink:
        // Looks at the entry itself, so a save that had put a regular file in the link's place
        // would fail here.
        QVERIFY(QFileInfo(DropPath()).isSymLink());
        QCOMPARE(ReadBytes(linkTarget), Example);
        break;
    }
    // A failed save must not report the window as ended, and the typed texts have to stay so that
    // the user can try again.
    QCOMPARE(c.ended.count(), 0);
    QVERIFY(c.window.isVisible());
    QCOMPARE(c.from->text(), QStringLiteral("Ann"));
    QCOMPARE(c.to->text(), QStringLiteral("Bob"));
    QCOMPARE(c.message->toPlainText(), QStringLiteral("Lunch at one\nin the canteen"));

    // Once the obstacle is gone, the same window saves what was typed.
    ClearDropPath();
    // The count goes from 0 to 1 with this second click, so the earlier failure has left neither a
    // late signal nor a button that no longer works.
    QTest::mouseClick(c.save, Qt::LeftButton);
    QCOMPARE(ReadBytes(DropPath()), Example);
    QCOMPARE(c.ended.count(), 1);
}

void ComposerTests::keysTriggerOnlyTheFocusedButton_data()
{
    // `ends` and `writes` are separate because Exit and Cancel ends the window without creating a
    // file. The key travels as an int and is turned back into a Qt::Key for the click.
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<bool>("writes");
    QTest::addColumn<QString>("messageAfter");

    const QString typed = QStringLiteral("Hello");
    QTest::newRow("Enter in From") << "from" << int(Qt::Key_Return) << false << false << typed;
    QTest::newRow("keypad Enter in To") << "text" << int(Qt::Key_Enter) << false << false << typed;
    QTest::newRow("Esc in From") << "from" << int(Qt::Key_Escape) << false << false << typed;
    QTest::newRow("Esc in the message") << "Text1" << int(Qt::Key_Escape) << false << false << typed;
    // Esc must do nothing even here, where a dialog would take it as a cancel.
    QTest::newRow("Esc on Exit and Cancel") << "Command3" << int(Qt::Key_Escape) << false << false << typed;
    // The caret is still behind "Hello" after the typing, so the new line comes at the end.
    QTest::newRow("Enter in the message starts a line")
        << "Text1" << int(Qt::Key_Return) << false << false << typed + QLatin1Char('\n');
    QTest::newRow("Enter on Exit and Save presses it") << "Command2" << int(Qt::Key_Return) << true << true << typed;
    QTest::newRow("Enter on Exit and Cancel presses it") << "Command3" << int(Qt::Key_Return) << true << false << typed;
}

void ComposerTests::keysTriggerOnlyTheFocusedButton()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(bool, ends);
    QFETCH(bool, writes);
    QFETCH(QString, messageAfter);

    Composer c;
    QVERIFY(c.ok);
    c.Type("Ann", "Bob", "Hello");
    QWidget* target = c.Control(control);
    QVERIFY(target);
    // Moves the focus as Tab would, without a click, which would press a button. In a line box
    // this also selects the text, which neither Enter nor Esc replaces.
    target->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

    QCOMPARE(c.ended.count(), ends ? 1 : 0);
    QCOMPARE(QFileInfo::exists(DropPath()), writes);
    if (writes)
        QCOMPARE(ReadBytes(DropPath()), QByteArray("[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Hello\r\n"));
    QCOMPARE(c.message->toPlainText(), messageAfter);
}

// The controls keep their sizes, so a large desktop font is taken down until every caption fits.
// Each box starts at the side of its text's first strong character as it is typed: Hebrew at the
// right edge, and back at the left when the text becomes Latin; each paragraph of the message
// runs in its own direction.
void ComposerTests::boxesFollowTheDirectionOfTheirText()
{
    Composer c;
    QVERIFY(c.ok);
    const QString hebrew = QStringLiteral(u"\u05e9\u05dc\u05d5\u05dd");
    // Where the first character of a box stands, as a share of the box's width.
    auto lineStart = [](QLineEdit* box) {
        box->setCursorPosition(0);
        box->repaint();  // a line box places its text as it paints
        return box->inputMethodQuery(Qt::ImCursorRectangle).toRect().x() / double(box->width());
    };
    auto messageStart = [&c] {
        return c.message->cursorRect(QTextCursor(c.message->document())).x() / double(c.message->viewport()->width());
    };
    c.Type(hebrew, QStringLiteral("Bob"), hebrew + QStringLiteral("\nHello"));
    QVERIFY2(lineStart(c.from) > 0.75, qPrintable(QString::number(lineStart(c.from))));
    QVERIFY2(lineStart(c.to) < 0.25, qPrintable(QString::number(lineStart(c.to))));
    QVERIFY2(messageStart() > 0.75, qPrintable(QString::number(messageStart())));
    QCOMPARE(c.message->document()->firstBlock().textDirection(), Qt::RightToLeft);
    QCOMPARE(c.message->document()->lastBlock().textDirection(), Qt::LeftToRight);

    c.from->clear();
    c.message->clear();
    c.Type(QStringLiteral("Ann"), QString(), QStringLiteral("Hello\n") + hebrew);
    QVERIFY2(lineStart(c.from) < 0.25, qPrintable(QString::number(lineStart(c.from))));
    QVERIFY2(messageStart() < 0.25, qPrintable(QString::number(messageStart())));
    QCOMPARE(c.message->document()->lastBlock().textDirection(), Qt::RightToLeft);
}

// The controls keep their sizes, so a large desktop font is taken down until every caption fits.
void ComposerTests::captionsFitAtALargeSystemFont()
{
    const QFont systemFont = QApplication::font();
    QFont large = systemFont;
    large.setPointSizeF(16);
    // Set before the window is built, so that the composer meets the large font while it lays
    // itself out, as it would on such a desktop.
    QApplication::setFont(large);
    {
        // The inner block destroys the window before the font is put back below, so the window
        // sees only the large one.
        Composer c;
        QVERIFY(c.ok);
        // Only the size may give way: the family stays the desktop's own.
        QCOMPARE(c.window.font().family(), large.family());
        QVERIFY(c.window.font().pointSizeF() < 16);
        for (const char* name : {"Label1", "Label3", "Label4"}) {
            auto* label = c.window.findChild<QLabel*>(QString::fromLatin1(name));
            const QFontMetrics metrics(label->font());
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->contentsRect().width(), name);
            QVERIFY2(metrics.height() <= label->contentsRect().height(), name);
        }
        for (QPushButton* button : {c.save, c.cancel}) {
            const QFontMetrics metrics(button->font());
            // A button needs room for the style's margin on both sides of its caption. A label has
            // none, so above its text is measured against the contents rectangle alone.
            const int margins = 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin);
            QVERIFY2(metrics.horizontalAdvance(button->text()) + margins <= button->width(), qPrintable(button->text()));
        }
    }
    // The font belongs to the whole application, and the tests that follow expect the usual one.
    QApplication::setFont(systemFont);
}

// The window and its labels stay white whatever the theme, so their text must not take a dark
// theme's light colour; the banner shows no box of the theme's colour around its white bitmap.
void ComposerTests::readsInADarkTheme()
{
    // Declared before the window, so the composer is built under the dark theme and destroyed
    // before this object is.
    const DarkTheme dark;
    Composer c;
    QVERIFY(c.ok);
    c.Type("Ann", "Bob", "Hello");
    auto label = [&c](const char* name) { return c.window.findChild<QLabel*>(QString::fromLatin1(name)); };
    // Gives the faults found as text, empty when there are none, so a failure names what is wrong.
    // Labels, banner and the remaining controls are passed apart, as the labels stay white while
    // the boxes and buttons are not held to that.
    const QString faults = DarkThemeFaults(c.window, {label("Label1"), label("Label3"), label("Label4")},
                                           *label("Picture1"), {c.from, c.to, c.message, c.save, c.cancel});
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

// Supplies main() with a QApplication and runs the private slots. The moc output is included after
// it because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(ComposerTests)
#include "ComposerTests.moc"
