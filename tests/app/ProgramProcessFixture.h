#pragma once
// The built program, started as the user starts it, in a work folder, registry, home and shared
// blocks of the test's own, with its traces of channel "PX700" read back.
#include "platform/TraceSink.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>

// The program's processes of one test; those still running are killed when it goes.
class ProgramProcess
{
public:
    ~ProgramProcess() { stopPrograms(); }

    // Starts the program; display names the X display to show it on, else it runs offscreen.
    QProcess *startProgram(const QString &display = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (display.isEmpty()) {
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
            environment.insert("QT_QPA_PLATFORM", "xcb");
            environment.insert("DISPLAY", display);
        }
        environment.insert("ORVANE_REGISTRY_DIR", registry.path());
        environment.insert("ORVANE_SHM_NAMESPACE", shmNamespace());
        environment.insert("HOME", home.path());
        serverPort = freePort();
        toolbarPort = freePort();
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(qEnvironmentVariable("ORVANE_BIN_DIR") + "/orvane",
            {"--workdir=" + work.path(), "--ipPort=" + QString::number(serverPort),
                "--toolbarport=" + QString::number(toolbarPort)});
        EXPECT_TRUE(process->waitForStarted(10000));
        processes.push_back(std::move(process));
        return processes.back().get();
    }

    void stopPrograms()
    {
        for (const auto &process : processes)
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
    }

    // Waits for the trace line; the time it took, or -1 when it did not come.
    qint64 waitForTrace(const QByteArray &line, int timeoutMs = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            const std::optional<QByteArray> received
                = reader.receive(int(timeoutMs - clock.elapsed()));
            if (received)
                keep(*received);
            if (received && *received == line)
                return clock.elapsed();
        }
        return -1;
    }

    // The last trace lines the programs wrote, for a failure to tell where they stood.
    QString lastTraces()
    {
        while (const std::optional<QByteArray> received = reader.receive(0))
            keep(*received);
        return QString::fromLocal8Bit(heard.join('\n'));
    }

    // The shared blocks the program makes are named in this space.
    static QString shmNamespace()
    {
        return QStringLiteral("orvane_process_test_%1").arg(QCoreApplication::applicationPid());
    }

    void keep(const QByteArray &line)
    {
        heard.append(line);
        if (heard.size() > 40)
            heard.removeFirst();
    }

    TempDir work;
    TempDir registry;
    TempDir home;
    TTraceReader reader {QStringLiteral("PX700")};
    std::vector<std::unique_ptr<QProcess>> processes;
    // The ports of the last start: its communication server's and its inter-application server's.
    quint32 serverPort = 0;
    quint32 toolbarPort = 0;
    QList<QByteArray> heard;
};

class ProgramProcessFixture : public ::testing::Test, protected ProgramProcess
{
protected:
    void TearDown() override { stopPrograms(); }
};
