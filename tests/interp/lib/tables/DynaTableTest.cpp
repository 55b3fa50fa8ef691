/*
 * Tests an in-memory table whose record layout is set up at run time, together with its file
 * format. Each test declares fields, fills the one record buffer that Row() exposes at fixed byte
 * offsets, and calls Post to store it. Find, Remove and ReadRow work through that same buffer, so
 * each test has to set the key bytes before a lookup and read its results before the next call.
 * The file tests save a table, patch or cut the bytes, and check which rows a load brings in or
 * which error it raises.
 */
#include "interp/lib/tables/DynaTable.h"
#include "interp/lib/RunTimeError.h"
#include "interp/tables/TableBase.h"
#include "interp/tables/TypeIds.h"
#include "interp/tables/TypeTables.h"
#include "tests/interp/LibraryCall.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace interp;

// Field offsets of the record (Name : STRING KEY; Value : REAL; Count : INTEGER).
constexpr int nameAt = 0;
// A STRING field takes 255 bytes, a length byte and up to 254 characters, so Value starts at 0 +
// 255.
constexpr int valueAt = 255;
// A REAL takes 8 bytes: 255 + 8 = 263. The 4 bytes of Count then end the record at 267.
constexpr int countAt = 263;

class DynaTableTest : public ::testing::Test
{
protected:
    DynaTableTest() { PostBuiltInTypes(types); }

    // Keeps the order a table needs: the types first, because AddField throws without them, then
    // the fields, and the buffers last, before Row() is used.
    std::unique_ptr<TDynaTable> table(
        std::initializer_list<std::tuple<const char *, uint16_t, bool>> fields)
    {
        auto t = std::make_unique<TDynaTable>();
        t->SetTypes(types);
        for (const auto &[name, type, key] : fields)
            t->AddField(name, type, key);
        t->AllocateBuffers();
        return t;
    }
    std::unique_ptr<TDynaTable> named()
    {
        return table({{"Name", ty::String, true}, {"Value", ty::Real, false},
            {"Count", ty::Integer, false}});
    }
    // Writes the length byte and the characters without a check, so the text must be at most 254
    // characters long. Bytes behind a shorter text keep their old content.
    static void setText(TDynaTable &t, int at, const std::string &text)
    {
        t.Row()[at] = uint8_t(text.size());
        std::memcpy(t.Row() + at + 1, text.data(), text.size());
    }
    static std::string text(TDynaTable &t, int at)
    {
        return std::string(reinterpret_cast<const char *>(t.Row() + at + 1), t.Row()[at]);
    }
    // Fits only tables that have the Name, Value, Count layout, with or without a key.
    static void write(TDynaTable &t, const std::string &name, double value, int32_t count)
    {
        // Clears what an earlier row left in the shared buffer, such as the tail of a longer name.
        std::memset(t.Row(), 0, size_t(t.RecordSize()));
        setText(t, nameAt, name);
        qToLittleEndian(value, t.Row() + valueAt);
        qToLittleEndian(count, t.Row() + countAt);
        t.Post();
    }
    // The rows as name=count, in the table's order.
    static std::vector<std::string> rows(TDynaTable &t)
    {
        std::vector<std::string> all;
        // ReadRow returns false past the last row, which ends the loop. Each call overwrites
        // Row(), so unposted content is lost.
        for (int i = 0; t.ReadRow(i); ++i)
            all.push_back(text(t, nameAt) + "="
                + std::to_string(qFromLittleEndian<int32_t>(t.Row() + countAt)));
        return all;
    }
    // Returns void because ASSERT_TRUE leaves the function with a plain return; readFile has a
    // result and therefore uses EXPECT_TRUE.
    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readFile(const QString &name)
    {
        QFile file(dir.file(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    TTYPES types;
    TempDir dir;
};

TEST_F(DynaTableTest, RowsKeepKeyOrderAndOneRowPerKey)
{
    auto t = named();
    EXPECT_EQ(t->RecordSize(), 267);
    EXPECT_EQ(t->FieldCount(), 3);
    EXPECT_EQ(t->KeyCount(), 1);
    // Six different keys, posted out of order. Names compare by character code, so capitals come
    // first, AB and ab are two rows, and a text sorts before a longer one that begins with it.
    for (const char *name : {"abc", "a", "B", "ab", "AB", ""})
        write(*t, name, 0, 1);
    // Posting an existing key replaces that row: ab goes from 1 to 2 and the count stays at six.
    write(*t, "ab", 0, 2);
    EXPECT_EQ(rows(*t), (std::vector<std::string> {"=1", "AB=1", "B=1", "a=1", "ab=2", "abc=1"}));

    setText(*t, nameAt, "B");
    // The 77 is a marker outside the key: it shows whether Find has overwritten the buffer.
    qToLittleEndian<int32_t>(77, t->Row() + countAt);
    EXPECT_TRUE(t->Find());
    EXPECT_EQ(qFromLittleEndian<int32_t>(t->Row() + countAt), 1) << "Row holds the stored row";
    setText(*t, nameAt, "zz");
    qToLittleEndian<int32_t>(77, t->Row() + countAt);
    EXPECT_FALSE(t->Find());
    EXPECT_EQ(qFromLittleEndian<int32_t>(t->Row() + countAt), 77) << "Row is left as it was";
    EXPECT_FALSE(t->Remove());
    setText(*t, nameAt, "a");
    EXPECT_TRUE(t->Remove());
    EXPECT_FALSE(t->Find());
    EXPECT_EQ(t->RowCount(), 5);
}

TEST_F(DynaTableTest, KeysCompareByTheirType)
{
    auto reals = table({{"R", ty::Real, true}});
    // Five posts leave four rows, since the second -1.0 meets an existing key. NaN counts as a key
    // too and sorts behind the numbers.
    for (const double r : {2.5, std::numeric_limits<double>::quiet_NaN(), -1.0, 10.0, -1.0}) {
        qToLittleEndian(r, reals->Row());
        reals->Post();
    }
    std::vector<double> order;
    for (int i = 0; reals->ReadRow(i); ++i)
        order.push_back(qFromLittleEndian<double>(reals->Row()));
    ASSERT_EQ(order.size(), 4u);
    // NaN is unequal even to itself, so it is left out of the vector comparison and tested by
    // itself.
    EXPECT_EQ(std::vector<double>(order.begin(), order.begin() + 3),
        (std::vector<double> {-1.0, 2.5, 10.0}));
    EXPECT_TRUE(std::isnan(order[3]));

    // BOOLEAN first (false before true), then WORD, both parts of one key.
    auto mixed = table(
        {{"Flag", ty::Boolean, true}, {"Note", ty::Char, false}, {"Number", ty::Word, true}});
    // Flag is at offset 0, Note at 1 and Number at 2. The 65535 has to sort after 3, which it
    // would not do if WORD were compared as a signed number.
    const std::tuple<uint8_t, uint16_t> keys[] = {{1, 2}, {0, 65535}, {1, 1}, {0, 3}};
    for (const auto &[flag, number] : keys) {
        mixed->Row()[0] = flag;
        qToLittleEndian(number, mixed->Row() + 2);
        mixed->Post();
    }
    std::vector<std::pair<int, int>> seen;
    for (int i = 0; mixed->ReadRow(i); ++i)
        seen.emplace_back(mixed->Row()[0], qFromLittleEndian<uint16_t>(mixed->Row() + 2));
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>> {{0, 3}, {0, 65535}, {1, 1}, {1, 2}}));
}

TEST_F(DynaTableTest, WithoutKeyFieldsEveryRowIsKept)
{
    auto t = table(
        {{"Name", ty::String, false}, {"Value", ty::Real, false}, {"Count", ty::Integer, false}});
    write(*t, "same", 0, 1);
    write(*t, "same", 0, 2);
    write(*t, "first?", 0, 3);
    EXPECT_EQ(rows(*t), (std::vector<std::string> {"same=1", "same=2", "first?=3"}));
    // Rows with this name exist, but without a key field neither Find nor Remove matches them.
    setText(*t, nameAt, "same");
    EXPECT_FALSE(t->Find());
    EXPECT_FALSE(t->Remove());
    EXPECT_EQ(t->RowCount(), 3);
}

TEST_F(DynaTableTest, SavedTableLoadsTheSameRowsAndMergesByKey)
{
    auto t = named();
    const QString file = dir.file(QStringLiteral("t.tab"));
    EXPECT_TRUE(t->SaveTable(file));
    // A 16-byte header, then for each field a 53-byte entry followed by as many bytes as the field
    // is wide, 267 in all. An empty table therefore takes 16 + 159 + 267 = 442 bytes, and its rows
    // would start there.
    EXPECT_EQ(readFile(QStringLiteral("t.tab")).size(), 16 + 3 * 53 + 267);
    EXPECT_TRUE(t->LoadTable(file));
    EXPECT_EQ(t->RowCount(), 0);

    write(*t, "b", 0.5, 2);
    write(*t, "a", 1.5, 1);
    write(*t, std::string(254, 'z'), 2.5, 3);
    EXPECT_TRUE(t->SaveTable(file));
    EXPECT_EQ(readFile(QStringLiteral("t.tab")).size(), 16 + 3 * 53 + 267 + 3 * 267);

    auto loaded = named();
    // The row from the file wins over this one with the same key, so a ends with count 1 and value
    // 1.5. The row c, which the file lacks, stays.
    write(*loaded, "a", 0, 100);
    write(*loaded, "c", 0, 4);
    EXPECT_TRUE(loaded->LoadTable(file));
    EXPECT_EQ(rows(*loaded),
        (std::vector<std::string> {"a=1", "b=2", "c=4", std::string(254, 'z') + "=3"}));
    loaded->ReadRow(0);
    EXPECT_EQ(qFromLittleEndian<double>(loaded->Row() + valueAt), 1.5);
}

TEST_F(DynaTableTest, OtherLayoutsLoadByFieldName)
{
    auto wide = table({{"Extra", ty::Integer, false}, {"Count", ty::Integer, false},
        {"Name", ty::String, true}, {"Value", ty::Real, false}});
    std::memset(wide->Row(), 0, size_t(wide->RecordSize()));
    qToLittleEndian<int32_t>(9, wide->Row());
    // Count sits at 4 here, Name at 8 and Value at 263, which makes a record of 271 bytes against
    // the 267 of the table that loads it.
    qToLittleEndian<int32_t>(5, wide->Row() + 4);
    wide->Row()[8] = 1;
    wide->Row()[9] = 'k';
    qToLittleEndian(7.5, wide->Row() + 8 + 255);
    wide->Post();
    const QString file = dir.file(QStringLiteral("wide.tab"));
    wide->SaveTable(file);

    auto narrow = table(
        {{"Name", ty::String, true}, {"Missing", ty::Real, false}, {"Count", ty::Integer, false}});
    // Count moves from offset 4 to 263 by its name, and Extra is dropped because this table has no
    // such field.
    narrow->LoadTable(file);
    ASSERT_TRUE(narrow->ReadRow(0));
    EXPECT_EQ(text(*narrow, 0), "k");
    EXPECT_EQ(qFromLittleEndian<double>(narrow->Row() + valueAt), 0) << "missing field is zero";
    EXPECT_EQ(qFromLittleEndian<int32_t>(narrow->Row() + countAt), 5);

    // The same record size with the fields in another order: the bytes land where they were.
    auto swapped = table(
        {{"Count", ty::Integer, false}, {"Value", ty::Real, false}, {"Name", ty::String, true}});
    auto same = named();
    write(*same, "q", 1.0, 3);
    // Replaces the wide file; same->Row() still holds the posted row for the comparison below.
    same->SaveTable(file);
    swapped->LoadTable(file);
    ASSERT_TRUE(swapped->ReadRow(0));
    // Equal record sizes mean the bytes are taken over as they are, whatever the field names say.
    // The Count of swapped, at offset 0, now covers the length byte 1 and the letter q of the
    // name, and would read as 1 + 113 * 256 = 28929.
    EXPECT_EQ(std::memcmp(swapped->Row(), same->Row(), size_t(same->RecordSize())), 0);
}

TEST_F(DynaTableTest, AFileCutShortKeepsTheRowsReadAndSaysSo)
{
    auto t = named();
    for (const char *name : {"a", "b", "c"})
        write(*t, name, 0, 1);
    const QString file = dir.file(QStringLiteral("t.tab"));
    t->SaveTable(file);
    const QByteArray whole = readFile(QStringLiteral("t.tab"));
    // The whole file has 442 + 3 * 267 = 1243 bytes. Of the 1143 left, row 3 starts at 976 and has
    // only 167 of its 267 bytes, while rows 1 and 2 are complete.
    writeFile(QStringLiteral("cut.tab"), whole.left(whole.size() - 100));
    auto loaded = named();
    EXPECT_TRUE(RaisesWith<EInOutError>(
        [&] { loaded->LoadTable(dir.file(QStringLiteral("cut.tab"))); }, "ends inside row 3 of 3"));
    EXPECT_EQ(rows(*loaded), (std::vector<std::string> {"a=1", "b=1"}));
}

TEST_F(DynaTableTest, DamagedFilesAreRefusedBeforeAnyRow)
{
    auto source = named();
    write(*source, "a", 0, 1);
    const QString file = dir.file(QStringLiteral("t.tab"));
    source->SaveTable(file);
    const QByteArray good = readFile(QStringLiteral("t.tab"));
    // Changes one 32-bit number in a copy of the good file, so each case carries a single fault.
    const auto patched = [&](int at, int32_t value) {
        QByteArray bytes = good;
        qToLittleEndian(value, bytes.data() + at);
        return bytes;
    };
    // Rows of records that hold no bytes, which the file cannot back.
    const QByteArray emptyRows = [] {
        QByteArray bytes(16, 0);
        qToLittleEndian(int32_t(TDynaTable::maxFileRows), bytes.data() + 12);
        return bytes;
    }();
    const QByteArray longName = [&] {
        QByteArray bytes = good;
        // Byte 16 is the length of the first field's name, the first byte behind the header.
        bytes[16] = char(41);
        return bytes;
    }();
    // Offsets 4, 8 and 12 lie in the header, where 4 is held against maxRecordSize and 12 against
    // maxFileRows. Offsets from 16 on belong to the first field's entry. The message tells which
    // stage of the load refused the file.
    const struct
    {
        QByteArray bytes;
        const char *error;
    } cases[] = {
        {good.left(15), "shorter than its header"},
        {patched(4, -1), "damaged header"},
        {patched(4, TDynaTable::maxRecordSize + 1), "damaged header"},
        {patched(8, -1), "damaged header"},
        {patched(8, 1000000), "damaged header"},
        {patched(12, -5), "damaged header"},
        {patched(12, TDynaTable::maxFileRows + 1), "damaged header"},
        {emptyRows, "damaged header"},
        {longName, "damaged field 1"},
        {patched(16 + 41, -1), "damaged field 1"},
        {patched(16 + 41, 260), "damaged field 1"},
        {patched(16 + 45, 2000000000), "damaged field 1"},
        {patched(16 + 45, -3), "damaged field 1"},
        {good.left(16 + 30), "damaged header"},
        {good.left(16 + 53 + 255 + 20), "ends inside its field list"},
    };
    for (const auto &c : cases) {
        writeFile(QStringLiteral("bad.tab"), c.bytes);
        // A new table for each case, so a row count of 0 shows that the refused file added
        // nothing.
        auto t = named();
        EXPECT_TRUE(RaisesWith<EInOutError>(
            [&] { t->LoadTable(dir.file(QStringLiteral("bad.tab"))); }, c.error))
            << c.error;
        EXPECT_EQ(t->RowCount(), 0);
    }
    // A table whose records hold no fields keeps its rows' count.
    auto fieldless = table({});
    // With no fields there is no key either, so the second Post adds a row instead of replacing
    // the first.
    fieldless->Post();
    fieldless->Post();
    fieldless->SaveTable(dir.file(QStringLiteral("empty.tab")));
    auto loaded = table({});
    loaded->LoadTable(dir.file(QStringLiteral("empty.tab")));
    EXPECT_EQ(loaded->RowCount(), 2);
    auto t = named();
    EXPECT_TRUE(RaisesWith<EInOutError>(
        [&] { t->LoadTable(dir.file(QStringLiteral("none.tab"))); }, "none.tab"));
    EXPECT_TRUE(RaisesWith<EInOutError>(
        [&] { t->SaveTable(dir.file(QStringLiteral("no/dir.tab"))); }, "dir.tab"));
}

TEST_F(DynaTableTest, StoredTextsNeverOverrunTheirField)
{
    auto t = named();
    write(*t, "a", 0, 1);
    const QString file = dir.file(QStringLiteral("t.tab"));
    t->SaveTable(file);
    QByteArray bytes = readFile(QStringLiteral("t.tab"));
    // This is byte 442, the length byte of the first row's name. A length of 255 would make the
    // text run from byte 1 to byte 255, which is the first byte of Value; loading lowers it to
    // maxStringField.
    bytes[16 + 3 * 53 + 267] = char(255);
    writeFile(QStringLiteral("long.tab"), bytes);
    auto loaded = named();
    loaded->LoadTable(dir.file(QStringLiteral("long.tab")));
    ASSERT_TRUE(loaded->ReadRow(0));
    EXPECT_EQ(loaded->Row()[0], TDynaTable::maxStringField);
}

// The record's layout, as the field table ("TF", 56-byte rows) and the key table ("TK", 12-byte
// rows) hold it, byte for byte in their table files.
TEST_F(DynaTableTest, FieldAndKeyTablesHoldTheRecordLayout)
{
    // 43 characters, of which the field table keeps the first 40.
    const std::string longName = std::string(40, 'L') + "cut";
    auto t = table(
        {{"Name", ty::String, true}, {"Value", ty::Real, false}, {"Count", ty::Integer, true},
            {"Flag", ty::Boolean, false}, {longName.c_str(), ty::Word, true}});
    // Each offset is the sum of the widths before it: 0, 255, 263, 267, and 268 after the one-byte
    // BOOLEAN; the two-byte WORD brings the record to 270. Key parts are numbered apart from the
    // fields, in the order the key fields were added.
    const struct
    {
        int32_t fieldNo;
        int32_t offset;
        uint16_t type;
        std::string name;
        int32_t keyPartNo; // 0: not in the key
    } fields[] = {
        {1, 0, ty::String, "Name", 1},
        {2, 255, ty::Real, "Value", 0},
        {3, 263, ty::Integer, "Count", 2},
        {4, 267, ty::Boolean, "Flag", 0},
        {5, 268, ty::Word, std::string(40, 'L'), 3},
    };
    EXPECT_EQ(t->RecordSize(), 270);
    EXPECT_EQ(t->FieldCount(), 5);
    EXPECT_EQ(t->KeyCount(), 3);
    EXPECT_EQ(t->Fields().TableName(), "TF");
    EXPECT_EQ(t->Keys().TableName(), "TK");
    EXPECT_EQ(t->Fields().RowSize(), 56);
    EXPECT_EQ(t->Keys().RowSize(), 12);
    // Field and key part numbers start at 1, so 0 finds nothing, nor does 4 with three key parts.
    EXPECT_FALSE(t->Fields().FindField(0));
    EXPECT_FALSE(t->Keys().FindKeyPart(4));

    const QString fieldFile = dir.file(QStringLiteral("tf.tbl"));
    const QString keyFile = dir.file(QStringLiteral("tk.tbl"));
    t->Fields().SaveToFile(fieldFile);
    t->Keys().SaveToFile(keyFile);
    const QByteArray fieldBytes = readFile(QStringLiteral("tf.tbl"));
    const QByteArray keyBytes = readFile(QStringLiteral("tk.tbl"));
    ASSERT_EQ(fieldBytes.size(), 5 * 56);
    ASSERT_EQ(keyBytes.size(), 3 * 12);
    const auto int32At = [](const QByteArray &bytes, qsizetype at) {
        return qFromLittleEndian<int32_t>(bytes.constData() + at);
    };
    for (const auto &f : fields) {
        SCOPED_TRACE(f.fieldNo);
        // Find first: it makes the field's row the current one, which Row() then reads.
        ASSERT_TRUE(t->Fields().FindField(f.fieldNo));
        const TRowView row = t->Fields().Row();
        EXPECT_EQ(row.get(TTABLEFLDS::FieldOffset), f.offset);
        EXPECT_EQ(row.get(TTABLEFLDS::FieldType), f.type);
        EXPECT_EQ(row.get(TTABLEFLDS::FieldName), f.name);

        // The file holds bare rows without a header, so field 2 starts at byte 56.
        const qsizetype at = (f.fieldNo - 1) * 56;
        EXPECT_EQ(int32At(fieldBytes, at), -1) << "Group";
        EXPECT_EQ(int32At(fieldBytes, at + 4), f.fieldNo);
        EXPECT_EQ(int32At(fieldBytes, at + 8), f.offset);
        EXPECT_EQ(qFromLittleEndian<uint16_t>(fieldBytes.constData() + at + 12), f.type);
        // Compares the length byte and the characters only; what follows a short name in its field
        // is not checked.
        EXPECT_EQ(fieldBytes.mid(at + 14, 1 + qsizetype(f.name.size())),
            char(f.name.size()) + QByteArray::fromStdString(f.name));

        if (f.keyPartNo == 0)
            continue;
        ASSERT_TRUE(t->Keys().FindKeyPart(f.keyPartNo));
        EXPECT_EQ(t->Keys().Row().get(TTABLEKEYS::KeyFieldNo), f.fieldNo);
        // Count is field 3 but key part 2, so its row starts at byte 12.
        const qsizetype keyAt = (f.keyPartNo - 1) * 12;
        EXPECT_EQ(int32At(keyBytes, keyAt), -1) << "Group";
        EXPECT_EQ(int32At(keyBytes, keyAt + 4), f.keyPartNo);
        EXPECT_EQ(int32At(keyBytes, keyAt + 8), f.fieldNo);
    }

    // The key parts decide the order: Name, then Count, then the WORD field.
    const std::tuple<const char *, int32_t, uint16_t> keys[]
        = {{"b", 1, 1}, {"a", 2, 1}, {"a", 1, 9}, {"a", 1, 2}};
    for (const auto &[name, count, number] : keys) {
        // Zeroes Value and Flag as well, which the lines below do not set.
        std::memset(t->Row(), 0, size_t(t->RecordSize()));
        setText(*t, nameAt, name);
        qToLittleEndian(count, t->Row() + countAt);
        qToLittleEndian(number, t->Row() + 268);
        t->Post();
    }
    std::vector<std::string> order;
    for (int i = 0; t->ReadRow(i); ++i)
        order.push_back(text(*t, nameAt)
            + std::to_string(qFromLittleEndian<int32_t>(t->Row() + countAt)) + "/"
            + std::to_string(qFromLittleEndian<uint16_t>(t->Row() + 268)));
    // Each key part decides once: the WORD puts a1/2 before a1/9, Count puts both before a2/1, and
    // Name puts b last although its count is only 1.
    EXPECT_EQ(order, (std::vector<std::string> {"a1/2", "a1/9", "a2/1", "b1/1"}));
}

TEST_F(DynaTableTest, FieldsNeedTheTypesTable)
{
    TDynaTable t;
    EXPECT_THROW(t.AddField("x", ty::Integer, true), ETableError);
    t.SetTypes(types);
    // With the types set, a number that is not among them is refused with the same error.
    EXPECT_THROW(t.AddField("x", 150, true), ETableError);
}

} // namespace
