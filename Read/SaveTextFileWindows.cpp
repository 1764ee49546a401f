#include "SaveTextFileWindows.h"

#include "FileSystem.h"
#include "Prompts.h"
#include "ServicesWin32.h"
#include "TextCodec.h"
#include "TextFillWindows.h"

#include <new>

// The name was found free a moment ago, but nothing reserves it: the file is created
// exclusively, so a name taken since is refused like one taken before.
void SaveTextFile(HWND window, const EditFill& box, const std::string& path)
{
    Status written;
    try {
        std::string text = WithCrLf(box.Text());
        text += "\r\n";
        written = WriteNewFile(path, EncodeFileText(text));
    } catch (const std::bad_alloc&) {
        written = std::unexpected(Failure{"save", path, "not enough memory"});
    }
    if (written)
        ShowMessageBox(window, "File written successfully!", "Done");
    else if (written.error().kind == FailureKind::AlreadyExists)
        ShowMessageBox(window, kFileAlreadyExistsPrompt);
    else
        ShowMessageBox(window, "There has been a error!", "Error");
}
