// One block of live values as the monitor takes it: 25 records of a 200-field table decoded field
// by field through the fast data table, and the newest record's values handed to a grid of 60
// cells, as the page does on the user-interface thread for every block.
//
// Buffer policy: the block's bytes are built once before the timed loop and each round reads them
// from a stream that shares that buffer; the cells and their names are made before the loop too.
#include "app/monitor/DataCells.h"
#include "app/monitor/DataTable.h"
#include "bench/Summary.h"
#include "messaging/wire/VmrStream.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int Fields = 200;
constexpr int Records = 25;
constexpr int Cells = 60;

TDataTable makeTable()
{
    TVmrStream definition;
    definition.appendInt8(1000000000);
    definition.appendUInt4(1);
    definition.appendUInt4(1);
    definition.appendUInt4(Fields);
    for (int f = 0; f < Fields; ++f) {
        definition.appendUnicodeString(QStringLiteral("Value%1").arg(f));
        definition.appendUnicodeString(QString());
        definition.appendUInt4(9);
        definition.appendUInt4(0);
        definition.appendUnicodeString(QStringLiteral("V"));
        definition.appendUnicodeString(QStringLiteral("Smp"));
        definition.appendUInt4(0);
        definition.appendUInt4(1);
        definition.appendUInt4(1);
        definition.appendUInt4(0);
        definition.appendUInt4(0);
    }
    definition.rewind();
    TDataTable table(QStringLiteral("Wide"), 1);
    table.LoadDefinitions(definition, true);
    return table;
}

QByteArray makeBlock()
{
    TVmrStream block;
    for (int r = 0; r < Records; ++r) {
        block.appendUInt4(quint32(r));
        block.appendUInt4(0);
        block.appendInt8(qint64(r) * 1000000000);
        block.appendUInt4(Fields * 4);
        for (int f = 0; f < Fields; ++f)
            block.appendIeee4(float(r) + float(f) / 100);
    }
    return block.data();
}

void BM_DecodeBlock(benchmark::State &state)
{
    const TDataTable table = makeTable();
    const QByteArray bytes = makeBlock();
    for (auto _ : state) {
        TVmrStream block(bytes);
        for (int r = 0; r < Records; ++r) {
            block.readUInt4();
            block.readUInt4();
            block.readInt8();
            block.readUInt4();
            for (qsizetype f = 2; f < qsizetype(table.Fields().size()); ++f)
                benchmark::DoNotOptimize(table.Fields()[size_t(f)]->ReadValue(block));
        }
    }
    state.counters["records/s"]
        = benchmark::Counter(double(Records), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeBlock)->Unit(benchmark::kMicrosecond);

void BM_ShowBlockIn60Cells(benchmark::State &state)
{
    TDataCells grid;
    grid.SetNumCols(4);
    grid.resize(600, 300);
    grid.show();
    QStringList names;
    for (int f = 0; f < Fields; ++f)
        names.append(QStringLiteral("Value%1").arg(f));
    for (int c = 0; c < Cells; ++c) {
        grid.GetDataCell(c)->TableName = QStringLiteral("Wide");
        grid.GetDataCell(c)->SetCaption(names[c * 3]);
    }
    const TDataTable table = makeTable();
    const QByteArray bytes = makeBlock();
    for (auto _ : state) {
        TVmrStream block(bytes);
        QVariantList newest;
        for (int r = 0; r < Records; ++r) {
            block.readUInt4();
            block.readUInt4();
            block.readInt8();
            block.readUInt4();
            newest.clear();
            for (qsizetype f = 2; f < qsizetype(table.Fields().size()); ++f)
                newest.append(table.Fields()[size_t(f)]->ReadValue(block));
        }
        for (int c = 0; c < Cells; ++c)
            grid.AddDataValue(QStringLiteral("Wide"), names[c * 3], newest[c * 3]);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ShowBlockIn60Cells)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runWithSummary(argc, argv, [](const TBenchFigures &figures) {
        printSummary("monitor, one block of 25 records x 200 fields shown in 60 cells",
            figures.get("BM_ShowBlockIn60Cells", "real_time"), std::nan(""), "us per block",
            "at most 5000 us per block");
        printSummary("fast data decoding", figures.get("BM_DecodeBlock", "records/s"), std::nan(""),
            "records/s", "higher is better");
    });
}
