#include "model/ScriptApi.h"

#include "messaging/core/VmrException.h"

// Routines of families still being built: a script that calls one fails with a clear error
// instead of failing to compile.
namespace kzApi {

namespace {

[[noreturn]] void NotAvailable(const char *name)
{
    throw EVmrException(
        QStringLiteral("The script routine %1 is not available yet").arg(QLatin1String(name)));
}

} // namespace

// --- Wiring ---
void GetSlotNumber(TBasicParser &, TProcParms &)
{
    NotAvailable("GetSlotNumber");
}
void IsAvailable(TBasicParser &, TProcParms &)
{
    NotAvailable("IsAvailable");
}
void PercentageAvailable(TBasicParser &, TProcParms &)
{
    NotAvailable("PercentageAvailable");
}
void ReqAbsoluteConnection(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqAbsoluteConnection");
}
void Req2LeadConnection(TBasicParser &, TProcParms &)
{
    NotAvailable("Req2LeadConnection");
}
void Req2LeadAbsoluteConnection(TBasicParser &, TProcParms &)
{
    NotAvailable("Req2LeadAbsoluteConnection");
}
void ReqCommonConnection(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqCommonConnection");
}
void ReqConnection(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqConnection");
}
void ReqJumperConnection(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqJumperConnection");
}
void ReqParentConnection(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqParentConnection");
}
void ReqPartialParentConnection(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqPartialParentConnection");
}
void ReqPartialConnection(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqPartialConnection");
}
void ReqPartialConnectionNoBridge(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqPartialConnectionNoBridge");
}
void ReqSpecialConnectionFromLogger(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqSpecialConnectionFromLogger");
}
void ReqAbsoluteSpecialConnectionFromLogger(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqAbsoluteSpecialConnectionFromLogger");
}
void ReqPartialAbsoluteSpecialConnectionFromLogger(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqPartialAbsoluteSpecialConnectionFromLogger");
}
void Req2LeadSpecialConnectionFromLogger(TBasicParser &, TProcParms &)
{
    NotAvailable("Req2LeadSpecialConnectionFromLogger");
}
void ReqPartialSpecialConnectionFromLogger(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqPartialSpecialConnectionFromLogger");
}
void ReqSpecialConnectionFromSensor(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqSpecialConnectionFromSensor");
}
void ReqPartialAbsoluteConnection(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqPartialAbsoluteConnection");
}

// --- end of Wiring ---

// --- Memory ---
void Alias(TBasicParser &, TProcParms &)
{
    NotAvailable("Alias");
}
void AliasSilent(TBasicParser &, TProcParms &)
{
    NotAvailable("AliasSilent");
}
void ChangeDefaultLabel(TBasicParser &, TProcParms &)
{
    NotAvailable("ChangeDefaultLabel");
}
void ReqArray(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqArray");
}
void ReqFlag(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqFlag");
}
void ReqMemLoc(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqMemLoc");
}
void ReqMemLocSilent(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqMemLocSilent");
}
void ReqRefMemLoc(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqRefMemLoc");
}
void ReqScratchLoc(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqScratchLoc");
}
void ReqStar4(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqStar4");
}
void GetInLocName(TBasicParser &, TProcParms &)
{
    NotAvailable("GetInLocName");
}
void GetInLocAddr(TBasicParser &, TProcParms &)
{
    NotAvailable("GetInLocAddr");
}
void repsEnable(TBasicParser &, TProcParms &)
{
    NotAvailable("repsEnable");
}
void repsDisable(TBasicParser &, TProcParms &)
{
    NotAvailable("repsDisable");
}
void RegisterReference(TBasicParser &, TProcParms &)
{
    NotAvailable("RegisterReference");
}
void getRefCount(TBasicParser &, TProcParms &)
{
    NotAvailable("getRefCount");
}
void getRefIndex(TBasicParser &, TProcParms &)
{
    NotAvailable("getRefIndex");
}

// --- end of Memory ---

// --- Fields ---
void Beep(TBasicParser &, TProcParms &)
{
    NotAvailable("Beep");
}
void ChangeMuxInteger(TBasicParser &, TProcParms &)
{
    NotAvailable("ChangeMuxInteger");
}
void CommitFloat(TBasicParser &, TProcParms &)
{
    NotAvailable("CommitFloat");
}
void CommitInteger(TBasicParser &, TProcParms &)
{
    NotAvailable("CommitInteger");
}
void CommitString(TBasicParser &, TProcParms &)
{
    NotAvailable("CommitString");
}
void DisplayWarning(TBasicParser &, TProcParms &)
{
    NotAvailable("DisplayWarning");
}
void DocumentSensor(TBasicParser &, TProcParms &)
{
    NotAvailable("DocumentSensor");
}
void FieldDisable(TBasicParser &, TProcParms &)
{
    NotAvailable("FieldDisable");
}
void FieldEnable(TBasicParser &, TProcParms &)
{
    NotAvailable("FieldEnable");
}
void OverRideMsg(TBasicParser &, TProcParms &)
{
    NotAvailable("OverRideMsg");
}
void ReqFloatField(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqFloatField");
}
void ReqFloatFieldMM(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqFloatFieldMM");
}
void ReqIntegerField(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqIntegerField");
}
void ReqIntegerFieldMM(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqIntegerFieldMM");
}
void ReqOption(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqOption");
}
void ReqComboOption(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqComboOption");
}
void ReqBoolOption(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqBoolOption");
}
void ReqRadioOption(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqRadioOption");
}
void ReqStringField(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqStringField");
}
void Stop(TBasicParser &, TProcParms &)
{
    NotAvailable("Stop");
}
void getLastChangedHandle(TBasicParser &, TProcParms &)
{
    NotAvailable("getLastChangedHandle");
}
void ReqTextOut(TBasicParser &, TProcParms &)
{
    NotAvailable("ReqTextOut");
}

// --- end of Fields ---

// --- Text ---

// --- end of Text ---

// --- Queries ---

// --- end of Queries ---

} // namespace kzApi
