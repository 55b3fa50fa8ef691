#include "tools/LgrBtn.h"

#include "controls/VmrTimer.h"

#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>
#include <QStyleOptionToolButton>
#include <QStylePainter>

TLgrBtn::TLgrBtn(QWidget *parent)
    : QToolButton(parent)
    , dblClickTimer(new TVmrTimer(this))
{
    setCheckable(true);
    // Siblings that are checkable and exclusive form the group, and a button that is down
    // stays down when clicked again.
    setAutoExclusive(true);
    connect(dblClickTimer, &TVmrTimer::OnTimer, this, &TLgrBtn::dblClickTimerTimer);
    connect(this, &QToolButton::clicked, this, &TLgrBtn::Click);
}

void TLgrBtn::Click()
{
    // A click handler may rebuild the row and free the button.
    const QPointer<TLgrBtn> self(this);
    emit OnClick(this);
    if (!self)
        return;
    if (dblClickTimer->Enabled()) {
        dblClickTimer->SetEnabled(false);
        emit OnDblClick(this);
        return;
    }
    dblClickTimer->SetInterval(quint32(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    dblClickTimer->SetEnabled(true);
}

void TLgrBtn::dblClickTimerTimer()
{
    dblClickTimer->SetEnabled(false);
}

QString TLgrBtn::shownCaption() const
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The caption has the button's width within its frame, less a little room on each side so
    // that it never touches the frame.
    constexpr int CaptionRoom = 2;
    const int width = this->width()
        - 2 * (style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this) + CaptionRoom);
    const QFontMetrics &metrics = option.fontMetrics;
    const QString name = text();
    if (metrics.horizontalAdvance(name) <= width)
        return name;
    // Names are made of words joined by '_' ("QL7XTD_Pump"): the break goes after the last joint
    // that leaves the first line whole.
    for (qsizetype at = name.size() - 1; at > 0; --at) {
        if (!QStringLiteral("_- ").contains(name[at - 1]))
            continue;
        const QString first = name.left(at);
        if (metrics.horizontalAdvance(first) <= width)
            return first + QLatin1Char('\n')
                + metrics.elidedText(name.mid(at), Qt::ElideRight, width);
    }
    return metrics.elidedText(name, Qt::ElideRight, width);
}

void TLgrBtn::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text = shownCaption();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
