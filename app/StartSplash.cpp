/*
 * Shows the about box as a splash and runs the event loop by hand until the box has closed.
 */
#include "app/StartSplash.h"

#include "controls/VmrAboutBox.h"
#include "messaging/core/Trace.h"

#include <QCoreApplication>
#include <QTimer>

void runStartSplash(TVmrAboutBox *aboutBox, int minimumMs, int limitMs)
{
    CustomTrace("PX700", "Splash_begin");
    aboutBox->ShowSplash(quint32(minimumMs), true);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, aboutBox, [aboutBox] {
        trace("No network map arrived during the start; the program runs without it");
        aboutBox->CloseSplash();
    });
    // The running timer also makes sure of an event that wakes the blocking wait below when
    // nothing else happens.
    limit.start(limitMs);
    // Sleeps until the next event each time round.
    while (aboutBox->SplashShowing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    CustomTrace("PX700", "Splash_end");
}
