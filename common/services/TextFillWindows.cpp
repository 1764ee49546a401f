#include "TextFillWindows.h"

#include "ServicesWin32.h"
#include "WideText.h"

#include <richedit.h>

#include <algorithm>
#include <string>

namespace {

// What goes in before the window is first shown, and in one EM_REPLACESEL after: more than the
// box can show; small enough that the box lays it out in a few milliseconds.
constexpr size_t kFirstScreenfulChars = 2 * kBlockChars;
// A slice is sized from the one before it so that it takes about this long: well inside the
// longest turn the event loop may take (100 ms), and long enough that the text goes in quickly.
constexpr double kSliceSeconds = 0.040;
constexpr size_t kFirstSliceChars = 16 * 1024;
constexpr size_t kSmallestSliceChars = 4 * 1024;
constexpr size_t kLargestSliceChars = 1024 * 1024;
// RichEdit's cost for one EM_REPLACESEL grows faster than the number of empty lines it holds
// (under Wine 1024 take 20 ms, 4096 300 ms and 16384 5 s), so no insertion holds more lines than
// this, whatever their length.
constexpr size_t kSliceLines = 1024;

// The EDIT's own line break, and its own soft line break, which it shows as the end of a wrapped
// line: a cut in a long line is one, and Text leaves it out. No message text holds CR CR LF,
// because every CR in it is followed by LF.
constexpr std::u16string_view kEditLineBreak = u"\r\n";
constexpr std::u16string_view kEditSoftBreak = u"\r\r\n";
// RichEdit keeps each line break as one CR; a cut is one too, and the fill notes where.
constexpr std::u16string_view kRichLineBreak = u"\r";
// RichEdit lays out and keeps a paragraph's glyphs again for each row it wraps into (under Wine
// a 1024-character paragraph takes some 370 bytes a character, one of 128 under 100), so a line
// long enough to be cut goes in as paragraphs of at most this many characters.
constexpr size_t kRichPieceChars = 128;

bool IsRichEdit(HWND box)
{
    // Class names are compared without case: Wine registers "RichEdit50W".
    wchar_t name[32] = {};
    GetClassNameW(box, name, static_cast<int>(std::size(name)));
    return CompareStringOrdinal(name, -1, L"RICHEDIT50W", -1, TRUE) == CSTR_EQUAL;
}

double Seconds()
{
    static const LONGLONG frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return value.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency);
}

// Appends `text` at position `end` (the end of the box), as the program's own change: no undo
// step, the box's modified flag, and the user's selection and scroll position as they were.
void AppendToBox(HWND box, size_t end, const std::u16string& text)
{
    DWORD start = 0;
    DWORD last = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&last));
    const LRESULT modified = SendMessageW(box, EM_GETMODIFY, 0, 0);
    const LRESULT firstLine = SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0);
    SendMessageW(box, WM_SETREDRAW, FALSE, 0);
    SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
    SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(box, EM_SETSEL, start, last);
    SendMessageW(box, EM_LINESCROLL, 0, firstLine - SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0));
    SendMessageW(box, EM_SETMODIFY, static_cast<WPARAM>(modified), 0);
    SendMessageW(box, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(box, nullptr, TRUE);
}

// RichEdit's text as it holds it: one CR for each line break.
std::wstring RichText(HWND box)
{
    GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, 1200};
    const LRESULT characters = SendMessageW(box, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    if (characters <= 0)
        return {};
    std::wstring text(static_cast<size_t>(characters) + 1, L'\0');
    GETTEXTEX get{};
    get.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    get.flags = GT_DEFAULT;
    get.codepage = 1200;
    const LRESULT copied = SendMessageW(box, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                                        reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(copied, 0)));
    return text;
}

// Appends `piece` of a line that was cut to `text`, for RichEdit: in paragraphs of at most
// kRichPieceChars characters, each after the last space or tab in it where there is one (never
// between the halves of a surrogate pair), the cuts noted in `cuts` as positions from `at`.
void AppendCutLine(std::u16string& text, std::u16string_view piece, size_t at, std::vector<size_t>& cuts)
{
    while (piece.size() > kRichPieceChars) {
        size_t end = piece.find_last_of(u" \t", kRichPieceChars - 1);
        end = end == std::u16string_view::npos || end == 0 ? kRichPieceChars : end + 1;
        if (end == kRichPieceChars && piece[end - 1] >= 0xD800 && piece[end - 1] < 0xDC00)
            --end;
        text += piece.substr(0, end);
        cuts.push_back(at + text.size());
        text += kRichLineBreak;
        piece.remove_prefix(end);
    }
    text += piece;
}

// The box's text for the next blocks of `blocks`, about `characters` characters and at most
// `lineLimit` lines (RichEdit: paragraphs), to go in at position `at`; for RichEdit, notes where
// its cuts go in `cuts`. `cutLine` says whether the last block taken ended inside a line.
std::u16string NextText(TextBlocks& blocks, size_t characters, size_t lineLimit, bool rich, size_t at,
                        std::vector<size_t>& cuts, bool& cutLine)
{
    std::u16string text;
    size_t lines = 0;
    while (!blocks.AtEnd() && text.size() < characters && lines < lineLimit) {
        const TextBlock block = blocks.Next();
        const size_t from = text.size();
        const bool cut = block.end == BlockEnd::Cut;
        if (rich && (cut || cutLine))
            AppendCutLine(text, block.text, at, cuts);
        else
            text += block.text;
        cutLine = cut;
        if (rich) {
            // A lone LF inside a line would be a line break to RichEdit as well; it is put in as
            // the CR that RichEdit would make of it, so that every break is one character.
            std::replace(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), u'\n', u'\r');
            lines += static_cast<size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), u'\r')) + 1;
            if (cut)
                cuts.push_back(at + text.size());
            if (block.end != BlockEnd::TextEnd)
                text += kRichLineBreak;
            continue;
        }
        lines += static_cast<size_t>(std::count(block.text.begin(), block.text.end(), u'\r')) + 1;
        if (block.end == BlockEnd::LineBreak) {
            text += kEditLineBreak;
        } else if (block.end == BlockEnd::Cut) {
            text += kEditSoftBreak;
        }
    }
    return text;
}

// Where the cuts `cuts` of the text `filled` lie in `held`, the same text after the user's
// changes: before the first change and after the last one they are found again; between, where
// the user changed the text, they are left as line breaks, which loses nothing.
std::vector<size_t> CutsAfterChanges(const std::u16string& filled, const std::vector<size_t>& cuts,
                                     const std::wstring& held)
{
    const size_t shorter = std::min(filled.size(), held.size());
    size_t front = 0;
    while (front < shorter && filled[front] == static_cast<char16_t>(held[front]))
        ++front;
    size_t back = 0;
    while (back < shorter - front
           && filled[filled.size() - 1 - back] == static_cast<char16_t>(held[held.size() - 1 - back]))
        ++back;
    std::vector<size_t> found;
    for (const size_t cut : cuts) {
        if (cut < front)
            found.push_back(cut);
        else if (cut >= filled.size() - back)
            found.push_back(cut - filled.size() + held.size());
    }
    return found;
}

} // namespace

void EditFill::Start(HWND box, std::string_view utf8)
{
    Stop();
    box_ = box;
    utf8_ = utf8;
    rich_ = IsRichEdit(box);
    blocks_.emplace(utf8, rich_ ? kRichLineBreak : kEditLineBreak);
    length_ = 0;
    sliceChars_ = kFirstSliceChars;
    cuts_.clear();
    cutLine_ = false;
    SetWindowTextW(box_, L"");
    PutBlocks(kFirstScreenfulChars, kSliceLines);
}

void EditFill::Resume(HWND owner)
{
    if (!blocks_)
        return;
    owner_ = owner;
    SetTimer(owner_, kTimer, USER_TIMER_MINIMUM, nullptr);
}

void EditFill::Slice()
{
    if (!blocks_)
        return;
    const double started = Seconds();
    if (PutBlocks(sliceChars_, kSliceLines))
        return;
    // The next slice in proportion: at most twice this one, so that one fast turn does not swing
    // it far, and at once much smaller after a slow one.
    const double took = std::max(Seconds() - started, 0.001);
    const double scale = std::clamp(kSliceSeconds / took, 0.1, 2.0);
    sliceChars_ = std::clamp(static_cast<size_t>(static_cast<double>(sliceChars_) * scale), kSmallestSliceChars,
                             kLargestSliceChars);
}

void EditFill::Finish()
{
    // The EDIT's cost for an insertion is mostly a walk over every line it already holds, so the
    // rest goes into it at once; RichEdit's grows with the lines of the insertion itself.
    while (blocks_ && !PutBlocks(SIZE_MAX, rich_ ? kSliceLines : SIZE_MAX)) {
    }
}

// Puts in blocks of about `characters` characters in all; true when the text is all in.
bool EditFill::PutBlocks(size_t characters, size_t lineLimit)
{
    const std::u16string text = NextText(*blocks_, characters, lineLimit, rich_, length_, cuts_, cutLine_);
    AppendToBox(box_, length_, text);
    length_ += text.size();
    if (!blocks_->AtEnd())
        return false;
    Stop();
    return true;
}

void EditFill::Stop()
{
    if (owner_ != nullptr)
        KillTimer(owner_, kTimer);
    owner_ = nullptr;
    blocks_.reset();
}

std::string EditFill::Text() const
{
    if (!rich_) {
        // In one pass: erasing each soft break in place would move the rest of the text every time.
        const std::string text = ControlText(box_);
        std::string out;
        out.reserve(text.size());
        std::string::size_type start = 0;
        for (std::string::size_type at; (at = text.find("\r\r\n", start)) != std::string::npos; start = at + 3)
            out.append(text, start, at - start);
        out.append(text, start);
        return out;
    }
    // The fill's cuts are where it noted them as long as the user has not changed the text; after
    // a change, they are found again in the text as the fill left it.
    const std::wstring held = RichText(box_);
    std::vector<size_t> cuts = cuts_;
    if (!Filling() && !cuts_.empty() && SendMessageW(box_, EM_GETMODIFY, 0, 0) != 0) {
        TextBlocks blocks(utf8_, kRichLineBreak);
        std::u16string filled;
        std::vector<size_t> again;
        bool cutLine = false;
        while (!blocks.AtEnd())
            filled += NextText(blocks, SIZE_MAX, SIZE_MAX, true, filled.size(), again, cutLine);
        cuts = CutsAfterChanges(filled, cuts_, held);
    }
    std::wstring text;
    text.reserve(held.size() + held.size() / 16);
    auto cut = cuts.begin();
    for (size_t i = 0; i < held.size(); ++i) {
        if (held[i] != L'\r') {
            text += held[i];
            continue;
        }
        while (cut != cuts.end() && *cut < i)
            ++cut;
        if (cut != cuts.end() && *cut == i)
            continue;
        text += L"\r\n";
    }
    return Utf8FromWide(text);
}
