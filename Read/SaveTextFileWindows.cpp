#include "SaveTextFileWindows.h"

#include "FileSystem.h"
#include "Prompts.h"
#include "ServicesWindows.h"
#include "TextCodec.h"

// The name was found free a moment ago, but nothing reserves it: the file is created
// exclusively, so a name taken since is refused like one taken before.
void SaveTextFile(HWND window, const std::string& text, const std::string& path)
{
    const std::string bytes = EncodeFileText(WithCrLf(text) + "\r\n");
    const Status written = WriteNewFile(path, bytes);
    if (written)
        ShowMessageBox(window, "File written successfully!", "Done");
    else if (written.error().kind == FailureKind::AlreadyExists)
        ShowMessageBox(window, kFileAlreadyExistsPrompt);
    else
        ShowMessageBox(window, "There has been a error!", "Error");
}
