// The built program, started as the user starts it, in folders and names of the test's own.
#include "platform/TraceSink.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>

namespace {

class ProcessTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const auto &process : processes)
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
    }

    QProcess *startProgram()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("ORVANE_REGISTRY_DIR", registry.path());
        environment.insert("ORVANE_SHM_NAMESPACE",
            QStringLiteral("orvane_process_test_%1").arg(QCoreApplication::applicationPid()));
        environment.insert("HOME", home.path());
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(qEnvironmentVariable("ORVANE_BIN_DIR") + "/orvane",
            {"--workdir=" + work.path(), "--ipPort=" + QString::number(freePort()),
                "--toolbarport=" + QString::number(freePort())});
        EXPECT_TRUE(process->waitForStarted(10000));
        processes.push_back(std::move(process));
        return processes.back().get();
    }

    // Waits for the trace line; the time it took, or -1 when it did not come.
    qint64 waitForTrace(const QByteArray &line, int timeoutMs = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            const std::optional<QByteArray> received
                = reader.receive(int(timeoutMs - clock.elapsed()));
            if (received && *received == line)
                return clock.elapsed();
        }
        return -1;
    }

    TempDir work;
    TempDir registry;
    TempDir home;
    TTraceReader reader {QStringLiteral("PX700")};
    std::vector<std::unique_ptr<QProcess>> processes;
};

} // namespace

TEST_F(ProcessTest, SplashShowsAtLeastItsMinimumTimeBeforeTheWindow)
{
    ASSERT_TRUE(reader.isBound()) << reader.errorString().toStdString();
    startProgram();
    ASSERT_GE(waitForTrace("Splash_begin"), 0);
    const qint64 splash = waitForTrace("Splash_end");
    ASSERT_GE(splash, 0);
    EXPECT_GE(splash, 1750);
    EXPECT_GE(waitForTrace("MainWindowShown", 5000), 0);
}

TEST_F(ProcessTest, ASecondStartRaisesTheFirstAndEndsWithoutAWindow)
{
    ASSERT_TRUE(reader.isBound());
    QProcess *first = startProgram();
    ASSERT_GE(waitForTrace("MainWindowShown"), 0);

    QProcess *second = startProgram();
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    // The second start created no window: nothing of a window's creation was traced.
    EXPECT_EQ(waitForTrace("FormCreate_Begin", 500), -1);
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ProcessTest, AfterAKillTheNextStartRunsNormally)
{
    ASSERT_TRUE(reader.isBound());
    QProcess *first = startProgram();
    ASSERT_GE(waitForTrace("MainWindowShown"), 0);
    first->kill();
    ASSERT_TRUE(first->waitForFinished(10000));

    QProcess *next = startProgram();
    EXPECT_GE(waitForTrace("MainWindowShown"), 0);
    EXPECT_EQ(next->state(), QProcess::Running);
}
