#include "Form1Qt.h"
#include "ui_Form1.h"

#include "DropFile.h"
#include "PicturesQt.h"
#include "FormQt.h"
#include "MessageBoxQt.h"
#include "TextQt.h"
#include "TextFillQt.h"

#include <QLineEdit>
#include <QTextDocument>
#include <QValidator>

namespace {

// From and To are one line each in the drop file. A line box keeps whatever line breaks are pasted,
// dropped or typed through an input method, so every change to its text passes through this:
// each line break (CR LF, CR, LF, and the other characters that end a line) becomes one space.
class OneLine final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override
    {
        QString joined;
        joined.reserve(input.size());
        int newPosition = position;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const char16_t c = input.at(i).unicode();
            if (c == u'\r' && i + 1 < input.size() && input.at(i + 1) == u'\n') {
                if (i + 1 < position)
                    --newPosition;
                continue;  // the LF that follows becomes the space
            }
            joined += EndsALine(c) ? QChar(u' ') : QChar(c);
        }
        input = joined;
        position = newPosition;
        return Acceptable;
    }

private:
    static bool EndsALine(char16_t c)
    {
        return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'\u0085' || c == u'\u2028' ||
               c == u'\u2029';
    }
};

} // namespace

Form1::Form1(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::Form1>())
{
    // Form1.ui lists the labels first, so they lie beneath the boxes and buttons: "Message:"
    // reaches one pixel into the message box and must not hide its border.
    ui->setupUi(this);
    PlaceWindow(this);
    setWindowIcon(IconResource(QStringLiteral(":/icon.ico")));
    ui->Picture1->setPixmap(BitmapResource(QStringLiteral(":/composer-banner.bmp"), devicePixelRatioF()));
    QLineEdit* const toBox = ui->text;  // the form's `text` is the To box
    for (QLineEdit* box : {ui->from, toBox})
        box->setValidator(new OneLine(box));

    FitFont(this, {ui->Label1, ui->Label3, ui->Label4}, {ui->Command2, ui->Command3});
    for (QPushButton* button : {ui->Command2, ui->Command3})
        PressOnEnter(button);
    connect(ui->Command2, &QPushButton::clicked, this, &Form1::Command2_Click);  // "Exit and Save Message"
    connect(ui->Command3, &QPushButton::clicked, this, &Form1::Command3_Click);

    ui->Text1->setFocus();
}

Form1::~Form1() = default;

void Form1::Command2_Click()
{
    const QLineEdit* const toBox = ui->text;  // the form's `text` is the To box
    // The raw text: toPlainText() would turn non-breaking spaces into plain ones.
    const Status written = WriteMessageFile(ToCoreText(ui->from->text()), ToCoreText(toBox->text()),
                                            ToCoreText(BoxText(*ui->Text1)));
    if (!written) {
        // The window stays open with everything typed, so the user can try again or cancel.
        ReportFailure(this, written.error());
        return;
    }
    emit Ended();
}

void Form1::Command3_Click()
{
    emit Ended();
}
