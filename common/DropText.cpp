#include "DropText.h"

#include "LargeBuffer.h"
#include "TextCodec.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

// The widest search for CRs that is built: 2 AVX2 where the processor has it, else SSE2; 1 SSE2
// alone; 0 memchr alone. Every build uses the widest the compiler offers; a narrower one is built
// only to check that path where the processor would never take it.
#ifndef BRIEFLET_SCAN_WIDEST
#define BRIEFLET_SCAN_WIDEST 2
#endif
#if defined(__SSE2__) && BRIEFLET_SCAN_WIDEST >= 1
#define BRIEFLET_SCAN_SSE2
#include <emmintrin.h>
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && BRIEFLET_SCAN_WIDEST >= 2
#define BRIEFLET_SCAN_AVX2
#include <immintrin.h>
#endif
#endif

namespace {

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
    explicit KeyMatcher(std::string_view key)
        : lowerKey_(LowerCase(key)), keyCodePoints_(CountCodePoints(lowerKey_)),
          starts_([this](char c) { return MayStartWith(c); })
    {
    }

    // The bytes that a matching line may begin with after its spaces: every other line is passed
    // over unseen.
    const LineStarts& Starts() const { return starts_; }

    // Where the line's value starts (just after its first "="), when the line's key is the key.
    // Works on the raw line: leading spaces are skipped, the key itself is not trimmed. Trailing
    // spaces hold no "=", so they need no trimming here.
    size_t ValueStart(std::string_view line) const
    {
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string_view::npos || !MayStartWith(line[first]))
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
    // begins with another ASCII character than the key cannot match; most lines end here. A line
    // matches the empty key only when its "=" comes first.
    bool MayStartWith(char c) const
    {
        if (lowerKey_.empty())
            return c == '=';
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
    LineStarts starts_;
};

} // namespace

Failure LineReader::LineTooLong()
{
    return Failure{"read", "", "A line of it is longer than 64 MiB"};
}

Status LineReader::Fill()
{
    // The part of a line read so far moves to the front, with room for a whole read behind it.
    // The bytes are never zeroed first: only what the source filled is looked at.
    const size_t kept = filled_ - position_;
    if (capacity_ < kept + kReadSize) {
        const size_t capacity = std::max(kept + kReadSize, 2 * capacity_);
        auto larger = std::make_unique_for_overwrite<char[]>(capacity);
        if (kept > 0)
            std::memcpy(larger.get(), buffer_.get() + position_, kept);
        buffer_ = std::move(larger);
        capacity_ = capacity;
    } else if (kept > 0 && position_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + position_, kept);
    }
    position_ = 0;
    filled_ = kept;
    auto got = source_.Read(buffer_.get() + kept, kReadSize);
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
            if (TooLong(end - position_))
                return std::unexpected(LineTooLong());
            // A CR at the very end of the bytes read may be the first half of CR LF.
            if (end + 1 == filled_ && !atEnd_) {
                const size_t done = end - position_;
                if (auto filled = Fill(); !filled)
                    return std::unexpected(filled.error());
                searchFrom = done;
                continue;
            }
            line = std::string_view(bytes + position_, end - position_);
            position_ = end + 1;
            if (position_ < filled_ && bytes[position_] == '\n')
                ++position_;
            return true;
        }
        const size_t done = filled_ - position_;
        if (TooLong(done))
            return std::unexpected(LineTooLong());
        if (atEnd_) {
            if (done == 0)
                return false;
            line = std::string_view(bytes + position_, done);
            position_ = filled_;
            return true;
        }
        if (auto filled = Fill(); !filled)
            return std::unexpected(filled.error());
        searchFrom = done;
    }
}

namespace {

// Where the line after the CR at `cr` starts: past the LF that may follow it. The byte after the
// CR must be there.
size_t AfterCr(const char* bytes, size_t cr)
{
    return cr + 1 + (bytes[cr + 1] == '\n');
}

// The block loops below find the CRs 64 bytes at a time, as one bit each, with the widest
// comparison the processor has, and look at the first byte of each line after one. A CR in a
// block they look at has two more bytes after it, so the next line starts before `end`; lines
// found within [at, end) cannot be too long when that span is not. They return the start of the
// first line looked at, or of the line that runs past their last block.
#if defined(BRIEFLET_SCAN_SSE2)
uint64_t CrMaskSse2(const char* p)
{
    const __m128i cr = _mm_set1_epi8('\r');
    const auto crs = [&](int i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)))};
    };
    return crs(0) | crs(1) << 16 | crs(2) << 32 | crs(3) << 48;
}

size_t PassOverBlocksSse2(const char* bytes, size_t at, size_t end, const LineStarts& starts)
{
    for (size_t block = at; block + 64 + 2 <= end; block += 64) {
        for (uint64_t crs = CrMaskSse2(bytes + block); crs != 0; crs &= crs - 1) {
            const size_t next = AfterCr(bytes, block + static_cast<size_t>(std::countr_zero(crs)));
            if (starts.LookedAt(bytes[next]))
                return next;
            at = next;
        }
    }
    return at;
}
#endif

#if defined(BRIEFLET_SCAN_AVX2)
__attribute__((target("avx2"))) uint64_t CrMaskAvx2(const char* p)
{
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, cr)))} |
           uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, cr)))} << 32;
}

__attribute__((target("avx2"))) size_t PassOverBlocksAvx2(const char* bytes, size_t at, size_t end,
                                                          const LineStarts& starts)
{
    for (size_t block = at; block + 64 + 2 <= end; block += 64) {
        for (uint64_t crs = CrMaskAvx2(bytes + block); crs != 0; crs &= crs - 1) {
            const size_t next = AfterCr(bytes, block + static_cast<size_t>(std::countr_zero(crs)));
            if (starts.LookedAt(bytes[next]))
                return next;
            at = next;
        }
    }
    return at;
}

bool HasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();  // in case this first runs before the constructor that would
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

// The hot loop of NextStartingWith: from the line start `at`, passes over every line that the
// first byte decides, that is one that begins with neither a space nor a wanted byte, and ends
// within [at, end) at a CR that is not the last byte. Returns the start of the first line it
// cannot so decide, or `end`. Where the processor has no vector comparison, memchr finds the
// CRs, one line at a time, as it does for the last bytes.
size_t PassOverPlainLines(const char* bytes, size_t at, size_t end, const LineStarts& starts)
{
    if (at == end || starts.LookedAt(bytes[at]))
        return at;
    if (end - at <= kLongestText) {
#if defined(BRIEFLET_SCAN_AVX2)
        at = HasAvx2() ? PassOverBlocksAvx2(bytes, at, end, starts) : PassOverBlocksSse2(bytes, at, end, starts);
#elif defined(BRIEFLET_SCAN_SSE2)
        at = PassOverBlocksSse2(bytes, at, end, starts);
#endif
    }
    for (;;) {
        if (at == end || starts.LookedAt(bytes[at]))
            return at;
        const auto* cr = static_cast<const char*>(std::memchr(bytes + at, '\r', end - at));
        if (cr == nullptr || cr + 1 == bytes + end || static_cast<size_t>(cr - (bytes + at)) > kLongestText)
            return at;
        at = AfterCr(bytes, static_cast<size_t>(cr - bytes));
    }
}

} // namespace

// Most lines are decided by their first byte: a vector search finds the CRs, and the byte after
// each (and after an LF) starts the next line, so the bytes of a line passed over are looked at
// by the search alone (PassOverPlainLines). Only a line that starts with a space or a wanted byte
// is looked at further here, and a wanted one goes to Next, which cuts it whole. A line passed
// over is not kept: when its end is not in the buffer, the buffer is emptied and only the line's
// length so far is remembered: however long, it takes no memory.
Result<bool> LineReader::NextStartingWith(const LineStarts& starts, std::string_view& line)
{
    size_t spaces = 0;       // bytes from position_ on already seen to be spaces
    bool passing = false;    // the line at position_ is passed over; its end is still to be found
    size_t gone = 0;         // bytes of the line passed over that earlier reads held
    bool lfPending = false;  // the line passed over last ended at the last byte read, a CR
    for (;;) {
        const char* const bytes = buffer_.get();
        if (lfPending && position_ < filled_) {
            lfPending = false;
            if (bytes[position_] == '\n')
                ++position_;
        }
        while (position_ < filled_) {
            size_t at = position_;
            if (!passing) {
                if (spaces == 0 && (at = position_ = PassOverPlainLines(bytes, at, filled_, starts)) == filled_)
                    break;
                at += spaces;
                while (at < filled_ && bytes[at] == ' ')
                    ++at;
                if (at == filled_) {
                    spaces = at - position_;
                    break;
                }
                spaces = 0;
                if (starts.Wanted(bytes[at])) {
                    // Cut here, as Next would, when the line's end is in the buffer and is no CR
                    // that a read to come may follow with its LF.
                    const auto* cr = static_cast<const char*>(std::memchr(bytes + at, '\r', filled_ - at));
                    if (cr == nullptr || (cr + 1 == bytes + filled_ && !atEnd_))
                        return Next(line);
                    const size_t end = static_cast<size_t>(cr - bytes);
                    if (TooLong(end - position_))
                        return std::unexpected(LineTooLong());
                    line = std::string_view(bytes + position_, end - position_);
                    position_ = end + 1;
                    if (position_ < filled_ && bytes[position_] == '\n')
                        ++position_;
                    return true;
                }
                passing = true;
            }
            const auto* cr = static_cast<const char*>(std::memchr(bytes + at, '\r', filled_ - at));
            if (cr == nullptr) {
                gone += filled_ - position_;
                if (TooLong(gone))
                    return std::unexpected(LineTooLong());
                position_ = filled_;
                break;
            }
            const size_t end = static_cast<size_t>(cr - bytes);
            if (TooLong(gone + (end - position_)))
                return std::unexpected(LineTooLong());
            passing = false;
            gone = 0;
            position_ = end + 1;
            if (position_ == filled_)
                lfPending = true;
            else if (bytes[position_] == '\n')
                ++position_;
        }
        // Every byte read is decided but a line's leading spaces, which are kept.
        if (TooLong(filled_ - position_))
            return std::unexpected(LineTooLong());
        if (atEnd_)
            return false;
        if (auto filled = Fill(); !filled)
            return std::unexpected(filled.error());
    }
}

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

Result<std::string> LookupFieldIn(std::string_view key, ByteSource& source)
{
    LineReader reader(source);
    const KeyMatcher matcher(key);
    std::string_view line;
    for (;;) {
        auto more = reader.NextStartingWith(matcher.Starts(), line);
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
        auto more = found ? reader.Next(line) : reader.NextStartingWith(matcher.Starts(), line);
        if (!more)
            return std::unexpected(more.error());
        if (!*more)
            return message;
        if (found) {
            message.append("\r\n");
            AppendFileLine(message, line);
            if (message.size() > kLongestText)
                return std::unexpected(Failure{"read", "", "Its message is longer than 64 MiB"});
            continue;
        }
        const size_t start = matcher.ValueStart(line);
        if (start != std::string_view::npos) {
            AppendFileLine(message, line.substr(start));
            found = true;
        }
    }
}

namespace {

// The bytes of `raw` appended to `out` with every line break as CR LF: an LF goes in after each
// CR that no LF follows. `raw` is whole lines, each with its break, and perhaps a last one
// without, so a CR that is its last byte is a break of its own. 16 bytes at a time where the
// processor compares so: a block without a lone CR is copied as it is, a block of lone CRs
// alone becomes CR LF pairs, and only a block that mixes them goes byte by byte.
void AppendWithCrLf(std::string& out, std::string_view raw)
{
    const size_t old = out.size();
    out.resize_and_overwrite(old + 2 * raw.size(), [&](char* buffer, size_t) {
        const char* from = raw.data();
        const size_t n = raw.size();
        char* to = buffer + old;
        size_t i = 0;
#if defined(BRIEFLET_SCAN_SSE2)
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i pairs = _mm_set1_epi16(static_cast<short>('\r' | '\n' << 8));
        for (; i + 16 < n; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 1));
            const unsigned lone = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)) &
                                                        ~_mm_movemask_epi8(_mm_cmpeq_epi8(next, lf)));
            if (lone == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
                to += 16;
            } else if (lone == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to), pairs);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), pairs);
                to += 32;
            } else {
                for (size_t k = 0; k < 16; ++k) {
                    to[0] = from[i + k];
                    to[1] = '\n';
                    to += 1 + ((lone >> k) & 1);
                }
            }
        }
#endif
        for (; i < n; ++i) {
            *to++ = from[i];
            if (from[i] == '\r' && (i + 1 == n || from[i + 1] != '\n'))
                *to++ = '\n';
        }
        return static_cast<size_t>(to - buffer);
    });
}

// The lines of `text`, decoded each as DecodeFileLine decodes it and joined by CR LF, appended to
// `out`. What reads as itself (LengthDecodedAsIs) goes across whole; a line that does not is the
// one that holds the first byte that does not, and it is decoded alone.
void AppendLinesJoined(std::string& out, std::string_view text)
{
    const size_t n = text.size();
    size_t at = 0;  // the start of a line
    while (at < n) {
        const size_t asIs = at + LengthDecodedAsIs(text.substr(at));
        if (asIs == n) {
            AppendWithCrLf(out, text.substr(at));
            break;
        }
        // That line starts after the last break before the byte (an LF after its CR belongs to
        // the break; the byte itself is no LF, which reads as itself).
        size_t start = asIs;
        while (start > at && text[start - 1] != '\r')
            --start;
        if (start > at && text[start] == '\n')
            ++start;
        AppendWithCrLf(out, text.substr(at, start - at));
        const size_t cr = text.find('\r', asIs);
        AppendFileLine(out, text.substr(start, (cr == std::string_view::npos ? n : cr) - start));
        if (cr == std::string_view::npos)
            break;
        out.append("\r\n");
        at = cr + 1;
        if (at < n && text[at] == '\n')
            ++at;
    }
    // The break that ends the last line joins it to nothing.
    const bool endsWithBreak = n > 0 && (text[n - 1] == '\r' || (n > 1 && text[n - 1] == '\n' && text[n - 2] == '\r'));
    if (endsWithBreak)
        out.resize(out.size() - 2);
}

// Where the value of the first line whose key is the matcher's starts in `bytes`, found as
// LineReader::NextStartingWith finds that line, the lines that their first byte decides passed
// over by the same vector search; npos when no line has that key. No line of `bytes` may be
// longer than kLongestText.
size_t FindValue(std::string_view bytes, const KeyMatcher& matcher)
{
    const char* const p = bytes.data();
    const size_t n = bytes.size();
    size_t at = 0;
    while (at < n) {
        at = PassOverPlainLines(p, at, n, matcher.Starts());
        if (at == n)
            break;
        const auto* cr = static_cast<const char*>(std::memchr(p + at, '\r', n - at));
        const size_t end = cr == nullptr ? n : static_cast<size_t>(cr - p);
        if (const size_t start = matcher.ValueStart(bytes.substr(at, end - at)); start != std::string_view::npos)
            return at + start;
        if (cr == nullptr)
            break;
        at = end + 1;
        if (at < n && p[at] == '\n')
            ++at;
    }
    return std::string_view::npos;
}

// Where the first CR of `text` is that no LF follows, or npos.
size_t FirstLoneCr(std::string_view text)
{
    const size_t n = text.size();
    size_t i = 0;
#if defined(BRIEFLET_SCAN_SSE2)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 < n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 1));
        const unsigned lone = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)) &
                                                    ~_mm_movemask_epi8(_mm_cmpeq_epi8(next, lf)));
        if (lone != 0)
            return i + static_cast<size_t>(std::countr_zero(lone));
    }
#endif
    for (; i < n; ++i) {
        if (text[i] == '\r' && (i + 1 == n || text[i + 1] != '\n'))
            return i;
    }
    return std::string_view::npos;
}

// How many CRs of `text` no LF follows, a CR that is its last byte not counted.
size_t CountLoneCrsButLast(std::string_view text)
{
    const size_t n = text.size();
    size_t count = 0;
    size_t i = 0;
#if defined(BRIEFLET_SCAN_SSE2)
    // Counted in sixteen byte-sized counters (each lone CR's mask byte is -1), added up before
    // any of them can pass 255.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (i + 16 < n) {
        __m128i counts = _mm_setzero_si128();
        for (int round = 0; round < 255 && i + 16 < n; ++round, i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 1));
            counts = _mm_sub_epi8(counts, _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(bytes, cr)));
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; i + 1 < n; ++i)
        count += text[i] == '\r' && text[i + 1] != '\n';
    return count;
}

// The `n` bytes at `from` written so that they end just before `end`, an LF after each CR that no
// LF follows (a CR that is the last byte is left alone), working from the end backwards: the
// bytes may overlap where they are written as long as every byte goes where it was or after.
void SpreadBackWithCrLf(const char* from, size_t n, char* end)
{
    char* to = end;
    char following = '\n';  // what comes after the byte at hand, the end counting as an LF
    size_t i = n;
    // The last byte, then single bytes until whole blocks of 16 remain before them.
    while (i > 0 && (i == n || i % 16 != 0)) {
        const char c = from[--i];
        if (c == '\r' && following != '\n')
            *--to = '\n';
        *--to = c;
        following = c;
    }
#if defined(BRIEFLET_SCAN_SSE2)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i pairs = _mm_set1_epi16(static_cast<short>('\r' | '\n' << 8));
    // The byte after each block is the one before it was written, or already in its place
    // unchanged: either way it is read as it was.
    for (; i >= 16; i -= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i - 16));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i - 15));
        const unsigned lone = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)) &
                                                    ~_mm_movemask_epi8(_mm_cmpeq_epi8(next, lf)));
        if (lone == 0) {
            to -= 16;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
        } else if (lone == 0xFFFF) {
            to -= 32;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), pairs);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), pairs);
        } else {
            alignas(16) char block[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(block), bytes);
            for (int k = 15; k >= 0; --k) {
                if ((lone >> k) & 1)
                    *--to = '\n';
                *--to = block[k];
            }
        }
    }
#endif
    while (i > 0) {
        const char c = from[--i];
        if (c == '\r' && from[i + 1] != '\n')
            *--to = '\n';
        *--to = c;
    }
}

// ReadWholeMessageIn over bytes all in memory, in one pass over the message's bytes into a
// string reserved for the longest text they can make: every byte of a line read as
// Windows-1252 makes at most three of UTF-8, a lone CR two. Pages of it never written take no
// memory; a large one is asked for huge pages, since its first writes are most of its cost.
// Bytes short enough that neither a line nor the message can reach the length limit.
std::string WholeMessageInMemory(std::string_view text)
{
    std::string message;
    message.reserve(3 * text.size());
    AdviseLargeBuffer(message.data(), message.capacity());
    AppendLinesJoined(message, text);
    return message;
}

// Bytes short enough for the one pass: neither a line nor the message can reach the limit. A
// drop file (at most 16 MiB) always is; anything longer is read line by line, where the limits
// are checked.
bool ReadInOnePass(std::string_view bytes)
{
    return bytes.size() <= kLongestText / 3;
}

Result<std::pair<std::string, std::string>> FromAndTo(std::string_view bytes)
{
    MemorySource fromSource(bytes);
    auto from = LookupFieldIn("From", fromSource);
    if (!from)
        return std::unexpected(from.error());
    MemorySource toSource(bytes);
    auto to = LookupFieldIn("To", toSource);
    if (!to)
        return std::unexpected(to.error());
    return std::pair{std::move(*from), std::move(*to)};
}

} // namespace

Result<PendingMessage> PendingMessageIn(std::string_view bytes)
{
    auto fields = FromAndTo(bytes);
    if (!fields)
        return std::unexpected(fields.error());
    auto& [from, to] = *fields;
    if (ReadInOnePass(bytes)) {
        const size_t start = FindValue(bytes, KeyMatcher("Message"));
        std::string message = start == std::string_view::npos ? std::string() : WholeMessageInMemory(bytes.substr(start));
        return PendingMessage{std::move(from), std::move(to), std::move(message)};
    }
    MemorySource messageSource(bytes);
    auto message = ReadWholeMessageIn(messageSource);
    if (!message)
        return std::unexpected(message.error());
    return PendingMessage{std::move(from), std::move(to), std::move(*message)};
}

Result<PendingMessage> PendingMessageInPlace(std::string bytes)
{
    if (!ReadInOnePass(bytes))
        return PendingMessageIn(bytes);
    auto fields = FromAndTo(bytes);
    if (!fields)
        return std::unexpected(fields.error());
    auto& [from, to] = *fields;
    const size_t start = FindValue(bytes, KeyMatcher("Message"));
    if (start == std::string_view::npos)
        return PendingMessage{std::move(from), std::move(to), std::string()};
    const std::string_view text = std::string_view(bytes).substr(start);
    const size_t n = text.size();
    if (LengthDecodedAsIs(text) != n)
        return PendingMessage{std::move(from), std::move(to), WholeMessageInMemory(text)};
    // Each lone CR but a last one gains an LF, which moves what follows it on. A byte of the text
    // then goes to its place in the text plus the lone CRs before it, the text having started
    // `start` bytes in. While there are no more than `start` lone CRs before a byte it goes to
    // where it was or before, so that front part is moved forward piece by piece; from there on
    // every byte goes where it was or after, so the rest is moved back from its end, 16 bytes at
    // a time where the processor compares so. The buffer is grown once when it has no
    // room for the longer text (a drop file is read into one that has). (The composer writes CR
    // LF alone; a lone CR comes from elsewhere.)
    const size_t lones = CountLoneCrsButLast(text);
    const bool endsWithBreak = n > 0 && (text[n - 1] == '\r' || (n > 1 && text.ends_with("\r\n")));
    const size_t length = n + lones - (endsWithBreak ? 2 - (text[n - 1] == '\r') : 0);
    const size_t spread = std::max(start + n, n + lones);
    if (bytes.capacity() < spread)
        bytes.reserve(spread);
    bytes.resize_and_overwrite(spread, [&](char* data, size_t) {
        const std::string_view from(data + start, n);
        // The front part, up to just after its `start`-th lone CR: what is written lands behind
        // what is still to be read, and the part after it is not touched.
        size_t written = 0;
        size_t read = 0;  // in the text
        for (size_t found = 0; found < std::min(start, lones); ++found) {
            const size_t cr = read + FirstLoneCr(from.substr(read));
            std::memmove(data + written, data + start + read, cr + 1 - read);
            written += cr + 1 - read;
            data[written++] = '\n';
            read = cr + 1;
        }
        // The rest, at `written` == `start` + `read` when lone CRs are left in it.
        if (lones > start)
            SpreadBackWithCrLf(data + start + read, n - read, data + n + lones);
        else
            std::memmove(data + written, data + start + read, n - read);
        return length;
    });
    return PendingMessage{std::move(from), std::move(to), std::move(bytes)};
}

std::optional<PendingMessage> PendingMessageStartIn(std::string_view first)
{
    // The lines known to be whole: up to the last CR, and the LF after it if there is one (a CR
    // ends its line whatever follows).
    const size_t lastCr = first.rfind('\r');
    const size_t whole = lastCr == std::string_view::npos ? 0 : lastCr + 1 + (first.substr(lastCr + 1).starts_with('\n'));
    // A lookup's first matching line decides, whatever follows; without one the key may come later.
    const std::string_view lines = first.substr(0, whole);
    if (FindValue(lines, KeyMatcher("From")) == std::string_view::npos ||
        FindValue(lines, KeyMatcher("To")) == std::string_view::npos)
        return std::nullopt;
    const size_t start = FindValue(first, KeyMatcher("Message"));
    if (start == std::string_view::npos)
        return std::nullopt;
    size_t end = std::max(start, whole);
    if (IsAscii(first.substr(end)))
        end = first.size();
    auto fields = FromAndTo(lines);
    if (!fields)
        return std::nullopt;
    std::string text = WholeMessageInMemory(first.substr(start, end - start));
    if (!IsMessageWaiting(text))
        return std::nullopt;
    return PendingMessage{std::move(fields->first), std::move(fields->second), std::move(text)};
}

// Nothing but spaces, CRs and LFs is the rule; 16 bytes at a time where the processor compares so.
bool IsMessageWaiting(std::string_view message)
{
    size_t i = 0;
#if defined(BRIEFLET_SCAN_SSE2)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= message.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(message.data() + i));
        const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(bytes, space),
                                           _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        if (_mm_movemask_epi8(blank) != 0xFFFF)
            return true;
    }
#endif
    return message.find_first_not_of(" \r\n", i) != std::string_view::npos;
}
