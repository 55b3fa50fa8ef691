/*
 * Holds what the tables share: a name, a date engine, an end flag and, for in-memory tables, a
 * cursor. First, Last, Next and Prior leave the cursor on the row they read, whereas a windowed
 * walk leaves it one past the row just loaded. Reset must precede a new windowed walk, since
 * nothing else clears the end flag.
 */
#include "interp/tables/TableBase.h"

#include "interp/tables/RowLayout.h"

namespace interp {

TTableBaseObject::TTableBaseObject(std::string_view name, std::unique_ptr<databaseEngine> engine)
    : m_tableName(cutTo(name, maxTableName))
    , m_engine(std::move(engine))
{
}

void TTableBaseObject::Reset()
{
    m_endFlag = false;
}

void TTableBaseObject::DateToDay(int32_t month, int32_t day, int32_t year, int32_t &dayNumber) const
{
    if (m_engine)
        m_engine->DateToDay(month, day, year, dayNumber);
}

void TTableBaseObject::DayToDate(
    const int32_t &dayNumber, int32_t &month, int32_t &day, int32_t &year) const
{
    if (m_engine)
        m_engine->DayToDate(dayNumber, month, day, year);
}

// With 3 rows, cursor 3 sets the flag and cursor 4 raises.
void TTableBaseObject::markEndAt(int cursor, int count)
{
    if (cursor < count)
        return;
    if (m_endFlag)
        throw ETableError(QStringLiteral("Table %1 was walked beyond its last row")
                              .arg(QString::fromLatin1(m_tableName)));
    m_endFlag = true;
}

TMemoryTableObject::TMemoryTableObject(std::string_view name)
    : TTableBaseObject(name, std::make_unique<databaseEngineMemory>())
{
}

void TMemoryTableObject::Reset()
{
    TTableBaseObject::Reset();
    m_cursor = 0;
}

bool TMemoryTableObject::First()
{
    Reset();
    return ReadRow(m_cursor);
}

bool TMemoryTableObject::Last()
{
    UpdateCount();
    if (m_cachedCount == 0)
        return false;
    m_cursor = m_cachedCount - 1;
    return ReadRow(m_cursor);
}

// The cursor moves even when no row is there: a failed Next at the end leaves it at the count, and
// Prior then reads the last row again.
bool TMemoryTableObject::Next()
{
    ++m_cursor;
    return ReadRow(m_cursor);
}

bool TMemoryTableObject::Prior()
{
    --m_cursor;
    return ReadRow(m_cursor);
}

} // namespace interp
