#pragma once
// Every fixed text the two programs show in a box, for both toolkits. The failure report's own
// wording is Describe (Failure.h); the system's reasons come from the file layer.

// The programs' names, which title their boxes.
inline constexpr char kReaderTitle[] = "Brieflet";
inline constexpr char kComposerTitle[] = "Briefpen";

// What "Print Message" answers when there is no usable printer.
inline constexpr char kPrinterErrorPrompt[] = "There has been an error. Please check your printer driver installation.";
// What a save under a name that is already taken answers, whether the dialog's test or the
// exclusive create found it.
inline constexpr char kFileAlreadyExistsPrompt[] = "File already exists. Delete the file first to use the same filename.";
// "Save Message" done, and failed.
inline constexpr char kFileWrittenPrompt[] = "File written successfully!";
inline constexpr char kFileWrittenTitle[] = "Done";
inline constexpr char kSaveFailedPrompt[] = "There has been a error!";
inline constexpr char kSaveFailedTitle[] = "Error";

// What a start from a menu entry tells when no message is waiting.
inline constexpr char kNothingWaitingPrompt[] = "No message is waiting.";

// What "Exit and Save Message" answers when the message would not fit the drop file (64 KiB);
// the window stays open with everything typed.
inline constexpr char kMessageTooLongPrompt[] =
    "This message is too long to be left here.\n\n"
    "A message may hold about 65,000 letters of a Latin script; in some other scripts it holds "
    "fewer, at least 21,000 characters. Please shorten it: everything you typed is still in the "
    "window.";
