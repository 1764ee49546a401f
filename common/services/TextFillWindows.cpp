#include "TextFillWindows.h"

#include "ServicesWindows.h"

#include <string>

namespace {

// What goes in before the window is first shown, and in one EM_REPLACESEL after: more than the
// box can show; small enough that the EDIT lays it out in a few milliseconds.
constexpr size_t kFirstScreenfulChars = 2 * kBlockChars;
// What one slice puts in with one EM_REPLACESEL. Each costs the EDIT time that grows with the
// text it already holds (docs/long-messages.md), so fewer, larger slices put a long text in
// sooner and smaller ones keep the turns of the event loop shorter.
constexpr size_t kSliceChars = 32 * 1024;

// Lines inside a block, and blocks that end at a line break, are joined as the EDIT's own lines.
constexpr std::u16string_view kLineBreak = u"\r\n";
// A cut in a long line is the EDIT's own soft line break, which it shows as the end of a wrapped
// line and which EditText leaves out.
constexpr std::u16string_view kSoftBreak = u"\r\r\n";

// Appends `text` at the end of the box, as the program's own change: no undo step, and the user's
// selection and scroll position as they were.
void AppendToBox(HWND box, const std::u16string& text)
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const LRESULT firstLine = SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0);
    SendMessageW(box, WM_SETREDRAW, FALSE, 0);
    const LRESULT length = GetWindowTextLengthW(box);
    SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(length), static_cast<LPARAM>(length));
    SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(box, EM_SETSEL, start, end);
    SendMessageW(box, EM_LINESCROLL, 0, firstLine - SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0));
    SendMessageW(box, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(box, nullptr, TRUE);
}

} // namespace

void EditFill::Start(HWND box, std::string_view utf8)
{
    Stop();
    box_ = box;
    blocks_.emplace(utf8, kLineBreak);
    SetWindowTextW(box_, L"");
    PutBlocks(kFirstScreenfulChars);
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
    if (blocks_)
        PutBlocks(kSliceChars);
}

void EditFill::Finish()
{
    while (blocks_ && !PutBlocks(SIZE_MAX)) {
    }
}

// Puts in blocks of about `characters` characters in all; true when the text is all in.
bool EditFill::PutBlocks(size_t characters)
{
    std::u16string text;
    while (!blocks_->AtEnd() && text.size() < characters) {
        const TextBlock block = blocks_->Next();
        text += block.text;
        if (block.end == BlockEnd::LineBreak)
            text += kLineBreak;
        else if (block.end == BlockEnd::Cut)
            text += kSoftBreak;
    }
    AppendToBox(box_, text);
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

std::string EditText(HWND box)
{
    // In one pass: erasing each soft break in place would move the rest of the text every time.
    const std::string text = ControlText(box);
    std::string out;
    out.reserve(text.size());
    std::string::size_type start = 0;
    for (std::string::size_type at; (at = text.find("\r\r\n", start)) != std::string::npos; start = at + 3)
        out.append(text, start, at - start);
    out.append(text, start);
    return out;
}
