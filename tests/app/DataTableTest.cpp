// Fast data tables and fields on their own: element names of array fields, values and their
// texts by data type, processing options and the field updates of advise answers.
#include "app/monitor/DataTable.h"
#include "client/collector/FieldNames.h"
#include "messaging/wire/VmrStream.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Describes an array by its dimensions and the pieces of it that are stored. Piece i holds
// pieces[i] elements from the subscripts in starts[i], one to a dimension, each ended by a line
// feed: "1\n2\n1\n" starts at (1,2,1).
TDataField arrayField(const QString &name, qint32 type, const QList<qint32> &dims,
    const QList<qint32> &pieces, const QStringList &starts)
{
    TDataField field(name, type);
    field.DimSize = dims;
    field.PieceSize = pieces;
    field.PieceStartIdx = starts;
    return field;
}

} // namespace

TEST(DataTableTest, ArrayFieldsExpandIntoTheirElementNames)
{
    struct Case
    {
        TDataField field;
        QStringList names;
    };
    // The last subscript runs fastest, and only elements inside a piece get a name: pieces of 2
    // from 1 and 1 from 4 skip elements 3 and 5. For type 11 the last dimension is the string
    // length and gets no subscript, so 64 characters at 16 each name four strings. A piece may
    // start inside a string: 6 characters from the third of a 4-character string take 2 of the
    // first and 4 of the second, hence two names.
    const QList<Case> cases {
        {TDataField("RecNum", 3), {"RecNum"}},
        {arrayField("Temp", 9, {3}, {3}, {"1\n"}), {"Temp(1)", "Temp(2)", "Temp(3)"}},
        {arrayField("Temp", 9, {2, 2}, {4}, {"1\n1\n"}),
            {"Temp(1,1)", "Temp(1,2)", "Temp(2,1)", "Temp(2,2)"}},
        {arrayField("Temp", 9, {5}, {2, 1}, {"1\n", "4\n"}), {"Temp(1)", "Temp(2)", "Temp(4)"}},
        {arrayField("Label", 11, {4, 16}, {64}, {"1\n1\n"}),
            {"Label(1)", "Label(2)", "Label(3)", "Label(4)"}},
        {arrayField("Name", 11, {16}, {16}, {"1\n"}), {"Name"}},
        // Beyond two dimensions a piece counts characters: the strings it touches, once each.
        {arrayField("Grid", 11, {2, 3, 16}, {32}, {"1\n2\n1\n"}), {"Grid(1,2)", "Grid(1,3)"}},
        {arrayField("Grid", 11, {2, 3, 4}, {6}, {"1\n1\n3\n"}), {"Grid(1,1)", "Grid(1,2)"}},
        {arrayField("Grid", 11, {2, 2, 2}, {100}, {"1\n1\n1\n"}),
            {"Grid(1,1)", "Grid(1,2)", "Grid(2,1)", "Grid(2,2)"}},
        // So do the pieces of a table of strings stored in several pieces.
        {arrayField("Label", 11, {4, 16}, {16, 16}, {"1\n1\n", "3\n1\n"}),
            {"Label(1)", "Label(3)"}},
        // Pieces that claim more than the dimensions hold give no more names than elements.
        {arrayField("Temp", 9, {2}, {0x7FFFFFFF, 0x7FFFFFFF}, {"1\n", "1\n"}),
            {"Temp(1)", "Temp(2)"}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.field.Name.toStdString());
        EXPECT_EQ(test.field.ExpandArray(), test.names);
    }
}

TEST(DataTableTest, ValuesAreReadAndWrittenByTheirDataType)
{
    struct Case
    {
        qint32 type;
        QByteArray bytes;
        QString text;
        qsizetype consumed;
    };
    // The width written follows from the argument's type, so the casts in the cases below matter:
    // quint8(200) gives one byte, quint32(1) four. Going through the unsigned type of the same
    // width keeps the bits of a negative value.
    auto be = [](auto value) {
        TVmrStream stream;
        if constexpr (sizeof value == 1)
            stream.appendByte(quint8(value));
        else if constexpr (sizeof value == 2)
            stream.appendUint2(quint16(value));
        else if constexpr (sizeof value == 4)
            stream.appendUInt4(quint32(value));
        else
            stream.appendInt8(qint64(value));
        return stream.data();
    };
    // The single takes the first 4 bytes and the double the 8 after them, which is how the cases
    // cut them apart.
    TVmrStream floats;
    floats.appendIeee4(3.14159274f);
    floats.appendIeee8(1234.56789);
    // Both floating types are written with seven significant digits, so 1234.56789 becomes
    // 1234.568. The last four types have no text and must leave the stream where it was, although
    // four bytes are waiting.
    const QList<Case> cases {
        {1, be(quint8(200)), "200", 1},
        {2, be(quint16(65535)), "65535", 2},
        {3, be(quint32(4000000000u)), "4000000000", 4},
        {5, be(qint16(-2)), "-2", 2},
        {6, be(qint32(-70000)), "-70000", 4},
        {9, floats.data().left(4), "3.141593", 4},
        {18, floats.data().mid(4), "1234.568", 8},
        {10, be(quint8(7)), "true", 1},
        {30, be(quint8(0)), "false", 1},
        {0, be(quint32(1)), "", 0},
        {13, be(quint32(1)), "", 0},
        {16, be(quint32(1)), "", 0},
        {34, be(quint32(1)), "", 0},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.type);
        TDataField field("F", test.type);
        TVmrStream stream(test.bytes);
        EXPECT_EQ(field.ReadText(stream), test.text);
        EXPECT_EQ(stream.position(), test.consumed);
    }

    // A character field reads its whole string length and keeps what stands before a zero.
    TDataField label = arrayField("Label", 11, {2, 6}, {12}, {"1\n1\n"});
    // The explicit size keeps the bytes after the zero, where a plain literal would end.
    TVmrStream text(QByteArray("ab\0xyz", 6) + "next");
    EXPECT_EQ(label.ReadValue(text), QVariant(QStringLiteral("ab")));
    EXPECT_EQ(text.position(), 6);
    // Without dimensions a character field is one character long, so the "!" stays unread.
    TDataField letter("Letter", 11);
    TVmrStream one(QByteArray("Q!"));
    EXPECT_EQ(letter.ReadValue(one), QVariant(QStringLiteral("Q")));

    // A value cut short reads as far as the stream goes and no further.
    TDataField wide("Wide", 11);
    // The length claims 2^31 - 1 characters where three are present.
    wide.DimSize = {0x7FFFFFFF};
    TVmrStream shortText(QByteArray("abc"));
    EXPECT_EQ(wide.ReadValue(shortText), QVariant(QStringLiteral("abc")));
    EXPECT_TRUE(shortText.overrun());

    // A server time is written in the user's date and time form.
    TDataField stamp("TimeStamp", 32);
    TVmrStream time(be(qint64(0)));
    // The locale is not set in this test, so the exact text depends on the machine and only its
    // presence is checked.
    EXPECT_FALSE(stamp.ReadText(time).isEmpty());
}

TEST(DataTableTest, ProcessingTextsGiveTheirTypeAndOption)
{
    struct Case
    {
        QString process;
        QString type;
        qint32 option;
    };
    // The type is what stands before the first comma, in the case it was given, so "Smp" without a
    // comma has none. Only FFT and FTS yield an option here, in either case: the fourth part for
    // FFT, 12 in "FFT,a,b,12", and the fifth for FTS, 7 in "fts,1,2,3,7,9". A part that is absent
    // or no number gives 0.
    const QList<Case> cases {
        {"Smp", "", 0},
        {"Avg,1", "Avg", 0},
        {"FFT,a,b,12", "FFT", 12},
        {"fts,1,2,3,7,9", "fts", 7},
        {"FFT,a", "FFT", 0},
        {"FTS,1,2,3,x,9", "FTS", 0},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.process.toStdString());
        TDataField field("F", 9);
        field.SetProcess(test.process);
        EXPECT_EQ(field.Process, test.process);
        EXPECT_EQ(field.ProcessType, test.type);
        EXPECT_EQ(field.ProcessOption, test.option);
    }
}

TEST(DataTableTest, AFieldUpdateChangesKnownFieldsAndReadsPastUnknownOnes)
{
    TDataTable table("Public", 5);
    // The order of the writes is the wire layout: the interval, a number, the original size 2, and
    // the count of fields, 1, then the field itself.
    TVmrStream definition;
    definition.appendInt8(1000000000);
    definition.appendUInt4(1);
    definition.appendUInt4(2);
    definition.appendUInt4(1);
    definition.appendUnicodeString("Temp");
    definition.appendUnicodeString("Air");
    definition.appendUInt4(9);
    definition.appendUInt4(0);
    definition.appendUnicodeString("C");
    definition.appendUnicodeString("Smp");
    // The field has no dimensions: their count is 0.
    definition.appendUInt4(0);
    definition.appendUInt4(1);
    definition.appendUInt4(1);
    definition.appendUInt4(0);
    definition.appendUInt4(0);
    // Reading goes on from the stream's position, so it must return to the start after writing.
    definition.rewind();
    ASSERT_TRUE(table.LoadDefinitions(definition, true));
    // The record number and time stamp are not in the stream; the table puts them before the
    // fields it reads.
    EXPECT_EQ(table.GetFieldNames(), QStringList({"RecNum", "TimeStamp", "Temp"}));
    EXPECT_EQ(table.Interval, 1000000000);
    EXPECT_EQ(table.OrigSize, 2u);

    TVmrStream update;
    update.appendUInt4(2);
    // The unknown field comes first on purpose: unless its whole entry is read past, the entry of
    // TEMP would be read from the wrong place. TEMP finds Temp because case does not count in
    // field names.
    for (const char *name : {"Missing", "TEMP"}) {
        update.appendUnicodeString(name);
        update.appendUInt4(18);
        update.appendUInt4(7);
        update.appendUnicodeString("K");
        update.appendUnicodeString("Avg,3");
        update.appendUInt4(1);
        update.appendUInt4(4);
    }
    update.rewind();
    EXPECT_TRUE(table.LoadDefinitions(update, false));
    EXPECT_TRUE(update.allRead());
    // A name with a subscript finds its field too.
    const TDataField *temp = table.GetField("temp(1)");
    ASSERT_TRUE(temp);
    EXPECT_EQ(temp->DataType, 18);
    // The update replaces the current type, while the one from the definition is kept beside it.
    EXPECT_EQ(temp->OrigDataType, 9);
    EXPECT_EQ(temp->Units, "K");
    EXPECT_EQ(temp->ProcessType, "Avg");
    // The definition gave the field no dimensions and the update has added none, so there is no
    // size to give.
    EXPECT_EQ(temp->GetDimSize(0), -1);
    // The unknown field was not added to the table.
    EXPECT_EQ(table.GetFieldNames().size(), 3);
}

// A definition whose fields claim huge arrays gives no more element names than one list holds,
// however many such fields it brings.
TEST(DataTableTest, HugeArraysOfADefinitionGiveABoundedListOfNames)
{
    TDataTable table("Public", 5);
    TVmrStream definition;
    definition.appendInt8(1000000000);
    definition.appendUInt4(1);
    definition.appendUInt4(1);
    definition.appendUInt4(3);
    for (const char *name : {"Huge", "Wide", "Vast"}) {
        definition.appendUnicodeString(name);
        definition.appendUnicodeString("");
        definition.appendUInt4(9);
        definition.appendUInt4(0);
        definition.appendUnicodeString("");
        definition.appendUnicodeString("Smp");
        // One dimension of 2^30 elements, in one piece claiming them all from the first.
        definition.appendUInt4(1);
        definition.appendUInt4(0x40000000);
        definition.appendUInt4(1);
        // The piece claims 2^31 - 1 elements, more than even the 2^30 of its dimension.
        definition.appendUInt4(0x7FFFFFFF);
        definition.appendUInt4(1);
        definition.appendUInt4(1);
        definition.appendUInt4(0);
    }
    definition.rewind();
    ASSERT_TRUE(table.LoadDefinitions(definition, true));
    const QStringList names = table.GetExpandedFieldNames();
    // The limit covers the whole list, with the record number and time stamp counted in. Huge
    // therefore gets MaxNames - 2 names and uses up the rest, leaving none for Wide and Vast.
    ASSERT_EQ(names.size(), FieldNames::MaxNames);
    EXPECT_EQ(names.first(3), QStringList({"RecNum", "TimeStamp", "Huge(1)"}));
    EXPECT_EQ(names.last(), QStringLiteral("Huge(%1)").arg(FieldNames::MaxNames - 2));
}
