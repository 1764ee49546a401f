#include "TextFillQt.h"

#include "TextBlocks.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// How long one slice of a fill may hold the event loop.
constexpr qint64 sliceMilliseconds = 8;
// What goes in before the window is first shown: more than the box can show, in lines and in
// characters (a long line's blocks, each wrapped over many lines).
constexpr qsizetype firstScreenfulLines = 64;
constexpr qsizetype firstScreenfulChars = 2 * kBlockChars;
// Lines inside a block are joined by line separators, which the box shows, copies and saves as
// the line breaks they are.
constexpr std::u16string_view blockLineBreak = u"\u2028";

// What a box remembers of its text: the fill still going on, and the cuts made in long lines.
class TextFill final : public QObject {
public:
    explicit TextFill(QPlainTextEdit* box) : QObject(box), box_(box)
    {
        setObjectName(QStringLiteral("textFill"));
        connect(box->document(), &QTextDocument::contentsChanged, this, [this] {
            if (!cuts_.empty())
                QTimer::singleShot(0, this, &TextFill::DropUndoneCuts);
        });
    }

    static TextFill* Of(const QPlainTextEdit& box)
    {
        return box.findChild<TextFill*>(QStringLiteral("textFill"), Qt::FindDirectChildrenOnly);
    }
    static TextFill* For(QPlainTextEdit* box)
    {
        TextFill* fill = Of(*box);
        return fill ? fill : new TextFill(box);
    }

    void Start(std::string_view utf8)
    {
        Stop();
        cuts_.clear();
        newCuts_.clear();
        if (utf8.size() <= kBlockChars) {
            // Short enough to go in at once, and to need no block of its own making.
            box_->setPlainText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
            return;
        }
        blocks_.emplace(utf8, blockLineBreak);
        QTextDocument* document = box_->document();
        document->setUndoRedoEnabled(false);
        document->clear();
        end_ = QTextCursor(document);
        // The first screenful now, the rest once the box has been painted.
        Put([lines = qsizetype{0}, chars = qsizetype{0}](const QString& block) mutable {
            lines += block.count(QChar::LineSeparator) + 1;
            chars += block.size();
            return lines < firstScreenfulLines && chars < firstScreenfulChars;
        });
        box_->moveCursor(QTextCursor::Start);
        Continue(State::AwaitingPaint);
    }

    void Insert(const QString& text)
    {
        FinishNow();
        pasted_ = text;  // shared, not copied: the blocks read it where it is
        blocks_.emplace(std::u16string_view(reinterpret_cast<const char16_t*>(pasted_.utf16()),
                                            static_cast<size_t>(pasted_.size())),
                        blockLineBreak);
        end_ = box_->textCursor();
        // A slice now, in place of the selection if there is one; the box's cursor then stays where
        // the text goes in, and what follows pushes it along. The later slices join the same step
        // of the undo history.
        PutSlice();
        box_->setTextCursor(end_);
        Continue(State::Pasting);
        if (state_ == State::Pasting)
            QueueSlice();
    }

    bool Filling() const { return state_ != State::Idle; }

    void FinishNow()
    {
        if (state_ == State::Idle)
            return;
        Put([](const QString&) { return true; });
        Done();
    }

    // The raw text from `from` to `to` (document positions), or all of it, without the cuts;
    // `anyCut` tells whether there was one.
    QString Text(int from = 0, int to = -1, bool* anyCut = nullptr) const
    {
        const QString whole = box_->document()->toRawText();
        if (to < 0 || to > whole.size())
            to = static_cast<int>(whole.size());
        const QStringView raw = QStringView(whole).mid(from, to - from);
        const std::vector<int> at = CutsIn(raw, from);
        if (anyCut)
            *anyCut = !at.empty();
        if (at.empty())
            return raw.size() == whole.size() ? whole : raw.toString();  // the whole shared, not copied
        QString text;
        text.reserve(raw.size() - static_cast<qsizetype>(at.size()));
        qsizetype start = 0;
        for (const int p : at) {
            text += raw.mid(start, p - start);
            start = p + 1;
        }
        text += raw.mid(start);
        return text;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (state_ == State::Idle)
            return false;
        switch (event->type()) {
        case QEvent::Paint:
            // Once the box shows its first screenful, the rest follows bit by bit.
            if (watched == box_->viewport() && state_ == State::AwaitingPaint) {
                state_ = State::Filling;
                QueueSlice();
            }
            break;
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
            // Whatever the user does in the box, it does on the whole text.
            FinishNow();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Where the text stands: all in, its first screenful in and the box not yet painted, or the
    // rest going in slice by slice (a paste's slices joining the step of the undo history that
    // its first began).
    enum class State { Idle, AwaitingPaint, Filling, Pasting };

    // Goes on in `next` while blocks are left, else ends the fill.
    void Continue(State next)
    {
        if (blocks_->AtEnd()) {
            Done();
            return;
        }
        state_ = next;
        box_->viewport()->installEventFilter(this);
        box_->installEventFilter(this);
    }

    void QueueSlice() { QTimer::singleShot(0, this, &TextFill::Slice); }

    // Puts in blocks for a slice's time.
    void PutSlice()
    {
        QElapsedTimer clock;
        clock.start();
        Put([&clock](const QString&) { return clock.elapsed() < sliceMilliseconds; });
    }

    // Puts in blocks while `more` says so (given each block).
    template <class More>
    void Put(More more)
    {
        if (state_ == State::Pasting)
            end_.joinPreviousEditBlock();
        else
            end_.beginEditBlock();
        while (!blocks_->AtEnd()) {
            const TextBlock block = blocks_->Next();
            if (previous_) {
                const int separator = end_.position();
                end_.insertBlock();
                if (*previous_ == BlockEnd::Cut)
                    newCuts_.push_back(separator);
            }
            const QString text = QString::fromStdU16String(block.text);
            end_.insertText(text);
            previous_ = block.end;
            if (!more(text))
                break;
        }
        end_.endEditBlock();
        if (blocks_->Unbroken() && box_->wordWrapMode() != QTextOption::WrapAnywhere)
            box_->setWordWrapMode(QTextOption::WrapAnywhere);
    }

    void Slice()
    {
        if (state_ != State::Filling && state_ != State::Pasting)
            return;
        PutSlice();
        if (blocks_->AtEnd()) {
            Done();
            return;
        }
        QueueSlice();
    }

    // A cut's place is noted as a number while text goes in behind it (newCuts_), and gets its
    // cursor once the text is in: Qt moves every cursor of the document at each insertion, so
    // cursors made as the text went in would make a long line's insertion take time with the
    // square of its length.
    void KeepCuts()
    {
        if (newCuts_.empty())
            return;
        // Inside an edit block a cursor placed does not lay out its block to learn its x.
        QTextCursor editing(box_->document());
        editing.beginEditBlock();
        const int step = box_->document()->availableUndoSteps();
        for (const int separator : newCuts_) {
            QTextCursor cut(box_->document());
            cut.setPosition(separator);
            cuts_.push_back({cut, step});
        }
        editing.endEditBlock();
        newCuts_.clear();
    }

    // The positions in `raw` (which starts at document position `from`) of the separators that
    // cuts still stand on, in order, each once.
    std::vector<int> CutsIn(QStringView raw, int from) const
    {
        std::vector<int> at;
        const int steps = box_->document()->availableUndoSteps();
        for (const Cut& cut : cuts_) {
            if (cut.step > steps)
                continue;  // undone (see DropUndoneCuts)
            const int p = cut.cursor.position() - from;
            if (p >= 0 && p < raw.size() && raw.at(p) == QChar::ParagraphSeparator)
                at.push_back(p);
        }
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
        return at;
    }

    // A cut belongs to the step of the undo history that put its text in. Once that step is
    // undone, its cursor stands wherever the text was taken out, perhaps on a line break of the
    // user's, so the cut goes; so does the step's redo, which would bring the text back without it.
    void DropUndoneCuts()
    {
        QTextDocument* document = box_->document();
        const int steps = document->availableUndoSteps();
        if (std::erase_if(cuts_, [steps](const Cut& cut) { return cut.step > steps; }) > 0)
            document->clearUndoRedoStacks(QTextDocument::RedoStack);
    }

    void Done()
    {
        KeepCuts();
        const bool pasted = state_ == State::Pasting;
        Stop();
        box_->document()->setUndoRedoEnabled(true);
        if (pasted)
            box_->ensureCursorVisible();
    }

    void Stop()
    {
        box_->viewport()->removeEventFilter(this);
        box_->removeEventFilter(this);
        blocks_.reset();
        pasted_.clear();
        end_ = QTextCursor();
        previous_.reset();
        state_ = State::Idle;
    }

    QPlainTextEdit* box_;
    State state_ = State::Idle;
    std::optional<TextBlocks> blocks_;  // what is still to go in, while the state is not Idle
    QString pasted_;                    // the text a paste's blocks read
    QTextCursor end_;                   // where the next block goes in
    std::optional<BlockEnd> previous_;  // how the block put in last ended, none before the first
    struct Cut {
        QTextCursor cursor;  // on the block separator the cut made
        int step;            // the undo steps there were once its text was in
    };
    std::vector<Cut> cuts_;
    std::vector<int> newCuts_;
};

} // namespace

void FillTextBox(QPlainTextEdit* box, std::string_view utf8)
{
    TextFill::For(box)->Start(utf8);
}

void InsertIntoTextBox(QPlainTextEdit* box, const QString& text)
{
    TextFill::For(box)->Insert(text);
}

void MessageTextBox::insertFromMimeData(const QMimeData* source)
{
    // A short text goes in as always; a long one in blocks of bounded size.
    if (isReadOnly() || !source->hasText() || static_cast<size_t>(source->text().size()) <= kBlockChars) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    InsertIntoTextBox(this, source->text());
    ensureCursorVisible();
}

// A copy or a drag of a selection across a cut carries the text without it, as plain text.
QMimeData* MessageTextBox::createMimeDataFromSelection() const
{
    const TextFill* fill = TextFill::Of(*this);
    const QTextCursor selection = textCursor();
    bool anyCut = false;
    QString text;
    if (fill)
        text = fill->Text(selection.selectionStart(), selection.selectionEnd(), &anyCut);
    if (!anyCut)
        return QPlainTextEdit::createMimeDataFromSelection();
    // As a copy of plain text reads: line and paragraph separators as LF, no-break spaces plain.
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::Nbsp, u' ');
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

bool IsFilling(const QPlainTextEdit& box)
{
    const TextFill* fill = TextFill::Of(box);
    return fill && fill->Filling();
}

void FinishFill(QPlainTextEdit* box)
{
    if (TextFill* fill = TextFill::Of(*box))
        fill->FinishNow();
}

QString BoxText(const QPlainTextEdit& box)
{
    TextFill* fill = TextFill::Of(box);
    if (!fill)
        return box.document()->toRawText();
    fill->FinishNow();
    return fill->Text();
}
