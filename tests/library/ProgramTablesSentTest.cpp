// A program the generator makes, sent to a station of the stand-in that runs its model, defines
// the station's tables: one family at a time, a program is built from shipped sensors (with a
// repetition group, a unit changed in the editor and a calculation), sent as the main
// application's send sends it, and then the station's table definitions list the program's
// tables and fields with their intervals, a data advise per table gets a record at each of the
// table's intervals as the stand-in's clock moves on, every value lies in its unit's range, the
// calculation's value is what its expression makes of the value it uses, and QL5_Weir's
// collection writes the program's arrays with their times. Each program goes to the default
// network's station of its model.
#include "tests/library/LibraryFixture.h"

#include "client/collector/DataCollector.h"
#include "client/station/StationTools.h"
#include "messaging/server/ServerConnection.h"
#include "messaging/transport/SockConnection.h"
#include "messaging/wire/VmrStream.h"
#include "model/devices/KzInLocCollection.h"
#include "platform/ServerTime.h"
#include "stand-ins/commserver/CommServer.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/datafiles/AreaPolls.h"
#include "stand-ins/commserver/world/SimClock.h"
#include "tests/stand-ins/LoggersOnServerTime.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace library {
namespace {

constexpr qint64 Second = commserver::TSimClock::Second;
constexpr qint64 Hour = 3600 * Second;

struct TSent
{
    const char *file;
    int reps;
    const char *device = nullptr;
};

struct TSentProgram
{
    const char *model;
    const char *station;
    std::vector<TSent> sensors;
    // The data table the program stores hourly and fields it must have.
    const char *table;
    std::vector<const char *> fields;
};

const TSentProgram sentPrograms[] = {
    {"QL1 Series", "QL1_Orchard",
        {{"BATTVOLT.KZS", 1}, {"PANELTMP.KZS", 1}, {"AIRTRH.KZS", 1}, {"WINDSPD.KZS", 1},
            {"RX16THRM.KZS", 4, "RX16"}},
        "Table1", {"BattV_Min", "AirT_Avg", "RH", "WindSpd_Max", "MuxT_Avg"}},
    // The array-based datalogger holds the program's table as array 101 with its time.
    {"QL5TD/QL5ZV", "QL5_Weir",
        {{"BATTVOLT.KZS", 1}, {"PANELTMP.KZS", 1}, {"AIRTRH.KZS", 1}, {"THERMPRB.KZS", 2},
            {"RAINGAGE.KZS", 1}},
        "final_storage_1",
        {"ArrayID", "Year", "Day", "Hour_Minute", "BattV_MIN", "AirT_AVG", "ThermT_2_AVG",
            "Rain_TOT"}},
    // The array-based program carries no names: its values are named after their locations.
    {"QL7X", "QL7XTD_Pump",
        {{"BATTVOLT.KZS", 1}, {"PANELTMP.KZS", 1}, {"AIRTRH.KZS", 1}, {"WINDSPD.KZS", 1},
            {"WINDDIR.KZS", 1}, {"RAINGAGE.KZS", 1}, {"THERMPRB.KZS", 2}},
        "Table1", {"Loc1_MIN", "Loc3_AVG", "Loc4", "Loc5_MAX"}},
};

// Where each unit's values must lie.
struct TRange
{
    const char *units;
    double low;
    double high;
};

constexpr TRange Ranges[] = {
    {"Deg C", -40, 60},
    {"Deg F", -40, 140},
    {"%", 0, 100},
    {"V", 10, 16},
    {"mm", 0, 1e9},
    {"in", 0, 1e9},
    {"m/s", 0, 60},
    {"degrees", 0, 360},
    {"W/m^2", 0, 1400},
};

// The units of what the families' sensors measure, by the name of the measurement as the
// library gives it; the air temperature is chosen in Fahrenheit.
const QMap<QString, QString> &unitsOf()
{
    static const QMap<QString, QString> units {{"BattV", "V"}, {"PanelT", "Deg C"},
        {"AirT", "Deg F"}, {"RH", "%"}, {"WindSpd", "m/s"}, {"WindDir", "degrees"}, {"Rain", "mm"},
        {"ThermT", "Deg C"}, {"MuxT", "Deg C"}};
    return units;
}

class ProgramTablesSent : public LibraryFixture, public testing::WithParamInterface<TSentProgram>
{
protected:
    void SetUp() override
    {
        commserver::TCommServerConfig config;
        config.workingDirectory = dir.file(QStringLiteral("server"));
        QDir().mkpath(config.workingDirectory);
        config.appDirectory = config.workingDirectory;
        config.port = 0;
        config.seedDefaultNetwork = true;
        server.setConfig(config);
        ASSERT_TRUE(server.start()) << server.startError().toStdString();
        ASSERT_TRUE(server.enable());
        qint64 noon = 0;
        vmrSetTimeComponents(&noon, 2026, 6, 1, 12, 0, 0, 0);
        // The records below are counted in hours from noon.
        startClockShownByEveryLogger(server.state(), noon);
    }

    // The main application's connection to the server, once the generator is gone: the
    // generator's own connection would otherwise be the one every component shares.
    void connect()
    {
        if (main && main->Session().IsProgramOpen())
            main->CloseProgram();
        main.reset();
        connection.emplace();
        connection->setHost(QStringLiteral("127.0.0.1"));
        connection->setPort(int(server.port()));
        connection->setUsername(QStringLiteral("ORVANE"));
        connection->setApplicationName(QStringLiteral("ORVANE"));
        tools.OnMapChanged = [this](QObject *, int) { log.append("map"); };
        tools.OnFileSent = [this](QObject *, const QString &station, int code) {
            log.append(QStringLiteral("sent %1 %2").arg(station).arg(code));
        };
        collector.OnData = [this](QObject *, const QString &, const QString &table, int count) {
            log.append(QStringLiteral("data %1 %2").arg(table).arg(count));
        };
        collector.OnStationDefined = [this](QObject *, const QString &station, int) {
            log.append(QStringLiteral("defined %1").arg(station));
        };
        connection->OnConnected = [this](QObject *) { log.append("connected"); };
        connection->OnConnectionFailed = [this](QObject *, quint32 code, const QString &text) {
            log.append(QStringLiteral("failed %1 %2").arg(code).arg(text));
        };
        tools.SetServerConnection(&*connection);
        collector.SetServerConnection(&*connection);
        connection->Connect();
        ASSERT_TRUE(waitFor([&] { return log.contains("map"); })) << log.join(", ").toStdString();
    }

    // Sends the program and waits until the collector has read the station's tables as the
    // program defines them. A send makes the collector read every definition again: a definition
    // its first reading asked for may already be the program's, and the fields it lists then
    // stay while they are read again, with no advise to be had meanwhile. So the first reading
    // ends before the send, and the one the send brings is waited for.
    void send(const QString &station, const QString &path)
    {
        const QString defined = QStringLiteral("defined %1").arg(station);
        const QString sent = QStringLiteral("sent %1 0").arg(station);
        ASSERT_TRUE(waitFor([&] { return log.contains(defined); })) << log.join(", ").toStdString();
        log.clear();
        ASSERT_TRUE(tools.SendProgramToStation(station, path));
        ASSERT_TRUE(waitFor([&] {
            return log.indexOf(sent) >= 0 && log.indexOf(sent) < log.lastIndexOf(defined);
        })) << log.join(", ").toStdString();
    }

    void TearDown() override
    {
        tools.SetServerConnection(nullptr);
        collector.SetServerConnection(nullptr);
        connection.reset();
        server.stop();
        EXPECT_TRUE(waitFor([] { return TSockConnection::liveThreadCount() == 0; }));
    }

    // The program of the family as the generator writes it, in a file of its own.
    QString build(const TSentProgram &program)
    {
        EXPECT_TRUE(NewProgram(QLatin1String(program.model)));
        for (const TSent &part : program.sensors) {
            const TLibraryFile file {
                QLatin1String(part.file), {}, {}, QLatin1String(part.device), part.reps > 1};
            TDevice *device = DeviceFor(file);
            EXPECT_TRUE(device) << part.file;
            if (!device)
                return {};
            QString why;
            TSensor *sensor = Add(*device, file, part.reps, why);
            EXPECT_TRUE(sensor) << part.file << ": " << why.toStdString();
            if (sensor && QLatin1String(part.file) == QLatin1String("AIRTRH.KZS")) {
                EXPECT_EQ(ChooseUnit(*device, *sensor, "AirT", "Deg F").toStdString(), "");
            }
        }
        AddCalculation(QStringLiteral("AirTF = AirT * 1.8 + 32"));
        EXPECT_EQ(Finish().toStdString(), "");
        const QString path = dir.file(QStringLiteral("Sent.dld"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GeneratedProgram());
        for (const auto &location : main->Session().InLocs->Entries())
            locations.insert(location->Number(), location->GetName());
        return path;
    }

    // The units of a field: the measurement it processes, named after its location where the
    // program names none.
    QString fieldUnits(QString field) const
    {
        static const QRegularExpression location(QStringLiteral("^Loc(\\d+)"));
        const QRegularExpressionMatch number = location.match(field);
        if (number.hasMatch())
            field = locations.value(number.captured(1).toInt());
        // The calculation has no units of its own.
        if (field.startsWith(QLatin1String("AirTF")))
            return {};
        for (auto units = unitsOf().cbegin(); units != unitsOf().cend(); ++units)
            if (field.startsWith(units.key()))
                return *units;
        return {};
    }

    // How many values had a unit's range to lie in.
    int expectInRange(const QString &station, const QString &table)
    {
        int checked = 0;
        for (const QString &field :
            collector.GetFields(station, table).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const QString units = fieldUnits(field);
            for (const TRange &range : Ranges) {
                if (units != QLatin1String(range.units))
                    continue;
                const double value = collector.GetDataValue(station, table, field, 0).toDouble();
                EXPECT_GE(value, range.low) << field.toStdString() << " " << range.units;
                EXPECT_LE(value, range.high) << field.toStdString() << " " << range.units;
                ++checked;
            }
        }
        return checked;
    }

    // The station holds the calculation's value as its expression (AirTF = AirT * 1.8 + 32)
    // makes it of the value it uses, both as the station keeps them: among its public values,
    // or in its input locations, as the monitor shows those of an array-based logger.
    void expectCalculated(const QString &station)
    {
        const quint16 air = quint16(locations.key(QStringLiteral("AirT")));
        const quint16 calculated = quint16(locations.key(QStringLiteral("AirTF")));
        ASSERT_TRUE(air && calculated);
        QString table = QStringLiteral("Public");
        QString airName = QStringLiteral("AirT");
        QString calculatedName = QStringLiteral("AirTF");
        const commserver::TSimTable *publicTable = server.state().logger(station)->table(table);
        if (!publicTable) {
            table = QStringLiteral("Locations");
            ASSERT_TRUE(
                server.state().collectAreas(station, [&](commserver::TSimCollectAreas &areas) {
                    return areas.createInputLocations(
                               table, {{air, airName}, {calculated, calculatedName}}, {})
                        == commserver::TSimCollectAreas::InLocsCreated;
                }));
        } else if (std::none_of(publicTable->fields.cbegin(), publicTable->fields.cend(),
                       [&](const commserver::TSimField &field) { return field.name == airName; })) {
            // A program without labels names its locations after their numbers.
            airName = QStringLiteral("Loc%1").arg(air);
            calculatedName = QStringLiteral("Loc%1").arg(calculated);
        }
        const std::shared_ptr<const commserver::TSimLogger> logger = server.state().logger(station);
        for (int step = 0; step < 3; ++step) {
            server.state().advanceClock(7 * Second);
            const qint64 now = server.state().clock().now();
            const auto read = [&](const QString &field) {
                const commserver::TSimVariableRead value = logger->read(table, field, {}, 1, now);
                EXPECT_EQ(value.outcome, commserver::TSimVariableOutcome::Done)
                    << field.toStdString();
                return value.values.value(0).toDouble();
            };
            const double airValue = read(airName);
            // Each is kept to a thousandth.
            EXPECT_NEAR(read(calculatedName), airValue * 1.8 + 32, 0.003)
                << station.toStdString() << " " << airValue;
        }
    }

    commserver::TCommServer server;
    std::optional<TServerConnection> connection;
    TStationTools tools;
    TDataCollector collector;
    QStringList log;
    // The program's input locations by number.
    QMap<int, QString> locations;
};

TEST_P(ProgramTablesSent, TheStationKeepsTheProgramsTables)
{
    const TSentProgram &program = GetParam();
    const QString station = QLatin1String(program.station);
    const QString table = QLatin1String(program.table);
    const QString path = build(program);
    ASSERT_FALSE(path.isEmpty());
    connect();
    ASSERT_NO_FATAL_FAILURE(send(station, path));

    // The definitions follow the program.
    ASSERT_TRUE(collector.GetFields(station, table).contains(QLatin1String(program.fields.back())))
        << collector.GetTables(station).toStdString();
    EXPECT_EQ(collector.GetTableInterval(station, table), Hour);
    const QStringList fields
        = collector.GetFields(station, table).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const char *field : program.fields)
        EXPECT_TRUE(fields.contains(QLatin1String(field))) << field;

    // A record each hour from the program's start, which was noon.
    ASSERT_TRUE(collector.StartDataAdvise(station, table));
    for (int hour = 1; hour <= 3; ++hour) {
        log.clear();
        server.state().advanceClock(Hour);
        ASSERT_TRUE(waitFor([&] { return log.contains(QStringLiteral("data %1 1").arg(table)); }))
            << hour << ": " << log.join(", ").toStdString();
        qint64 expected = 0;
        vmrSetTimeComponents(&expected, 2026, 6, 1, 12 + hour, 0, 0, 0);
        EXPECT_EQ(
            collector.GetDataValue(station, table, QStringLiteral("TimeStamp"), 0).toLongLong(),
            expected);
        EXPECT_GE(expectInRange(station, table), 4);
        ASSERT_TRUE(collector.ContinueDataAdvise(station, table));
    }
    // The public values too, where the logger keeps them.
    if (collector.GetTables(station).contains(QLatin1String("Public"))) {
        ASSERT_TRUE(collector.StartDataAdvise(station, QStringLiteral("Public")));
        log.clear();
        server.state().advanceClock(Second);
        ASSERT_TRUE(waitFor([&] { return log.contains(QStringLiteral("data Public 1")); }));
        EXPECT_GE(expectInRange(station, QStringLiteral("Public")), 4);
    }
    expectCalculated(station);
    if (station != QLatin1String("QL5_Weir"))
        return;

    // The monitor names the logger's locations as the program's labels do.
    server.state().station(
        station, [&](commserver::TSimStation &kept, const commserver::TSimDevice &) {
            TVmrStream labels(kept.settings.value(commserver::TSimStations::InputLocationLabels));
            QMap<int, QString> named;
            for (qint32 count = labels.readInt4(); count > 0 && !labels.overrun(); --count) {
                const int number = labels.readUint2();
                named.insert(number, labels.readUnicodeString());
            }
            EXPECT_EQ(named.value(2).toStdString(), "PanelT");
            EXPECT_EQ(named.value(locations.key(QStringLiteral("AirTF"))).toStdString(), "AirTF");
            for (auto label = named.cbegin(); label != named.cend(); ++label)
                EXPECT_EQ(*label, locations.value(label.key())) << label.key();
            return false;
        });

    // A collection writes array 101 each hour with its year, day and hour-minute.
    const QString collected = dir.file(QStringLiteral("Weir.dat"));
    server.state().collectAreas(station, [&](commserver::TSimCollectAreas &areas) {
        commserver::TSimCollectArea *area = areas.find(table);
        TVmrStream name;
        name.appendAsciiString(collected);
        areas.set(*area, commserver::TSimCollectArea::DataFileOutputName, name.data());
        return true;
    });
    ASSERT_EQ(commserver::AreaPolls::pollArea(server.state(), station, table).outcome,
        commserver::AreaPolls::Collected);
    QFile file(collected);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith("101,2026,152," + QByteArray::number((13 + i) * 100) + ","))
            << lines[i].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Library, ProgramTablesSent, testing::ValuesIn(sentPrograms),
    [](const testing::TestParamInfo<TSentProgram> &info) {
        return std::string(info.param.station);
    });

// A Tarbasic program written by hand, with two tables of different intervals.
TEST_F(ProgramTablesSent, AHandWrittenProgramsTablesKeepTheirIntervals)
{
    const QString path = dir.file(QStringLiteral("Two.dld"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Public BattV\r\nPublic AirT\r\nUnits AirT=Deg C\r\nUnits BattV=V\r\n"
               "DataTable(Often,1,-1)\r\n  DataInterval(0,10,Sec,10)\r\n"
               "  Average(1,AirT,FP2,False)\r\n  Sample(1,BattV,FP2)\r\nEndTable\r\n"
               "DataTable(Daily,1,-1)\r\n  DataInterval(0,1,Hr,10)\r\n"
               "  Maximum(1,AirT,FP2,False,True)\r\nEndTable\r\n"
               "BeginProg\r\n  Scan(1,Sec,0,0)\r\n    Battery(BattV)\r\n"
               "    VoltSE(1,AirT,1,0.1,-40)\r\n    CallTable(Often)\r\n    CallTable(Daily)\r\n"
               "  NextScan\r\nEndProg\r\n");
    file.close();
    connect();
    const QString station = QStringLiteral("QL95_Field");
    ASSERT_NO_FATAL_FAILURE(send(station, path));
    const QStringList tables {"Public", "Status", "Often", "Daily"};
    ASSERT_EQ(collector.GetTables(station).split("\r\n", Qt::SkipEmptyParts), tables);
    EXPECT_EQ(collector.GetTableInterval(station, "Often"), 10 * Second);
    EXPECT_EQ(collector.GetTableInterval(station, "Daily"), Hour);
    EXPECT_EQ(collector.GetFields(station, "Often").split("\r\n", Qt::SkipEmptyParts),
        QStringList({"FileMark", "RecNum", "TimeStamp", "AirT_Avg", "BattV"}));
    EXPECT_EQ(collector.GetFields(station, "Daily").split("\r\n", Qt::SkipEmptyParts),
        QStringList({"FileMark", "RecNum", "TimeStamp", "AirT_Max", "AirT_TMx"}));

    // The shorter table brings a record every ten seconds.
    ASSERT_TRUE(collector.StartDataAdvise(station, "Often"));
    qint64 previous = 0;
    for (int step = 0; step < 3; ++step) {
        log.clear();
        server.state().advanceClock(10 * Second);
        ASSERT_TRUE(waitFor([&] { return log.contains("data Often 1"); }))
            << log.join(", ").toStdString();
        const qint64 stamp = collector.GetDataValue(station, "Often", "TimeStamp", 0).toLongLong();
        if (previous) {
            EXPECT_EQ(stamp - previous, 10 * Second);
        }
        previous = stamp;
        EXPECT_GE(expectInRange(station, "Often"), 2);
        ASSERT_TRUE(collector.ContinueDataAdvise(station, "Often"));
    }
}

} // namespace
} // namespace library
