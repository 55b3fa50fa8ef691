// The built program restarts the program generator it had registered at the last exit once its
// splash has gone; the generator is the built one, started from the program's folder.
#include "platform/IniFile.h"
#include "tests/app/ProgramProcessFixture.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

class LauncherProcessTest : public ProgramProcessFixture
{
protected:
    // The generator runs in a group of its own and outlives the program that started it: it
    // comes back to this process when that program ends, so that the test can end it too.
    void SetUp() override { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    void TearDown() override
    {
        ProgramProcessFixture::TearDown();
        for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
            QFile stat("/proc/" + entry + "/stat");
            if (!entry.toInt() || !stat.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
            // Our own child that QProcess does not watch: the generator, handed over.
            if (fields.size() > 1 && fields[1].toLongLong() == qint64(getpid())
                && !startedHere(entry.toLongLong())) {
                ::kill(pid_t(entry.toInt()), SIGKILL);
                ::waitpid(pid_t(entry.toInt()), nullptr, 0);
            }
        }
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }

    bool startedHere(qint64 pid) const
    {
        for (const auto &process : processes)
            if (process->processId() == pid)
                return true;
        return false;
    }
};

} // namespace

TEST_F(LauncherProcessTest, TheGeneratorRegisteredAtExitStartsAtTheNextStart)
{
    ASSERT_TRUE(reader.isBound()) << reader.errorString().toStdString();
    TTraceReader generator(QStringLiteral("Brisklet"));
    ASSERT_TRUE(generator.isBound()) << generator.errorString().toStdString();
    ASSERT_TRUE(QDir().mkpath(work.path() + "/sys/inifiles"));
    TIniFile(work.path() + "/sys/inifiles/ORVANE.ini")
        .writeBool("RegisteredClients", "KZWin", true);

    startProgram();
    ASSERT_GE(waitForTrace("Splash_end"), 0);
    QElapsedTimer clock;
    clock.start();
    bool shown = false;
    while (!shown && clock.elapsed() < 30000)
        shown = generator.receive(int(30000 - clock.elapsed())) == QByteArray("FormShow");
    EXPECT_TRUE(shown);
}
