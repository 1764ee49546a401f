#pragma once
// The conversion between the core's text and Qt's.

#include <string>
#include <string_view>

class QString;

// Core text is UTF-8 with CR LF between lines; Qt's plain text uses LF.
QString ToDisplayText(std::string_view text);
std::string ToCoreText(const QString& text);
