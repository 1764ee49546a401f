#pragma once
// The message box and the platform error report, on Qt.

#include <QString>

class QWidget;
struct Failure;

// A modal box with the prompt, an OK button only and no icon. An empty title means the
// program's own name (the application's display name).
void ShowMessageBox(QWidget* parent, const QString& prompt, const QString& title = {});

// The platform error report: a modal box, titled with the program's name, saying what failed,
// on which path, and the system's reason. The caller decides what follows: the reader ends with
// status 1, the composer keeps its window open.
void ReportFailure(QWidget* parent, const Failure& failure);
