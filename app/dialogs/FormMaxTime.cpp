/*
 * Runs the countdown behind the notice and turns its end, or a button press, into one of two
 * events. Showing the window starts a one-second timer that lowers TimeLeft; hiding it stops the
 * timer. The disconnect button and the countdown's end meet in doDisconnect, while the stay button
 * goes through doStayConnected. Both call reset before raising their event, so a handler finds the
 * timer stopped and the count full again.
 */
#include "app/dialogs/FormMaxTime.h"

#include "controls/StringLoader.h"
#include "controls/VmrTimer.h"
#include "tools/NamedWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

const QString MaxTimeGroup = QStringLiteral("MaxTime");

QString maxTimeText(const char *key, const char *def)
{
    return getStr(QLatin1String(key), MaxTimeGroup, QLatin1String(def));
}

} // namespace

TFormMaxTime::TFormMaxTime(QWidget *parent)
    : TVmrForm(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , LblMaxTime(named(new QLabel, "LblMaxTime"))
    , LblDisconnectTime(named(new QLabel, "LblDisconnectTime"))
    , BtnDisconnect(named(new QPushButton(QStringLiteral("&Disconnect Now")), "BtnDisconnect"))
    , BtnStayConnected(
          named(new QPushButton(QStringLiteral("&Stay Connected")), "BtnStayConnected"))
    , BtnOK(named(new QPushButton(QStringLiteral("OK")), "BtnOK"))
    , TimeLeftTimer(new TVmrTimer(this))
{
    setObjectName(MaxTimeGroup);
    setWindowTitle(QStringLiteral("Max Time Online Reached"));
    LblMaxTime->setAlignment(Qt::AlignCenter);
    LblDisconnectTime->setAlignment(Qt::AlignCenter);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnDisconnect);
    buttons->addWidget(BtnStayConnected);
    buttons->addWidget(BtnOK);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LblMaxTime);
    layout->addWidget(LblDisconnectTime);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    TimeLeftTimer->SetInterval(1000);
    connect(TimeLeftTimer, &TVmrTimer::OnTimer, this, &TFormMaxTime::TimeLeftTimerTimer);
    connect(BtnDisconnect, &QPushButton::clicked, this, &TFormMaxTime::BtnDisconnectClick);
    connect(BtnStayConnected, &QPushButton::clicked, this, &TFormMaxTime::BtnStayConnectedClick);
    // OK raises no event: doDisconnect, which makes this button visible, raises the disconnection
    // itself.
    connect(BtnOK, &QPushButton::clicked, this, &QWidget::hide);
    fillForm(this);
    // These two calls come after fillForm, so the labels end up with the composed texts whatever
    // fillForm put there.
    setMaxTimeOnline(0);
    showTimeLeft();
}

void TFormMaxTime::setMaxTimeOnline(quint32 seconds)
{
    FMaxTimeOnline = seconds;
    // Splits the seconds into days, hours and minutes and drops the rest: 93780 gives 1, 2 and 3.
    // The pattern needs three "%d" in that order, or the text stays as it is. The pattern has two
    // groups, so Qt reads "\12" as group 1 followed by the digit 2.
    LblMaxTime->setText(
        maxTimeText(
            "STR_MaxTimeReached", "The maximum time online of %dd %dh %dm has been reached.")
            .replace(QRegularExpression(QStringLiteral("%d(.*)%d(.*)%d")),
                QString::number(seconds / 86400) + QStringLiteral("\\1")
                    + QString::number(seconds % 86400 / 3600) + QStringLiteral("\\2")
                    + QString::number(seconds % 3600 / 60)));
}

void TFormMaxTime::showTimeLeft()
{
    LblDisconnectTime->setText(
        maxTimeText("STR_DisconnectedIn", "You will be disconnected in %d seconds.")
            .replace(QLatin1String("%d"), QString::number(TimeLeft)));
}

void TFormMaxTime::showEvent(QShowEvent *event)
{
    // A notice that ran out earlier was left with OK alone, so showing it again restores the count
    // and the two choices.
    TimeLeft = CountdownSeconds;
    TimeLeftTimer->SetEnabled(true);
    BtnOK->hide();
    BtnDisconnect->show();
    BtnStayConnected->show();
    showTimeLeft();
    TVmrForm::showEvent(event);
}

void TFormMaxTime::hideEvent(QHideEvent *event)
{
    // The countdown runs only while the notice shows.
    TimeLeftTimer->SetEnabled(false);
    TVmrForm::hideEvent(event);
}

void TFormMaxTime::TimeLeftTimerTimer()
{
    // The first tick shows 29 and the thirtieth reaches 0. The count is unsigned, but reset sets
    // it back to 30 before another tick could take it below zero.
    if (--TimeLeft != 0) {
        showTimeLeft();
        return;
    }
    LblDisconnectTime->setText(maxTimeText("STR_BeenDisconnected", "You have been disconnected."));
    doDisconnect();
}

void TFormMaxTime::BtnDisconnectClick()
{
    // Hiding first means the user does not see the buttons change over to OK.
    hide();
    doDisconnect();
}

void TFormMaxTime::BtnStayConnectedClick()
{
    hide();
    doStayConnected();
}

void TFormMaxTime::doDisconnect()
{
    reset();
    BtnOK->show();
    BtnDisconnect->hide();
    BtnStayConnected->hide();
    OnDisconnectNow(this);
}

void TFormMaxTime::doStayConnected()
{
    reset();
    OnStayConnected(this);
}

void TFormMaxTime::reset()
{
    TimeLeft = CountdownSeconds;
    TimeLeftTimer->SetEnabled(false);
}
