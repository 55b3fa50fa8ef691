// Merge of the server's table files into one array-format file, against `sort -m` of the same
// data lines in the same run: 4 files of 250k records each, time stamps interleaved across the
// files. Both read the same files from the same folder and write one output file there; sort
// compares whole lines as text (the lines start with their time stamps), the merge parses each
// time stamp, converts the embedded one and writes the time columns, as the collection page asks.
// The input files are made once, at start, in a temporary folder.
#include "bench/Summary.h"
#include "client/datafile/TableFileToArrayFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr int fileCount = 4;
constexpr int recordsPerFile = 250000;

class TInputs
{
public:
    TInputs()
    {
        for (int k = 0; k < fileCount; ++k) {
            std::string header = "\"TOA5\",\"Bench\",\"CR1000\"\r\n"
                                 "\"TIMESTAMP\",\"RECORD\",\"T\",\"RH\",\"Batt\",\"TMax\","
                                 "\"TMaxTime\",\"Count\"\r\n"
                                 "\"TS\",\"RN\",\"C\",\"%\",\"V\",\"C\",\"\",\"\"\r\n"
                                 "\"\",\"\",\"Smp\",\"Smp\",\"Avg\",\"Max\",\"TMx\",\"Tot\"\r\n";
            std::string lines;
            lines.reserve(size_t(recordsPerFile) * 90);
            for (int i = 0; i < recordsPerFile; ++i) {
                const std::time_t at = 1167609600 + std::time_t(i) * 60 + k * 15;
                std::tm t {};
                gmtime_r(&at, &t);
                char stamp[32];
                std::strftime(stamp, sizeof stamp, "\"%Y-%m-%d %H:%M:%S\"", &t);
                char line[160];
                const int length = std::snprintf(line, sizeof line,
                    "%s,%d,%d.%02d,%d.%d,12.%02d,%d.%d,%s,%d\r\n", stamp, i, 10 + i % 20, i % 100,
                    40 + i % 50, i % 10, i % 97, 12 + i % 15, i % 10, stamp, i % 1000);
                lines.append(line, size_t(length));
            }
            const QString table = m_dir.filePath(QStringLiteral("table%1.dat").arg(k));
            const QString data = m_dir.filePath(QStringLiteral("lines%1.txt").arg(k));
            write(table, header + lines);
            write(data, lines);
            tables.append(table);
            sortCommand += " '" + data.toStdString() + "'";
        }
        output = m_dir.filePath(QStringLiteral("merged.dat"));
        sortCommand = "LC_ALL=C sort -m -o '" + m_dir.filePath("sorted.txt").toStdString() + "'"
            + sortCommand;
    }

    QStringList tables;
    QString output;
    std::string sortCommand;

private:
    static void write(const QString &path, const std::string &bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            std::abort();
    }

    QTemporaryDir m_dir;
};

TInputs &inputs()
{
    static TInputs made;
    return made;
}

void countRecords(benchmark::State &state)
{
    state.counters["records/s"] = benchmark::Counter(
        double(state.iterations()) * fileCount * recordsPerFile, benchmark::Counter::kIsRate);
}

void BM_MergeTableFiles(benchmark::State &state)
{
    TTableFileToArrayFile converter;
    for (const QString &table : inputs().tables)
        converter.addDataFile(table, converter.count());
    for (auto _ : state) {
        if (!converter.mergeFiles(inputs().output, false)) {
            state.SkipWithError(converter.lastError.toStdString().c_str());
            return;
        }
    }
    countRecords(state);
}

void BM_SortMerge(benchmark::State &state)
{
    const std::string &command = inputs().sortCommand;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sort -m failed");
            return;
        }
    }
    countRecords(state);
}

BENCHMARK(BM_MergeTableFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortMerge)->Unit(benchmark::kMillisecond)->UseRealTime();

void summarize(const TBenchFigures &figures)
{
    printSummary("Merge of 4 table files, 1M records, into an array file vs sort -m",
        figures.get("BM_MergeTableFiles", "real_time"), figures.get("BM_SortMerge", "real_time"),
        "ms", "ratio <= 2");
}

} // namespace

int main(int argc, char **argv)
{
    inputs();
    return runWithSummary(argc, argv, summarize);
}
