// Status checks of the connected datalogger: on connect, a while after a program was sent or
// compiled, and on the user's interval; and the user's own look at the status window.
#include "app/FormMain.h"

#include "app/status/FormStatus.h"
#include "app/status/StatusDialog.h"
#include "messaging/wire/TessaroDevice.h"
#include "platform/IniFile.h"

#include <QTimer>

#include <limits>

namespace {

// A shorter interval, say 0 in a hand-edited settings file, would check without pause.
constexpr int MinStatusIntervalMs = 1000;

} // namespace

int TFormMain::boundedStatusInterval(qint64 interval)
{
    const qint64 most = std::numeric_limits<int>::max();
    return int(qBound(qint64(MinStatusIntervalMs), interval, most));
}

void TFormMain::wireStatusComponents()
{
    StatusCheckTimer->setSingleShot(true);
    QObject::connect(StatusCheckTimer, &QTimer::timeout, this, [this] { checkLoggerStatus(0); });
    StatusDialog->OnClose = [this](QObject *) { StatusDialogClose(); };
    // A check that found nothing to show is over as well: the interval goes on from here.
    StatusDialog->OnAbortShow = [this](QObject *) { StatusDialogClose(); };
}

bool TFormMain::statusAvailable() const
{
    return FConnState == csConnected && TTessaroDevice::IsTableBased(TDeviceTypeId(FCurrLgrType));
}

void TFormMain::checkLoggerStatus(int delayMs)
{
    if (!statusAvailable()) {
        StatusCheckTimer->stop();
        return;
    }
    if (delayMs <= 0) {
        StatusCheckTimer->stop();
        if (!StatusDialog->Showing())
            StatusDialog->checkStatus(FCurrLgr, IniFileLgr.get());
        return;
    }
    if (StatusCheckTimer->isActive() && delayMs >= StatusInterval)
        return;
    StatusCheckTimer->start(delayMs);
}

void TFormMain::StatusDialogClose()
{
    if (FConnState == csConnected && StatusOnInterval)
        checkLoggerStatus(StatusInterval);
}

void TFormMain::miStatusTableClick()
{
    if (statusAvailable())
        StatusDialog->execute(FCurrLgr, IniFileLgr.get());
}
