#pragma once
// Printing one page on the default print queue, without a dialog; built into the window module.
// libcups is loaded on the first print, so that showing the window loads no print library.

#include <functional>

class QPainter;
class QString;

// Draws one page with `draw`, whose painter measures in Qt's device-independent pixels (1/96 inch)
// from the top-left corner of the printable area of the queue's default paper, into a PDF file,
// and submits that to the default print queue as a job titled `title`, with the queue's own
// defaults, as lp does. Qt's print engine is not used: it ignores whether the server took the job.
// Returns whether the server took it; false when there is no queue or no libcups, when the queue
// refuses jobs, or when anything on the way fails.
bool PrintToDefaultQueue(const QString& title, const std::function<void(QPainter&)>& draw);
