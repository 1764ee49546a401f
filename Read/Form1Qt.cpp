#include "Form1Qt.h"

#include "ui_Form1.h"

#include "DropFile.h"
#include "PicturesQt.h"
#include "Prompts.h"
#include "PrintToDefaultQueueQt.h"
#include "SaveTextFileQt.h"
#include "FormQt.h"
#include "MessageBoxQt.h"
#include "TextFillQt.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>

#include <memory>
#include <utility>

namespace {

// Where the save dialog opens first in a run: the user's Documents folder, else the home folder.
QString FirstSaveFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

// A sender or recipient as a directional isolate of its own: whatever directional marks it holds
// (a right-to-left override, say) end with it and cannot reorder what is shown after it. Each
// line of it is an isolate, as a paragraph break ends every mark. A closing mark without an
// opening of its own would close the isolate early; it is left out, as it has no other effect.
QString Isolated(const QString& text)
{
    const QChar open(u'\u2068');   // FIRST STRONG ISOLATE
    const QChar close(u'\u2069');  // POP DIRECTIONAL ISOLATE
    QString isolated;
    isolated.reserve(text.size() + 2);
    isolated += open;
    int depth = 0;
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
            ++depth;
            break;
        case QChar::DirPDI:
            if (depth == 0)
                continue;
            --depth;
            break;
        case QChar::DirB:
            isolated += close;
            isolated += c;
            isolated += open;
            depth = 0;
            continue;
        default:
            break;
        }
        isolated += c;
    }
    isolated += close;
    return isolated;
}

} // namespace

Form1::Form1(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::Form1>())
{
    ui->setupUi(this);
    PlaceWindow(this);
    setWindowIcon(IconResource(QStringLiteral(":/icon.ico")));
    ui->Picture1->setPixmap(BitmapResource(QStringLiteral(":/reader-banner.bmp"), devicePixelRatioF()));
    FitFont(this, {ui->Label1, ui->Label3, ui->Label4}, {ui->Command1, ui->Command2, ui->Command3});

    for (QPushButton* button : {ui->Command1, ui->Command2, ui->Command3})
        PressOnEnter(button);
    connect(ui->Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(ui->Command2, &QPushButton::clicked, this, &Form1::Command2_Click);  // "Save Message"
    connect(ui->Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
}

Form1::~Form1() = default;

void Form1::PresentMessage(PendingMessage message)
{
    kept_ = std::move(message);
    shown_ = PendingMessageView(kept_);
    Present();
}

void Form1::PresentMessage(std::string_view from, std::string_view to, std::string_view message)
{
    kept_ = {};
    shown_ = {from, to, message};
    Present();
}

void Form1::Present()
{
    const QString from = QString::fromUtf8(shown_.From.data(), static_cast<qsizetype>(shown_.From.size()));
    const QString to = QString::fromUtf8(shown_.To.data(), static_cast<qsizetype>(shown_.To.size()));
    ui->lblFrom->setText(Isolated(from));
    ui->lblTo->setText(Isolated(to));
    // A long text goes in while the window is already shown (see TextFill.h), from the text kept
    // for the delete, which stays as it is.
    FillTextBox(ui->Text1, shown_.Message);
    ui->lblFrom->setAccessibleName(ui->Label1->text() + u' ' + from);
    ui->lblTo->setAccessibleName(ui->Label4->text() + u' ' + to);
    show();
}

void Form1::Command1_Click()
{
    // Each command acts on the whole message: a long one still being put in goes in first.
    FinishFill(ui->Text1);
    if (!PrintClientArea())
        ShowMessageBox(this, QString::fromUtf8(kPrinterErrorPrompt));
}

// The client area as it stands on screen, at its size on screen.
bool Form1::PrintClientArea()
{
    return PrintToDefaultQueue(windowTitle(), [this](QPainter& painter) { render(&painter); });
}

void Form1::Command2_Click()
{
    FinishFill(ui->Text1);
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
    // The first time in a run in the user's Documents; after that on the name chosen last.
    if (!lastSavedName_.isEmpty())
        CommonDialog1->selectFile(lastSavedName_);
    else
        CommonDialog1->setDirectory(FirstSaveFolder());

    if (CommonDialog1->exec() != QDialog::Accepted || CommonDialog1->selectedFiles().isEmpty())
        return;
    lastSavedName_ = CommonDialog1->selectedFiles().constFirst();

    const std::string name = lastSavedName_.toStdString();
    if (FileExists(name)) {
        ShowMessageBox(this, QString::fromUtf8(kFileAlreadyExistsPrompt));
        return;
    }
    SaveTextFile(*ui->Text1, name);
}

void Form1::Command3_Click()
{
    FinishFill(ui->Text1);
    const auto deleted = DeleteShownMessage(shown_, MessageFilePath);
    int status = 0;
    if (!deleted) {
        ReportFailure(this, deleted.error());
        status = 1;
    }
    emit Ended(status);
    close();
}
