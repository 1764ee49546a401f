#pragma once
// Putting a long text into a message box without making the window wait for it.
//
// QPlainTextEdit keeps one block (with its layout) per line and lays out a block whole when any of
// it is shown, so a text of millions of short lines costs gigabytes, and one line of a million
// letters minutes. A text given to `FillTextBox` is therefore put in as blocks of bounded size:
//   - the lines after the first `kLinesKeptApart` are grouped, up to `kBlockLines` lines or
//     `kBlockChars` characters to a block, joined by line separators (U+2028): shown, copied and
//     saved as the line breaks they are;
//   - a line longer than `kBlockChars` is cut into blocks at a space where one is near, otherwise
//     anywhere (never inside a surrogate pair). These cuts are no line breaks: the box remembers
//     them, and `BoxText` leaves them out, however the text was edited since. A text with such a
//     line without spaces is wrapped anywhere, which is how it would wrap anyway, without Qt
//     looking for a word boundary in thousands of letters.
// The first screenful goes in at once (the text is even decoded piece by piece); the rest follows
// in slices of a few milliseconds each once the box has been painted, so the window appears as
// fast as with a short text and stays responsive meanwhile. `FinishFill` puts in whatever is still
// missing at once: every command that uses the text calls it first, and so does the box itself at
// the user's first key, click, drop or context menu in it.

#include <QPlainTextEdit>
#include <QString>

#include <string_view>

class QMimeData;

inline constexpr qsizetype kLinesKeptApart = 4096;
inline constexpr qsizetype kBlockLines = 1024;
inline constexpr qsizetype kBlockChars = 1024;

// Replaces the box's text with `utf8` (UTF-8, read as QString::fromUtf8 reads it), where each LF, CR,
// CR LF and paragraph separator ends a line, as QPlainTextEdit::setPlainText reads them; the undo
// history starts afresh. A short text is put in whole, exactly as setPlainText would. The bytes
// are not copied: they must stay as they are until the fill has ended or the box is gone.
void FillTextBox(QPlainTextEdit* box, std::string_view utf8);

// Inserts `text` at the box's cursor (in place of its selection), as a paste does, in the same
// blocks as FillTextBox: as much as goes in within one slice at once, the rest in slices that
// leave the event loop free between them, the box's cursor after what is in so far. The insertion
// is one step of the undo history. What reads the box's text (BoxText), FinishFill and the user's
// first key, click, drop or context menu in the box put in the rest first.
void InsertIntoTextBox(QPlainTextEdit* box, const QString& text);

// A message box whose pastes and drops go in as FillTextBox puts a text in.
class MessageTextBox : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
};

// Whether a fill of the box is still going on.
bool IsFilling(const QPlainTextEdit& box);

// Puts in at once what a fill still holds back.
void FinishFill(QPlainTextEdit* box);

// The box's whole text, finished fill included, as toRawText() gives it (blocks end with U+2029,
// lines inside a block with U+2028) but without the cuts made in long lines.
QString BoxText(const QPlainTextEdit& box);
