// Data advise decoding: records per second of a 20-field record (4-byte floats, as a logger's
// data table holds them) through TDataCollector, from a scripted server that answers every
// continue with the same block of 1000 records over loopback TCP. Next to it, in the same run, a
// bare decode of the same block into a preallocated array of floats, the least any reader does.
#include "client/collector/DataCollector.h"
#include "messaging/server/ServerConnection.h"
#include "messaging/wire/VmrStream.h"
#include "tests/support/FakeServer.h"
#include "tests/support/WaitFor.h"

#include "ScriptedLogger.h"
#include "Summary.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

namespace {

constexpr int FieldCount = 20;
constexpr quint32 BlockRecords = 1000;
constexpr int TimeoutMs = 10000;

// Both definition() and advised() are built from this list, so the table the server defines and
// the fields it advises agree. The names run from F0 to F19.
QList<TScriptedField> fields()
{
    QList<TScriptedField> all;
    for (int i = 0; i < FieldCount; ++i)
        all.append(
            {QStringLiteral("F%1").arg(i), 9, QStringLiteral("Deg C"), QStringLiteral("Avg")});
    return all;
}

QByteArray definition()
{
    return tableDefinition(BlockRecords, fields());
}

QByteArray advised()
{
    return advisedFields(fields());
}

// The records of a block, after its transaction and outcome.
QByteArray block()
{
    // The record count comes first, and BM_BareDecode reads it back to bound its loop. Each record
    // is then four header values followed by its floats; that function reads them in this same
    // order, so a change to the layout has to be made in both places.
    TVmrStream body;
    body.appendUInt4(BlockRecords);
    for (quint32 record = 0; record < BlockRecords; ++record) {
        body.appendUInt4(record);
        body.appendUInt4(0);
        // Widened before multiplying: record 5 already gives 5000000000, which does not fit in 32
        // bits.
        body.appendInt8(qint64(record) * 1000000000);
        // The length in bytes of the values that follow: 20 * 4 = 80.
        body.appendUInt4(FieldCount * 4);
        // Each value tells its place in the block: field 19 of record 999 is 999 + 1.9, the one
        // BM_AdviseThroughCollector checks at its end.
        for (int field = 0; field < FieldCount; ++field)
            body.appendIeee4(float(record) + float(field) / 10);
    }
    return body.data();
}

// A collector advising the one table of a scripted server's one logger.
struct AdvisingCollector
{
    // Scripts the server and sets the callbacks before connecting, then starts the advise and
    // waits for the first data. A wait that runs out raises no error here; the benchmark tells
    // from received still being 0.
    AdvisingCollector()
    {
        serveOneTable(server, QStringLiteral("T"));
        server.on(430, [](const FakeFrame &request) {
            return std::vector<FakeFrame> {
                answerTo(request, 431, FakeServer::uint4(1) + definition())};
        });
        // Encoded once and captured by both handlers below, so that answering a continue spends no
        // time on building records.
        const QByteArray records = block();
        // The start is answered with two frames, the field list and then a first block, so data
        // comes in before any continue is sent.
        server.on(405, [records](const FakeFrame &request) {
            return std::vector<FakeFrame> {answerTo(request, 406, FakeServer::uint4(1) + advised()),
                answerTo(request, 407, FakeServer::uint4(1) + records)};
        });
        server.on(408, [records](const FakeFrame &request) {
            return std::vector<FakeFrame> {answerTo(request, 407, FakeServer::uint4(1) + records)};
        });
        collector.OnStationDefined = [this](QObject *, const QString &, int) { defined = true; };
        collector.OnData
            = [this](QObject *, const QString &, const QString &, int count) { received += count; };
        connection.setHost(QStringLiteral("127.0.0.1"));
        connection.setPort(server.port());
        connection.setUsername(QStringLiteral("ORVANE"));
        connection.setApplicationName(QStringLiteral("ORVANE"));
        collector.SetServerConnection(&connection);
        connection.Connect();
        runEventsUntil([&] { return defined; }, TimeoutMs);
        collector.StartDataAdvise(QStringLiteral("L"), QStringLiteral("T"));
        runEventsUntil([&] { return received > 0; }, TimeoutMs);
    }

    ~AdvisingCollector() { connection.Disconnect(); }

    // Members are destroyed in reverse order: the collector, which was given the connection's
    // address, goes before the connection, and the server goes last.
    FakeServer server;
    TServerConnection connection;
    TDataCollector collector;
    bool defined = false;
    qint64 received = 0;
};

void BM_AdviseThroughCollector(benchmark::State &state)
{
    AdvisingCollector advising;
    if (advising.received == 0) {
        state.SkipWithError("the advise did not start");
        return;
    }
    for (auto _ : state) {
        // Taken before the request, so that the wait below sees the total grow by what this
        // continue brought.
        const qint64 before = advising.received;
        advising.collector.ContinueDataAdvise(QStringLiteral("L"), QStringLiteral("T"));
        if (!runEventsUntil([&] { return advising.received > before; }, TimeoutMs)) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("the next block did not arrive");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * BlockRecords);
    // Looks at the last field of the block's last record. The expected float is summed the same
    // way as in block(), so an exact comparison works.
    const QVariant last
        = advising.collector.GetDataValue(QStringLiteral("L"), QStringLiteral("T"), "F19", 999);
    if (last != QVariant::fromValue(999.0f + 1.9f))
        state.SkipWithError("the last value was not decoded");
}
// Wall time, because the rate has to include the waits for the socket, which CPU time would leave
// out.
BENCHMARK(BM_AdviseThroughCollector)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareDecode(benchmark::State &state)
{
    const QByteArray records = block();
    // Room for 1000 * 20 = 20000 floats, allocated before the timed loop.
    std::vector<float> values(size_t(BlockRecords) * FieldCount);
    for (auto _ : state) {
        TVmrStream stream(records);
        const quint32 count = stream.readUInt4();
        for (quint32 record = 0; record < count; ++record) {
            stream.readUInt4();
            stream.readUInt4();
            stream.readInt8();
            stream.readUInt4();
            // Records lie one after another in the array: field 3 of record 2 goes to 2 * 20 + 3 =
            // 43.
            for (int field = 0; field < FieldCount; ++field)
                values[size_t(record) * FieldCount + size_t(field)] = stream.readIeee4();
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * BlockRecords);
}
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Figures are looked up by the benchmark functions' names, so renaming a function means
    // changing its string here too.
    return runWithSummary(argc, argv, [](const TBenchFigures &figures) {
        printSummary("data advise, 20-field records through TDataCollector",
            figures.get("BM_AdviseThroughCollector", "items_per_second"),
            figures.get("BM_BareDecode", "items_per_second"), "records/s",
            "at least 200k records/s");
    });
}
