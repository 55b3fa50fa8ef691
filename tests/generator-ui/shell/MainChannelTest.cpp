// The main window on the inter-application channel, with the server in this process.
#include "messaging/ipc/VmrSocketIPCClient.h"
#include "model/measurements/Sensor.h"
#include "model/scriptapi/Kzscript.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/generator-ui/TestIpcServer.h"
#include "tests/support/FakeServer.h"

#include <QFileInfo>
#include <QTimer>

// Joins the main window to a server living in the same process. Commands and answers travel
// through the event loop, so the tests wait for an effect instead of checking it straight after
// the call.
class MainChannel : public MainFixture
{
protected:
    // The main window, shown and registered on the channel of the server given.
    void createRegistered(TestIpcServer &ipc)
    {
        // A failed assertion leaves only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well. The order matters: the server runs first, its
        // port goes into the environment, and only then is the window created, as a window made
        // without the port stays off the channel.
        ASSERT_TRUE(ipc.start());
        qputenv("ToolbarPort", QByteArray::number(ipc.server.Port()));
        create().show();
        ASSERT_TRUE(ipc.registered());
    }
};

TEST_F(MainChannel, RegistersAsKZWinAndObeysTheMainApplication)
{
    TestIpcServer ipc;
    ASSERT_NO_FATAL_FAILURE(createRegistered(ipc));
    TMain &w = *main;
    EXPECT_TRUE(w.IPCClient()->Active());

    ipc.server.HideClients();
    ASSERT_TRUE(waitFor([&] { return !w.isVisible(); }));
    ipc.server.ShowClients();
    ASSERT_TRUE(waitFor([&] { return w.isVisible(); }));
    w.showMinimized();
    ipc.server.RestoreClients();
    // Visibility alone would not prove the restore, so the window must also have left its
    // minimized state.
    ASSERT_TRUE(waitFor([&] { return w.isVisible() && !w.isMinimized(); }));

    // The close query answers "may close" and the window closes afterwards.
    ipc.server.CloseClients();
    ASSERT_TRUE(waitFor([&] { return ipc.events.contains(QStringLiteral("approved")); }));
    EXPECT_TRUE(waitFor([&] { return !w.isVisible(); }));
    EXPECT_TRUE(QFile::exists(iniFile()));
}

TEST_F(MainChannel, StaysAloneWithoutToolbarPortOrWithoutAMap)
{
    TestIpcServer ipc;
    ASSERT_TRUE(ipc.start());
    {
        TMain &w = create();
        EXPECT_FALSE(w.IPCClient()->Active());
        // Gives a late registration time to arrive, so that the empty client list means something.
        runEventsFor(200);
        EXPECT_TRUE(ipc.server.RegisteredClients().isEmpty());
        main.reset();
    }
    // A port named, but the map belongs to nobody (other shared names): nothing connects.
    qputenv("ToolbarPort", QByteArray::number(ipc.server.Port()));
    // The server still runs and the port is right; only the map's name differs, and that alone
    // must keep the client inactive.
    TVmrIPCMap::setBlockName(QStringLiteral("kzwin_nobody_Tessaro_3.2"));
    TMain &w = create();
    EXPECT_FALSE(w.IPCClient()->Active());
    runEventsFor(200);
    EXPECT_TRUE(ipc.server.RegisteredClients().isEmpty());
}

TEST_F(MainChannel, AServerThatNeverAnswersDoesNotHoldTheWindow)
{
    FakeServer silent;
    silent.setSilent(true);
    // No TestIpcServer runs here, so the test sets up the map itself and enters the silent
    // server's port in it.
    TVmrIPCMap map(true);
    map.SetTBPort(silent.port());
    qputenv("ToolbarPort", QByteArray::number(silent.port()));
    TMain &w = create();
    w.show();
    EXPECT_TRUE(w.IPCClient()->Active());
    bool ticked = false;
    // A zero timer fires only when the event loop runs, so the tick shows that the window is not
    // stuck waiting for the answer.
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(waitFor([&] { return ticked && silent.receivedCount(1501) == 1; }));
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainChannel, AScriptsWarningHoldsTheCloseUntilItsRunHasEnded)
{
    TestIpcServer ipc;
    copyShipped({"QL7X.DLF", "default.plt", "table.plt"});
    ASSERT_NO_FATAL_FAILURE(createRegistered(ipc));
    TMain &w = *main;
    chooseModel(QStringLiteral("QL7X"));
    ASSERT_TRUE(w.NewProgram());
    QFile file(dir.file(QStringLiteral("bin/WARN.KZS")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script requests its connection after the warning, so part of its run is still to come
    // while the box is open.
    file.write("[SensorFile]\r\nBriskletVersion=2.0\r\nLongName=\\Test\\Warn\r\nShortName=Warn\r\n"
               "comments\r\nEndComments\r\nPROCEDURE allocate\r\n"
               "  DisplayWarning('Check the jumper')\r\n  ReqConnection('SE', 'Lead', 'Red')\r\n"
               "ENDPROC\r\n");
    file.close();
    // The box is open while the main application asks the program to close.
    TMessageBox::AnswerHook = [&](const TMessageBox::Request &request) {
        messages << request.text;
        ipc.server.CloseClients();
        // The close request gets half a second to be handled; the window must stay and no answer
        // may go out while the script is halfway.
        runEventsFor(500);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(ipc.events.isEmpty());
        return QMessageBox::Ok;
    };
    TSensor *sensor
        = Kzscript::AddSensor(*w.Session().CurrentDatalogger, QStringLiteral("WARN.KZS"));
    ASSERT_TRUE(sensor);
    // "Lead" comes from the line after the warning, so the script ran to its end despite the
    // waiting close.
    EXPECT_EQ(sensor->Attributes.GetItem(0)->Handle, "Lead");
    EXPECT_EQ(messages, QStringList {"Check the jumper"});
    EXPECT_TRUE(waitFor([&] { return ipc.events.contains(QStringLiteral("approved")); }));
    EXPECT_TRUE(waitFor([&] { return !w.isVisible(); }));
}

// The main application's close asks about a changed program once, and the user's answer holds
// for both programs; while the question waits for the user, the generator keeps telling the main
// application that its answer is coming.
TEST_F(MainChannel, TheMainApplicationsCloseAsksAboutAChangedProgramOnce)
{
    copyShipped({"QL7X.DLF", "default.plt", "table.plt"});
    const struct
    {
        QMessageBox::StandardButton answer;
        const char *event;
        bool closes;
        bool saved;
    } cases[] = {
        {QMessageBox::Yes, "approved", true, true},
        {QMessageBox::No, "approved", true, false},
        {QMessageBox::Cancel, "aborted", false, false},
    };
    for (const auto &c : cases) {
        // Two cases share the event "approved"; the suffix tells them apart in a failure report.
        SCOPED_TRACE(c.event + std::string(c.saved ? " saved" : ""));
        TestIpcServer ipc;
        ASSERT_NO_FATAL_FAILURE(createRegistered(ipc));
        TMain &w = *main;
        // Shortened so that the generator's repeated notice comes while the question below is
        // still open.
        w.IPCClient()->CloseSeenIntervalMs = 20;
        chooseModel(QStringLiteral("QL7X"));
        ASSERT_TRUE(w.NewProgram());
        w.AddOutputTable(
            QStringLiteral("Hourly"), QStringLiteral("3600"), QStringLiteral("Seconds"));
        // Taken before the close, because answering Yes saves the program under another name,
        // while the question names the old one.
        const QString untitled = w.Session().CurrentProgram->Filename;
        const QString saved = dir.file(QStringLiteral("Closing.KZW"));
        // The Yes case leaves this file behind; without the removal the No case would find it and
        // seem to have saved.
        QFile::remove(saved);
        answerFiles({saved});

        messages.clear();
        bool heardAgain = false;
        TMessageBox::AnswerHook = [&](const TMessageBox::Request &request) {
            messages << request.text;
            // The first look takes the close's receipt, the second hears the generator again.
            const auto told = [&] { return ipc.server.SilentCloseClients().isEmpty(); };
            heardAgain = ipc.server.Closing() && waitFor(told) && waitFor(told);
            // A second question would be cancelled and also be recorded in messages, so the
            // comparison below would fail.
            return messages.size() == 1 ? c.answer : QMessageBox::Cancel;
        };
        ipc.server.CloseClients();
        ASSERT_TRUE(waitFor([&] { return !ipc.events.isEmpty(); }));
        bool settled = false;
        // The queued call runs after what is already waiting for the window, so a second answer or
        // question posted by then is seen before the checks.
        QMetaObject::invokeMethod(
            &w, [&] { settled = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(waitFor([&] { return settled; }));

        EXPECT_EQ(ipc.events, QStringList(c.event));
        EXPECT_EQ(messages.join('|').toStdString(),
            (untitled + " has been changed. Save?").toStdString());
        EXPECT_TRUE(heardAgain);
        EXPECT_EQ(w.isVisible(), !c.closes);
        // A missing file has size 0, so this covers both no file and an empty one.
        EXPECT_EQ(QFileInfo(saved).size() > 0, c.saved);
        if (!c.closes) {
            EXPECT_TRUE(w.Session().CurrentProgram->Modified);
        }
        // The hook refers to this round's case, server and flag, so it is removed before they go.
        // The window is destroyed while its server still exists, and the next round creates a new
        // one.
        TMessageBox::AnswerHook = nullptr;
        main.reset();
    }
}
