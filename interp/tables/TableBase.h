#pragma once
// The table base classes of the interpreter's database: a named table with its engine, the
// in-memory table with a row cursor, and the base of secondary-index tables. The owner of a
// table is whoever holds it; tables are used on the interpreter's thread only.
#include "interp/tables/DatabaseEngine.h"

#include "messaging/core/VmrException.h"

#include <memory>
#include <string>
#include <string_view>

namespace interp {

// Misuse of a table or a table file that cannot be read.
class ETableError : public EVmrException
{
public:
    using EVmrException::EVmrException;
};

// A table file that ended inside a row; the complete rows before it were kept.
class ETableFileShort : public ETableError
{
public:
    using ETableError::ETableError;
};

class TTableBaseObject
{
public:
    static constexpr int maxTableName = 38;

    TTableBaseObject() = default;
    TTableBaseObject(std::string_view name, std::unique_ptr<databaseEngine> engine);
    virtual ~TTableBaseObject() = default;
    TTableBaseObject(const TTableBaseObject &) = delete;
    TTableBaseObject &operator=(const TTableBaseObject &) = delete;

    const std::string &TableName() const { return m_tableName; }
    const databaseEngine *Engine() const { return m_engine.get(); }
    bool EndFlag() const { return m_endFlag; }

    virtual bool AtEnd() const = 0;
    virtual bool AtStart() const = 0;
    virtual void blankNext() = 0;
    virtual void Shift() = 0;
    virtual void Advance() = 0;
    virtual bool ReadRow(int n) = 0;
    virtual void Reset();
    virtual int RowIndex() const = 0;
    virtual void Clear() = 0;
    virtual void UpdateCount() = 0;
    void DateToDay(int32_t month, int32_t day, int32_t year, int32_t &dayNumber) const;
    void DayToDate(const int32_t &dayNumber, int32_t &month, int32_t &day, int32_t &year) const;

protected:
    // The row-window step: the last row sets the end flag; a step beyond it is a fault.
    void markEndAt(int cursor, int count);

private:
    std::string m_tableName;
    std::unique_ptr<databaseEngine> m_engine;
    bool m_endFlag = false;
};

class TMemoryTableObject : public TTableBaseObject
{
public:
    explicit TMemoryTableObject(std::string_view name = {});

    int Cursor() const { return m_cursor; }
    int CachedCount() const { return m_cachedCount; }

    void Reset() override;
    int RowIndex() const override { return m_cursor - 1; }
    bool First();
    bool Last();
    bool Next();
    bool Prior();

protected:
    int m_cursor = 0;
    int m_cachedCount = 0;
};

// A table that indexes the rows of a base table by another key.
class memIdxTableObject : public TMemoryTableObject
{
public:
    using TMemoryTableObject::TMemoryTableObject;
    void blankNext() override { }
    virtual void delIdxEntry(const uint8_t *baseRow) = 0;
    virtual void addIdxEntry(const uint8_t *baseRow) = 0;
};

} // namespace interp
