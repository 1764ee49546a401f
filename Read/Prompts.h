#pragma once
// The reader's fixed texts, the same in both window layers.

// What "Print Message" answers when there is no usable printer.
inline constexpr char kPrinterErrorPrompt[] = "There has been an error. Please check your printer driver installation.";
// What a save under a name that is already taken answers, whether the dialog's test or the
// exclusive create found it.
inline constexpr char kFileAlreadyExistsPrompt[] = "File already exists. Delete the file first to use the same filename.";
