#include "TextQt.h"

#include <QString>

QString ToDisplayText(std::string_view text)
{
    QString display = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    display.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return display;
}

std::string ToCoreText(const QString& text)
{
    QString core = text;
    core.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    core.replace(QChar::LineSeparator, QLatin1Char('\n'));
    core.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    core.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return core.toStdString();
}
