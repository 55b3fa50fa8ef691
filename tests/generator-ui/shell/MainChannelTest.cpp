// The main window on the inter-application channel, with the server in this process.
#include "messaging/ipc/VmrSocketIPCClient.h"
#include "model/measurements/Sensor.h"
#include "model/scriptapi/Kzscript.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/generator-ui/TestIpcServer.h"
#include "tests/support/FakeServer.h"

#include <QTimer>

class MainChannel : public MainFixture
{
};

TEST_F(MainChannel, RegistersAsKZWinAndObeysTheMainApplication)
{
    TestIpcServer ipc;
    ASSERT_TRUE(ipc.start());
    qputenv("ToolbarPort", QByteArray::number(ipc.server.Port()));
    TMain &w = create();
    w.show();
    ASSERT_TRUE(ipc.registered());
    EXPECT_TRUE(w.IPCClient()->Active());

    ipc.server.HideClients();
    ASSERT_TRUE(waitFor([&] { return !w.isVisible(); }));
    ipc.server.ShowClients();
    ASSERT_TRUE(waitFor([&] { return w.isVisible(); }));
    w.showMinimized();
    ipc.server.RestoreClients();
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
        runEventsFor(200);
        EXPECT_TRUE(ipc.server.RegisteredClients().isEmpty());
        main.reset();
    }
    // A port named, but the map belongs to nobody (other shared names): nothing connects.
    qputenv("ToolbarPort", QByteArray::number(ipc.server.Port()));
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
    TVmrIPCMap map(true);
    map.SetTBPort(silent.port());
    qputenv("ToolbarPort", QByteArray::number(silent.port()));
    TMain &w = create();
    w.show();
    EXPECT_TRUE(w.IPCClient()->Active());
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(waitFor([&] { return ticked && silent.receivedCount(1501) == 1; }));
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainChannel, AScriptsWarningHoldsTheCloseUntilItsRunHasEnded)
{
    TestIpcServer ipc;
    ASSERT_TRUE(ipc.start());
    qputenv("ToolbarPort", QByteArray::number(ipc.server.Port()));
    copyShipped({"QL7X.DLF", "default.plt", "table.plt"});
    TMain &w = create();
    w.show();
    ASSERT_TRUE(ipc.registered());
    chooseModel(QStringLiteral("QL7X"));
    ASSERT_TRUE(w.NewProgram());
    QFile file(dir.file(QStringLiteral("bin/WARN.KZS")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[SensorFile]\r\nBriskletVersion=2.0\r\nLongName=\\Test\\Warn\r\nShortName=Warn\r\n"
               "comments\r\nEndComments\r\nPROCEDURE allocate\r\n"
               "  DisplayWarning('Check the jumper')\r\n  ReqConnection('SE', 'Lead', 'Red')\r\n"
               "ENDPROC\r\n");
    file.close();
    // The box is open while the main application asks the program to close.
    TMessageBox::AnswerHook = [&](const TMessageBox::Request &request) {
        messages << request.text;
        ipc.server.CloseClients();
        runEventsFor(500);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(ipc.events.isEmpty());
        return QMessageBox::Ok;
    };
    TSensor *sensor
        = Kzscript::AddSensor(*w.Session().CurrentDatalogger, QStringLiteral("WARN.KZS"));
    ASSERT_TRUE(sensor);
    EXPECT_EQ(sensor->Attributes.GetItem(0)->Handle, "Lead");
    EXPECT_EQ(messages, QStringList {"Check the jumper"});
    EXPECT_TRUE(waitFor([&] { return ipc.events.contains(QStringLiteral("approved")); }));
    EXPECT_TRUE(waitFor([&] { return !w.isVisible(); }));
}
