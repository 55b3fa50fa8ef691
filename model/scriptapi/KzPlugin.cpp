/*
 * Connects the script interpreter to the program model: it lists the host routines a script can
 * call, and keeps the context those calls work in. The context (device, sensor, output) lives in
 * the interpreter object, not here, and has to be set before a script runs. From it follows the
 * current measurement, to which attributes are added, and the place where a handle is looked up:
 * the output's own attributes, or the sensor's and then those of a multiplexer's wiring sensor.
 * The pointers are borrowed; devices and measurements stay with the model.
 */
#include "model/scriptapi/KzPlugin.h"

#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/ScriptApi.h"
#include "model/scriptapi/SessionAccess.h"

using kzSession::terp;

namespace kzPlugin {

namespace {

// Handles compare without case, so "Volt" and "VOLT" are the same attribute. The lookups for
// sensors, aliases and outputs all go through this test, which keeps them to one rule.
bool sameHandle(const TAttribute &attribute, const QString &handle)
{
    return attribute.Handle.compare(handle, Qt::CaseInsensitive) == 0;
}

// A sensor's attributes in order, each array followed by the aliases that still belong to it.
TAttribute *findOnSensor(const TSensor &sensor, const QString &handle)
{
    // The first match ends the search, so of two equal handles only the earlier can be found. For
    // a list of Temp, the array Levels with the alias Low, and Wind, the order tried is Temp,
    // Levels, Low, Wind.
    for (int index = 0; index < sensor.Attributes.Count(); ++index) {
        TAttribute *attribute = sensor.Attributes.GetItem(index);
        if (sameHandle(*attribute, handle))
            return attribute;
        // The cast gives null for an attribute that is no array, and the search moves on to the
        // next attribute.
        if (const auto *array = dynamic_cast<const TArrayAttribute *>(attribute)) {
            for (const auto &alias : array->AliasList()) {
                // An array's alias list can hold an alias whose Parent is no longer this array.
                // Such an alias is passed over even when its handle matches, and the search goes
                // on.
                if (alias->Parent == array && sameHandle(*alias, handle))
                    return alias.get();
            }
        }
    }
    return nullptr;
}

} // namespace

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. The TKzHyperTerp constructor registers the entries from first to last and throws at the
// first one refused, so one bad declaration keeps the interpreter from being made. Each entry
// pairs a text with its handler, and nothing here checks that the two agree: a changed parameter
// list needs the same change in the handler. Scripts call a routine by the name in the text, so
// renaming one breaks the definition files that use it.
const std::vector<TKzHyperTerp::TRoutine> &ScriptApiRoutines()
{
    // The declaration texts are the contract with the shipped definition files: registered as
    // they stand, in this order, some with "," between parameters or an odd ending.
    // clang-format off
    static const std::vector<TKzHyperTerp::TRoutine> routines {
        {"procedure Alias(Handle:string;ArrayHandle:string;index:integer;caption:string;name:string;units:string;outputs:string;helpcontext:integer);", kzApi::Alias},
        {"procedure AliasSilent(Handle:string;ArrayHandle:string;index:integer;caption:string;name:string;units:string;outputs:string;helpcontext:integer);", kzApi::AliasSilent},
        {"function AdvOutputsEnabled : boolean;", kzApi::AdvOutputsEnabled},
        {"function TimeEnabled:boolean;", kzApi::TimeEnabled},
        {"function AdvFlagsEnabled:boolean;", kzApi::AdvFlagsEnabled},
        {"function AdvComparisonEnabled:boolean;", kzApi::AdvComparisonEnabled},
        {"procedure AutoOutput(Handle:string;Processing:string);", kzApi::AutoOutput},
        {"function Beep:integer;", kzApi::Beep},
        {"procedure ChangeDefaultLabel(Handle:string;InLocName:string);", kzApi::ChangeDefaultLabel},
        {"procedure ChangeMuxInteger(Handle:string;x:integer);", kzApi::ChangeMuxInteger},
        {"procedure DataInterval(TimeToInt:integer;Interval:integer;Units:string;Lapses:integer);", kzApi::DataInterval},
        {"procedure DataTable(Name:string,Trigger:integer;size:integer);", kzApi::DataTable},
        {"procedure CommitFloat(Handle:string,x:real);", kzApi::CommitFloat},
        {"procedure CommitInteger(Handle:string,i:integer);", kzApi::CommitInteger},
        {"procedure CommitString(Handle:string,s:string);", kzApi::CommitString},
        {"procedure DisplayWarning(warning:string);", kzApi::DisplayWarning},
        {"procedure DocumentSensor(s:string);", kzApi::DocumentSensor},
        {"procedure FieldDisable(handle:string);", kzApi::FieldDisable},
        {"procedure FieldEnable(handle:string);", kzApi::FieldEnable},
        {"function GetAdvancedTimeValue(TableNumber:string) : string", kzApi::GetAdvancedTimeValue},
        {"function GetAdvancedTimeUnits(TableNumber:string) : string", kzApi::GetAdvancedTimeUnits},
        {"function AdvFlagNumber : string", kzApi::AdvFlagNumber},
        {"function AdvFlagCondition : string", kzApi::AdvFlagCondition},
        {"function AdvMeasurementName : string", kzApi::AdvMeasurementName},
        {"function AdvOperator : string", kzApi::AdvOperator},
        {"function AdvComparisonValue : string", kzApi::AdvComparisonValue},
        {"function GetLoggerType:string;", kzApi::GetLoggerType},
        {"function GetCardModel(SlotNumber : integer):string", kzApi::GetCardModel},
        {"function GetCardName(SlotNumber : integer):string", kzApi::GetCardName},
        {"function GetScanRate:real;", kzApi::GetScanRate},
        {"function GetScanUnits:string;", kzApi::GetScanUnits},
        {"function GetSlotNumber(Handle : string):string:", kzApi::GetSlotNumber},
        {"function FSLabelChanged:boolean;", kzApi::FSLabelChanged},
        {"function HandleExists(Handle : string):boolean;", kzApi::HandleExists},
        {"function IsAvailable(ConnectionType : string):boolean;", kzApi::IsAvailable},
        {"function IsHighRes(Handle : string; OutputName : string):boolean;", kzApi::IsHighRes},
        {"function IsEnabled(Handle : string):boolean;", kzApi::IsEnabled},
        {"function IsTableDriven : boolean;", kzApi::IsTableDriven},
        {"procedure OverRideMsg(msg : string);", kzApi::OverRideMsg},
        {"function PercentageAvailable(ConnectionType : string;Channel : integer): real;", kzApi::PercentageAvailable},
        {"function ReadGlobal(Handle:string): integer", kzApi::ReadGlobal},
        {"function ReqAbsoluteConnection(ConnType:string;Handle:string;Color1:string;Channel:integer):integer;", kzApi::ReqAbsoluteConnection},
        {"function Req2LeadConnection(ConnType:string;Handle:string;Color1:string;Color2:string):integer;", kzApi::Req2LeadConnection},
        {"function Req2LeadAbsoluteConnection(ConnType:string;Handle:string;Color1:string;Color2:string;Channel:integer):integer;", kzApi::Req2LeadAbsoluteConnection},
        {"procedure ReqArray(Handle:string;Name:string;size:integer);", kzApi::ReqArray},
        {"function ReqCommonConnection(ConnName:string;Handle:string;Color1:string):integer;", kzApi::ReqCommonConnection},
        {"function ReqConnection(ConnType:string;Handle:string;Color1:string):integer;", kzApi::ReqConnection},
        {"function ReqFlag(Handle:string;caption:string):integer;", kzApi::ReqFlag},
        {"procedure ReqFloatField(Handle:string;Caption:string;Default:real;HelpContext:integer);", kzApi::ReqFloatField},
        {"procedure ReqFloatFieldMM(Handle:string;Caption:string;Default:real;minimum:real;maximum:real;HelpContext:integer);", kzApi::ReqFloatFieldMM},
        {"procedure ReqIntegerField(Handle:string;Caption:string;Default:integer;Type:string;HelpContext:integer);", kzApi::ReqIntegerField},
        {"procedure ReqIntegerFieldMM(Handle:string;Caption:string;Default:integer;Type:string;minimum:integer;maximum:integer;HelpContext:integer);", kzApi::ReqIntegerFieldMM},
        {"function ReqJumperConnection(SourceType:string;SourceChannel:integer;DestType:string;DestChannel:integer;Handle:string;Color1:string):integer;", kzApi::ReqJumperConnection},
        {"procedure ReqMemLoc(Handle:string;Caption:string;InLocName:string;units:string;outputs:string;HelpContext:integer);", kzApi::ReqMemLoc},
        {"procedure ReqMemLocSilent(Handle:string;Caption:string;InLocName:string;units:string;outputs:string;HelpContext:integer);", kzApi::ReqMemLocSilent},
        {"procedure ReqOption(Handle:string;Caption:string;Default:string;HelpContext:integer);", kzApi::ReqOption},
        {"procedure ReqComboOption(Handle:string;Caption:string;Default:string;HelpContext:integer);", kzApi::ReqComboOption},
        {"procedure ReqBoolOption(Handle:string;Caption:string;Default:boolean;HelpContext:integer);", kzApi::ReqBoolOption},
        {"function ReqParentConnection(ConnType:string;Handle:string;WireColor:string):integer;", kzApi::ReqParentConnection},
        {"function ReqPartialParentConnection(ConnType:string;Handle:string;WireColor:string;consumption:real):integer;", kzApi::ReqPartialParentConnection},
        {"function ReqPartialConnection(ConnType:string;Handle:string;Color1:string;consumption:real):integer;", kzApi::ReqPartialConnection},
        {"function ReqPartialConnectionNoBridge(ConnType:string;Handle:string;Color1:string;consumption:real):integer;", kzApi::ReqPartialConnectionNoBridge},
        {"procedure ReqRadioOption(Handle:string;Caption:string;Default:string;HelpContext:integer);", kzApi::ReqRadioOption},
        {"procedure ReqSpecialConnectionFromLogger(ConnType:string;Handle:string;DeviceName:string;WireColor:string);", kzApi::ReqSpecialConnectionFromLogger},
        {"procedure ReqAbsoluteSpecialConnectionFromLogger(ConnType:string;Handle:string;DeviceName:string;WireColor:string;Channel:integer);", kzApi::ReqAbsoluteSpecialConnectionFromLogger},
        {"procedure ReqPartialAbsoluteSpecialConnectionFromLogger(ConnType:string;Handle:string;DeviceName:string;WireColor:string;Channel:integer;consumption:real);", kzApi::ReqPartialAbsoluteSpecialConnectionFromLogger},
        {"procedure Req2LeadSpecialConnectionFromLogger(ConnType:string;Handle:string;DeviceName:string;Color1:string;Color2:string);", kzApi::Req2LeadSpecialConnectionFromLogger},
        {"procedure ReqPartialSpecialConnectionFromLogger(ConnType:string;Handle:string;DeviceName:string;WireColor:string;consumption:real);", kzApi::ReqPartialSpecialConnectionFromLogger},
        {"procedure ReqSpecialConnectionFromSensor(GPLabel:string;WireColor:string;DeviceName:string;Handle:string);", kzApi::ReqSpecialConnectionFromSensor},
        {"function ReqPartialAbsoluteConnection(ConnType:string;Handle:string;Color1:string;Channel:integer;consumption:real):integer;", kzApi::ReqPartialAbsoluteConnection},
        {"procedure ReqRefMemLoc(Handle:string;Caption:string;InLocName:string;HelpContext:integer);", kzApi::ReqRefMemLoc},
        {"procedure ReqScratchLoc(InLocName : string);", kzApi::ReqScratchLoc},
        {"function ReqStar4(Name:string):string;", kzApi::ReqStar4},
        {"procedure ReqStringField(Handle:string;Caption:string;Default:string;Strlen:integer;HelpContext:integer);", kzApi::ReqStringField},
        {"function RetrieveFloat(Handle:string):real;", kzApi::RetrieveFloat},
        {"function RetrieveBool(Handle:string):boolean;", kzApi::RetrieveBool},
        {"function RetrieveInteger(Handle:string):integer;", kzApi::RetrieveInteger},
        {"function RetrieveString(Handle:string):string;", kzApi::RetrieveString},
        {"function RetrieveUnits(Handle:string):string;", kzApi::RetrieveUnits},
        {"function UpdateIntermediateStorage(x:integer):integer;", kzApi::UpdateIntermediateStorage},
        {"procedure Stop;", kzApi::Stop},
        {"function SupportsTarbasic : boolean;", kzApi::SupportsTarbasic},
        {"function RetrieveProperty(Handle : string):string;", kzApi::RetrieveProperty},
        {"function GetInLocName(InLocAddress : word):string;", kzApi::GetInLocName},
        {"function GetInLocAddr(Handle : string):integer;", kzApi::GetInLocAddr},
        {"procedure CommitOutputLabel(LabelName:string);", kzApi::CommitOutputLabel},
        {"procedure Emit(s:string);", kzApi::Emit},
        {"procedure Emitln(s:string);", kzApi::Emitln},
        {"procedure EmitMain(s:string);", kzApi::EmitMain},
        {"procedure EmitlnMain(s:string);", kzApi::EmitlnMain},
        {"procedure EmitMainBeforeScan(s:string);", kzApi::EmitMainBeforeScan},
        {"procedure EmitlnMainBeforeScan(s:string);", kzApi::EmitlnMainBeforeScan},
        {"procedure EmitInTableSection(s:string);", kzApi::EmitInTableSection},
        {"procedure EmitlnInTableSection(s:string);", kzApi::EmitlnInTableSection},
        {"function Get(Handle : string):string;", kzApi::Get},
        {"function GetFSLabels:string;", kzApi::GetFSLabels},
        {"function PCCardEnabled : boolean;", kzApi::PCCardEnabled},
        {"function AnyPCCardEnabled : boolean;", kzApi::AnyPCCardEnabled},
        {"function AdvTableBehavior : integer;", kzApi::AdvTableBehavior},
        {"function AdvStoreFileMarkEnabled : boolean;", kzApi::AdvStoreFileMarkEnabled},
        {"function AdvSetWhenFullEnabled : boolean;", kzApi::AdvSetWhenFullEnabled},
        {"function AdvGetFileMarkFlag : string;", kzApi::AdvGetFileMarkFlag},
        {"function AdvGetTableFullFlag : string;", kzApi::AdvGetTableFullFlag},
        {"function AdvDataEventEnabled : boolean;", kzApi::AdvDataEventEnabled},
        {"function AdvTriggerRecordsBefore : string;", kzApi::AdvTriggerRecordsBefore},
        {"function AdvTriggerInLocName : string;", kzApi::AdvTriggerInLocName},
        {"function AdvTriggerOperator : string;", kzApi::AdvTriggerOperator},
        {"function AdvTriggerValue : string;", kzApi::AdvTriggerValue},
        {"function AdvStopTriggerEnabled : boolean;", kzApi::AdvStopTriggerEnabled},
        {"function AdvTriggerRecordsAfter : string;", kzApi::AdvTriggerRecordsAfter},
        {"function AdvStopTriggerInLocName : string;", kzApi::AdvStopTriggerInLocName},
        {"function AdvStopTriggerOperator : string;", kzApi::AdvStopTriggerOperator},
        {"function AdvStopTriggerValue : string;", kzApi::AdvStopTriggerValue},
        {"function AdvPCCardRecords : string;", kzApi::AdvPCCardRecords},
        {"function getLastChangedHandle : string;", kzApi::getLastChangedHandle},
        {"procedure repsEnable;", kzApi::repsEnable},
        {"procedure repsDisable;", kzApi::repsDisable},
        {"procedure addHeaderText(fslLabel: string);", kzApi::addHeaderText},
        {"procedure ReqTextOut(handle: string; text: string; alignment: integer; bold: boolean);", kzApi::ReqTextOut},
        {"procedure RegisterReference(handle: string);", kzApi::RegisterReference},
        {"function getRefCount(handle: string): integer;", kzApi::getRefCount},
        {"function getRefIndex(handle: string): integer;", kzApi::getRefIndex},
    };
    // clang-format on
    return routines;
}

// Sets the interpreter's device, on which requests are made. It is a different field from the
// session's CurrentDevice that FindAttribute reads for the wiring sensor, and setting one leaves
// the other as it was. The pointer does not keep the device alive: replace or clear it before the
// device is destroyed.
void SetCurrentDevice(TDevice *device)
{
    terp().CurrentDevice = device;
}

TDevice *GetCurrentDevice()
{
    return terp().CurrentDevice;
}

// Leaves the current output untouched. While an output is set, GetCurrentMeasurement still gives
// that output and FindAttribute still searches it, so before a sensor's own script runs the output
// must be null. Clear it first and set the sensor afterwards, because SetCurrentOutput(nullptr)
// clears the sensor too.
void SetCurrentSensor(TSensor *sensor)
{
    terp().CurrentSensor = sensor;
}

// While an output is current this is normally its parent sensor, not the measurement whose script
// runs; GetCurrentMeasurement tells the two cases apart.
TSensor *GetCurrentSensor()
{
    return terp().CurrentSensor;
}

// Sets output and sensor together, so that the output's script can reach its parent through
// GetCurrentSensor. Null clears both, which also drops a sensor set earlier by SetCurrentSensor.
void SetCurrentOutput(TOutput *output)
{
    terp().CurrentOutput = output;
    // The parent is asked for only when there is an output, as null is a valid argument here.
    terp().CurrentSensor = output ? output->ParentSensor() : nullptr;
}

TOutput *GetCurrentOutput()
{
    return terp().CurrentOutput;
}

// The object whose script runs and which receives new attributes. Null when neither an output nor
// a sensor is set.
TMeasurementBase *GetCurrentMeasurement()
{
    // The output has to be tested first: during an output's script the sensor is set as well, to
    // the parent, and testing that first would put the output's attributes on the sensor.
    if (TOutput *output = terp().CurrentOutput)
        return output;
    return terp().CurrentSensor;
}

// Finds the attribute a script names by its handle, in the current context, or gives null. The
// result is borrowed from the measurement that holds it and may be changed through the pointer.
// With an output current, only that output is searched; with a sensor current, the sensor comes
// first and the wiring sensor second, so a handle that both hold gives the sensor's own.
TAttribute *FindAttribute(const QString &handle)
{
    const TSensor *sensor = terp().CurrentSensor;
    // An output without a parent sensor also ends here, so its attributes are not searched.
    if (!sensor)
        return nullptr;
    if (const TOutput *output = terp().CurrentOutput) {
        // Only the output's direct attributes are compared; unlike findOnSensor, this loop does
        // not look into the aliases of arrays.
        for (int index = 0; index < output->Attributes.Count(); ++index) {
            if (sameHandle(*output->Attributes.GetItem(index), handle))
                return output->Attributes.GetItem(index);
        }
        // There is no fall back to the parent sensor: a handle that only the parent holds gives
        // null during an output's script.
        return nullptr;
    }
    if (TAttribute *found = findOnSensor(*sensor, handle))
        return found;
    // The main window's device is set only while an attached device's scripts are generated:
    // they may read what the device's wiring sensor on the datalogger holds.
    const TSensor *wiring = FindMuxWiringSensor(TKzSession::Instance().CurrentDevice);
    // Without an attached multiplexer as the session's device there is no wiring sensor, and a
    // handle missing on the sensor simply gives null.
    return wiring ? findOnSensor(*wiring, handle) : nullptr;
}

// Hands the attribute over to the current measurement's list and gives back the list's pointer to
// it. Whether the handle is already in use is not checked here.
TAttribute *AddAttribute(std::unique_ptr<TAttribute> attribute)
{
    TMeasurementBase *measurement = GetCurrentMeasurement();
    // With no measurement set, the attribute is still owned by the parameter and is destroyed on
    // return. A caller must therefore go on with the returned pointer, not with one it took before
    // the call.
    return measurement ? measurement->Attributes.Add(std::move(attribute)) : nullptr;
}

// Like AddAttribute, but at a chosen place in the list. The place matters for lookups too:
// FindAttribute takes the first match, so an attribute put ahead of another with the same handle
// hides that one.
TAttribute *InsertAttribute(std::unique_ptr<TAttribute> attribute, int position)
{
    TMeasurementBase *measurement = GetCurrentMeasurement();
    // The position goes to the list as given, without a range check here.
    return measurement ? measurement->Attributes.Insert(position, std::move(attribute)) : nullptr;
}

// Stops the running script once the session's ScriptApi reports a failure, and does nothing
// otherwise. Without this call the failure alone does not reach the interpreter from here, and the
// script would go on with its next statements.
void CheckStatus()
{
    if (TKzSession::Instance().ScriptApi.Failed())
        terp().Stop();
}

// Finds the sensor on the datalogger that stands for the wiring of an attached multiplexer. Null
// is a normal answer: for a null device, for one that is no multiplexer, for a multiplexer without
// wiring, when no datalogger is current, or when no sensor matches.
TSensor *FindMuxWiringSensor(const TDevice *device)
{
    const auto *multiplexer = dynamic_cast<const TMultiplexer *>(device);
    const TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    // The cast has already turned a null device and a datalogger into null, so this one test
    // covers them before the wiring is read.
    if (!multiplexer || !multiplexer->MuxToLoggerWiring || !datalogger)
        return nullptr;
    // The multiplexer's own wiring entry serves only for its ID; what is returned is the sensor in
    // the datalogger's list, which holds the attributes to read.
    const int wiringId = multiplexer->MuxToLoggerWiring->SensorID;
    for (const auto &sensor : datalogger->Sensors) {
        // Both conditions must hold. With a wiring ID of 7, a sensor numbered 7 that is not marked
        // MuxToLogger is passed over, and so is a marked one numbered 8.
        if (sensor->MuxToLogger && sensor->SensorID == wiringId)
            return sensor.get();
    }
    return nullptr;
}

} // namespace kzPlugin
