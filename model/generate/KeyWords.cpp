/*
 * Answers the code templates' keywords with text taken from the open program, the current output
 * and the repetition state. GetValue looks the name up in a table of getters, and the getters for
 * table keywords go through GetTableIndex to agree on which table is meant. Values are worked out
 * at each call, so they follow changes to the program or the selected tab.
 */
#include "model/generate/KeyWords.h"

#include "model/Kzmisc.h"
#include "model/measurements/Output.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzHyperTerp.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/SessionAccess.h"

#include <array>

using kzSession::program;

namespace {

// Entry i of a list, none for an index without entry.
template<class List> auto entry(const List &list, int index) -> decltype(list[0].get())
{
    // The negative test must come before the cast, which would turn -1 into a huge index. The list
    // keeps ownership of what is returned.
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)].get() : nullptr;
}

} // namespace

void TKeyWords::Reset()
{
    RepIndex = 0;
    Duplicating = false;
    OverrideInterval.clear();
    IntervalOverride = false;
    // This also switches RepsEnabled back on.
    SetReps(1);
    SetSource(QString());
    // Fixes the index at the first table; following the outputs page takes a negative index.
    SetTableIndex(0);
}

void TKeyWords::SetReps(int reps)
{
    // A count of zero or less becomes 1.
    Reps = std::max(1, reps);
    RepsEnabled = true;
}

int TKeyWords::GetTableIndex() const
{
    // An explicit index wins over the page. With -1 and tab 2 showing, the result is 2; without a
    // page callback, or when it returns a negative number, it is 0.
    if (TableIndex >= 0)
        return TableIndex;
    return OutputsPageTab ? std::max(0, OutputsPageTab()) : 0;
}

bool TKeyWords::IsKeyWord(const QString &name)
{
    // These names must stay in step with the table in GetValue: a name present only here would
    // count as a keyword but give an empty value.
    static const std::array<const char *, 12> names = {"_ARRAY_ID_", "_TIME_TO_INT_", "_LAPSES_",
        "_TRIGGER_", "_SIZE_", "_INTERVAL_", "_INTERVAL_UNITS_", "_REPS_", "_SOURCE_",
        "_TABLE_NAME_", "_TABLE_NUMBER_", "_TABLE_NUMBER_ADJUSTED_"};
    for (const char *keyWord : names) {
        if (name.compare(QLatin1String(keyWord), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString TKeyWords::GetValue(const QString &name) const
{
    using TGetter = QString (TKeyWords::*)() const;
    // The table number has no getter in this table because GetTableIndex returns an int, not a
    // QString; the null entry is turned into text in the loop below. For index 2 it gives "2", and
    // the adjusted keyword gives "3".
    static const std::array<std::pair<const char *, TGetter>, 12> values = {{
        {"_ARRAY_ID_", &TKeyWords::GetArrayId},
        {"_TIME_TO_INT_", &TKeyWords::GetTimeToInt},
        {"_LAPSES_", &TKeyWords::GetLapses},
        {"_TRIGGER_", &TKeyWords::GetTrigger},
        {"_SIZE_", &TKeyWords::GetSize},
        {"_INTERVAL_", &TKeyWords::GetInterval},
        {"_INTERVAL_UNITS_", &TKeyWords::GetIntervalUnits},
        {"_REPS_", &TKeyWords::GetReps},
        {"_SOURCE_", &TKeyWords::GetSourceValue},
        {"_TABLE_NAME_", &TKeyWords::GetTableName},
        {"_TABLE_NUMBER_", nullptr},
        {"_TABLE_NUMBER_ADJUSTED_", &TKeyWords::GetTableNumberAdjusted},
    }};
    for (const auto &[keyWord, getter] : values) {
        if (name.compare(QLatin1String(keyWord), Qt::CaseInsensitive) != 0)
            continue;
        return getter ? (this->*getter)() : QString::number(GetTableIndex());
    }
    return {};
}

QString TKeyWords::GetArrayId() const
{
    // An index past the end gives an empty string.
    return program() ? program()->ArrayIDs.value(GetTableIndex()) : QString();
}

QString TKeyWords::GetSize() const
{
    const TKzSession &session = TKzSession::Instance();
    // Record counts apply to table-driven and Tarbasic dataloggers; others get "0", as does a
    // table without an entry.
    if (!program() || !(session.LoggerIsTableDriven() || session.LoggerSupportsTarbasic()))
        return QStringLiteral("0");
    const TAdvancedOutput *advanced = entry(program()->AdvancedOutputs, GetTableIndex());
    return advanced ? QString::number(advanced->Ad_RecordCount) : QStringLiteral("0");
}

QString TKeyWords::GetTrigger() const
{
    if (!program())
        return {};
    const auto *table = entry(program()->TarbasicProgram.DataTables, GetTableIndex());
    return table ? table->GetTriggerText() : QString();
}

QString TKeyWords::GetLapses() const
{
    if (!program())
        return {};
    const auto *interval = entry(program()->TarbasicProgram.DataIntervals, GetTableIndex());
    return interval ? interval->GetLapsesText() : QString();
}

QString TKeyWords::GetInterval() const
{
    // The override comes before the program test, so it holds even with no program open. It is
    // returned as it stands, even when empty, while a stored rate is put in upper case.
    if (IntervalOverride)
        return OverrideInterval;
    return program() ? program()->StorageRates.value(GetTableIndex()).toUpper() : QString();
}

QString TKeyWords::GetIntervalUnits() const
{
    if (!program())
        return {};
    // Tarbasic programs keep their units in the data interval, where they are converted to the
    // long name; for other dataloggers the text of the storage units is used.
    if (TKzSession::Instance().LoggerSupportsTarbasic()) {
        const auto *interval = entry(program()->TarbasicProgram.DataIntervals, GetTableIndex());
        return interval ? Kzmisc::UnitsLongName(interval->Units) : QString();
    }
    return program()->StorageUnits.value(GetTableIndex()).toUpper();
}

QString TKeyWords::GetSourceValue() const
{
    TKzSession &session = TKzSession::Instance();
    // The source depends on the output the interpreter is working on, not on the Source field, and
    // is empty between outputs.
    const TOutput *output = session.Interpreter().CurrentOutput;
    if (!output)
        return {};
    // Tarbasic code refers to a measurement by name; other dataloggers get its number from InLocs,
    // or the name when there is no InLocs.
    if (session.LoggerSupportsTarbasic() || !session.InLocs)
        return output->Measurement;
    return QString::number(session.InLocs->NumberOf(output->Measurement));
}

QString TKeyWords::GetTableName() const
{
    const TKzSession &session = TKzSession::Instance();
    if (!program() || session.LoggerIsArrayBased())
        return {};
    if (session.LoggerSupportsTarbasic()) {
        const auto *table = entry(program()->TarbasicProgram.DataTables, GetTableIndex());
        return table ? table->TableName : QString();
    }
    // For a datalogger that is neither array-based nor Tarbasic, the table's name is held in the
    // array id list.
    return program()->ArrayIDs.value(GetTableIndex());
}

QString TKeyWords::GetTimeToInt() const
{
    if (!program())
        return {};
    // Unlike the size keyword, a table without an entry gives an empty string here, not "0".
    const TAdvancedOutput *advanced = entry(program()->AdvancedOutputs, GetTableIndex());
    return advanced ? QString::number(advanced->Ad_TimeValue) : QString();
}
