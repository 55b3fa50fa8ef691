// Entry point of the main application.
#include "app/FormMain.h"
#include "app/StartSplash.h"
#include "controls/ProgramStyle.h"
#include "messaging/core/Trace.h"
#include "platform/LocalWindowChannel.h"
#include "platform/SingleInstance.h"

#include <QApplication>

namespace {

constexpr int SplashMinimumMs = 1750;
constexpr int SplashLimitMs = 30000;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("ORVANE");
    applyProgramStyle();
    TSingleInstance instance(QStringLiteral("ORVANE"));
    if (!instance.claim()) {
        instance.activateFirstInstance();
        return 0;
    }
    TFormMain formMain(QApplication::arguments().mid(1));
    if (!formMain.ServerStarted())
        return 1;
    runStartSplash(formMain.aboutBox(), SplashMinimumMs, SplashLimitMs);
    formMain.LoadSavedClients();
    // Qt has no application window beside the main window: both ids reach the main window.
    LocalWindowChannel channel(&formMain);
    instance.publish(channel.id(), channel.id());
    formMain.show();
    CustomTrace("PX700", "MainWindowShown");
    return app.exec();
}
