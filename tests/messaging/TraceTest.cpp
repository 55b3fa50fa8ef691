#include "messaging/core/Trace.h"
#include "messaging/core/VmrException.h"
#include "platform/TraceSink.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Trace channels of the test live in a folder of their own.
class TraceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_runFolder = qgetenv("ORVANE_TRACE_DIR");
        qputenv("ORVANE_TRACE_DIR", m_dir.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("ORVANE_TRACE_DIR", m_runFolder); }

    static QList<QByteArray> drain(TTraceReader &reader)
    {
        QList<QByteArray> texts;
        while (const auto text = reader.receive(0))
            texts.append(*text);
        return texts;
    }

    TempDir m_dir;
    QByteArray m_runFolder;
};

} // namespace

// Global and not inlined, so the binary's symbol table names it.
[[noreturn]] __attribute__((noinline)) void raiseFault()
{
    throw EVmrException(QStringLiteral("Disk on fire"));
}

TEST_F(TraceTest, AReaderReceivesExactlyTheTextWritten)
{
    TTraceReader reader(QStringLiteral("MsgTrace"));
    ASSERT_TRUE(reader.isBound()) << qPrintable(reader.errorString());
    CustomTrace(QStringLiteral("msgTRACE"), QString::fromUtf8("--> caf\u00E9"));
    CustomTrace(QStringLiteral("msgtrace"), QString());
    CustomTrace(QStringLiteral("other"), QStringLiteral("not for this reader"));
    EXPECT_EQ(drain(reader), (QList<QByteArray> {"--> caf\xC3\xA9", "(nil)"}));
}

TEST_F(TraceTest, WithoutAReaderATraceIsSilent)
{
    trace(QStringLiteral("nobody listens"));
    {
        TTraceReader gone(QStringLiteral("trace"));
    }
    trace(QStringLiteral("the reader went away"));
    TTraceReader reader(QStringLiteral("trace"));
    EXPECT_TRUE(drain(reader).isEmpty());
}

TEST_F(TraceTest, ASecondReaderCannotTakeALiveChannel)
{
    TTraceReader first(QStringLiteral("trace"));
    TTraceReader second(QStringLiteral("trace"));
    EXPECT_TRUE(first.isBound());
    EXPECT_FALSE(second.isBound());
    EXPECT_FALSE(second.errorString().isEmpty());
}

TEST_F(TraceTest, AnExceptionTracesItsStackAndAppendsItsPosition)
{
    TTraceReader reader(QStringLiteral("trace"));
    try {
        raiseFault();
    } catch (const EVmrException &e) {
        const QString info = GetExceptionInfo(e.address());
        EXPECT_TRUE(info.contains(QStringLiteral("raiseFault"))) << qPrintable(info);
        EXPECT_EQ(e.message(), QStringLiteral("Disk on fire\r\n") + info + QStringLiteral("\r\n"));
        EXPECT_EQ(QByteArray(e.what()), e.message().toUtf8());

        const QList<QByteArray> texts = drain(reader);
        ASSERT_EQ(texts.size(), 5);
        EXPECT_EQ(texts[0], "Disk on fire");
        EXPECT_TRUE(texts[1].startsWith("Address: $")) << texts[1].constData();
        EXPECT_EQ(texts[1].mid(10).toULongLong(nullptr, 16), quintptr(e.address()));
        EXPECT_EQ(texts[2], "Call Stack:");
        EXPECT_EQ(texts[3], info.toUtf8());
        EXPECT_TRUE(texts[4].startsWith(info.toUtf8() + "\r\n")) << texts[4].constData();
        EXPECT_TRUE(texts[4].contains("TestBody")) << texts[4].constData();
    }
}

TEST_F(TraceTest, AnAddressWithoutSymbolGivesAnEmptyPosition)
{
    EXPECT_EQ(GetExceptionInfo(nullptr), QStringLiteral("  ."));
}

// A busy channel looks for its reader rarely: a reader of this process is seen at once, one of
// another process within about a second, and a reader that died is noticed at the next send.
TEST_F(TraceTest, ABusyChannelSeesReadersComeAndGo)
{
    TTraceChannel channel(QStringLiteral("Traffic"));
    EXPECT_FALSE(channel.isListening());
    {
        TTraceReader reader(QStringLiteral("traffic"));
        EXPECT_TRUE(channel.isListening());
        channel.write("seen");
        EXPECT_EQ(drain(reader), QList<QByteArray> {"seen"});
    }
    EXPECT_FALSE(channel.isListening());

    // Another process's reader: bound without the reader class, which would tell the channel.
    const QByteArray path = TraceSink::socketPath(QStringLiteral("traffic")).toLocal8Bit();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), qsizetype(sizeof address.sun_path));
    std::memcpy(address.sun_path, path.constData(), path.size());
    const int other = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind(other, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    EXPECT_TRUE(waitFor([&] { return channel.isListening(); }, 3000));
    channel.write("later");
    char received[16];
    EXPECT_EQ(recv(other, received, sizeof received, MSG_DONTWAIT), 5);

    close(other); // dies, leaving its socket behind
    channel.write("lost");
    EXPECT_FALSE(channel.isListening());
    unlink(path.constData());
}

// A test run traces into a folder of its own, so the developer's readers hear nothing of it, unless
// the test that starts the run names the folder to trace into. Start-up traces before main.
TEST_F(TraceTest, ATestRunTracesOnlyWhereItsStarterSays)
{
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "folder named" : "folder not named");
        TTraceReader reader(QStringLiteral("Trace"));
        TempDir temp;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temp.path());
        if (named)
            environment.insert(QLatin1String(testTraceFolderVariable), m_dir.path());
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral(
            "--gtest_filter=TraceTest.AnAddressWithoutSymbolGivesAnEmptyPosition")});
        child.start();
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitCode(), 0);
        const QList<QByteArray> texts = drain(reader);
        if (named) {
            ASSERT_GE(texts.size(), 2);
            EXPECT_EQ(texts[0], "StackTracer_Initialization_begin");
            EXPECT_EQ(texts[1], "StackTracer_Initialization_end");
        } else {
            EXPECT_TRUE(texts.isEmpty()) << texts.value(0).constData();
            // The run's own folder went with it.
            EXPECT_TRUE(QDir(temp.path())
                            .entryList({QStringLiteral("orvane-test-traces-*")}, QDir::AllEntries)
                            .isEmpty());
        }
    }
}
