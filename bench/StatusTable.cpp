// The status table viewer's work per block of a 300-field "Status" record: a scripted server
// answers every continue with the next one-record block at once, and the viewer formats every
// field into its row and asks for the next block. Reports the time per block and the fields
// shown per second.
#include "client/collector/DataCollector.h"
#include "messaging/server/ServerConnection.h"
#include "messaging/wire/VmrStream.h"
#include "platform/IniFile.h"
#include "tests/support/FakeServer.h"
#include "tests/support/WaitFor.h"
#include "tools/status/FormStatusTable.h"

#include "ScriptedLogger.h"
#include "Summary.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cmath>

namespace {

constexpr int FieldCount = 300;
constexpr int TimeoutMs = 10000;
constexpr quint32 Int4 = 6;
constexpr quint32 Float4 = 9;

quint32 fieldType(int field)
{
    return field % 2 ? Float4 : Int4;
}

QList<TScriptedField> fields()
{
    QList<TScriptedField> all;
    for (int i = 0; i < FieldCount; ++i)
        all.append({QStringLiteral("Field%1").arg(i), qint32(fieldType(i)), QString(),
            QStringLiteral("Smp")});
    return all;
}

QByteArray definition()
{
    return tableDefinition(1, fields());
}

QByteArray advised()
{
    return advisedFields(fields());
}

QByteArray block(quint32 record)
{
    TVmrStream body;
    body.appendUInt4(1);
    body.appendUInt4(record);
    body.appendUInt4(0);
    body.appendInt8(qint64(record) * 1000000000);
    body.appendUInt4(FieldCount * 4);
    for (int field = 0; field < FieldCount; ++field)
        if (fieldType(field) == Int4)
            body.appendInt4(qint32(record) * 1000 + field);
        else
            body.appendIeee4(float(record) + float(field) / 7);
    return body.data();
}

void BM_StatusBlock(benchmark::State &state)
{
    FakeServer server;
    serveOneTable(server, QStringLiteral("Status"));
    server.on(430, [](const FakeFrame &request) {
        return std::vector<FakeFrame> {answerTo(request, 431, FakeServer::uint4(1) + definition())};
    });
    auto record = std::make_shared<quint32>(0);
    server.on(405, [record](const FakeFrame &request) {
        return std::vector<FakeFrame> {answerTo(request, 406, FakeServer::uint4(1) + advised()),
            answerTo(request, 407, FakeServer::uint4(1) + block((*record)++))};
    });
    server.on(408, [record](const FakeFrame &request) {
        return std::vector<FakeFrame> {
            answerTo(request, 407, FakeServer::uint4(1) + block((*record)++))};
    });
    TServerConnection connection;
    connection.setHost(QStringLiteral("127.0.0.1"));
    connection.setPort(server.port());
    connection.setUsername(QStringLiteral("ORVANE"));
    connection.setApplicationName(QStringLiteral("ORVANE"));
    connection.Connect();
    runEventsUntil([&] { return connection.GetConnected(); }, TimeoutMs);
    // Without a settings file the viewer would count every field as hidden.
    QTemporaryDir folder;
    TIniFile ini(folder.filePath(QStringLiteral("status.ini")));
    TFormStatusTable form;
    // Blocks count as the viewer takes them, on this thread, so that a wait ends with the batch
    // of events that showed its block.
    qint64 shown = 0;
    TDataCollector &collector = form.DataCollector();
    const auto viewer = collector.OnData;
    collector.OnData
        = [&](QObject *sender, const QString &station, const QString &table, int count) {
              viewer(sender, station, table, count);
              ++shown;
          };
    form.Execute(&connection, QStringLiteral("L"), &ini);
    if (!runEventsUntil(
            [&] { return form.lvStatus->topLevelItemCount() >= FieldCount && shown >= 2; },
            TimeoutMs)) {
        state.SkipWithError("the status advise did not start");
        return;
    }
    // Each iteration waits for the next block by number: one shown within the wait for the block
    // before it counts for its own iteration, so the time per iteration is the time per block.
    qint64 target = shown;
    for (auto _ : state) {
        ++target;
        if (!runEventsUntil([&] { return shown >= target; }, TimeoutMs)) {
            state.SkipWithError("the next block was not shown");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * FieldCount);
    if (form.lvStatus->topLevelItem(0)->text(1).isEmpty())
        state.SkipWithError("no value was shown");
    form.close();
    connection.Disconnect();
}
BENCHMARK(BM_StatusBlock)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runWithSummary(argc, argv, [](const TBenchFigures &figures) {
        printSummary("status table, one block of a 300-field Status record",
            figures.get("BM_StatusBlock", "real_time"), std::nan(""), "us per block",
            "at most 20000 us per block");
    });
}
