// Encoding and decoding throughput of the field stream, per field type and for a table record
// as the data broker sends it. BM_Memcpy copies the same number of bytes in the same run, as the
// base against which the codec's MB/s are read.
#include "messaging/wire/VmrStream.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int fieldsPerRound = 256;

// A record of a datalogger table: number, time stamp, readings and a station text.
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
    void (*append)(TVmrStream &, int);
    void (*read)(TVmrStream &);
};

const QString shortText = QStringLiteral("Battery voltage");
const QByteArray someBytes(64, '\x5A');
const QList<qint32> someIds = {1, 2, 3, 4, 5, 6, 7, 8};

// Indexed by the benchmark's argument; names below.
const TFieldCodec codecs[] = {
    {[](TVmrStream &s, int i) { s.appendByte(quint8(i)); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readByte()); }},
    {[](TVmrStream &s, int i) { s.appendUint2(quint16(i)); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readUint2()); }},
    {[](TVmrStream &s, int i) { s.appendUInt4(quint32(i)); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readUInt4()); }},
    {[](TVmrStream &s, int i) { s.appendInt8(i); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readInt8()); }},
    {[](TVmrStream &s, int i) { s.appendIeee4(float(i)); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readIeee4()); }},
    {[](TVmrStream &s, int i) { s.appendIeee8(double(i)); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readIeee8()); }},
    {[](TVmrStream &s, int i) { s.appendBool(i & 1); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readBool()); }},
    {[](TVmrStream &s, int) { s.appendByteArray(someBytes); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readByteArray()); }},
    {[](TVmrStream &s, int) { s.appendAsciiString(shortText); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readAsciiString()); }},
    {[](TVmrStream &s, int) { s.appendUnicodeString(shortText); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readUnicodeString()); }},
    {[](TVmrStream &s, int) { s.appendUint31Array(someIds); },
        [](TVmrStream &s) { benchmark::DoNotOptimize(s.readUint31Array()); }},
    {appendRecord, readRecord},
};
const char *const codecNames[] = {"Byte", "Uint2", "UInt4", "Int8", "Ieee4", "Ieee8", "Bool",
    "ByteArray64", "AsciiString", "UnicodeString", "Uint31Array8", "TableRecord"};
static_assert(std::size(codecs) == std::size(codecNames));

QByteArray encoded(const TFieldCodec &codec)
{
    TVmrStream s;
    for (int i = 0; i < fieldsPerRound; ++i)
        codec.append(s, i);
    return s.data();
}

void BM_Encode(benchmark::State &state, const TFieldCodec &codec)
{
    for (auto _ : state) {
        TVmrStream s;
        for (int i = 0; i < fieldsPerRound; ++i)
            codec.append(s, i);
        benchmark::DoNotOptimize(s.data().constData());
    }
    state.SetBytesProcessed(state.iterations() * encoded(codec).size());
}

void BM_Decode(benchmark::State &state, const TFieldCodec &codec)
{
    const QByteArray bytes = encoded(codec);
    for (auto _ : state) {
        TVmrStream s(bytes);
        for (int i = 0; i < fieldsPerRound; ++i)
            codec.read(s);
        if (!s.allRead())
            state.SkipWithError("body not read to its end");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The same byte count as one round of table records, copied into a fresh buffer.
void BM_Memcpy(benchmark::State &state)
{
    const QByteArray source = encoded(codecs[std::size(codecs) - 1]);
    for (auto _ : state) {
        std::vector<char> target(source.size());
        std::memcpy(target.data(), source.constData(), source.size());
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(state.iterations() * source.size());
}

const bool registered = [] {
    for (std::size_t i = 0; i < std::size(codecs); ++i) {
        benchmark::RegisterBenchmark(
            (std::string("Encode/") + codecNames[i]).c_str(), BM_Encode, codecs[i]);
        benchmark::RegisterBenchmark(
            (std::string("Decode/") + codecNames[i]).c_str(), BM_Decode, codecs[i]);
    }
    benchmark::RegisterBenchmark("Memcpy/TableRecord", BM_Memcpy);
    return true;
}();

} // namespace
