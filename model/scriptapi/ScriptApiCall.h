#pragma once
// What every script routine does around its own work: read text arguments and write a text
// result (the script's texts are Latin-1 bytes, as it was compiled), and set its status.
#include "interp/parse/ProcParms.h"

#include <QString>

class TKzSession;

namespace kzApi {

QString TextArgument(interp::TProcParms &parms, int index);
int IntegerArgument(interp::TProcParms &parms, int index);
void SetTextResult(interp::TProcParms &parms, const QString &text);

void ClearStatus();
void SetStatus(int code, const QString &message);
// Status 8 with message 71 naming the handle, and status 9 with message 72 naming the input
// location.
void SetBadHandle(const QString &handle);
void SetBadInLocName(const QString &name);

// A repetition copy is being added: routines that give the first sensor its fields and settings
// leave the copy alone.
bool Duplicating();

} // namespace kzApi
