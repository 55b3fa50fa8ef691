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
// --- end of Memory ---

// --- Fields ---
// --- end of Fields ---

// --- Text ---

// --- end of Text ---

// --- Queries ---

// --- end of Queries ---

} // namespace kzApi
