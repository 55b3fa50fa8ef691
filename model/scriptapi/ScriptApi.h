/*
 * Declares the calls a sensor script can make, all with one signature: the parser running the
 * script and the argument list of the call. Arguments are read by position from 1, so a routine's
 * argument order is a contract with the scripts and cannot change without them. The requesting
 * routines add attributes to the running sensor or update those already under the handle, and the
 * outcome goes into the session's status, not into a return value. The same calls are made for a
 * repetition copy, so many routines do nothing while one is being added.
 */
#pragma once
// The host routines of the sensor script API, one function per routine, by family. Each reads its
// arguments from the list and writes a function's result there; none keeps state of its own.
#include "interp/parse/BasicParser.h"
#include "interp/parse/ProcParms.h"

namespace kzApi {

using interp::TBasicParser;
using interp::TProcParms;

// Terminals and channels on the current device.
void GetSlotNumber(TBasicParser &engine, TProcParms &parms);
void IsAvailable(TBasicParser &engine, TProcParms &parms);
void PercentageAvailable(TBasicParser &engine, TProcParms &parms);
void ReqAbsoluteConnection(TBasicParser &engine, TProcParms &parms);
void Req2LeadConnection(TBasicParser &engine, TProcParms &parms);
void Req2LeadAbsoluteConnection(TBasicParser &engine, TProcParms &parms);
void ReqCommonConnection(TBasicParser &engine, TProcParms &parms);
void ReqConnection(TBasicParser &engine, TProcParms &parms);
void ReqJumperConnection(TBasicParser &engine, TProcParms &parms);
void ReqParentConnection(TBasicParser &engine, TProcParms &parms);
void ReqPartialParentConnection(TBasicParser &engine, TProcParms &parms);
void ReqPartialConnection(TBasicParser &engine, TProcParms &parms);
void ReqPartialConnectionNoBridge(TBasicParser &engine, TProcParms &parms);
void ReqSpecialConnectionFromLogger(TBasicParser &engine, TProcParms &parms);
void ReqAbsoluteSpecialConnectionFromLogger(TBasicParser &engine, TProcParms &parms);
void ReqPartialAbsoluteSpecialConnectionFromLogger(TBasicParser &engine, TProcParms &parms);
void Req2LeadSpecialConnectionFromLogger(TBasicParser &engine, TProcParms &parms);
void ReqPartialSpecialConnectionFromLogger(TBasicParser &engine, TProcParms &parms);
void ReqSpecialConnectionFromSensor(TBasicParser &engine, TProcParms &parms);
void ReqPartialAbsoluteConnection(TBasicParser &engine, TProcParms &parms);

// Flags, star-4 slots, input locations, arrays, aliases and references.
void Alias(TBasicParser &engine, TProcParms &parms);
// Takes the arguments of Alias, then marks the attribute under the first one silent and clears the
// status.
void AliasSilent(TBasicParser &engine, TProcParms &parms);
// Puts a new name on an editable attribute but keeps the repetition suffix of its present value.
void ChangeDefaultLabel(TBasicParser &engine, TProcParms &parms);
// Takes handle, name and size; on a logger without Tarbasic it only clears the status and makes no
// array.
void ReqArray(TBasicParser &engine, TProcParms &parms);
// The result is the number of the flag taken, or 0 when none was recorded under the handle.
void ReqFlag(TBasicParser &engine, TProcParms &parms);
// Makes a plain result, a block array or one element of it, depending on the repetitions in force.
void ReqMemLoc(TBasicParser &engine, TProcParms &parms);
void ReqMemLocSilent(TBasicParser &engine, TProcParms &parms);
void ReqRefMemLoc(TBasicParser &engine, TProcParms &parms);
void ReqScratchLoc(TBasicParser &engine, TProcParms &parms);
// The result is the slot as text, such as @3, or empty text when no slot was given.
void ReqStar4(TBasicParser &engine, TProcParms &parms);
void GetInLocName(TBasicParser &engine, TProcParms &parms);
// Accepts a location's name, a handle whose value is such a name, or _SOURCE_; the result is 0
// when nothing matches.
void GetInLocAddr(TBasicParser &engine, TProcParms &parms);
void repsEnable(TBasicParser &engine, TProcParms &parms);
// With repetitions off, ReqMemLoc makes plain results even when more than one repetition is asked
// for.
void repsDisable(TBasicParser &engine, TProcParms &parms);
void RegisterReference(TBasicParser &engine, TProcParms &parms);
// Counts the sensors with an enabled reference under the handle on the datalogger and its attached
// devices; repetition copies are left out.
void getRefCount(TBasicParser &engine, TProcParms &parms);
// Counts from 1 across the same devices, in the same order; -1 means that the running measurement
// holds no such reference.
void getRefIndex(TBasicParser &engine, TProcParms &parms);

// Editor fields, fixed values, documentation, messages and Stop.
void Beep(TBasicParser &engine, TProcParms &parms);
// Writes to a device entry on the datalogger, not to the running sensor, and leaves the status as
// it was.
void ChangeMuxInteger(TBasicParser &engine, TProcParms &parms);
void CommitFloat(TBasicParser &engine, TProcParms &parms);
void CommitInteger(TBasicParser &engine, TProcParms &parms);
void CommitString(TBasicParser &engine, TProcParms &parms);
void DisplayWarning(TBasicParser &engine, TProcParms &parms);
void DocumentSensor(TBasicParser &engine, TProcParms &parms);
// An unknown but well-formed handle is no error here or in FieldEnable.
void FieldDisable(TBasicParser &engine, TProcParms &parms);
void FieldEnable(TBasicParser &engine, TProcParms &parms);
void OverRideMsg(TBasicParser &engine, TProcParms &parms);
void ReqFloatField(TBasicParser &engine, TProcParms &parms);
// The limits are arguments 4 and 5, which moves the help context from 4 to 6.
void ReqFloatFieldMM(TBasicParser &engine, TProcParms &parms);
void ReqIntegerField(TBasicParser &engine, TProcParms &parms);
// The limits are arguments 5 and 6, after the format, which moves the help context from 5 to 7.
void ReqIntegerFieldMM(TBasicParser &engine, TProcParms &parms);
// Same routine as ReqRadioOption under a second name.
void ReqOption(TBasicParser &engine, TProcParms &parms);
void ReqComboOption(TBasicParser &engine, TProcParms &parms);
void ReqBoolOption(TBasicParser &engine, TProcParms &parms);
void ReqRadioOption(TBasicParser &engine, TProcParms &parms);
void ReqStringField(TBasicParser &engine, TProcParms &parms);
// Sets status 18, with the procedure and file in its message, before it stops the parser.
void Stop(TBasicParser &engine, TProcParms &parms);
// Empty text when no sensor editor is open.
void getLastChangedHandle(TBasicParser &engine, TProcParms &parms);
void ReqTextOut(TBasicParser &engine, TProcParms &parms);

// Program text, Tarbasic tables, default outputs and output labels.
void AutoOutput(TBasicParser &engine, TProcParms &parms);
void DataInterval(TBasicParser &engine, TProcParms &parms);
void DataTable(TBasicParser &engine, TProcParms &parms);
void FSLabelChanged(TBasicParser &engine, TProcParms &parms);
void UpdateIntermediateStorage(TBasicParser &engine, TProcParms &parms);
void CommitOutputLabel(TBasicParser &engine, TProcParms &parms);
void Emit(TBasicParser &engine, TProcParms &parms);
void Emitln(TBasicParser &engine, TProcParms &parms);
void EmitMain(TBasicParser &engine, TProcParms &parms);
void EmitlnMain(TBasicParser &engine, TProcParms &parms);
void EmitMainBeforeScan(TBasicParser &engine, TProcParms &parms);
void EmitlnMainBeforeScan(TBasicParser &engine, TProcParms &parms);
void EmitInTableSection(TBasicParser &engine, TProcParms &parms);
void EmitlnInTableSection(TBasicParser &engine, TProcParms &parms);
void GetFSLabels(TBasicParser &engine, TProcParms &parms);
void addHeaderText(TBasicParser &engine, TProcParms &parms);

// Queries of the model, the attributes, the keywords and the advanced output settings.
void AdvOutputsEnabled(TBasicParser &engine, TProcParms &parms);
void TimeEnabled(TBasicParser &engine, TProcParms &parms);
void AdvFlagsEnabled(TBasicParser &engine, TProcParms &parms);
void AdvComparisonEnabled(TBasicParser &engine, TProcParms &parms);
void GetAdvancedTimeValue(TBasicParser &engine, TProcParms &parms);
void GetAdvancedTimeUnits(TBasicParser &engine, TProcParms &parms);
void AdvFlagNumber(TBasicParser &engine, TProcParms &parms);
void AdvFlagCondition(TBasicParser &engine, TProcParms &parms);
void AdvMeasurementName(TBasicParser &engine, TProcParms &parms);
void AdvOperator(TBasicParser &engine, TProcParms &parms);
void AdvComparisonValue(TBasicParser &engine, TProcParms &parms);
void GetLoggerType(TBasicParser &engine, TProcParms &parms);
void GetCardModel(TBasicParser &engine, TProcParms &parms);
void GetCardName(TBasicParser &engine, TProcParms &parms);
void GetScanRate(TBasicParser &engine, TProcParms &parms);
void GetScanUnits(TBasicParser &engine, TProcParms &parms);
void HandleExists(TBasicParser &engine, TProcParms &parms);
void IsHighRes(TBasicParser &engine, TProcParms &parms);
void IsEnabled(TBasicParser &engine, TProcParms &parms);
void IsTableDriven(TBasicParser &engine, TProcParms &parms);
void ReadGlobal(TBasicParser &engine, TProcParms &parms);
void RetrieveFloat(TBasicParser &engine, TProcParms &parms);
void RetrieveBool(TBasicParser &engine, TProcParms &parms);
void RetrieveInteger(TBasicParser &engine, TProcParms &parms);
void RetrieveString(TBasicParser &engine, TProcParms &parms);
void RetrieveUnits(TBasicParser &engine, TProcParms &parms);
void SupportsTarbasic(TBasicParser &engine, TProcParms &parms);
void RetrieveProperty(TBasicParser &engine, TProcParms &parms);
void Get(TBasicParser &engine, TProcParms &parms);
void PCCardEnabled(TBasicParser &engine, TProcParms &parms);
void AnyPCCardEnabled(TBasicParser &engine, TProcParms &parms);
void AdvTableBehavior(TBasicParser &engine, TProcParms &parms);
void AdvStoreFileMarkEnabled(TBasicParser &engine, TProcParms &parms);
void AdvSetWhenFullEnabled(TBasicParser &engine, TProcParms &parms);
void AdvGetFileMarkFlag(TBasicParser &engine, TProcParms &parms);
void AdvGetTableFullFlag(TBasicParser &engine, TProcParms &parms);
void AdvDataEventEnabled(TBasicParser &engine, TProcParms &parms);
void AdvTriggerRecordsBefore(TBasicParser &engine, TProcParms &parms);
void AdvTriggerInLocName(TBasicParser &engine, TProcParms &parms);
void AdvTriggerOperator(TBasicParser &engine, TProcParms &parms);
void AdvTriggerValue(TBasicParser &engine, TProcParms &parms);
void AdvStopTriggerEnabled(TBasicParser &engine, TProcParms &parms);
void AdvTriggerRecordsAfter(TBasicParser &engine, TProcParms &parms);
void AdvStopTriggerInLocName(TBasicParser &engine, TProcParms &parms);
void AdvStopTriggerOperator(TBasicParser &engine, TProcParms &parms);
void AdvStopTriggerValue(TBasicParser &engine, TProcParms &parms);
void AdvPCCardRecords(TBasicParser &engine, TProcParms &parms);

} // namespace kzApi
