#pragma once
// The status table window's texts, all of them in its group "StatusTableForm".
#include "controls/StringLoader.h"

inline QString statusTableText(const char *key, const char *defaultText)
{
    return getStr(
        QLatin1String(key), QStringLiteral("StatusTableForm"), QString::fromUtf8(defaultText));
}
