// Entry point of the program generator.
#include "generator-ui/Main.h"
#include "messaging/core/Trace.h"
#include "platform/SingleInstance.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OrvaneKZWin"));

    TSingleInstance instance;
    switch (instance.claim(QStringLiteral("Brisklet"))) {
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
