// The print module: the reader window's client area on the default printer.
#include "PrintWindow.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

namespace {

// Qt's device-independent pixel: 15 twips, 1/96 inch.
constexpr qreal pixelsPerInch = 96.0;

// The client area as it stands on screen, at its size on screen, on the default printer. Without
// a print queue Qt would quietly write a PDF file instead; that counts as no printer.
bool PrintClientArea(QWidget& window)
{
    const QPrinterInfo queue = QPrinterInfo::defaultPrinter();
    if (queue.isNull())
        return false;
    QPrinter printer(queue, QPrinter::HighResolution);
    if (!printer.isValid() || printer.outputFormat() != QPrinter::NativeFormat)
        return false;
    printer.setDocName(window.windowTitle());

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.scale(printer.logicalDpiX() / pixelsPerInch, printer.logicalDpiY() / pixelsPerInch);
    window.render(&painter);
    return painter.end();
}

} // namespace

extern "C" __attribute__((visibility("default"))) int BriefletPrintWindow(QWidget* window)
{
    return window && PrintClientArea(*window) ? 1 : 0;
}
