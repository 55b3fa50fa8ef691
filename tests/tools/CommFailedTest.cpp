// The communication-failure window against the stand-in server: the messages of the station and
// of the devices on its path (an intermediate device has none to ask for), only each device's
// own, a clear line for a station the map does not know, and Diagnostor started once.
#include "tests/client/StandInFixture.h"

#include "client/station/StationTools.h"
#include "messaging/ipc/VmrSocketIPCClient.h"
#include "platform/MessageBox.h"
#include "tools/commfailed/CommFailedDialog.h"
#include "tools/commfailed/FormCommFailed.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace {

class CommFailedTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        connection->Connect();
        ASSERT_TRUE(waitFor([&] { return connection->GetConnected(); }));
        qunsetenv("ToolbarPort");
        dialog.SetServerConnection(&*connection);
    }
    void TearDown() override
    {
        delete dialog.Form();
        StandInFixture::TearDown();
    }

    // The station's link fails once, as a clock check finds it.
    void failLink(const QString &station)
    {
        TStationTools tools;
        tools.SetServerConnection(&*connection);
        tools.Connect();
        tools.OnClockChecked = [this](QObject *, const QString &, qint64, qint64, qint64, int) {
            log.append("checked");
        };
        ASSERT_TRUE(waitFor([&] { return !tools.Stations().isEmpty(); }));
        failStation(station, commserver::TSimFailure::Unreachable);
        ASSERT_TRUE(tools.CheckClock(station));
        ASSERT_TRUE(waitForLog("checked"));
        tools.SetServerConnection(nullptr);
    }

    QString shown() const { return dialog.Form()->reMessages->toPlainText(); }

    TCommFailedDialog dialog;
};

TEST_F(CommFailedTest, ShowsTheMessagesOfTheStationAndItsPort)
{
    failLink("QL60_Ridge");
    dialog.Execute("Unable to connect.", "QL60_Ridge", false);
    TFormCommFailed *form = dialog.Form();
    EXPECT_EQ(form->stErrMsg->text(), "Unable to connect.");
    EXPECT_FALSE(form->DiagnostorButton->isVisible());
    ASSERT_TRUE(waitFor([&] { return shown().count('\n') >= 5; })) << shown().toStdString();
    const QStringList lines = shown().split('\n');
    ASSERT_EQ(lines.size(), 6) << shown().toStdString();
    EXPECT_TRUE(lines[0].startsWith("Warning: "));
    EXPECT_EQ(lines[1], "   No answer from QL60_Ridge; the server tries again");
    EXPECT_TRUE(lines[2].startsWith("Failure: "));
    EXPECT_EQ(lines[3], "   Communication with QL60_Ridge failed");
    EXPECT_TRUE(lines[4].startsWith("Failure: "));
    // ZorvikBase_1 between them keeps no messages; the port at the top does.
    EXPECT_EQ(lines[5], "   The link through ComPort_1 to QL60_Ridge failed");
    EXPECT_FALSE(form->ClientSocket()->Active());

    // Shown again for another station, the window asks at once.
    form->close();
    dialog.Execute("Unable to connect.", "QL95_Field", false);
    ASSERT_TRUE(waitFor([&] { return shown().isEmpty(); }));
}

TEST_F(CommFailedTest, AStationTheMapDoesNotKnowIsSaidSo)
{
    dialog.Execute("Unable to connect.", "Gone_Station", false);
    ASSERT_TRUE(waitFor([&] { return !shown().isEmpty(); }));
    EXPECT_EQ(shown(), "The station \"Gone_Station\" is not in the network map.");
}

TEST_F(CommFailedTest, DiagnostorStartsOnceForTheStation)
{
    TempDir programs;
    const QString script = programs.file("Diagnostor");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/started.txt\"\nsleep 3\n");
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);

    dialog.Execute("Unable to connect.", "QL5_Weir", true);
    TFormCommFailed *form = dialog.Form();
    form->SetProgramFolder(programs.path());
    EXPECT_TRUE(form->DiagnostorButton->isVisible());
    form->DiagnostorButton->click();
    EXPECT_FALSE(form->isVisible());
    // The window comes again before Diagnostor has joined the channel: no second one.
    dialog.Execute("Unable to connect.", "QL5_Weir", true);
    form->DiagnostorButton->click();
    QFile started(programs.file("started.txt"));
    ASSERT_TRUE(waitFor([&] { return started.exists() && started.size() > 0; }));
    runEventsFor(300);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll(), "/device=QL5_Weir\n");
}

TEST_F(CommFailedTest, AMissingDiagnostorIsReported)
{
    TempDir programs;
    QStringList messages;
    TMessageBox::AnswerHook = [&](const TMessageBox::Request &request) {
        messages.append(request.text);
        return QMessageBox::Ok;
    };
    dialog.Execute("Unable to connect.", "QL5_Weir", true);
    dialog.Form()->SetProgramFolder(programs.path());
    dialog.Form()->DiagnostorButton->click();
    TMessageBox::AnswerHook = nullptr;
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Unable to start " + programs.file("Diagnostor") + ".");
}

} // namespace
