// The collection page against the stand-in server: both roads into the user's file, appending
// only what is new, retries of a failed link, stopping, and bad targets that lose nothing.
#include "app/collect/FormOrvaneCollect.h"
#include "client/areas/CollectArea.h"
#include "client/areas/CollectAreaManager.h"
#include "client/collector/DataCollector.h"
#include "controls/TimedMessage.h"
#include "platform/IniFile.h"
#include "platform/ServerTime.h"
#include "platform/Windows1252.h"
#include "tests/app/StandInRecords.h"
#include "tests/client/StandInStations.h"
#include "tests/stand-ins/LoggersOnServerTime.h"
#include "tests/tools/ToolsFixture.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

const QString Orvane30 = QStringLiteral("Orvane_30");
const QString Meadow = QStringLiteral("QL40_Meadow");

// A station of each road into the file: the server writes an array logger's records itself, and
// the page merges a table logger's.
struct Road
{
    QString station;
    TDeviceTypeId type;
    friend void PrintTo(const Road &road, std::ostream *out) { *out << road.station.toStdString(); }
};
const Road Roads[] = {{Weir, ldiQL5}, {Orvane30, ldiQL40}};

// What the page says of a file another device filled: the name that device has now, or that it
// is not in the network (given no name).
QString fileOfAnotherStation(const QString &file, const QString &filler, const QString &beside)
{
    return file + " holds the records of "
        + (filler.isEmpty() ? QStringLiteral("a station that is not in the network now")
                            : "the station " + filler)
        + " and stays as it is. The records of this station go to " + beside + ".";
}

QString fileOfNoKnownStation(const QString &file, const QString &station, const QString &beside)
{
    return file
        + " holds records that no station is known to have collected.\r\nAdd the records of "
        + station + " to it? No collects them into " + beside + " and leaves the file as it is.";
}

class CollectPageTest : public ToolsFixture
{
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        // A time on which every table has a record, and so has it after every whole minute: the
        // next record of any table is five seconds away.
        qint64 start = 0;
        vmrSetTimeComponents(&start, 2026, 6, 1, 0, 0, 0, 0);
        ASSERT_EQ(server.state().editNetwork(server.state().network().version(),
                      [](commserver::TSimNetwork &network) {
                          return network.addDevice(1, "ComPort_1",
                              commserver::TSimNetwork::LastChildOfAnchor, ldiQL40, Orvane30);
                      }),
            commserver::TSimNetwork::Done);
        startClockShownByEveryLogger(server.state(), start);
        makePage();
        connection->Connect();
    }
    void makePage()
    {
        page = std::make_unique<TFormOrvaneCollect>();
        page->OnCollectEvent
            = [this](QObject *, const QString &, int code) { events.append(code); };
        QObject::connect(
            page->findChild<TTimedMessage *>(), &TTimedMessage::messageShow, page.get(), [this] {
                const auto *label
                    = page->findChild<TTimedMessage *>()->dialog()->findChild<QLabel *>("Message");
                retries.append(label->text().section(QStringLiteral("\r\n"), 2));
                if (onRetry)
                    onRetry();
            });
    }
    void TearDown() override
    {
        page.reset();
        ToolsFixture::TearDown();
    }

    // The clock a step of the link ahead; a poll takes one step each.
    void step() { server.state().advanceClock(Second / 10); }
    // The polls of the station the server started so far.
    quint64 polls(const QString &station) { return server.state().pollCounts(station).started; }
    // Steps the link once the server runs a poll of the station started after the first
    // pollsBefore, and waits until it has stored that step. A step before the poll came would
    // be lost to it, and a second step while a loaded server still stores the first would let
    // the server take both at once, maybe the whole poll, before the page has heard of the first.
    testing::AssertionResult stepUntilStored(const QString &station, quint64 pollsBefore)
    {
        if (testing::AssertionResult started
            = waitFor([&] { return polls(station) > pollsBefore; }, 10000);
            !started)
            return started << " (no poll of " << station.toStdString() << " started)";
        const quint64 before = takenRecords(station);
        step();
        return waitFor([&] { return takenRecords(station) > before; }, 30000)
            << " (the server stored nothing of " << station.toStdString() << ")";
    }
    // How far the server has collected the station's areas, summed over them.
    quint64 takenRecords(const QString &station)
    {
        quint64 taken = 0;
        server.state().collectAreas(station, [&](commserver::TSimCollectAreas &areas) {
            for (const commserver::TSimCollectArea &area : areas.areas())
                taken += area.nextRecord.value_or(0);
            return false;
        });
        return taken;
    }
    void advance(qint64 seconds) { server.state().advanceClock(seconds * Second); }

    // Connects the page to the logger once the server has told it the logger's collect areas.
    void open(const QString &logger, TDeviceTypeId type)
    {
        ASSERT_TRUE(waitFor(
            [&] {
                return page->DataCollector->GetStations().contains(logger)
                    && page->CAManager->GetCollectAreas(logger).contains(QLatin1String("_"))
                    == !TTessaroDevice::IsTableBased(type)
                    && !page->CAManager
                            ->GetExtendedDataFileOutputName(logger,
                                page->CAManager->GetCollectAreas(logger).section("\r\n", -2, -2))
                            .isEmpty();
            },
            10000));
        page->Initialize(
            logger, type, deviceId(logger), home.path() + '/', home.file(logger + ".ini"));
    }
    quint32 deviceId(const QString &logger)
    {
        const commserver::TSimNetwork network = server.state().network();
        const commserver::TSimDevice *device = network.find(logger);
        return device ? device->id : 0;
    }
    // Gives the station's name to another device of its type in its place, once the page's
    // client has seen the station go: as a default station standing in for it would be, or, with
    // its settings gone as the datalogger bar trashes those of a station deleted, as a station
    // added under the name of one deleted is.
    void replaceWithAnotherDevice(const QString &station, bool settingsGone)
    {
        const commserver::TSimNetwork before = server.state().network();
        const qsizetype index = std::find_if(before.devices().cbegin(), before.devices().cend(),
                                    [&](const auto &device) { return device.name == station; })
            - before.devices().cbegin();
        ASSERT_LT(index, before.devices().size());
        const commserver::TSimDevice device = before.devices()[index];
        QString parent;
        for (qsizetype i = index - 1; i >= 0 && parent.isEmpty(); --i)
            if (before.devices()[i].level + 1 == device.level)
                parent = before.devices()[i].name;
        page->finalize();
        ASSERT_EQ(
            server.state().editNetwork(before.version(),
                [&](commserver::TSimNetwork &network) { return network.deleteBranch(1, station); }),
            commserver::TSimNetwork::Done);
        ASSERT_TRUE(
            waitFor([&] { return !page->DataCollector->GetStations().contains(station); }, 10000));
        if (settingsGone) {
            ASSERT_TRUE(QFile::remove(home.file(station + ".ini")));
        }
        ASSERT_EQ(server.state().editNetwork(server.state().network().version(),
                      [&](commserver::TSimNetwork &network) {
                          return network.addDevice(1, parent,
                              commserver::TSimNetwork::LastChildOfAnchor, device.type, station);
                      }),
            commserver::TSimNetwork::Done);
        ASSERT_NE(deviceId(station), device.id);
    }

    // Renames the station as the datalogger bar does, its settings file with it, once the page
    // has let it go; returns when the page's client knows it by its new name.
    void rename(const QString &from, const QString &to)
    {
        page->finalize();
        ASSERT_EQ(server.state().editNetwork(server.state().network().version(),
                      [&](commserver::TSimNetwork &network) {
                          return network.renameDevice(110, from, to);
                      }),
            commserver::TSimNetwork::Done);
        if (QFile::exists(home.file(from + ".ini"))) {
            ASSERT_TRUE(QFile::rename(home.file(from + ".ini"), home.file(to + ".ini")));
        }
        ASSERT_TRUE(waitFor(
            [&] {
                const QStringList stations
                    = page->DataCollector->GetStations().split("\r\n", Qt::SkipEmptyParts);
                return stations.contains(to) && !stations.contains(from);
            },
            10000));
    }

    // Stops the server, lets the test change its folder meanwhile, and starts it again with the
    // program connected anew, as a restart of the program does.
    void restartServer(const std::function<void()> &whileStopped)
    {
        page->finalize();
        connection->Disconnect();
        ASSERT_TRUE(server.stop());
        whileStopped();
        ASSERT_TRUE(server.start()) << server.startError().toStdString();
        ASSERT_TRUE(server.enable());
        connection->setPort(int(server.port()));
        connection->Connect();
        // A new start of the program makes its pages anew.
        page.reset();
        makePage();
    }
    QString mapFile() const { return work.file(commserver::TServerState::NetworkMapFile); }
    void writeMap(const QByteArray &text)
    {
        QFile map(mapFile());
        ASSERT_TRUE(map.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(map.write(text), text.size());
    }

    // Collects into the file and lets the link carry its polls.
    void collect(const QString &file, bool allData)
    {
        page->EditFilename->setText(file);
        (allData ? page->rbAllData : page->rbNewData)->setChecked(true);
        page->BtnCollect->click();
        carryPolls();
    }
    // Lets the link carry each poll of the collection running, one step of the clock at a time
    // while a poll waits for it, so that no table gains a record meanwhile, however slowly a
    // loaded machine brings the poll.
    void carryPolls()
    {
        const QString station = page->CurrentLogger();
        const auto waiting = [&] { return server.state().pollCounts(station).running() > 0; };
        while (page->CollectingData()) {
            ASSERT_TRUE(waitFor([&] { return !page->CollectingData() || waiting(); }, 30000))
                << "no poll of " << station.toStdString() << " started";
            if (!page->CollectingData())
                break;
            const quint64 steps = server.state().pollCounts(station).steps;
            step();
            ASSERT_TRUE(waitFor(
                [&] { return server.state().pollCounts(station).steps > steps || !waiting(); },
                30000))
                << "the poll of " << station.toStdString() << " took no step";
        }
    }

    static QList<QByteArray> lines(const QString &path) { return StandInRecords::fileLines(path); }

    // Every record of the table from the first to the newest, as array-format lines.
    QList<QByteArray> recordLines(const QString &station, const QString &tableName, quint32 first)
    {
        const std::shared_ptr<const commserver::TSimLogger> logger = server.state().logger(station);
        return StandInRecords::arrayLines(*logger, tableName, first,
            *logger->newestRecord(*logger->table(tableName), server.state().clock().now()));
    }

    // Every record the logger holds (Weir or a table logger), as the file should have them.
    QList<QByteArray> everyRecord(const QString &logger)
    {
        if (logger == Weir)
            return recordLines(Weir, "final_storage_1", 0);
        TempDir expected;
        return StandInRecords::mergedTableLines(
            *server.state().logger(logger), server.state().clock().now(), expected.path());
    }

    // The first line where the file and the records part, to keep a failure readable.
    static testing::AssertionResult sameLines(
        const QList<QByteArray> &file, const QList<QByteArray> &records)
    {
        for (qsizetype i = 0; i < qMin(file.size(), records.size()); ++i)
            if (file[i] != records[i])
                return testing::AssertionFailure() << "line " << i << ": " << file[i].constData()
                                                   << " instead of " << records[i].constData();
        if (file.size() != records.size())
            return testing::AssertionFailure()
                << file.size() << " lines instead of " << records.size();
        return testing::AssertionSuccess();
    }

    qint32 dataFileOption(const QString &station, const QString &area)
    {
        qint32 option = -1;
        server.state().collectAreas(station, [&](commserver::TSimCollectAreas &areas) {
            option = qint32(
                areas.find(area)->numberSetting(commserver::TSimCollectArea::DataFileOption));
            return false;
        });
        return option;
    }

    QString serverFile(const QString &station, const QString &area)
    {
        return page->CAManager->GetExtendedDataFileOutputName(station, area);
    }

    std::unique_ptr<TFormOrvaneCollect> page;
    QList<int> events;
    QStringList retries;
    std::function<void()> onRetry;
};

TEST_F(CollectPageTest, ArrayLoggerNewDataAppendsOnlyNewRecordsLineByLine)
{
    advance(3600);
    open(Weir, ldiQL5);
    const QString file = home.file("weir.dat");
    collect(file, false);
    EXPECT_EQ(boxes, QStringList {"Collection complete."});
    EXPECT_EQ(lines(file), recordLines(Weir, "final_storage_1", 0));
    EXPECT_EQ(events, (QList<int> {1, 2}));
    // Between collections the final-storage areas write no more into the user's file.
    ASSERT_TRUE(waitFor([&] {
        return dataFileOption(Weir, "final_storage_1") == 1
            && dataFileOption(Weir, "final_storage_2") == 1;
    }));

    advance(600);
    collect(file, false);
    EXPECT_EQ(lines(file), recordLines(Weir, "final_storage_1", 0));
    EXPECT_EQ(lines(file).size(), 240 + 40);
    EXPECT_TRUE(QFile::exists(home.file(Weir + ".ini")));
    EXPECT_TRUE(TIniFile(home.file(Weir + ".ini")).readBool("DataCollection", "DataCollected"));
}

// "New data" from another device under the station's name, as a default station standing in
// for a damaged network map is, or a station added under the name of one deleted, would add
// another world's records to the station's file.
TEST_F(CollectPageTest, AnotherDeviceUnderTheStationsNameNeverExtendsItsFile)
{
    for (const bool settingsGone : {false, true}) {
        for (const Road &road : Roads) {
            SCOPED_TRACE(road.station.toStdString() + (settingsGone ? ", deleted" : ""));
            boxes.clear();
            advance(600);
            open(road.station, road.type);
            const QString file = home.file(road.station + ".dat");
            collect(file, false);
            const QByteArray filled = contents(file);
            ASSERT_FALSE(filled.isEmpty());

            replaceWithAnotherDevice(road.station, settingsGone);
            advance(600);
            open(road.station, road.type);
            EXPECT_EQ(page->EditFilename->text(), file);
            boxes.clear();
            collect(file, false);
            const QString beside = home.file(road.station + "_2.dat");
            EXPECT_EQ(contents(file), filled);
            EXPECT_EQ(page->EditFilename->text(), beside);
            EXPECT_EQ(boxes,
                QStringList({fileOfAnotherStation(file, {}, beside), "Collection complete."}));
            const QList<QByteArray> collected = lines(beside);
            EXPECT_FALSE(collected.isEmpty());

            // The device that stands in goes on in the file it began, as any station does in
            // its own.
            boxes.clear();
            advance(600);
            collect(page->EditFilename->text(), false);
            EXPECT_EQ(boxes, QStringList {"Collection complete."});
            EXPECT_GT(lines(beside).size(), collected.size());
            EXPECT_EQ(lines(beside).mid(0, collected.size()), collected);
            EXPECT_EQ(contents(file), filled);
            page->finalize();
            ASSERT_TRUE(QFile::remove(file));
            ASSERT_TRUE(QFile::remove(beside));
        }
    }
}

// A station added under the name of one deleted never takes the deleted one's file, which holds the
// only copy of that one's records: an "All data" that finds nothing yet makes it no filler of the
// file, and its records go beside it, every one once.
TEST_F(CollectPageTest, AStationAddedUnderADeletedOnesNameNeverTakesItsFile)
{
    for (const Road &road : Roads) {
        SCOPED_TRACE(road.station.toStdString());
        advance(600);
        open(road.station, road.type);
        const QString file = home.file(road.station + ".dat");
        ASSERT_EQ(page->EditFilename->text(), file);
        collect(file, false);
        const QByteArray deleted = contents(file);
        ASSERT_FALSE(deleted.isEmpty());

        replaceWithAnotherDevice(road.station, true);
        open(road.station, road.type);
        boxes.clear();
        collect(page->EditFilename->text(), true);
        const QString beside = home.file(road.station + "_2.dat");
        EXPECT_EQ(boxes,
            QStringList({fileOfAnotherStation(file, {}, beside),
                "Collection complete. No new data was collected."}));
        EXPECT_EQ(page->EditFilename->text(), beside);

        advance(600);
        boxes.clear();
        collect(page->EditFilename->text(), false);
        EXPECT_EQ(boxes, QStringList {"Collection complete."});
        EXPECT_EQ(contents(file), deleted);
        EXPECT_EQ(lines(beside), everyRecord(road.station));
        page->finalize();
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QFile::remove(beside));
    }
}

// The store of the files' fillers cut inside an entry is set aside, and the window says so once.
// The entries before the cut stay, and the file whose filler the cut lost goes to no other device
// without the user's word.
TEST_F(CollectPageTest, ACutOwnersStoreIsSetAsideAndGivesNoFileToAnotherDevice)
{
    advance(600);
    open(Weir, ldiQL5);
    const QString weirFile = home.file(Weir + ".dat");
    collect(weirFile, false);
    page->finalize();
    open(Orvane30, ldiQL40);
    const QString file = home.file(Orvane30 + ".dat");
    collect(file, false);
    const QByteArray filled = contents(file);
    ASSERT_FALSE(filled.isEmpty());

    replaceWithAnotherDevice(Orvane30, true);
    const QString folder = home.file("sys/collect");
    const QString store = folder + "/DataFileOwners.ini";
    const QByteArray whole = contents(store);
    const qsizetype entry = whole.indexOf("Path=" + file.toUtf8());
    ASSERT_GT(entry, 0);
    const QByteArray cut = whole.left(entry + 12);
    {
        QFile damaged(store);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(damaged.write(cut), cut.size());
    }
    boxes.clear();
    open(Orvane30, ldiQL40);
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }));
    const QStringList aside = QDir(folder).entryList({"DataFileOwners.ini.damaged-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(contents(folder + "/" + aside[0]), cut);
    EXPECT_EQ(boxes,
        QStringList({"DataFileOwners.ini was damaged and is set aside as " + aside[0] + " in "
            + folder + "; defaults were loaded for what could not be read."}));

    refuse = QStringList {"no station is known"};
    advance(600);
    boxes.clear();
    collect(page->EditFilename->text(), false);
    const QString beside = home.file(Orvane30 + "_2.dat");
    EXPECT_EQ(
        boxes, QStringList({fileOfNoKnownStation(file, Orvane30, beside), "Collection complete."}));
    EXPECT_EQ(contents(file), filled);
    EXPECT_EQ(lines(beside), everyRecord(Orvane30));

    // The station whose entry came before the cut goes on in its file, told nothing more.
    page->finalize();
    boxes.clear();
    open(Weir, ldiQL5);
    collect(weirFile, false);
    EXPECT_EQ(boxes, QStringList {"Collection complete."});
    EXPECT_EQ(lines(weirFile), recordLines(Weir, "final_storage_1", 0));
}

// A settings file of an earlier version, in Windows-1252, that noted another device as the file's
// filler sends the records beside it; one that noted none goes on in the file once the user says
// so. Its file name keeps its letters.
TEST_F(CollectPageTest, EarlierSettingsFilesKeepWorking)
{
    struct Case
    {
        QString station;
        TDeviceTypeId type;
        bool filledByAnother;
        QString fileName;
    };
    for (const Case &c : {Case {Weir, ldiQL5, true, Weir},
             Case {Orvane30, ldiQL40, false, QStringLiteral("Orvane_30 f\u00FCr M\u00FCller")}}) {
        SCOPED_TRACE(c.station.toStdString());
        const QString file = local(c.fileName + ".dat", "filled before\r\n");
        QByteArray settings = "[DataCollection]\r\nFilename=" + Windows1252::fromUnicode(file);
        if (c.filledByAnother)
            settings += "\r\nFilledFile=" + Windows1252::fromUnicode(file)
                + "\r\nFilledBy=" + QByteArray::number(deviceId(c.station) + 1000);
        local(c.station + ".ini", settings + "\r\n");
        advance(600);
        open(c.station, c.type);
        ASSERT_EQ(page->EditFilename->text(), file);
        boxes.clear();
        collect(file, false);
        const QString beside = home.file(c.fileName + "_2.dat");
        if (c.filledByAnother) {
            EXPECT_EQ(boxes,
                QStringList({fileOfAnotherStation(file, {}, beside), "Collection complete."}));
            EXPECT_EQ(contents(file), "filled before\r\n");
        } else {
            EXPECT_EQ(boxes,
                QStringList(
                    {fileOfNoKnownStation(file, c.station, beside), "Collection complete."}));
            EXPECT_GT(lines(file).size(), 1);
            EXPECT_EQ(lines(file).first(), "filled before\r");
            EXPECT_FALSE(QFile::exists(beside));
        }
        page->finalize();
    }
}

// Two renames give a station's name to another: the file stays the station's under its new name,
// and the other gets one beside it.
TEST_F(CollectPageTest, AStationKeepsItsFileThroughRenamesThatGiveItsNameToAnother)
{
    advance(600);
    open(Weir, ldiQL5);
    const QString file = home.file(Weir + ".dat");
    collect(file, false);
    const QByteArray filled = contents(file);
    ASSERT_FALSE(filled.isEmpty());

    const QString weirOld = QStringLiteral("Weir_Old");
    rename(Weir, weirOld);
    rename(Meadow, Weir);
    advance(600);
    open(Weir, ldiQL40);
    boxes.clear();
    collect(page->EditFilename->text(), false);
    const QString beside = home.file(Weir + "_2.dat");
    // The notice names the station that filled the file by the name it has now.
    EXPECT_EQ(
        boxes, QStringList({fileOfAnotherStation(file, weirOld, beside), "Collection complete."}));
    EXPECT_EQ(contents(file), filled);
    EXPECT_FALSE(lines(beside).isEmpty());

    page->finalize();
    advance(600);
    open(weirOld, ldiQL5);
    EXPECT_EQ(page->EditFilename->text(), file);
    boxes.clear();
    collect(page->EditFilename->text(), false);
    EXPECT_EQ(boxes, QStringList {"Collection complete."});
    EXPECT_EQ(lines(file), recordLines(weirOld, "final_storage_1", 0));
}

// A damaged map lends the station's name to a default one, whose records go beside the station's
// file; with the map put right the station is offered its own file again and goes on in it.
TEST_F(CollectPageTest, AfterADamagedMapTheStationGoesOnInItsOwnFile)
{
    advance(600);
    open(Meadow, ldiQL40);
    const quint32 meadowId = deviceId(Meadow);
    const QString file = home.file("meadow.dat");
    collect(file, false);
    const QByteArray own = contents(file);
    ASSERT_FALSE(own.isEmpty());

    const QByteArray goodMap = contents(mapFile());
    restartServer([&] { writeMap("not a network\n"); });
    ASSERT_NE(deviceId(Meadow), meadowId);
    advance(600);
    open(Meadow, ldiQL40);
    EXPECT_EQ(page->EditFilename->text(), file);
    boxes.clear();
    collect(page->EditFilename->text(), false);
    const QString beside = home.file("meadow_2.dat");
    EXPECT_EQ(boxes, QStringList({fileOfAnotherStation(file, {}, beside), "Collection complete."}));
    const QByteArray standIn = contents(beside);
    EXPECT_FALSE(standIn.isEmpty());

    restartServer([&] { writeMap(goodMap); });
    ASSERT_EQ(deviceId(Meadow), meadowId);
    advance(600);
    open(Meadow, ldiQL40);
    EXPECT_EQ(page->EditFilename->text(), file);
    boxes.clear();
    collect(page->EditFilename->text(), false);
    EXPECT_EQ(boxes, QStringList {"Collection complete."});
    EXPECT_EQ(contents(beside), standIn);
    EXPECT_TRUE(contents(file).startsWith(own));
    EXPECT_FALSE(QFile::exists(home.file("meadow_2_2.dat")));
    // Every record the station logged, once.
    TempDir merged;
    QList<QByteArray> collected = lines(file);
    QList<QByteArray> logged = StandInRecords::mergedTableLines(
        *server.state().logger(Meadow), server.state().clock().now(), merged.path());
    std::sort(collected.begin(), collected.end());
    std::sort(logged.begin(), logged.end());
    EXPECT_TRUE(collected == logged) << collected.size() << " lines collected of " << logged.size();
}

TEST_F(CollectPageTest, TableLoggerAllDataReplacesTheFileWithTheMergedTables)
{
    advance(3600);
    open(Orvane30, ldiQL40);
    const QString file = local("orvane.dat", "old line\r\n");
    collect(file, true);
    EXPECT_EQ(boxes,
        QStringList(
            {"Orvane.dat already exists.\r\nContinue and overwrite file?", "Collection complete."})
            .replaceInStrings("Orvane.dat", file));

    // What the page should have made: the stand-in's records of the three tables, written as
    // the server writes them and merged with each table's options.
    TempDir expected;
    EXPECT_EQ(lines(file),
        StandInRecords::mergedTableLines(
            *server.state().logger(Orvane30), server.state().clock().now(), expected.path()));
    EXPECT_EQ(lines(file).size(), 720 + 240 + 144);
    // The server's files were merged and are gone.
    for (const char *table : {"Table5", "Table15", "Table25"})
        EXPECT_FALSE(QFile::exists(serverFile(Orvane30, table))) << table;
}

// A table logger whose tables are not the ones merged into the user's file has nothing for it: the
// collection is refused instead of leaving an empty file behind a "Collection complete.".
TEST_F(CollectPageTest, ALoggerWithNothingForTheFileIsRefusedAndTheFileKept)
{
    advance(600);
    open(Field, ldiQL95);
    const QString file = local("field.dat", "kept\r\n");
    page->EditFilename->setText(file);
    page->rbAllData->setChecked(true);
    page->BtnCollect->click();
    EXPECT_FALSE(page->CollectingData());
    // The refusal says which data a data file takes and where this logger's values show.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("Table5, Table15 and Table25")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("QL95_Field has none of them")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("Monitor Data")) << boxes[0].toStdString();
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(contents(file), "kept\r\n");
    EXPECT_FALSE(
        TIniFile(home.file(Field + ".ini")).valueExists("DataCollection", "DataCollected"));
    for (const char *table : {"Data5s", "Data15s", "Data25s"})
        EXPECT_FALSE(QFile::exists(serverFile(Field, table))) << table;
}

TEST_F(CollectPageTest, AMergeIntoAnUnwritableFilePutsTheAreasBackForTheNextNewData)
{
    advance(600);
    open(Orvane30, ldiQL40);
    // The folder becomes a file once the collection has begun, and no file can be made below a
    // file: the merge finds no place to write.
    const QString folder = home.file("later");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString blocked = folder + "/orvane.dat";
    page->EditFilename->setText(blocked);
    page->rbNewData->setChecked(true);
    page->BtnCollect->click();
    ASSERT_TRUE(page->CollectingData());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    local("later", "x");
    for (int steps = 0; steps < 40 && page->CollectingData(); ++steps) {
        step();
        runEventsFor(10);
    }
    ASSERT_TRUE(waitFor([&] { return !page->CollectingData(); }, 10000));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(": Error opening ")) << boxes[0].toStdString();
    EXPECT_FALSE(QFile::exists(blocked));
    for (const char *table : {"Table5", "Table15", "Table25"})
        EXPECT_TRUE(QFile::exists(serverFile(Orvane30, table))) << table;

    advance(60);
    const QString file = home.file("orvane.dat");
    boxes.clear();
    collect(file, false);
    EXPECT_EQ(boxes, QStringList {"Collection complete."});
    // Nothing was lost between the two: every record of the tables is in the file once.
    EXPECT_EQ(lines(file).size(), 132 + 44 + 26);
}

// How an "All data" fails to reach the user's file.
enum class AllDataEnding { FileBlocked, StoppedInPoll, AbortedBeforePoll };

struct AllDataFailureCase
{
    const char *name;
    QString logger;
    TDeviceTypeId type;
    AllDataEnding ending;
    friend void PrintTo(const AllDataFailureCase &failure, std::ostream *out)
    {
        *out << failure.name;
    }
};

class AllDataFailureTest : public CollectPageTest,
                           public testing::WithParamInterface<AllDataFailureCase>
{
protected:
    // The page takes the marks it may put back from the settings the server last told it.
    bool marksHeard(const QString &logger)
    {
        bool heard = true;
        server.state().collectAreas(logger, [&](commserver::TSimCollectAreas &areas) {
            for (const commserver::TSimCollectArea &area : areas.areas()) {
                const TCollectArea *known = page->CAManager->GetCollectArea(logger, area.name);
                if (area.kind == commserver::TSimAreaKind::Table && !area.owner
                    && (!known
                        || known->FTableLastRecNo
                            != area.numberSetting(commserver::TSimCollectArea::TableLastRecNo)))
                    heard = false;
            }
            return false;
        });
        return heard;
    }
    // Every area an "All data" resets has been reset: it has collected nothing.
    bool areasReset(const QString &logger)
    {
        bool reset = true;
        server.state().collectAreas(logger, [&](commserver::TSimCollectAreas &areas) {
            for (const commserver::TSimCollectArea &area : areas.areas()) {
                const bool data = area.kind == commserver::TSimAreaKind::FinalStorage
                    || (area.kind == commserver::TSimAreaKind::Table && !area.owner
                        && area.name != "Public" && area.name != "Status");
                if (data && area.nextRecord)
                    reset = false;
            }
            return false;
        });
        return reset;
    }
};

// An "All data" that did not reach the file, whichever way, leaves the file and the server's
// areas as the last good collection left them: the next "New data" adds every record once.
TEST_P(AllDataFailureTest, TheNextNewDataAddsEveryRecordOnce)
{
    const AllDataFailureCase &failure = GetParam();
    advance(600);
    open(failure.logger, failure.type);
    const QString file = home.file("data.dat");
    collect(file, false);
    ASSERT_EQ(boxes, QStringList {"Collection complete."});
    const QByteArray before = contents(file);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(waitFor([&] { return marksHeard(failure.logger); }));

    advance(3600);
    boxes.clear();
    page->EditFilename->setText(file);
    page->rbAllData->setChecked(true);
    const quint64 pollsBefore = polls(failure.logger);
    page->BtnCollect->click();
    ASSERT_TRUE(page->CollectingData());
    switch (failure.ending) {
    case AllDataEnding::FileBlocked:
        // No file can take the place of a folder that holds one.
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QDir().mkpath(file + "/blocked"));
        break;
    case AllDataEnding::StoppedInPoll:
        // What the poll stores counts only from the resets on.
        ASSERT_TRUE(waitFor([&] { return areasReset(failure.logger); }));
        ASSERT_TRUE(stepUntilStored(failure.logger, pollsBefore));
        page->BtnStop->click();
        break;
    case AllDataEnding::AbortedBeforePoll:
        page->AbortDataCollection();
        break;
    }
    for (int steps = 0; steps < 40 && page->CollectingData(); ++steps) {
        step();
        runEventsFor(10);
    }
    ASSERT_TRUE(waitFor([&] { return !page->CollectingData(); }, 10000));
    EXPECT_FALSE(boxes.contains("Collection complete.")) << boxes.join('|').toStdString();
    if (failure.ending == AllDataEnding::FileBlocked) {
        ASSERT_TRUE(QDir(file).removeRecursively());
        local("data.dat", before);
    }
    EXPECT_EQ(contents(file), before);

    // To the next whole minute, whatever the steps of the failed collection took: the collection
    // then ends before any table gains a record.
    const qint64 now = server.state().clock().now();
    server.state().advanceClock(60 * Second - now % (60 * Second));
    boxes.clear();
    collect(file, false);
    EXPECT_EQ(boxes, QStringList {"Collection complete."});
    EXPECT_TRUE(sameLines(lines(file), everyRecord(failure.logger)));
}

INSTANTIATE_TEST_SUITE_P(BothRoads, AllDataFailureTest,
    testing::Values(
        AllDataFailureCase {"ArrayFileBlocked", Weir, ldiQL5, AllDataEnding::FileBlocked},
        AllDataFailureCase {"ArrayStopped", Weir, ldiQL5, AllDataEnding::StoppedInPoll},
        AllDataFailureCase {"ArrayAborted", Weir, ldiQL5, AllDataEnding::AbortedBeforePoll},
        AllDataFailureCase {"TableMergeFails", Orvane30, ldiQL40, AllDataEnding::FileBlocked},
        AllDataFailureCase {"TableStopped", Orvane30, ldiQL40, AllDataEnding::StoppedInPoll},
        AllDataFailureCase {"TableAborted", Orvane30, ldiQL40, AllDataEnding::AbortedBeforePoll}),
    [](const testing::TestParamInfo<AllDataFailureCase> &info) { return info.param.name; });

class CutLastLineTest : public CollectPageTest, public testing::WithParamInterface<Road>
{
};

// A file whose last line lost its end (another program's crash, a copy cut short) keeps that
// line as it is, and the records "New data" brings start on a line of their own rather than
// being fused into it.
TEST_P(CutLastLineTest, NewDataStartsItsRecordsOnALineOfTheirOwn)
{
    const Road road = GetParam();
    advance(600);
    open(road.station, road.type);
    const QString file = home.file("data.dat");
    collect(file, false);
    ASSERT_EQ(boxes, QStringList {"Collection complete."});
    QByteArray cut = contents(file);
    ASSERT_TRUE(cut.endsWith("\r\n"));
    cut.chop(3);
    local("data.dat", cut);
    // The lines read leave out the cut one, which comes next.
    const qsizetype broken = lines(file).size();

    advance(3600);
    const qint64 now = server.state().clock().now();
    server.state().advanceClock(60 * Second - now % (60 * Second));
    boxes.clear();
    collect(file, false);
    EXPECT_EQ(boxes, QStringList {"Collection complete."});
    EXPECT_TRUE(contents(file).startsWith(cut + "\r\n"));
    QList<QByteArray> records = everyRecord(road.station);
    ASSERT_GT(records.size(), broken + 1);
    records[broken] = records[broken].chopped(2) + '\r';
    EXPECT_TRUE(sameLines(lines(file), records));
}

INSTANTIATE_TEST_SUITE_P(BothRoads, CutLastLineTest, testing::ValuesIn(Roads),
    [](const testing::TestParamInfo<Road> &info) { return info.param.station.toStdString(); });

TEST_F(CollectPageTest, AllDataAsksBeforeReplacingAndAnUnwritableTargetIsReported)
{
    advance(600);
    open(Weir, ldiQL5);
    const QString file = local("weir.dat", "kept\r\n");
    refuse = QStringList {"already exists"};
    page->EditFilename->setText(file);
    page->rbAllData->setChecked(true);
    page->BtnCollect->click();
    EXPECT_FALSE(page->CollectingData());
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(TIniFile(home.file(Weir + ".ini")).valueExists("DataCollection", "DataCollected"));

    // As root a read-only file is still written; a name below a file never is. It is refused
    // before anything is collected, so the server's areas stay where they were.
    boxes.clear();
    const QString blocked = local("plain", "x") + "/weir.dat";
    page->EditFilename->setText(blocked);
    page->BtnCollect->click();
    EXPECT_FALSE(page->CollectingData());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Unable to write to " + blocked + ":"))
        << boxes[0].toStdString();
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(contents(file), "kept\r\n");
}

TEST_F(CollectPageTest, StoredValuesResetTheRetriesAndTheFourthFailureEndsTheCollection)
{
    advance(4 * 3600);
    open(Weir, ldiQL5);
    // The link goes again as soon as the stored values of the first retry close its message.
    const auto failedAgain = std::make_shared<bool>(false);
    QObject::connect(page->findChild<TTimedMessage *>(), &TTimedMessage::messageClose, page.get(),
        [this, failedAgain] {
            if (retries.size() == 1 && !std::exchange(*failedAgain, true))
                failStation(Weir, commserver::TSimFailure::Unreachable);
        });
    page->EditFilename->setText(home.file("weir.dat"));
    page->rbNewData->setChecked(true);
    const quint64 pollsBefore = polls(Weir);
    page->BtnCollect->click();
    ASSERT_TRUE(stepUntilStored(Weir, pollsBefore));
    ASSERT_TRUE(waitFor([&] { return page->pbCollect->value() > 0; }));
    // The link goes; the first retry finds it back, polls again and stores values, which resets
    // the count.
    onRetry = [this] { failStation(Weir, commserver::TSimFailure::None); };
    failStation(Weir, commserver::TSimFailure::Unreachable);
    step();
    ASSERT_TRUE(waitFor([&] { return retries.size() == 1; }));
    onRetry = nullptr;
    ASSERT_TRUE(stepUntilStored(Weir, pollsBefore + 1));
    ASSERT_TRUE(waitFor([&] { return *failedAgain; }));
    EXPECT_TRUE(page->CollectingData());
    // The next step finds the link gone, and so do the three retries.
    step();
    ASSERT_TRUE(waitFor([&] { return !page->CollectingData(); }));
    EXPECT_EQ(retries,
        QStringList({"Retry 1 of 3...", "Retry 1 of 3...", "Retry 2 of 3...", "Retry 3 of 3..."}));
    EXPECT_EQ(events, (QList<int> {1, 2, 3}));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(page->isEnabled());
}

// The Stop button has nothing to stop before the poll: the reset and settings steps go on and
// the poll collects.
TEST_F(CollectPageTest, StopBeforeThePollHasNoEffectAndTheCollectionGoesOn)
{
    advance(600);
    open(Weir, ldiQL5);
    const QString file = home.file("weir.dat");
    page->EditFilename->setText(file);
    page->rbAllData->setChecked(true);
    page->BtnCollect->click();
    ASSERT_TRUE(page->CollectingData());
    page->BtnStop->click();
    EXPECT_TRUE(page->CollectingData());
    EXPECT_EQ(events, QList<int> {1});
    carryPolls();
    EXPECT_EQ(boxes, QStringList {"Collection complete."});
    EXPECT_EQ(lines(file), recordLines(Weir, "final_storage_1", 0));
}

// Aborting for a disconnect or a program send the user agreed to ends the collection at once:
// no poll may start on a link that is about to go or a logger about to get a new program.
TEST_F(CollectPageTest, AnAbortBeforeThePollEndsTheCollectionAndNoPollFollows)
{
    advance(600);
    open(Weir, ldiQL5);
    const QString file = home.file("weir.dat");
    page->EditFilename->setText(file);
    page->rbAllData->setChecked(true);
    page->BtnCollect->click();
    ASSERT_TRUE(page->CollectingData());
    page->AbortDataCollection();
    EXPECT_FALSE(page->CollectingData());
    EXPECT_EQ(events, (QList<int> {1, 2}));
    for (int i = 0; i < 20; ++i) {
        step();
        runEventsFor(10);
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(page->CollectingData());

    // The answers of the aborted collection count for no later one.
    collect(file, false);
    EXPECT_EQ(boxes, QStringList {"Collection complete."});
    EXPECT_EQ(lines(file), recordLines(Weir, "final_storage_1", 0));
}

// The answers a collection was owed when its connection ended never come: the next collection of
// the page, of the same station's name too, waits for none of them.
TEST_F(CollectPageTest, AnswersOwedWhenTheConnectionEndedHoldNoLaterCollection)
{
    advance(600);
    open(Weir, ldiQL5);
    const QString file = home.file("weir.dat");
    // The collect area settings go unanswered, as they do once the link is gone.
    server.state().setUnanswered({324});
    page->EditFilename->setText(file);
    page->rbNewData->setChecked(true);
    page->BtnCollect->click();
    page->AbortDataCollection();
    ASSERT_FALSE(page->CollectingData());
    // A poll asked after them tells that the server has taken every one; it is stopped at once.
    const quint64 before = polls(Weir);
    ASSERT_TRUE(page->DataCollector->PollStation(Weir, true));
    ASSERT_TRUE(waitFor([&] { return polls(Weir) > before; }));
    server.state().setUnanswered({});
    page->DataCollector->StopStationPoll(Weir);
    ASSERT_TRUE(waitFor([&] { return server.state().pollCounts(Weir).running() == 0; }));

    page->finalize();
    open(Weir, ldiQL5);
    boxes.clear();
    collect(file, false);
    EXPECT_EQ(boxes, QStringList {"Collection complete."});
    EXPECT_EQ(lines(file), recordLines(Weir, "final_storage_1", 0));
}

TEST_F(CollectPageTest, StopWhileThePollRunsKeepsTheOldFileOfAllData)
{
    advance(4 * 3600);
    open(Weir, ldiQL5);
    const QString file = local("weir.dat", "kept\r\n");
    page->EditFilename->setText(file);
    page->rbAllData->setChecked(true);
    const quint64 pollsBefore = polls(Weir);
    page->BtnCollect->click();
    ASSERT_TRUE(stepUntilStored(Weir, pollsBefore));
    ASSERT_TRUE(waitFor([&] { return page->pbCollect->value() > 0; }));
    page->BtnStop->click();
    ASSERT_TRUE(waitFor([&] { return !page->CollectingData(); }));
    EXPECT_EQ(contents(file), "kept\r\n");
    EXPECT_FALSE(QFile::exists(file + ".part"));
}

} // namespace
