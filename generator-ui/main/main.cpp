// Entry point of the program generator.
#include "generator-ui/Main.h"
#include "generator-ui/SingleInstance.h"
#include "messaging/core/Trace.h"
#include "messaging/ipc/VmrIPCMap.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OrvaneKZWin"));

    // Tests and benchmarks run their copies under shared names of their own.
    const QString prefix = qEnvironmentVariable("ORVANE_SHARED_PREFIX");
    if (!prefix.isEmpty())
        TVmrIPCMap::setBlockName(prefix + TVmrIPCMap::blockName().section(QLatin1Char('\\'), -1));

    TSingleInstance instance;
    switch (instance.claim(prefix + QStringLiteral("Brisklet"))) {
    case TSingleInstance::First:
        break;
    case TSingleInstance::RaisedOther:
        CustomTrace(QStringLiteral("Brisklet"), QStringLiteral("Raised the running copy"));
        return 0;
    case TSingleInstance::OtherNotAnswering:
    case TSingleInstance::Failed:
        return 0;
    }

    TMain main(TKzSession::ProgramSetup(QApplication::arguments().mid(1)));
    instance.publish(&main);
    main.show();
    return app.exec();
}
