#pragma once
// Qt's message boxes given a long text without making the window wait for it: the text goes in as
// the blocks of bounded length that TextBlocks cuts (common/TextBlocks.h), the first screenful at
// once and the rest in slices after the box's first paint; the cuts in long lines are remembered
// and never reach the text read back (docs/long-messages.md). `FinishFill` puts in whatever is
// still missing: every command that uses the text calls it first, and so does the box itself at
// the user's first key, click, drop or context menu in it.

#include <QPlainTextEdit>
#include <QString>

#include <string_view>

class QMimeData;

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
