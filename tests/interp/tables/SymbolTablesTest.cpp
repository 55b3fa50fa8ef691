// What each table of the family adds: its keyed operations, its name lengths and the exact
// bytes of its rows in a table file.
#include "interp/scan/SourceTables.h"
#include "interp/tables/FieldTables.h"
#include "interp/tables/TypeTables.h"
#include "interp/tables/VariableTables.h"
#include "tests/support/TempDir.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace interp;

std::vector<std::string> labelOrder(TLABELS &labels)
{
    // Reads by index until ReadRow fails, and so leaves Row changed for the caller.
    std::vector<std::string> order;
    for (int i = 0; labels.ReadRow(i); ++i)
        order.push_back(std::string(labels.Row().get(TLABELS::LabelName)) + "/"
            + std::string(labels.Row().get(TLABELS::RoutineName)));
    return order;
}

TEST(SymbolTablesTest, LabelsSortByNameThenRoutineByteForByte)
{
    TLABELS labels;
    const struct
    {
        const char *label;
        const char *routine;
    } posted[] = {{"B", "X"}, {"A", "Y"}, {"A", "X"}, {"ab", ""}, {"AB", ""}, {"abc", ""}};
    // Capitals come before small letters in byte order, so "B" sorts before "ab", and a name sorts
    // before a longer one that begins with it, as "AB" after "A". The routine decides between the
    // two rows named "A".
    for (const auto &p : posted)
        labels.PostLabel(p.label, p.routine);
    EXPECT_EQ(
        labelOrder(labels), (std::vector<std::string> {"A/X", "A/Y", "AB/", "B/X", "ab/", "abc/"}));

    // PostLabel takes the label and routine as arguments and the other fields from Row, so the
    // line number has to be set first. The second post of A/X overwrites the first: the count
    // stays 6 and row 0 holds 9, not 4.
    labels.Row().set(TLABELS::LineNo, 4);
    labels.PostLabel("A", "X");
    labels.Row().set(TLABELS::LineNo, 9);
    labels.PostLabel("A", "X");
    EXPECT_EQ(labels.RowCount(), 6);
    ASSERT_TRUE(labels.ReadRow(0));
    EXPECT_EQ(labels.Row().get(TLABELS::LineNo), 9);
}

TEST(SymbolTablesTest, LineMarksSortByTheirDecimalText)
{
    TLABELS marks("Look");
    for (int line : {9, 12}) {
        marks.Row().set(TLABELS::LineNo, uint16_t(line));
        marks.PostLabel(std::to_string(line), "");
    }
    // The label is text, so "12" comes before "9" because '1' is below '9'. Code that walks these
    // marks must not expect them in line order.
    EXPECT_EQ(labelOrder(marks), (std::vector<std::string> {"12/", "9/"}));
}

TEST(SymbolTablesTest, SourceLinesAreFoundByNumber)
{
    TCODE code;
    for (int line = 1; line <= 10; ++line) {
        code.Row().set(TCODE::Text, uint32_t(100 + line));
        code.PostLine(line);
    }
    ASSERT_TRUE(code.FindLine(7));
    EXPECT_EQ(code.Row().get(TCODE::Text), 107u);
    EXPECT_FALSE(code.FindLine(11));
    code.Row().set(TCODE::Text, 555u);
    code.PostLine(7);
    EXPECT_EQ(code.RowCount(), 10);
    ASSERT_TRUE(code.FindLine(7));
    EXPECT_EQ(code.Row().get(TCODE::Text), 555u);
    // The largest 32-bit line number is a valid key: removing it while absent just returns false,
    // and once posted it sorts last.
    EXPECT_TRUE(code.RemoveLine(2147483647) == false);
    code.PostLine(2147483647);
    ASSERT_TRUE(code.Last());
    EXPECT_EQ(code.Row().get(TCODE::LineNo), 2147483647);
}

TEST(SymbolTablesTest, ParametersOfDifferentRoutinesDoNotCollide)
{
    TPROCPARM parms;
    // Both routines have parameters 1 and 2, so the number alone would let SECOND overwrite FIRST.
    // ParamName is not part of the key; it shows which row a lookup returned.
    for (const char *routine : {"FIRST", "SECOND"}) {
        for (uint8_t n = 1; n <= 2; ++n) {
            parms.Row().set(TPROCPARM::ParamName, std::string(routine) + char('0' + n));
            parms.Row().set(TPROCPARM::RoutineName, routine);
            parms.Row().set(TPROCPARM::ParamNo, n);
            parms.Post();
        }
    }
    ASSERT_TRUE(parms.FindParam("SECOND", 2));
    EXPECT_EQ(parms.Row().get(TPROCPARM::ParamName), "SECOND2");
    ASSERT_TRUE(parms.FindParam("FIRST", 2));
    EXPECT_EQ(parms.Row().get(TPROCPARM::ParamName), "FIRST2");
    // The row that follows FIRST's last parameter belongs to SECOND, and a lookup must not settle
    // for it.
    EXPECT_FALSE(parms.FindParam("FIRST", 3));
}

TEST(SymbolTablesTest, NamesAreCutToTheirFieldsAndCompareWithCase)
{
    TCOMMAND commands;
    commands.Row().set(TCOMMAND::CommandCode, 77);
    // The name has 22 letters and the field holds 20, so "UV" is lost when the row is posted. The
    // 20-letter name then finds it.
    commands.PostKeyword("ABCDEFGHIJKLMNOPQRSTUV");
    ASSERT_TRUE(commands.FindKeyword("ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(commands.Row().get(TCOMMAND::Keyword), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(commands.Row().get(TCOMMAND::CommandCode), 77);

    TPROCS procs;
    procs.Row().set(TPROCS::ProcName, "MYROUTINE");
    procs.Post();
    EXPECT_TRUE(procs.FindProc("MYROUTINE"));
    EXPECT_FALSE(procs.FindProc("MyRoutine"));
    EXPECT_TRUE(procs.RemoveProc("MYROUTINE"));
    EXPECT_EQ(procs.RowCount(), 0);

    TVARIABLE variables;
    const std::string thirty(30, 'V');
    variables.Row().set(TVARIABLE::Scope, -1);
    variables.Row().set(TVARIABLE::VarName, thirty + "FIRST");
    variables.Post();
    // Both names are cut to the same 30 letters, so they are one key: variables that differ from
    // the 31st character on cannot be told apart.
    EXPECT_TRUE(variables.FindVar(-1, thirty + "SECOND"));

    TTABLEFLDS fields;
    const std::string forty(40, 'F');
    fields.Row().set(TTABLEFLDS::FieldName, forty + "more");
    fields.Row().set(TTABLEFLDS::FieldNo, 1);
    fields.Post();
    ASSERT_TRUE(fields.FindField(1));
    EXPECT_EQ(fields.Row().get(TTABLEFLDS::FieldName), forty);
    EXPECT_FALSE(fields.FindField(0));

    // The qualified name is the owner's type number in decimal followed by the member name. The
    // whole is cut to 30 characters, so a longer number leaves less of the name: 65535 takes five
    // and leaves 25.
    EXPECT_EQ(TTYPEMEMBERS::QualifiedName(101, "A"), "101A");
    EXPECT_EQ(TTYPEMEMBERS::QualifiedName(65535, thirty), "65535" + std::string(25, 'V'));
}

TEST(SymbolTablesTest, ALocalAndAGlobalOfOneNameCoexist)
{
    TVARIABLE variables;
    // Scope is part of the key, so the same name is stored twice: type 8 in scope 2 and type 2 as
    // the global.
    for (int scope : {2, TVARIABLE::globalScope}) {
        variables.Row().set(TVARIABLE::TypeId, uint16_t(scope == 2 ? 8 : 2));
        variables.Row().set(TVARIABLE::Scope, scope);
        variables.Row().set(TVARIABLE::VarName, "COUNT");
        variables.Post();
    }
    ASSERT_TRUE(variables.FindVar(2, "COUNT"));
    EXPECT_EQ(variables.Row().get(TVARIABLE::TypeId), 8);
    ASSERT_TRUE(variables.FindVar(-1, "COUNT"));
    EXPECT_EQ(variables.Row().get(TVARIABLE::TypeId), 2);
    // Scope 1 has no COUNT, and the removal must not fall on the global or the other local one.
    EXPECT_FALSE(variables.RemoveVar(1, "COUNT"));
    EXPECT_EQ(variables.RowCount(), 2);
    EXPECT_TRUE(variables.RemoveVar(2, "COUNT"));
    // FindVar looks in the given scope alone. The global COUNT is still there but is not returned,
    // so a caller that wants a fallback must look up scope -1 itself.
    EXPECT_FALSE(variables.FindVar(2, "COUNT"));
}

TEST(SymbolTablesTest, LoopsAndOpenArrayElementsAreOneRowPerNumber)
{
    TLOOP loops;
    loops.Row().set(TLOOP::LoopKind, 25);
    loops.Row().set(TLOOP::Level, 1);
    loops.Post();
    loops.Row().set(TLOOP::LoopKind, 26);
    loops.Row().set(TLOOP::Level, 1);
    loops.Post();
    // Level is the whole key of a loop row, so the second loop at level 1 replaces the first, and
    // kind 26 takes the place of 25.
    EXPECT_EQ(loops.RowCount(), 1);
    ASSERT_TRUE(loops.FindLoop(1));
    EXPECT_EQ(loops.Row().get(TLOOP::LoopKind), 26);
    EXPECT_TRUE(loops.RemoveLoop(1));
    EXPECT_FALSE(loops.FindLoop(1));

    TOPENARRAY elements("OPA");
    for (int i = 0; i < 3; ++i) {
        // Elements count from 0 and hold their number plus one, so a lookup off by one would show:
        // element 2 holds 3, and number 3 does not exist.
        elements.Row().set(TOPENARRAY::ElementData, uint32_t(i + 1));
        elements.PostElement(i);
    }
    ASSERT_TRUE(elements.FindElement(2));
    EXPECT_EQ(elements.Row().get(TOPENARRAY::ElementData), 3u);
    EXPECT_FALSE(elements.FindElement(3));
}

TEST(SymbolTablesTest, KeyPartsNameTheirFields)
{
    TTABLEKEYS keys("TK");
    keys.Row().set(TTABLEKEYS::KeyFieldNo, 1);
    keys.PostKeyPart(1);
    keys.Row().set(TTABLEKEYS::KeyFieldNo, 3);
    keys.PostKeyPart(2);
    ASSERT_TRUE(keys.FindKeyPart(2));
    EXPECT_EQ(keys.Row().get(TTABLEKEYS::KeyFieldNo), 3);
    // 3 is stored as a field number but not as a key part number, so the lookup has to fail.
    EXPECT_FALSE(keys.FindKeyPart(3));
}

void put(QByteArray &bytes, qsizetype offset, const QByteArray &field)
{
    // Replaces as many bytes as the field has, so the row keeps its length as long as the field
    // ends within it.
    bytes.replace(offset, field.size(), field);
}

QByteArray fileBytes(TSymbolTable &table, const TempDir &dir)
{
    // The bytes come from a real file, so what is compared is what SaveToFile writes. If the file
    // cannot be opened the result is empty, and the comparison in the test fails.
    const QString file = dir.file("golden.tbl");
    table.SaveToFile(file);
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The rows' bytes, field by field, with every unused byte zero.
TEST(SymbolTablesTest, RowsAreStoredInTheirFixedLayout)
{
    TempDir dir;

    TLABELS labels;
    labels.Row().set(TLABELS::LineNo, 0x1234);
    labels.PostLabel("LOOP", "MAIN");
    // Each text field takes 31 bytes, a length byte and up to 30 characters, so the second starts
    // at 4 + 31 = 35. Numbers are stored low byte first: 0x1234 becomes 34 12. The leading four ff
    // bytes are Group at -1, though the test does not set it.
    QByteArray expected(72, '\0');
    put(expected, 0, QByteArray("\xff\xff\xff\xff", 4));
    put(expected, 4, QByteArray("\x04LOOP", 5));
    put(expected, 35, QByteArray("\x04MAIN", 5));
    put(expected, 68, QByteArray("\x34\x12", 2));
    // Compared as hex so that a failure prints readable bytes.
    EXPECT_EQ(fileBytes(labels, dir).toHex(), expected.toHex());

    TLOOP loops;
    loops.Row().set(TLOOP::LoopKind, 25);
    loops.Row().set(TLOOP::HeadLine, 0x0102);
    loops.Row().set(TLOOP::HeadPos, 7);
    loops.Row().set(TLOOP::ExitLine, 0x0304);
    loops.Row().set(TLOOP::ExitPos, 9);
    loops.Row().set(TLOOP::LimitValue, 1.0);
    loops.Row().set(TLOOP::StepValue, -1.0);
    loops.Row().set(TLOOP::CounterName, "I");
    loops.Row().set(TLOOP::CounterScope, 2);
    loops.Row().set(TLOOP::Level, 3);
    loops.Post();
    expected = QByteArray(80, '\0');
    put(expected, 0, QByteArray("\xff\xff\xff\xff", 4));
    put(expected, 4, QByteArray("\x03\0\0\0", 4));
    // The fields stand in layout order, not in the order they were set: kind 25 (19 00), HeadPos
    // 7, HeadLine 0x0102 in four bytes, ExitLine 0x0304 in four bytes, then ExitPos 9. Offsets 21
    // to 23 stay zero ahead of the double at 24.
    put(expected, 8, QByteArray("\x19\0\x07\0\x02\x01\0\0\x04\x03\0\0\x09", 13));
    put(expected, 24, QByteArray::fromHex("000000000000f03f"));
    // 1.0 and -1.0 differ in the sign bit alone, which sits in the last byte: 3f against bf.
    put(expected, 32, QByteArray::fromHex("000000000000f0bf"));
    put(expected, 40, QByteArray("\x01I", 2));
    put(expected, 72, QByteArray("\x02\0\0\0", 4));
    EXPECT_EQ(fileBytes(loops, dir).toHex(), expected.toHex());

    TPROCS procs;
    procs.Row().set(TPROCS::ParamCount, -1);
    procs.Row().set(TPROCS::StartLine, 300);
    procs.Row().set(TPROCS::StartPos, 1);
    procs.Row().set(TPROCS::ResultType, 8);
    procs.Row().set(TPROCS::ProcKind, TPROCS::HostRoutine);
    procs.Row().set(TPROCS::ModuleName, "lib.so");
    procs.Row().set(TPROCS::EntryPoint, 0x10001u);
    procs.Row().set(TPROCS::PlugIn, 0x10002u);
    procs.Row().set(TPROCS::CommandNo, 0xffff);
    procs.Row().set(TPROCS::PascalOrder, 1);
    procs.Row().set(TPROCS::ProcName, "F");
    procs.Post();
    expected = QByteArray(92, '\0');
    put(expected, 0, QByteArray("\xff\xff\xff\xff", 4));
    // The literal is split because F is a hex digit: written together, "\x01F" would be read as
    // the single byte 1f.
    put(expected, 4,
        QByteArray("\x01"
                   "F",
            2));
    put(expected, 36, QByteArray("\xff\xff\xff\xff", 4));
    // StartLine 300 is 0x012c in four bytes, then ResultType 8 in two and ProcKind in one.
    // StartPos is not next to StartLine; it follows the module name, at offset 78.
    put(expected, 40, QByteArray("\x2c\x01\0\0\x08\0\x04", 7));
    put(expected, 47, QByteArray("\x06lib.so", 7));
    put(expected, 78, QByteArray("\x01", 1));
    put(expected, 80, QByteArray("\x01\0\x01\0\x02\0\x01\0\xff\xff\x01", 11));
    EXPECT_EQ(fileBytes(procs, dir).toHex(), expected.toHex());

    TVARIABLE variables;
    variables.Row().set(TVARIABLE::TypeId, 2);
    variables.Row().set(TVARIABLE::Data, 0xA1B2C3D4u);
    variables.Row().set(TVARIABLE::IsArray, 1);
    variables.Row().set(TVARIABLE::LowBound, -5);
    variables.Row().set(TVARIABLE::HighBound, 5);
    variables.Row().set(TVARIABLE::IsOpenArray, 0);
    variables.Row().set(TVARIABLE::IsConstant, 1);
    variables.Row().set(TVARIABLE::IsTable, 0);
    variables.Row().set(TVARIABLE::IsParam, 1);
    // On the empty table this finds nothing, but it leaves scope 0 and the name in Row and keeps
    // the fields set above, so the Post that follows stores the complete row.
    variables.FindVar(0, "AB");
    variables.Post();
    expected = QByteArray(64, '\0');
    put(expected, 0, QByteArray("\xff\xff\xff\xff", 4));
    // Split for the same reason as above, since A and B are hex digits too. Scope 0 at offset 4
    // needs no entry because the array starts out as zeros.
    put(expected, 8,
        QByteArray("\x02"
                   "AB",
            3));
    put(expected, 40, QByteArray("\x02\0", 2));
    put(expected, 44, QByteArray("\xd4\xc3\xb2\xa1", 4));
    put(expected, 48, QByteArray("\x01", 1));
    // -5 is stored in two's complement, fb ff ff ff, directly followed by the upper bound 5.
    put(expected, 52, QByteArray("\xfb\xff\xff\xff\x05\0\0\0", 8));
    put(expected, 60, QByteArray("\0\x01\0\x01", 4));
    EXPECT_EQ(fileBytes(variables, dir).toHex(), expected.toHex());
}

TEST(SymbolTablesTest, ARowWhoseTextOverrunsItsFieldIsRefused)
{
    TLABELS labels;
    labels.PostLabel("KEPT", "");
    QByteArray rows(2 * 72, '\0');
    // The first row is valid: a label "A" of length 1 with an empty routine.
    rows[4] = 1;
    rows[5] = 'A';
    // The length byte of the second row's routine says 31, one more than the field can hold.
    rows[72 + 35] = 31;
    QBuffer buffer(&rows);
    buffer.open(QIODevice::ReadOnly);
    const TLoadResult result = labels.LoadFromDevice(buffer);
    EXPECT_EQ(result.outcome, TLoadResult::Refused);
    EXPECT_EQ(result.message,
        QStringLiteral("Table file stream: row 2 has a text longer than its field"));
    // The valid first row is not kept either: a refused load leaves the table as it was, unlike a
    // short one, which keeps its whole rows.
    EXPECT_EQ(labelOrder(labels), std::vector<std::string> {"KEPT/"});

    // The second row starts at byte 72. Read singly, a bad row throws instead of giving a result.
    buffer.seek(72);
    EXPECT_THROW(labels.ReadRowFrom(buffer), ETableError);
    buffer.seek(0);
    labels.ReadRowFrom(buffer);
    // The single row goes in at its place in key order, before KEPT.
    EXPECT_EQ(labelOrder(labels), (std::vector<std::string> {"A/", "KEPT/"}));
    // Reading the first row moved the stream on to the bad second one, so the same call now
    // throws.
    EXPECT_THROW(labels.ReadRowFrom(buffer), ETableError);
}

} // namespace
