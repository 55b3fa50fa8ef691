#pragma once
// What every script routine does around its own work: read text arguments and write a text
// result (the script's texts are Latin-1 bytes, as it was compiled), and set its status.
#include "interp/ProcParms.h"

#include <QString>

class TKzSession;

namespace kzApi {

QString TextArgument(interp::TProcParms &parms, int index);
void SetTextResult(interp::TProcParms &parms, const QString &text);

void ClearStatus();
void SetStatus(int code, const QString &message);

} // namespace kzApi
