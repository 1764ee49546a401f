#pragma once
// A Win32 multi-line box (RichEdit in plain-text mode, or the EDIT) given a long text without
// making the window wait for it: the text goes in as the blocks that TextBlocks cuts
// (common/TextBlocks.h), the first screenful at once and the rest by EM_REPLACESEL in slices from
// a timer once the window is up, each slice sized so that it keeps a turn of the event loop short
// (docs/long-messages.md). `Finish` puts in whatever is still missing: every command that uses
// the text calls it first, and so does the first key or click in the box.

#include "TextBlocks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

class EditFill {
public:
    // The timer of `owner` that the slices come from.
    static constexpr UINT_PTR kTimer = 0xB71F;

    // Replaces the text of `box` with `utf8` (UTF-8, CR LF between lines): the first screenful
    // now, the rest once Resume is called. The bytes are not copied: they must stay as they are
    // while the box is in use (Text reads them again after the user has changed the text).
    void Start(HWND box, std::string_view utf8);
    // Lets the rest follow, from `owner`'s timer (its WM_TIMER with kTimer calls Slice): call it
    // once the window is shown, so that the first paint comes first.
    void Resume(HWND owner);
    // One slice: the next blocks, as many characters as fit in a short turn.
    void Slice();
    // Puts in the rest at once.
    void Finish();
    bool Filling() const { return blocks_.has_value(); }

    // The box's whole text as it stands (UTF-8, CR LF between lines), without the line breaks the
    // fill made where it cut a long line.
    std::string Text() const;

private:
    bool PutBlocks(size_t characters, size_t lineLimit);
    void Stop();

    HWND box_ = nullptr;
    HWND owner_ = nullptr;
    std::string_view utf8_;
    bool rich_ = false;                // RichEdit: every line break is one CR, a cut one as well
    std::optional<TextBlocks> blocks_;
    size_t length_ = 0;                // characters put in so far
    size_t sliceChars_ = 0;            // the size of the next slice
    std::vector<size_t> cuts_;         // RichEdit: where the fill's own breaks are, in order
    bool cutLine_ = false;             // the last block put in ended inside a line
};
