/*
 * Keeps fixed-size rows as separately allocated records in one collection and exchanges them with
 * callers through four row buffers. Find, Post and Remove take their key from Row, force its Group
 * to -1 and search the collection; Post and Remove also keep the attached indexes in step. WorkRow
 * is the staging copy for stores and reads. A windowed walk starts with Reset and repeats Advance,
 * which loads NextRow and slides it into Row one step later. Loading a file checks all rows in a
 * separate buffer before entering them.
 */
#include "interp/tables/SymbolTable.h"

#include <QFile>
#include <QSaveFile>
#include <cstring>
#include <vector>

namespace interp {

namespace {

QString sourceName(const QIODevice &device)
{
    const auto *file = qobject_cast<const QFile *>(&device);
    return file ? file->fileName() : QStringLiteral("stream");
}

} // namespace

TSymbolTable::TRows::TRows(const TRowLayout &layout)
    : wtCollection(initialRows, rowGrowth)
    , m_layout(layout)
{
}

int TSymbolTable::TRows::CompareKeys(const void *key1, const void *key2) const
{
    return m_layout.compareKeys(
        static_cast<const uint8_t *>(key1), static_cast<const uint8_t *>(key2));
}

// One zeroed block holds the four buffers: for 88-byte rows it has 352 bytes, with Row at 0,
// PrevRow at 88, NextRow at 176 and WorkRow at 264. Each pointer is built from the one before, so
// the members must stay declared in this order. The layout is kept by reference and must outlive
// the table.
TSymbolTable::TSymbolTable(const TRowLayout &layout, std::string_view name)
    : TMemoryTableObject(name)
    , m_layout(layout)
    , m_rows(layout)
    , m_buffers(new uint8_t[4 * size_t(layout.rowSize)]())
    , m_row(m_buffers.get())
    , m_prevRow(m_row + layout.rowSize)
    , m_nextRow(m_prevRow + layout.rowSize)
    , m_workRow(m_nextRow + layout.rowSize)
{
}

TSymbolTable::~TSymbolTable() = default;

void TSymbolTable::GetRow(uint8_t *record) const
{
    std::memcpy(record, m_workRow, size_t(m_layout.rowSize));
}

void TSymbolTable::SetRow(const uint8_t *record)
{
    // Callers may pass WorkRow itself, and memcpy must not be given overlapping ranges.
    if (record != m_workRow)
        std::memcpy(m_workRow, record, size_t(m_layout.rowSize));
}

// On success Row becomes a copy of the stored record. On a miss it keeps the sought key, with
// Group at -1.
bool TSymbolTable::Find()
{
    SetRow(m_row);
    Row().set(Group, -1);
    int position = 0;
    if (!m_rows.FindKey(m_row, position))
        return false;
    std::memcpy(m_row, m_rows.ItemAt(position), size_t(m_layout.rowSize));
    return true;
}

// Stores Row under its key: a record with an equal key is overwritten where it stands, otherwise a
// new one goes in at the position FindKey reported, which keeps sorted rows sorted.
void TSymbolTable::Post()
{
    Row().set(Group, -1);
    SetRow(m_row);
    int position = 0;
    if (m_rows.FindKey(m_workRow, position)) {
        auto *stored = static_cast<uint8_t *>(m_rows.ItemAt(position));
        // An index works out its key from the record's bytes, so the old entries must go before
        // the copy below changes them.
        for (int i = 0; i < m_indexCount; ++i)
            m_indexes[i]->delIdxEntry(stored);
        std::memcpy(stored, m_workRow, size_t(m_layout.rowSize));
        for (int i = 0; i < m_indexCount; ++i)
            m_indexes[i]->addIdxEntry(stored);
        return;
    }
    uint8_t *record = newRecord(m_workRow);
    m_rows.InsertAt(position, record);
    for (int i = 0; i < m_indexCount; ++i)
        m_indexes[i]->addIdxEntry(record);
}

bool TSymbolTable::Remove()
{
    Row().set(Group, -1);
    SetRow(m_row);
    int position = 0;
    if (!m_rows.FindKey(m_workRow, position))
        return false;
    // The index entries go first, because their keys are read from the record that is about to be
    // disposed of.
    for (int i = 0; i < m_indexCount; ++i)
        m_indexes[i]->delIdxEntry(StoredRow(position));
    m_rows.DisposeAt(position);
    return true;
}

int TSymbolTable::RowCount()
{
    UpdateCount();
    return m_cachedCount;
}

int TSymbolTable::AppendRow()
{
    return m_rows.InsertAt(m_rows.Count(), newRecord(m_workRow));
}

void TSymbolTable::UpdateRow()
{
    SetRow(m_row);
    // The row written is the one at m_cursor - 1, so a cursor of 0, as after Reset, has no row to
    // update.
    if (m_cursor < 1 || m_cursor > m_rows.Count())
        throw ETableError(QStringLiteral("Table %1 has no current row to update")
                              .arg(QString::fromLatin1(TableName())));
    // In place: the stored record keeps its address, so index entries stay valid.
    std::memcpy(m_rows.ItemAt(m_cursor - 1), m_workRow, size_t(m_layout.rowSize));
}

void TSymbolTable::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ETableError(
            QStringLiteral("Cannot open table file %1: %2").arg(fileName, file.errorString()));
    const TLoadResult result = LoadFromDevice(file);
    if (result.outcome == TLoadResult::Short)
        throw ETableFileShort(result.message);
    if (result.outcome == TLoadResult::Refused)
        throw ETableError(result.message);
}

TLoadResult TSymbolTable::LoadFromDevice(QIODevice &device)
{
    const qint64 rowSize = m_layout.rowSize;
    const QString source = sourceName(device);
    // Only a device with a known size can be refused up front; a sequential one is caught by the
    // row count in the loop. For 88-byte rows the limit is 1048576 * 88 = 92274688 bytes.
    if (!device.isSequential() && device.size() - device.pos() > maxFileRows * rowSize)
        return {TLoadResult::Refused, 0,
            QStringLiteral("Table file %1 holds %2 bytes, more than %3 rows")
                .arg(source)
                .arg(device.size() - device.pos())
                .arg(maxFileRows)};
    // Rows are checked before any enters the table, so a refused file changes nothing.
    std::vector<uint8_t> rows;
    qint64 leftOver = 0;
    for (;;) {
        const size_t at = rows.size();
        rows.resize(at + size_t(rowSize));
        const qint64 got = device.read(reinterpret_cast<char *>(rows.data() + at), rowSize);
        if (got < 0)
            return {TLoadResult::Refused, 0,
                QStringLiteral("Cannot read table file %1: %2").arg(source, device.errorString())};
        // With 88-byte rows, a 200-byte file gives reads of 88, 88 and 24 bytes: the buffer is cut
        // back to 176, and the result is Short with 2 rows and 24 bytes left over.
        if (got < rowSize) {
            rows.resize(at);
            leftOver = got;
            break;
        }
        const qint64 rowNo = qint64(at) / rowSize + 1;
        if (rowNo > maxFileRows)
            return {TLoadResult::Refused, 0,
                QStringLiteral("Table file %1 holds more than %2 rows")
                    .arg(source)
                    .arg(maxFileRows)};
        if (!m_layout.fits(rows.data() + at))
            return {TLoadResult::Refused, 0,
                QStringLiteral("Table file %1: row %2 has a text longer than its field")
                    .arg(source)
                    .arg(rowNo)};
    }
    for (size_t at = 0; at < rows.size(); at += size_t(rowSize)) {
        // Post takes its data from Row and AppendRow from WorkRow, so both are filled.
        std::memcpy(m_row, rows.data() + at, size_t(rowSize));
        SetRow(m_row);
        enterLoadedRow();
    }
    const int count = int(rows.size() / size_t(rowSize));
    if (leftOver == 0)
        return {TLoadResult::Complete, count, QString()};
    return {TLoadResult::Short, count,
        QStringLiteral("Table file %1 ends inside a row: %2 rows read, %3 bytes left over")
            .arg(source)
            .arg(count)
            .arg(leftOver)};
}

void TSymbolTable::SaveToFile(const QString &fileName)
{
    // QSaveFile writes to a temporary file until commit, so an exception from WriteRow leaves an
    // existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ETableError(
            QStringLiteral("Cannot create table file %1: %2").arg(fileName, file.errorString()));
    // Saving uses the cursor and Row for its own walk: afterwards the cursor stands at the row
    // count and Row holds the last row written.
    Reset();
    while (!AtEnd()) {
        SetRow(StoredRow(m_cursor));
        ++m_cursor;
        std::memcpy(m_row, m_workRow, size_t(m_layout.rowSize));
        WriteRow(file);
    }
    if (!file.commit())
        throw ETableError(
            QStringLiteral("Cannot write table file %1: %2").arg(fileName, file.errorString()));
}

void TSymbolTable::WriteRow(QIODevice &device) const
{
    if (device.write(reinterpret_cast<const char *>(m_row), m_layout.rowSize) != m_layout.rowSize)
        throw ETableError(
            QStringLiteral("Cannot write a row of table %1 to %2: %3")
                .arg(QString::fromLatin1(TableName()), sourceName(device), device.errorString()));
}

void TSymbolTable::ReadRowFrom(QIODevice &device)
{
    // A local buffer takes the bytes first, so a short or misfitting row raises without touching
    // Row.
    std::vector<uint8_t> row(size_t(m_layout.rowSize));
    if (device.read(reinterpret_cast<char *>(row.data()), m_layout.rowSize) != m_layout.rowSize)
        throw ETableError(QStringLiteral("%1 ends before a whole row of table %2")
                              .arg(sourceName(device), QString::fromLatin1(TableName())));
    if (!m_layout.fits(row.data()))
        throw ETableError(QStringLiteral("%1 holds a row of table %2 whose text overruns its "
                                         "field")
                              .arg(sourceName(device), QString::fromLatin1(TableName())));
    std::memcpy(m_row, row.data(), row.size());
    Post();
}

bool TSymbolTable::AtEnd() const
{
    return m_cursor >= m_rows.Count();
}

void TSymbolTable::blankNext()
{
    std::memset(m_nextRow, 0, size_t(m_layout.rowSize));
}

// Rotates pointers instead of copying rows. The old PrevRow buffer becomes NextRow with its stale
// contents, which Advance or blankNext then replaces.
void TSymbolTable::Shift()
{
    uint8_t *oldPrev = m_prevRow;
    m_prevRow = m_row;
    m_row = m_nextRow;
    m_nextRow = oldPrev;
}

// With rows A and B, the first Advance after Reset puts A in NextRow; the second moves A to Row,
// loads B and sets the end flag; a third raises. On an empty table the first call already raises,
// in StoredRow.
void TSymbolTable::Advance()
{
    Shift();
    ++m_cursor;
    markEndAt(m_cursor, RowCount());
    SetRow(StoredRow(m_cursor - 1));
    std::memcpy(m_nextRow, m_workRow, size_t(m_layout.rowSize));
}

bool TSymbolTable::ReadRow(int n)
{
    if (n < 0 || n >= RowCount())
        return false;
    SetRow(StoredRow(n));
    std::memcpy(m_row, m_workRow, size_t(m_layout.rowSize));
    return true;
}

void TSymbolTable::Clear()
{
    m_rows.DisposeAll();
    // Index entries point into the records, so they cannot outlast them.
    for (int i = 0; i < m_indexCount; ++i)
        m_indexes[i]->Clear();
}

void TSymbolTable::UpdateCount()
{
    m_cachedCount = m_rows.Count();
}

const uint8_t *TSymbolTable::StoredRow(int position) const
{
    if (position < 0 || position >= m_rows.Count())
        throw ETableError(QStringLiteral("Table %1 has no row %2")
                              .arg(QString::fromLatin1(TableName()))
                              .arg(position));
    return static_cast<const uint8_t *>(m_rows.ItemAt(position));
}

// Only registers the pointer: rows already stored are entered by TIndexTable::AttachTo. The index
// must stay alive while the table still posts, removes or clears.
void TSymbolTable::AttachIndex(memIdxTableObject *index)
{
    if (m_indexCount == int(m_indexes.size()))
        throw ETableError(QStringLiteral("Table %1 has room for no further index")
                              .arg(QString::fromLatin1(TableName())));
    m_indexes[m_indexCount++] = index;
}

uint8_t *TSymbolTable::newRecord(const uint8_t *from) const
{
    auto *record = static_cast<uint8_t *>(TCollection::NewItem(m_layout.rowSize));
    std::memcpy(record, from, size_t(m_layout.rowSize));
    return record;
}

// Appended rows keep the file's order and their own Group, so a later Find depends on the file
// having been in key order.
void TSymbolTable::enterLoadedRow()
{
    if (m_layout.postsLoadedRows)
        Post();
    else
        AppendRow();
}

} // namespace interp
