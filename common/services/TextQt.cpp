#include "TextQt.h"

#include <QString>
#include <QStringEncoder>

QString ToDisplayText(std::string_view text)
{
    QString display = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    display.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return display;
}

namespace {

bool IsLineBreak(QChar c)
{
    return c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

} // namespace

std::string ToCoreText(QStringView text)
{
    // Each run between line breaks is encoded straight into the result; a line break takes two
    // bytes, no more than the encoder's room for the one character it replaces.
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    std::string out;
    out.resize_and_overwrite(static_cast<size_t>(utf8.requiredSpace(text.size())), [&](char* buffer, size_t) {
        char* end = buffer;
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            const bool crBeforeBreak = c == u'\r' && i + 1 < text.size() && IsLineBreak(text[i + 1]);
            if (!crBeforeBreak && !IsLineBreak(c))
                continue;
            end = utf8.appendToBuffer(end, text.sliced(start, i - start));
            *end++ = '\r';
            *end++ = '\n';
            i += crBeforeBreak;
            start = i + 1;
        }
        end = utf8.appendToBuffer(end, text.sliced(start));
        return static_cast<size_t>(end - buffer);
    });
    out.shrink_to_fit();
    return out;
}
