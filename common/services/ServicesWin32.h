#pragma once
// The window and dialog services both programs share, on Win32: the message box, the platform
// error report, ending at once and the texts of controls. Texts are the core's UTF-8.

#include <string>
#include <string_view>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

struct Failure;

// The name that titles the program's boxes ("Brieflet" or "Briefpen").
void SetProgramTitle(std::string_view title);

// A modal box with the prompt, an OK button only and no icon in its body. An empty title means
// the program's own name. Every box carries the program's icon as its window's (WM_SETICON).
void ShowMessageBox(HWND owner, std::string_view prompt, std::string_view title = {});

// The platform error report: a modal box, titled with the program's name, saying what failed,
// on which path, and the system's reason. The caller decides what follows: the reader ends with
// status 1, the composer keeps its window open.
void ReportFailure(HWND owner, const Failure& failure);

// Ends the program from inside an event handler: no further event runs and no window is asked.
[[noreturn]] void EndAtOnce(int exitStatus);

// A control's text, and setting it.
std::string ControlText(HWND control);
void SetControlText(HWND control, std::string_view text);

// Sets an edit box's one reading order and alignment from the first strong character of its whole
// text: right-to-left and right-aligned (WS_EX_RTLREADING | WS_EX_RIGHT, as Ctrl+Right Shift
// sets them) when it is Hebrew, Arabic or the like, left-to-right and left-aligned otherwise. The
// system's edit box has one direction for all its paragraphs.
void FollowTextDirection(HWND box);
