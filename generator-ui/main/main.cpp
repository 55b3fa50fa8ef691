// Entry point of the program generator.
#include "generator-ui/shell/Main.h"
#include "controls/ProgramStyle.h"
#include "messaging/core/Trace.h"
#include "messaging/ipc/VmrIPCMap.h"
#include "platform/LocalWindowChannel.h"
#include "platform/SingleInstance.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OrvaneKZWin"));
    applyProgramStyle();

    // Tests and benchmarks run their copies under shared names of their own.
    const QString prefix = qEnvironmentVariable("ORVANE_SHARED_PREFIX");
    if (!prefix.isEmpty())
        TVmrIPCMap::setBlockName(prefix + TVmrIPCMap::blockName().section(QLatin1Char('\\'), -1));

    TSingleInstance instance(prefix + QStringLiteral("Brisklet"));
    if (!instance.claim()) {
        if (instance.activateFirstInstance())
            CustomTrace(QStringLiteral("Brisklet"), QStringLiteral("Raised the running copy"));
        return 0;
    }

    TMain main(TKzSession::ProgramSetup(QApplication::arguments().mid(1)));
    // Qt has no application window beside the main window: both ids reach the main window.
    LocalWindowChannel channel(&main);
    instance.publish(channel.id(), channel.id());
    main.show();
    return app.exec();
}
