#pragma once
// What the reader window's commands do, the same on every toolkit. A toolkit's window shows the
// dialog and the boxes and hands the texts here; it decides nothing of its own.

#include "DropText.h"
#include "Failure.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// A box to show: its prompt, and its title (empty: the program's own name).
struct Prompt {
    std::string_view text;
    std::string_view title;
};

// "Save Message", once the dialog gave `path`: a name already taken (found now, or by the
// exclusive create a moment later) is refused and left untouched; otherwise `text`, the box's
// text (UTF-8, CR LF between lines), and one CR LF more are written to a new file there in the
// file's 8-bit text. The box that tells how it went.
Prompt SaveMessageText(std::string_view text, const std::string& path);

// The save dialog's rows; the second, "Text Files (*.txt)", is preselected. The dialog asks no
// overwrite question and adds no suffix: a name is used exactly as it is given.
struct FileFilter {
    std::string_view description;
    std::string_view pattern;
};
inline constexpr FileFilter kSaveFilters[] = {{"All Files (*.*)", "*.*"}, {"Text Files (*.txt)", "*.txt"}};
inline constexpr std::size_t kPreselectedFilter = 1;

// Where the save dialog opens the first time in a run: the first of `folders` (the user's
// Documents folder, then the home folder) that is a folder, or "" when none is. After that it
// opens on the name chosen last.
std::string FirstSaveFolder(std::initializer_list<std::string> folders);

// "Exit and Delete Message": deletes the drop file when it still holds `shown`, the message the
// window shows (a newer one saved meanwhile is kept for the next start). The exit status the
// program then ends with: 0, or 1 after `failure` was set to what went wrong.
int DeleteShownMessageStatus(const PendingMessageView& shown, Failure& failure);
