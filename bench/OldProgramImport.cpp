// Opening an older program file of 2 MB (about two thousand sensors, each with three attributes
// and an output entry), written by the tests' writer: the whole import as the window runs it,
// its reading part (records into the older classes, the part that may run on any thread) and its
// conversion part (into the session's model, the part the user-interface thread keeps). The
// baseline walks the same bytes record by record the same way, building no objects: the
// difference is what the older classes and the conversion cost. Peak memory is the growth of
// the process's resident high-water mark over one import (its largest over the runs); each run
// of the whole import starts from a heap that gave its free memory back, as a first import does.
#include "bench/GeneratorSession.h"
#include "bench/Summary.h"
#include "model/import/kzimport25.h"
#include "model/scriptapi/KzPlugin.h"
#include "tests/model/import/OldProgramWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>

#include <limits>

#include <malloc.h>

namespace {

constexpr qsizetype fileSize = 2 * 1024 * 1024;

// A field of /proc/self/status in kilobytes ("VmHWM", "VmRSS").
double statusKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::numeric_limits<double>::quiet_NaN();
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble();
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// The high-water mark starts again from what is resident now, after the heap has given back
// what earlier runs freed: the growth is then this run's own.
void resetPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct TBench
{
    TBench()
        : generator(kzPlugin::ScriptApiRoutines())
        , sample(TOldProgramSample::OfSize(fileSize))
    {
        QFile definition(generator.dir.filePath("QL7X.DLF"));
        definition.open(QIODevice::WriteOnly);
        definition.write("[QL7X]\r\n[main]\r\nHighResolution=Hi-Res\r\nLowResolution=Lo-Res\r\n");
        definition.close();
        bytes = sample.Bytes();
        path = generator.dir.filePath("OLDER.KZW");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }

    // Reads the file as the window does; false, with the reason in the state, when it fails.
    bool Import(benchmark::State &state, kzimport25::TImportedProgram &imported)
    {
        if (kzimport25::ImportOldProgram(path, imported) == kzimport25::Imported)
            return true;
        state.SkipWithError("the file was not read");
        return false;
    }
    // The converted model goes while it is the session's, as a closed program's does.
    void Drop(TProgramSaver::TLoadedProgram &converted)
    {
        converted.datalogger.reset();
        converted.program.reset();
        generator.Reopen();
    }
    void Count(benchmark::State &state) const
    {
        state.counters["file_bytes"] = double(bytes.size());
        state.counters["sensors"] = double(sample.moreSensors);
    }

    TGeneratorSession generator;
    TOldProgramSample sample;
    QByteArray bytes;
    QString path;
};

void BM_ImportOldProgram(benchmark::State &state)
{
    TBench bench;
    double peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        const double before = statusKb("VmRSS");
        state.ResumeTiming();
        kzimport25::TImportedProgram imported;
        TProgramSaver::TLoadedProgram converted;
        if (!bench.Import(state, imported))
            break;
        kzimport25::ConvertImportedProgram(imported, converted);
        kzimport25::FreeImportedObjects(imported);
        state.PauseTiming();
        peakKb = std::max(peakKb, statusKb("VmHWM") - before);
        bench.Drop(converted);
        state.ResumeTiming();
    }
    bench.Count(state);
    state.counters["peak_mb"] = peakKb / 1024;
}
BENCHMARK(BM_ImportOldProgram)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_ReadOldProgram(benchmark::State &state)
{
    TBench bench;
    for (auto _ : state) {
        kzimport25::TImportedProgram imported;
        if (!bench.Import(state, imported))
            break;
        state.PauseTiming();
        kzimport25::FreeImportedObjects(imported);
        state.ResumeTiming();
    }
    bench.Count(state);
}
BENCHMARK(BM_ReadOldProgram)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_ConvertImportedProgram(benchmark::State &state)
{
    TBench bench;
    for (auto _ : state) {
        state.PauseTiming();
        kzimport25::TImportedProgram imported;
        TProgramSaver::TLoadedProgram converted;
        if (!bench.Import(state, imported))
            break;
        state.ResumeTiming();
        kzimport25::ConvertImportedProgram(imported, converted);
        state.PauseTiming();
        kzimport25::FreeImportedObjects(imported);
        bench.Drop(converted);
        state.ResumeTiming();
    }
    bench.Count(state);
}
BENCHMARK(BM_ConvertImportedProgram)->Iterations(10)->Unit(benchmark::kMillisecond);

// The baseline: the same bytes, read from the same file, walked record by record.
void BM_WalkRecords(benchmark::State &state)
{
    TBench bench;
    for (auto _ : state) {
        QFile file(bench.path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the file was not opened");
            break;
        }
        TComponentStreamReader reader(file.readAll());
        qsizetype records = 0;
        for (; !reader.AtEnd(); ++records)
            benchmark::DoNotOptimize(reader.ReadRecord());
        benchmark::DoNotOptimize(records);
    }
    bench.Count(state);
}
BENCHMARK(BM_WalkRecords)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double none = std::numeric_limits<double>::quiet_NaN();
    return runWithSummary(argc, argv, [none](const TBenchFigures &figures) {
        const double walk = figures.get("BM_WalkRecords", "real_time");
        printSummary("older program import, 2 MB, against the bare record walk",
            figures.get("BM_ImportOldProgram", "real_time"), walk, "ms", "at most 500 ms");
        printSummary("older program import, 2 MB: reading (any thread)",
            figures.get("BM_ReadOldProgram", "real_time"), walk, "ms", "for the record");
        printSummary("older program import, 2 MB: conversion (user-interface thread)",
            figures.get("BM_ConvertImportedProgram", "real_time"), none, "ms", "at most 100 ms");
        printSummary("older program import, 2 MB: peak memory growth",
            figures.get("BM_ImportOldProgram", "peak_mb"), none, "MB", "at most 64 MB");
    });
}
