#pragma once
// The drop file's line format, worked on bytes from any source, so the rules can be checked on
// strings in memory; DropFile.h puts the file system under them.
//
// A line ends at CR or at CR LF; a lone LF stays inside the line, and the last line may end at
// the end of the bytes. A field line is, after removing spaces at both ends, a key, "=" and a
// value; keys compare without regard to letter case; the first matching line wins.

#include "ByteSource.h"
#include "Failure.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The longest line, and the longest message text, that is read: far beyond any message a person
// types, and small enough that a huge file planted at the drop path ends in a failure rather
// than in memory exhausted at every login.
constexpr size_t kLongestText = 64 * 1024 * 1024;

// The size of each read from the source: small enough that the bytes the kernel has just copied
// are still in the processor's nearer caches when the scan looks at them, large enough that the
// calls cost little. Reads of 16 KiB made the lookup of a large file about 15% slower, reads of
// 128 KiB three times as slow.
constexpr size_t kReadSize = 48 * 1024;

// The bytes that may begin a line wanted by LineReader::NextStartingWith, by byte value. A
// space is never one (a line's leading spaces are passed over before its first byte counts), nor
// is a CR (an empty line is never wanted).
class LineStarts {
public:
    template <class Wanted>
    explicit LineStarts(Wanted wanted)
    {
        for (size_t c = 0; c < 256; ++c) {
            wanted_[c] = c != ' ' && c != '\r' && wanted(static_cast<char>(c));
            lookedAt_[c] = wanted_[c] || c == ' ';
        }
    }
    bool Wanted(char c) const { return wanted_[static_cast<unsigned char>(c)]; }
    // Wanted, or a space: a line that begins so is looked at further.
    bool LookedAt(char c) const { return lookedAt_[static_cast<unsigned char>(c)]; }

private:
    std::array<bool, 256> wanted_{};
    std::array<bool, 256> lookedAt_{};
};

// Splits a source into lines; the terminators are dropped. A line longer than kLongestText is a
// failure (with no path: the caller knows it).
class LineReader {
public:
    explicit LineReader(ByteSource& source) : source_(source) {}
    // The next line's raw bytes, in the reader's own buffer: valid until the next call.
    // False at the end of the source.
    Result<bool> Next(std::string_view& line);

    // The same for the next line whose first byte after any spaces is one of `starts`. The lines
    // before it are passed over without being kept, however long, and are still held to the
    // length limit. An empty line, or one of spaces only, is never wanted.
    Result<bool> NextStartingWith(const LineStarts& starts, std::string_view& line);

private:
    // Reads on, keeping the bytes from position_ on; their length was checked by the caller.
    Status Fill();
    // The one check of a line's length, wherever it becomes known: the test inline, as it runs
    // for every line, the failure out of line.
    static bool TooLong(size_t lineLength) { return lineLength > kLongestText; }
    static Failure LineTooLong();

    ByteSource& source_;
    std::unique_ptr<char[]> buffer_;  // the bytes read and not yet handed out are [position_, filled_)
    size_t capacity_ = 0;
    size_t position_ = 0;
    size_t filled_ = 0;
    bool atEnd_ = false;
};

// The three fields of a message, as held in memory (UTF-8, CR LF between message lines).
struct PendingMessage {
    std::string From;
    std::string To;
    std::string Message;
    bool operator==(const PendingMessage&) const = default;
};

// The same three texts held elsewhere: what the delete compares with the file.
struct PendingMessageView {
    PendingMessageView(std::string_view from, std::string_view to, std::string_view message)
        : From(from), To(to), Message(message)
    {
    }
    PendingMessageView(const PendingMessage& message)  // NOLINT(google-explicit-constructor)
        : From(message.From), To(message.To), Message(message.Message)
    {
    }
    std::string_view From;
    std::string_view To;
    std::string_view Message;
    bool operator==(const PendingMessageView&) const = default;
};

// The whole file as the composer writes it, in file bytes. A CR or LF in the sender or the
// recipient becomes a space: each is one line of the file.
std::string FormatMessageFile(std::string_view sender, std::string_view recipient, std::string_view message);

// The value of the first line whose key matches `key`, or "" when none does.
Result<std::string> LookupFieldIn(std::string_view key, ByteSource& source);

// The message text in full: the value of the first "message" line, untrimmed, followed by every
// later line of the source, joined by CR LF. "" when there is no such line.
Result<std::string> ReadWholeMessageIn(ByteSource& source);

// From and To by their lookups and the whole message text, all from the same bytes. Bytes of a
// drop file's size are read in one pass, the message made in one string.
Result<PendingMessage> PendingMessageIn(std::string_view bytes);
// The same, with the message text made in the bytes' own buffer where it is those bytes as they
// stand (every line UTF-8, every break CR LF), so that it needs no memory of its own.
Result<PendingMessage> PendingMessageInPlace(std::string bytes);

// What the first bytes of a longer drop file tell for certain, with nothing of the rest: From and
// To, and a start of the message text (a waiting one), where whole lines up to then are made as
// PendingMessageIn makes them, and the line cut by the end of the bytes is shown only when all of
// it so far is ASCII, which reads the same whether the line turns out UTF-8 or not. Whatever the
// rest of the file holds, PendingMessageIn over the whole file then gives the same From and To and
// a text that begins with this one. Nothing when only the whole file can tell: a key not found in
// them, a message blank up to there, a line too long to decide (see PendingMessageRead).
std::optional<PendingMessage> PendingMessageStartIn(std::string_view first);

// A message is waiting when its text holds anything but spaces, CR and LF.
bool IsMessageWaiting(std::string_view message);
