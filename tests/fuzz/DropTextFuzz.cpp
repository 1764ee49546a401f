// Fuzz target for the drop file's line format: each input is the bytes of a drop file. The
// parser's lookup and whole message are checked against a plain, slow reading of the same rules
// (tests/core/ReferenceDropText.h), and against what those rules imply on their own: values never
// hold a CR, keys ignore letter case, spaces before a key change nothing, the whole message starts
// with the looked-up message line, and what the composer writes reads back. The text conversions
// come along, as every line goes through them, and the UTF-8 validation is checked against a
// byte-by-byte one.
#include "DropText.h"
#include "Cp1252Encoding.h"
#include "ReferenceDropText.h"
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


std::string Lookup(std::string_view key, std::string_view bytes)
{
    return LookupField(key, bytes);
}

using reference::Lines;
using reference::TrimLeft;
using reference::TrimRight;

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

void CheckLookup(std::string_view key, std::string_view bytes)
{
    const std::string value = Lookup(key, bytes);
    Check(value == reference::Lookup(key, bytes), "lookup differs from the plain reading", key);
    Check(value.find('\r') == std::string::npos, "a value holds a CR", value);
    Check(value.empty() || value.back() != ' ', "a value ends with a space", value);
    Check(IsValidUtf8(value), "a value is not valid UTF-8", value);
    Check(Lookup(SwapAsciiCase(key), bytes) == value, "the key's letter case matters", key);
}

void CheckWholeMessage(std::string_view bytes)
{
    const std::string message = WholeMessage(bytes);
    const std::string firstLine = Lookup("Message", bytes);
    Check(message == reference::WholeMessage(bytes), "whole message differs from the plain reading", bytes);
    Check(message.starts_with(firstLine), "whole message does not start with the message line", bytes);
    Check(EveryCrBeforeLf(message), "whole message holds a CR without LF", message);
    Check(IsValidUtf8(message), "whole message is not valid UTF-8", message);
    Check(IsMessageWaiting(message) == reference::Waiting(message), "waiting decision is wrong", message);
    Check(!IsMessageWaiting(firstLine) || IsMessageWaiting(message), "message line waits but message does not",
          bytes);
    Check(IsMessageWaiting(bytes) == reference::Waiting(bytes), "waiting decision is wrong", bytes);
}

// Spaces before the first line's key are trimmed away, so a prefix of them changes no lookup. A
// long one is costly here, so it is tried on one input in sixteen, for the reader's first lookup
// and the whole message.
void CheckSpacesBefore(std::string_view bytes, const std::vector<std::string>& keys)
{
    const size_t shift = bytes.empty() ? 1 : 1 + static_cast<unsigned char>(bytes[0]) % 8;
    const std::string shifted = std::string(shift, ' ') + std::string(bytes);
    for (const std::string& key : keys)
        Check(Lookup(key, shifted) == Lookup(key, bytes), "spaces before the first key change a lookup", key);
    Check(WholeMessage(shifted) == WholeMessage(bytes), "spaces before the first key change the message", bytes);

    if (bytes.size() % 16 != 0)
        return;
    const std::string across = std::string(48 * 1024 - shift, ' ') + std::string(bytes);
    Check(Lookup("From", across) == Lookup("From", bytes), "a long indent changes a lookup", bytes);
    Check(WholeMessage(across) == WholeMessage(bytes), "a long indent changes the message", bytes);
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
    Check(DecodeFileLine(bytes) == reference::Decode(bytes), "a line decoded otherwise than byte by byte", bytes);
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
    const std::vector<std::string> lines = Lines(bytes);
    const std::vector<std::string> keys = KeysFor(lines);

    for (const std::string& key : keys)
        CheckLookup(key, bytes);
    CheckWholeMessage(bytes);
    CheckSpacesBefore(bytes, keys);
    CheckRoundTrip(lines, bytes);
    CheckTextCodec(bytes);
    return 0;
}
