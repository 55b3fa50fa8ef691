/*
 * Looks up how values of a data type code are held and turns a value a client wrote into that held
 * form. of() searches one constant table, and converted() switches on the stored kind it finds
 * there, sending whole-number kinds through whole(), which rounds and checks the range. No state
 * is kept between calls.
 */
#include "stand-ins/commserver/world/SimDataTypes.h"

#include <array>
#include <cmath>
#include <limits>

namespace commserver {

namespace {

using K = TSimValueKind;

// Entries that give only a stored kind leave the written kind at its Float32 default and are no
// time stamps. Codes without an entry, such as 13, get the default that of() builds.
constexpr std::array types {
    TSimDataType {1, K::UInt8, K::UInt8},
    TSimDataType {2, K::UInt16, K::UInt16},
    TSimDataType {3, K::UInt32, K::UInt32},
    TSimDataType {4, K::UInt8},
    TSimDataType {5, K::Int16, K::Int16},
    TSimDataType {6, K::Int32, K::Int32},
    TSimDataType {7, K::Int16},
    TSimDataType {8, K::Float32},
    TSimDataType {9, K::Float32},
    TSimDataType {10, K::Bool},
    TSimDataType {11, K::Char},
    TSimDataType {12, K::Int32},
    TSimDataType {14, K::Int64, K::Float32, true},
    TSimDataType {17, K::Bool},
    TSimDataType {18, K::Float64},
    TSimDataType {19, K::Int16, K::Int16},
    TSimDataType {20, K::Int32, K::Int32},
    TSimDataType {21, K::UInt16, K::UInt16},
    TSimDataType {22, K::UInt32, K::UInt32},
    TSimDataType {23, K::Int64, K::Float32, true},
    TSimDataType {24, K::Float32},
    TSimDataType {25, K::Float64},
    TSimDataType {26, K::Float32},
    TSimDataType {27, K::Float32},
    TSimDataType {28, K::Int64, K::Float32, true},
    TSimDataType {29, K::Int64, K::Float32, true},
    TSimDataType {30, K::Bool},
    TSimDataType {31, K::Bool},
    TSimDataType {32, K::Int64, K::Float32, true},
    TSimDataType {33, K::Int64, K::Float32, true},
};

// T sets only the accepted range; the result is a qint64 for every T.
template<typename T> std::optional<QVariant> whole(const QVariant &written)
{
    if (written.typeId() == QMetaType::Bool)
        return QVariant(qint64(written.toBool()));
    if (written.typeId() == QMetaType::LongLong) {
        const qint64 value = written.toLongLong();
        // The upper bound is compared unsigned so that it works for each T used here, and the test
        // for a positive value keeps a negative one from becoming a huge unsigned number. For
        // quint8, 255 passes while 256 and -1 are refused.
        if (value < qint64(std::numeric_limits<T>::min())
            || (value > 0 && quint64(value) > quint64(std::numeric_limits<T>::max())))
            return std::nullopt;
        return QVariant(value);
    }
    // The default rounding mode rounds halves to even.
    const double value = std::nearbyint(written.toDouble());
    // The upper bound is 2 to the power of T's digits and is exclusive, because the largest qint64
    // has no exact double. For quint8 it is 256: 255.4 rounds to 255 and passes, 255.5 rounds to
    // 256 and is refused.
    if (!std::isfinite(value) || value < double(std::numeric_limits<T>::min())
        || value >= std::ldexp(1.0, std::numeric_limits<T>::digits))
        return std::nullopt;
    return QVariant(qint64(value));
}

} // namespace

std::optional<QVariant> SimDataTypes::converted(quint32 code, const QVariant &written)
{
    const bool truth = written.typeId() == QMetaType::Bool;
    switch (of(code).stored) {
    case K::UInt8:
        return whole<quint8>(written);
    case K::UInt16:
        return whole<quint16>(written);
    case K::UInt32:
        return whole<quint32>(written);
    case K::Int16:
        return whole<qint16>(written);
    case K::Int32:
        return whole<qint32>(written);
    case K::Int64:
        return whole<qint64>(written);
    case K::Float32: {
        const double value = truth ? double(written.toBool()) : written.toDouble();
        // Only finite values are held to the float range; infinities and NaN pass through as they
        // are.
        if (std::isfinite(value) && std::abs(value) > double(std::numeric_limits<float>::max()))
            return std::nullopt;
        // The trip through float drops the digits a 4-byte field cannot hold, so the result equals
        // what a record would give back.
        return QVariant(double(float(value)));
    }
    case K::Float64:
        return QVariant(truth ? double(written.toBool()) : written.toDouble());
    case K::Bool:
        // NaN compares unequal to 0 and would otherwise be taken for true.
        if (!truth && std::isnan(written.toDouble()))
            return std::nullopt;
        return QVariant(truth ? written.toBool() : written.toDouble() != 0);
    case K::Char:
    case K::None:
        break;
    }
    return std::nullopt;
}

TSimDataType SimDataTypes::of(quint32 code)
{
    for (const TSimDataType &type : types)
        if (type.code == code)
            return type;
    // An unknown code has the stored kind None, which makes converted() return nothing and
    // byteSize() return 0.
    return TSimDataType {code};
}

int SimDataTypes::byteSize(TSimValueKind kind)
{
    switch (kind) {
    case K::None:
        return 0;
    case K::UInt8:
    case K::Bool:
    case K::Char:
        return 1;
    case K::UInt16:
    case K::Int16:
        return 2;
    case K::UInt32:
    case K::Int32:
    case K::Float32:
        return 4;
    case K::Int64:
    case K::Float64:
        return 8;
    }
    return 0;
}

} // namespace commserver
