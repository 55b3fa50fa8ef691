#pragma once
// The interpreter's types and the members of its RECORD and CLASS types, with the secondary
// indexes that find a type by token code or name and a member by name. An index entry points
// at the record its base table holds; the base keeps its indexes in step on every post,
// remove and clear.
#include "interp/tables/SymbolTable.h"

#include <array>

namespace interp {

class TTYPES : public TSymbolTable
{
public:
    static constexpr WordField TypeId {4};
    static constexpr TextField TypeName {6, 30};
    static constexpr WordField TypeSize {38};
    static constexpr ByteField IsStructured {40};
    static constexpr Int32Field MemberCount {44};
    static constexpr ByteField IsClass {48};
    static constexpr WordField TokenCode {62};
    static constexpr ByteField IsUserType {64};
    // Handlers a host may register for its CLASS types: code and object handles each.
    static constexpr HandleField CreateCallbackCode {72};
    static constexpr HandleField CreateCallbackObject {76};
    static constexpr HandleField ReleaseCallbackCode {80};
    static constexpr HandleField ReleaseCallbackObject {84};
    static const TRowLayout layout;

    TTYPES()
        : TSymbolTable(layout)
    {
    }
    bool FindType(uint16_t typeId);
    void PostType(uint16_t typeId);
    bool RemoveType(uint16_t typeId);
};

// Enters the built-in types, from POINTER to BOOL, with their sizes and token codes.
void PostBuiltInTypes(TTYPES &types);

class TTYPEMEMBERS : public TSymbolTable
{
public:
    static constexpr WordField OwnerType {4};
    static constexpr ByteField MemberKind {6};
    static constexpr Int32Field MemberNo {8};
    static constexpr ByteField IsKey {12};
    static constexpr ByteField MemberFlags {13};
    static constexpr TextField MemberName {14, 30};
    static constexpr WordField MemberType {46};
    static constexpr Int32Field MemberOffset {48};
    static const TRowLayout layout;

    TTYPEMEMBERS()
        : TSymbolTable(layout)
    {
    }
    bool FindMember(uint16_t ownerType, uint8_t memberKind, int32_t memberNo);
    // A member's stored name: its owner's type id in decimal, then the name, cut to 30.
    static std::string QualifiedName(uint16_t ownerType, std::string_view name);
};

// A secondary index over one field of a base table's rows.
class TIndexTable : public memIdxTableObject
{
public:
    ~TIndexTable() override;

    // Makes this the index of the base and enters every row the base already holds.
    void AttachTo(TSymbolTable &base);
    void addIdxEntry(const uint8_t *baseRow) override;
    void delIdxEntry(const uint8_t *baseRow) override;
    // Finds the entry with the key in Entry; Row then holds a copy of its base row.
    bool Seek();

    // Copies of base rows: of the entry found or read, and the row window's neighbours.
    TRowView Row() const { return TRowView(m_rows[1].get()); }
    TRowView PrevRow() const { return TRowView(m_rows[0].get()); }
    TRowView NextRow() const { return TRowView(m_rows[2].get()); }
    int RowCount();

    bool AtEnd() const override;
    bool AtStart() const override { return m_cursor < 1; }
    void Shift() override;
    void Advance() override;
    bool ReadRow(int n) override;
    void Clear() override;
    void UpdateCount() override;

protected:
    explicit TIndexTable(KeyPart indexed);
    // The key of the current entry, filled by the finders before Seek.
    TRowView EntryKey() { return TRowView(m_entries[1].Key); }

private:
    struct TEntry
    {
        uint8_t Key[32];
        const uint8_t *BaseRow;
    };
    class TEntries : public wtCollection
    {
    public:
        explicit TEntries(KeyPart key);
        int CompareKeys(const void *key1, const void *key2) const override;

    private:
        KeyPart m_key;
    };

    void makeEntry(const uint8_t *baseRow, TEntry &entry) const;
    // Loads the entry at a position and a copy of its base row into one slot of the window.
    void load(int position, int slot);

    KeyPart m_indexed;
    TEntries m_entryRows;
    TSymbolTable *m_base = nullptr;
    std::array<TEntry, 3> m_entries {};
    std::array<std::unique_ptr<uint8_t[]>, 3> m_rows;
};

class TTOKINDEX : public TIndexTable
{
public:
    TTOKINDEX()
        : TIndexTable(TTYPES::TokenCode)
    {
    }
    bool FindToken(uint16_t tokenCode);
};

class TNameIndex : public TIndexTable
{
public:
    bool FindName(std::string_view name);

protected:
    using TIndexTable::TIndexTable;
};

class TNAMEINDEX : public TNameIndex
{
public:
    TNAMEINDEX()
        : TNameIndex(TTYPES::TypeName)
    {
    }
};

class TMEMBERNAME : public TNameIndex
{
public:
    TMEMBERNAME()
        : TNameIndex(TTYPEMEMBERS::MemberName)
    {
    }
};

} // namespace interp
