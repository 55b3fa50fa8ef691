#pragma once
// The main window's texts: every one of them is looked up in the group "Main".
#include "controls/StringLoader.h"

inline QString mainStr(const QString &key, const QString &defaultText)
{
    return getStr(key, QStringLiteral("Main"), defaultText);
}

// A text with its one "%s" replaced.
inline QString mainStr(const QString &key, const QString &defaultText, const QString &argument)
{
    return mainStr(key, defaultText).replace(QLatin1String("%s"), argument);
}
