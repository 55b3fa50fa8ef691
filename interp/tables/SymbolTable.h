#pragma once
// The one pattern of every symbol table: fixed-size rows in key order, found by binary search,
// with the caller's row buffer `Row`, the row window (`PrevRow`, `Row`, `NextRow`), the
// internal `WorkRow`, table files of raw rows, and up to two attached secondary indexes.
// A table differs from the others only by its row layout.
#include "interp/engine/TerpCollection.h"
#include "interp/tables/RowLayout.h"
#include "interp/tables/TableBase.h"

#include <QString>
#include <array>

class QIODevice;

namespace interp {

// A table's rows start with room for this many and grow by this many at a time.
inline constexpr int initialRows = 50;
inline constexpr int rowGrowth = 10;

struct TRowLayout
{
    int rowSize;
    // Compares two rows by the table's key parts.
    int (*compareKeys)(const uint8_t *, const uint8_t *);
    // Tells whether a row read from outside is safe to keep (its texts fit their fields).
    bool (*fits)(const uint8_t *);
    // Rows read from a file are posted (sorted, replaced by key, indexed) instead of appended.
    bool postsLoadedRows = false;
};

// What reading a table file came to. A short file kept its whole rows; a refused one (too
// large, or a row whose texts overrun their fields) changed nothing.
struct TLoadResult
{
    enum Outcome { Complete, Short, Refused };
    Outcome outcome;
    int rows;
    QString message;
};

class TSymbolTable : public TMemoryTableObject
{
public:
    // A table file holds at most this many rows; a larger one is refused unread.
    static constexpr int maxFileRows = 1 << 20;

    explicit TSymbolTable(const TRowLayout &layout, std::string_view name = {});
    ~TSymbolTable() override;

    TRowView Row() const { return TRowView(m_row); }
    TRowView PrevRow() const { return TRowView(m_prevRow); }
    TRowView NextRow() const { return TRowView(m_nextRow); }
    TRowView WorkRow() const { return TRowView(m_workRow); }

    void GetRow(uint8_t *record) const;
    void SetRow(const uint8_t *record);
    bool Find();
    void Post();
    bool Remove();
    int RowCount();
    // Appends a copy of WorkRow behind the last row, unsorted; answers its position.
    int AppendRow();
    // Overwrites the row before the cursor with Row, without re-sorting.
    void UpdateRow();

    // Appends the rows of a table file (posts them, for the tables whose layout says so).
    // A file that ends inside a row keeps the complete rows and then raises ETableFileShort;
    // an oversized file or a row whose texts overrun their fields is refused unread
    // (ETableError).
    void LoadFromFile(const QString &fileName);
    // The same from an open device, answering instead of raising for what it holds.
    TLoadResult LoadFromDevice(QIODevice &device);
    // Writes the rows in key order, replacing the file only once all are written.
    void SaveToFile(const QString &fileName);
    void WriteRow(QIODevice &device) const;
    // Reads one row into Row and posts it.
    void ReadRowFrom(QIODevice &device);

    bool AtEnd() const override;
    bool AtStart() const override { return m_cursor < 1; }
    void blankNext() override;
    void Shift() override;
    void Advance() override;
    bool ReadRow(int n) override;
    void Clear() override;
    void UpdateCount() override;
    int RowSize() const { return m_layout.rowSize; }

    // The stored record at a position, for the indexes that point into it.
    const uint8_t *StoredRow(int position) const;
    void AttachIndex(memIdxTableObject *index);

private:
    class TRows : public wtCollection
    {
    public:
        explicit TRows(const TRowLayout &layout);
        int CompareKeys(const void *key1, const void *key2) const override;

    private:
        const TRowLayout &m_layout;
    };

    uint8_t *newRecord(const uint8_t *from) const;
    void enterLoadedRow();

    const TRowLayout &m_layout;
    TRows m_rows;
    std::unique_ptr<uint8_t[]> m_buffers;
    uint8_t *m_row;
    uint8_t *m_prevRow;
    uint8_t *m_nextRow;
    uint8_t *m_workRow;
    std::array<memIdxTableObject *, 2> m_indexes {};
    int m_indexCount = 0;
};

} // namespace interp
