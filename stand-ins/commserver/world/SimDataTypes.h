#pragma once
// The loggers' data types, by the code that table definitions carry: how a value of each code is
// held in a record (and in a variable read), and how a client writes one. The one table in
// SimDataTypes.cpp serves both directions, so the two can never drift apart.
#include <QVariant>
#include <QtGlobal>

#include <optional>

namespace commserver {

// How a value is held; None: the code carries no value bytes.
enum class TSimValueKind {
    None,
    UInt8,
    UInt16,
    UInt32,
    Int16,
    Int32,
    Int64,
    Float32,
    Float64,
    Bool,
    Char
};

struct TSimDataType
{
    quint32 code = 0;
    // As records and variable reads carry the value.
    TSimValueKind stored = TSimValueKind::None;
    // As a client writes a number to a field of this code (a 4-byte float for every code that
    // has no integer form of its own).
    TSimValueKind written = TSimValueKind::Float32;
    // The value is a server time.
    bool timeStamp = false;
};

namespace SimDataTypes {

// The entry of a code; unknown codes hold no value and are written as 4-byte floats.
TSimDataType of(quint32 code);
// Bytes that a value of the kind takes (0 for None).
int byteSize(TSimValueKind kind);
// A number or Boolean that a client wrote (a double, a qint64 or a bool) as a field of the code
// holds it in its records: a double for floating-point codes, a qint64 for integers and times, a
// bool. None when it does not fit: out of the code's range, not a number where the code holds a
// whole number or a truth value, or a code that holds characters or nothing. A fraction written
// to a whole-number code is rounded to the nearest, halves to even, as the client rounds.
std::optional<QVariant> converted(quint32 code, const QVariant &written);

// The codes the simulated tables use.
enum Code : quint32 {
    UInt2 = 2,
    UInt4 = 3,
    Bool = 10,
    Character = 11,
    Int4 = 6,
    Float4 = 9,
    Float8 = 18,
    Time = 14,
};

} // namespace SimDataTypes

} // namespace commserver
