// A long text put into a message box: the same text as setPlainText would give, in blocks of
// bounded size, the first screenful at once and the rest after the first paint; the cuts in long
// lines never reach the text read back, however it is edited; and every reader command, like the
// user's first key in the box, acts on the whole text.
#include "Form1Qt.h"
#include "TextQt.h"
#include "TextBlocks.h"
#include "TextFillQt.h"

#include "ModalAnswerer.h"

#include <QApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

#include <memory>
#include <string>

namespace {

QByteArray Repeat(const QByteArray& unit, int times)
{
    return unit.repeated(times);
}

// What the text reads back as when saved, from a box filled by `FillTextBox`...
std::string Filled(const QByteArray& utf8, int* blocks = nullptr)
{
    const std::string bytes = utf8.toStdString();
    QPlainTextEdit box;
    FillTextBox(&box, bytes);
    FinishFill(&box);
    if (blocks)
        *blocks = box.document()->blockCount();
    return ToCoreText(BoxText(box));
}

// ... and from one given the text at once, as the box always was.
std::string AtOnce(const QByteArray& utf8)
{
    QPlainTextEdit box;
    box.setPlainText(QString::fromUtf8(utf8));
    return ToCoreText(box.document()->toRawText());
}

QPlainTextEdit* Text1(const Form1& window)
{
    return window.findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
}

} // namespace

class TextFillTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void coreTextEndsEveryLineWithCrLf_data();
    void coreTextEndsEveryLineWithCrLf();
    void sameTextInBoundedBlocks_data();
    void sameTextInBoundedBlocks();
    void firstScreenfulThenTheRestAfterThePaint();
    void cutsNeverReachTheText();
    void copyLeavesCutsOut();
    void longPasteGoesInWhole();
    void firstKeyActsOnTheWholeText();
    void commandsActOnTheWholeText();
};

void TextFillTests::initTestCase()
{
    QApplication::setApplicationName(QStringLiteral("Brieflet"));
}

// What a box's text becomes in the core and in a saved file: each line break CR LF, whatever
// its kind, the rest in UTF-8 (a lone surrogate, which is no character, as U+FFFD).
void TextFillTests::coreTextEndsEveryLineWithCrLf_data()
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
    const QString lone = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("\nb") + QChar(0xDCE8);
    QTest::newRow("lone surrogates") << lone << QByteArray("a\xEF\xBF\xBD\r\nb\xEF\xBF\xBD");
    const QString many = QStringLiteral("a\u2028").repeated(100000) + QStringLiteral("\n").repeated(100000);
    QTest::newRow("many breaks") << many << QByteArray("a\r\n").repeated(100000) + QByteArray("\r\n").repeated(100000);
}

void TextFillTests::coreTextEndsEveryLineWithCrLf()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, core);
    QCOMPARE(QByteArray::fromStdString(ToCoreText(text)), core);
}

// The blocks are bounded: the first lines one each, then about a block for every kBlockChars
// characters (a one-block-per-line text would need a block for every line).
void TextFillTests::sameTextInBoundedBlocks_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("mostBlocks");
    const auto lines = [](const QByteArray& text) {
        return static_cast<int>(kLinesKeptApart + 2 * text.size() / kBlockChars + 2);
    };
    const auto longLine = [](qsizetype characters) { return static_cast<int>(2 * characters / kBlockChars + 2); };
    QTest::newRow("short") << QByteArray("Lunch at noon?\r\nBring the keys.") << 2;
    const QByteArray kinds = Repeat("a\rb\nc\r\nd\xE2\x80\xA9" "e ", 3000);
    QTest::newRow("every line break kind") << kinds << lines(kinds);
    const QByteArray many = Repeat("a\r\n", 100000);
    QTest::newRow("many short lines") << many << lines(many);
    const QByteArray empty = "x" + Repeat("\r\n", 100000);
    QTest::newRow("empty lines") << empty << lines(empty);
    const QByteArray crs = "x" + QByteArray(300000, '\r');
    QTest::newRow("nothing but CRs") << crs << static_cast<int>(kLinesKeptApart + crs.size() / kBlockLines + 2);
    const QByteArray ending = Repeat("line\r\n", 5000);
    QTest::newRow("ends with a line break") << ending << lines(ending);
    QTest::newRow("one line without spaces") << QByteArray(100000, 'x') << longLine(100000);
    QTest::newRow("long line with spaces") << Repeat("word ", 20000) << longLine(100000);
    QTest::newRow("surrogate pairs") << Repeat("\xF0\x9F\x93\xA8", 30000) << longLine(60000);
    QTest::newRow("multibyte across decoded pieces") << Repeat("\xC3\xA9", 200000) << longLine(200000);
    QTest::newRow("byte-order mark as fromUtf8 reads it") << "\xEF\xBB\xBF" + QByteArray(10000, 'y') << longLine(10000);
}

void TextFillTests::sameTextInBoundedBlocks()
{
    QFETCH(QByteArray, text);
    QFETCH(int, mostBlocks);
    int blocks = 0;
    QCOMPARE(Filled(text, &blocks), AtOnce(text));
    QVERIFY2(blocks <= mostBlocks, qPrintable(QString::number(blocks)));
}

void TextFillTests::firstScreenfulThenTheRestAfterThePaint()
{
    const QByteArray text = Repeat("and then we went down to the harbour\r\n", 200000);
    QPlainTextEdit box;
    box.resize(241, 137);
    const std::string bytes = text.toStdString();
    FillTextBox(&box, bytes);
    QVERIFY(IsFilling(box));
    QVERIFY(box.document()->characterCount() < 64 * 40);
    QCoreApplication::processEvents();
    QVERIFY(IsFilling(box));  // nothing more before the box is painted

    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTRY_VERIFY_WITH_TIMEOUT(!IsFilling(box), 20000);
    QCOMPARE(ToCoreText(BoxText(box)), AtOnce(text));
    QCOMPARE(box.textCursor().position(), 0);
    QVERIFY(box.document()->isUndoAvailable() == false);
}

// A line of letters is cut every kBlockChars. Line breaks typed at a cut or inside a cut block are
// kept; deleting a cut, and undoing that, leaves the text as it was.
void TextFillTests::cutsNeverReachTheText()
{
    const int k = static_cast<int>(kBlockChars);
    const QString letters(2 * k + k / 2, u'x');
    QPlainTextEdit box;
    const std::string bytes = letters.toStdString();
    FillTextBox(&box, bytes);
    FinishFill(&box);
    QCOMPARE(box.document()->blockCount(), 3);
    QCOMPARE(BoxText(box), letters);

    QTextCursor cursor(box.document());
    cursor.setPosition(k);
    cursor.deleteChar();  // the cut
    QCOMPARE(BoxText(box), letters);
    box.document()->undo();
    QCOMPARE(BoxText(box), letters);

    box.setFocus();
    cursor.setPosition(k);
    box.setTextCursor(cursor);
    QTest::keyClick(&box, Qt::Key_Return);  // at the cut
    cursor.setPosition(k + k / 2 + 1);  // past the line break and the cut, inside the second block
    box.setTextCursor(cursor);
    QTest::keyClick(&box, Qt::Key_Return);
    QString expected = letters;
    expected.insert(k + k / 2 - 1, QChar::ParagraphSeparator);
    expected.insert(k, QChar::ParagraphSeparator);
    QCOMPARE(BoxText(box), expected);
    box.document()->undo();
    box.document()->undo();
    QCOMPARE(BoxText(box), letters);
}

// A copy of a selection across a cut has no line break there; one without a cut is Qt's own.
void TextFillTests::copyLeavesCutsOut()
{
    struct CopyingBox : MessageTextBox {
        QString Copied() const
        {
            const std::unique_ptr<QMimeData> data(createMimeDataFromSelection());
            return data->text();
        }
    };
    const int k = static_cast<int>(kBlockChars);
    const QString letters = QString(2 * k + 500, u'x') + QStringLiteral("\nend");  // cut at k and 2k
    const std::string bytes = letters.toStdString();
    CopyingBox box;
    FillTextBox(&box, bytes);
    FinishFill(&box);
    QTextCursor selection(box.document());
    selection.setPosition(k - 100);
    selection.setPosition(k + 100, QTextCursor::KeepAnchor);
    box.setTextCursor(selection);
    QCOMPARE(box.Copied(), QString(199, u'x'));  // 200 positions, one of them the cut
    selection.setPosition(2 * k + 491);           // the 11 letters after both cuts, and the next line
    selection.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    box.setTextCursor(selection);
    QCOMPARE(box.Copied(), QString(11, u'x') + QStringLiteral("\nend"));
}

// A paste reaches a box through insertFromMimeData, as the clipboard, a drop and the selection do.
// A long one goes in over several turns of the event loop, in place of the selection and before
// the text after it, and is whole once the slices are done or as soon as the text is read; the
// cursor ends after it, and one undo takes it out again, with none of the cuts left behind on the
// line break after it.
void TextFillTests::longPasteGoesInWhole()
{
    struct PastingBox : MessageTextBox {
        void Paste(const QMimeData& data) { insertFromMimeData(&data); }
    };
    const QString pasted = QString(200000, u'z') + QStringLiteral("\n") + QStringLiteral("short\n").repeated(500000);
    QMimeData data;
    data.setText(pasted);
    for (const bool readAtOnce : {false, true}) {
        PastingBox box;
        box.resize(241, 137);
        box.setPlainText(QStringLiteral("Dear Bob,\nXXX\nYours, Ann"));
        QTextCursor selection(box.document());
        selection.setPosition(10);
        selection.setPosition(13, QTextCursor::KeepAnchor);  // "XXX"
        box.setTextCursor(selection);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.Paste(data);
        QVERIFY(IsFilling(box));
        if (!readAtOnce)
            QTRY_VERIFY_WITH_TIMEOUT(!IsFilling(box), 20000);

        QCOMPARE(ToCoreText(BoxText(box)), "Dear Bob,\r\n" + ToCoreText(pasted) + "\r\nYours, Ann");
        QVERIFY(!IsFilling(box));
        QVERIFY(static_cast<size_t>(box.document()->blockCount()) < kLinesKeptApart + 2 * pasted.size() / kBlockChars);
        QCOMPARE(box.textCursor().position(), box.document()->characterCount() - 1 - QStringLiteral("\nYours, Ann").size());
        box.document()->undo();
        QCOMPARE(ToCoreText(BoxText(box)), std::string("Dear Bob,\r\nXXX\r\nYours, Ann"));
        // A redo, where there is one, brings the paste back as it was.
        QCoreApplication::processEvents();
        box.document()->redo();
        const std::string redone = ToCoreText(BoxText(box));
        QVERIFY(redone == "Dear Bob,\r\nXXX\r\nYours, Ann" ||
                redone == "Dear Bob,\r\n" + ToCoreText(pasted) + "\r\nYours, Ann");
    }
}

void TextFillTests::firstKeyActsOnTheWholeText()
{
    const QByteArray text = Repeat("a line\r\n", 100000);
    MessageTextBox box;
    const std::string bytes = text.toStdString();
    FillTextBox(&box, bytes);
    QVERIFY(IsFilling(box));
    box.setFocus();
    box.moveCursor(QTextCursor::Start);
    QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(!IsFilling(box));
    QTest::keyClicks(&box, "Z");
    QCOMPARE(ToCoreText(BoxText(box)), AtOnce(text) + "Z");
}

// "Print Message" and "Exit and Delete Message" pressed while a long message still goes in: the
// whole text is in the box first. ("Save Message" writes it: SaveMessageTests.)
void TextFillTests::commandsActOnTheWholeText()
{
    const std::string text = Repeat("line\r\n", 100000).toStdString();
    for (const char* command : {"Command1", "Command3"}) {
        ModalAnswerer answerer;
        Form1 window;
        window.PresentMessage({"Ann", "Bob", text});
        QVERIFY(IsFilling(*Text1(window)));
        window.findChild<QPushButton*>(QLatin1String(command))->click();
        QVERIFY2(!IsFilling(*Text1(window)), command);
        QCOMPARE(ToCoreText(BoxText(*Text1(window))), AtOnce(QByteArray::fromStdString(text)));
    }
}

QTEST_MAIN(TextFillTests)
#include "TextFillTests.moc"
