/*
 * Gives scripts the date, the time and conversions between calendar dates and day numbers.
 * RegisterProcs hands over a generator, and Routines pairs each Pascal declaration with the
 * function that serves it; values pass through TProcParms by position, counted from 1 in the order
 * the declaration names them. Reading goes through m_clock, an attempt to set anything ends in
 * ERunTimeError, and the calendar arithmetic is left to the database engine.
 */
#include "interp/lib/values/DateLibrary.h"

#include "interp/lib/PlugInSupport.h"
#include "interp/lib/RunTimeError.h"
#include "interp/tables/DatabaseEngine.h"

namespace interp {

namespace {

// Other programs and the datalogger connection rely on the machine's clock: a script is not
// allowed to move it.
void refuseClockChange(const char *routine)
{
    throw ERunTimeError(
        QStringLiteral("%1: scripts cannot set the system clock").arg(QLatin1String(routine)));
}

} // namespace

// An empty std::function throws when called, so the constructor puts the system clock in its place
// and the routines can call m_clock without a test.
TDateLibrary::TDateLibrary(TClock clock)
    : m_clock(clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); })
{
}

void TDateLibrary::RegisterProcs()
{
    // Both this lambda and the routines it returns hold the bare this pointer, so the library has
    // to outlive their use by the engine.
    m_routines.Register(*ScriptEngine, [this] { return Routines(); });
}

THostRoutines TDateLibrary::Routines()
{
    return {
        {"procedure GetDate(var year : word; var month : word; var day : word; var dayOfWeek : "
         "word)",
            [this](TProcParms &parms) {
                // One reading serves all four results; separate readings could straddle midnight
                // and mix two days. For the weekday, Qt's Monday 1 becomes 1 % 7 + 1 = 2, and its
                // Sunday 7 becomes 0 + 1 = 1.
                const QDate today = m_clock().date();
                parms.GetParameter(1).SetAsWord(uint16_t(today.year()));
                parms.GetParameter(2).SetAsWord(uint16_t(today.month()));
                parms.GetParameter(3).SetAsWord(uint16_t(today.day()));
                // Sunday is the first day of the week here, the last in Qt's count.
                parms.GetParameter(4).SetAsWord(uint16_t(today.dayOfWeek() % 7 + 1));
            }},
        {"procedure SetDate(year : word; month : word; day : word)",
            [](TProcParms &) { refuseClockChange("SetDate"); }},
        {"procedure GetTime(var hour : word; var minute : word; var second : 100; var sec100 : "
         "word)",
            [this](TProcParms &parms) {
                const QTime now = m_clock().time();
                parms.GetParameter(1).SetAsWord(uint16_t(now.hour()));
                parms.GetParameter(2).SetAsWord(uint16_t(now.minute()));
                parms.GetParameter(3).SetAsWord(uint16_t(now.second()));
                parms.GetParameter(4).SetAsWord(uint16_t(now.msec()));
            }},
        {"procedure SetTime(hour : word; minute : word; second : 100; sec100 : word)",
            [](TProcParms &) { refuseClockChange("SetTime"); }},
        {"function GregToJul(month : word; day : word; year : word) : longint",
            [](TProcParms &parms) {
                int32_t day = 0;
                databaseEngineMemory().DateToDay(parms.GetParameter(1).GetAsWord(),
                    parms.GetParameter(2).GetAsWord(), parms.GetParameter(3).GetAsWord(), day);
                parms.Result().SetAsLongint(day);
            }},
        {"procedure JulToGreg(jul : longint; var month : word; var day : word; var year : word)",
            [](TProcParms &parms) {
                int32_t month = 0;
                int32_t day = 0;
                int32_t year = 0;
                databaseEngineMemory().DayToDate(
                    parms.GetParameter(1).GetAsLongint(), month, day, year);
                // The engine fills 32-bit locals, which are narrowed only here because the
                // script's parameters are 16-bit words.
                parms.GetParameter(2).SetAsWord(uint16_t(month));
                parms.GetParameter(3).SetAsWord(uint16_t(day));
                parms.GetParameter(4).SetAsWord(uint16_t(year));
            }},
    };
}

} // namespace interp
