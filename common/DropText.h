#pragma once
// The drop file's line format, worked on bytes from any source, so the rules can be checked on
// strings in memory; DropFile.h puts the file system under them.
//
// A line ends at CR or at CR LF; a lone LF stays inside the line, and the last line may end at
// the end of the bytes. A field line is, after removing spaces at both ends, a key, "=" and a
// value; keys compare without regard to letter case; the first matching line wins.

#include "ByteSource.h"
#include "Failure.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The longest line, and the longest message text, that is read: far beyond any message a person
// types, and small enough that a huge file planted at the drop path ends in a failure rather
// than in memory exhausted at every login.
constexpr size_t kLongestText = 64 * 1024 * 1024;

// Splits a source into lines; the terminators are dropped. A line longer than kLongestText is a
// failure (with no path: the caller knows it).
class LineReader {
public:
    explicit LineReader(ByteSource& source) : source_(source) {}
    // The next line's raw bytes, in the reader's own buffer: valid until the next call.
    // False at the end of the source.
    Result<bool> Next(std::string_view& line);

private:
    Status Fill();
    // The one check of a line's length, wherever it becomes known.
    static Status WithinLimit(size_t lineLength);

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

// The whole file as the composer writes it, in file bytes.
std::string FormatMessageFile(std::string_view sender, std::string_view recipient, std::string_view message);

// The value of the first line whose key matches `key`, or "" when none does.
Result<std::string> LookupFieldIn(std::string_view key, ByteSource& source);

// The message text in full: the value of the first "message" line, untrimmed, followed by every
// later line of the source, joined by CR LF. "" when there is no such line.
Result<std::string> ReadWholeMessageIn(ByteSource& source);

// A message is waiting when its text holds anything but spaces, CR and LF.
bool IsMessageWaiting(std::string_view message);
