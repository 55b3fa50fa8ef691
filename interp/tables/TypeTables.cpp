/*
 * Defines the keys of the type and member tables, enters the built-in types and implements the
 * secondary index used over both. An index entry pairs a copy of the key bytes with a pointer to
 * the base record, and the entries are searched by that key. The base table reports its changes
 * through addIdxEntry and delIdxEntry once AttachTo has linked the two, so AttachTo comes before
 * any search. A finder writes its key into the middle slot, and Seek replaces that slot with the
 * entry and row found.
 */
#include "interp/tables/TypeTables.h"

#include <algorithm>
#include <cstring>

namespace interp {

namespace {

// Index entries compare their key bytes as the indexed field of the base row.
KeyPart entryKeyOf(KeyPart indexed)
{
    // makeEntry copies the key to the front of the entry, so comparisons must look at offset 0 and
    // not at the field's place in the base row.
    KeyPart key = indexed;
    key.offset = 0;
    return key;
}

// A text takes one byte more than its capacity: 30 gives 31, which fits the 32-byte Key. Other
// kinds are copied as 2 bytes, which suits the word field TokenCode.
int keyBytes(KeyPart part)
{
    return part.kind == KeyPart::Text ? part.capacity + 1 : 2;
}

} // namespace

// The final true sends loaded rows through Post, which also enters them in the attached indexes.
const TRowLayout TTYPES::layout {88,
    [](const uint8_t *a, const uint8_t *b) {
        return compareRows(a, b, {Group, TypeId});
    },
    [](const uint8_t *row) { return textsFit(row, {TypeName}); }, true};

bool TTYPES::FindType(uint16_t typeId)
{
    Row().set(TypeId, typeId);
    return Find();
}

void TTYPES::PostType(uint16_t typeId)
{
    Row().set(TypeId, typeId);
    Post();
}

bool TTYPES::RemoveType(uint16_t typeId)
{
    Row().set(TypeId, typeId);
    return Remove();
}

void PostBuiltInTypes(TTYPES &types)
{
    struct TBuiltIn
    {
        uint16_t typeId;
        const char *name;
        uint16_t size;
        uint16_t token;
    };
    // STRING is entered with 255, its characters alone, while ty::stringStorage is 256 because it
    // counts the length too.
    static constexpr TBuiltIn builtIns[] = {{1, "POINTER", 4, 81}, {2, "STRING", 255, 52},
        {3, "PCHAR", 4, 53}, {5, "REAL", 8, 45}, {8, "INTEGER", 4, 43}, {9, "WORD", 2, 46},
        {10, "BYTE", 1, 44}, {11, "LONGINT", 4, 42}, {12, "CHAR", 1, 80}, {13, "BOOLEAN", 1, 57},
        {14, "TEXT", 460, 71}, {16, "BOOL", 2, 88}};
    for (const TBuiltIn &type : builtIns) {
        // Row may still hold an earlier type, so it is cleared to keep the fields not set here at
        // zero.
        std::memset(types.Row().data(), 0, size_t(types.RowSize()));
        types.Row().set(TTYPES::TypeName, type.name);
        types.Row().set(TTYPES::TypeSize, type.size);
        types.Row().set(TTYPES::TokenCode, type.token);
        types.PostType(type.typeId);
    }
}

const TRowLayout TTYPEMEMBERS::layout {52,
    [](const uint8_t *a, const uint8_t *b) {
        return compareRows(a, b, {Group, OwnerType, MemberKind, MemberNo});
    },
    [](const uint8_t *row) { return textsFit(row, {MemberName}); }, true};

bool TTYPEMEMBERS::FindMember(uint16_t ownerType, uint8_t memberKind, int32_t memberNo)
{
    Row().set(OwnerType, ownerType);
    Row().set(MemberKind, memberKind);
    Row().set(MemberNo, memberNo);
    return Find();
}

// Owner 101 and the name COUNT give 101COUNT; those three digits leave 27 characters for the name.
std::string TTYPEMEMBERS::QualifiedName(uint16_t ownerType, std::string_view name)
{
    std::string qualified = std::to_string(ownerType);
    qualified += name;
    return std::string(cutTo(qualified, MemberName.capacity));
}

TIndexTable::TEntries::TEntries(KeyPart key)
    : wtCollection(50, 10)
    , m_key(key)
{
}

int TIndexTable::TEntries::CompareKeys(const void *key1, const void *key2) const
{
    return compareRows(
        static_cast<const uint8_t *>(key1), static_cast<const uint8_t *>(key2), {m_key});
}

TIndexTable::TIndexTable(KeyPart indexed)
    : m_indexed(indexed)
    , m_entryRows(entryKeyOf(indexed))
{
}

TIndexTable::~TIndexTable() = default;

void TIndexTable::AttachTo(TSymbolTable &base)
{
    m_base = &base;
    // The window buffers can only be made here, since their size is the base table's row size.
    for (auto &row : m_rows)
        row.reset(new uint8_t[size_t(base.RowSize())]());
    base.AttachIndex(this);
    const int count = base.RowCount();
    for (int i = 0; i < count; ++i)
        addIdxEntry(base.StoredRow(i));
}

void TIndexTable::makeEntry(const uint8_t *baseRow, TEntry &entry) const
{
    std::memset(entry.Key, 0, sizeof entry.Key);
    std::memcpy(entry.Key, baseRow + m_indexed.offset, size_t(keyBytes(m_indexed)));
    entry.BaseRow = baseRow;
}

void TIndexTable::addIdxEntry(const uint8_t *baseRow)
{
    TEntry entry;
    makeEntry(baseRow, entry);
    int position = 0;
    // An index holds one entry per key: a later row with an equal key takes the entry over.
    if (m_entryRows.FindKey(&entry, position)) {
        std::memcpy(m_entryRows.ItemAt(position), &entry, sizeof entry);
        return;
    }
    void *stored = TCollection::NewItem(sizeof entry);
    std::memcpy(stored, &entry, sizeof entry);
    m_entryRows.InsertAt(position, stored);
}

void TIndexTable::delIdxEntry(const uint8_t *baseRow)
{
    TEntry entry;
    makeEntry(baseRow, entry);
    int position = 0;
    if (m_entryRows.FindKey(&entry, position))
        m_entryRows.DisposeAt(position);
}

// On a miss the slot keeps the sought key, and Row keeps its former contents.
bool TIndexTable::Seek()
{
    int position = 0;
    if (!m_entryRows.FindKey(&m_entries[1], position))
        return false;
    load(position, 1);
    return true;
}

int TIndexTable::RowCount()
{
    UpdateCount();
    return m_cachedCount;
}

bool TIndexTable::AtEnd() const
{
    return m_cursor >= m_entryRows.Count();
}

void TIndexTable::Shift()
{
    std::rotate(m_entries.begin(), m_entries.begin() + 1, m_entries.end());
    std::rotate(m_rows.begin(), m_rows.begin() + 1, m_rows.end());
}

void TIndexTable::Advance()
{
    Shift();
    ++m_cursor;
    markEndAt(m_cursor, RowCount());
    load(m_cursor - 1, 2);
}

bool TIndexTable::ReadRow(int n)
{
    if (n < 0 || n >= RowCount())
        return false;
    load(n, 1);
    return true;
}

void TIndexTable::Clear()
{
    m_entryRows.DisposeAll();
}

void TIndexTable::UpdateCount()
{
    m_cachedCount = m_entryRows.Count();
}

void TIndexTable::load(int position, int slot)
{
    if (position < 0 || position >= m_entryRows.Count())
        throw ETableError(QStringLiteral("Index %1 has no entry %2")
                              .arg(QString::fromLatin1(TableName()))
                              .arg(position));
    std::memcpy(&m_entries[size_t(slot)], m_entryRows.ItemAt(position), sizeof(TEntry));
    // Following BaseRow relies on the base table leaving each record at its address. The slot gets
    // a copy, so later changes to the record show only after another load.
    std::memcpy(
        m_rows[size_t(slot)].get(), m_entries[size_t(slot)].BaseRow, size_t(m_base->RowSize()));
}

bool TTOKINDEX::FindToken(uint16_t tokenCode)
{
    EntryKey().set(WordField {0}, tokenCode);
    return Seek();
}

bool TNameIndex::FindName(std::string_view name)
{
    // The key lies at the front of the entry, and 30 has to match the capacity of the indexed name
    // fields.
    EntryKey().set(TextField {0, 30}, name);
    return Seek();
}

} // namespace interp
