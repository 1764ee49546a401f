#include "TextFill.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// How long one slice of a fill may hold the event loop.
constexpr qint64 sliceMilliseconds = 8;
// A cut in a long line goes after a space found this far back from the block's end, if any.
constexpr qsizetype spaceLookBack = 256;
// What goes in before the window is first shown: more than the box can show, in lines and in
// characters (a long line's blocks, each wrapped over many lines).
constexpr qsizetype firstScreenfulLines = 64;
constexpr qsizetype firstScreenfulChars = 2 * kBlockChars;

bool EndsLine(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// Where a line that goes on past `limit` is cut: after the last space or tab in the stretch
// before it, or at `limit` itself (but not between the halves of a surrogate pair).
qsizetype CutPosition(const QString& text, qsizetype from, qsizetype limit)
{
    for (qsizetype i = limit; i > limit - spaceLookBack && i > from; --i) {
        const char16_t c = text.at(i - 1).unicode();
        if (c == u' ' || c == u'\t')
            return i;
    }
    if (limit > from + 1 && text.at(limit - 1).isHighSurrogate() && text.at(limit).isLowSurrogate())
        return limit - 1;
    return limit;
}

// A text handed out in pieces: each call appends the next piece to `into`, false once none is left.
using TextSource = std::function<bool(QString& into)>;

// Each piece is decoded as it is needed; the first is just enough for a first screenful.
constexpr qsizetype sourcePiece = 256 * 1024;
constexpr qsizetype firstSourcePiece = 16 * 1024;

// UTF-8 bytes, decoded piece by piece.
class Utf8Text {
public:
    explicit Utf8Text(std::string_view bytes) : bytes_(bytes) {}

    bool Next(QString& into)
    {
        if (offset_ >= bytes_.size())
            return false;
        const size_t piece = offset_ == 0 ? firstSourcePiece : sourcePiece;
        const size_t n = std::min(piece, bytes_.size() - offset_);
        into += decoder_(QByteArrayView(bytes_.data() + offset_, static_cast<qsizetype>(n)));
        offset_ += n;
        return true;
    }

private:
    std::string_view bytes_;
    size_t offset_ = 0;
    // As QString::fromUtf8 reads, a byte-order mark at the start included.
    QStringDecoder decoder_{QStringConverter::Utf8};
};

TextSource Utf8Source(const std::shared_ptr<Utf8Text>& text)
{
    return [text](QString& into) { return text->Next(into); };
}

TextSource StringSource(const QString& text)
{
    return [text, offset = qsizetype{0}](QString& into) mutable {
        if (offset >= text.size())
            return false;
        const qsizetype n = std::min(sourcePiece, text.size() - offset);
        into += QStringView(text).mid(offset, n);
        offset += n;
        return true;
    };
}

// The blocks of a text, one after another, as the text is decoded.
class BlockSplitter {
public:
    explicit BlockSplitter(TextSource source) : source_(std::move(source)) {}

    bool AtEnd()
    {
        Ensure(1);
        return done_;
    }

    // The next block's text (lines joined by U+2028), and whether it ends in a cut rather than
    // at a line break. Sets `unbroken` when a cut found no space.
    QString Next(bool& cut, bool& unbroken)
    {
        QString block;
        qsizetype lines = 0;
        cut = false;
        for (;;) {
            // One line, or as much of it as fits; what decides it is decoded by now.
            Ensure(kBlockChars + 2);
            const qsizetype size = text_.size();
            qsizetype end = position_;
            const qsizetype room = kBlockChars - block.size();
            const qsizetype limit = std::min(size, position_ + room);
            while (end < limit && !EndsLine(text_.at(end).unicode()))
                ++end;
            if (end == limit && limit < size && !EndsLine(text_.at(limit).unicode())) {
                // The line goes on past the block's room.
                if (lines > 0)
                    return block;  // a grouped block ends before a long line rather than cutting it early
                const qsizetype at = CutPosition(text_, position_, limit);
                unbroken = unbroken || at >= limit - 1;
                block += QStringView(text_).mid(position_, at - position_);
                position_ = at;
                cut = true;
                return block;
            }
            if (lines > 0)
                block += QChar::LineSeparator;
            block += QStringView(text_).mid(position_, end - position_);
            ++lines;
            ++linesSoFar_;
            if (end == size) {
                position_ = end;
                ended_ = true;
                return block;
            }
            position_ = end + 1;
            if (text_.at(end) == u'\r' && position_ < text_.size() && text_.at(position_) == u'\n')
                ++position_;
            if (linesSoFar_ <= kLinesKeptApart || lines >= kBlockLines || block.size() >= kBlockChars)
                return block;
        }
    }

private:
    // At least `count` characters from position_ on, unless the text ends first.
    void Ensure(qsizetype count)
    {
        while (!exhausted_ && text_.size() - position_ < count) {
            if (position_ >= 1024 * 1024) {
                text_.remove(0, position_);
                position_ = 0;
            }
            exhausted_ = !source_(text_);
        }
        done_ = ended_;
    }

    TextSource source_;
    QString text_;
    qsizetype position_ = 0;
    qsizetype linesSoFar_ = 0;
    bool exhausted_ = false;
    bool ended_ = false;  // the last line was handed out
    bool done_ = false;
};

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
        QTextDocument* document = box_->document();
        if (utf8.size() <= static_cast<size_t>(kBlockChars)) {
            // Short enough to go in at once, and to need no block of its own making.
            box_->setPlainText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
            return;
        }
        text_ = std::make_shared<Utf8Text>(utf8);
        splitter_.emplace(Utf8Source(text_));
        document->setUndoRedoEnabled(false);
        document->clear();
        end_ = QTextCursor(document);
        first_ = true;
        // The first screenful now, the rest once the box has been painted.
        Put([lines = qsizetype{0}, chars = qsizetype{0}](const QString& block) mutable {
            lines += block.count(QChar::LineSeparator) + 1;
            chars += block.size();
            return lines < firstScreenfulLines && chars < firstScreenfulChars;
        });
        box_->moveCursor(QTextCursor::Start);
        if (splitter_->AtEnd()) {
            Done();
            return;
        }
        box_->viewport()->installEventFilter(this);
        box_->installEventFilter(this);
    }

    void Insert(const QString& text)
    {
        FinishNow();
        splitter_.emplace(StringSource(text));
        end_ = box_->textCursor();
        first_ = true;
        pasting_ = true;
        // A slice now, in place of the selection if there is one; the box's cursor then stays where
        // the text goes in, and what follows pushes it along. The later slices join the same step
        // of the undo history.
        PutSlice();
        box_->setTextCursor(end_);
        if (splitter_->AtEnd()) {
            Done();
            return;
        }
        box_->viewport()->installEventFilter(this);
        box_->installEventFilter(this);
        sliceQueued_ = true;
        QTimer::singleShot(0, this, &TextFill::Slice);
    }

    bool Filling() const { return splitter_.has_value(); }

    void FinishNow()
    {
        if (!splitter_)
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
        std::vector<int> at;
        const int steps = box_->document()->availableUndoSteps();
        for (const Cut& cut : cuts_) {
            if (cut.step > steps)
                continue;  // undone (see DropUndoneCuts)
            const int p = cut.cursor.position() - from;
            if (p >= 0 && p < raw.size() && raw.at(p) == QChar::ParagraphSeparator)
                at.push_back(p);
        }
        if (anyCut)
            *anyCut = !at.empty();
        if (at.empty())
            return raw.toString();
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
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
        if (!splitter_)
            return false;
        switch (event->type()) {
        case QEvent::Paint:
            // Once the box shows its first screenful, the rest follows bit by bit.
            if (watched == box_->viewport() && !sliceQueued_) {
                sliceQueued_ = true;
                QTimer::singleShot(0, this, &TextFill::Slice);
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
        if (joinEdits_)
            end_.joinPreviousEditBlock();
        else
            end_.beginEditBlock();
        while (!splitter_->AtEnd()) {
            bool cut = false;
            const QString block = splitter_->Next(cut, unbroken_);
            if (!first_) {
                const int separator = end_.position();
                end_.insertBlock();
                if (pendingCut_)
                    Remember(separator);
            }
            end_.insertText(block);
            first_ = false;
            pendingCut_ = cut;
            if (!more(block))
                break;
        }
        end_.endEditBlock();
        joinEdits_ = pasting_;
        if (unbroken_ && box_->wordWrapMode() != QTextOption::WrapAnywhere)
            box_->setWordWrapMode(QTextOption::WrapAnywhere);
    }

    void Slice()
    {
        sliceQueued_ = false;
        if (!splitter_)
            return;
        PutSlice();
        if (splitter_->AtEnd()) {
            Done();
            return;
        }
        sliceQueued_ = true;
        QTimer::singleShot(0, this, &TextFill::Slice);
    }

    // A cut's place is noted as a number while text goes in behind it, and gets its cursor once
    // the text is in: Qt moves every cursor of the document at each insertion, so cursors made
    // as the text went in would make a long line's insertion take time with the square of its
    // length.
    void Remember(int separator) { newCuts_.push_back(separator); }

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
        const bool pasted = pasting_;
        Stop();
        box_->document()->setUndoRedoEnabled(true);
        if (pasted)
            box_->ensureCursorVisible();
    }

    void Stop()
    {
        box_->viewport()->removeEventFilter(this);
        box_->removeEventFilter(this);
        splitter_.reset();
        text_.reset();
        end_ = QTextCursor();
        pendingCut_ = false;
        unbroken_ = false;
        pasting_ = false;
        joinEdits_ = false;
    }

    QPlainTextEdit* box_;
    std::optional<BlockSplitter> splitter_;
    std::shared_ptr<Utf8Text> text_;  // what the splitter reads, while a fill goes on
    QTextCursor end_;
    bool first_ = true;
    bool pendingCut_ = false;
    bool unbroken_ = false;
    bool sliceQueued_ = false;
    bool pasting_ = false;    // the fill is a paste at the cursor, one step of the undo history
    bool joinEdits_ = false;  // its next blocks join the step its first began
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
    if (isReadOnly() || !source->hasText() || source->text().size() <= kBlockChars) {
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
