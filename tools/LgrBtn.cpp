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

void TLgrBtn::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The caption has the button's width within its frame.
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    option.text = option.fontMetrics.elidedText(option.text, Qt::ElideRight, width() - 2 * frame);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
