#pragma once
// The drop file's line format read the slow and obvious way, straight from its rules: the plain
// reading that the parser (common/DropText) is compared with, in the tables and by the fuzzer.

#include "Cp1252Encoding.h"
#include "ReferenceUtf8.h"
#include "TextCodec.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

// A line as UTF-8 when the byte-by-byte check finds it valid, else each byte as Windows-1252; on
// Windows every line through the ANSI code page, as the system converts it.
inline std::string Decode(std::string_view line)
{
#ifdef _WIN32
    return DecodeFileLine(line);
#endif
    if (ReferenceValidUtf8Length(line) == line.size())
        return std::string(line);
    std::string text;
    for (const char c : line)
        text += Cp1252ToUtf8(std::string_view(&c, 1));
    return text;
}

// Each CR or CR LF ends a line; a lone LF is text; the last line may end at the end.
inline std::vector<std::string> Lines(std::string_view bytes)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') {
            line += bytes[i];
            continue;
        }
        lines.push_back(line);
        line.clear();
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

inline std::string_view TrimLeft(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return s;
}

inline std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The text after the "=" of a line whose key is `key`, left untrimmed at its end; false when the
// line has another key or none.
inline bool Value(std::string_view key, std::string_view line, std::string_view& value)
{
    const std::string_view start = TrimLeft(line);
    const size_t equals = TrimRight(start).find('=');
    if (equals == std::string_view::npos)
        return false;
    if (LowerCase(DecodeFileLine(start.substr(0, equals))) != LowerCase(key))
        return false;
    value = start.substr(equals + 1);
    return true;
}

inline std::string Lookup(std::string_view key, std::string_view bytes)
{
    for (const std::string& line : Lines(bytes)) {
        std::string_view value;
        if (Value(key, line, value))
            return DecodeFileLine(TrimRight(value));
    }
    return {};
}

inline std::string WholeMessage(std::string_view bytes)
{
    std::string message;
    bool found = false;
    for (const std::string& line : Lines(bytes)) {
        std::string_view value;
        if (found)
            message += "\r\n" + Decode(line);
        else if (Value("Message", line, value))
            message = Decode(value), found = true;
    }
    return message;
}

inline bool Waiting(std::string_view message)
{
    return std::any_of(message.begin(), message.end(), [](char c) { return c != ' ' && c != '\r' && c != '\n'; });
}

} // namespace reference
