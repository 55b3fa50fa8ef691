#pragma once
// The main application's side of the inter-application channel, as the tests play it: a server
// on a free port that publishes itself in the map of the test's shared names.
#include "messaging/ipc/VmrSocketIPCServer.h"
#include "tests/support/WaitFor.h"

#include <QStringList>

class TestIpcServer
{
public:
    TestIpcServer()
    {
        server.SetProductName(QStringLiteral("ORVANE"));
        server.SetPort(0);
        server.OnPortSet = [this](TVmrSocketIPCServer *) { portSet = true; };
        server.OnCloseApproved
            = [this](TVmrSocketIPCServer *) { events << QStringLiteral("approved"); };
        server.OnCloseAborted
            = [this](TVmrSocketIPCServer *) { events << QStringLiteral("aborted"); };
    }

    testing::AssertionResult start()
    {
        server.SetActive(true);
        return waitFor([this] { return portSet; });
    }

    testing::AssertionResult registered(
        const QString &name = QStringLiteral("KZWin"), int timeoutMs = 10000)
    {
        return waitFor([this, name] { return server.ClientIsRegistered(name); }, timeoutMs);
    }

    TVmrSocketIPCServer server;
    bool portSet = false;
    QStringList events;
};
