#include "Form1Qt.h"

#include "ui_Form1.h"

#include "FormQt.h"
#include "MessageBoxQt.h"
#include "PicturesQt.h"
#include "PrintToDefaultQueueQt.h"
#include "Prompts.h"
#include "ReaderCommands.h"
#include "TextQt.h"

#include <QDir>
#include <QFileDialog>
#include <QIcon>
#include <QPainter>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

#include <utility>

namespace {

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

// Qt wraps a line at a break opportunity where it has one; to learn that it has none it looks
// through the whole rest of the line again for every row, so a long run without one takes time
// with the square of its length. A text with a run longer than this is wrapped anywhere, as that
// run would be anyway.
constexpr qsizetype kLongestRunWrappedAtBreaks = 4096;

bool HasLongUnbrokenRun(const QString& text)
{
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    for (qsizetype at = breaks.toNextBoundary(); at != -1; at = breaks.toNextBoundary()) {
        if (at - from > kLongestRunWrappedAtBreaks)
            return true;
        from = at;
    }
    return false;
}

} // namespace

Form1::Form1(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::Form1>())
{
    ui->setupUi(this);
    PlaceWindow(this);
    setWindowIcon(QIcon(QStringLiteral(":/icon.ico")));
    ui->Picture1->setPixmap(BitmapResource(QStringLiteral(":/reader-banner.bmp"), devicePixelRatioF()));
    FitFont(this);

    for (QPushButton* button : {ui->Command1, ui->Command2, ui->Command3})
        PressOnEnter(button);
    connect(ui->Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(ui->Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(ui->Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
}

Form1::~Form1() = default;

void Form1::PresentMessage(PendingMessage message)
{
    shown_ = std::move(message);
    const QString from = QString::fromStdString(shown_.From);
    const QString to = QString::fromStdString(shown_.To);
    ui->lblFrom->setText(Isolated(from));
    ui->lblTo->setText(Isolated(to));
    ui->lblFrom->setAccessibleName(ui->Label1->text() + u' ' + from);
    ui->lblTo->setAccessibleName(ui->Label4->text() + u' ' + to);
    // The box reads each CR LF of the core's text as one line break.
    const QString text = QString::fromStdString(shown_.Message);
    if (HasLongUnbrokenRun(text))
        ui->Text1->setWordWrapMode(QTextOption::WrapAnywhere);
    ui->Text1->setPlainText(text);
    show();
}

// The client area as it stands on screen, at its size on screen.
void Form1::Command1_Click()
{
    if (!PrintToDefaultQueue(windowTitle(), [this](QPainter& painter) { render(&painter); }))
        ShowMessageBox(this, QString::fromUtf8(kPrinterErrorPrompt));
}

void Form1::Command2_Click()
{
    // Made on first use: building a file dialog costs about as much as the rest of the window,
    // and most messages are read without being saved.
    if (!CommonDialog1) {
        CommonDialog1 = new QFileDialog(this);
        CommonDialog1->setAcceptMode(QFileDialog::AcceptSave);
        CommonDialog1->setFileMode(QFileDialog::AnyFile);
        CommonDialog1->setOption(QFileDialog::DontConfirmOverwrite);
        QStringList filters;
        for (const FileFilter& filter : kSaveFilters)
            filters << QString::fromUtf8(filter.description);
        CommonDialog1->setNameFilters(filters);
    }
    CommonDialog1->selectNameFilter(CommonDialog1->nameFilters().at(kPreselectedFilter));
    if (!lastSavedName_.isEmpty())
        CommonDialog1->selectFile(lastSavedName_);
    else
        CommonDialog1->setDirectory(QString::fromStdString(
            FirstSaveFolder({QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString(),
                             QDir::homePath().toStdString()})));
    if (CommonDialog1->exec() != QDialog::Accepted || CommonDialog1->selectedFiles().isEmpty())
        return;
    lastSavedName_ = CommonDialog1->selectedFiles().constFirst();
    // The raw text: toPlainText() would turn non-breaking spaces into plain ones.
    const Prompt outcome = SaveMessageText(ToCoreText(ui->Text1->document()->toRawText()), lastSavedName_.toStdString());
    ShowMessageBox(this, QString::fromUtf8(outcome.text), QString::fromUtf8(outcome.title));
}

void Form1::Command3_Click()
{
    Failure failure;
    const int status = DeleteShownMessageStatus(shown_, failure);
    if (status != 0)
        ReportFailure(this, failure);
    emit Ended(status);
    close();
}
