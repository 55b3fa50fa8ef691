/*
 * Shows text as TTextLabel children on a scrolled widget, reacts to the mouse over them, and
 * writes them out to RTF or a printer. AddText and AddControl place a child at the write position
 * (TextHorzPos, TextVertPos) and move it right; AddNewLine marks the last label as the end of its
 * line and moves it down. The order of content's children is the order of the text, and getText,
 * DeleteLabel and CreateRichText depend on it. Mouse events reach eventFilter, which restyles
 * labels or calls OnLabelClick. SaveToFile and Print both start from CreateRichText.
 */
#include "controls/LabelTextBox.h"

#include "messaging/core/Trace.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Trims blanks and control characters at both ends, as the line pieces are trimmed.
QString trimmedLine(const QString &text)
{
    // Everything up to the space character counts as blank, so CR, LF and tabs go too. A text of
    // blanks alone comes out empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

// Page by page without the page numbers that QTextDocument::print adds.
void printPages(QTextDocument &document, QPrinter &printer)
{
    QPainter painter(&printer);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    // Set before the page size, so that the text is measured in the printer's own pixels, the unit
    // of the page rectangle.
    document.documentLayout()->setPaintDevice(&printer);
    document.setPageSize(page.size());
    const int pages = document.pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            printer.newPage();
        painter.save();
        // Brings page i to the top of the paper: with a height of 1000, page 1 covers 1000 to 2000
        // of the document and is shifted up by 1000.
        painter.translate(0, -i * page.height());
        document.drawContents(&painter, QRectF(0, i * page.height(), page.width(), page.height()));
        painter.restore();
    }
}

} // namespace

// --- TTextLabel

TTextLabel::TTextLabel(QWidget *parent)
    : QLabel(parent)
{
    // Text that looks like markup is shown as it stands.
    setTextFormat(Qt::PlainText);
    // Own roles: the box's Base role would otherwise pass down to its labels.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    setAutoFillBackground(true);
    // Without tracking, moves would arrive only with a button held down, and hovering would have
    // no effect.
    setMouseTracking(true);
}

QColor TTextLabel::fontColor() const
{
    return palette().color(QPalette::WindowText);
}

void TTextLabel::setFontAndColor(const QFont &font, const QColor &color)
{
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

// Goes back to the look stored when the label was added, undoing a highlight or an underline.
void TTextLabel::reset(const QColor &background)
{
    setFontAndColor(FOriginalFont, FOriginalColor);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    setPalette(pal);
}

// --- TLabelTextBox

TLabelTextBox::TLabelTextBox(QWidget *parent)
    : QScrollArea(parent)
    , content(new QWidget)
{
    FFont = font();
    FFont.setPointSize(9);
    FFontColor = palette().color(QPalette::WindowText);
    content->setMouseTracking(true);
    content->installEventFilter(this);
    content->resize(0, 0);
    setWidget(content);
    setBackgroundRole(QPalette::Base);
    viewport()->setMouseTracking(true);
    // The viewport is watched as well as the content, since the content may be smaller than the
    // box and a move beside it must also reset the labels.
    viewport()->installEventFilter(this);
}

TLabelTextBox::~TLabelTextBox()
{
    Clear();
}

// Controls put in by AddControl are children too, but are left out here.
QList<TTextLabel *> TLabelTextBox::textLabels() const
{
    QList<TTextLabel *> labels;
    for (QObject *child : content->children()) {
        if (auto *label = qobject_cast<TTextLabel *>(child))
            labels << label;
    }
    return labels;
}

// The content's size is the scroll range; negative values count as 0.
void TLabelTextBox::setRanges(int horz, int vert)
{
    content->resize(std::max(horz, 0), std::max(vert, 0));
}

void TLabelTextBox::placeAtWritePosition(QWidget *child)
{
    child->move(TextHorzPos, TextVertPos);
    // A child added to a parent already on the screen stays hidden until shown.
    child->show();
    TextHorzPos += child->width();
    // right() is the last pixel inside, so a child at x 10 with width 30 gives 39 + 1 = 40, plus
    // the margin. The ranges only grow here.
    setRanges(std::max(horzRange(), child->geometry().right() + 1 + FHorzScrollBarMargin),
        std::max(vertRange(), TextVertPos + child->height() + FVertScrollBarMargin));
}

TTextLabel *TLabelTextBox::AddText(const QString &text)
{
    return AddText(text, 0, None, FFontColor);
}

TTextLabel *TLabelTextBox::AddText(
    const QString &text, int tag, TMouseMoveAction action, const QColor &color)
{
    const int lineStart = TextHorzPos;
    QString rest = text;
    // Each piece loses its CR in the trim, so the inner call goes straight to making a label.
    // "A\r\nB" gives "A", a new line, then "B" without its LF. A LF alone does not split, and the
    // label returned is that of the last piece.
    for (qsizetype cr = rest.indexOf(u'\r'); cr >= 0; cr = rest.indexOf(u'\r')) {
        TextHorzPos = lineStart;
        AddText(trimmedLine(rest.left(cr + 1)), tag, action, color);
        AddNewLine();
        rest = trimmedLine(rest.mid(cr + 1));
    }
    // AddNewLine went back to the left margin; this puts the following piece under the start of
    // the first.
    TextHorzPos = lineStart;

    auto *label = new TTextLabel(content);
    label->setText(rest);
    label->Tag = tag;
    label->labelID = FTextLabelID;
    label->MouseMoveAction = action;
    if (action != None)
        label->setCursor(Qt::PointingHandCursor);
    label->FOriginalFont = FFont;
    label->FOriginalColor = color;
    // Applies the original font and colour, so both must be stored before it.
    label->reset(palette().color(QPalette::Base));
    const QFontMetrics metrics(FFont);
    // An empty text gets width 0 but full line height, which gives a blank line its height.
    label->resize(metrics.horizontalAdvance(rest), metrics.height());
    label->installEventFilter(this);
    placeAtWritePosition(label);
    return label;
}

TTextLabel *TLabelTextBox::AddLine(const QString &text)
{
    AddText(text);
    return AddNewLine();
}

// When there is no label, or the last one already ends a line, an empty label is added to carry
// the mark. The step down is the height of that last label plus the spacing.
TTextLabel *TLabelTextBox::AddNewLine()
{
    TTextLabel *label = getLastTextLabel();
    if (!label || label->EndOfLine)
        label = AddText(QString());
    label->EndOfLine = true;
    TextVertPos += label->height() + FTextVertSpacing;
    TextHorzPos = FTextLeft;
    ++FLineCount;
    return label;
}

void TLabelTextBox::AddControl(QWidget *control)
{
    // The content now owns the control, and Clear deletes it with the labels.
    control->setParent(content);
    placeAtWritePosition(control);
}

void TLabelTextBox::DeleteLabel(TTextLabel *label)
{
    if (!label)
        return;
    if (label->parent() == content && label->EndOfLine) {
        // Children of the same line share its y and lie above the middle: for a label at y 20 with
        // height 16 the middle is 28, so one at 20 stays and one at 36 moves up. A label that does
        // not end a line is deleted without closing the gap.
        const int middle = label->y() + label->height() / 2;
        const QObjectList children = content->children();
        for (qsizetype i = children.indexOf(label) + 1; i < children.size(); ++i) {
            auto *child = qobject_cast<QWidget *>(children[i]);
            if (child && child->y() > middle)
                child->move(child->x(), child->y() - label->height());
        }
        TextVertPos -= label->height();
        --FLineCount;
    }
    delete label;
}

void TLabelTextBox::Clear()
{
    TextHorzPos = FTextLeft;
    TextVertPos = FTextTop;
    setRanges(0, 0);
    FLineCount = 0;
    // A copy, because each delete takes the child out of the content's own list.
    const QObjectList children = content->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        delete *it;
}

// The labels are joined as they are, with no line breaks between lines.
QString TLabelTextBox::getText() const
{
    QString text;
    for (const TTextLabel *label : textLabels())
        text += label->text();
    return text;
}

TTextLabel *TLabelTextBox::getLastTextLabel() const
{
    const QList<TTextLabel *> labels = textLabels();
    return labels.isEmpty() ? nullptr : labels.last();
}

// The other box must not be this one, as its children are deleted first. Moving them in list order
// keeps the text order.
void TLabelTextBox::moveTo(TLabelTextBox *other)
{
    other->Clear();
    int bottom = 0;
    int right = 0;
    const QObjectList children = content->children();
    for (QObject *object : children) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child)
            continue;
        const QRect place = child->geometry();
        // Mouse events of a moved label must go to the new box alone.
        child->removeEventFilter(this);
        child->setParent(other->content);
        // setParent puts the widget at (0, 0) and hides it, hence the geometry here and the show
        // below.
        child->setGeometry(place);
        if (qobject_cast<TTextLabel *>(child))
            child->installEventFilter(other);
        child->show();
        bottom = std::max(bottom, place.bottom() + 1);
        right = std::max(right, place.right() + 1);
    }
    other->setRanges(right + FHorzScrollBarMargin, bottom + FVertScrollBarMargin);
    setRanges(0, 0);
    other->update();
}

void TLabelTextBox::ResetLabel(TTextLabel *label)
{
    label->reset(palette().color(QPalette::Base));
}

void TLabelTextBox::ResetAllLabels()
{
    ResetLabelsExcept(nullptr);
}

void TLabelTextBox::ResetLabelsExcept(TTextLabel *except)
{
    for (TTextLabel *label : textLabels()) {
        if (label != except)
            ResetLabel(label);
    }
}

// Applies to labels added from now on; those already there keep their look.
void TLabelTextBox::SetFont(const QFont &font, const QColor &color)
{
    FFont = font;
    FFontColor = color;
}

void TLabelTextBox::SetTextLeft(int value)
{
    // At the start of a line the write position moves along; in mid-line the new margin takes
    // effect with the next AddNewLine.
    if (TextHorzPos == FTextLeft)
        TextHorzPos = value;
    FTextLeft = value;
}

void TLabelTextBox::StringLoaderFill(const QString &, int) { }

// Goes through all the labels each time, so whatever an earlier move had styled is reset unless it
// is chosen again. Labels are on one line when their y is equal, and a label with action None
// resets them all.
void TLabelTextBox::mouseOverLabel(TTextLabel *label)
{
    const QPalette &pal = palette();
    const auto highlight = [&](TTextLabel *l) {
        l->setFontAndColor(l->FOriginalFont, pal.color(QPalette::HighlightedText));
        QPalette p = l->palette();
        p.setColor(QPalette::Window, pal.color(QPalette::Highlight));
        l->setPalette(p);
    };
    // Each label keeps its own family and size but takes bold, italic and strike-out from the one
    // under the mouse, so the underlined line looks uniform.
    const auto underline = [&](TTextLabel *l) {
        QFont f = l->FOriginalFont;
        f.setBold(label->FOriginalFont.bold());
        f.setItalic(label->FOriginalFont.italic());
        f.setStrikeOut(label->FOriginalFont.strikeOut());
        f.setUnderline(true);
        l->setFont(f);
    };
    const bool wholeLine
        = label->MouseMoveAction == HighlightLine || label->MouseMoveAction == UnderlineLine;
    for (TTextLabel *other : textLabels()) {
        const bool chosen = label->MouseMoveAction != None
            && (other == label || (wholeLine && other->y() == label->y()));
        if (!chosen) {
            ResetLabel(other);
        } else if (label->MouseMoveAction == Highlight || label->MouseMoveAction == HighlightLine) {
            highlight(other);
        } else {
            underline(other);
        }
    }
}

bool TLabelTextBox::eventFilter(QObject *watched, QEvent *event)
{
    // Null when the event comes from the content or the viewport.
    auto *label = qobject_cast<TTextLabel *>(watched);
    if (event->type() == QEvent::MouseMove) {
        // Handled here, so that the box behind the label does not reset it again.
        if (label) {
            mouseOverLabel(label);
            return true;
        }
        ResetAllLabels();
    } else if (event->type() == QEvent::MouseButtonRelease && label
        && label->MouseMoveAction != None
        && label->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        // A release outside the label, after dragging off it, does not count as a click.
        if (OnLabelClick)
            OnLabelClick(label);
    }
    return QScrollArea::eventFilter(watched, event);
}

QList<TTextRun> TLabelTextBox::CreateRichText(const QString &header, bool headerWhenEmpty) const
{
    QList<TTextRun> runs;
    if (!header.isEmpty() || headerWhenEmpty)
        runs << TTextRun {header, FFont, FFontColor, true};
    bool lineStart = true;
    for (const TTextLabel *label : textLabels()) {
        const QFont font = label->font();
        if (lineStart) {
            // A line's left offset becomes blanks of half the point size each, rounded up: at 9
            // points the step is 4, and x 10 gives (10 + 3) / 4 = 3 blanks. A font sized in pixels
            // has no point size and counts as 9.
            const int step = std::max(1, (font.pointSize() > 0 ? font.pointSize() : 9) / 2);
            const int blanks = (std::max(0, label->x()) + step - 1) / step;
            if (blanks > 0)
                runs << TTextRun {QString(blanks, u' '), font, label->fontColor(), false};
        }
        runs << TTextRun {label->text(), font, label->fontColor(), label->EndOfLine};
        lineStart = label->EndOfLine;
    }
    return runs;
}

bool TLabelTextBox::SaveToFile(const QString &fileName, const QString &header, QString *error)
{
    QFile file(fileName);
    // The checks run in order and stop at the first failure. flush is among them because a
    // buffered write can succeed before the disk refuses the data.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(writeRtf(CreateRichText(header, false))) < 0 || !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void TLabelTextBox::FillDocument(QTextDocument &document, const QString &header) const
{
    QTextCursor cursor(&document);
    // An empty header still gives its own blank line here, unlike in SaveToFile.
    for (const TTextRun &run : CreateRichText(header, true)) {
        QTextCharFormat format;
        format.setFont(run.font);
        format.setForeground(run.color);
        cursor.insertText(run.text, format);
        if (run.endsLine)
            cursor.insertBlock();
    }
}

void TLabelTextBox::Print(const QString &header, QPrinter *printer)
{
    trace(QStringLiteral("Print_begin"));
    QTextDocument document;
    FillDocument(document, header);
    QPrinter defaultPrinter;
    // A null printer means the system's default one.
    QPrinter *target = printer ? printer : &defaultPrinter;
    target->setDocName(QStringLiteral("Network Analysis"));
    printPages(document, *target);
    trace(QStringLiteral("Print_end"));
}
