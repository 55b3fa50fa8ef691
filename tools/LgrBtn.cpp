#include "tools/LgrBtn.h"

#include "controls/VmrTimer.h"

#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>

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
