#include "Form1.h"

#include "ui_Form1.h"

#include "DropFile.h"
#include "Pictures.h"
#include "PrintWindow.h"
#include "SaveTextFile.h"
#include "Services.h"

#include <QFileDialog>

#include <filesystem>
#include <string>
#include <system_error>

#include <dlfcn.h>

namespace {

// The print module's path: beside the binary that holds this code (the window module, or a
// program that links the window in), never relative to the current folder.
std::string PrintModulePath()
{
    Dl_info self{};
    std::string binary;
    if (dladdr(reinterpret_cast<void*>(&PrintModulePath), &self) != 0 && self.dli_fname)
        binary = self.dli_fname;
    if (binary.empty() || binary.front() != '/') {
        // The program itself, which the loader names as it was started.
        std::error_code error;
        binary = std::filesystem::read_symlink("/proc/self/exe", error).string();
        if (error || binary.empty() || binary.front() != '/')
            return {};
    }
    return binary.substr(0, binary.rfind('/') + 1) + BRIEFLET_PRINT_MODULE;
}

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

// Printing lives in its own module, loaded on the first print: most messages are read without
// being printed, and Qt Print Support would cost every start. A module that cannot be loaded is
// no printer.
bool Form1::PrintClientArea()
{
    static const BriefletPrintWindowFn print = []() -> BriefletPrintWindowFn {
        const std::string path = PrintModulePath();
        void* module = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        return module ? reinterpret_cast<BriefletPrintWindowFn>(dlsym(module, BRIEFLET_PRINT_WINDOW)) : nullptr;
    }();
    return print && print(this) == 1;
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
