#include "platform/StationFileStem.h"

#include "platform/PlainFileName.h"

namespace {

constexpr QChar EscapeMark = u'^';

bool needsEscape(QChar c)
{
    return breaksAFileName(c) || c == u'.' || c == EscapeMark;
}

} // namespace

QString stationFileStem(const QString &station)
{
    if (station.isEmpty())
        return EscapeMark;
    QString stem;
    stem.reserve(station.size());
    for (const QChar c : station) {
        if (!needsEscape(c)) {
            stem += c;
            continue;
        }
        stem += EscapeMark;
        stem += QStringLiteral("%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0')).toUpper();
    }
    return stem;
}
