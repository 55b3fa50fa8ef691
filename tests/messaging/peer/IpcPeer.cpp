// Plays another process on the inter-application channel for the multi-process tests.
//
//   ipcpeer hold-map <block name> <owner name>
//       creates the inter-application map, writes its owner and keeps it until killed.
//   ipcpeer client <block name> <client name>
//       registers with the server that the map names. Prints one line per event:
//         registered | clients <names, comma-separated> | hide | show | restore | closequery |
//         close | forwarded <source> <text> | ack <transaction> <code> |
//         disconnected <reason> | error <code> <text>
//       and takes commands on standard input, one per line:
//         forward <destination> <text> | restore <client> | agree | refuse | hold | ping | quit
//       ("hold" stops answering close commands; "refuse" answers them with crCannotClose;
//       "ping" answers "pong" once the commands before it took effect).
//
// Every mode prints "ready" on its own line once it is set up.
#include "messaging/ipc/VmrIPCMap.h"
#include "messaging/ipc/VmrSocketIPCClient.h"
#include "messaging/wire/VmrMsg.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    QTextStream out(stdout);
    out << line << Qt::endl;
}

void bindEvents(TVmrSocketIPCClient &client, TIPCCloseResponse &closeAnswer)
{
    client.OnReceivedWorkingDirectory
        = [](TVmrSocketIPCClient *) { say(QStringLiteral("registered")); };
    client.OnClientListUpdate = [](TVmrSocketIPCClient *sender) {
        say(QStringLiteral("clients ") + sender->RegisteredClients().join(QLatin1Char(',')));
    };
    client.OnHide = [](TVmrSocketIPCClient *, bool &success) {
        say(QStringLiteral("hide"));
        success = true;
    };
    client.OnShow = [](TVmrSocketIPCClient *, bool &success) {
        say(QStringLiteral("show"));
        success = true;
    };
    client.OnRestore = [](TVmrSocketIPCClient *, bool &success) {
        say(QStringLiteral("restore"));
        success = true;
    };
    client.OnCloseQuery = [&closeAnswer](TVmrSocketIPCClient *, TIPCCloseResponse &answer) {
        say(QStringLiteral("closequery"));
        answer = closeAnswer;
    };
    client.OnClose = [](TVmrSocketIPCClient *) { say(QStringLiteral("close")); };
    client.OnForwardedMsg = [](TVmrSocketIPCClient *, const QString &source, TVmrMsg *msg) {
        msg->readUInt4();
        say(QStringLiteral("forwarded %1 %2").arg(source, msg->readAsciiString()));
    };
    client.OnForwardedMessageAck
        = [](int tranNo, int code) { say(QStringLiteral("ack %1 %2").arg(tranNo).arg(code)); };
    client.OnDisconnected = [](quint32 reason, const QString &) {
        say(QStringLiteral("disconnected %1").arg(reason));
    };
    client.OnError = [](quint32 code, const QString &text) {
        say(QStringLiteral("error %1 %2").arg(code).arg(text));
    };
}

void runCommand(TVmrSocketIPCClient &client, TIPCCloseResponse &closeAnswer, const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    const QString &command = words[0];
    if (command == QLatin1String("forward") && words.size() == 3) {
        // Forwarded bodies start with their kind; 4 carries a text that receivers may ignore.
        TVmrMsg *msg = TVmrMsg::createMsg(0);
        msg->appendUInt4(4);
        msg->appendAsciiString(words[2]);
        client.SendClientMessage(words[1], msg);
        msg->release();
    } else if (command == QLatin1String("restore") && words.size() == 2) {
        client.RestoreClient(words[1]);
    } else if (command == QLatin1String("agree")) {
        closeAnswer = crOk;
        client.SetAutoCloseResponse(true);
    } else if (command == QLatin1String("refuse")) {
        closeAnswer = crCannotClose;
    } else if (command == QLatin1String("hold")) {
        client.SetAutoCloseResponse(false);
    } else if (command == QLatin1String("ping")) {
        say(QStringLiteral("pong"));
    } else if (command == QLatin1String("quit")) {
        QCoreApplication::quit();
    }
}

int runClient(QCoreApplication &app, const QString &clientName)
{
    TVmrSocketIPCClient client;
    TIPCCloseResponse closeAnswer = crOk;
    bindEvents(client, closeAnswer);
    client.SetClientName(clientName);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            runCommand(client, closeAnswer, QString::fromUtf8(pending.left(end)));
            pending.remove(0, end + 1);
        }
    });

    client.SetActive(true);
    say(QStringLiteral("ready"));
    const int result = app.exec();
    client.SetActive(false);
    return result;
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
    if (args.size() == 3 && args[0] == QLatin1String("client")) {
        TVmrIPCMap::setBlockName(args[1]);
        return runClient(app, args[2]);
    }
    std::fprintf(stderr,
        "usage: ipcpeer hold-map <block name> <owner name>\n"
        "       ipcpeer client <block name> <client name>\n");
    return 2;
}
