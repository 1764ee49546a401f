#include "TextQt.h"

#include "LineBreaks.h"

#include <QByteArray>
#include <QStringEncoder>

std::string ToCoreText(QStringView text)
{
    // The encoder writes U+FFFD for a lone surrogate, where QString::toUtf8 would write "?".
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const QByteArray utf8 = encoder.encode(text);
    return WithCrLf({utf8.constData(), static_cast<size_t>(utf8.size())});
}
