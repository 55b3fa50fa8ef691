// The files the server writes into its working folder: what it keeps for itself there (its stored
// state, the loggers' files, the data files it names for collect areas and the files beside them)
// is the user's alone whatever the umask, while a data file a client names is made as the umask
// says. A station that leaves the network takes the data files the server named for it along, a
// renamed one takes them to its new name, and neither takes another station's.
#include "tests/stand-ins/LoggersOnServerTime.h"
#include "tests/stand-ins/ProtocolFixture.h"
#include "tests/stand-ins/StandInClock.h"
#include "tests/support/PrivateTree.h"
#include "tests/support/TempDir.h"

#include "stand-ins/commserver/datafiles/AreaDataFile.h"
#include "stand-ins/commserver/datafiles/AreaPolls.h"
#include "stand-ins/commserver/store/StoredBackup.h"
#include "stand-ins/commserver/world/SimCollectAreas.h"
#include "stand-ins/commserver/world/SimValues.h"

#include "platform/StationFileStem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <sys/stat.h>

using namespace commserver;

namespace {

constexpr quint32 Device = 20;
const QString Station = QStringLiteral("QL95_Field");

QByteArray body(const std::function<void(TVmrStream &)> &fill)
{
    TVmrStream stream;
    fill(stream);
    return stream.data();
}

mode_t accessOf(const QString &path)
{
    struct stat entry
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &entry) == 0 ? entry.st_mode & 07777 : 0;
}

class ServerDataFilesTest : public ProtocolFixture
{
protected:
    void TearDown() override { state.close(); }

    // Opens the server on its folder with the station's clock started, and sends the data file
    // of the station's area to a file the client names outside that folder.
    void open()
    {
        ASSERT_TRUE(QDir().mkpath(userFolder));
        openAndLogOn(work);
        startClockShownByEveryLogger(state, startTime());
        setArea(QStringLiteral("Data5s"), TSimCollectArea::DataFileOutputName,
            SimValues::ascii(userFile));
    }

    void setArea(const QString &area, quint32 id, const QByteArray &value)
    {
        state.collectAreas(Station, [&](TSimCollectAreas &areas) {
            EXPECT_EQ(areas.set(*areas.find(area), id, value), TSimCollectAreas::SettingSet);
            return true;
        });
    }

    QString ownFile(const QString &station, const QString &area) const
    {
        return TSimCollectAreas::ownFile(work, station, area);
    }

    // The files of the server's folder named after the station.
    std::string namedAfter(const QString &station) const
    {
        return QDir(work)
            .entryList({stationFileStem(station) + QStringLiteral("_*")}, QDir::Files)
            .join(QLatin1Char(' '))
            .toStdString();
    }

    TempDir dir;
    const QString work = dir.file(QStringLiteral("ORVANE/sys/bin"));
    const QString userFolder = dir.file(QStringLiteral("data"));
    const QString userFile = userFolder + QStringLiteral("/field.dat");
};

class ServerDataFilesUnderUmask : public ServerDataFilesTest,
                                  public ::testing::WithParamInterface<mode_t>
{
protected:
    void SetUp() override { m_umaskBefore = ::umask(GetParam()); }
    void TearDown() override
    {
        ServerDataFilesTest::TearDown();
        ::umask(m_umaskBefore);
    }

    // The device session's answers after the clock moved on by a poll step.
    QList<Frame> step()
    {
        state.advanceClock(Second / 10);
        protocol.refresh();
        QList<Frame> frames = received();
        frames.removeIf([](const Frame &frame) { return frame.session != Device; });
        return frames;
    }

private:
    mode_t m_umaskBefore = 0;
};

TEST_P(ServerDataFilesUnderUmask, WhatTheServerKeepsIsTheUsersAloneAndTheUsersFileAsTheUmaskSays)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // One area's file is replaced by each poll, through a file beside it.
    setArea(QStringLiteral("Status"), TSimCollectArea::DataFileOption,
        SimValues::uint4(TSimCollectArea::ReplaceFile));
    send(1, 151, body([](TVmrStream &s) {
        s.appendUInt4(0);
        s.appendUnicodeString(Station);
        s.appendUInt4(Broker);
    }));
    send(Broker, 405, body([](TVmrStream &s) {
        s.appendUInt4(7);
        s.appendUnicodeString(QStringLiteral("Data5s"));
        s.appendUInt31(0);
        s.appendUInt4(25);
        s.appendUInt4(1);
        s.appendBool(true);
        s.appendUInt4(1);
        s.appendUInt4(0);
        s.appendUInt4(0);
        s.appendInt8(0);
        s.appendBool(false);
    }));
    send(1, 114, body([](TVmrStream &s) {
        s.appendUnicodeString(Station);
        s.appendUInt4(Device);
    }));
    send(Device, 390, body([](TVmrStream &s) {
        s.appendUInt4(8);
        s.appendUnicodeString(QStringLiteral("Public"));
        s.appendUnicodeString(QStringLiteral("Public_Cloned"));
        s.appendBool(false);
        s.appendBool(false);
    }));
    state.advanceClock(Minute);
    protocol.refresh();
    received();

    // Every scheduled area, then the clone by its name.
    send(Device, 230, body([](TVmrStream &s) {
        s.appendUInt4(1);
        s.appendBool(true);
    }));
    send(Device, 332, body([](TVmrStream &s) {
        s.appendUInt4(2);
        s.appendUnicodeString(QStringLiteral("Public_Cloned"));
        s.appendUInt4(3);
        s.appendBool(false);
    }));
    QList<quint32> acknowledged;
    // The polls step on the server's clock; a few hundred values each step.
    for (int steps = 0; steps < 100 && acknowledged.size() < 2; ++steps)
        for (const Frame &frame : step())
            if (frame.type == 254 || frame.type == 334)
                acknowledged.append(frame.type);
    ASSERT_EQ(acknowledged.size(), 2);

    for (const char *area : {"Public", "Status", "Data15s", "Public_Cloned"})
        EXPECT_TRUE(QFileInfo::exists(ownFile(Station, area))) << area;
    EXPECT_EQ(notPrivate(dir.file(QStringLiteral("ORVANE"))), QStringList());
    EXPECT_EQ(accessOf(userFile), 0666 & ~GetParam());
}

INSTANTIATE_TEST_SUITE_P(Umask, ServerDataFilesUnderUmask, ::testing::Values(022, 0),
    [](const ::testing::TestParamInfo<mode_t> &info) {
        return info.param ? std::string("Usual") : std::string("None");
    });

TEST_F(ServerDataFilesTest, AStationThatLeavesTheNetworkTakesTheFilesTheServerNamedForIt)
{
    ASSERT_NO_FATAL_FAILURE(open());
    state.advanceClock(Minute);
    for (const AreaPolls::TAreaPoll &poll : AreaPolls::pollStation(state, Station))
        EXPECT_EQ(poll.outcome, AreaPolls::Collected) << poll.area.toStdString();
    const QString otherStations = ownFile(QStringLiteral("QL5_Weir"), "final_storage_1");
    AreaPolls::pollArea(state, QStringLiteral("QL5_Weir"), QStringLiteral("final_storage_1"));
    ASSERT_TRUE(QFileInfo::exists(otherStations));
    const QStringList left
        = {ownFile(Station, "Public"), ownFile(Station, "Status"), ownFile(Station, "Data15s")};
    for (const QString &file : left)
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    // What a poll stopped by a crash leaves beside a file.
    QFile unfinished(ownFile(Station, "Public") + ".part");
    ASSERT_TRUE(unfinished.open(QIODevice::WriteOnly));
    unfinished.close();

    ASSERT_EQ(state.editNetwork(state.network().version(),
                  [](TSimNetwork &network) { return network.deleteBranch(9, Station); }),
        TSimNetwork::Done);
    for (const QString &file : left + QStringList {unfinished.fileName()})
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_TRUE(QFileInfo::exists(userFile)) << "the client named it";
    EXPECT_TRUE(QFileInfo::exists(otherStations));
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file of the user's, which holds its own path.
bool writeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(path.toUtf8()) == path.toUtf8().size();
}

// Polls every scheduled area of the station, which must all collect.
void collectAll(TServerState &server, const QString &station)
{
    for (const AreaPolls::TAreaPoll &poll : AreaPolls::pollStation(server, station))
        EXPECT_EQ(poll.outcome, AreaPolls::Collected) << poll.area.toStdString();
}

// A table area's data file that holds each record the table holds now once, under the header of
// the file as it was first written.
QByteArray wholeFile(
    const TServerState &server, const QString &station, const QByteArray &firstWritten)
{
    QByteArray file = firstWritten.split('\n').mid(0, 4).join('\n') + '\n';
    const std::shared_ptr<const TSimLogger> logger = server.logger(station);
    const TSimTable &table = *logger->table(QStringLiteral("Data15s"));
    const quint32 newest = *logger->newestRecord(table, server.clock().now());
    for (quint32 n = TSimLogger::oldestRecord(table, newest); n <= newest; ++n)
        file += AreaDataFile::recordLine(table, logger->record(table, n), true);
    return file;
}

// What the server named after a station (its areas' files, and the file of a clone that the
// monitor page keeps) goes to the station's new name, where the next collections add exactly what
// is new; a delete takes it all, and no start brings back anything of either name. A name too long
// for a file name of its own is no different.
class RenamedStation : public ServerDataFilesTest, public ::testing::WithParamInterface<QString>
{
};

TEST_P(RenamedStation, TakesItsFilesAlongAndGoesWithThem)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const QString clone = QStringLiteral("Public_Cloned");
    ASSERT_TRUE(state.collectAreas(Station, [&](TSimCollectAreas &areas) {
        return areas.clone(QStringLiteral("Public"), clone, {1, 2}) == TSimCollectAreas::Cloned;
    }));
    state.advanceClock(Minute);
    collectAll(state, Station);
    EXPECT_EQ(AreaPolls::pollArea(state, Station, clone).outcome, AreaPolls::Collected);
    QMap<QString, QByteArray> collected;
    for (const QString &area : {QStringLiteral("Public"), QStringLiteral("Data15s"), clone})
        collected.insert(area, contents(ownFile(Station, area)));
    for (auto file = collected.cbegin(); file != collected.cend(); ++file)
        ASSERT_FALSE(file->isEmpty()) << file.key().toStdString();

    const QString renamed = GetParam();
    // A file of the user's, no station's, already under a name the station's files take.
    const QString stray = ownFile(renamed, QStringLiteral("Data15s"));
    ASSERT_TRUE(writeFile(stray));
    ASSERT_EQ(
        state.editNetwork(state.network().version(),
            [&](TSimNetwork &network) { return network.renameDevice(110, Station, renamed); }),
        TSimNetwork::Done);
    EXPECT_EQ(namedAfter(Station), "");
    for (auto file = collected.cbegin(); file != collected.cend(); ++file)
        EXPECT_EQ(contents(ownFile(renamed, file.key())), *file) << file.key().toStdString();
    const QList<TServerState::TStartNotice> told = state.takeNotices();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().kind, TServerState::TStartNotice::NameTaken);
    EXPECT_EQ(told.first().file.file, QFileInfo(stray).fileName());
    EXPECT_EQ(told.first().file.folder, work);
    const QString kept = told.first().file.name;
    EXPECT_EQ(contents(work + '/' + kept), stray.toUtf8()) << "kept whole";
    EXPECT_TRUE(state.takeNotices().isEmpty()) << "told once";

    // Each collection, before a restart and after, adds what is new to the file as it was.
    const auto collectsExactly = [&](TServerState &server) {
        server.advanceClock(Minute);
        collectAll(server, renamed);
        EXPECT_EQ(contents(ownFile(renamed, QStringLiteral("Data15s"))),
            wholeFile(server, renamed, collected.value(QStringLiteral("Data15s"))));
    };
    collectsExactly(state);
    const qint64 closed = state.clock().now();
    state.close();
    const auto start = [&](TServerState &server) {
        server.moveClockTo(closed);
        ASSERT_EQ(server.open(work, true), QString());
    };
    {
        TServerState again;
        ASSERT_NO_FATAL_FAILURE(start(again));
        collectsExactly(again);
        EXPECT_EQ(namedAfter(Station), "");
        ASSERT_EQ(again.editNetwork(again.network().version(),
                      [&](TSimNetwork &network) { return network.deleteBranch(112, renamed); }),
            TSimNetwork::Done);
        EXPECT_EQ(namedAfter(renamed), kept.toStdString()) << "the user's file stays";
        again.close();
    }
    TServerState later;
    ASSERT_NO_FATAL_FAILURE(start(later));
    EXPECT_EQ(namedAfter(renamed) + namedAfter(Station), kept.toStdString());
    EXPECT_TRUE(QFileInfo::exists(userFile)) << "the client named it";
    later.close();
}

INSTANTIATE_TEST_SUITE_P(Names, RenamedStation,
    ::testing::Values(QStringLiteral("Hillside"), QString(250, QLatin1Char('L')),
        QStringLiteral("\u0141\u00F3d\u017A_\u03A9mega")),
    [](const ::testing::TestParamInfo<QString> &info) {
        return info.param.size() > 20             ? std::string("Long")
            : info.param.front().unicode() > 0x7F ? std::string("Letters")
                                                  : info.param.toStdString();
    });

// A clone the monitor page made, and its data file, go when the connection that made it ends; one
// a server stopped while its client was connected goes at the next start. The station's own areas
// and files, and the file the client named, stay.
TEST_F(ServerDataFilesTest, AClonesAreaAndFileGoWithItsClient)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const QString watched = QStringLiteral("Data15s_Cloned");
    const QString left = QStringLiteral("Public_Cloned");
    QByteArray monitorOutput;
    auto monitor = std::make_unique<TServerProtocol>(state, false, monitorOutput);
    logOn(*monitor);
    send(*monitor, 1, 114, body([](TVmrStream &s) {
        s.appendUnicodeString(Station);
        s.appendUInt4(Device);
    }));
    send(*monitor, Device, 390, body([&](TVmrStream &s) {
        s.appendUInt4(8);
        s.appendUnicodeString(QStringLiteral("Data15s"));
        s.appendUnicodeString(watched);
        s.appendBool(false);
        s.appendBool(false);
    }));
    // A session of a connection the server had when it stopped.
    ASSERT_TRUE(state.collectAreas(Station, [&](TSimCollectAreas &areas) {
        return areas.clone(QStringLiteral("Public"), left, {999, 2}) == TSimCollectAreas::Cloned;
    }));
    state.advanceClock(Minute);
    collectAll(state, Station);
    for (const QString &clone : {watched, left})
        ASSERT_EQ(AreaPolls::pollArea(state, Station, clone).outcome, AreaPolls::Collected);
    const QStringList own = {ownFile(Station, "Public"), ownFile(Station, "Data15s")};
    const auto areaNames = [](TServerState &server) {
        QStringList names;
        server.collectAreas(Station, [&](TSimCollectAreas &areas) {
            for (const TSimCollectArea &area : areas.areas())
                names.append(area.name);
            return false;
        });
        return names;
    };
    ASSERT_TRUE(QFileInfo::exists(ownFile(Station, watched)));
    ASSERT_TRUE(QFileInfo::exists(ownFile(Station, left)));

    monitor.reset();
    EXPECT_FALSE(areaNames(state).contains(watched));
    EXPECT_TRUE(areaNames(state).contains(left));
    EXPECT_FALSE(QFileInfo::exists(ownFile(Station, watched)));
    EXPECT_TRUE(QFileInfo::exists(ownFile(Station, left)));

    const qint64 closed = state.clock().now();
    state.close();
    TServerState again;
    again.moveClockTo(closed);
    ASSERT_EQ(again.open(work, true), QString());
    EXPECT_EQ(areaNames(again).filter(QStringLiteral("_Cloned")), QStringList());
    EXPECT_FALSE(QFileInfo::exists(ownFile(Station, left)));
    for (const QString &file : own + QStringList {userFile})
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    again.close();
}

// A damaged map loads the default network, whose station of a kept one's name collects into the
// same files. Renamed or deleted, it takes none of them: the map put back finds the kept station's
// file as its collection left it, and the next collection adds exactly what is new.
TEST_F(ServerDataFilesTest, AStationOfTheDefaultNetworkLeavesTheFilesOfTheKeptOneOfItsName)
{
    ASSERT_NO_FATAL_FAILURE(open());
    state.advanceClock(Minute);
    collectAll(state, Station);
    const QString file = ownFile(Station, QStringLiteral("Data15s"));
    const QByteArray collected = contents(file);
    qint64 now = state.clock().now();
    state.close();
    QFile map(work + QLatin1Char('/') + QLatin1String(TServerState::NetworkMapFile));
    const QByteArray goodMap = contents(map.fileName());
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.write("device x\n");
    map.close();
    {
        TServerState defaults;
        defaults.moveClockTo(now += Minute);
        ASSERT_EQ(defaults.open(work, true), QString());
        ASSERT_FALSE(defaults.notices().isEmpty());
        const auto edit = [&](const std::function<TSimNetwork::Outcome(TSimNetwork &)> &change) {
            return defaults.editNetwork(defaults.network().version(), change);
        };
        const QString renamed = QStringLiteral("Hillside");
        collectAll(defaults, Station);
        ASSERT_EQ(
            edit([&](TSimNetwork &network) { return network.renameDevice(110, Station, renamed); }),
            TSimNetwork::Done);
        collectAll(defaults, renamed);
        ASSERT_EQ(edit([&](TSimNetwork &network) { return network.deleteBranch(112, renamed); }),
            TSimNetwork::Done);
        EXPECT_TRUE(QFileInfo::exists(file));
        defaults.close();
    }

    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.write(goodMap);
    map.close();
    TServerState again;
    again.moveClockTo(now += Minute);
    ASSERT_EQ(again.open(work, true), QString());
    collectAll(again, Station);
    EXPECT_EQ(contents(file), wholeFile(again, Station, collected));
    again.close();
}

// A missing map loads the default network, whose station of a kept one's name collects into files
// of its own: the kept station's files stay as its collection left them, or stay away when it never
// collected. The map put back leaves nothing of the default network, and the kept station's next
// collection holds its records alone.
class DefaultNetworkInPlaceOfTheMap : public ServerDataFilesTest,
                                      public ::testing::WithParamInterface<bool>
{
};

TEST_P(DefaultNetworkInPlaceOfTheMap, LeavesNothingOnceTheMapIsBack)
{
    const bool keptCollected = GetParam();
    const QStringList areas = {"Public", "Status", "Data15s"};
    ASSERT_NO_FATAL_FAILURE(open());
    state.advanceClock(Minute);
    if (keptCollected)
        collectAll(state, Station);
    const auto ownFiles = [&] {
        std::map<std::string, std::string> found;
        for (const QString &area : areas)
            found[area.toStdString()] = contents(ownFile(Station, area)).toStdString();
        return found;
    };
    const std::map<std::string, std::string> kept = ownFiles();
    const quint32 keptId = state.device(Station)->id;
    qint64 now = state.clock().now();
    state.close();
    const QString map = work + QLatin1Char('/') + QLatin1String(TServerState::NetworkMapFile);
    const QByteArray goodMap = contents(map);
    ASSERT_TRUE(QFile::remove(map));
    QList<quint32> defaultIds;
    {
        TServerState defaults;
        defaults.moveClockTo(now += Minute);
        ASSERT_EQ(defaults.open(work, true), QString());
        ASSERT_NE(defaults.device(Station)->id, keptId);
        // A copy of the network: its list of devices lives only as long as it does.
        const TSimNetwork network = defaults.network();
        for (const TSimDevice &device : network.devices())
            defaultIds << device.id;
        collectAll(defaults, Station);
        EXPECT_EQ(ownFiles(), kept) << "the default station wrote into the kept one's files";
        defaults.close();
    }

    QFile restored(map);
    ASSERT_TRUE(restored.open(QIODevice::WriteOnly));
    ASSERT_EQ(restored.write(goodMap), goodMap.size());
    restored.close();
    TServerState again;
    again.moveClockTo(now += Minute);
    ASSERT_EQ(again.open(work, true), QString());
    EXPECT_EQ(again.device(Station)->id, keptId);
    EXPECT_EQ(ownFiles(), kept);
    EXPECT_FALSE(QFileInfo::exists(work + "/" + TServerState::DefaultNetworkFolder));
    const QList<TServerState::TStartNotice> notices = again.notices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().kind, TServerState::TStartNotice::DefaultsForgotten);
    EXPECT_EQ(notices.first().ids, defaultIds);
    collectAll(again, Station);
    const QByteArray header = contents(ownFile(Station, QStringLiteral("Data15s")));
    EXPECT_EQ(header, wholeFile(again, Station, header));
    again.close();
}

INSTANTIATE_TEST_SUITE_P(KeptStation, DefaultNetworkInPlaceOfTheMap, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool> &info) {
        return info.param ? std::string("Collected") : std::string("NeverCollected");
    });

// An area's name from the stored state reaches the server's file names as a station's does:
// whatever it holds, the files named for it are plain files of the server's folder, so that a
// rename or delete of its station moves or removes nothing of anybody else's, even where folders
// of the station's name and "_" stand ready.
class StoredAreaNames : public ServerDataFilesTest,
                        public ::testing::WithParamInterface<const char *>
{
};

TEST_P(StoredAreaNames, NameAFileOfTheServersFolder)
{
    const QString renamed = QStringLiteral("Hillside");
    ASSERT_NO_FATAL_FAILURE(open());
    state.advanceClock(Minute);
    collectAll(state, Station);
    const QByteArray logger = "logger " + QByteArray::number(state.network().find(Station)->id);
    state.close();
    QFile loggers(work + QLatin1Char('/') + QLatin1String(TServerState::LoggersFile));
    ASSERT_TRUE(loggers.open(QIODevice::ReadWrite));
    QList<QByteArray> lines = loggers.readAll().split('\n');
    const auto own = std::find_if(lines.begin(), lines.end(),
        [&](const QByteArray &line) { return line.startsWith(logger + ' '); });
    ASSERT_NE(own, lines.end());
    lines.insert(own + 1, "datafile " + QByteArray(GetParam()).toHex());
    ASSERT_TRUE(loggers.resize(0));
    loggers.write(lines.join('\n'));
    loggers.close();
    QStringList usersFolders = {dir.file(QStringLiteral("ORVANE/sys"))};
    for (const QString &station : {Station, renamed})
        for (const QString &folder : {station + "_/tmp", station + "_.."}) {
            usersFolders << work + '/' + folder;
            ASSERT_TRUE(QDir().mkpath(usersFolders.last()));
            ASSERT_TRUE(writeFile(usersFolders.last() + "/x.dat"));
        }
    for (const char *file : {"/../x.dat", "/../x.dat.part"})
        ASSERT_TRUE(writeFile(work + file));
    // What the area's name would reach, the files of the user's in those folders.
    const auto othersFiles = [&] {
        std::map<std::string, std::string> found;
        for (const QString &folder : std::as_const(usersFolders))
            for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
                found[file.filePath().toStdString()] = contents(file.filePath()).toStdString();
        return found;
    };
    const std::map<std::string, std::string> before = othersFiles();

    TServerState again;
    ASSERT_EQ(again.open(work, true), QString());
    const auto edit = [&](const std::function<TSimNetwork::Outcome(TSimNetwork &)> &change) {
        return again.editNetwork(again.network().version(), change);
    };
    ASSERT_EQ(
        edit([&](TSimNetwork &network) { return network.renameDevice(110, Station, renamed); }),
        TSimNetwork::Done);
    ASSERT_EQ(edit([&](TSimNetwork &network) { return network.deleteBranch(112, renamed); }),
        TSimNetwork::Done);
    again.close();
    EXPECT_EQ(othersFiles(), before);
}

INSTANTIATE_TEST_SUITE_P(Areas, StoredAreaNames, ::testing::Values("/tmp/x", "../x", "/../../x"));

} // namespace

// A map whose names are equal but for case (a kept one edited by hand, or a backup's restored) is
// damaged: the station added later goes on under a free name with the files the server named after
// it, where its next collection adds exactly what is new, and the server tells which station took
// which name. A kept map is set aside as it was, and the map kept in its place is whole.
class NamedApartByCase : public ServerDataFilesTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(NamedApartByCase, TheStationAddedLaterGoesOnUnderAFreeName)
{
    const bool fromBackup = GetParam();
    ASSERT_NO_FATAL_FAILURE(open());
    const QString twin = QStringLiteral("TWIN");
    const QString apart = QStringLiteral("TWIN_2");
    ASSERT_EQ(state.editNetwork(state.network().version(),
                  [&](TSimNetwork &network) {
                      return network.renameDevice(110, QStringLiteral("QL1_Orchard"), twin);
                  }),
        TSimNetwork::Done);
    state.advanceClock(Minute);
    collectAll(state, twin);
    const QByteArray collected = contents(ownFile(twin, QStringLiteral("Data15s")));
    ASSERT_FALSE(collected.isEmpty());
    const quint32 id = state.device(twin)->id;
    const auto handEdit
        = [&](QByteArray map) { return map.replace(" " + Station.toUtf8() + '\n', " Twin\n"); };
    if (fromBackup) {
        const QString file = dir.file(QStringLiteral("network.bkp"));
        ASSERT_EQ(state.writeBackup(file, {}), 1u);
        StoredBackup::TBackup backup;
        ASSERT_EQ(StoredBackup::read(file, backup), StoredBackup::ReadOutcome::Read);
        backup.network = handEdit(backup.network);
        ASSERT_TRUE(StoredBackup::write(file, backup));
        ASSERT_EQ(state.restoreBackup(file, 0).outcome, 1u);
        const QList<TServerState::TStartNotice> told = state.takeNotices();
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told.first().kind, TServerState::TStartNotice::NamedApart);
        EXPECT_EQ(told.first().renamed, (QList<TSimRenamed> {{id, twin, apart}}));
        EXPECT_EQ(state.device(apart)->id, id);
        EXPECT_FALSE(QFileInfo::exists(ownFile(twin, QStringLiteral("Data15s"))));
        EXPECT_EQ(contents(ownFile(apart, QStringLiteral("Data15s"))), collected);
    }
    const qint64 closed = state.clock().now();
    state.close();
    QFile map(work + QLatin1Char('/') + QLatin1String(TServerState::NetworkMapFile));
    const QByteArray handEdited = handEdit(contents(map.fileName()));
    if (!fromBackup) {
        ASSERT_TRUE(map.open(QIODevice::WriteOnly));
        ASSERT_EQ(map.write(handEdited), handEdited.size());
        map.close();
    }

    {
        TServerState again;
        again.moveClockTo(closed);
        ASSERT_EQ(again.open(work, true), QString());
        if (fromBackup) {
            EXPECT_TRUE(again.notices().isEmpty());
        } else {
            ASSERT_EQ(again.notices().size(), 1);
            const TServerState::TStartNotice notice = again.notices().first();
            EXPECT_EQ(notice.file.file, TServerState::NetworkMapFile);
            EXPECT_EQ(contents(work + QLatin1Char('/') + notice.file.name), handEdited);
            EXPECT_EQ(notice.stations, QStringList());
            EXPECT_EQ(notice.renamed, (QList<TSimRenamed> {{id, twin, apart}}));
        }
        EXPECT_EQ(again.device(apart)->id, id);
        EXPECT_EQ(again.device(QStringLiteral("Twin"))->name, QStringLiteral("Twin"));
        EXPECT_FALSE(QFileInfo::exists(ownFile(twin, QStringLiteral("Data15s"))));
        EXPECT_EQ(contents(ownFile(apart, QStringLiteral("Data15s"))), collected);
        again.advanceClock(Minute);
        collectAll(again, apart);
        EXPECT_EQ(contents(ownFile(apart, QStringLiteral("Data15s"))),
            wholeFile(again, apart, collected));
        again.close();
    }
    TServerState later;
    ASSERT_EQ(later.open(work, true), QString());
    EXPECT_TRUE(later.notices().isEmpty());
    EXPECT_EQ(later.device(apart)->id, id);
    later.close();
}

INSTANTIATE_TEST_SUITE_P(
    Map, NamedApartByCase, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &info) {
        return info.param ? std::string("FromABackup") : std::string("Kept");
    });
