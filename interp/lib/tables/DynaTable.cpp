/*
 * Keeps the records of one record type as blocks of raw bytes in a collection and moves them to
 * and from files. AddField lays out the fields, AllocateBuffers then sizes the current row, and
 * from there on records pass through that row: Find, Post and Remove take their key from it, Find
 * and ReadRow fill it. The collection orders its blocks by calling back into compareKeys, which
 * reads the field and key tables, so the layout has to stay fixed while rows are held. LoadFrom
 * checks a file's own layout first, then posts each stored row like a new one.
 */
#include "interp/lib/tables/DynaTable.h"

#include "interp/lib/RunTimeError.h"
#include "interp/tables/RowLayout.h"
#include "interp/tables/TypeIds.h"
#include "interp/tables/TypeTables.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace interp {

namespace {

constexpr int headerSize = 16;
// 1 + 40 + 12 = 53 bytes; the zero bytes that follow a descriptor in the file are not counted.
constexpr int descriptorSize = 1 + TDynaTable::maxFieldName + 12;

// NaN sorts after every number, so the order stays total.
int compareReals(double a, double b)
{
    // A plain comparison finds NaN neither below nor above a number, which would look like
    // equality. Two NaNs do compare as equal here, so they are the same key.
    if (std::isnan(a) || std::isnan(b))
        return compareNumbers(std::isnan(a), std::isnan(b));
    return compareNumbers(a, b);
}

// Texts of a table's string fields, by their sign only.
int compareStringFields(const uint8_t *a, const uint8_t *b)
{
    // A record from a script can carry a length byte of 255, and the cap keeps the comparison
    // inside the field. Where the common part is equal the shorter text comes first: "AB" precedes
    // "ABC".
    const int lengthA = std::min<int>(a[0], TDynaTable::maxStringField);
    const int lengthB = std::min<int>(b[0], TDynaTable::maxStringField);
    const int c = std::memcmp(a + 1, b + 1, size_t(std::min(lengthA, lengthB)));
    return c != 0 ? (c < 0 ? -1 : 1) : compareNumbers(lengthA, lengthB);
}

// A type without a case of its own compares as equal, so such a key part does not tell two records
// apart.
int compareField(uint16_t type, const uint8_t *a, const uint8_t *b)
{
    switch (type) {
    case ty::String:
        return compareStringFields(a, b);
    case ty::Char:
    case ty::Byte:
    case ty::Boolean:
        return compareNumbers(*a, *b);
    case ty::Real:
        return compareReals(qFromLittleEndian<double>(a), qFromLittleEndian<double>(b));
    case ty::Integer:
    case ty::LongInt:
        return compareNumbers(qFromLittleEndian<int32_t>(a), qFromLittleEndian<int32_t>(b));
    case ty::Word:
        return compareNumbers(qFromLittleEndian<uint16_t>(a), qFromLittleEndian<uint16_t>(b));
    // Any nonzero value is true, so 1 and 0xFFFF make the same key.
    case ty::Bool:
        return compareNumbers(
            qFromLittleEndian<uint16_t>(a) != 0, qFromLittleEndian<uint16_t>(b) != 0);
    default:
        return 0;
    }
}

void appendInt32(QByteArray &bytes, int32_t value)
{
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

[[noreturn]] void fileFault(const QString &fileName, const QString &what)
{
    throw EInOutError(QStringLiteral("Table file \"%1\": %2").arg(fileName, what));
}

// Reads exactly the size, or answers false at the end of the file.
bool readExactly(QIODevice &device, const QString &name, void *into, qint64 size)
{
    const qint64 got = device.read(static_cast<char *>(into), size);
    if (got < 0)
        fileFault(name, device.errorString());
    return got == size;
}

// A stored row of the field or key table, read in place. TRowView takes a writable buffer; only
// its readers are used here.
TRowView dynaStoredRow(const TSymbolTable &table, int position)
{
    return TRowView(const_cast<uint8_t *>(table.StoredRow(position)));
}

} // namespace

// A field as the file describes it.
struct TDynaTable::TStoredField
{
    std::string name;
    int32_t offset;
    int32_t size;
};

TDynaTable::TRows::TRows(const TDynaTable &table)
    : wtCollection(initialRows, rowGrowth)
    , m_table(table)
{
}

int TDynaTable::TRows::CompareKeys(const void *key1, const void *key2) const
{
    return m_table.compareKeys(
        static_cast<const uint8_t *>(key1), static_cast<const uint8_t *>(key2));
}

// The collection keeps a reference to this table for its comparisons, so a copied collection would
// still ask the original. Being the last member, it is also destroyed before the field and key
// tables it reads.
TDynaTable::TDynaTable()
    : m_rows(*this)
{
}

TDynaTable::~TDynaTable() = default;

// Both checks come before any counter changes, so a refused field leaves the layout as it was.
// Fields are packed without padding: sizes 1 and 4 give offsets 0 and 1 and a record size of 5.
void TDynaTable::AddField(std::string_view name, uint16_t typeId, bool isKey)
{
    if (!m_types)
        throw ETableError(QStringLiteral("No Types Table Defined"));
    if (!m_types->FindType(typeId))
        throw ETableError(QStringLiteral("Table field %1 has an unknown type %2")
                              .arg(QString::fromLatin1(name.data(), qsizetype(name.size())))
                              .arg(typeId));
    const int32_t size = m_types->Row().get(TTYPES::TypeSize);
    if (m_recordSize + size > maxRecordSize)
        throw ERunTimeError(
            QStringLiteral("Table records may hold %1 bytes at most").arg(maxRecordSize));
    ++m_fieldCount;
    TRowView fieldRow = m_fields.Row();
    fieldRow.set(TTABLEFLDS::FieldName, name);
    fieldRow.set(TTABLEFLDS::FieldType, typeId);
    fieldRow.set(TTABLEFLDS::FieldNo, m_fieldCount);
    fieldRow.set(TTABLEFLDS::FieldOffset, m_recordSize);
    m_recordSize += size;
    m_fields.Post();
    if (isKey) {
        ++m_keyCount;
        m_keys.Row().set(TTABLEKEYS::KeyFieldNo, m_fieldCount);
        m_keys.PostKeyPart(m_keyCount);
    }
}

// Has to follow the last AddField: copyRecord goes by the size of this buffer, and pointers taken
// from Row earlier may no longer hold.
void TDynaTable::AllocateBuffers()
{
    m_row.assign(size_t(m_recordSize), 0);
}

// Field n and key part n are posted as the n-th row of their table, so each is stored at
// position n - 1.
TDynaTable::TField TDynaTable::field(int32_t fieldNo) const
{
    const TRowView row = dynaStoredRow(m_fields, fieldNo - 1);
    const int32_t offset = row.get(TTABLEFLDS::FieldOffset);
    // Fields lie one after another, so a field ends where the next one starts.
    const int32_t end = fieldNo < m_fieldCount
        ? dynaStoredRow(m_fields, fieldNo).get(TTABLEFLDS::FieldOffset)
        : m_recordSize;
    // With offsets 0 and 1 and a record size of 5, field 1 has 1 - 0 = 1 byte and field 2 has 5 -
    // 1 = 4.
    return {row.get(TTABLEFLDS::FieldName), offset, end - offset, row.get(TTABLEFLDS::FieldType)};
}

int32_t TDynaTable::keyFieldNo(int32_t keyPartNo) const
{
    return dynaStoredRow(m_keys, keyPartNo - 1).get(TTABLEKEYS::KeyFieldNo);
}

// The first key part that differs decides. Without key parts all records are equal, which is why
// the callers test m_keyCount before they search.
int TDynaTable::compareKeys(const uint8_t *a, const uint8_t *b) const
{
    for (int32_t part = 1; part <= m_keyCount; ++part) {
        const TField key = field(keyFieldNo(part));
        const int c = compareField(key.type, a + key.offset, b + key.offset);
        if (c != 0)
            return c;
    }
    return 0;
}

// A miss leaves Row untouched, so the key looked for is still there.
bool TDynaTable::Find()
{
    int position = 0;
    if (m_keyCount == 0 || !m_rows.FindKey(Row(), position))
        return false;
    copyRecord(Row(), m_rows.ItemAt(position));
    return true;
}

void TDynaTable::Post()
{
    // Without keys the search is skipped and the position stays at the end, which keeps the order
    // of writing. With keys 10, 20 and 30, a new 25 relies on FindKey leaving position 2, where it
    // is inserted.
    int position = m_rows.Count();
    if (m_keyCount > 0 && m_rows.FindKey(Row(), position)) {
        copyRecord(m_rows.ItemAt(position), Row());
        return;
    }
    // Records of no size still get a block of their own.
    void *record = TCollection::NewItem(std::max(m_recordSize, 1));
    copyRecord(record, Row());
    m_rows.InsertAt(position, record);
}

bool TDynaTable::Remove()
{
    int position = 0;
    if (m_keyCount == 0 || !m_rows.FindKey(Row(), position))
        return false;
    m_rows.DisposeAt(position);
    return true;
}

bool TDynaTable::ReadRow(int position)
{
    if (position < 0 || position >= m_rows.Count())
        return false;
    copyRecord(Row(), m_rows.ItemAt(position));
    return true;
}

void TDynaTable::copyRecord(void *to, const void *from) const
{
    if (!m_row.empty())
        std::memcpy(to, from, m_row.size());
}

// Bytes from a file can hold any length. A length of 255 becomes 254, so a reader of the text
// stays out of the next field.
void TDynaTable::boundTexts(uint8_t *row) const
{
    for (int32_t n = 1; n <= m_fieldCount; ++n) {
        const TField text = field(n);
        if (text.type == ty::String && row[text.offset] > maxStringField)
            row[text.offset] = maxStringField;
    }
}

// QSaveFile replaces the target only on commit, so a write that fails part way leaves an existing
// file as it was. Failure is raised, not returned.
bool TDynaTable::SaveTable(const QString &fileName)
{
    QByteArray head;
    for (const int32_t value : {FileTag(), m_recordSize, FieldCount(), RowCount()})
        appendInt32(head, value);
    for (int32_t n = 1; n <= m_fieldCount; ++n) {
        const TField described = field(n);
        // Zero-filled to a fixed width: "Age" becomes the byte 3, three letters and 37 zeros.
        char name[1 + maxFieldName] = {};
        name[0] = char(described.name.size());
        std::memcpy(name + 1, described.name.data(), described.name.size());
        head.append(name, sizeof name);
        for (const int32_t value : {described.offset, described.size, int32_t(described.type)})
            appendInt32(head, value);
        head.append(qsizetype(described.size), '\0');
    }
    QSaveFile file(fileName);
    bool written = file.open(QIODevice::WriteOnly) && file.write(head) == head.size();
    for (int i = 0; written && i < m_rows.Count(); ++i)
        written
            = file.write(static_cast<const char *>(m_rows.ItemAt(i)), m_recordSize) == m_recordSize;
    if (!written || !file.commit())
        fileFault(fileName, file.errorString());
    return true;
}

bool TDynaTable::LoadTable(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        fileFault(fileName, file.errorString());
    return LoadFrom(file, fileName);
}

// Needs a device that knows its size and can seek. The header and field list are checked before
// any row is posted, and rows already in the table stay, apart from those whose key the file
// repeats.
bool TDynaTable::LoadFrom(QIODevice &file, const QString &fileName)
{
    const qint64 fileSize = file.size();
    uint8_t head[headerSize];
    if (!readExactly(file, fileName, head, headerSize))
        fileFault(fileName, QStringLiteral("shorter than its header"));
    const int32_t tag = qFromLittleEndian<int32_t>(head);
    const int32_t storedSize = qFromLittleEndian<int32_t>(head + 4);
    // Bounded below by what the file has room for: 122 bytes allow at most (122 - 16) / 53 = 2
    // fields.
    const int32_t fieldCount = qFromLittleEndian<int32_t>(head + 8);
    const int32_t rowCount = qFromLittleEndian<int32_t>(head + 12);
    // Rows of stored records without bytes take nothing from the file: for a table whose own
    // records hold fields, such a count alone would make that many blank rows.
    if (storedSize < 0 || storedSize > maxRecordSize || fieldCount < 0
        || fieldCount > (fileSize - headerSize) / descriptorSize || rowCount < 0
        || rowCount > maxFileRows || (storedSize == 0 && rowCount > 0 && m_recordSize > 0))
        fileFault(fileName, QStringLiteral("damaged header"));
    std::vector<TStoredField> stored;
    for (int32_t i = 0; i < fieldCount; ++i) {
        uint8_t descriptor[descriptorSize];
        if (!readExactly(file, fileName, descriptor, descriptorSize))
            fileFault(fileName, QStringLiteral("ends inside its field list"));
        const int32_t offset = qFromLittleEndian<int32_t>(descriptor + 1 + maxFieldName);
        const int32_t size = qFromLittleEndian<int32_t>(descriptor + 5 + maxFieldName);
        // The sum is taken in 64 bits because two large int32 values would overflow. The seek over
        // the field's zero bytes comes last, once the size is known to fit in the rest of the
        // file.
        if (descriptor[0] > maxFieldName || offset < 0 || size < 0
            || int64_t(offset) + size > storedSize || size > fileSize - file.pos()
            || !file.seek(file.pos() + size))
            fileFault(fileName, QStringLiteral("damaged field %1").arg(i + 1));
        stored.push_back(
            {std::string(reinterpret_cast<const char *>(descriptor + 1), descriptor[0]), offset,
                size});
    }
    // A null list tells loadRows to copy rows whole; otherwise fields are matched by name.
    const bool sameLayout = tag == FileTag() && storedSize == m_recordSize;
    loadRows(file, fileName, rowCount, storedSize, sameLayout ? nullptr : &stored);
    return true;
}

void TDynaTable::loadRows(QIODevice &file, const QString &fileName, int32_t count,
    int32_t storedSize, const std::vector<TStoredField> *stored)
{
    // For each of this table's fields, the last stored field of its name (or none).
    std::vector<TField> targets;
    std::vector<const TStoredField *> sources;
    for (int32_t n = 1; n <= m_fieldCount; ++n) {
        targets.push_back(field(n));
        const TStoredField *source = nullptr;
        // The search runs on after a match, so that the last of several equal names wins.
        for (size_t s = 0; stored && s < stored->size(); ++s) {
            if ((*stored)[s].name == targets.back().name)
                source = &(*stored)[s];
        }
        sources.push_back(source);
    }
    std::vector<uint8_t> storedRow(static_cast<size_t>(storedSize));
    for (int32_t i = 0; i < count; ++i) {
        if (!readExactly(file, fileName, storedRow.data(), storedSize))
            fileFault(fileName,
                QStringLiteral("ends inside row %1 of %2; the rows before it were loaded")
                    .arg(i + 1)
                    .arg(count));
        if (!stored) {
            copyRecord(Row(), storedRow.data());
        } else {
            // Row still holds the record posted before; clearing it leaves zeros in fields the
            // file does not have.
            std::fill(m_row.begin(), m_row.end(), 0);
            for (size_t f = 0; f < targets.size(); ++f) {
                // Bytes are copied without conversion, up to the shorter size. A 2-byte 300 (2C
                // 01) put into a 4-byte field becomes 2C 01 00 00, still 300.
                if (sources[f])
                    std::memcpy(Row() + targets[f].offset, storedRow.data() + sources[f]->offset,
                        size_t(std::min(sources[f]->size, targets[f].size)));
            }
        }
        boundTexts(Row());
        // Post copies Row into the collection, so the buffer is free for the next pass. Of two
        // file rows with an equal key, the later one stays.
        Post();
    }
}

} // namespace interp
