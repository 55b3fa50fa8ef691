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
