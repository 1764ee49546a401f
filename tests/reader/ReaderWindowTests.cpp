// The reader window as Main hands it a message: its controls, their places, the keyboard, the
// font, and the printer-less print command.
#include "Form1Qt.h"
#include "TextQt.h"

#include "DarkTheme.h"
#include "ModalAnswerer.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

// Builds Form1 windows, hands them a PendingMessage through PresentMessage, and checks what the
// controls then show and how they answer keys and clicks. Controls are reached by object name
// through Find and Buttons. Functions ending in _data supply table rows, which the function of the
// same name without that ending fetches one at a time. Tests that expect a dialog or a box create
// a ModalAnswerer before the window and read its records afterwards. The metatype declared here
// lets a whole PendingMessage travel in such a row.
Q_DECLARE_METATYPE(PendingMessage)

namespace {

// The message holds CR LF line breaks while the box is expected to give back a bare \n for each,
// so comparisons against the box spell the same text with \n.
const PendingMessage twoLines{"Ann", "Bob", "Lunch at noon?\r\nBring the keys."};

// A sender or recipient shown as a directional isolate of its own.
QString AsIsolate(const QString& text)
{
    // U+2068 opens an isolate whose direction comes from its own first strong letter, and U+2069
    // closes it. Both marks are part of the label's text, so "Ann" becomes five characters.
    return QChar(u'\u2068') + text + QChar(u'\u2069');
}

// Whether a left-to-right text laid out right after what `label` shows keeps its order on the
// screen, each character right of the one before, as a painter shows a label's lines.
bool KeepsWhatFollowsInOrder(const QLabel& label)
{
    const QString follows = QStringLiteral("txt.exe");
    QString text = label.text() + follows;
    // A layout holds one paragraph. The line separator breaks the line without ending the
    // paragraph, so a control character left open on the first line could still act on the second.
    // One character replaces one, so positions counted from the end stay right.
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, label.font());
    QTextOption option;
    // The base direction is fixed, so the order measured depends on the control characters and not
    // on which script the name begins with.
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    // The width is far beyond what the test texts need, so a second line comes from a line
    // separator and not from wrapping. createLine returns an invalid line once the text is used
    // up, which ends the loop.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(100000);
    layout.endLayout();
    // Position of the first appended character: for an isolated "Ann" the text has 5 + 7 = 12
    // characters, so the check runs from 5 to 11 and reads the cursor at 12 for the right edge of
    // the last one.
    const int first = text.size() - follows.size();
    const QTextLine line = layout.lineForTextPosition(first);
    for (int i = first; i < text.size(); ++i) {
        // In a right-to-left run the cursor's x falls as the position rises. Equal positions fail
        // too, since the comparison is strict.
        if (!(line.cursorToX(i) < line.cursorToX(i + 1)))
            return false;
    }
    return true;
}

// Looks through all descendants for a control of this class and name. A control with the right
// name but another class counts as missing. qFatal ends the program, so callers may use the result
// without a null test.
template <class Control>
Control* Find(const Form1& window, const char* name)
{
    auto* control = window.findChild<Control*>(QLatin1String(name));
    if (!control)
        qFatal("no control %s", name);
    return control;
}

// The order is part of the contract: index 0 prints, 1 saves, 2 exits and deletes. Tests pick
// buttons by these numbers and compare captions in the same order.
QList<QPushButton*> Buttons(const Form1& window)
{
    return {Find<QPushButton>(window, "Command1"), Find<QPushButton>(window, "Command2"),
            Find<QPushButton>(window, "Command3")};
}

} // namespace

class ReaderWindowTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void showsTheMessage_data();
    void showsTheMessage();
    void holdsTheWholeMessageAsItShows_data();
    void holdsTheWholeMessageAsItShows();
    void senderAndRecipientAreIsolates_data();
    void senderAndRecipientAreIsolates();
    void controlsKeepTheirPlaces_data();
    void controlsKeepTheirPlaces();
    void controlSettings();
    void paragraphsTakeTheirOwnDirection_data();
    void paragraphsTakeTheirOwnDirection();
    void tabVisitsTheBoxAndTheButtons();
    void keys();
    void captionsFitTheirBoxes();
    void fieldCaptionsLeaveASpace();
    void readsInADarkTheme();
    void printWithoutPrinter();
    void printToTheDefaultQueue();
};

void ReaderWindowTests::initTestCase()
{
    // The window title and the box titles are compared with texts that contain this name, so it is
    // set before the first window is built.
    QApplication::setApplicationName(QStringLiteral("Brieflet"));
    // Qt's own dialogs are widgets inside this process, where test code can find and answer them;
    // a native one would be out of its reach.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void ReaderWindowTests::showsTheMessage_data()
{
    QTest::addColumn<PendingMessage>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("two lines") << twoLines << "Lunch at noon?\nBring the keys.";
    QTest::newRow("one line") << PendingMessage{"Ann", "Bob", "Hi"} << "Hi";
    // Three line breaks make four blocks, the last of them empty: neither the blank line in the
    // middle nor the break at the end may be dropped.
    QTest::newRow("blank lines kept")
        << PendingMessage{"Ann", "Bob", "a\r\n\r\nb\r\n"} << "a\n\nb\n";
    // The sender and recipient hold markup and an ampersand too, so this row also shows that the
    // labels keep them as typed.
    QTest::newRow("markup and ampersands literal")
        << PendingMessage{"<b>Ann</b> & Co", "R&D", "<i>x</i> &amp;"} << "<i>x</i> &amp;";
    // With an empty sender the label still holds the two isolate marks, and its accessible name is
    // "From: " with nothing after the space.
    QTest::newRow("no sender, no recipient") << PendingMessage{"", "", "Who?"} << "Who?";
}

void ReaderWindowTests::showsTheMessage()
{
    QFETCH(PendingMessage, message);
    QFETCH(QString, text);
    Form1 window;
    QVERIFY(!window.isVisible());
    window.PresentMessage(message);
    QVERIFY(window.isVisible());

    QCOMPARE(window.windowTitle(), QStringLiteral("Brieflet - New Message"));
    const QString from = QString::fromStdString(message.From);
    const QString to = QString::fromStdString(message.To);
    auto* lblFrom = Find<QLabel>(window, "lblFrom");
    auto* lblTo = Find<QLabel>(window, "lblTo");
    auto* text1 = Find<QPlainTextEdit>(window, "Text1");
    QCOMPARE(lblFrom->text(), AsIsolate(from));
    QCOMPARE(lblTo->text(), AsIsolate(to));
    QCOMPARE(text1->toPlainText(), text);
    QCOMPARE(text1->blockCount(), text.count(u'\n') + 1);
    QCOMPARE(lblFrom->accessibleName(), QStringLiteral("From: ") + from);
    QCOMPARE(lblTo->accessibleName(), QStringLiteral("To: ") + to);

    QCOMPARE(Find<QLabel>(window, "Label1")->text(), QStringLiteral("From:"));
    QCOMPARE(Find<QLabel>(window, "Label3")->text(), QStringLiteral("Message:"));
    QCOMPARE(Find<QLabel>(window, "Label4")->text(), QStringLiteral("To:"));
    // A box is named as in the composer: its label's caption without the colon.
    QCOMPARE(QAccessible::queryAccessibleInterface(text1)->text(QAccessible::Name), QStringLiteral("Message"));
    const QStringList captions{"Print Message", "Save Message", "Exit and Delete Message"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(Buttons(window)[i]->text(), captions[i]);
        QCOMPARE(Buttons(window)[i]->accessibleName(), captions[i]);
    }
}

// The box holds the whole message once the window is shown, in every shape that fills a drop
// file, and wraps every line within its width: a line without a break opportunity too, which
// wraps anywhere; a text of words keeps its words whole.
void ReaderWindowTests::holdsTheWholeMessageAsItShows_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("wrapsAnywhere");
    const int size = 65000;
    const auto repeated = [size](const QByteArray& unit) { return unit.repeated(size / unit.size()); };
    QTest::newRow("text") << repeated("and then we went down to the harbour\r\n") << false;
    QTest::newRow("empty lines") << "x" + repeated("\r\n") << false;
    QTest::newRow("one line of words") << repeated("word ") << false;
    QTest::newRow("words and a long run") << repeated("word ") + QByteArray(5000, 'x') << true;
    QTest::newRow("one line without spaces") << QByteArray(size, 'x') << true;
    QTest::newRow("joined by no-break spaces") << repeated("x\xC2\xA0") << true;
}

void ReaderWindowTests::holdsTheWholeMessageAsItShows()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, wrapsAnywhere);
    Form1 window;
    window.PresentMessage({"Ann", "Bob", message.toStdString()});
    auto* text1 = Find<QPlainTextEdit>(window, "Text1");
    QVERIFY(window.isVisible());
    QCOMPARE(QByteArray::fromStdString(ToCoreText(text1->document()->toRawText())), message);
    QCOMPARE(text1->wordWrapMode(), wrapsAnywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QTextBlock first = text1->document()->firstBlock();
    QVERIFY(first.layout()->lineCount() > 0);
    QVERIFY(first.layout()->lineAt(0).naturalTextWidth() <= text1->viewport()->width());
}

void ReaderWindowTests::senderAndRecipientAreIsolates_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");

    // In order: right-to-left override, right-to-left embedding, right-to-left isolate, and the
    // mark that closes an isolate.
    const QString rlo(u'\u202e'), rle(u'\u202b'), rli(u'\u2067'), pdi(u'\u2069');
    QTest::newRow("plain") << "Ann" << AsIsolate("Ann");
    QTest::newRow("right-to-left override at the end") << "Ann" + rlo << AsIsolate("Ann" + rlo);
    // The override stays in the label and may still reorder the letters after it inside the field;
    // the wrapper only keeps it from reaching further.
    QTest::newRow("override inside") << "invoice" + rlo + "gnp" << AsIsolate("invoice" + rlo + "gnp");
    QTest::newRow("right-to-left embedding") << rle + "Ann" << AsIsolate(rle + "Ann");
    // By the Unicode rules the one closing mark ends the inner isolate, so the outer one runs on
    // to the end of the paragraph. It then takes its direction from the first strong letter after
    // the inner isolate, the "t" of the appended text, and so keeps that text in order.
    QTest::newRow("an isolate of its own, left open") << rli + "Ann" << AsIsolate(rli + "Ann");
    // The inner isolate is already closed, so the added mark closes the outer one and ends the
    // override opened within it.
    QTest::newRow("an isolate of its own, closed") << rli + "A" + pdi + rlo << AsIsolate(rli + "A" + pdi + rlo);
    // A closing mark with no opening before it has to be dropped. Kept, it would close the wrapper
    // at once and leave the override outside, free to reverse what follows.
    QTest::newRow("a closing mark without opening, then an override") << pdi + rlo + "A" << AsIsolate(rlo + "A");
    QTest::newRow("a right-to-left name") << QString::fromUtf8("\u05d3\u05e0\u05d4") << AsIsolate(QString::fromUtf8("\u05d3\u05e0\u05d4"));
    // Each line gets its own pair of marks and the line break stays between the pairs, so nothing
    // opened on one line lasts into the next.
    QTest::newRow("an override on a second line")
        << "Ann\n" + rlo + "x" << AsIsolate("Ann") + "\n" + AsIsolate(rlo + "x");
}

// A right-to-left override in From shows "txt.exe" after it as "exe.txt"; inside an isolate it
// reorders nothing that follows.
void ReaderWindowTests::senderAndRecipientAreIsolates()
{
    QFETCH(QString, field);
    QFETCH(QString, shown);
    Form1 window;
    // Both fields get the same value, so one row tests the two labels alike.
    window.PresentMessage({field.toStdString(), field.toStdString(), "Hi"});
    for (const char* name : {"lblFrom", "lblTo"}) {
        const auto* label = Find<QLabel>(window, name);
        QCOMPARE(label->text(), shown);
        QVERIFY2(KeepsWhatFollowsInOrder(*label), name);
    }
}

void ReaderWindowTests::controlsKeepTheirPlaces_data()
{
    // Twips, as the window was drawn; 15 to a pixel.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::newRow("Picture1") << "Picture1" << QRect(240, 0, 3375, 735);
    QTest::newRow("Label1") << "Label1" << QRect(240, 840, 495, 255);
    // Starts at 720 while Label1 ends at 240 + 495 = 735, so the two boxes overlap by 15 twips,
    // one pixel.
    QTest::newRow("lblFrom") << "lblFrom" << QRect(720, 840, 1935, 255);
    QTest::newRow("Label3") << "Label3" << QRect(120, 1560, 1335, 255);
    QTest::newRow("Text1") << "Text1" << QRect(120, 1800, 3615, 2055);
    QTest::newRow("Command1") << "Command1" << QRect(120, 3960, 1815, 375);
    QTest::newRow("Command2") << "Command2" << QRect(1920, 3960, 1815, 375);
    QTest::newRow("Command3") << "Command3" << QRect(120, 4320, 3615, 375);
    QTest::newRow("Label4") << "Label4" << QRect(240, 1080, 495, 255);
    QTest::newRow("lblTo") << "lblTo" << QRect(720, 1080, 1935, 255);
}

void ReaderWindowTests::controlsKeepTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    // All the values in the table are multiples of 15, so the integer division loses nothing:
    // Picture1 becomes 16, 0, 225, 49.
    const QRect pixels(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
    Form1 window;
    // A sender and a message far too long for their boxes, because contents must not stretch or
    // push any control.
    window.PresentMessage({std::string(300, 'W'), "Bob", std::string(5000, 'x')});
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Client area 3855 x 4890 twips with its corner at 2520, 540.
    QCOMPARE(window.geometry(), QRect(168, 36, 257, 326));

    auto* control = window.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), pixels);
    // The window is asked to grow and then to shrink below the extent of its controls; neither may
    // move or resize a control.
    window.resize(600, 700);
    QCOMPARE(control->geometry(), pixels);
    window.resize(100, 80);
    QCOMPARE(control->geometry(), pixels);
}

// Each paragraph of the message runs in the direction of its first strong character (a number
// before the first letter does not decide). The box aligns its paragraphs to the side of the
// message's first strong character: a message that starts in Hebrew starts at the right edge,
// one that starts in a Latin script at the left, as before; the sender and recipient start at
// the side of their own text.
void ReaderWindowTests::paragraphsTakeTheirOwnDirection_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<Qt::LayoutDirection>>("directions");
    const QString hebrew = QStringLiteral(u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd");
    const QString arabic = QStringLiteral(u"\u0645\u0631\u062d\u0628\u0627");
    const auto rtl = Qt::RightToLeft;
    const auto ltr = Qt::LeftToRight;
    QTest::newRow("Hebrew first") << hebrew + "\r\nHello there\r\n12 " + arabic + " abc\r\nabc " + hebrew
                                  << QList<Qt::LayoutDirection>{rtl, ltr, rtl, ltr};
    QTest::newRow("a number, then Arabic") << "(12) " + arabic + "\r\n" + hebrew << QList<Qt::LayoutDirection>{rtl, rtl};
    QTest::newRow("Latin first") << "Hello\r\n" + hebrew << QList<Qt::LayoutDirection>{ltr, rtl};
    QTest::newRow("Latin only") << QStringLiteral("Lunch at noon?\r\nBring the keys.") << QList<Qt::LayoutDirection>{ltr, ltr};
}

void ReaderWindowTests::paragraphsTakeTheirOwnDirection()
{
    QFETCH(QString, message);
    QFETCH(QList<Qt::LayoutDirection>, directions);
    Form1 window;
    window.PresentMessage({message.section(u'\r', 0, 0).toStdString(), "Bob", message.toStdString()});
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* text1 = Find<QPlainTextEdit>(window, "Text1");
    QTextBlock block = text1->document()->firstBlock();
    for (const Qt::LayoutDirection direction : directions) {
        QVERIFY(block.isValid());
        QCOMPARE(block.textDirection(), direction);
        block = block.next();
    }
    QVERIFY(!block.isValid());
    // Where the first paragraph starts: its first character's side of the box.
    const int width = text1->viewport()->width();
    const int x = text1->cursorRect(QTextCursor(text1->document()->firstBlock())).x();
    const QString where = QStringLiteral("the message starts at x %1 of %2").arg(x).arg(width);
    if (directions.first() == Qt::RightToLeft)
        QVERIFY2(x > width * 3 / 4, qPrintable(where));
    else
        QVERIFY2(x < width / 4, qPrintable(where));
    auto* lblFrom = Find<QLabel>(window, "lblFrom");
    QCOMPARE(lblFrom->layoutDirection(), directions.first());
    QCOMPARE(Find<QLabel>(window, "lblTo")->layoutDirection(), Qt::LeftToRight);
}

void ReaderWindowTests::controlSettings()
{
    Form1 window;
    window.PresentMessage(twoLines);
    QVERIFY(window.layout() == nullptr);
    QVERIFY(!window.windowIcon().isNull());
    QVERIFY(window.autoFillBackground());
    QCOMPARE(window.palette().color(QPalette::Window), QColor(Qt::white));

    auto* text1 = Find<QPlainTextEdit>(window, "Text1");
    QVERIFY(!text1->isReadOnly());
    QCOMPARE(text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(text1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(text1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QVERIFY(text1->tabChangesFocus());

    for (const char* name : {"Label1", "lblFrom", "Label3", "Label4", "lblTo"}) {
        auto* label = Find<QLabel>(window, name);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QVERIFY(!label->wordWrap());
        QVERIFY(label->autoFillBackground());
        QCOMPARE(label->palette().color(label->backgroundRole()), QColor(Qt::white));
        QCOMPARE(label->palette().color(label->foregroundRole()), QColor(Qt::black));
        QCOMPARE(label->buddy(), nullptr);
    }
    auto* picture = Find<QLabel>(window, "Picture1");
    QCOMPARE(picture->frameShape(), QFrame::NoFrame);
    QCOMPARE(picture->pixmap().size(), QSize(220, 45));
    QCOMPARE(picture->alignment(), Qt::AlignLeft | Qt::AlignTop);
    QVERIFY(!picture->hasScaledContents());
    QVERIFY(picture->autoFillBackground());
    QCOMPARE(picture->palette().color(picture->backgroundRole()), QColor(Qt::white));
    // The pictures exactly as Qt's own readers decode the committed files.
    QCOMPARE(picture->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
             QImage(QStringLiteral(":/reader-banner.bmp")).convertToFormat(QImage::Format_RGB32));
    QCOMPARE(window.windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
             QImage(QStringLiteral(":/icon.ico")).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // Both drawings the icon file holds, for a scale of 1 and of 2.
    QCOMPARE(window.windowIcon().availableSizes(), (QList<QSize>{{32, 32}, {64, 64}}));

    for (QPushButton* button : Buttons(window)) {
        QVERIFY(!button->autoDefault());
        QVERIFY(!button->isDefault());
        QVERIFY(!button->text().contains(u'&'));
    }
}

void ReaderWindowTests::tabVisitsTheBoxAndTheButtons()
{
    Form1 window;
    window.PresentMessage(twoLines);
    // Keyboard focus belongs to the active window, so focusWidget means nothing here until this
    // window is active. Focus may arrive a little later still, which is why the first comparison
    // below retries.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* text1 = Find<QPlainTextEdit>(window, "Text1");
    QTRY_COMPARE(QApplication::focusWidget(), text1);

    // Starts from the message box and ends there, so four presses go once round the whole tab
    // order.
    const QList<QWidget*> order{Buttons(window)[0], Buttons(window)[1], Buttons(window)[2], text1};
    for (QWidget* next : order) {
        // Each key goes to whichever widget has the focus now, so a wrong stop shows up at the
        // step where it happens.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // None of the Tab presses may have left a character in the text.
    QCOMPARE(text1->toPlainText(), QStringLiteral("Lunch at noon?\nBring the keys."));
}

void ReaderWindowTests::keys()
{
    ModalAnswerer answerer;
    Form1 window;
    window.PresentMessage(twoLines);
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Enter in the message box starts a new line; no button takes it.
    auto* text1 = Find<QPlainTextEdit>(window, "Text1");
    text1->setFocus();
    text1->moveCursor(QTextCursor::End);
    QTest::keyClick(text1, Qt::Key_Return);
    QTest::keyClicks(text1, "C");
    QCOMPARE(text1->toPlainText(), QStringLiteral("Lunch at noon?\nBring the keys.\nC"));
    QCOMPARE(answerer.dialogsSeen, 0);

    // Escape presses nothing and closes nothing.
    QTest::keyClick(text1, Qt::Key_Escape);
    QTest::qWait(100);
    QVERIFY(window.isVisible());
    QCOMPARE(answerer.dialogsSeen, 0);
    QVERIFY(answerer.boxes.isEmpty());

    // Enter on a focused button presses that button and no other.
    auto* save = Buttons(window)[1];
    QSignalSpy pressed(save, &QPushButton::clicked);
    QSignalSpy printed(Buttons(window)[0], &QPushButton::clicked);
    save->setFocus();
    QTest::keyClick(save, Qt::Key_Return);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(answerer.dialogsSeen, 1);
    QCOMPARE(answerer.dialogIcon, ProgramIcon32());
    QTest::keyClick(save, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(pressed.count(), 2);
    QCOMPARE(printed.count(), 0);
    QVERIFY(answerer.boxes.isEmpty());
}

void ReaderWindowTests::captionsFitTheirBoxes()
{
    Form1 window;
    window.PresentMessage(twoLines);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.font().family(), QApplication::font().family());
    for (const char* name : {"Label1", "Label3", "Label4", "lblFrom", "lblTo"}) {
        auto* label = Find<QLabel>(window, name);
        const QFontMetrics metrics(label->font());
        // The contents rectangle leaves out frame and margins, so this is the room the text has
        // before it is cut off.
        QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->contentsRect().width(), name);
        QVERIFY2(metrics.height() <= label->contentsRect().height(), name);
    }
    for (QPushButton* button : Buttons(window)) {
        const QFontMetrics metrics(button->font());
        // The style's margin counts twice, once for each side of the caption.
        const int margins = 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin);
        QVERIFY2(metrics.horizontalAdvance(button->text()) + margins <= button->width(), qPrintable(button->text()));
        QVERIFY2(metrics.height() < button->height(), qPrintable(button->text()));
    }
    auto* text1 = Find<QPlainTextEdit>(window, "Text1");
    QCOMPARE(text1->font(), window.font());
}

// "From:" and "To:" stand at least a space's width before the sender and the recipient, whose
// boxes start a pixel inside the captions' boxes, on the desktop's font and on larger ones.
void ReaderWindowTests::fieldCaptionsLeaveASpace()
{
    const QFont systemFont = QApplication::font();
    // The desktop's own size comes first, then fixed sizes, so the outcome does not rest on one
    // machine's setting.
    for (const qreal points : {systemFont.pointSizeF(), 11.0, 12.0, 16.0}) {
        QFont font = systemFont;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        {
            // The window is built after the application font is set, so that it starts with that
            // font, and goes out of scope before the next size is set. Each size is measured on a
            // new window.
            Form1 window;
            window.PresentMessage(twoLines);
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            for (const auto& [caption, field] : {std::pair{"Label1", "lblFrom"}, std::pair{"Label4", "lblTo"}}) {
                auto* label = Find<QLabel>(window, caption);
                auto* value = Find<QLabel>(window, field);
                const QFontMetrics metrics(label->font());
                // Distance from the end of the caption to the start of the value. If both texts
                // start at the left edge of their boxes, this is 48 - 16 less the caption's width,
                // so a caption 28 pixels wide leaves a gap of 4.
                const int gap = value->x() + value->contentsRect().left() - label->x() -
                                label->contentsRect().left() - metrics.horizontalAdvance(label->text());
                QVERIFY2(gap >= metrics.horizontalAdvance(QLatin1Char(' ')),
                         qPrintable(QStringLiteral("%1 at %2 pt: a gap of %3 px").arg(label->text()).arg(points).arg(gap)));
            }
        }
    }
    // The application font is shared, so later tests would run at 16 points without this.
    QApplication::setFont(systemFont);
}

// The window and its labels stay white whatever the theme, so their text must not take a dark
// theme's light colour; the banner shows no box of the theme's colour around its white bitmap;
// the message box and the buttons keep the theme's colours.
void ReaderWindowTests::readsInADarkTheme()
{
    // Comes before the window and outlives it, so the window is built, shown and checked while
    // this object exists.
    const DarkTheme dark;
    Form1 window;
    window.PresentMessage(twoLines);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The groups are passed apart because they follow different rules: five white labels, the
    // banner, and the controls that keep the theme's colours. An empty result means no fault;
    // otherwise the text becomes the failure message.
    const QString faults = DarkThemeFaults(
        window,
        {Find<QLabel>(window, "Label1"), Find<QLabel>(window, "lblFrom"), Find<QLabel>(window, "Label3"),
         Find<QLabel>(window, "Label4"), Find<QLabel>(window, "lblTo")},
        *Find<QLabel>(window, "Picture1"),
        {Find<QPlainTextEdit>(window, "Text1"), Buttons(window)[0], Buttons(window)[1], Buttons(window)[2]});
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

void ReaderWindowTests::printWithoutPrinter()
{
    // CTest points CUPS_SERVER at a socket where no server listens.
    if (!qEnvironmentVariableIsSet("CUPS_SERVER"))
        QSKIP("needs CUPS_SERVER pointing at a socket with no server behind it");
    ModalAnswerer answerer;
    Form1 window;
    window.PresentMessage(twoLines);
    auto* print = Buttons(window)[0];
    for (int attempt = 1; attempt <= 2; ++attempt) {
        print->click();
        QCOMPARE(answerer.boxes.size(), attempt);
        const ModalAnswerer::Box& box = answerer.boxes.last();
        QCOMPARE(box.text, QStringLiteral("There has been an error. Please check your printer driver installation."));
        QCOMPARE(box.title, QStringLiteral("Brieflet"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QVERIFY(box.okOnly);
        QCOMPARE(box.windowIcon, ProgramIcon32());
        QVERIFY(window.isVisible());
        QVERIFY(print->isEnabled());
    }
    QCOMPARE(Find<QPlainTextEdit>(window, "Text1")->toPlainText(), QStringLiteral("Lunch at noon?\nBring the keys."));
}

// Run by print_to_private_cups.sh against a queue whose device is a file, once while the queue
// accepts jobs and once while it refuses them; the script checks what reached the file.
void ReaderWindowTests::printToTheDefaultQueue()
{
    const QString queue = qEnvironmentVariable("BRIEFLET_TEST_PRINT_QUEUE");
    // An unset variable reads as empty, so an ordinary run skips here before any window or print
    // job exists.
    if (queue.isEmpty())
        QSKIP("needs a private print server; run through print_to_private_cups.sh");
    const bool refused = qEnvironmentVariable("BRIEFLET_TEST_PRINT_REFUSED") == QLatin1String("1");
    // Checked before the click: if the default printer is not the private queue, the test ends
    // here and prints nothing on a real one.
    QCOMPARE(QPrinterInfo::defaultPrinter().printerName(), queue);
    ModalAnswerer answerer;
    Form1 window;
    window.PresentMessage(twoLines);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Buttons(window)[0]->click();
    // Leaves time for a late error box, so that an empty list below means more than that none has
    // come yet.
    QTest::qWait(100);
    // A queue that refuses the job has to give one box with the same words as a missing printer;
    // an accepted job gives none.
    if (refused) {
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.boxes.front().text,
                 QStringLiteral("There has been an error. Please check your printer driver installation."));
    } else {
        QVERIFY(answerer.boxes.isEmpty());
    }
    QVERIFY(window.isVisible());
}

// Supplies main with a QApplication, which widgets need. The class is declared in a source file,
// so the generated meta-object code is included below it.
QTEST_MAIN(ReaderWindowTests)
#include "ReaderWindowTests.moc"
