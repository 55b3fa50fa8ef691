// Names with subscripts, the expansion of array fields into element names, and the decoding and
// text of every data type code an advised record can carry.
#include "client/collector/CollectorEntries.h"
#include "client/collector/DataValues.h"
#include "client/collector/FieldNames.h"
#include "messaging/wire/VmrStream.h"
#include "platform/ServerTime.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Each pair in pieces is an element count and a start index, written as one subscript per line, so
// {3, "1\n2\n"} is three elements from (1,2). Both halves are appended in one pass because entry i
// of the two lists must describe the same piece.
TField arrayField(
    const QString &name, quint32 type, QList<qint32> dims, QList<std::pair<qint32, QString>> pieces)
{
    TField field;
    field.FName = name;
    field.FDataType = type;
    field.FDimSize = std::move(dims);
    for (const auto &[size, start] : pieces) {
        field.FPieceSize.append(size);
        field.FPieceStartIdx.append(start);
    }
    return field;
}

} // namespace

// Without a complete pair of brackets the subscript falls back to "0", though a lone opening
// bracket is still cut from the base. An empty pair gives an empty subscript instead, and text
// after the first closing bracket is dropped, so "T(4)x(5)" gives 4.
TEST(FieldNames, ParseArraySplitsBaseAndSubscript)
{
    const QList<std::array<QString, 3>> cases = {
        {"temp(3)", "temp", "3"},
        {"temp", "temp", "0"},
        {"temp(", "temp", "0"},
        {"T(1,2)", "T", "1,2"},
        {"T()", "T", ""},
        {"T(4)x(5)", "T", "4"},
    };
    for (const auto &[name, base, subscript] : cases) {
        QString gotBase;
        QString gotSubscript;
        FieldNames::ParseArray(name, gotBase, gotSubscript);
        EXPECT_EQ(gotBase, base) << name.toStdString();
        EXPECT_EQ(gotSubscript, subscript) << name.toStdString();
    }
}

TEST(FieldNames, ArraysExpandAlongTheirPiecesLastSubscriptFastest)
{
    struct Case
    {
        const char *what;
        TField field;
        QStringList names;
    };
    // Names run on from a piece's start and carry into the subscript to the left. For code 11 the
    // last dimension is the string length and gets no subscript, so a count of 32 with length 16
    // makes two names. A piece that runs past the last element is cut there: five elements from
    // V(2) in a field of three give V(2) and V(3).
    const QList<Case> cases = {
        {"scalar", arrayField("S", 9, {}, {}), {"S"}},
        {"two dimensions", arrayField("F", 9, {2, 3}, {{6, "1\n1\n"}}),
            {"F(1,1)", "F(1,2)", "F(1,3)", "F(2,1)", "F(2,2)", "F(2,3)"}},
        {"piece from the middle wraps", arrayField("F", 9, {2, 2}, {{3, "1\n2\n"}}),
            {"F(1,2)", "F(2,1)", "F(2,2)"}},
        {"one dimension ends past its size", arrayField("V", 9, {3}, {{5, "2\n"}}),
            {"V(2)", "V(3)"}},
        {"two pieces", arrayField("V", 9, {4}, {{1, "1\n"}, {1, "4\n"}}), {"V(1)", "V(4)"}},
        {"character string", arrayField("C", 11, {16}, {{1, "1\n"}}), {"C"}},
        // One piece of a table of strings counts its characters: whole strings from its start.
        {"character strings", arrayField("C", 11, {4, 16}, {{64, "1\n1\n"}}),
            {"C(1)", "C(2)", "C(3)", "C(4)"}},
        {"first strings", arrayField("C", 11, {4, 16}, {{32, "1\n1\n"}}), {"C(1)", "C(2)"}},
        {"strings from the second", arrayField("C", 11, {4, 16}, {{32, "2\n1\n"}}),
            {"C(2)", "C(3)"}},
        {"strings to the last", arrayField("C", 11, {4, 16}, {{64, "3\n1\n"}}), {"C(3)", "C(4)"}},
        {"three-dimensional strings by their characters",
            arrayField("C", 11, {2, 3, 16}, {{32, "1\n2\n1\n"}}), {"C(1,2)", "C(1,3)"}},
        // A piece claiming more elements than the field has cannot make more names.
        {"piece beyond the dimensions", arrayField("F", 9, {2, 2}, {{2000000000, "1\n1\n"}}),
            {"F(1,1)", "F(1,2)", "F(2,1)", "F(2,2)"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FieldNames::Expand(c.field), c.names) << c.what;
}

// However large the arrays a definition claims, one list of names holds at most MaxNames: a
// table's fields expand one after another into the room the fields before them left.
TEST(FieldNames, ExpansionsStopAtTheBound)
{
    // The dimension and the piece count both lie above the bound, so only MaxNames can end this
    // list. The size is asserted first because last() needs a list that is not empty.
    const TField huge = arrayField("H", 9, {1 << 30}, {{0x7FFFFFFF, "1\n"}});
    const QStringList alone = FieldNames::Expand(huge);
    ASSERT_EQ(alone.size(), FieldNames::MaxNames);
    EXPECT_EQ(alone.last(), QStringLiteral("H(%1)").arg(FieldNames::MaxNames));

    QStringList table = {"RecNum"};
    FieldNames::AppendExpanded(table, arrayField("A", 9, {3}, {{3, "1\n"}}));
    // RecNum and the three names of A take four places, so the first pass adds MaxNames - 4 names
    // and fills the list. The later passes and the scalar S find no room and must add nothing.
    for (int i = 0; i < 3; ++i)
        FieldNames::AppendExpanded(table, huge);
    FieldNames::AppendExpanded(table, arrayField("S", 9, {}, {}));
    ASSERT_EQ(table.size(), FieldNames::MaxNames);
    EXPECT_EQ(table.mid(2, 3), QStringList({"A(2)", "A(3)", "H(1)"}));
    EXPECT_EQ(table.last(), QStringLiteral("H(%1)").arg(FieldNames::MaxNames - 4));
}

TEST(DataValues, EveryCodeDecodesToItsTypeAndText)
{
    struct Case
    {
        QList<quint32> codes;
        QByteArray bytes;
        QVariant value;
        QString text;
    };
    // Bytes are big-endian: FF FE is 65534 for the unsigned codes and -2 for the signed ones. The
    // explicit lengths keep a zero byte from ending the literal early. The nearest float to 12.35
    // is about 12.3500004, so its text has to be rounded to a float's precision, not a double's.
    const QList<Case> cases = {
        {{1, 4}, QByteArray("\xC8", 1), QVariant::fromValue<quint8>(200), "200"},
        {{2, 21}, QByteArray("\xFF\xFE", 2), QVariant::fromValue<quint16>(65534), "65534"},
        {{3, 22}, QByteArray("\xFF\xFF\xFF\xFF", 4), QVariant::fromValue<quint32>(4294967295u),
            "4294967295"},
        {{5, 7, 19}, QByteArray("\xFF\xFE", 2), QVariant::fromValue<qint16>(-2), "-2"},
        {{6, 12, 20}, QByteArray("\xFF\xFF\xFF\xFD", 4), QVariant::fromValue<qint32>(-3), "-3"},
        {{8, 9, 24, 26, 27}, QByteArray("\x41\x45\x99\x9A", 4), QVariant::fromValue(12.35f),
            "12.35"},
        {{18, 25}, QByteArray("\x3F\xB9\x99\x99\x99\x99\x99\x9A", 8), QVariant::fromValue(0.1),
            "0.1"},
        {{10, 17, 30, 31}, QByteArray("\x01", 1), QVariant::fromValue(true), "True"},
        {{10}, QByteArray("\x00", 1), QVariant::fromValue(false), "False"},
        {{11}, QByteArray("\xE9", 1), QVariant::fromValue(QStringLiteral("é")), "é"},
    };
    for (const Case &c : cases)
        for (quint32 code : c.codes) {
            TVmrStream stream(c.bytes);
            QVariant value;
            EXPECT_EQ(DataValues::Decode(stream, code, value), DataValues::Outcome::Value);
            EXPECT_TRUE(stream.allRead()) << code;
            EXPECT_EQ(value, c.value) << code;
            // QVariant compares numbers across types, so a quint8 of 200 would equal an int of
            // 200; the type id has to be checked separately.
            EXPECT_EQ(value.typeId(), c.value.typeId()) << code;
            EXPECT_EQ(DataValues::Format(code, value), c.text) << code;
        }
    // These codes yield no value and must leave the stream where it was, even with four bytes
    // waiting.
    for (quint32 code : {0u, 13u, 15u, 16u}) {
        TVmrStream stream(QByteArray(4, 'x'));
        QVariant value;
        EXPECT_EQ(DataValues::Decode(stream, code, value), DataValues::Outcome::NoValue);
        EXPECT_EQ(stream.position(), 0);
    }
    // An unrecognised code is told apart from one without a value, and it consumes nothing either.
    for (quint32 code : {34u, 100u, 0xFFFFFFFFu}) {
        TVmrStream stream(QByteArray(4, 'x'));
        QVariant value;
        EXPECT_EQ(DataValues::Decode(stream, code, value), DataValues::Outcome::Unknown);
        EXPECT_EQ(stream.position(), 0);
    }
    EXPECT_EQ(DataValues::Format(9, QVariant()), "");
}

TEST(DataValues, TimesAreServerTimesShownAsDateAndTime)
{
    qint64 time = 0;
    vmrSetTimeComponents(&time, 2026, 6, 1, 12, 34, 56, 0);
    for (quint32 code : {14u, 23u, 28u, 29u, 32u, 33u}) {
        TVmrStream stream;
        stream.appendInt8(time);
        stream.rewind();
        QVariant value;
        ASSERT_EQ(DataValues::Decode(stream, code, value), DataValues::Outcome::Value);
        EXPECT_EQ(value, QVariant::fromValue(time));
        // The decoded value stays a raw integer and only Format makes a date of it. The expected
        // text comes from the system locale too, since date order and time style differ between
        // machines.
        const QLocale locale = QLocale::system();
        EXPECT_EQ(DataValues::Format(code, value),
            locale.toString(QDate(2026, 6, 1), QLocale::ShortFormat) + " "
                + locale.toString(QTime(12, 34, 56), QLocale::LongFormat));
    }
}
