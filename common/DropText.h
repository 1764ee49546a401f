#pragma once
// The drop file's line format over bytes in memory: the one parser for the format, so every rule
// can be checked on strings without a disk; DropFile.h reads the file and hands its bytes here.
//
// A line ends at CR or at CR LF; a lone LF stays inside the line, and the last line may end at
// the end of the bytes. A field line is, after removing spaces at both ends, a key, "=" and a
// value; keys compare without regard to letter case; the first matching line wins.

#include <string>
#include <string_view>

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

// The value of the first line of `bytes` whose key matches `key`, trimmed of spaces at its end and
// decoded as its line is (TextCodec.h), or "" when no line matches.
std::string LookupField(std::string_view key, std::string_view bytes);

// The message text in full: the value of the first "message" line, untrimmed, followed by every
// later line, each decoded by itself and joined by CR LF. "" when there is no such line.
std::string WholeMessage(std::string_view bytes);

// From and To by their lookups and the whole message text, all from the same bytes.
PendingMessage PendingMessageIn(std::string_view bytes);

// A message is waiting when its text holds anything but spaces, CR and LF.
bool IsMessageWaiting(std::string_view message);
