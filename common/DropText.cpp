#include "DropText.h"

#include "TextCodec.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kChunkSize = 64 * 1024;

std::string_view TrimSpaces(std::string_view s)
{
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool KeysMatch(std::string_view fileKey, std::string_view key)
{
    // Fast path: two ASCII keys of different lengths can never match.
    const auto isAscii = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    if (isAscii(fileKey) && isAscii(key) && fileKey.size() != key.size())
        return false;
    return LowerCase(DecodeFileLine(fileKey)) == LowerCase(key);
}

// Where the line's value starts (just after its first "="), when the line's key is `key`.
// Works on the raw line: leading spaces are skipped, the key itself is not trimmed.
std::string_view::size_type MatchValueStart(std::string_view key, std::string_view line)
{
    const std::string_view trimmed = TrimSpaces(line);
    const size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos || !KeysMatch(trimmed.substr(0, equals), key))
        return std::string_view::npos;
    return static_cast<size_t>(trimmed.data() - line.data()) + equals + 1;
}

} // namespace

Result<size_t> MemorySource::Read(char* buffer, size_t size)
{
    const size_t n = std::min(size, bytes_.size());
    std::memcpy(buffer, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
}

Status LineReader::Fill()
{
    buffer_.erase(0, position_);
    position_ = 0;
    const size_t old = buffer_.size();
    buffer_.resize(old + kChunkSize);
    auto got = source_.Read(buffer_.data() + old, kChunkSize);
    if (!got) {
        buffer_.resize(old);
        return std::unexpected(got.error());
    }
    buffer_.resize(old + *got);
    atEnd_ = *got == 0;
    return {};
}

Result<bool> LineReader::Next(std::string& line)
{
    size_t searchFrom = position_;
    for (;;) {
        const char* begin = buffer_.data() + searchFrom;
        const char* cr = static_cast<const char*>(std::memchr(begin, '\r', buffer_.size() - searchFrom));
        if (cr != nullptr) {
            const size_t end = static_cast<size_t>(cr - buffer_.data());
            // A CR at the very end of the buffer may be the first half of CR LF.
            if (end + 1 == buffer_.size() && !atEnd_) {
                const size_t done = end - position_;
                if (auto filled = Fill(); !filled)
                    return std::unexpected(filled.error());
                searchFrom = done;
                continue;
            }
            line.assign(buffer_, position_, end - position_);
            position_ = end + 1;
            if (position_ < buffer_.size() && buffer_[position_] == '\n')
                ++position_;
            return true;
        }
        if (atEnd_) {
            if (position_ == buffer_.size())
                return false;
            line.assign(buffer_, position_);
            position_ = buffer_.size();
            return true;
        }
        const size_t done = buffer_.size() - position_;
        if (auto filled = Fill(); !filled)
            return std::unexpected(filled.error());
        searchFrom = done;
    }
}

std::string FormatMessageFile(std::string_view sender, std::string_view recipient, std::string_view message)
{
    std::string text;
    text.reserve(32 + sender.size() + recipient.size() + message.size());
    text.append("[msg]\r\n");
    text.append("from=").append(sender).append("\r\n");
    text.append("to=").append(recipient).append("\r\n");
    text.append("message=").append(message).append("\r\n");
    return EncodeFileText(text);
}

Result<std::string> LookupFieldIn(std::string_view key, ByteSource& source)
{
    LineReader reader(source);
    std::string line;
    for (;;) {
        auto more = reader.Next(line);
        if (!more)
            return std::unexpected(more.error());
        if (!*more)
            return std::string();
        const size_t start = MatchValueStart(key, line);
        if (start == std::string_view::npos)
            continue;
        const std::string_view value(line.data() + start, line.size() - start);
        return DecodeFileLine(value.substr(0, value.find_last_not_of(' ') + 1));
    }
}

Result<std::string> ReadWholeMessageIn(ByteSource& source)
{
    LineReader reader(source);
    std::string line;
    std::string message;
    bool found = false;
    for (;;) {
        auto more = reader.Next(line);
        if (!more)
            return std::unexpected(more.error());
        if (!*more)
            return message;
        if (found) {
            message.append("\r\n").append(DecodeFileLine(line));
            continue;
        }
        const size_t start = MatchValueStart("Message", line);
        if (start != std::string_view::npos) {
            message = DecodeFileLine(std::string_view(line).substr(start));
            found = true;
        }
    }
}

bool IsMessageWaiting(std::string_view message)
{
    return message.find_first_not_of(" \r\n") != std::string_view::npos;
}
