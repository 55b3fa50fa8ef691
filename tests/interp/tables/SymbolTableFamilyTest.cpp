// The behaviour every symbol table shares, run over each table of the family: key order under
// any mix of post, remove and re-post, finds, overwrites, the cursor and the row window, and
// table files.
#include "interp/scan/SourceTables.h"
#include "interp/tables/FieldTables.h"
#include "interp/tables/TypeTables.h"
#include "interp/tables/VariableTables.h"
#include "tests/support/TempDir.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

using namespace interp;

// Zero-padded decimal, so that text keys sort as their numbers do.
std::string keyText(int k)
{
    // Five digits keep text order and number order alike from 0 to 99999: 9 becomes "00009" and
    // sorts before "00012", where plain "9" would sort after "12". The buffer has room for a
    // 32-bit int of any size, sign and terminator included.
    char text[16];
    std::snprintf(text, sizeof text, "%05d", k);
    return text;
}

// For each table: how key number k is written into a row (the key order follows k), and a
// field outside the key that carries a value (none in the local-name table).
struct TCodeCase
{
    using Table = TCODE;
    static void key(TRowView r, int k) { r.set(TCODE::LineNo, k); }
    static constexpr HandleField payload = TCODE::Text;
};
// The key has two parts, and k is split so that the pair still rises with k: 8 gives "00002" and
// "00002", 9 gives "00003" and "00000". A table that compared the routine first would fail the
// order tests.
struct TLabelsCase
{
    using Table = TLABELS;
    static void key(TRowView r, int k)
    {
        r.set(TLABELS::LabelName, keyText(k / 3));
        r.set(TLABELS::RoutineName, keyText(k % 3));
    }
    static constexpr Int32Field payload = TLABELS::LineNo;
};
// ParamNo is one byte, so k is split at 256. With key numbers below 200 the routine stays "00000"
// and ParamNo runs past 127, where a comparison as signed bytes would put 128 before 127.
struct TProcParmCase
{
    using Table = TPROCPARM;
    static void key(TRowView r, int k)
    {
        r.set(TPROCPARM::RoutineName, keyText(k / 256));
        r.set(TPROCPARM::ParamNo, uint8_t(k % 256));
    }
    static constexpr WordField payload = TPROCPARM::TypeId;
};
struct TCommandCase
{
    using Table = TCOMMAND;
    static void key(TRowView r, int k) { r.set(TCOMMAND::Keyword, keyText(k)); }
    static constexpr WordField payload = TCOMMAND::CommandCode;
};
struct TProcsCase
{
    using Table = TPROCS;
    static void key(TRowView r, int k) { r.set(TPROCS::ProcName, keyText(k)); }
    static constexpr Int32Field payload = TPROCS::ParamCount;
};
struct TModulesCase
{
    using Table = TMODULES;
    static void key(TRowView r, int k) { r.set(TMODULES::ModuleName, keyText(k)); }
    static constexpr Int32Field payload = TMODULES::ModuleHandle;
};
// Key numbers 0 to 3 fall in scope -1 and 4 to 7 in scope 0, so a negative scope has to sort
// before zero.
struct TVariableCase
{
    using Table = TVARIABLE;
    static void key(TRowView r, int k)
    {
        r.set(TVARIABLE::Scope, k / 4 - 1);
        r.set(TVARIABLE::VarName, keyText(k % 4));
    }
    static constexpr WordField payload = TVARIABLE::TypeId;
};
// With no payload member here, hasPayload is false for this case and the tests expect 0 wherever
// they compare a payload.
struct TLocalNameCase
{
    using Table = TLOCALNAME;
    static void key(TRowView r, int k) { r.set(TLOCALNAME::VarName, keyText(k)); }
};
// Levels run from -100 to 99 over the key numbers, so the order tests need a signed comparison.
struct TLoopCase
{
    using Table = TLOOP;
    static void key(TRowView r, int k) { r.set(TLOOP::Level, k - 100); }
    static constexpr DoubleField payload = TLOOP::StepValue;
};
struct TOpenArrayCase
{
    using Table = TOPENARRAY;
    static void key(TRowView r, int k) { r.set(TOPENARRAY::ElementNo, k); }
    static constexpr HandleField payload = TOPENARRAY::ElementData;
};
// The largest key, 199 * 300 = 59700, still fits 16 bits, while keys from 110 on pass 32767 and
// would turn negative in a signed comparison. The low byte does not follow k (300 is 0x012C, 1800
// is 0x0708), so comparing the stored little-endian bytes in sequence would also give a wrong
// order.
struct TTypesCase
{
    using Table = TTYPES;
    static void key(TRowView r, int k) { r.set(TTYPES::TypeId, uint16_t(k * 300)); }
    static constexpr WordField payload = TTYPES::TypeSize;
};
// A three-part key counted like digits: 11 gives owner 1, kind 1, number 1, and 12 gives owner 2,
// kind 0, number -1. Number starts at -1 so that a negative last part is covered too.
struct TTypeMembersCase
{
    using Table = TTYPEMEMBERS;
    static void key(TRowView r, int k)
    {
        r.set(TTYPEMEMBERS::OwnerType, uint16_t(k / 6));
        r.set(TTYPEMEMBERS::MemberKind, uint8_t(k / 3 % 2));
        r.set(TTYPEMEMBERS::MemberNo, k % 3 - 1);
    }
    static constexpr Int32Field payload = TTYPEMEMBERS::MemberOffset;
};
struct TTableFldsCase
{
    using Table = TTABLEFLDS;
    static void key(TRowView r, int k) { r.set(TTABLEFLDS::FieldNo, k); }
    static constexpr Int32Field payload = TTABLEFLDS::FieldOffset;
};
struct TTableKeysCase
{
    using Table = TTABLEKEYS;
    static void key(TRowView r, int k) { r.set(TTABLEKEYS::KeyPartNo, k); }
    static constexpr Int32Field payload = TTABLEKEYS::KeyFieldNo;
};

// Inside a template a missing member makes the requires expression false instead of failing to
// compile. The helpers can then drop the payload code with if constexpr.
template<typename Case> constexpr bool hasPayload = requires
{
    Case::payload;
};

// Fixture for one table of the family, with Case saying how to write its key and payload. The
// helpers work through the table's Row buffer, so a call to find, remove, rows or walk changes
// what Row holds; a test that needs Row's contents must read them before the next helper call.
template<typename Case> class SymbolTableFamilyTest : public ::testing::Test
{
protected:
    using Table = typename Case::Table;
    // Upper bound for key numbers in these tests. A row with a higher key would come back from
    // keyOf as -1, and from 219 on the type numbers (k * 300) would wrap around 16 bits.
    static constexpr int keyCount = 200;

    // The key number of a row, found by searching the key space (keys are few).
    static int keyOf(TRowView row)
    {
        // Writes key k over a copy of the row: if no byte changes, the row already had that key.
        // This needs no knowledge of where a table keeps its key fields, and the other fields
        // cannot disturb the result because they are copied from the row itself.
        for (int k = 0; k < keyCount; ++k) {
            std::vector<uint8_t> probe(size_t(Table::layout.rowSize));
            std::memcpy(probe.data(), row.data(), probe.size());
            Case::key(TRowView(probe.data()), k);
            if (std::memcmp(probe.data(), row.data(), probe.size()) == 0)
                return k;
        }
        return -1;
    }
    static int payloadOf(TRowView row)
    {
        // Payload fields are handles, words, integers or doubles; the tests store small whole
        // numbers, which come through the conversion to int unchanged.
        if constexpr (hasPayload<Case>)
            return int(row.get(Case::payload));
        return 0;
    }

    void post(Table &table, int k, int value = 0)
    {
        // Row still holds whatever the last find or read left there. Clearing it first keeps those
        // fields out of the new row, which the byte comparison of saved files and the payload
        // checks depend on.
        std::memset(table.Row().data(), 0, size_t(table.RowSize()));
        Case::key(table.Row(), k);
        if constexpr (hasPayload<Case>)
            table.Row().set(Case::payload, value);
        table.Post();
    }
    bool find(Table &table, int k)
    {
        // Writes the key fields and leaves the rest of Row alone; a successful Find then brings in
        // the stored row's other fields, which the tests read back through payloadOf.
        Case::key(table.Row(), k);
        return table.Find();
    }
    bool remove(Table &table, int k)
    {
        // The key goes into Row whether or not a row is there to remove, so Row is changed even
        // when the result is false.
        Case::key(table.Row(), k);
        return table.Remove();
    }
    // The rows in table order, as ReadRow gives them: key number and payload.
    std::vector<std::pair<int, int>> rows(Table &table)
    {
        std::vector<std::pair<int, int>> result;
        // ReadRow returns false for the index after the last row, which ends the loop; an empty
        // table gives an empty list.
        for (int i = 0; table.ReadRow(i); ++i)
            result.emplace_back(keyOf(table.Row()), payloadOf(table.Row()));
        return result;
    }
    // The rows as the row window walks them.
    std::vector<int> walk(Table &table)
    {
        std::vector<int> keys;
        // The code after the loop pushes a key without a check, so an empty table has to leave
        // here.
        if (table.RowCount() == 0)
            return keys;
        table.Reset();
        // This first Advance just reads ahead. Row gets its first row from the second Advance, so
        // inside the loop Row is one row behind the reading. With rows 1, 4 and 7 the loop pushes
        // 1 and 4 and then finds the end reached.
        table.Advance();
        while (!table.AtEnd()) {
            table.Advance();
            keys.push_back(keyOf(table.Row()));
        }
        // The last row has been read ahead but is not in Row yet. Shift moves it there without
        // reading on; another Advance at this point would throw.
        table.Shift();
        keys.push_back(keyOf(table.Row()));
        return keys;
    }

    TempDir dir;
};

using Cases = ::testing::Types<TCodeCase, TLabelsCase, TProcParmCase, TCommandCase, TProcsCase,
    TModulesCase, TVariableCase, TLocalNameCase, TLoopCase, TOpenArrayCase, TTypesCase,
    TTypeMembersCase, TTableFldsCase, TTableKeysCase>;
// Runs each test below once per case. In the tests TypeParam is the case and TestFixture::Table
// its table; fixture members need this-> because the base class depends on the template parameter.
TYPED_TEST_SUITE(SymbolTableFamilyTest, Cases);

TYPED_TEST(SymbolTableFamilyTest, FindOnAnEmptyTableLeavesRowAsTheCallerFilledIt)
{
    typename TestFixture::Table table;
    // A non-zero fill makes a byte that Find clears or overwrites show up in the comparison below.
    std::memset(table.Row().data(), 0x5A, size_t(table.RowSize()));
    TypeParam::key(table.Row(), 7);
    std::vector<uint8_t> before(table.Row().data(), table.Row().data() + table.RowSize());
    EXPECT_FALSE(table.Find());
    EXPECT_EQ(table.Row().get(Group), -1);
    // The first four bytes hold Group, which Find sets to -1 even when it fails, so the comparison
    // starts after them.
    EXPECT_TRUE(std::equal(before.begin() + 4, before.end(), table.Row().data() + 4));
    EXPECT_FALSE(this->remove(table, 7));
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_FALSE(table.First());
    EXPECT_FALSE(table.Last());
    EXPECT_EQ(table.Cursor(), 0);
}

TYPED_TEST(SymbolTableFamilyTest, RowsStayInKeyOrderUnderPostRemoveAndRepost)
{
    typename TestFixture::Table table;
    std::map<int, int> model;
    // A fixed seed gives the same sequence of steps on every run, so a failure can be repeated
    // from the step number it prints.
    std::mt19937 random(16);
    for (int step = 0; step < 1500; ++step) {
        const int k = int(random() % TestFixture::keyCount);
        // About one step in three removes. The key is drawn from the whole range, so some removals
        // miss, and the table must agree with the model on that as well. With 1500 steps over 200
        // keys, a key is drawn seven or eight times on average, which brings in overwrites and
        // re-posts after removal.
        if (random() % 3 == 0) {
            ASSERT_EQ(this->remove(table, k), model.erase(k) == 1) << step;
        } else {
            const int value = int(random() % 1000);
            this->post(table, k, value);
            model[k] = hasPayload<TypeParam> ? value : 0;
        }
    }
    const std::vector<std::pair<int, int>> expected(model.begin(), model.end());
    EXPECT_EQ(this->rows(table), expected);
    std::vector<int> keys;
    for (const auto &row : expected)
        keys.push_back(row.first);
    EXPECT_EQ(this->walk(table), keys);
    for (const auto &[k, value] : model) {
        ASSERT_TRUE(this->find(table, k));
        EXPECT_EQ(this->keyOf(table.Row()), k);
        EXPECT_EQ(this->payloadOf(table.Row()), value);
        EXPECT_EQ(table.Row().get(Group), -1);
    }
}

TYPED_TEST(SymbolTableFamilyTest, AnEqualKeyOverwritesTheStoredRow)
{
    typename TestFixture::Table table;
    this->post(table, 3, 10);
    this->post(table, 5, 20);
    this->post(table, 3, 30);
    // Three posts leave two rows: the second post of key 3 replaces 10 by 30 in place instead of
    // adding a row.
    EXPECT_EQ(table.RowCount(), 2);
    ASSERT_TRUE(this->find(table, 3));
    EXPECT_EQ(this->payloadOf(table.Row()), hasPayload<TypeParam> ? 30 : 0);
}

TYPED_TEST(SymbolTableFamilyTest, TheCursorStopsAtEitherEnd)
{
    typename TestFixture::Table table;
    for (int k : {9, 2, 5})
        this->post(table, k, k);
    ASSERT_TRUE(table.First());
    EXPECT_EQ(this->keyOf(table.Row()), 2);
    // A failed move leaves Row on the row it had, here the lowest key; Next at the other end does
    // the same.
    EXPECT_FALSE(table.Prior());
    EXPECT_EQ(this->keyOf(table.Row()), 2);
    ASSERT_TRUE(table.Last());
    EXPECT_EQ(this->keyOf(table.Row()), 9);
    // Last has read the row at index 2, and RowIndex is one less than that.
    EXPECT_EQ(table.RowIndex(), 1);
    EXPECT_FALSE(table.Next());
    EXPECT_EQ(this->keyOf(table.Row()), 9);
    EXPECT_TRUE(table.AtEnd());
    EXPECT_FALSE(table.ReadRow(-1));
    EXPECT_FALSE(table.ReadRow(3));
}

TYPED_TEST(SymbolTableFamilyTest, TheRowWindowVisitsEachRowOnceAndNoFurther)
{
    typename TestFixture::Table table;
    this->post(table, 4);
    EXPECT_EQ(this->walk(table), std::vector<int>({4}));
    EXPECT_TRUE(table.EndFlag());
    // Reading on after the end is an error and does not repeat the last row.
    EXPECT_THROW(table.Advance(), ETableError);

    for (int k : {1, 7})
        this->post(table, k);
    EXPECT_EQ(this->walk(table), std::vector<int>({1, 4, 7}));
    EXPECT_EQ(table.Cursor(), 3);
    // After walk's closing Shift, Row holds 7 and PrevRow the row before it, while the cursor
    // stands at the row count.
    EXPECT_EQ(this->keyOf(table.PrevRow()), 4);
}

TYPED_TEST(SymbolTableFamilyTest, AppendRowAndUpdateRowDoNotResort)
{
    typename TestFixture::Table table;
    this->post(table, 5);
    // AppendRow stores WorkRow, not Row. Key 1 lands behind key 5, where Post would have put it in
    // front, so after an append the rows may no longer be in key order.
    TypeParam::key(table.WorkRow(), 1);
    EXPECT_EQ(table.AppendRow(), 1);
    EXPECT_EQ(this->rows(table), (std::vector<std::pair<int, int>> {{5, 0}, {1, 0}}));

    // The row before the cursor takes Row, key and all.
    ASSERT_TRUE(table.First());
    // First and Next put the cursor on the second row, so the row UpdateRow replaces is the first:
    // 5 becomes 8.
    ASSERT_TRUE(table.Next());
    TypeParam::key(table.Row(), 8);
    table.UpdateRow();
    EXPECT_EQ(this->rows(table), (std::vector<std::pair<int, int>> {{8, 0}, {1, 0}}));
    table.Reset();
    // After Reset no row lies before the cursor, so there is nothing to replace.
    EXPECT_THROW(table.UpdateRow(), ETableError);
}

TYPED_TEST(SymbolTableFamilyTest, SavedRowsLoadBackByteForByte)
{
    typename TestFixture::Table table;
    for (int k : {12, 3, 40, 7})
        this->post(table, k, k * 2);
    const QString first = this->dir.file("first.tbl");
    table.SaveToFile(first);
    // Saving moves the cursor past the last row and leaves that row in Row. Code that saves in the
    // middle of a walk has to find its place again.
    EXPECT_EQ(table.Cursor(), 4);
    EXPECT_EQ(this->keyOf(table.Row()), 40);

    typename TestFixture::Table copy;
    copy.LoadFromFile(first);
    EXPECT_EQ(this->rows(copy), this->rows(table));
    const QString second = this->dir.file("second.tbl");
    copy.SaveToFile(second);
    QFile a(first), b(second);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray bytes = a.readAll();
    // The file is the rows and nothing else, with no header or trailer, so its size is the row
    // count times the row size.
    EXPECT_EQ(bytes.size(), 4 * table.RowSize());
    EXPECT_EQ(bytes, b.readAll());
}

TYPED_TEST(SymbolTableFamilyTest, LoadingAppendsRowsAsTheFileHoldsThem)
{
    typename TestFixture::Table source;
    this->post(source, 2, 1);
    this->post(source, 6, 2);
    const QString file = this->dir.file("rows.tbl");
    source.SaveToFile(file);

    // A file written out of order, with a key the table already holds.
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray rows = raw.readAll();
    // Puts the row of key 6 before the row of key 2.
    const QByteArray reversed = rows.mid(source.RowSize()) + rows.left(source.RowSize());
    QBuffer buffer;
    buffer.setData(reversed);
    buffer.open(QIODevice::ReadOnly);

    typename TestFixture::Table table;
    this->post(table, 6, 3);
    EXPECT_EQ(table.LoadFromDevice(buffer).outcome, TLoadResult::Complete);
    using Rows = std::vector<std::pair<int, int>>;
    // A table whose layout posts loaded rows sorts them in and lets key 6 from the file overwrite
    // the one it holds, leaving two rows. The others append in file order, so key 6 is there twice
    // and key 2 comes last.
    if (TypeParam::Table::layout.postsLoadedRows)
        EXPECT_EQ(this->rows(table), (Rows {{2, 1}, {6, hasPayload<TypeParam> ? 2 : 0}}));
    else
        EXPECT_EQ(this->rows(table),
            (Rows {{6, hasPayload<TypeParam> ? 3 : 0}, {6, hasPayload<TypeParam> ? 2 : 0},
                {2, hasPayload<TypeParam> ? 1 : 0}}));
}

TYPED_TEST(SymbolTableFamilyTest, AFileCutShortKeepsTheWholeRowsAndSaysSo)
{
    typename TestFixture::Table source;
    for (int k : {1, 2, 3})
        this->post(source, k, k);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    source.Reset();
    while (source.ReadRow(source.Cursor())) {
        source.WriteRow(buffer);
        source.Next();
    }
    QByteArray bytes = buffer.data();
    // Cuts half of the third row, so two whole rows and a fragment remain.
    bytes.chop(source.RowSize() / 2);
    QBuffer cut(&bytes);
    cut.open(QIODevice::ReadOnly);

    typename TestFixture::Table table;
    const TLoadResult result = table.LoadFromDevice(cut);
    // A short stream is reported in the result, not thrown, and the two whole rows stay in the
    // table.
    EXPECT_EQ(result.outcome, TLoadResult::Short);
    EXPECT_EQ(result.rows, 2);
    auto expected = this->rows(source);
    expected.pop_back();
    EXPECT_EQ(this->rows(table), expected);

    const QString file = this->dir.file("cut.tbl");
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly) && stored.write(bytes) == bytes.size());
    stored.close();
    typename TestFixture::Table fromFile;
    // LoadFromFile throws for the same bytes, yet the rows read before the cut are kept, so a
    // caller that catches ETableFileShort still has them.
    EXPECT_THROW(fromFile.LoadFromFile(file), ETableFileShort);
    EXPECT_EQ(this->rows(fromFile), expected);
}

TYPED_TEST(SymbolTableFamilyTest, OversizedOrMissingFilesAreRefused)
{
    typename TestFixture::Table table;
    const QString file = this->dir.file("huge.tbl");
    QFile huge(file);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One row more than the limit. Resizing sets the length without building the rows in memory,
    // and the qint64 cast makes the multiplication 64 bits wide.
    ASSERT_TRUE(huge.resize(qint64(TSymbolTable::maxFileRows + 1) * table.RowSize()));
    huge.close();
    EXPECT_THROW(table.LoadFromFile(file), ETableError);
    // The size is refused before a row gets into the table.
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_THROW(table.LoadFromFile(this->dir.file("missing.tbl")), ETableError);
}

} // namespace
