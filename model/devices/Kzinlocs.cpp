/*
 * Builds, splits and pads location names as plain text. StripRepSuffix and RepSuffix cut at the
 * same place, so their results joined give the name back. Only SectionName depends on the session,
 * through its current datalogger.
 */
#include "model/devices/Kzinlocs.h"

#include "model/devices/Datalogger.h"
#include "model/devices/InLocCollection.h"
#include "model/scriptapi/KzSession.h"

namespace Kzinlocs {

namespace {

constexpr int nameLength = 9;

// Where the suffix starts: the last "_" followed by a digit; -1 when there is none.
qsizetype suffixStart(const QString &name)
{
    // Starts at the last but one character so that at + 1 stays inside; names under two characters
    // skip the loop.
    for (qsizetype at = name.size() - 2; at >= 0; --at) {
        if (name[at] == QLatin1Char('_') && name[at + 1].isDigit())
            return at;
    }
    return -1;
}

} // namespace

QString RepInLocName(const QString &base, int n)
{
    if (base.isEmpty() || base == TInLocCollection::Placeholder)
        return TInLocCollection::Placeholder;
    QString stem = base.trimmed().remove(QLatin1Char(' '));
    const QString suffix = QLatin1Char('_') + QString::number(n);
    // The suffix is kept whole and the stem gives way: "Temperature" with 12 becomes "Temper_12".
    while (stem.size() + suffix.size() > nameLength && !stem.isEmpty())
        stem.chop(1);
    return stem + suffix;
}

QString StripRepSuffix(const QString &name)
{
    const qsizetype start = suffixStart(name);
    return start < 0 ? name : name.left(start);
}

QString RepSuffix(const QString &name)
{
    const qsizetype start = suffixStart(name);
    return start < 0 ? QString() : name.mid(start);
}

QString SectionName(const QString &name)
{
    if (name.size() > nameLength)
        return name.left(nameLength);
    const TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    // Without a current datalogger the name is padded too.
    return datalogger && datalogger->TableDriven ? name : name.leftJustified(nameLength);
}

} // namespace Kzinlocs
