#pragma once
// The main window's texts: every one of them is looked up in the group "Main".
#include "controls/StringLoader.h"

#include <QDir>

inline QString mainStr(const QString &key, const QString &defaultText)
{
    return getStr(key, QStringLiteral("Main"), defaultText);
}

// A text with its one "%s" replaced.
inline QString mainStr(const QString &key, const QString &defaultText, const QString &argument)
{
    return mainStr(key, defaultText).replace(QLatin1String("%s"), argument);
}

// The connection to the communication server was lost, and with it whatever waited for its answer.
inline QString serverLostText()
{
    return mainStr("STR_SendServerLost", "Lost connection with the communications server.");
}

// What the window tells once of a damaged stored file: its name, the name it was set aside under
// and the folder of both.
inline QString storedFileSetAsideText(
    const QString &file, const QString &setAside, const QString &folder)
{
    return mainStr("STR_StoredFileSetAside",
        "%1 was damaged and is set aside as %2 in %3; defaults were loaded for what could not be "
        "read.")
        .arg(file, setAside, QDir::toNativeSeparators(folder));
}
