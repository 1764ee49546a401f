#pragma once
// The reader's printing, in a module of its own: Qt Print Support is loaded with it on the first
// "Print Message", not at every start of the window. The module sits beside the code that loads
// it (the window module, or a test program that shows the window).

class QWidget;

extern "C" {
// Renders the window's client area, as it stands on screen and at its size on screen, on the
// default printer; returns 1 when the page went to the printer, 0 otherwise.
typedef int (*BriefletPrintWindowFn)(QWidget* window);
}

#define BRIEFLET_PRINT_MODULE "brieflet-print.so"
#define BRIEFLET_PRINT_WINDOW "BriefletPrintWindow"
