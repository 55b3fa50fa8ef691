// A station a user adds as the set-up form adds it, in the middle of its tables' intervals: it
// logs from the next boundary on, a first collection of all its data right after finds nothing
// and fails nowhere, once deleted nothing of it is left in the server's folder, after a restart
// either, and starts on a damaged or missing map take nothing of what the folder keeps of it.
#include "messaging/wire/VmrTypes.h"
#include "stand-ins/commserver/datafiles/AreaPolls.h"
#include "stand-ins/commserver/world/SimValues.h"
#include "tests/stand-ins/ProtocolFixture.h"
#include "tests/stand-ins/ShippedData.h"
#include "tests/stand-ins/StandInClock.h"
#include "tests/support/TempDir.h"

#include <QDirIterator>
#include <QFile>

#include <functional>
#include <string>
#include <vector>

using namespace commserver;

namespace {

using SimValues::uint4;

constexpr quint32 Device = 5;

struct AddedKind
{
    TDeviceTypeId type;
    const char *name;
    // The program file the form associates with a new logger of the kind, none for the other.
    const char *labels;
    // An area that collects the records of a data table.
    const char *dataArea;
};

// The two kinds the set-up form offers, as it adds them.
const AddedKind Kinds[] = {
    {ldiQL40, "Orvane_30", nullptr, "Table5"},
    {ldiQL5, "Orvane_20", "Orvane20Labels.dld", "final_storage_1"},
};

QByteArray text(const QString &value)
{
    TVmrStream s;
    s.appendUnicodeString(value);
    return s.data();
}

class StationAddedTest : public ProtocolFixture, public ::testing::WithParamInterface<AddedKind>
{
protected:
    void SetUp() override
    {
        state.setAppDirectory(DataFolder);
        // Ten minutes and seven seconds into the hour.
        state.moveClockTo(added);
        ASSERT_NO_FATAL_FAILURE(openAndLogOn(work.path()));
        received();
    }

    QString station() const { return QString::fromLatin1(GetParam().name); }

    // Sends on the session and returns the outcome of the answer of that type to transaction 9,
    // keeping the other frames.
    quint32 outcome(quint32 session, quint32 type, const QByteArray &rest, quint32 answerType)
    {
        send(session, type, uint4(9) + rest);
        quint32 found = 0xFFFFFFFF;
        for (const Frame &frame : received()) {
            TVmrStream fields(frame.body);
            if (frame.session == session && frame.type == answerType && fields.readUInt4() == 9)
                found = fields.readUInt4();
            else
                others.append(frame);
        }
        return found;
    }

    // The station as the form adds it: on a port of the computer, the packet-network logger
    // through a packet-network port, and the array-based one with the labels program associated.
    void addStation()
    {
        QString anchor = QStringLiteral("ComPort_1");
        if (GetParam().type == ldiQL40) {
            ASSERT_EQ(outcome(1, 106,
                          uint4(state.network().version()) + text(anchor) + uint4(1)
                              + uint4(ldiZorvikPort) + text("ZorvikPort_2"),
                          107),
                0u);
            anchor = QStringLiteral("ZorvikPort_2");
        }
        ASSERT_EQ(outcome(1, 106,
                      uint4(state.network().version()) + text(anchor) + uint4(1)
                          + uint4(GetParam().type) + text(station()),
                      107),
            0u);
        TVmrStream open;
        open.appendUnicodeString(station());
        open.appendUInt4(Device);
        send(1, 114, open.data());
        // The collection page follows the logger's areas from its start.
        send(Device, 314, uint4(7));
        others += received();
        if (!GetParam().labels)
            return;
        QFile labels(DataFolder + "/" + GetParam().labels);
        ASSERT_TRUE(labels.open(QIODevice::ReadOnly));
        TVmrStream start;
        start.appendAsciiString(QString::fromLatin1(GetParam().labels));
        start.appendBool(true);
        ASSERT_EQ(outcome(Device, 335, start.data(), 336), 1u);
        TVmrStream program;
        program.appendBool(true);
        program.appendByteArray(labels.readAll());
        ASSERT_EQ(outcome(Device, 337, program.data(), 338), 1u);
    }

    // The areas the following session was told of, as the collection page knows them.
    QStringList listedAreas() const
    {
        QStringList areas;
        for (const Frame &frame : others) {
            TVmrStream fields(frame.body);
            if (frame.session != Device || fields.readUInt4() != 7)
                continue;
            if (frame.type == 315)
                for (qint32 n = fields.readInt4(); n > 0; --n) {
                    areas.append(fields.readUnicodeString());
                    fields.readInt4();
                }
            else if (frame.type == 316)
                areas.removeAll(fields.readUnicodeString());
        }
        return areas;
    }

    // Every file of the server's folder that keeps something of the device.
    QStringList keptOf(quint32 id, const QString &name) const
    {
        QStringList kept;
        QDirIterator files(work.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.contains(name) || path.contains(QStringLiteral("_%1.").arg(id))
                || path.contains(QStringLiteral("LoggerFiles/%1/").arg(id)))
                kept.append(path);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : file.readAll().split('\n'))
                if (line.startsWith("station " + QByteArray::number(id) + ' ')
                    || line.startsWith("logger " + QByteArray::number(id) + ' '))
                    kept.append(path + ": " + QString::fromLatin1(line));
        }
        return kept;
    }

    // What the server's folder keeps of the device: its station's lines and its logger's, its
    // program and its logger's files, each with the file that holds it.
    std::vector<std::string> storedOf(quint32 id) const
    {
        std::vector<std::string> stored;
        const QByteArray number = QByteArray::number(id);
        for (const char *name : {TServerState::StationsFile, TServerState::LoggersFile}) {
            QFile file(work.file(QLatin1String(name)));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
            bool its = false;
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (line.startsWith("station ") || line.startsWith("logger "))
                    its = line.split(' ').value(1) == number;
                if (its && !line.isEmpty())
                    stored.push_back(name + (": " + line.toStdString()));
            }
        }
        QStringList files {work.file(QStringLiteral("Program_%1.dld").arg(id))};
        QDirIterator loggerFiles(work.file(QStringLiteral("LoggerFiles/%1").arg(id)), QDir::Files,
            QDirIterator::Subdirectories);
        while (loggerFiles.hasNext())
            files.append(loggerFiles.next());
        files.sort();
        for (const QString &path : std::as_const(files)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                stored.push_back(path.toStdString() + ": " + file.readAll().toStdString());
        }
        return stored;
    }

    TempDir work;
    const qint64 added = startTime() + 10 * Minute + 7 * Second;
    QList<Frame> others;
};

TEST_P(StationAddedTest, LogsFromTheNextBoundaryAndAFirstAllDataFindsNothing)
{
    ASSERT_NO_FATAL_FAILURE(addStation());
    const std::shared_ptr<const TSimLogger> logger = state.logger(station());
    ASSERT_TRUE(logger);
    const qint64 start = logger->loggerTime(added);
    for (const TSimTable &table : logger->tables()) {
        if (table.size <= 1)
            continue;
        SCOPED_TRACE(table.name.toStdString());
        EXPECT_GT(TSimLogger::recordTime(table, 0), start);
        EXPECT_LE(TSimLogger::recordTime(table, 0) - table.interval, start);
    }

    // All data: every area the page knows is reset, then the station is polled.
    const QStringList areas = listedAreas();
    ASSERT_FALSE(areas.isEmpty());
    for (const QString &area : areas)
        EXPECT_EQ(outcome(Device, 388, text(area), 389), 1u) << area.toStdString();
    for (const AreaPolls::TAreaPoll &poll : AreaPolls::pollStation(state, station())) {
        EXPECT_EQ(poll.outcome, AreaPolls::Collected) << poll.area.toStdString();
        EXPECT_EQ(poll.valuesStored, 0u) << poll.area.toStdString();
    }
}

TEST_P(StationAddedTest, DeletedLeavesNothingOfItInTheServersFolder)
{
    ASSERT_NO_FATAL_FAILURE(addStation());
    const quint32 id = state.device(station())->id;
    // Records collected into the server's own files, and the logger's files read.
    state.advanceClock(Hour);
    for (const AreaPolls::TAreaPoll &poll : AreaPolls::pollStation(state, station()))
        EXPECT_EQ(poll.outcome, AreaPolls::Collected) << poll.area.toStdString();
    ASSERT_FALSE(keptOf(id, station()).isEmpty());

    // The form deletes the station with the ports that led only to it.
    const QString root = GetParam().type == ldiQL40 ? "ZorvikPort_2" : station();
    ASSERT_EQ(outcome(1, 112, uint4(state.network().version()) + text(root), 113), 0u);
    EXPECT_EQ(keptOf(id, station()), QStringList());

    state.close();
    TServerState again;
    again.setAppDirectory(DataFolder);
    ASSERT_EQ(again.open(work.path(), true), QString());
    EXPECT_FALSE(again.device(station()));
    EXPECT_EQ(keptOf(id, station()), QStringList());
}

// A damaged map is set aside and a missing one is as good as lost: the server starts on the
// default network. Starts on it, and what is done on it, must leave everything the folder keeps of
// the stations of the map that is put back as it was, and once it is back nothing is left of what
// was made for the default network.
TEST_P(StationAddedTest, WhatIsKeptOfEveryStationOutlivesStartsOnADamagedOrMissingMap)
{
    ASSERT_NO_FATAL_FAILURE(addStation());
    state.advanceClock(Hour);
    for (const AreaPolls::TAreaPoll &poll : AreaPolls::pollStation(state, station()))
        ASSERT_EQ(poll.outcome, AreaPolls::Collected) << poll.area.toStdString();
    const std::optional<AreaPolls::TAreaRecords> next
        = AreaPolls::pending(state, station(), QString::fromLatin1(GetParam().dataArea));
    ASSERT_TRUE(next);
    const TSimNetwork network = state.network();
    state.close();
    QMap<quint32, std::vector<std::string>> kept;
    for (const TSimDevice &device : network.devices())
        kept.insert(device.id, storedOf(device.id));
    ASSERT_FALSE(storedOf(network.find(station())->id).empty());
    QFile map(work.file(QLatin1String(TServerState::NetworkMapFile)));
    ASSERT_TRUE(map.open(QIODevice::ReadOnly));
    const QByteArray goodMap = map.readAll();
    map.close();

    const struct
    {
        const char *fault;
        std::function<bool()> make;
    } faults[] = {
        {"damaged", [&] { return map.open(QIODevice::WriteOnly) && map.write("device x\n") > 0; }},
        {"missing", [&] { return map.remove(); }},
    };
    qint64 now = added + Hour;
    for (const auto &fault : faults) {
        SCOPED_TRACE(fault.fault);
        ASSERT_TRUE(fault.make());
        map.close();
        QList<quint32> madeForDefaults;
        // The first start loads the default network in place of the map, the next one reads it
        // back. On both the user works: each logger logs, its clock is set and its areas are
        // collected, and a logger is added.
        for (int start = 0; start < 2; ++start) {
            TServerState defaults;
            defaults.setAppDirectory(DataFolder);
            defaults.moveClockTo(now += 5 * Minute);
            ASSERT_EQ(defaults.open(work.path(), true), QString());
            EXPECT_FALSE(defaults.device(station()));
            if (start == 0) {
                const TSimNetwork network = defaults.network();
                for (const TSimDevice &device : network.devices())
                    madeForDefaults.append(device.id);
            }
            ASSERT_EQ(defaults.editNetwork(defaults.network().version(),
                          [&](TSimNetwork &edited) {
                              return edited.addDevice(1, "ComPort_1",
                                  TSimNetwork::LastChildOfAnchor, ldiQL95,
                                  QStringLiteral("New%1").arg(start));
                          }),
                TSimNetwork::Done);
            const TSimNetwork loaded = defaults.network();
            for (const TSimDevice &device : loaded.devices()) {
                if (!defaults.logger(device.name))
                    continue;
                defaults.station(device.name, [&](TSimStation &held, const TSimDevice &) {
                    held.clock.set(VmrTimetoDateTime(now));
                    return true;
                });
                defaults.advanceClock(10 * Second);
                AreaPolls::pollStation(defaults, device.name);
            }
            defaults.close();
        }

        ASSERT_TRUE(map.open(QIODevice::WriteOnly));
        ASSERT_EQ(map.write(goodMap), goodMap.size());
        map.close();
        TServerState again;
        again.setAppDirectory(DataFolder);
        again.moveClockTo(now += 5 * Minute);
        ASSERT_EQ(again.open(work.path(), true), QString());
        for (auto device = kept.cbegin(); device != kept.cend(); ++device)
            EXPECT_EQ(storedOf(device.key()), *device) << "device " << device.key();
        ASSERT_FALSE(madeForDefaults.isEmpty());
        for (const quint32 id : std::as_const(madeForDefaults))
            EXPECT_EQ(storedOf(id), std::vector<std::string>()) << "device " << id;
        // The station collects on from where it had collected.
        const std::optional<AreaPolls::TAreaRecords> after
            = AreaPolls::pending(again, station(), next->area);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->first, next->first);
        again.close();
    }
}

// A start without a map and without the default network still gives the devices added to it ids
// past everything the folder keeps: none takes over what is kept of another.
TEST(StationIds, AStartWithoutAMapOrDefaultsGivesNewDevicesIdsPastWhatIsKept)
{
    TempDir work;
    quint32 highestKept = 0;
    {
        TServerState seeded;
        seeded.setAppDirectory(DataFolder);
        ASSERT_EQ(seeded.open(work.path(), true), QString());
        const TSimNetwork network = seeded.network();
        for (const TSimDevice &device : network.devices())
            highestKept = qMax(highestKept, device.id);
        seeded.close();
    }
    ASSERT_GT(highestKept, 0u);
    ASSERT_TRUE(QFile::remove(work.file(QLatin1String(TServerState::NetworkMapFile))));
    TServerState bare;
    bare.setAppDirectory(DataFolder);
    ASSERT_EQ(bare.open(work.path(), false), QString());
    ASSERT_EQ(bare.editNetwork(bare.network().version(),
                  [](TSimNetwork &network) {
                      return network.addDevice(
                          1, QString(), TSimNetwork::LastChildOfAnchor, ldiComPort, "Added");
                  }),
        TSimNetwork::Done);
    const TSimNetwork network = bare.network();
    ASSERT_TRUE(network.find(QStringLiteral("Added")));
    EXPECT_GT(network.find(QStringLiteral("Added"))->id, highestKept);
    bare.close();
}

// A deleted station leaves nothing behind by which the folder would remember its id: a start on a
// damaged or missing map still gives the default network's devices ids past it, so that no device
// is ever taken for the one deleted.
TEST(StationIds, ADeletedDevicesIdIsNeverGivenAgain)
{
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "damaged map" : "missing map");
        TempDir work;
        quint32 deletedId = 0;
        {
            TServerState seeded;
            seeded.setAppDirectory(DataFolder);
            ASSERT_EQ(seeded.open(work.path(), true), QString());
            ASSERT_EQ(seeded.editNetwork(seeded.network().version(),
                          [](TSimNetwork &network) {
                              return network.addDevice(
                                  1, "ComPort_1", TSimNetwork::LastChildOfAnchor, ldiQL95, "Added");
                          }),
                TSimNetwork::Done);
            deletedId = seeded.network().find(QStringLiteral("Added"))->id;
            ASSERT_EQ(seeded.editNetwork(seeded.network().version(),
                          [](TSimNetwork &network) { return network.deleteBranch(1, "Added"); }),
                TSimNetwork::Done);
            seeded.close();
        }
        const QString map = work.file(QLatin1String(TServerState::NetworkMapFile));
        if (damaged) {
            QFile file(map);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a network\n");
        } else {
            ASSERT_TRUE(QFile::remove(map));
        }
        TServerState defaults;
        defaults.setAppDirectory(DataFolder);
        ASSERT_EQ(defaults.open(work.path(), true), QString());
        const TSimNetwork network = defaults.network();
        for (const TSimDevice &device : network.devices())
            EXPECT_GT(device.id, deletedId) << device.name.toStdString();
        defaults.close();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, StationAddedTest, ::testing::ValuesIn(Kinds),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
