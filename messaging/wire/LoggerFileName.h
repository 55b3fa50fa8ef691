#pragma once
// The names a datalogger's file system keeps a file under: a plain name, never a path, of at most
// MaxLength characters, without a leading dot, a control character or a character its file
// system refuses. The server refuses a program or file of another name when its send starts,
// before the station changes; a client that changes the station before a send (removing the
// other programs of its "CPU" first) checks the name first. Both read the rule here, so they
// cannot disagree.
#include <QString>
#include <QStringView>

namespace LoggerFileName {

constexpr qsizetype MaxLength = 64;

inline bool isValid(const QString &name)
{
    if (name.isEmpty() || name.size() > MaxLength || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() > 0xFF || QStringView(u"/\\:*?\"<>|").contains(c))
            return false;
    return true;
}

} // namespace LoggerFileName
