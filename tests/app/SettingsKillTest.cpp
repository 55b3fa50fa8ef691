// The application's settings written by a program that is killed at any moment: what is left is
// always a whole file, the one before or the one after a rewrite, never a mix or a torn one.
#include "platform/IniFile.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Set, it makes this test's executable the writer that the test kills.
constexpr char WriterVariable[] = "ORVANE_SETTINGS_WRITER";

const QList<QPair<QString, QString>> Keys {{"WindowInfo", "left"}, {"WindowInfo", "top"},
    {"WindowInfo", "width"}, {"WindowInfo", "height"}, {"Main", "currLgr"},
    {"Options", "StatusInterval"}, {"Paths", "Glassine"}, {"Paths", "Calvent"}};

// Rewrites every key with one generation number, as the window rewrites its settings in one go,
// and never returns.
[[noreturn]] void writeForever(const QString &file)
{
    TIniFile settings(file);
    for (int generation = 1;; ++generation) {
        settings.update([&] {
            for (const auto &[section, key] : Keys)
                settings.writeString(section, key,
                    QStringLiteral("%1 %2").arg(generation).arg(QString(200, QChar('x'))));
        });
        if (generation == 1) {
            std::puts("written");
            std::fflush(stdout);
        }
    }
}

} // namespace

TEST(SettingsKillTest, AKillWhileWritingLeavesTheFileBeforeOrAfterTheRewrite)
{
    if (const QString file = qEnvironmentVariable(WriterVariable); !file.isEmpty())
        writeForever(file);

    TempDir folder;
    const QString file = folder.file("ORVANE.ini");
    const QString self = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (int round = 0; round < 12; ++round) {
        QProcess writer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(WriterVariable, file);
        writer.setProcessEnvironment(environment);
        writer.start(
            QCoreApplication::applicationFilePath(), {"--gtest_filter=SettingsKillTest." + self});
        QByteArray output;
        while (!output.contains("written") && writer.waitForReadyRead(20000))
            output += writer.readAllStandardOutput();
        ASSERT_TRUE(output.contains("written")) << round << output.toStdString();
        QThread::msleep(QRandomGenerator::global()->bounded(1, 40));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(10000));

        const TIniFile settings(file);
        const QString first = settings.readString("WindowInfo", "left");
        ASSERT_FALSE(first.isEmpty()) << round;
        for (const auto &[section, key] : Keys)
            EXPECT_EQ(settings.readString(section, key), first)
                << round << ' ' << section.toStdString() << '/' << key.toStdString();
    }
}
