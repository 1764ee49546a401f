#include "Form1.h"
#include "ui_Form1.h"

#include "DropFile.h"
#include "Pictures.h"
#include "Services.h"

#include <QTextDocument>

Form1::Form1(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::Form1>())
{
    // Form1.ui lists the labels first, so they lie beneath the boxes and buttons: "Message:"
    // reaches one pixel into the message box and must not hide its border.
    ui->setupUi(this);
    PlaceWindow(this);
    setWindowIcon(IconResource(QStringLiteral(":/icon.ico")));
    ui->Picture1->setPixmap(BitmapResource(QStringLiteral(":/composer-banner.bmp")));
    // The banner box shows the system's window colour where the bitmap does not reach.
    ui->Picture1->setBackgroundRole(QPalette::Base);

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
                                            ToCoreText(ui->Text1->document()->toRawText()));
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
