#include "DropText.h"

#include "TextCodec.h"

#include <algorithm>

namespace {

constexpr size_t npos = std::string_view::npos;

// The line that starts at `at`, without its terminator; `at` moves on to the next line's start.
std::string_view NextLine(std::string_view bytes, size_t& at)
{
    const size_t cr = bytes.find('\r', at);
    const size_t end = cr == npos ? bytes.size() : cr;
    const std::string_view line = bytes.substr(at, end - at);
    at = cr == npos ? bytes.size() : cr + 1 + (cr + 1 < bytes.size() && bytes[cr + 1] == '\n');
    return line;
}

// Where the value of the first line whose key is `lowerKey` (lower case) starts, just after its
// first "=", or npos. Leading spaces are passed over; trailing ones hold no "=", so need no
// trimming here.
size_t FindValue(std::string_view bytes, std::string_view lowerKey)
{
    for (size_t at = 0; at < bytes.size();) {
        const size_t lineStart = at;
        const std::string_view line = NextLine(bytes, at);
        const size_t first = line.find_first_not_of(' ');
        const size_t equals = first == npos ? npos : line.find('=', first);
        if (equals != npos && LowerCase(DecodeFileLine(line.substr(first, equals - first))) == lowerKey)
            return lineStart + equals + 1;
    }
    return npos;
}

} // namespace

std::string FormatMessageFile(std::string_view sender, std::string_view recipient, std::string_view message)
{
    // A line break in a one-line field would end its line early and start a line of the
    // caller's making, a forged "message=" say.
    const auto oneLine = [](std::string_view field) {
        std::string line(field);
        std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        return line;
    };
    std::string text;
    text.reserve(32 + sender.size() + recipient.size() + message.size());
    text.append("[msg]\r\n");
    text.append("from=").append(oneLine(sender)).append("\r\n");
    text.append("to=").append(oneLine(recipient)).append("\r\n");
    text.append("message=").append(message).append("\r\n");
    return EncodeFileText(text);
}

std::string LookupField(std::string_view key, std::string_view bytes)
{
    size_t at = FindValue(bytes, LowerCase(key));
    if (at == npos)
        return {};
    std::string_view value = NextLine(bytes, at);
    value.remove_suffix(value.size() - (value.find_last_not_of(' ') + 1));
    return DecodeFileLine(value);
}

std::string WholeMessage(std::string_view bytes)
{
    size_t at = FindValue(bytes, "message");
    if (at == npos)
        return {};
    std::string message = DecodeFileLine(NextLine(bytes, at));
    while (at < bytes.size())
        message.append("\r\n").append(DecodeFileLine(NextLine(bytes, at)));
    return message;
}

PendingMessage PendingMessageIn(std::string_view bytes)
{
    return {LookupField("from", bytes), LookupField("to", bytes), WholeMessage(bytes)};
}

bool IsMessageWaiting(std::string_view message)
{
    return message.find_first_not_of(" \r\n") != npos;
}
