// The built program as a process, in scratch work, settings and registry folders, registered
// with a test inter-application server so that the test sees it run and can close it.
#include "platform/IniFile.h"
#include "platform/TraceSink.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/generator-ui/TestIpcServer.h"

#include <QProcess>

class GeneratorProcess : public MainFixture
{
protected:
    void SetUp() override
    {
        qputenv("ORVANE_REGISTRY_DIR", dir.file(QStringLiteral("registry")).toUtf8());
        ASSERT_TRUE(ipc.start());
        qputenv("ToolbarPort", QByteArray::number(ipc.server.Port()));
    }
    void TearDown() override
    {
        for (QProcess *process : {&first, &second}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        qunsetenv("ORVANE_REGISTRY_DIR");
    }

    void start(QProcess &process)
    {
        process.setProgram(qEnvironmentVariable("ORVANE_BIN_DIR") + QStringLiteral("/orvanekzwin"));
        process.setArguments({QStringLiteral("workdir=") + workDir()});
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    QString workDir() const { return dir.file(QStringLiteral("work")); }
    QString settingsFile() const
    {
        return workDir() + QStringLiteral("/sys/inifiles/OrvaneKZWin.INI");
    }

    testing::AssertionResult finished(QProcess &process)
    {
        return waitFor([&] { return process.state() == QProcess::NotRunning; }, 15000);
    }

    TestIpcServer ipc;
    QProcess first;
    QProcess second;
};

TEST_F(GeneratorProcess, SecondStartRaisesTheFirstAndEndsWithoutAWindow)
{
    TTraceReader traced(QStringLiteral("Brisklet"));
    ASSERT_TRUE(traced.isBound()) << traced.errorString().toStdString();
    start(first);
    ASSERT_TRUE(ipc.registered());
    EXPECT_EQ(traced.receive(10000), std::optional<QByteArray>("FormShow"));

    start(second);
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The second copy shows no window; it says that the first confirmed coming forward.
    EXPECT_EQ(traced.receive(5000), std::optional<QByteArray>("Raised the running copy"));
    EXPECT_EQ(ipc.server.RegisteredClients(), QStringList {QStringLiteral("KZWin")});

    // Closed by the main application: the window's inside was at least its least size and says
    // so (800 by 600 with a frame).
    ipc.server.CloseClients();
    ASSERT_TRUE(finished(first));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(ipc.events.contains(QStringLiteral("approved")));
    const TIniFile ini(settingsFile());
    EXPECT_GE(ini.readInteger(QStringLiteral("TMain"), QStringLiteral("width")),
        TMain::MinimumInside().width());
    EXPECT_GE(ini.readInteger(QStringLiteral("TMain"), QStringLiteral("height")),
        TMain::MinimumInside().height());
    EXPECT_TRUE(ini.readBool(QStringLiteral("TMain"), QStringLiteral("send_program_on_finish")));
}

TEST_F(GeneratorProcess, AfterAKillTheNextStartRuns)
{
    start(first);
    ASSERT_TRUE(ipc.registered());
    first.kill();
    ASSERT_TRUE(finished(first));
    ASSERT_TRUE(waitFor([&] { return ipc.server.RegisteredClients().isEmpty(); }, 10000));

    start(second);
    ASSERT_TRUE(ipc.registered());
    EXPECT_EQ(second.state(), QProcess::Running);
    ipc.server.CloseClients();
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second.exitCode(), 0);
}
