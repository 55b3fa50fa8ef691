// Find and post in a keyed table of 100,000 variable rows, next to std::map holding the same
// keys and row bytes in the same run: a baseline, not a goal (the table's contract is the row
// window over one sorted array). Tables and maps are filled outside the timed loops. The
// summary gives each table figure with the map's as its baseline.
#include "Summary.h"
#include "interp/tables/VariableTables.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace interp;

constexpr int rowCount = 100000;

struct TKey
{
    int32_t scope;
    std::string name;
    bool operator<(const TKey &other) const
    {
        return scope != other.scope ? scope < other.scope : name < other.name;
    }
};
using TRowBytes = std::array<uint8_t, 64>;

// The same keys for every benchmark, in a shuffled order.
const std::vector<TKey> &keys()
{
    static const std::vector<TKey> all = [] {
        std::vector<TKey> k;
        for (int i = 0; i < rowCount; ++i)
            k.push_back({i % 7 - 1, "VARIABLE_" + std::to_string(i)});
        std::shuffle(k.begin(), k.end(), std::mt19937(140));
        return k;
    }();
    return all;
}

void post(TVARIABLE &table, const TKey &key, uint16_t typeId)
{
    table.Row().set(TVARIABLE::Scope, key.scope);
    table.Row().set(TVARIABLE::VarName, key.name);
    table.Row().set(TVARIABLE::TypeId, typeId);
    table.Post();
}

void fill(TVARIABLE &table)
{
    for (const TKey &key : keys())
        post(table, key, 8);
}

void fill(std::map<TKey, TRowBytes> &map)
{
    for (const TKey &key : keys())
        map[key] = TRowBytes {};
}

void BM_TableFind(benchmark::State &state)
{
    TVARIABLE table;
    fill(table);
    size_t i = 0;
    for (auto _ : state) {
        const TKey &key = keys()[i++ % rowCount];
        benchmark::DoNotOptimize(table.FindVar(key.scope, key.name));
    }
    state.counters["ops/s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MapFind(benchmark::State &state)
{
    std::map<TKey, TRowBytes> map;
    fill(map);
    TRowBytes row {};
    size_t i = 0;
    for (auto _ : state) {
        const auto found = map.find(keys()[i++ % rowCount]);
        if (found != map.end())
            row = found->second;
        benchmark::DoNotOptimize(row);
    }
    state.counters["ops/s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Posting a key the table holds overwrites the stored row.
void BM_TablePostExisting(benchmark::State &state)
{
    TVARIABLE table;
    fill(table);
    size_t i = 0;
    for (auto _ : state) {
        post(table, keys()[i % rowCount], uint16_t(i));
        ++i;
    }
    state.counters["ops/s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MapPostExisting(benchmark::State &state)
{
    std::map<TKey, TRowBytes> map;
    fill(map);
    size_t i = 0;
    for (auto _ : state) {
        TRowBytes &row = map[keys()[i++ % rowCount]];
        row[40] = uint8_t(i);
        benchmark::DoNotOptimize(row);
    }
    state.counters["ops/s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Filling an empty table with all 100,000 keys in shuffled order.
void BM_TablePostNew(benchmark::State &state)
{
    for (auto _ : state) {
        TVARIABLE table;
        fill(table);
        benchmark::DoNotOptimize(table.RowCount());
    }
    state.counters["ops/s"]
        = benchmark::Counter(double(state.iterations()) * rowCount, benchmark::Counter::kIsRate);
}

void BM_MapPostNew(benchmark::State &state)
{
    for (auto _ : state) {
        std::map<TKey, TRowBytes> map;
        fill(map);
        benchmark::DoNotOptimize(map.size());
    }
    state.counters["ops/s"]
        = benchmark::Counter(double(state.iterations()) * rowCount, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_TableFind);
BENCHMARK(BM_MapFind);
BENCHMARK(BM_TablePostExisting);
BENCHMARK(BM_MapPostExisting);
BENCHMARK(BM_TablePostNew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPostNew)->Unit(benchmark::kMillisecond);

// Baselines only: the table keeps its rows in one sorted array for the row window.
void summarize(const TBenchFigures &figures)
{
    const struct
    {
        const char *figure;
        const char *table;
        const char *map;
    } lines[] = {{"Symbol table find, 100k rows, vs std::map", "BM_TableFind", "BM_MapFind"},
        {"Symbol table post over a stored key, 100k rows, vs std::map", "BM_TablePostExisting",
            "BM_MapPostExisting"},
        {"Symbol table post of new keys up to 100k rows, vs std::map", "BM_TablePostNew",
            "BM_MapPostNew"}};
    for (const auto &line : lines)
        printSummary(line.figure, figures.get(line.table, "ops/s"), figures.get(line.map, "ops/s"),
            "ops/s", "baseline only");
}

} // namespace

int main(int argc, char **argv)
{
    return runWithSummary(argc, argv, summarize);
}
