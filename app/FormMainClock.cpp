// The clocks of the "Clock/Program" page: a check each second while the page shows a connected
// datalogger, and setting the datalogger's clock with its offset from the computer's.
#include "app/FormMain.h"

#include "app/MainTexts.h"
#include "client/settings/DeviceSettings.h"
#include "client/station/StationTools.h"
#include "controls/VmrIntervalPicker.h"
#include "messaging/wire/VmrTypes.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>

QString TFormMain::clockFormat()
{
    const QLocale locale;
    QString time = locale.timeFormat(QLocale::LongFormat);
    time.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b\\s*")));
    return locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + time.trimmed();
}

void TFormMain::updateClockTimer()
{
    // A program on its way is not interrupted by clock checks.
    if (FConnState == csConnected && FPageIndex == pgClockProgram && FileToSend.isEmpty()) {
        if (!StnClkTimer->isActive())
            StnClkTimer->start();
    } else {
        StnClkTimer->stop();
    }
}

void TFormMain::StnClkTimerTimer()
{
    if (CheckingClock || cbPauseClock->isChecked() || FConnState != csConnected)
        return;
    CheckingClock = StationTools->CheckClock(FCurrLgr);
}

void TFormMain::StnToolClockChecked(const QString &station, qint64 loggerTime, int code)
{
    CheckingClock = false;
    if (station != FCurrLgr)
        return;
    if ((code == 1 || code == 2) && FConnState == csConnected) {
        const QLocale locale;
        edLoggerTime->setText(
            locale.toString(VmrTimetoDateTime(loggerTime).toLocalTime(), clockFormat()));
        edComputerTime->setText(locale.toString(QDateTime::currentDateTime(), clockFormat()));
    } else if (code == 6) {
        GoToDisconnectState(
            true, mainStr("STR_CommDisabled", "Communication is disabled for the datalogger."));
    }
}

void TFormMain::BtnSetClockClick()
{
    if (FConnState != csConnected)
        return;
    DeviceSettings->SetTimeZoneDiff(FCurrLgr, qint32(IntPickClockOffset->getInterval()));
    StationTools->SetClock(FCurrLgr);
}
