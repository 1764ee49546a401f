#pragma once
// The conversion from Qt's text to the core's.

#include <QStringView>

#include <string>

// A box's text in UTF-8 (a lone surrogate, which is no character, as U+FFFD) with the core's
// line breaks (WithCrLf, LineBreaks.h): each LF, paragraph or line separator becomes CR LF.
std::string ToCoreText(QStringView text);
