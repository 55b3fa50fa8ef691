#pragma once
// The rows of a script TABLE variable: records of one record type, kept in the order of the
// type's KEY fields, one row per key, and saved to and loaded from table files. A record type
// without KEY fields keeps every row, in the order written.
//
// The record's fields and key parts are rows of the table's own field table ("TF") and key
// table ("TK"), numbered from 1 in the order they were added.
//
// Table file, integers 4-byte little-endian: a header (tag, record size, field count, row
// count); per field its name (a length byte and 40 characters), offset, size and type id, then
// as many zero bytes as its size; then the rows, each record size bytes, in key order.
#include "interp/engine/TerpCollection.h"
#include "interp/tables/FieldTables.h"

#include <QString>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

namespace interp {

class TTYPES;

class TDynaTable
{
public:
    static constexpr int maxFieldName = 40;
    // A STRING field is its length byte and at most this many characters.
    static constexpr int maxStringField = 254;
    static constexpr int32_t maxRecordSize = 1 << 20;
    static constexpr int32_t maxFileRows = 1 << 20;

    TDynaTable();
    ~TDynaTable();
    TDynaTable(const TDynaTable &) = delete;
    TDynaTable &operator=(const TDynaTable &) = delete;

    void SetTypes(TTYPES &types) { m_types = &types; }
    // Appends a field of the type (its size taken from the types table).
    void AddField(std::string_view name, uint16_t typeId, bool isKey);
    // Makes room for the current row once every field is added.
    void AllocateBuffers();

    int32_t RecordSize() const { return m_recordSize; }
    int32_t FieldCount() const { return m_fieldCount; }
    int32_t KeyCount() const { return m_keyCount; }
    int32_t FileTag() const { return 0; }
    TTABLEFLDS &Fields() { return m_fields; }
    TTABLEKEYS &Keys() { return m_keys; }

    // The current record: the key to look for, or the row found, read or written last.
    uint8_t *Row() { return m_row.data(); }
    // Looks for the key held in Row; Row then holds the stored row.
    bool Find();
    // Stores Row: in key order, or over the row with an equal key.
    void Post();
    // Removes the row whose key equals Row's.
    bool Remove();
    int RowCount() const { return m_rows.Count(); }
    // Copies the row at the 0-based position into Row.
    bool ReadRow(int position);
    void Clear() { m_rows.DisposeAll(); }

    // Both raise EInOutError for a file that cannot be written or read; a load keeps the rows
    // read before the fault.
    bool SaveTable(const QString &fileName);
    bool LoadTable(const QString &fileName);
    // The same from an open device; the name is what errors call it.
    bool LoadFrom(QIODevice &device, const QString &name);

private:
    // A field as the field table holds it.
    struct TField
    {
        std::string_view name;
        int32_t offset;
        int32_t size;
        uint16_t type;
    };
    class TRows : public wtCollection
    {
    public:
        explicit TRows(const TDynaTable &table);
        int CompareKeys(const void *key1, const void *key2) const override;

    private:
        const TDynaTable &m_table;
    };
    struct TStoredField;

    // Reads the stored rows in place: keys are compared on every step of every search, and the
    // tables' Find would move their Row buffers from inside a comparison.
    TField field(int32_t fieldNo) const;
    int32_t keyFieldNo(int32_t keyPartNo) const;
    int compareKeys(const uint8_t *a, const uint8_t *b) const;
    // Cuts stored STRING lengths that overrun their field.
    void boundTexts(uint8_t *row) const;
    // Copies a whole record. A table without fields has an empty row, whose bytes are no
    // pointer memcpy may take.
    void copyRecord(void *to, const void *from) const;
    void loadRows(QIODevice &device, const QString &name, int32_t count, int32_t storedSize,
        const std::vector<TStoredField> *stored);

    TTYPES *m_types = nullptr;
    TTABLEFLDS m_fields {"TF"};
    TTABLEKEYS m_keys {"TK"};
    int32_t m_fieldCount = 0;
    int32_t m_keyCount = 0;
    int32_t m_recordSize = 0;
    std::vector<uint8_t> m_row;
    TRows m_rows;
};

} // namespace interp
