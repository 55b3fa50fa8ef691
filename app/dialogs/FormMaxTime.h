#pragma once
// The notice that the maximum time online is reached: it counts 30 seconds down to the
// disconnection, unless the user disconnects now or stays connected. The main window shows it
// without waiting and hears the answer through the two events.
#include "controls/VmrForm.h"
#include "messaging/proxies/VmrEvent.h"

class QLabel;
class QPushButton;
class TVmrTimer;

class TFormMaxTime : public TVmrForm
{
    Q_OBJECT
public:
    static constexpr quint32 CountdownSeconds = 30;

    explicit TFormMaxTime(QWidget *parent = nullptr);

    quint32 MaxTimeOnline() const { return FMaxTimeOnline; }
    // Seconds; shown as days, hours and minutes.
    void setMaxTimeOnline(quint32 seconds);
    quint32 timeLeft() const { return TimeLeft; }

    TVmrEvent<QObject *> OnStayConnected;
    TVmrEvent<QObject *> OnDisconnectNow;

    QLabel *LblMaxTime;
    QLabel *LblDisconnectTime;
    QPushButton *BtnDisconnect;
    QPushButton *BtnStayConnected;
    QPushButton *BtnOK;
    TVmrTimer *TimeLeftTimer;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // The notice is answered with its buttons only (a dialog's close would reject it).
    void reject() override { }

private:
    void TimeLeftTimerTimer();
    void BtnDisconnectClick();
    void BtnStayConnectedClick();
    void doDisconnect();
    void doStayConnected();
    void reset();
    void showTimeLeft();

    quint32 FMaxTimeOnline = 0;
    quint32 TimeLeft = CountdownSeconds;
};
