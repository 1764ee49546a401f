#include "Form1Qt.h"
#include "ui_Form1.h"

#include "DropFile.h"
#include "FormQt.h"
#include "LineBreaks.h"
#include "MessageBoxQt.h"
#include "PicturesQt.h"
#include "Prompts.h"
#include "TextQt.h"

#include <QIcon>
#include <QLineEdit>
#include <QValidator>

#include <cstddef>

namespace {

// From and To are one line each in the drop file. A line box keeps whatever line breaks are
// pasted, dropped or typed through an input method, so every change to its text passes through
// this (AsOneLine, LineBreaks.h).
class OneLine final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override
    {
        const QStringView text(input);
        std::size_t at = static_cast<std::size_t>(position);
        input = QString::fromStdU16String(AsOneLine({text.utf16(), static_cast<std::size_t>(text.size())}, &at));
        position = static_cast<int>(at);
        return Acceptable;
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
    setWindowIcon(QIcon(QStringLiteral(":/icon.ico")));
    ui->Picture1->setPixmap(BitmapResource(QStringLiteral(":/composer-banner.bmp"), devicePixelRatioF()));
    QLineEdit* const toBox = ui->text;  // the form's `text` is the To box
    // A line box starts at the side of its text's first strong character by itself.
    for (QLineEdit* box : {ui->from, toBox})
        box->setValidator(new OneLine(box));

    FitFont(this);
    LayOutParagraphsByTheirText(ui->Text1);
    for (QPushButton* button : {ui->Command2, ui->Command3})
        PressOnEnter(button);
    connect(ui->Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(ui->Command3, &QPushButton::clicked, this, &Form1::Command3_Click);

    ui->Text1->setFocus();
}

Form1::~Form1() = default;

void Form1::Command2_Click()
{
    const QLineEdit* const toBox = ui->text;  // the form's `text` is the To box
    // The raw text: toPlainText() would turn non-breaking spaces into plain ones.
    const Status written = WriteMessageFile(ToCoreText(ui->from->text()), ToCoreText(toBox->text()),
                                            ToCoreText(ui->Text1->document()->toRawText()));
    if (!written) {
        ShowSaveFailure(this, written.error());
        return;
    }
    emit Ended();
}

void Form1::Command3_Click()
{
    emit Ended();
}

void ShowSaveFailure(QWidget* window, const Failure& failure)
{
    if (failure.kind == FailureKind::TooLong)
        ShowMessageBox(window, QString::fromUtf8(kMessageTooLongPrompt));
    else
        ReportFailure(window, failure);
}
