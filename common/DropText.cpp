#include "DropText.h"

#include "TextCodec.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kChunkSize = 64 * 1024;

bool IsAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Every byte of UTF-8 text that does not continue a sequence starts a code point.
size_t CountCodePoints(std::string_view utf8)
{
    return static_cast<size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Picks out the lines whose key is one given key. The key is lower-cased once; a line's key is
// decoded and lower-cased only when it is not plain ASCII, which the keys the composer writes are.
class KeyMatcher {
public:
    explicit KeyMatcher(std::string_view key) : lowerKey_(LowerCase(key)), keyCodePoints_(CountCodePoints(lowerKey_)) {}

    // Where the line's value starts (just after its first "="), when the line's key is the key.
    // Works on the raw line: leading spaces are skipped, the key itself is not trimmed. Trailing
    // spaces hold no "=", so they need no trimming here.
    size_t ValueStart(std::string_view line) const
    {
        const size_t first = std::min(line.find_first_not_of(' '), line.size());
        if (!StartsLikeTheKey(line.substr(first)))
            return std::string_view::npos;
        // Decoding and lower-casing keep the number of code points, and each one comes from one to
        // four bytes of the file, so a matching key is at most four bytes long for each code
        // point of the key: the "=" need not be looked for any farther.
        const std::string_view head = line.substr(first, 4 * keyCodePoints_ + 1);
        const size_t equals = head.find('=');
        if (equals == std::string_view::npos || !Matches(head.substr(0, equals)))
            return std::string_view::npos;
        return first + equals + 1;
    }

private:
    // An ASCII character lower-cases to its ASCII lower case whatever follows it, so a line that
    // begins with another ASCII character than the key cannot match; most lines end here.
    bool StartsLikeTheKey(std::string_view rest) const
    {
        if (lowerKey_.empty() || rest.empty())
            return true;
        const char c = rest.front();
        return static_cast<unsigned char>(c) >= 0x80 || AsciiLower(c) == lowerKey_.front();
    }

    bool Matches(std::string_view fileKey) const
    {
        if (fileKey.size() < keyCodePoints_)  // fewer bytes than the key has code points
            return false;
        if (IsAscii(fileKey)) {
            return fileKey.size() == lowerKey_.size() &&
                   std::equal(fileKey.begin(), fileKey.end(), lowerKey_.begin(),
                              [](char fileChar, char keyChar) { return AsciiLower(fileChar) == keyChar; });
        }
        return LowerCase(DecodeFileLine(fileKey)) == lowerKey_;
    }

    std::string lowerKey_;
    size_t keyCodePoints_;
};

} // namespace

Status LineReader::WithinLimit(size_t lineLength)
{
    if (lineLength > kLongestText)
        return std::unexpected(Failure{"read", "", "A line of it is longer than 64 MiB"});
    return {};
}

Status LineReader::Fill()
{
    // The part of a line read so far moves to the front, with room for a whole read behind it.
    // The bytes are never zeroed first: only what the source filled is looked at.
    const size_t kept = filled_ - position_;
    if (auto within = WithinLimit(kept); !within)
        return within;
    if (capacity_ < kept + kChunkSize) {
        const size_t capacity = std::max(kept + kChunkSize, 2 * capacity_);
        auto larger = std::make_unique_for_overwrite<char[]>(capacity);
        if (kept > 0)
            std::memcpy(larger.get(), buffer_.get() + position_, kept);
        buffer_ = std::move(larger);
        capacity_ = capacity;
    } else if (kept > 0) {
        std::memmove(buffer_.get(), buffer_.get() + position_, kept);
    }
    position_ = 0;
    filled_ = kept;
    auto got = source_.Read(buffer_.get() + kept, kChunkSize);
    if (!got)
        return std::unexpected(got.error());
    filled_ += *got;
    atEnd_ = *got == 0;
    return {};
}

Result<bool> LineReader::Next(std::string_view& line)
{
    size_t searchFrom = position_;
    for (;;) {
        const char* bytes = buffer_.get();
        const auto* cr = searchFrom == filled_
                             ? nullptr
                             : static_cast<const char*>(std::memchr(bytes + searchFrom, '\r', filled_ - searchFrom));
        if (cr != nullptr) {
            const size_t end = static_cast<size_t>(cr - bytes);
            // A CR at the very end of the bytes read may be the first half of CR LF.
            if (end + 1 == filled_ && !atEnd_) {
                const size_t done = end - position_;
                if (auto filled = Fill(); !filled)
                    return std::unexpected(filled.error());
                searchFrom = done;
                continue;
            }
            if (auto within = WithinLimit(end - position_); !within)
                return std::unexpected(within.error());
            line = std::string_view(bytes + position_, end - position_);
            position_ = end + 1;
            if (position_ < filled_ && bytes[position_] == '\n')
                ++position_;
            return true;
        }
        if (atEnd_) {
            if (position_ == filled_)
                return false;
            if (auto within = WithinLimit(filled_ - position_); !within)
                return std::unexpected(within.error());
            line = std::string_view(bytes + position_, filled_ - position_);
            position_ = filled_;
            return true;
        }
        const size_t done = filled_ - position_;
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
    const KeyMatcher matcher(key);
    std::string_view line;
    for (;;) {
        auto more = reader.Next(line);
        if (!more)
            return std::unexpected(more.error());
        if (!*more)
            return std::string();
        const size_t start = matcher.ValueStart(line);
        if (start == std::string_view::npos)
            continue;
        const std::string_view value = line.substr(start);
        return DecodeFileLine(value.substr(0, value.find_last_not_of(' ') + 1));
    }
}

Result<std::string> ReadWholeMessageIn(ByteSource& source)
{
    LineReader reader(source);
    const KeyMatcher matcher("Message");
    std::string_view line;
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
            if (message.size() > kLongestText)
                return std::unexpected(Failure{"read", "", "Its message is longer than 64 MiB"});
            continue;
        }
        const size_t start = matcher.ValueStart(line);
        if (start != std::string_view::npos) {
            message = DecodeFileLine(line.substr(start));
            found = true;
        }
    }
}

bool IsMessageWaiting(std::string_view message)
{
    return message.find_first_not_of(" \r\n") != std::string_view::npos;
}
