// Plays another process on the inter-application channel for the multi-process tests.
//
//   ipcpeer hold-map <block name> <owner name>
//       creates the inter-application map, writes its owner and keeps it until killed.
//
// Every mode prints "ready" on its own line once it is set up.
#include "messaging/VmrIPCMap.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

namespace {

void say(const QString &line)
{
    QTextStream out(stdout);
    out << line << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("hold-map")) {
        TVmrIPCMap::setBlockName(args[1]);
        TVmrIPCMap map(true);
        map.SetMapOwner(args[2]);
        say(QStringLiteral("ready"));
        return app.exec();
    }
    std::fprintf(stderr, "usage: ipcpeer hold-map <block name> <owner name>\n");
    return 2;
}
