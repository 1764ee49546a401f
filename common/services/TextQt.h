#pragma once
// The conversion between the core's text and Qt's.

#include <QStringView>

#include <string>
#include <string_view>

class QString;

// Core text is UTF-8 with CR LF between lines; Qt's plain text uses LF.
QString ToDisplayText(std::string_view text);
// Each line break of a box's text (LF, a paragraph or line separator, and a CR before any of
// them) becomes CR LF; a lone CR stays. One pass over the text, into UTF-8 (a lone surrogate,
// which is no character, as U+FFFD).
std::string ToCoreText(QStringView text);
