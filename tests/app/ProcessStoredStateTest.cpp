// What both programs keep for themselves after a first start with the usual umask (022): the work
// folder and every folder under it are the user's alone (0700), every file kept there is (0600),
// and so are the registry's folder and files. Another user of a shared machine reads neither the
// stations' settings (their security codes among them) nor the programs' settings.
#include "tests/app/ProgramProcessFixture.h"
#include "tests/support/PrivateTree.h"
#include "tests/support/XTestDisplay.h"

#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

TEST(ProcessStoredStateTest, AFirstStartKeepsWhatTheProgramsStoreToTheUser)
{
    const QStringList missing = XTestDisplay::missingTools();
    if (!missing.isEmpty()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << "CI lacks " << missing.join(", ").toStdString();
        GTEST_SKIP() << "no " << missing.join(", ").toStdString();
    }
    XTestDisplay display;
    ASSERT_TRUE(display.running()) << display.error().toStdString();
    ProgramProcess traces;
    ASSERT_TRUE(traces.reader.isBound());
    // Folders the programs make themselves.
    const QString work = traces.home.path() + "/Velmorrtek";
    const QString registry = traces.home.path() + "/registry";
    const mode_t umaskBefore = ::umask(022);

    const auto start = [&](const QString &program, const QStringList &arguments) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", display.name());
        environment.insert("HOME", traces.home.path());
        environment.insert("ORVANE_REGISTRY_DIR", registry);
        environment.insert("ORVANE_SHM_NAMESPACE", ProgramProcess::shmNamespace());
        environment.insert("ORVANE_SHARED_PREFIX", ProgramProcess::shmNamespace());
        environment.remove("ToolbarPort");
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(qEnvironmentVariable("ORVANE_BIN_DIR") + "/" + program, arguments);
        EXPECT_TRUE(process->waitForStarted(10000)) << program.toStdString();
        return process;
    };
    // Closed as the user closes it: File, Exit.
    const auto close = [&](QProcess &process, const QString &window) {
        ASSERT_TRUE(display.xdotool({"windowfocus", "--sync", window}));
        ASSERT_TRUE(display.xdotool({"key", "--clearmodifiers", "alt+f"}));
        ASSERT_TRUE(display.xdotool({"key", "x"}));
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0);
    };

    const std::unique_ptr<QProcess> orvane = start("orvane",
        {"--workdir=" + work + "/ORVANE/3.0", "--ipPort=" + QString::number(freePort()),
            "--toolbarport=" + QString::number(freePort())});
    ASSERT_GE(traces.waitForTrace("MainWindowShown"), 0);
    const std::optional<QString> main = display.waitForWindow(
        orvane->processId(), QRegularExpression("Datalogger Support Software"));
    ASSERT_TRUE(main);
    ASSERT_NO_FATAL_FAILURE(close(*orvane, *main));

    const std::unique_ptr<QProcess> generator
        = start("orvanekzwin", {"workdir=" + work + "/OrvaneKZWin/2.6"});
    const std::optional<QString> brisklet
        = display.waitForWindow(generator->processId(), QRegularExpression("^Brisklet"));
    ASSERT_TRUE(brisklet);
    ASSERT_NO_FATAL_FAILURE(close(*generator, *brisklet));
    ::umask(umaskBefore);

    EXPECT_TRUE(QFile::exists(work + "/ORVANE/3.0/sys/inifiles/ORVANE.ini"));
    EXPECT_TRUE(QFile::exists(work + "/ORVANE/3.0/sys/bin/NetworkMap.txt"));
    EXPECT_TRUE(QFile::exists(work + "/OrvaneKZWin/2.6/sys/inifiles/OrvaneKZWin.INI"));
    EXPECT_TRUE(QFile::exists(registry + "/machine.ini"));
    EXPECT_EQ(notPrivate(work), QStringList());
    EXPECT_EQ(notPrivate(registry), QStringList());
}
