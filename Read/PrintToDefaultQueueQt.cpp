/*
 * Draws one page into a temporary PDF with Qt, then submits that file through libcups, whose
 * functions are looked up at run time. The queue is found first, because its default paper shapes
 * the PDF page and is named again in the job's options. The PDF must be finished and flushed
 * before libcups reads it by name. Early returns need no clean-up of their own: the queue, the
 * paper information and the temporary file have owners that release them.
 */
#include "PrintToDefaultQueueQt.h"

#include "FormLayout.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace {

// Qt's device-independent pixel, 1/96 inch.
constexpr qreal pixelsPerInch = qreal{kTwipsPerInch} / kTwipsPerPixel;

// The part of libcups that printing uses.
struct Cups {
    // decltype takes each signature from the CUPS header without calling the function, so no link
    // to the library is needed.
    decltype(&::cupsGetNamedDest) getNamedDest;
    decltype(&::cupsFreeDests) freeDests;
    decltype(&::cupsCopyDestInfo) copyDestInfo;
    decltype(&::cupsFreeDestInfo) freeDestInfo;
    decltype(&::cupsGetDestMediaDefault) getDestMediaDefault;
    decltype(&::cupsAddOption) addOption;
    decltype(&::cupsFreeOptions) freeOptions;
    decltype(&::cupsPrintFile2) printFile2;
    decltype(&::cupsLastError) lastError;
};

// libcups, loaded on first use and kept loaded; null when it cannot be loaded or lacks a function.
const Cups* LoadCups()
{
    // The static runs this once and keeps the outcome, so a failed load is not tried again by a
    // later print.
    static const std::optional<Cups> cups = []() -> std::optional<Cups> {
        static QLibrary library(QStringLiteral("cups"), 2);
        if (!library.load())
            return std::nullopt;
        Cups found{};
        bool complete = true;
        // The cast takes its type from the field passed in; one missing name leaves `complete`
        // false for good.
        auto resolve = [&complete](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            complete = complete && function != nullptr;
        };
        resolve(found.getNamedDest, "cupsGetNamedDest");
        resolve(found.freeDests, "cupsFreeDests");
        resolve(found.copyDestInfo, "cupsCopyDestInfo");
        resolve(found.freeDestInfo, "cupsFreeDestInfo");
        resolve(found.getDestMediaDefault, "cupsGetDestMediaDefault");
        resolve(found.addOption, "cupsAddOption");
        resolve(found.freeOptions, "cupsFreeOptions");
        resolve(found.printFile2, "cupsPrintFile2");
        resolve(found.lastError, "cupsLastError");
        if (!complete)
            return std::nullopt;
        return found;
    }();
    return cups ? &*cups : nullptr;
}

// The queue's default paper with its unprintable margins, and its name for the job, so the server
// prints the page as it is instead of fitting it to other paper. Empty when the queue names none:
// the page is then Qt's default paper, sent without a paper of its own.
struct Paper {
    std::string media;
    QPageLayout layout;
};

Paper DefaultPaper(const Cups& cups, cups_dest_t* queue)
{
    const std::unique_ptr<cups_dinfo_t, decltype(cups.freeDestInfo)> info(
        cups.copyDestInfo(CUPS_HTTP_DEFAULT, queue), cups.freeDestInfo);
    cups_size_t size{};
    if (!info || !cups.getDestMediaDefault(CUPS_HTTP_DEFAULT, queue, info.get(), 0, &size))
        return {};
    // libcups gives hundredths of a millimetre.
    const QPageSize page(QSizeF(size.width / 100.0, size.length / 100.0), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    // Left, top, right, bottom is the order QMarginsF takes; a left margin of 635 becomes 6.35 mm.
    const QMarginsF margins(size.left / 100.0, size.top / 100.0, size.right / 100.0, size.bottom / 100.0);
    return {size.media, QPageLayout(page, QPageLayout::Portrait, margins, QPageLayout::Millimeter)};
}

} // namespace

bool PrintToDefaultQueue(const QString& title, const std::function<void(QPainter&)>& draw)
{
    const Cups* cups = LoadCups();
    if (cups == nullptr)
        return false;
    auto freeQueue = [cups](cups_dest_t* dest) { cups->freeDests(1, dest); };
    // A null name asks for the default queue. The result is an array of one, hence the count of 1
    // when it is freed.
    const std::unique_ptr<cups_dest_t, decltype(freeQueue)> queue(
        cups->getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr), freeQueue);
    if (!queue)
        return false;
    const Paper paper = DefaultPaper(*cups, queue.get());

    QTemporaryFile document(QDir::tempPath() + QStringLiteral("/brieflet-print-XXXXXX.pdf"));
    if (!document.open())
        return false;
    {
        // This scope ends the painter first and then the writer, both before the file is flushed
        // and sent.
        QPdfWriter writer(&document);
        if (!paper.media.empty() && !writer.setPageLayout(paper.layout))
            return false;
        writer.setTitle(title);
        writer.setCreator(QApplication::applicationName());
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        // Lets `draw` work in 1/96 inch whatever the writer's resolution: at 1200 dpi the factor
        // is 1200 / 96 = 12.5.
        painter.scale(writer.logicalDpiX() / pixelsPerInch, writer.logicalDpiY() / pixelsPerInch);
        draw(painter);
        if (!painter.end())
            return false;
    }
    // Bytes still in Qt's buffer would be missing for libcups, which opens the file itself.
    if (!document.flush())
        return false;

    // addOption may move the array and returns the new count, so both go back in on each call.
    cups_option_t* options = nullptr;
    int optionCount = 0;
    for (int i = 0; i < queue->num_options; ++i)
        optionCount = cups->addOption(queue->options[i].name, queue->options[i].value, optionCount, &options);
    // Added after the queue's own options, since a repeated name replaces the earlier value: the
    // job's paper then matches the PDF's page.
    if (!paper.media.empty())
        optionCount = cups->addOption("media", paper.media.c_str(), optionCount, &options);
    const QByteArray path = QFile::encodeName(document.fileName());
    const QByteArray jobTitle = title.toUtf8();
    const int job = cups->printFile2(CUPS_HTTP_DEFAULT, queue->name, path.constData(), jobTitle.constData(),
                                     optionCount, options);
    cups->freeOptions(optionCount, options);
    // Job number 0 means failure; the last status must also lie in the success range, which ends
    // at this constant.
    return job > 0 && cups->lastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
}
