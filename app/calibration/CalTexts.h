#pragma once
// The calibration texts: every one of them is looked up in the group "CalForm".
#include "controls/StringLoader.h"

inline QString calStr(const char *key, const char *defaultText)
{
    return getStr(QLatin1String(key), QStringLiteral("CalForm"), QString::fromUtf8(defaultText));
}
