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

// The name was found free a moment ago, but nothing reserves it: the file is created
// exclusively, so a name taken since is refused like one taken before.
void SaveTextFile(const QPlainTextEdit& box, const std::string& path)
{
    QWidget* window = box.window();
    // The raw text: toPlainText() would turn non-breaking spaces into plain ones.
    const std::string bytes = EncodeFileText(ToCoreText(BoxText(box)) + "\r\n");
    const Status written = WriteNewFile(path, bytes);
    if (written)
        ShowMessageBox(window, QCoreApplication::translate("SaveTextFile", "File written successfully!"),
                       QCoreApplication::translate("SaveTextFile", "Done"));
    else if (written.error().kind == FailureKind::AlreadyExists)
        ShowMessageBox(window, QString::fromUtf8(kFileAlreadyExistsPrompt));
    else
        ShowMessageBox(window, QCoreApplication::translate("SaveTextFile", "There has been a error!"),
                       QCoreApplication::translate("SaveTextFile", "Error"));
}
