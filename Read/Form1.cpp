#include "Form1.h"

#include "ui_Form1.h"

#include "DropFile.h"
#include "Pictures.h"
#include "SaveTextFile.h"
#include "Services.h"

#include <QFileDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// Qt's device-independent pixel: 15 twips, 1/96 inch.
constexpr qreal pixelsPerInch = 96.0;

} // namespace

Form1::Form1(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::Form1>())
{
    ui->setupUi(this);
    PlaceWindow(this);
    setWindowIcon(IconResource(QStringLiteral(":/icon.ico")));
    ui->Picture1->setPixmap(BitmapResource(QStringLiteral(":/reader-banner.bmp")));
    // The banner box shows the system's window colour where the bitmap does not reach.
    ui->Picture1->setBackgroundRole(QPalette::Base);
    ui->Picture1->setForegroundRole(QPalette::Text);
    FitFont(this, {ui->Label1, ui->Label3, ui->Label4}, {ui->Command1, ui->Command2, ui->Command3});

    for (QPushButton* button : {ui->Command1, ui->Command2, ui->Command3})
        PressOnEnter(button);
    connect(ui->Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(ui->Command2, &QPushButton::clicked, this, &Form1::Command2_Click);  // "Save Message"
    connect(ui->Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
}

Form1::~Form1() = default;

void Form1::PresentMessage(const PendingMessage& message)
{
    shown_ = message;
    const QString from = QString::fromStdString(message.From);
    const QString to = QString::fromStdString(message.To);
    ui->lblFrom->setText(from);
    ui->lblTo->setText(to);
    ui->Text1->setPlainText(ToDisplayText(message.Message));
    ui->lblFrom->setAccessibleName(ui->Label1->text() + u' ' + from);
    ui->lblTo->setAccessibleName(ui->Label4->text() + u' ' + to);
    show();
}

void Form1::Command1_Click()
{
    if (!PrintClientArea())
        ShowMessageBox(this, tr("There has been an error. Please check your printer driver installation."));
}

// The client area as it stands on screen, at its size on screen, on the default printer. Without
// a print queue Qt would quietly write a PDF file instead; that counts as no printer.
bool Form1::PrintClientArea()
{
    const QPrinterInfo queue = QPrinterInfo::defaultPrinter();
    if (queue.isNull())
        return false;
    QPrinter printer(queue, QPrinter::HighResolution);
    if (!printer.isValid() || printer.outputFormat() != QPrinter::NativeFormat)
        return false;
    printer.setDocName(windowTitle());

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.scale(printer.logicalDpiX() / pixelsPerInch, printer.logicalDpiY() / pixelsPerInch);
    render(&painter);
    return painter.end();
}

void Form1::Command2_Click()
{
    // Made on first use: building a file dialog costs about as much as the rest of the window,
    // and most messages are read without being saved.
    if (!CommonDialog1)
        CommonDialog1 = new QFileDialog(this);
    CommonDialog1->setAcceptMode(QFileDialog::AcceptSave);
    CommonDialog1->setFileMode(QFileDialog::AnyFile);
    CommonDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    CommonDialog1->setDefaultSuffix(QString());
    const QString allFiles = tr("All Files (*.*)");
    const QString textFiles = tr("Text Files (*.txt)");
    CommonDialog1->setNameFilters({allFiles, textFiles});
    CommonDialog1->selectNameFilter(textFiles);
    if (!lastSavedName_.isEmpty())
        CommonDialog1->selectFile(lastSavedName_);

    if (CommonDialog1->exec() != QDialog::Accepted || CommonDialog1->selectedFiles().isEmpty())
        return;
    lastSavedName_ = CommonDialog1->selectedFiles().constFirst();

    const std::string name = lastSavedName_.toStdString();
    if (FileExists(name)) {
        ShowMessageBox(this, FileAlreadyExistsPrompt());
        return;
    }
    SaveTextFile(*ui->Text1, name);
}

void Form1::Command3_Click()
{
    const auto deleted = DeleteShownMessage(shown_, MessageFilePath);
    int status = 0;
    if (!deleted) {
        ReportFailure(this, deleted.error());
        status = 1;
    }
    emit Ended(status);
    close();
}
