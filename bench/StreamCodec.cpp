// Encoding and decoding speed of the field stream, per field type and for a table record as the
// data broker sends it, against a memcpy of the same bytes in the same run.
//
// Buffer policy, the same on both sides: nothing is allocated inside the timed loop except what a
// field's own value needs (the strings and arrays a decode returns). Encode writes each round over
// one stream from its start, the memcpy copies into one buffer allocated before the loop, and
// decode reads a stream that shares one prepared buffer.
#include "bench/Summary.h"
#include "messaging/wire/VmrStream.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace {

constexpr int recordsPerRound = 256;

// A record of a datalogger table: number, time stamp, readings and a station text.
constexpr int fieldsPerRecord = 17;

void appendRecord(TVmrStream &s, int i)
{
    s.appendUInt4(quint32(i));
    s.appendInt8(1000000000LL * 86400 * 12000 + i);
    s.appendInt4(-i);
    for (int reading = 0; reading < 8; ++reading)
        s.appendIeee4(float(i) * 0.25f + float(reading));
    s.appendIeee8(double(i) / 3.0);
    s.appendBool(i & 1);
    s.appendUint2(quint16(i));
    s.appendAsciiString(QStringLiteral("Station_North_07"));
    s.appendUnicodeString(QStringLiteral("Temp \u00B0C"));
}

void readRecord(TVmrStream &s)
{
    benchmark::DoNotOptimize(s.readUInt4());
    benchmark::DoNotOptimize(s.readInt8());
    benchmark::DoNotOptimize(s.readInt4());
    for (int reading = 0; reading < 8; ++reading)
        benchmark::DoNotOptimize(s.readIeee4());
    benchmark::DoNotOptimize(s.readIeee8());
    benchmark::DoNotOptimize(s.readBool());
    benchmark::DoNotOptimize(s.readUint2());
    benchmark::DoNotOptimize(s.readAsciiString());
    benchmark::DoNotOptimize(s.readUnicodeString());
}

struct TFieldCodec
{
    const char *name;
    void (*append)(TVmrStream &, int);
    void (*read)(TVmrStream &);
    int fields; // per call
    bool scalar;
};

const QString shortText = QStringLiteral("Battery voltage");
const QByteArray someBytes(64, '\x5A');
const QList<qint32> someIds = {1, 2, 3, 4, 5, 6, 7, 8};

// Constant, so that each benchmark's loop is compiled with its field calls inline, as a message
// writer's or reader's code is.
constexpr std::array codecs = {
    TFieldCodec {"Byte", [](TVmrStream &s, int i) { s.appendByte(quint8(i)); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readByte()); }, 1, true},
    TFieldCodec {"Uint2", [](TVmrStream &s, int i) { s.appendUint2(quint16(i)); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readUint2()); }, 1, true},
    TFieldCodec {"UInt4", [](TVmrStream &s, int i) { s.appendUInt4(quint32(i)); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readUInt4()); }, 1, true},
    TFieldCodec {"Int8", [](TVmrStream &s, int i) { s.appendInt8(i); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readInt8()); }, 1, true},
    TFieldCodec {"Ieee4", [](TVmrStream &s, int i) { s.appendIeee4(float(i)); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readIeee4()); }, 1, true},
    TFieldCodec {"Ieee8", [](TVmrStream &s, int i) { s.appendIeee8(double(i)); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readIeee8()); }, 1, true},
    TFieldCodec {"Bool", [](TVmrStream &s, int i) { s.appendBool(i & 1); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readBool()); }, 1, true},
    TFieldCodec {"ByteArray64", [](TVmrStream &s, int) { s.appendByteArray(someBytes); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readByteArray()); }, 1, false},
    TFieldCodec {"AsciiString", [](TVmrStream &s, int) { s.appendAsciiString(shortText); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readAsciiString()); }, 1, false},
    TFieldCodec {"UnicodeString", [](TVmrStream &s, int) { s.appendUnicodeString(shortText); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readUnicodeString()); }, 1, false},
    TFieldCodec {"Uint31Array8", [](TVmrStream &s, int) { s.appendUint31Array(someIds); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readUint31Array()); }, 1, false},
    TFieldCodec {"TableRecord", appendRecord, readRecord, fieldsPerRecord, false},
};
constexpr const TFieldCodec &tableRecord = codecs.back();

QByteArray encoded(const TFieldCodec &codec)
{
    TVmrStream s;
    for (int i = 0; i < recordsPerRound; ++i)
        codec.append(s, i);
    return s.data();
}

// Time per field next to the bytes per second.
void countFields(benchmark::State &state, int fields, qsizetype bytes)
{
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["per_field"]
        = benchmark::Counter(double(state.iterations()) * recordsPerRound * fields,
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template<std::size_t index> void BM_Encode(benchmark::State &state)
{
    constexpr auto append = codecs[index].append;
    TVmrStream s;
    for (auto _ : state) {
        s.rewind();
        for (int i = 0; i < recordsPerRound; ++i)
            append(s, i);
        benchmark::DoNotOptimize(s.data().constData());
        benchmark::ClobberMemory();
    }
    countFields(state, codecs[index].fields, encoded(codecs[index]).size());
}

template<std::size_t index> void BM_Decode(benchmark::State &state)
{
    constexpr auto read = codecs[index].read;
    const QByteArray bytes = encoded(codecs[index]);
    for (auto _ : state) {
        TVmrStream s(bytes);
        for (int i = 0; i < recordsPerRound; ++i)
            read(s);
        if (!s.allRead())
            state.SkipWithError("body not read to its end");
    }
    countFields(state, codecs[index].fields, bytes.size());
}

// The same byte count as one round of table records, copied into a buffer made before the loop.
void BM_Memcpy(benchmark::State &state)
{
    const QByteArray source = encoded(tableRecord);
    QByteArray target(source.size(), Qt::Uninitialized);
    for (auto _ : state) {
        std::memcpy(target.data(), source.constData(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * source.size());
}

template<std::size_t... index> void registerCodecs(std::index_sequence<index...>)
{
    (benchmark::RegisterBenchmark(
         (std::string("BM_Encode/") + codecs[index].name).c_str(), BM_Encode<index>),
        ...);
    (benchmark::RegisterBenchmark(
         (std::string("BM_Decode/") + codecs[index].name).c_str(), BM_Decode<index>),
        ...);
}

void summarize(const TBenchFigures &figures)
{
    const double memcpyRate = figures.get("BM_Memcpy", "bytes_per_second") / 1e9;
    for (const char *direction : {"Encode", "Decode"}) {
        const std::string name = std::string("BM_") + direction + "/" + tableRecord.name;
        printSummary(std::string("Field stream ") + direction + ", mixed table record vs memcpy",
            figures.get(name, "bytes_per_second") / 1e9, memcpyRate, "GB/s", ">= 0.10");
        // The slowest scalar type stands for all of them.
        double slowest = 0;
        std::string slowestName;
        for (const TFieldCodec &codec : codecs) {
            const double perField
                = 1e9 * figures.get(std::string("BM_") + direction + "/" + codec.name, "per_field");
            if (codec.scalar && !(perField <= slowest)) {
                slowest = perField;
                slowestName = codec.name;
            }
        }
        printSummary(std::string("Field stream ") + direction + ", slowest scalar field ("
                + slowestName + ")",
            slowest, std::numeric_limits<double>::quiet_NaN(), "ns/field", "<= 1.5 ns");
    }
}

} // namespace

int main(int argc, char **argv)
{
    registerCodecs(std::make_index_sequence<codecs.size()>());
    benchmark::RegisterBenchmark("BM_Memcpy", BM_Memcpy);
    return runWithSummary(argc, argv, summarize);
}
