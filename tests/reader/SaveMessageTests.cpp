// "Save Message": the dialog, the refusals, and the bytes of the file written.
#include "Form1Qt.h"
#include "TextQt.h"

#include "ModalAnswerer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The three outcomes of a save, compared character for character with what the program shows. Each
// goes with its own title: "Done" for a written file, the application name for a taken name,
// "Error" for a failure.
const QString written = QStringLiteral("File written successfully!");
const QString exists = QStringLiteral("File already exists. Delete the file first to use the same filename.");
const QString failed = QStringLiteral("There has been a error!");

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Creates the file, or empties one already there, and checks that all bytes were accepted.
void Put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A window showing a message, with the handles a test needs.
struct Reader {
    Reader()
    {
        window.PresentMessage({"Ann", "Bob", "Lunch at noon?\r\nBring the keys."});
        text1 = window.findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
        save = window.findChild<QPushButton*>(QStringLiteral("Command2"));
    }
    Form1 window;
    QPlainTextEdit* text1;
    QPushButton* save;
};

} // namespace

class SaveMessageTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void writesTheText_data();
    void writesTheText();
    void writesTheTextAsEdited();
    void writesTheLargestMessagesWhole_data();
    void writesTheLargestMessagesWhole();
    void boxTextEndsEveryLineWithCrLf_data();
    void boxTextEndsEveryLineWithCrLf();
    void dialogSettings();
    void takenNameIsRefused_data();
    void takenNameIsRefused();
    void savingTwiceUnderOneName();
    void firstOpensInDocuments();
    void nameTakenAfterTheDialog();
    void cancelDoesNothing();
    void missingFolder();
    void deviceNameCountsAsTaken();
    void fullDisk();

private:
    void ExpectOneBox(const QString& text, const QString& title);

    // Lasts for the whole run and removes its contents when the test object is destroyed.
    QTemporaryDir dir_;
    // Replaced before each test, so the records and answers of one case do not reach the next.
    std::unique_ptr<ModalAnswerer> answerer_;
};

void SaveMessageTests::initTestCase()
{
    QApplication::setApplicationName(QStringLiteral("Brieflet"));
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QVERIFY(dir_.isValid());
}

// QtTest calls this before each test function and again before each row of a table, so counts
// start from nothing every time.
void SaveMessageTests::init()
{
    answerer_ = std::make_unique<ModalAnswerer>();
}

// Asks for exactly one box, so a success followed by a failure does not pass. A test that saves
// twice has to clear the list in between.
void SaveMessageTests::ExpectOneBox(const QString& text, const QString& title)
{
    QCOMPARE(answerer_->boxes.size(), 1);
    const ModalAnswerer::Box& box = answerer_->boxes.first();
    QCOMPARE(box.text, text);
    QCOMPARE(box.title, title);
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QVERIFY(box.okOnly);
}

// The rule behind the expected bytes: each \n is written as CR LF, and one more CR LF follows the
// text whatever it ends with. So an empty text gives two bytes, and "a\n" ends with two line
// breaks.
void SaveMessageTests::writesTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("two lines") << "a\nb" << "two.txt" << QByteArray("a\r\nb\r\n");
    QTest::newRow("empty") << "" << "empty.txt" << QByteArray("\r\n");
    QTest::newRow("ends with a line break") << "a\n" << "ends.txt" << QByteArray("a\r\n\r\n");
    QTest::newRow("no extension added") << "x" << "plain" << QByteArray("x\r\n");
    QTest::newRow("other extension kept") << "x" << "notes.md" << QByteArray("x\r\n");
    // The file is UTF-8. The literal is split after \x9F because the "e" that follows would
    // otherwise be read as another hexadecimal digit.
    QTest::newRow("beyond ASCII") << QStringLiteral("Grüße €") << "utf8.txt"
                                  << QByteArray("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\r\n");
    // QPlainTextEdit's toPlainText turns a non-breaking space into an ordinary one, so text taken
    // from it unaltered would fail this row.
    QTest::newRow("non-breaking space kept") << QStringLiteral("10\u00a0km") << "nbsp.txt"
                                             << QByteArray("10\xC2\xA0km\r\n");
}

void SaveMessageTests::writesTheText()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    Reader reader;
    reader.text1->setPlainText(text);
    const QString path = dir_.filePath(name);
    // The answer must be in place before the click, since the dialog opens and closes within it.
    answerer_->AnswerDialogWith(ChooseName(path));
    reader.save->click();

    ExpectOneBox(written, QStringLiteral("Done"));
    QCOMPARE(Contents(path), bytes);
    // The text filter is selected in the dialog, yet no extension may be added: "plain" must not
    // become "plain.txt".
    QVERIFY(!QFile::exists(path + QStringLiteral(".txt")));
}

// What is saved is the box's present text, not the message as it arrived; the typed line gets the
// same CR LF as the rest.
void SaveMessageTests::writesTheTextAsEdited()
{
    Reader reader;
    reader.text1->setFocus();
    reader.text1->moveCursor(QTextCursor::End);
    QTest::keyClick(reader.text1, Qt::Key_Return);
    QTest::keyClicks(reader.text1, "Ann");
    const QString path = dir_.filePath(QStringLiteral("edited.txt"));
    answerer_->AnswerDialogWith(ChooseName(path));
    reader.save->click();

    ExpectOneBox(written, QStringLiteral("Done"));
    QCOMPARE(Contents(path), QByteArray("Lunch at noon?\r\nBring the keys.\r\nAnn\r\n"));
}

// A message as large as a drop file holds, in the shapes a paste makes, written exactly as it was
// shown: line breaks, long lines and every character as they were.
void SaveMessageTests::writesTheLargestMessagesWhole_data()
{
    QTest::addColumn<QByteArray>("message");
    const int size = 65000;  // with its sender, recipient and field lines, under 64 KiB
    const auto repeated = [size](const QByteArray& unit) { return unit.repeated(size / unit.size()); };
    QTest::newRow("text") << repeated("and then we went down to the harbour\r\n");
    QTest::newRow("short lines") << repeated("a\r\n");
    QTest::newRow("empty lines") << "x" + repeated("\r\n");
    QTest::newRow("one line of words") << repeated("word ");
    QTest::newRow("one line without spaces") << QByteArray(size, 'x');
    QTest::newRow("beyond ASCII, no-break spaces") << repeated("Gr\xC3\xBC\xC3\x9F" "e\xC2\xA0\xF0\x9F\x93\xA8\r\n");
}

void SaveMessageTests::writesTheLargestMessagesWhole()
{
    QFETCH(QByteArray, message);
    Form1 window;
    window.PresentMessage({"Ann", "Bob", message.toStdString()});
    const QString path = dir_.filePath(QStringLiteral("large-") + QTest::currentDataTag() + QStringLiteral(".txt"));
    answerer_->AnswerDialogWith(ChooseName(path));
    window.findChild<QPushButton*>(QStringLiteral("Command2"))->click();

    ExpectOneBox(written, QStringLiteral("Done"));
    QCOMPARE(Contents(path), message + "\r\n");
}

// What a box's text becomes in a saved file (and in the drop file): each line break CR LF,
// whatever its kind, the rest in UTF-8 (a lone surrogate, which is no character, as U+FFFD).
void SaveMessageTests::boxTextEndsEveryLineWithCrLf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("core");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("no break") << QStringLiteral("Lunch at one") << QByteArray("Lunch at one");
    QTest::newRow("LF") << QStringLiteral("a\nb\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR LF stays one break") << QStringLiteral("a\r\nb") << QByteArray("a\r\nb");
    QTest::newRow("separators") << QStringLiteral("a\u2029b\u2028c") << QByteArray("a\r\nb\r\nc");
    QTest::newRow("CR before a separator") << QStringLiteral("a\r\u2029b\r\u2028c") << QByteArray("a\r\nb\r\nc");
    QTest::newRow("lone CR kept") << QStringLiteral("a\rb\r") << QByteArray("a\rb\r");
    QTest::newRow("CR CR LF") << QStringLiteral("a\r\r\nb") << QByteArray("a\r\r\nb");
    QTest::newRow("empty lines") << QStringLiteral("\n\n\u2029\n") << QByteArray("\r\n\r\n\r\n\r\n");
    QTest::newRow("not ASCII") << QStringLiteral("Grüße\n\U0001F4E8") << QByteArray("Gr\xC3\xBC\xC3\x9F" "e\r\n\xF0\x9F\x93\xA8");
    QTest::newRow("no-break space kept") << QStringLiteral("10\u00a0km") << QByteArray("10\xC2\xA0km");
    const QString lone = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("\nb") + QChar(0xDCE8);
    QTest::newRow("lone surrogates") << lone << QByteArray("a\xEF\xBF\xBD\r\nb\xEF\xBF\xBD");
}

void SaveMessageTests::boxTextEndsEveryLineWithCrLf()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, core);
    QCOMPARE(QByteArray::fromStdString(ToCoreText(text)), core);
}

void SaveMessageTests::dialogSettings()
{
    Reader reader;
    QStringList filters;
    QString selected;
    QFileDialog::AcceptMode mode{};
    // These start out opposite to what is expected, so the test also fails if the dialog never
    // opens and nothing is recorded.
    bool asksBeforeOverwriting = true;
    QString suffix = QStringLiteral("unset");
    // The values are copied out while the dialog is open; the lambda may hold references to locals
    // because it runs during the click below.
    answerer_->AnswerDialogWith([&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        selected = dialog.selectedNameFilter();
        mode = dialog.acceptMode();
        // The dialog must not offer to overwrite, because the program refuses a taken name by
        // itself.
        asksBeforeOverwriting = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
        suffix = dialog.defaultSuffix();
        CancelDialog(dialog);
    });
    reader.save->click();

    QCOMPARE(answerer_->dialogsSeen, 1);
    QCOMPARE(filters, (QStringList{"All Files (*.*)", "Text Files (*.txt)"}));
    QCOMPARE(selected, QStringLiteral("Text Files (*.txt)"));
    QCOMPARE(mode, QFileDialog::AcceptSave);
    QVERIFY(!asksBeforeOverwriting);
    QCOMPARE(suffix, QString());
}

void SaveMessageTests::takenNameIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("ordinary file") << "taken.txt" << 0644 << false;
    QTest::newRow("read-only file") << "readonly.txt" << 0444 << false;
    QTest::newRow("dot file") << ".hidden" << 0644 << false;
    QTest::newRow("link to a file") << "target.txt" << 0644 << true;
}

void SaveMessageTests::takenNameIsRefused()
{
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(bool, throughLink);
    const QString path = dir_.filePath(name);
    // Written before the mode is set, since a file with mode 0444 may not be opened for writing
    // afterwards.
    Put(path, "keep me");
    QVERIFY(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0);
    QString chosen = path;
    // The link is what the user picks, but the file behind it is what must stay unharmed, so the
    // contents are read through the original path.
    if (throughLink) {
        chosen = dir_.filePath(QStringLiteral("link-to-") + name);
        QVERIFY(QFile::link(path, chosen));
    }

    Reader reader;
    answerer_->AnswerDialogWith(ChooseName(chosen));
    reader.save->click();

    ExpectOneBox(exists, QStringLiteral("Brieflet"));
    QCOMPARE(Contents(path), QByteArray("keep me"));
}

// The dialog opens again on the name chosen last; taking it as it stands is refused.
void SaveMessageTests::savingTwiceUnderOneName()
{
    Reader reader;
    const QString path = dir_.filePath(QStringLiteral("twice.txt"));
    answerer_->AnswerDialogWith(ChooseName(path));
    reader.save->click();
    ExpectOneBox(written, QStringLiteral("Done"));

    // Drops the box of the first save, as ExpectOneBox allows only one.
    answerer_->boxes.clear();
    // The text is changed so that an overwritten file would differ from the first save.
    reader.text1->setPlainText(QStringLiteral("changed"));
    QStringList offered;
    answerer_->AnswerDialogWith([&](QFileDialog& dialog) {
        // The offered name is recorded before anything is chosen, then handed back unchanged.
        // value(0) gives an empty name if nothing was offered, and the comparison below then
        // fails.
        offered = dialog.selectedFiles();
        ChooseName(offered.value(0))(dialog);
    });
    reader.save->click();

    QCOMPARE(offered, QStringList{path});
    ExpectOneBox(exists, QStringLiteral("Brieflet"));
    QCOMPARE(Contents(path), QByteArray("Lunch at noon?\r\nBring the keys.\r\n"));
}

// The first dialog of a run opens in the user's Documents folder, or in the home folder when
// there is none; a cancel leaves the next one there too. (The test's HOME is a folder of its own.)
void SaveMessageTests::firstOpensInDocuments()
{
    const QString home = QDir::homePath();
    // A guard for what follows: the loop deletes the Documents folder under this home with all it
    // holds, so the test stops unless the home is its own.
    QVERIFY(home.endsWith(QStringLiteral("/save-home")));
    const QString documents = home + QStringLiteral("/Documents");
    for (const bool present : {true, false}) {
        QDir(documents).removeRecursively();
        if (present)
            QVERIFY(QDir().mkpath(documents));
        // A new window for each case; the folders that earlier tests saved to must not carry over
        // to it.
        Reader reader;
        QStringList opened;
        for (int use = 0; use < 2; ++use) {
            answerer_->AnswerDialogWith([&](QFileDialog& dialog) {
                opened << dialog.directory().absolutePath();
                CancelDialog(dialog);
            });
            reader.save->click();
        }
        const QString expected = present ? documents : home;
        QCOMPARE(opened, (QStringList{expected, expected}));
    }
    // Removes the folder so that the home is left as the loop's second case had it.
    QDir(documents).removeRecursively();
}

// Nothing reserves the name once the dialog has closed: a file made there before the write is
// refused like one there before.
void SaveMessageTests::nameTakenAfterTheDialog()
{
    Reader reader;
    const QString path = dir_.filePath(QStringLiteral("raced.txt"));
    answerer_->AnswerDialogWith([&](QFileDialog& dialog) {
        ChooseName(path)(dialog);
        Put(path, "was first");
    });
    reader.save->click();

    ExpectOneBox(exists, QStringLiteral("Brieflet"));
    QCOMPARE(Contents(path), QByteArray("was first"));
}

void SaveMessageTests::cancelDoesNothing()
{
    // A folder of its own, because the shared one holds files from other tests and could not show
    // that nothing was written.
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    Reader reader;
    answerer_->AnswerDialogWith([&](QFileDialog& dialog) {
        dialog.setDirectory(empty.path());
        // A name is filled in before the cancel, so the test covers a user who typed one and then
        // changed their mind.
        dialog.selectFile(empty.filePath(QStringLiteral("typed.txt")));
        CancelDialog(dialog);
    });
    reader.save->click();

    QCOMPARE(answerer_->dialogsSeen, 1);
    QVERIFY(answerer_->boxes.isEmpty());
    // Hidden entries are listed as well, so a leftover dot file would be noticed.
    QVERIFY(QDir(empty.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(reader.window.isVisible());
}

void SaveMessageTests::missingFolder()
{
    Reader reader;
    const QString folder = dir_.filePath(QStringLiteral("missing"));
    answerer_->AnswerDialogWith(ChooseName(folder + QStringLiteral("/name.txt")));
    reader.save->click();

    ExpectOneBox(failed, QStringLiteral("Error"));
    QVERIFY(!QFile::exists(folder));
}

// A device is no ordinary file, so the dialog's test lets it through, but the exclusive create
// finds the name taken: the user hears that it exists, and nothing is written to it.
void SaveMessageTests::deviceNameCountsAsTaken()
{
    Reader reader;
    answerer_->AnswerDialogWith(ChooseName(QStringLiteral("/dev/full")));
    reader.save->click();

    // Writes to this device fail for lack of space, so had the program opened it and written, the
    // failure box would stand here instead.
    ExpectOneBox(exists, QStringLiteral("Brieflet"));
}

// The file is created but the disk holds no more: the failure box, and the empty file stays.
void SaveMessageTests::fullDisk()
{
    const QString small = qEnvironmentVariable("BRIEFLET_SMALL_TMPFS");
    if (small.isEmpty())
        QSKIP("needs a small file system of its own; run through private_var_tmp.sh --small-disk");
    const QString filler = small + QStringLiteral("/filler");
    {
        // Takes up all the room before the window saves; the inner block closes the descriptor
        // before the save begins.
        const int fd = ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        const QByteArray block(4096, 'f');
        // A short write still returns more than zero, so the loop goes on until a write adds
        // nothing at all.
        while (::write(fd, block.constData(), static_cast<size_t>(block.size())) > 0) {
        }
        // Kept before close, which may change errno. It must be ENOSPC, or the disk was not full
        // and the rest would prove nothing.
        const int error = errno;
        ::close(fd);
        QCOMPARE(error, ENOSPC);
    }
    Reader reader;
    const QString path = small + QStringLiteral("/message.txt");
    answerer_->AnswerDialogWith(ChooseName(path));
    reader.save->click();
    // Removed before the checks, so the space is free again even if one of them fails.
    QFile::remove(filler);

    ExpectOneBox(failed, QStringLiteral("Error"));
    QVERIFY(QFile::exists(path));
}

QTEST_MAIN(SaveMessageTests)
#include "SaveMessageTests.moc"
