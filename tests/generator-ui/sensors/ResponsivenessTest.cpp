// The window keeps answering while the sensors page builds its tree from a folder of many
// definition files and while a program of many sensors opens: the user-interface thread is
// watched for stalls the whole time.
#include "generator-ui/sensors/SensorsScreen.h"
#include "model/measurements/Sensor.h"
#include "model/scriptapi/Kzscript.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/support/StallWatchdog.h"

#include <QTreeWidget>

#include <poll.h>

#include <thread>

namespace {

// A window that holds still this long no longer answers its user. The tree is built in steps of
// about 10 ms, so a machine several times slower under load still stays well below it.
constexpr qint64 stallLimitMs = StallWatchdog::BudgetMs;

} // namespace

TEST(StallWatchdog, SeesTheThreadHeldUp)
{
    StallWatchdog watchdog;
    runEventsFor(30);
    EXPECT_LT(watchdog.longest(), stallLimitMs);
    // Held up without handling events, as a blocking wait would.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_GE(watchdog.longest(), 120);
    // A wait of its own in a poll, as a blocking read of a socket would, is no idle event loop.
    watchdog.reset();
    runEventsFor(30);
    ::poll(nullptr, 0, 150);
    EXPECT_GE(watchdog.longest(), 120);
}

class Responsiveness : public MainFixture
{
protected:
    void SetUp() override
    {
        copyShipped({"QL7X.DLF", "default.plt", "table.plt"});
        create();
        answerMessages({});
    }

    // A sensor file with one measurement and no wiring, listed for every datalogger.
    void writeSensor(const QString &name, const QString &longName)
    {
        QFile file(dir.file("bin/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QStringList lines {"[SensorFile]", "BriskletVersion=2.0", "SensorFileVersion=1.0",
            "LongName=" + longName, "ShortName=Plain", "comments", "One value.", "EndComments",
            "PROCEDURE allocate", "  ReqMemLoc('Value', 'Value', 'Val', 'mV', 'AVG,SMP', 0)",
            "ENDPROC"};
        file.write(lines.join("\r\n").toLatin1() + "\r\n");
    }

    bool treeBuilt()
    {
        return waitFor([&] { return !main->SensorsScreen->TreeBuildPending(); }, 60000);
    }

    int leaves() const
    {
        const QList<QTreeWidgetItem *> all = main->SensorsScreen->AvailableSensors->findItems(
            QString(), Qt::MatchContains | Qt::MatchRecursive);
        return int(std::count_if(all.begin(), all.end(),
            [](const QTreeWidgetItem *node) { return node->childCount() == 0; }));
    }
};

TEST_F(Responsiveness, TreeBuiltFromThreeHundredDefinitionFiles)
{
    for (int n = 0; n < 300; ++n) {
        writeSensor(QStringLiteral("S%1.KZS").arg(n, 3, 10, QLatin1Char('0')),
            QStringLiteral("\\Group %1\\Sensor %2").arg(n / 20).arg(n));
    }
    chooseModel("QL7X");
    ASSERT_TRUE(main->NewProgram());
    StallWatchdog watchdog;
    main->ShowSensorsPage();
    ASSERT_TRUE(treeBuilt());
    EXPECT_LT(watchdog.longest(), stallLimitMs);
    EXPECT_EQ(leaves(), 300);
}

TEST_F(Responsiveness, ProgramOfTwoHundredSensorsOpened)
{
    writeSensor("PLAIN.KZS", "\\Plain");
    chooseModel("QL7X");
    ASSERT_TRUE(main->NewProgram());
    TDatalogger &logger = *main->Session().CurrentDatalogger;
    for (int n = 0; n < 200; ++n)
        ASSERT_NE(Kzscript::AddSensor(logger, "PLAIN.KZS"), nullptr);
    const QString path = dir.file("Big.KZW");
    answerFiles({path});
    ASSERT_EQ(main->SaveProgramAs(false), TMessageBox::IDYES);
    main->CloseProgram();

    StallWatchdog watchdog;
    main->MruListClick(path);
    ASSERT_TRUE(main->Session().IsProgramOpen());
    ASSERT_TRUE(treeBuilt());
    EXPECT_LT(watchdog.longest(), stallLimitMs);
    EXPECT_EQ(main->Session().CurrentDatalogger->Sensors.size(), 201u);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}
