/*
 * Answers the script routines that read the model: the storage settings of the output tables, the
 * datalogger, and the attributes of sensors. Each routine takes its arguments from parms and puts
 * its answer there. Most table routines pass a selector number to AdvancedOutputText, which checks
 * the table number, sets or clears the status and turns the setting into text; CheckStatus then
 * acts on that status. Routines without a table argument use the table index in the session's key
 * words, so that index has to be set before the script asks. The Retrieve routines that take a
 * handle check it first and give a zero, false or empty answer when no attribute has it.
 */
#include "model/scriptapi/ScriptApiQueries.h"

#include "interp/lib/values/FileUt32.h"
#include "model/Kzcomma.h"
#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/devices/DeviceModel.h"
#include "model/measurements/EditableAttribute.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzPlugin.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/ScriptApi.h"
#include "model/scriptapi/ScriptApiCall.h"
#include "model/scriptapi/SessionAccess.h"

using kzSession::program;
using kzSession::session;
using kzSession::terp;

namespace {

// Fields count from 1 and the split list from 0. With "5,Flag 3,=,1" field 2 reads index 1, "Flag
// 3". A description with too few fields gives an empty text, because value() accepts an index past
// the end.
QString eventField(const TAdvancedOutput &table, int field)
{
    return table.Ad_EventDescription.split(QLatin1Char(',')).value(field - 1);
}

// "Flag 3" as the program writes a flag: "Flag(3)"; a measurement name stays as it is.
QString flagForm(const QString &field)
{
    // "Flag 3" loses its space to become "Flag3", gets the bracket at index 0 + 4, "Flag(3", and
    // is then closed. The spaces must go first, or the bracket would stand before a space. The
    // test is case-sensitive, so "flag 3" passes unchanged.
    QString text = field;
    if (!text.contains(QLatin1String("Flag")))
        return text;
    text.remove(QLatin1Char(' '));
    text.insert(text.indexOf(QLatin1String("Flag")) + 4, QLatin1Char('('));
    return text + QLatin1Char(')');
}

// currentTableSays compares against this spelling of yes, so the two have to change together.
QString trueText(bool value)
{
    return QLatin1String(value ? "TRUE" : "FALSE");
}

// Selectors 1 to 9 read the table whatever table options the datalogger has; those from 10 on fall
// back to a fixed answer without them. The caller must have a program, because selector 10 reads
// it without a test; a table found by tableOf guarantees that.
QString selectorText(int selector, const TAdvancedOutput &table)
{
    const bool options = kzPlugin::HasTableOptions();
    // The event switch already includes the options test, so the trigger selectors need only this
    // one.
    const bool event = options && table.Ad_Event;
    const auto number = [](int value) { return QString::number(value); };
    // Both texts are worked out before the choice is made, so the event fields are split even when
    // the table has no event; that gives empty texts at worst.
    const auto optional = [](bool given, const QString &text, const char *otherwise) {
        return given ? text : QLatin1String(otherwise);
    };
    switch (selector) {
    case 1:
        return number(table.Ad_TimeValue);
    case 2:
        return table.Ad_TimeUnits;
    case 3:
        return number(table.Ad_TimeInterval);
    case 4:
        return number(table.Ad_FlagOrPortIndex);
    case 5:
        return QLatin1String(table.Ad_HighLow != 0 ? "high" : "low");
    case 6:
        // A comparison with no location chosen yet falls back to the first input location; without
        // a location list the name stays empty.
        if (table.Ad_InLocName.isEmpty() && session().InLocs)
            return session().InLocs->NameOf(1);
        return table.Ad_InLocName;
    case 7:
        return table.Ad_Condition;
    case 8:
        // Five decimals, always in fixed notation: 2.5 gives "2.50000".
        return QString::number(table.Ad_InLocValue, 'f', 5).remove(QLatin1Char(' '));
    case 9:
        // The count is written as a real number, so 100 records give "100.0" on a table-driven
        // datalogger.
        return session().LoggerIsTableDriven() ? number(table.Ad_RecordCount) + QLatin1String(".0")
                                               : QStringLiteral("0.0");
    case 10:
        if (!options)
            return QStringLiteral("0");
        // 2 needs both an advanced program and behavior 1; every other table on a datalogger with
        // options gives 1, which leaves 0 to mean no options.
        return QLatin1String(program()->Advanced && table.Ad_TableBehavior == 1 ? "2" : "1");
    case 11:
        // The flag number doubles as the switch: above 0 means on, and selector 13 gives the
        // number itself. Selectors 12 and 14 pair up the same way.
        return trueText(options && table.Ad_FileMark > 0);
    case 12:
        return trueText(options && table.Ad_TableFlag > 0);
    case 13:
        return optional(options && table.Ad_FileMark > 0, number(table.Ad_FileMark), "0");
    case 14:
        return optional(options && table.Ad_TableFlag > 0, number(table.Ad_TableFlag), "0");
    case 15:
        return trueText(event);
    case 16:
        return optional(event, eventField(table, 1), "0");
    case 17:
        return optional(event, flagForm(eventField(table, 2)), "");
    case 18:
        return optional(event, eventField(table, 3), "");
    case 19:
        return optional(event, eventField(table, 4), "0");
    case 20:
        // The description does not keep its fields in selector order: the stop switch is field 9,
        // the count after the trigger field 8, and the stop condition fields 5 to 7. The switch
        // must be exactly "1"; a space beside it would read as off.
        return trueText(event && eventField(table, 9) == QLatin1String("1"));
    case 21:
        return optional(event, eventField(table, 8), "0");
    case 22:
        return optional(event, flagForm(eventField(table, 5)), "");
    case 23:
        return optional(event, eventField(table, 6), "");
    case 24:
        return optional(event, eventField(table, 7), "0");
    case 25:
        return optional(options, number(table.Ad_PCCardRecordCount), "0");
    case 26:
        return trueText(options && table.Ad_UsePCCard);
    default:
        return {};
    }
}

// The number of the table the output-table script generates, from 1.
QString currentTableNumber()
{
    return QString::number(session().KeyWords.GetTableIndex() + 1);
}

// The advanced settings of the table whose number is given as text; none, with status 82, for a
// table the program does not have. Any other clears the status.
const TAdvancedOutput *tableOf(const QString &text)
{
    const int number = kzPlugin::CheckTableNumber(text);
    if (number == 0) {
        kzApi::SetStatus(82, kzmsg::LoadMessage(82) + text);
        return nullptr;
    }
    kzApi::ClearStatus();
    // CheckTableNumber has kept the number within the size of this list, so the index is in range.
    // The program keeps ownership; the pointer is for immediate reading only.
    return program()->AdvancedOutputs[size_t(number - 1)].get();
}

// The result is set before the status is checked, so an invalid table number leaves an empty text
// as the result.
void tableText(interp::TProcParms &parms, int selector, const QString &tableNumber)
{
    kzApi::SetTextResult(parms, kzPlugin::AdvancedOutputText(selector, tableNumber));
    kzPlugin::CheckStatus();
}

void currentTableText(interp::TProcParms &parms, int selector)
{
    tableText(parms, selector, currentTableNumber());
}

// The empty text of an invalid table number counts as no.
bool currentTableSays(int selector)
{
    const bool yes = kzPlugin::AdvancedOutputText(selector, currentTableNumber())
                         .compare(QLatin1String("TRUE"), Qt::CaseInsensitive)
        == 0;
    kzPlugin::CheckStatus();
    return yes;
}

// A switch of the current table for an advanced program, else the simple program's answer.
void currentTableSwitch(
    interp::TProcParms &parms, bool TAdvancedOutput::*setting, bool simpleAnswer)
{
    // A simple program is answered before any table is looked up, so its table number cannot raise
    // status 82 here.
    if (!program() || !program()->Advanced) {
        kzApi::ClearStatus();
        parms.Result().SetAsBoolean(simpleAnswer);
        return;
    }
    const TAdvancedOutput *table = tableOf(currentTableNumber());
    kzPlugin::CheckStatus();
    parms.Result().SetAsBoolean(table && table->*setting);
}

// The handle must be valid; an invalid one ends the script with status 8.
bool checkHandle(const QString &handle)
{
    // A valid handle leaves the status as it was, so callers that need it clear do that
    // themselves. After false they return at once without setting a result.
    if (Kzmisc::IsValidHandle(handle))
        return true;
    kzApi::SetStatus(8, kzmsg::LoadMessage(71) + handle);
    kzPlugin::CheckStatus();
    return false;
}

// The attribute a retrieval reads. A repetition copy takes the first sensor's values, so that
// its script takes the same branches as the first sensor's did.
TAttribute *retrieved(const QString &handle)
{
    // While duplicating, a missing first sensor gives null rather than a search elsewhere, and the
    // callers turn that into 0.0 or false.
    if (session().KeyWords.Duplicating) {
        const TSensor *first = terp().RepParentSensor;
        return first ? first->Attributes.FindByHandle(handle) : nullptr;
    }
    return kzPlugin::FindAttribute(handle);
}

// Looks at the current sensor only. The callers read null differently: IsEnabled takes it as
// enabled, HandleExists and isHighRes as no.
TAttribute *onCurrentSensor(const QString &handle)
{
    const TSensor *sensor = terp().CurrentSensor;
    return sensor ? sensor->Attributes.FindByHandle(handle) : nullptr;
}

// Strips control characters as well as spaces, since everything up to the space character counts:
// a tab, "12" and a line feed give "12". Wider Unicode spaces stay. A blank text ends with begin
// equal to end and gives an empty one.
QString trimmedText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) <= QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) <= QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

// Splits "Name.Property" at the dot and tries the name as a key word, then as an attribute, then
// as one of two session choices. The property only matters for an attribute, which receives it
// trimmed and in capitals.
QString propertyOf(const QString &argument)
{
    kzApi::ClearStatus();
    const QString dot = QStringLiteral(".");
    QString name = fileUt32::ExtractWord(1, argument, dot);
    const QString property = trimmedText(fileUt32::ExtractWord(2, argument, dot)).toUpper();
    TKeyWords &keyWords = session().KeyWords;
    // Key words come before the handle check, so they need not pass as handles.
    if (TKeyWords::IsKeyWord(name)) {
        // Scripts count tables from 1.
        if (name.compare(QLatin1String("_TABLE_NUMBER_"), Qt::CaseInsensitive) == 0)
            name = QStringLiteral("_TABLE_NUMBER_ADJUSTED_");
        return keyWords.GetValue(name);
    }
    if (!Kzmisc::IsValidHandle(name)) {
        kzApi::SetStatus(8, kzmsg::LoadMessage(71) + name);
        return {};
    }
    // The attribute comes first, so one named Integration or Supports hides the session's choice
    // of that name.
    if (TAttribute *attribute = kzPlugin::FindAttribute(name))
        return attribute->GetProperty(property);
    if (name.compare(QLatin1String("Integration"), Qt::CaseInsensitive) == 0)
        return session().IntegrationChoice;
    if (name.compare(QLatin1String("Supports"), Qt::CaseInsensitive) == 0)
        return session().SupportsChoice;
    // A valid handle that nothing answers to gives an empty text and no failure status.
    return {};
}

// For "_SOURCE_" the answer is about the output now running, which must have this name and be
// stored in high resolution. For any other handle it is about what the attribute's list of valid
// outputs allows.
bool isHighRes(const QString &handle, const QString &outputName)
{
    if (handle.compare(QLatin1String("_SOURCE_"), Qt::CaseInsensitive) == 0) {
        kzApi::ClearStatus();
        const TOutput *output = terp().CurrentOutput;
        return output && output->ShortName.compare(outputName, Qt::CaseInsensitive) == 0
            && output->Resolution == TOutput::HighResolution;
    }
    if (!checkHandle(handle))
        return false;
    kzApi::ClearStatus();
    const TAttribute *attribute = onCurrentSensor(handle);
    if (!attribute || !attribute->ValidOutPuts.contains(QLatin1Char('+')))
        return false;
    // A plus after a name in the list marks high resolution. "Avg+,Max" becomes ",AVG+,MAX": "avg"
    // looks for ",AVG+" and is found, "max" looks for ",MAX+" and is not. The comma put in front
    // lets the first name match and keeps the tail of a longer name from matching.
    return (QLatin1Char(',') + attribute->ValidOutPuts.toUpper())
        .contains(QLatin1Char(',') + outputName.toUpper() + QLatin1Char('+'));
}

// The datalogger when it takes cards in slots.
const TDatalogger *modularDatalogger()
{
    // Null for every other datalogger, which the card routines turn into an empty text.
    const TDatalogger *datalogger = session().CurrentDatalogger;
    return datalogger && Kzmisc::IsQL95Family(datalogger->Name) ? datalogger : nullptr;
}

} // namespace

namespace kzPlugin {

bool HasTableOptions()
{
    const TDatalogger *datalogger = session().CurrentDatalogger;
    // The support test has to stay first, because the datalogger's name is read through the
    // pointer only after it succeeds.
    return session().LoggerSupportsTarbasic() && !Kzmisc::IsQL1Series(datalogger->Name);
}

int CheckTableNumber(const QString &text)
{
    const std::optional<int> number = Kzcomma::ToInteger(text);
    // Every output table has its advanced settings; a table without them is not one to read.
    const int tables = program() ? int(std::min<qsizetype>(program()->StorageRates.size(),
                           qsizetype(program()->AdvancedOutputs.size())))
                                 : 0;
    // Text that is not a whole number gives 0 like a number out of range. With 3 storage rates but
    // 2 advanced settings, "2" gives 2 and "3" gives 0.
    return number && *number >= 1 && *number <= tables ? *number : 0;
}

QString AdvancedOutputText(int selector, const QString &tableNumber)
{
    // An empty text alone does not show an error: an unknown selector also gives one, but with the
    // status clear, while a bad table number leaves 82.
    const TAdvancedOutput *table = tableOf(tableNumber);
    return table ? selectorText(selector, *table) : QString();
}

} // namespace kzPlugin

namespace kzApi {

void AdvOutputsEnabled(TBasicParser &, TProcParms &parms)
{
    ClearStatus();
    parms.Result().SetAsBoolean(program() && program()->Advanced);
}

void TimeEnabled(TBasicParser &, TProcParms &parms)
{
    // With the two switches below, a simple program answers like a table that stores by time
    // alone.
    currentTableSwitch(parms, &TAdvancedOutput::Ad_Time, true);
}

void AdvFlagsEnabled(TBasicParser &, TProcParms &parms)
{
    currentTableSwitch(parms, &TAdvancedOutput::Ad_FlagsPorts, false);
}

void AdvComparisonEnabled(TBasicParser &, TProcParms &parms)
{
    currentTableSwitch(parms, &TAdvancedOutput::Ad_Measurements, false);
}

void GetAdvancedTimeValue(TBasicParser &, TProcParms &parms)
{
    // The script names the table here, so it can ask about one other than the current table, and a
    // number the program lacks gives status 82.
    tableText(parms, 1, TextArgument(parms, 1));
}

void GetAdvancedTimeUnits(TBasicParser &, TProcParms &parms)
{
    tableText(parms, 2, TextArgument(parms, 1));
}

void AdvFlagNumber(TBasicParser &, TProcParms &parms)
{
    currentTableText(parms, 4);
}

void AdvFlagCondition(TBasicParser &, TProcParms &parms)
{
    currentTableText(parms, 5);
}

void AdvMeasurementName(TBasicParser &, TProcParms &parms)
{
    currentTableText(parms, 6);
}

void AdvOperator(TBasicParser &, TProcParms &parms)
{
    currentTableText(parms, 7);
}

void AdvComparisonValue(TBasicParser &, TProcParms &parms)
{
    currentTableText(parms, 8);
}

void AdvTableBehavior(TBasicParser &, TProcParms &parms)
{
    // Gives 0 without table options, else 1 or 2; the empty text of an invalid table number also
    // becomes 0.
    const QString text = kzPlugin::AdvancedOutputText(10, currentTableNumber());
    kzPlugin::CheckStatus();
    parms.Result().SetAsInteger(Kzcomma::ToInteger(text).value_or(0));
}

void AdvStoreFileMarkEnabled(TBasicParser &, TProcParms &parms)
{
    parms.Result().SetAsBoolean(currentTableSays(11));
}

void AdvSetWhenFullEnabled(TBasicParser &, TProcParms &parms)
{
    parms.Result().SetAsBoolean(currentTableSays(12));
}

void AdvGetFileMarkFlag(TBasicParser &, TProcParms &parms)
{
    currentTableText(parms, 13);
}

void AdvGetTableFullFlag(TBasicParser &, TProcParms &parms)
{
    currentTableText(parms, 14);
}

void AdvDataEventEnabled(TBasicParser &, TProcParms &parms)
{
    // A simple program says no whatever its table's event switch holds, and its table number is
    // not checked.
    if (!program() || !program()->Advanced) {
        ClearStatus();
        parms.Result().SetAsBoolean(false);
        return;
    }
    parms.Result().SetAsBoolean(currentTableSays(15));
}

void AdvTriggerRecordsBefore(TBasicParser &, TProcParms &parms)
{
    currentTableText(parms, 16);
}

void AdvTriggerInLocName(TBasicParser &, TProcParms &parms)
{
    currentTableText(parms, 17);
}

void AdvTriggerOperator(TBasicParser &, TProcParms &parms)
{
    currentTableText(parms, 18);
}

void AdvTriggerValue(TBasicParser &, TProcParms &parms)
{
    currentTableText(parms, 19);
}

void AdvStopTriggerEnabled(TBasicParser &, TProcParms &parms)
{
    parms.Result().SetAsBoolean(currentTableSays(20));
}

void AdvTriggerRecordsAfter(TBasicParser &, TProcParms &parms)
{
    currentTableText(parms, 21);
}

void AdvStopTriggerInLocName(TBasicParser &, TProcParms &parms)
{
    currentTableText(parms, 22);
}

void AdvStopTriggerOperator(TBasicParser &, TProcParms &parms)
{
    currentTableText(parms, 23);
}

void AdvStopTriggerValue(TBasicParser &, TProcParms &parms)
{
    currentTableText(parms, 24);
}

void AdvPCCardRecords(TBasicParser &, TProcParms &parms)
{
    currentTableText(parms, 25);
}

void PCCardEnabled(TBasicParser &, TProcParms &parms)
{
    parms.Result().SetAsBoolean(currentTableSays(26));
}

void AnyPCCardEnabled(TBasicParser &, TProcParms &parms)
{
    // Covers all the program's tables, not just the current one, and reads their own switches
    // without the table options test that selector 26 adds. No program or no tables gives false.
    bool any = false;
    if (program()) {
        for (const auto &table : program()->AdvancedOutputs)
            any = any || table->Ad_UsePCCard;
    }
    parms.Result().SetAsBoolean(any);
}

void GetLoggerType(TBasicParser &, TProcParms &parms)
{
    ClearStatus();
    SetTextResult(parms, session().DeviceModels().CurrentName);
}

void SupportsTarbasic(TBasicParser &, TProcParms &parms)
{
    ClearStatus();
    parms.Result().SetAsBoolean(session().LoggerSupportsTarbasic());
}

void IsTableDriven(TBasicParser &, TProcParms &parms)
{
    ClearStatus();
    parms.Result().SetAsBoolean(session().LoggerIsTableDriven());
}

void GetScanRate(TBasicParser &, TProcParms &parms)
{
    ClearStatus();
    const TDatalogger *datalogger = session().CurrentDatalogger;
    parms.Result().SetAsReal(datalogger ? datalogger->ScanRate : 0.0);
}

void GetScanUnits(TBasicParser &, TProcParms &parms)
{
    ClearStatus();
    const TDatalogger *datalogger = session().CurrentDatalogger;
    // The index counts from 0 and the words from 1: with units "Seconds,Minutes" index 1 takes
    // word 2, "Minutes".
    SetTextResult(parms,
        datalogger ? fileUt32::ExtractWord(
            datalogger->ScanUnitsIndex + 1, datalogger->ScanUnits, QStringLiteral(","))
                   : QString());
}

void GetCardModel(TBasicParser &, TProcParms &parms)
{
    ClearStatus();
    const TDatalogger *datalogger = modularDatalogger();
    const int slot = parms.GetParameter(1).GetAsInteger();
    SetTextResult(parms, datalogger ? datalogger->GetCardModel(slot) : QString());
}

void GetCardName(TBasicParser &, TProcParms &parms)
{
    ClearStatus();
    const TDatalogger *datalogger = modularDatalogger();
    const int slot = parms.GetParameter(1).GetAsInteger();
    SetTextResult(parms, datalogger ? datalogger->GetCardName(slot) : QString());
}

void RetrieveFloat(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    if (!checkHandle(handle))
        return;
    // An attribute that is not found gives 0.0 and no failure status of its own.
    TAttribute *attribute = retrieved(handle);
    parms.Result().SetAsReal(attribute ? attribute->AsFloat(QString()) : 0.0);
}

void RetrieveBool(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    if (!checkHandle(handle))
        return;
    TAttribute *attribute = retrieved(handle);
    parms.Result().SetAsBoolean(attribute && attribute->AsBoolean(QString()));
}

void RetrieveInteger(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    if (!checkHandle(handle))
        return;
    TAttribute *attribute = kzPlugin::FindAttribute(handle);
    parms.Result().SetAsInteger(attribute ? attribute->AsInteger(QString()) : 0);
}

void RetrieveString(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    if (!checkHandle(handle))
        return;
    const TAttribute *attribute = kzPlugin::FindAttribute(handle);
    // Only the two string kinds hand out their value; any other kind gives an empty text. A cast
    // of null stays null, so a missing attribute ends up there too and is never read.
    const bool text = dynamic_cast<const TImmutableStringAttribute *>(attribute)
        || dynamic_cast<const TStringAttribute *>(attribute);
    SetTextResult(parms, text ? attribute->GetValue() : QString());
}

void RetrieveUnits(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    if (!checkHandle(handle))
        return;
    ClearStatus();
    const TAttribute *attribute = kzPlugin::FindAttribute(handle);
    SetTextResult(parms, attribute ? attribute->GetActiveUnits() : QString());
}

void IsEnabled(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    if (!checkHandle(handle))
        return;
    ClearStatus();
    const TAttribute *attribute = onCurrentSensor(handle);
    // An attribute the sensor does not have counts as enabled; a script that needs to know whether
    // it is there asks HandleExists.
    parms.Result().SetAsBoolean(!attribute || attribute->GetEnabled());
}

void HandleExists(TBasicParser &, TProcParms &parms)
{
    ClearStatus();
    // The handle is not checked for validity, so a malformed one answers false instead of ending
    // the script.
    parms.Result().SetAsBoolean(onCurrentSensor(TextArgument(parms, 1)) != nullptr);
}

void ReadGlobal(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    if (Kzmisc::IsValidHandle(handle))
        ClearStatus();
    else
        SetStatus(8, kzmsg::LoadMessage(71) + handle);
    parms.Result().SetAsInteger(0);
}

void IsHighRes(TBasicParser &, TProcParms &parms)
{
    parms.Result().SetAsBoolean(isHighRes(TextArgument(parms, 1), TextArgument(parms, 2)));
}

void RetrieveProperty(TBasicParser &, TProcParms &parms)
{
    // Trimming works on a copy and leaves the attribute's value alone. The status is checked
    // before the result is set, so an invalid handle is dealt with first.
    const QString value = trimmedText(propertyOf(TextArgument(parms, 1)));
    kzPlugin::CheckStatus();
    SetTextResult(parms, value);
}

void Get(TBasicParser &engine, TProcParms &parms)
{
    RetrieveProperty(engine, parms);
}

} // namespace kzApi
