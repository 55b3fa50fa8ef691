#pragma once
// The main window started in the test's process against the shipped stand-in server, in a work
// folder, registry and inter-application map of the test's own. Message boxes are answered by
// `answer` and recorded; the stand-in's stations are made to answer as a test needs.
#include "app/FormMain.h"
#include "app/collect/FormOrvaneCollect.h"
#include "client/netmap/VmrNetworkMap.h"
#include "messaging/ipc/VmrIPCMap.h"
#include "messaging/ipc/VmrSocketIPCClient.h"
#include "messaging/ipc/VmrSocketIPCServer.h"
#include "messaging/server/KelmServer.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "tests/support/FreePort.h"
#include "tests/support/StallWatchdog.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tools/LgrBtn.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

class MainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Registry::setRootFolder(registry.path());
        static int run = 0;
        TVmrIPCMap::setBlockName(QStringLiteral("OrvaneMainTest_%1_%2")
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(++run));
        TMessageBox::AnswerHook = [this](const TMessageBox::Request &request) {
            boxes << request.text;
            return answer(request);
        };
    }
    void TearDown() override
    {
        form.reset();
        TMessageBox::AnswerHook = nullptr;
        TVmrIPCMap::setBlockName(QStringLiteral("Global\\Tessaro_3.2"));
    }

    // The work folder the window starts in.
    virtual QString workFolder() const { return work.path(); }

    QStringList arguments(quint32 port = freePort()) const
    {
        return {"--workdir=" + workFolder(), "--ipPort=" + QString::number(port),
            "--toolbarport=" + QString::number(freePort())};
    }

    // Starts the window and waits until its bar shows the network's dataloggers. The watchdog
    // watches from the window's first paint on, when a user first sees it: the window is made
    // before the event loop runs in the program too, and its first paint fills a fresh buffer the
    // size of the window, which on a loaded machine alone takes longer than the budget.
    void start()
    {
        form = std::make_unique<TFormMain>(arguments());
        ASSERT_TRUE(form->ServerStarted()) << boxes.join('\n').toStdString();
        form->show();
        ASSERT_TRUE(
            waitFor([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }));
        watchdog.reset();
        ASSERT_TRUE(waitFor([&] { return !form->loggerButtons().isEmpty(); }, 15000));
    }

    // Closes the window and waits until its server has stopped.
    void stop()
    {
        form->close();
        form.reset();
        ASSERT_TRUE(waitFor([&] { return !TServerDLL::instance()->ServerRunning(); }, 15000));
    }

    // Renames a station in the server's stored map, as a hand edit while the program is closed.
    void editMap(const QString &from, const QString &to)
    {
        QFile map(workFolder() + "/sys/bin/NetworkMap.txt");
        ASSERT_TRUE(map.open(QIODevice::ReadWrite));
        QByteArray stored = map.readAll();
        const QByteArray before = ' ' + from.toUtf8().toPercentEncoding() + '\n';
        const qsizetype at = stored.indexOf(before);
        ASSERT_GE(at, 0) << stored.toStdString();
        stored.replace(at, before.size(), ' ' + to.toUtf8().toPercentEncoding() + '\n');
        ASSERT_TRUE(map.resize(0));
        ASSERT_EQ(map.write(stored), stored.size());
    }

    // Connects the current datalogger.
    void connect()
    {
        form->connectLogger(false);
        ASSERT_TRUE(waitFor([&] { return form->ConnState() == csConnected; }, 15000));
    }

    // Collects all data, or what is new, from the current datalogger on the collection page; with
    // orNothingNew a collection that finds nothing new since the last one ends right too.
    void collect(bool allData, bool orNothingNew = false)
    {
        TFormOrvaneCollect *page = form->FormOrvaneCollect;
        form->PageControl->setCurrentIndex(TFormMain::pgCollect);
        boxes.clear();
        (allData ? page->rbAllData : page->rbNewData)->setChecked(true);
        page->BtnCollect->click();
        ASSERT_TRUE(waitFor([&] { return !page->CollectingData(); }, 60000));
        EXPECT_TRUE(boxes.contains("Collection complete.")
            || (orNothingNew && boxes.contains("Collection complete. No new data was collected.")))
            << boxes.join('\n').toStdString();
    }

    // The stand-in's test entry point, in the library the window loaded.
    bool inject(const QString &station, const char *what, int value)
    {
        QLibrary library(QCoreApplication::applicationDirPath() + "/libvidirud3d.so");
        const auto entry = reinterpret_cast<int (*)(const char *, const char *, int)>(
            library.resolve("kelm_standin_inject"));
        return entry && entry(station.toUtf8().constData(), what, value) == 1;
    }

    // A client program registered on the window's inter-application server.
    std::unique_ptr<TVmrSocketIPCClient> registerClient(const QString &name)
    {
        auto client = std::make_unique<TVmrSocketIPCClient>();
        client->SetClientName(name);
        client->SetIpPort(form->SocketServer->Port());
        client->SetActive(true);
        EXPECT_TRUE(waitFor([&] { return form->SocketServer->ClientIsRegistered(name); }));
        return client;
    }

    TLgrBtn *button(const QString &name) const
    {
        for (TLgrBtn *button : form->loggerButtons())
            if (button->text() == name)
                return button;
        return nullptr;
    }

    void select(const QString &name)
    {
        TLgrBtn *found = button(name);
        ASSERT_TRUE(found) << name.toStdString();
        found->click();
        ASSERT_EQ(form->CurrLgr(), name);
    }

    TempDir registry;
    TempDir work;
    StallWatchdog watchdog;
    QStringList boxes;
    std::function<QMessageBox::StandardButton(const TMessageBox::Request &)> answer
        = [](const TMessageBox::Request &request) {
              return request.buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
          };
    std::unique_ptr<TFormMain> form;
};

// Hears what the window tells its observers while it lives. A state the window passes through
// within one pass of the event loop (a reconnection answered at once) is heard all the same,
// where a wait that looks at the window between passes would miss it.
class WindowListener : public iObserver
{
public:
    explicit WindowListener(TFormMain &form)
        : form(form)
    {
        form.Subscribe(this);
    }
    ~WindowListener() override { form.UnSubscribe(this); }

    void ObserverNotify(QObject *, int message, const QVariant &tag) override
    {
        heard << QStringLiteral("%1:%2").arg(message).arg(tag.toString());
        if (message == mwConnectionState && tag.toInt() == csReconnecting)
            reconnectAttempts << form.reconnectCount();
    }
    TMessageSet GetSubscribedMessages() const override
    {
        TMessageSet set;
        set.set(mwLoggerChanged).set(mwPageShown).set(mwConnectionState);
        return set;
    }

    QStringList heard;
    // The attempt each reconnecting state was told with.
    QList<int> reconnectAttempts;

private:
    TFormMain &form;
};
