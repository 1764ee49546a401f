#pragma once
// A Win32 multi-line EDIT given a long text without making the window wait for it: the text goes
// in as the blocks that TextBlocks cuts (common/TextBlocks.h), the first screenful at once and the
// rest by EM_REPLACESEL in slices from a timer once the window is up (docs/long-messages.md).
// `Finish` puts in whatever is still missing: every command that uses the text calls it first,
// and so does the first key or click in the box.

#include "TextBlocks.h"

#include <optional>
#include <string>
#include <string_view>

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
    // until the fill has ended.
    void Start(HWND box, std::string_view utf8);
    // Lets the rest follow, from `owner`'s timer (its WM_TIMER with kTimer calls Slice): call it
    // once the window is shown, so that the first paint comes first.
    void Resume(HWND owner);
    // One slice: the next blocks, a bounded number of characters.
    void Slice();
    // Puts in the rest at once.
    void Finish();
    bool Filling() const { return blocks_.has_value(); }

private:
    bool PutBlocks(size_t characters);
    void Stop();

    HWND box_ = nullptr;
    HWND owner_ = nullptr;
    std::optional<TextBlocks> blocks_;
};

// The box's whole text (UTF-8) without the soft line breaks (CR CR LF) that a fill's cuts made.
std::string EditText(HWND box);
