#pragma once
// The storage engine of a table: it converts between calendar dates and day numbers.
#include <cstdint>

namespace interp {

class databaseEngine
{
public:
    virtual ~databaseEngine() = default;
    virtual void DateToDay(int32_t month, int32_t day, int32_t year, int32_t &dayNumber) const = 0;
    virtual void DayToDate(
        const int32_t &dayNumber, int32_t &month, int32_t &day, int32_t &year) const = 0;
};

// Julian day numbers of the proleptic Gregorian calendar. Divisions round toward minus
// infinity, so dates before the epoch (negative day numbers) convert as exactly as later ones.
class databaseEngineMemory : public databaseEngine
{
public:
    void DateToDay(int32_t month, int32_t day, int32_t year, int32_t &dayNumber) const override;
    void DayToDate(
        const int32_t &dayNumber, int32_t &month, int32_t &day, int32_t &year) const override;
};

} // namespace interp
