#include "SaveTextFileQt.h"

#include "Prompts.h"

#include "FileSystem.h"
#include "MessageBoxQt.h"
#include "TextQt.h"
#include "TextCodec.h"
#include "TextFillQt.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <new>

// The name was found free a moment ago, but nothing reserves it: the file is created
// exclusively, so a name taken since is refused like one taken before.
void SaveTextFile(const QPlainTextEdit& box, const std::string& path)
{
    QWidget* window = box.window();
    Status written;
    try {
        // The raw text: toPlainText() would turn non-breaking spaces into plain ones.
        std::string text = ToCoreText(BoxText(box));
        text += "\r\n";
        written = WriteNewFile(path, EncodeFileText(text));
    } catch (const std::bad_alloc&) {
        written = std::unexpected(Failure{"save", path, "not enough memory"});
    }
    if (written)
        ShowMessageBox(window, QCoreApplication::translate("SaveTextFile", "File written successfully!"),
                       QCoreApplication::translate("SaveTextFile", "Done"));
    else if (written.error().kind == FailureKind::AlreadyExists)
        ShowMessageBox(window, QString::fromUtf8(kFileAlreadyExistsPrompt));
    else
        ShowMessageBox(window, QCoreApplication::translate("SaveTextFile", "There has been a error!"),
                       QCoreApplication::translate("SaveTextFile", "Error"));
}
