#include "DropText.h"

#include "LargeBuffer.h"
#include "TextCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t npos = std::string_view::npos;

bool IsAscii(std::string_view s)
{
    return AsciiLength(s) == s.size();
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A CR that no LF follows (one at the very end included).
bool IsLoneCr(std::string_view bytes, size_t i)
{
    return bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n');
}

// Where the line after the CR at `cr` starts: past the LF that may follow it.
size_t AfterCr(std::string_view bytes, size_t cr)
{
    return cr + 1 + (cr + 1 < bytes.size() && bytes[cr + 1] == '\n');
}

// The length of the line break that ends `bytes`: 2 for CR LF, 1 for a CR, 0 for none.
size_t FinalBreakLength(std::string_view bytes)
{
    if (bytes.ends_with("\r\n"))
        return 2;
    return bytes.ends_with('\r') ? 1 : 0;
}

// The line that starts at `at`, without its terminator; `at` moves on to the next line's start.
std::string_view NextLine(std::string_view bytes, size_t& at)
{
    const size_t cr = bytes.find('\r', at);
    const size_t end = cr == npos ? bytes.size() : cr;
    const std::string_view line = bytes.substr(at, end - at);
    at = cr == npos ? bytes.size() : AfterCr(bytes, cr);
    return line;
}

// Whether a line whose key begins with `c` can have the key `lowerKey`: an ASCII character
// lower-cases to its ASCII lower case, so most lines are decided by their first byte; one of 0x80
// or more begins a character whose lower case is known only once it is decoded. The empty key
// matches a line whose "=" comes first.
bool MayHaveKey(char c, std::string_view lowerKey)
{
    if (lowerKey.empty())
        return c == '=';
    return static_cast<unsigned char>(c) >= 0x80 || AsciiLower(c) == lowerKey.front();
}

// The file's key compared with the lower-cased key: decoded and lower-cased only when it is not
// plain ASCII, which the keys the composer writes are.
bool KeyMatches(std::string_view fileKey, std::string_view lowerKey)
{
    if (IsAscii(fileKey)) {
        return fileKey.size() == lowerKey.size() &&
               std::equal(fileKey.begin(), fileKey.end(), lowerKey.begin(),
                          [](char fileChar, char keyChar) { return AsciiLower(fileChar) == keyChar; });
    }
    return LowerCase(DecodeFileLine(fileKey)) == lowerKey;
}

// Where the value of the first line whose key is `lowerKey` starts (just after its first "="),
// or npos. Leading spaces are passed over; trailing ones hold no "=", so need no trimming here.
size_t FindValue(std::string_view bytes, std::string_view lowerKey)
{
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t lineStart = at;
        const std::string_view line = NextLine(bytes, at);
        const size_t first = line.find_first_not_of(' ');
        if (first == npos || !MayHaveKey(line[first], lowerKey))
            continue;
        const size_t equals = line.find('=', first);
        if (equals != npos && KeyMatches(line.substr(first, equals - first), lowerKey))
            return lineStart + equals + 1;
    }
    return npos;
}

// The bytes of `word` that equal `byte`, each marked by its top bit, and no other.
uint64_t BytesEqual(uint64_t word, char byte)
{
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t x = word ^ (0x0101010101010101ull * static_cast<unsigned char>(byte));
    return ~(((x & low7) + low7) | x | low7);
}

// The lone CRs among the eight bytes at `p`, each marked by its top bit; the byte after them is
// read too, so it must exist.
uint64_t LoneCrs(const char* p)
{
    uint64_t here = 0;
    uint64_t next = 0;
    std::memcpy(&here, p, 8);
    std::memcpy(&next, p + 1, 8);
    return BytesEqual(here, '\r') & ~BytesEqual(next, '\n');
}

// A long message is looked through whole before its window opens, in blocks of this many bytes:
// a loop over a block's own pointer from 0 to this constant, which the compiler turns into
// vector instructions (written over the text's indexes, it stays a byte loop ten times slower).
constexpr size_t kScanBlock = 64;

// Where the first CR of `text` but its last byte lies that has no LF after it, or with
// `orNotAscii` the first byte beyond ASCII if that comes first; npos for neither.
size_t FirstLoneCrButLast(std::string_view text, bool orNotAscii = false)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char high = orNotAscii ? 0x80 : 0;
    size_t i = 0;
    for (; i + kScanBlock < text.size(); i += kScanBlock) {
        const unsigned char* block = p + i;
        unsigned char found = 0;
        for (size_t k = 0; k < kScanBlock; ++k)
            found |= (block[k] & high) | ((block[k] == '\r') & (block[k + 1] != '\n'));
        if (found != 0)
            break;
    }
    for (; i < text.size(); ++i) {
        if ((p[i] & high) != 0 || (i + 1 < text.size() && IsLoneCr(text, i)))
            return i;
    }
    return npos;
}

// Whether `text` is its own message text but perhaps a lone CR at its very end: valid UTF-8,
// every other CR followed by its LF. Plain ASCII, the common case, is decided in one pass, and
// so is a text with a lone CR before any byte beyond ASCII.
bool ReadsAsItStands(std::string_view text)
{
    const size_t first = FirstLoneCrButLast(text, true);
    if (first == npos)
        return true;
    if (text[first] == '\r')
        return false;
    return LengthDecodedAsIs(text) == text.size() && FirstLoneCrButLast(text.substr(first)) == npos;
}

// Writes `run`, whole lines that read as themselves, to `to` with an LF after each lone CR; the
// end of what was written. Eight bytes at a time: a word without a lone CR goes across whole, and
// so does one of nothing but lone CRs, the shape of a file of CRs alone.
char* CopyWithCrLf(char* to, std::string_view run)
{
    constexpr uint64_t allLone = 0x8080808080808080ull;
    constexpr uint64_t crLfs = 0x0A0D0A0D0A0D0A0Dull;  // "\r\n\r\n\r\n\r\n" in memory order
    size_t i = 0;
    for (; i + 9 <= run.size(); i += 8) {
        const uint64_t lone = LoneCrs(run.data() + i);
        if (lone == 0) {
            std::memcpy(to, run.data() + i, 8);
            to += 8;
            continue;
        }
        if (lone == allLone) {
            std::memcpy(to, &crLfs, 8);
            std::memcpy(to + 8, &crLfs, 8);
            to += 16;
            continue;
        }
        for (size_t k = i; k < i + 8; ++k) {
            *to++ = run[k];
            if (IsLoneCr(run, k))
                *to++ = '\n';
        }
    }
    for (; i < run.size(); ++i) {
        *to++ = run[i];
        if (IsLoneCr(run, i))
            *to++ = '\n';
    }
    return to;
}

// Appends `run`, whole lines that read as themselves, with an LF after each lone CR: the lines
// joined by CR LF. A run ends with the text or just after a line break, never inside CR LF.
void AppendWithCrLf(std::string& out, std::string_view run)
{
    const size_t old = out.size();
    out.resize_and_overwrite(old + 2 * run.size(), [run, old](char* data, size_t) {
        return static_cast<size_t>(CopyWithCrLf(data + old, run) - data);
    });
}

// The start of the line that holds the byte at `i`, not before the line start `at`. That byte is
// no LF (an LF reads as itself), so an LF just after a CR before it belongs to that break.
size_t LineStart(std::string_view text, size_t at, size_t i)
{
    size_t start = i;
    while (start > at && text[start - 1] != '\r')
        --start;
    if (start > at && text[start] == '\n')
        ++start;
    return start;
}

// The bytes of the message text in `bytes`: from `start`, the value of the message line, to the
// end, without the break that ends the last line, which joins it to nothing.
std::string_view MessageBytes(std::string_view bytes, size_t start)
{
    std::string_view text = bytes.substr(start);
    text.remove_suffix(FinalBreakLength(text));
    return text;
}

// The lines of `text` (MessageBytes), each decoded as DecodeFileLine decodes it, joined by CR LF.
// Whatever reads as itself (LengthDecodedAsIs) goes across in runs of whole lines; a line that
// does not is decoded alone.
std::string JoinedLines(std::string_view text)
{
    std::string out;
    // Room for every lone CR to become CR LF, faulted in before it is written; a line read as
    // Windows-1252 may grow it further.
    out.reserve(2 * text.size());
    AdviseLargeBuffer(out.data(), out.capacity());
    PrefaultLargeBuffer(out.data(), out.capacity());
    size_t at = 0;
    while (at < text.size()) {
        const size_t asIs = at + LengthDecodedAsIs(text.substr(at));
        if (asIs == text.size()) {
            AppendWithCrLf(out, text.substr(at));
            break;
        }
        const size_t start = LineStart(text, at, asIs);
        AppendWithCrLf(out, text.substr(at, start - at));
        at = start;
        const std::string_view line = NextLine(text, at);
        AppendFileLine(out, line);
        if (start + line.size() < text.size())
            out.append("\r\n");
    }
    return out;
}

// The value of the first line whose key is `key` (lower case), trimmed of spaces at its end, where
// it lies in `bytes`; empty when no line matches.
std::string_view FieldValue(std::string_view key, std::string_view bytes)
{
    size_t at = FindValue(bytes, key);
    if (at == npos)
        return {};
    std::string_view value = NextLine(bytes, at);
    value.remove_suffix(value.size() - (value.find_last_not_of(' ') + 1));
    return value;
}

// `part` of `bytes` made the whole of it, in the same buffer.
std::string TakenAsItStands(std::string& bytes, std::string_view part)
{
    const size_t offset = static_cast<size_t>(part.data() - bytes.data());
    bytes.resize(offset + part.size());
    bytes.erase(0, offset);
    return std::move(bytes);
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
    return DecodeFileLine(FieldValue(LowerCase(key), bytes));
}

std::string WholeMessage(std::string_view bytes)
{
    const size_t start = FindValue(bytes, "message");
    return start == npos ? std::string() : JoinedLines(MessageBytes(bytes, start));
}

PendingMessage PendingMessageIn(std::string bytes)
{
    const std::string_view from = FieldValue("from", bytes), to = FieldValue("to", bytes);
    const size_t start = FindValue(bytes, "message");
    const std::string_view text = start == npos ? std::string_view() : MessageBytes(bytes, start);
    // A sender or recipient of megabytes, longer than the message, that reads as it stands keeps
    // the buffer in the message's place: it takes no second copy of itself either.
    const bool fromLonger = from.size() >= to.size();
    const std::string_view longest = fromLonger ? from : to;
    if (longest.size() >= kLargeBufferBytes && longest.size() > text.size() && IsValidUtf8(longest)) {
        PendingMessage message{{}, {}, start == npos ? std::string() : JoinedLines(text)};
        (fromLonger ? message.To : message.From) = DecodeFileLine(fromLonger ? to : from);
        (fromLonger ? message.From : message.To) = TakenAsItStands(bytes, longest);
        return message;
    }
    PendingMessage message{DecodeFileLine(from), DecodeFileLine(to), {}};
    if (start == npos)
        return message;
    if (!ReadsAsItStands(text)) {
        message.Message = JoinedLines(text);
        return message;
    }
    // The text is its bytes as they stand, but perhaps a lone CR at its end (a composer's file
    // always is): it stays in their buffer, so a long message takes no second copy of itself.
    const bool endsWithLoneCr = text.ends_with('\r');
    bytes.resize(start + text.size());
    bytes.erase(0, start);
    if (endsWithLoneCr)
        bytes.push_back('\n');
    message.Message = std::move(bytes);
    return message;
}

bool IsMessageWaiting(std::string_view message)
{
    return message.find_first_not_of(" \r\n") != npos;
}

std::string_view LabelText(std::string_view text)
{
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool continues = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        if (!continues && characters++ == kLabelCharacters)
            return text.substr(0, i);
    }
    return text;
}
