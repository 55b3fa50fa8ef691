#include "app/FormMain.h"
#include "app/DataloggerList.h"
#include "messaging/server/KelmServer.h"
#include "messaging/server/ServerConnection.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QListWidget>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// The program's start road runs against the shipped stand-in server, loaded from bin/.
class FormMainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Registry::setRootFolder(registry.path());
        TMessageBox::AnswerHook = [this](const TMessageBox::Request &request) {
            boxes << request.text;
            return QMessageBox::Ok;
        };
    }
    void TearDown() override { TMessageBox::AnswerHook = nullptr; }

    QStringList arguments(quint16 port) const
    {
        return {"--workdir=" + work.path(), "--ipPort=" + QString::number(port)};
    }
    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }

    TempDir registry;
    TempDir work;
    QStringList boxes;
};

} // namespace

TEST_F(FormMainTest, HostsTheServerConnectsAndListsTheDataloggers)
{
    {
        TFormMain form(arguments(freePort()));
        ASSERT_TRUE(form.ServerStarted()) << boxes.join('\n').toStdString();
        form.show();
        EXPECT_TRUE(waitFor(
            [&] { return form.serverConnection()->GetConnectionStatus() == scConnected; }, 10000));
        ASSERT_TRUE(waitFor(
            [&] { return !form.dataloggerList()->Devices().GetLoggerNames().isEmpty(); }, 10000));
        const auto *view = form.findChild<QListWidget *>("DataloggerView");
        EXPECT_EQ(view->count(),
            form.dataloggerList()->Devices().GetLoggerNames().count(QStringLiteral("\r\n")));

        form.close();
        EXPECT_TRUE(waitFor([&] { return form.isHidden(); }, 10000));
        EXPECT_TRUE(form.windowTitle().endsWith(" (Connections Closed)"));
        EXPECT_FALSE(TServerDLL::instance()->ServerRunning());
    }
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(FormMainTest, ShowsItsTextsInTheUsersLanguage)
{
    Registry::writeInteger(Registry::CurrentUser, "SOFTWARE\\Velmorr", "Language", 1031);
    TFormMain form(arguments(freePort()));
    ASSERT_TRUE(form.ServerStarted());
    const auto *status = form.findChild<QLabel *>("StatusLabel");
    EXPECT_TRUE(waitFor([&] { return status->text() == "Verbunden"; }, 10000))
        << status->text().toStdString();
}

TEST_F(FormMainTest, PortInUseShowsTheStartErrorAndDoesNotStart)
{
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost));
    TFormMain form(arguments(occupant.serverPort()));
    EXPECT_FALSE(form.ServerStarted());
    ASSERT_EQ(boxes.size(), 1);
    const QStringList lines = boxes.first().split("\r\n");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_NE(lines[0], "Unable to start .");
    EXPECT_EQ(lines[1], "The communications server is already running.");
    EXPECT_TRUE(lines[2].startsWith("Server Error: ")) << lines[2].toStdString();
    EXPECT_GT(lines[2].size(), QString("Server Error: ").size());
}

TEST_F(FormMainTest, OtherStartFailuresSayWhyWithoutClaimingAServerRuns)
{
    // A file where the server's working folder belongs, deep enough that the error naming it
    // is long.
    const QString workDir = work.path() + "/" + QString(180, 'd');
    ASSERT_TRUE(QDir().mkpath(workDir + "/sys"));
    QFile inTheWay(workDir + "/sys/bin");
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    TFormMain form({"--workdir=" + workDir, "--ipPort=" + QString::number(freePort())});
    EXPECT_FALSE(form.ServerStarted());
    ASSERT_EQ(boxes.size(), 1);
    const QStringList lines = boxes.first().split("\r\n");
    ASSERT_EQ(lines.size(), 2) << boxes.first().toStdString();
    EXPECT_NE(lines[0], "Unable to start .");
    EXPECT_TRUE(lines[1].startsWith("Server Error: ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(workDir + "/sys/bin")) << lines[1].toStdString();
}

TEST_F(FormMainTest, PortOptionOutOfRangeEndsTheStartNamingTheOption)
{
    for (const char *port : {"0", "70000", "-5"}) {
        boxes.clear();
        TFormMain form({"--workdir=" + work.path(), QString("--ipPort=") + port});
        EXPECT_FALSE(form.ServerStarted()) << port;
        EXPECT_FALSE(TServerDLL::instance()->ServerRunning()) << port;
        ASSERT_EQ(boxes.size(), 1) << port;
        const QStringList lines = boxes.first().split("\r\n");
        ASSERT_EQ(lines.size(), 2) << boxes.first().toStdString();
        EXPECT_NE(lines[0], "Unable to start .");
        EXPECT_TRUE(lines[1].contains("ipPort")) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].contains(port)) << lines[1].toStdString();
    }
}

TEST_F(FormMainTest, StatusSaysWhyTheConnectionEnded)
{
    TFormMain form(arguments(freePort()));
    ASSERT_TRUE(form.ServerStarted()) << boxes.join('\n').toStdString();
    const auto *status = form.findChild<QLabel *>("StatusLabel");
    ASSERT_TRUE(waitFor([&] { return status->text() == "Connected"; }, 10000))
        << status->text().toStdString();

    // The server goes away under the window, as a crashed server would.
    QLibrary library(QCoreApplication::applicationDirPath() + "/libvidirud3d.so");
    ASSERT_TRUE(library.load());
    const auto stop = reinterpret_cast<int (*)()>(library.resolve("kelm_stop_server"));
    ASSERT_EQ(stop(), 1);
    EXPECT_TRUE(waitFor([&] { return status->text().contains(": "); }, 10000))
        << status->text().toStdString();
    EXPECT_GT(status->text().size(), status->text().indexOf(": ") + 2)
        << status->text().toStdString();
}

TEST_F(FormMainTest, TellsOnceWhichDamagedStoredFileTheServerSetAside)
{
    const QString folder = work.path() + "/sys/bin";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile damaged(folder + "/NetworkMap.txt");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a network\n");
    damaged.close();
    for (int start = 0; start < 2; ++start) {
        TFormMain form(arguments(freePort()));
        ASSERT_TRUE(form.ServerStarted()) << boxes.join('\n').toStdString();
        form.close();
        ASSERT_TRUE(waitFor([&] { return !TServerDLL::instance()->ServerRunning(); }, 10000));
    }
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains("NetworkMap.txt")) << boxes.first().toStdString();
    EXPECT_TRUE(boxes.first().contains(QDir::toNativeSeparators(folder)))
        << boxes.first().toStdString();
}
