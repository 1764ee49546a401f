// Fuzz target for the drop file's line format: each input is the bytes of a drop file. The fast
// line reader and lookup are checked against a plain, slow reading of the same rules, and against
// what those rules imply on their own: lines never hold a CR, keys ignore letter case, spaces
// before a key change nothing, the whole message starts with the looked-up message line, and
// what the composer writes reads back. The reader's one pass over a whole file in memory must give
// what the line-by-line read gives, and what a first part of the file tells must agree with it.
// The text conversions come along, as every line goes through them, and the UTF-8 validation is
// checked against a byte-by-byte one.
#include "DropText.h"
#include "Cp1252Encoding.h"
#include "PieceSource.h"
#include "ReferenceUtf8.h"
#include "TextCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kChunk = kReadSize;

void Check(bool holds, const char* what, std::string_view detail = {})
{
    if (holds)
        return;
    std::fprintf(stderr, "drop text fuzz: %s\n", what);
    if (!detail.empty()) {
        std::fprintf(stderr, "  at:");
        for (const char c : detail)
            std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
        std::fprintf(stderr, "\n");
    }
    std::abort();
}


template <class T>
T Get(Result<T> result)
{
    Check(result.has_value(), "a read from memory failed");
    return std::move(*result);
}

std::vector<std::string> LinesOf(ByteSource& source)
{
    LineReader reader(source);
    std::vector<std::string> lines;
    std::string_view line;
    while (Get(reader.Next(line)))
        lines.emplace_back(line);
    return lines;
}

std::string Lookup(std::string_view key, std::string_view bytes)
{
    MemorySource source(bytes);
    return Get(LookupFieldIn(key, source));
}

std::string WholeMessage(std::string_view bytes)
{
    MemorySource source(bytes);
    return Get(ReadWholeMessageIn(source));
}

// --- The rules, read the slow and obvious way -------------------------------------------------
// (ReferenceValidUtf8Length: tests/core/ReferenceUtf8.h)

// A line as UTF-8 when the reference finds it valid, else each byte as Windows-1252.
std::string ReferenceDecode(std::string_view line)
{
    if (ReferenceValidUtf8Length(line) == line.size())
        return std::string(line);
    std::string text;
    for (const char c : line)
        text += Cp1252ToUtf8(std::string_view(&c, 1));
    return text;
}

// Each CR or CR LF ends a line; a lone LF is text; the last line may end at the end.
std::vector<std::string> ReferenceLines(std::string_view bytes)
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

std::string_view TrimLeft(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The text after the "=" of a line whose key is `key`, left untrimmed at its end; false when the
// line has another key or none.
bool ReferenceValue(std::string_view key, std::string_view line, std::string_view& value)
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

std::string ReferenceLookup(std::string_view key, std::string_view bytes)
{
    for (const std::string& line : ReferenceLines(bytes)) {
        std::string_view value;
        if (ReferenceValue(key, line, value))
            return DecodeFileLine(TrimRight(value));
    }
    return {};
}

std::string ReferenceWholeMessage(std::string_view bytes)
{
    std::string message;
    bool found = false;
    for (const std::string& line : ReferenceLines(bytes)) {
        std::string_view value;
        if (found)
            message += "\r\n" + ReferenceDecode(line);
        else if (ReferenceValue("Message", line, value))
            message = ReferenceDecode(value), found = true;
    }
    return message;
}

bool ReferenceWaiting(std::string_view message)
{
    return std::any_of(message.begin(), message.end(), [](char c) { return c != ' ' && c != '\r' && c != '\n'; });
}

// --- Helpers for the checks ---------------------------------------------------------------------

size_t CodePoints(std::string_view utf8)
{
    return static_cast<size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string SwapAsciiCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool EveryCrBeforeLf(std::string_view s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n'))
            return false;
    }
    return true;
}

// The keys to look up: the reader's own, the empty key, the keys that the input's first lines
// carry, and its last line taken whole as a key, whatever bytes it holds.
std::vector<std::string> KeysFor(const std::vector<std::string>& lines)
{
    std::vector<std::string> keys = {"From", "To", "Message", ""};
    for (size_t i = 0; i < lines.size() && i < 4; ++i) {
        const std::string_view start = TrimLeft(lines[i]);
        if (const size_t equals = start.find('='); equals != std::string_view::npos)
            keys.emplace_back(start.substr(0, equals));
    }
    if (!lines.empty())
        keys.push_back(lines.back());
    return keys;
}

// --- The checks ----------------------------------------------------------------------------------

void CheckLines(std::string_view bytes, const std::vector<std::string>& expected)
{
    MemorySource whole(bytes);
    Check(LinesOf(whole) == expected, "lines differ from the plain reading", bytes);
    for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}}) {
        PieceSource source(bytes, piece);
        Check(LinesOf(source) == expected, "lines depend on how the bytes arrive", bytes);
    }
    for (const std::string& line : expected)
        Check(line.find('\r') == std::string::npos, "a line holds a CR", line);
}

void CheckLookup(std::string_view key, std::string_view bytes)
{
    const std::string value = Lookup(key, bytes);
    Check(value == ReferenceLookup(key, bytes), "lookup differs from the plain reading", key);
    Check(value.find('\r') == std::string::npos, "a value holds a CR", value);
    Check(value.empty() || value.back() != ' ', "a value ends with a space", value);
    Check(IsValidUtf8(value), "a value is not valid UTF-8", value);
    Check(Lookup(SwapAsciiCase(key), bytes) == value, "the key's letter case matters", key);

    PieceSource pieces(bytes, 1 + key.size() % 5);
    Check(Get(LookupFieldIn(key, pieces)) == value, "lookup depends on how the bytes arrive", key);
}

void CheckWholeMessage(std::string_view bytes)
{
    const std::string message = WholeMessage(bytes);
    const std::string firstLine = Lookup("Message", bytes);
    Check(message == ReferenceWholeMessage(bytes), "whole message differs from the plain reading", bytes);
    Check(message.starts_with(firstLine), "whole message does not start with the message line", bytes);
    Check(EveryCrBeforeLf(message), "whole message holds a CR without LF", message);
    Check(IsValidUtf8(message), "whole message is not valid UTF-8", message);
    Check(IsMessageWaiting(message) == ReferenceWaiting(message), "waiting decision is wrong", message);
    Check(!IsMessageWaiting(firstLine) || IsMessageWaiting(message), "message line waits but message does not",
          bytes);
    Check(IsMessageWaiting(bytes) == ReferenceWaiting(bytes), "waiting decision is wrong", bytes);

    // The reader's one pass over the bytes in memory.
    const auto pending = PendingMessageIn(bytes);
    Check(pending.has_value(), "the reader's read from memory failed", bytes);
    Check(pending->Message == message, "the reader's message differs from the line-by-line read", bytes);
    Check(pending->From == Lookup("From", bytes) && pending->To == Lookup("To", bytes),
          "the reader's sender or recipient differs from the lookup", bytes);
    const auto inPlace = PendingMessageInPlace(std::string(bytes));
    Check(inPlace.has_value() && *inPlace == *pending, "the reader's read in place differs", bytes);

    // What a first part of the file tells is never more than the whole file, wherever it ends.
    const size_t cuts[] = {bytes.size(), bytes.size() / 2,
                           bytes.empty() ? 0 : static_cast<unsigned char>(bytes.back()) % bytes.size()};
    for (const size_t cut : cuts) {
        const auto start = PendingMessageStartIn(bytes.substr(0, cut));
        if (!start)
            continue;
        Check(start->From == pending->From && start->To == pending->To,
              "a first part's sender or recipient differs from the whole file's", bytes.substr(0, cut));
        Check(pending->Message.starts_with(start->Message), "a first part's message is no start of the whole one",
              bytes.substr(0, cut));
        Check(IsMessageWaiting(message), "a first part tells of a waiting message where the file has none", bytes);
    }
}

// Spaces before the first line's key are trimmed away, so a prefix of them changes no lookup. A
// long one moves the input across the reader's first chunk boundary; it is costly here, so it is
// tried on one input in sixteen, for the reader's first lookup and the whole message.
void CheckSpacesBefore(std::string_view bytes, const std::vector<std::string>& keys)
{
    const size_t shift = bytes.empty() ? 1 : 1 + static_cast<unsigned char>(bytes[0]) % 8;
    const std::string shifted = std::string(shift, ' ') + std::string(bytes);
    for (const std::string& key : keys)
        Check(Lookup(key, shifted) == Lookup(key, bytes), "spaces before the first key change a lookup", key);
    Check(WholeMessage(shifted) == WholeMessage(bytes), "spaces before the first key change the message", bytes);

    if (bytes.size() % 16 != 0)
        return;
    const std::string across = std::string(kChunk - shift, ' ') + std::string(bytes);
    Check(Lookup("From", across) == Lookup("From", bytes), "a chunk boundary changes a lookup", bytes);
    Check(WholeMessage(across) == WholeMessage(bytes), "a chunk boundary changes the message", bytes);
}

// The input's first two lines and the rest, as typed into the composer, read back as typed: the
// lookups trim trailing spaces and stop at a line break, the whole message is the text itself.
// Lines in memory break at CR LF, so a lone CR in the message is no round trip.
void CheckRoundTrip(const std::vector<std::string>& lines, std::string_view bytes)
{
    if (lines.size() < 2)
        return;
    const std::string& sender = lines[0];
    const std::string& recipient = lines[1];
    // The message is what follows the end of the second line, if anything does.
    size_t rest = 0;
    for (int ends = 0; ends < 2 && rest < bytes.size(); ++rest) {
        if (bytes[rest] == '\r') {
            ++ends;
            if (rest + 1 < bytes.size() && bytes[rest + 1] == '\n')
                ++rest;
        }
    }
    const std::string_view message = bytes.substr(rest);
    if (!IsValidUtf8(sender) || !IsValidUtf8(recipient) || !IsValidUtf8(message) || !EveryCrBeforeLf(message))
        return;

    // From and To are one line each: a line break in them is written as a space.
    const auto oneLine = [](std::string field) {
        std::replace_if(field.begin(), field.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        return field;
    };
    const std::string file = FormatMessageFile(sender, recipient, message);
    Check(Lookup("From", file) == TrimRight(oneLine(sender)), "sender does not read back", file);
    Check(Lookup("To", file) == TrimRight(oneLine(recipient)), "recipient does not read back", file);
    Check(Lookup("Message", file) == TrimRight(message.substr(0, message.find('\r'))),
          "message line does not read back", file);
    Check(WholeMessage(file) == message, "message does not read back", file);
}

void CheckTextCodec(std::string_view bytes)
{
    const size_t valid = ReferenceValidUtf8Length(bytes);
    Check(ValidUtf8Length(bytes) == valid, "the valid UTF-8 ends elsewhere than byte by byte", bytes);
    Check(IsValidUtf8(bytes) == (valid == bytes.size()), "UTF-8 judged otherwise than byte by byte", bytes);
    Check(DecodeFileLine(bytes) == ReferenceDecode(bytes), "a line decoded otherwise than byte by byte", bytes);
    const std::string decoded = DecodeFileLine(bytes);
    Check(IsValidUtf8(decoded), "decoded text is not valid UTF-8", bytes);
    if (IsValidUtf8(bytes))
        Check(decoded == bytes && EncodeFileText(decoded) == bytes, "valid UTF-8 changed on its way", bytes);
    Check(Utf8ToCp1252(Cp1252ToUtf8(bytes)) == bytes, "Windows-1252 does not round-trip", bytes);

    const std::string lower = LowerCase(bytes);
    Check(IsValidUtf8(lower), "lower-cased text is not valid UTF-8", bytes);
    // The lookup relies on lower-casing keeping the number of characters.
    if (IsValidUtf8(bytes)) {
        Check(CodePoints(lower) == CodePoints(bytes), "lower-casing changed the number of characters", bytes);
        std::string again;
        for (const char32_t c : Utf8ToCodePoints(bytes))
            AppendUtf8(again, c);
        Check(again == bytes, "code points do not round-trip", bytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = ReferenceLines(bytes);
    const std::vector<std::string> keys = KeysFor(lines);

    CheckLines(bytes, lines);
    for (const std::string& key : keys)
        CheckLookup(key, bytes);
    CheckWholeMessage(bytes);
    CheckSpacesBefore(bytes, keys);
    CheckRoundTrip(lines, bytes);
    CheckTextCodec(bytes);
    return 0;
}
