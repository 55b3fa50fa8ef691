/*
 * Builds the step panel and keeps its labels, arrow and picture in step with the current page and
 * with whether a program is open. The page number ties everything together: it is a label's index
 * in m_steps, the value it compares with the current page and the value a click passes to
 * OnStepClicked. MarkCurrent sets the bold label and the arrow from the current page, and is run
 * again whenever the page or the label positions change. Hovering is handled by the labels
 * themselves, with the panel clearing leftover highlights.
 */
#include "generator-ui/shell/StepPanel.h"

#include "model/Kzmisc.h"

#include <QMouseEvent>
#include <cmath>

namespace {

// The order is that of the captions in the constructor and of m_steps, which is indexed by these
// values.
enum StepPage { NewOpenPage, SensorsPage, OutputsPage, FinishPage, DiagramPage, TextPage };

QPixmap picture(const QString &name)
{
    return QPixmap(Kzmisc::DataFilePath(name));
}

} // namespace

TStepLabel::TStepLabel(int page, const QString &text, TStepPanel *panel)
    : QLabel(text, panel)
    , m_panel(panel)
    , m_page(page)
{
    setObjectName(QStringLiteral("LblStep%1").arg(page));
}

// Also drops the underline, so marking every label again ends any highlight.
void TStepLabel::SetMarked(bool marked)
{
    m_marked = marked;
    QFont shown = font();
    shown.setBold(marked);
    shown.setUnderline(false);
    setFont(shown);
    adjustSize();
}

// Bold stays when the highlight ends on the current page's label. Bold text is wider, so the label
// is resized with each change.
void TStepLabel::SetHighlighted(bool highlighted)
{
    QFont shown = font();
    shown.setBold(highlighted || m_marked);
    shown.setUnderline(highlighted);
    setFont(shown);
    setCursor(highlighted ? Qt::PointingHandCursor : Qt::ArrowCursor);
    adjustSize();
}

void TStepLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    if (m_panel->ProgramOpen() && isEnabled() && !m_marked)
        SetHighlighted(true);
}

void TStepLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    SetHighlighted(false);
}

// A click needs only an enabled label, so New/Open answers even with no program open, when it does
// not light up.
void TStepLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && isEnabled() && m_panel->OnStepClicked)
        m_panel->OnStepClicked(m_page);
}

TStepPanel::TStepPanel(const QColor &colour, QWidget *parent)
    : TGradientPanel(colour, TGradientDirection::Vertical, parent)
    , LblProgress(new QLabel(QStringLiteral("Progress"), this))
    , LblWiring(new QLabel(QStringLiteral("Wiring"), this))
    , ImgArrow(new QLabel(this))
    , ImgShield(new QLabel(this))
{
    setObjectName(QStringLiteral("PnlLeft"));
    LblProgress->setObjectName(QStringLiteral("LblProgress"));
    LblWiring->setObjectName(QStringLiteral("LblWiring"));
    ImgArrow->setObjectName(QStringLiteral("ImgArrow"));
    ImgShield->setObjectName(QStringLiteral("ImgShield"));
    setFixedWidth(panelWidth);
    // Without tracking, the panel would get mouse moves only while a button is held, and
    // mouseMoveEvent could not clear highlights.
    setMouseTracking(true);
    const char *texts[]
        = {"1. New/Open", "2. Sensors", "3. Outputs", "4. Finish", "Wiring Diagram", "Wiring Text"};
    for (int page = NewOpenPage; page <= TextPage; ++page)
        m_steps.append(new TStepLabel(page, QLatin1String(texts[page]), this));
    ImgArrow->setPixmap(picture(QStringLiteral("StepArrow.png")));
    ImgArrow->adjustSize();
    ImgShield->setPixmap(picture(QStringLiteral("Pneumex_Pie.png")));
    ImgShield->adjustSize();
    // Needs the steps created and the arrow sized, because MarkCurrent places the arrow by its
    // width.
    PlaceLabels();
    SetProgramOpen(false);
}

void TStepPanel::PlaceLabels()
{
    for (QLabel *heading : {LblProgress, LblWiring}) {
        QFont bold = font();
        bold.setBold(true);
        heading->setFont(bold);
        heading->adjustSize();
    }
    LblProgress->move(10, 12);
    // One row is one and a half label heights. Labels 20 high give rows of 30: the steps stand at
    // 42, 72, 102 and 132, Wiring at 192 and its two views at 222 and 252.
    const int s = int(std::lround(1.5 * m_steps.first()->sizeHint().height()));
    const int top = LblProgress->y();
    const auto place = [&](QWidget *label, int y) { label->move(labelLeft, y); };
    for (int page = NewOpenPage; page <= FinishPage; ++page)
        place(m_steps[page], top + (page + 1) * s);
    const int fourth = m_steps[FinishPage]->y();
    LblWiring->move(10, fourth + 2 * s);
    place(m_steps[DiagramPage], LblWiring->y() + s);
    place(m_steps[TextPage], LblWiring->y() + 2 * s);
    // Done last, after the wiring block was placed from Finish's fourth row, so that block stays
    // put when Finish moves up a row.
    if (!m_outputsShown)
        m_steps[FinishPage]->move(m_steps[OutputsPage]->pos());
    MarkCurrent();
}

void TStepPanel::ApplyShownSteps()
{
    // Remembered so that a later PlaceLabels keeps Finish in the third row. Its page number does
    // not change, and clicks on it still report FinishPage.
    m_outputsShown = false;
    m_steps[OutputsPage]->hide();
    m_steps[FinishPage]->setText(QStringLiteral("3. Finish"));
    m_steps[FinishPage]->move(m_steps[OutputsPage]->pos());
    MarkCurrent();
}

void TStepPanel::SetCurrentPage(int page)
{
    m_currentPage = page;
    MarkCurrent();
}

// An unknown page such as noPage leaves all labels unmarked and hides the arrow.
void TStepPanel::MarkCurrent()
{
    TStepLabel *current = nullptr;
    for (TStepLabel *label : std::as_const(m_steps)) {
        label->SetMarked(label->Page() == m_currentPage);
        if (label->Page() == m_currentPage)
            current = label;
    }
    ImgArrow->setVisible(current != nullptr);
    if (current)
        ImgArrow->move(current->x() - ImgArrow->width() - 1, current->y() + 1);
}

void TStepPanel::SetProgramOpen(bool open)
{
    m_programOpen = open;
    // Only a disabled label is greyed, so the steps show whether there is a program to take them.
    for (TStepLabel *label : std::as_const(m_steps))
        label->setEnabled(open || label->Page() == NewOpenPage);
}

void TStepPanel::layOut()
{
    ImgShield->move(
        (width() - ImgShield->width()) / 2, height() - shieldMargin - ImgShield->height());
}

void TStepPanel::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    // The pointer left every label for the panel itself.
    for (TStepLabel *label : std::as_const(m_steps))
        label->SetMarked(label->Page() == m_currentPage);
}
