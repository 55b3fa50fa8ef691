#include "platform/StationFileStem.h"

#include "platform/PlainFileName.h"

#include <QCryptographicHash>
#include <QTextBoundaryFinder>

namespace {

constexpr QChar EscapeMark = u'^';
// An escape mark is followed by two hexadecimal digits everywhere else.
const QString ShortenedMark = QStringLiteral("^~");
constexpr qsizetype DigestDigits = 16;

bool needsEscape(QChar c)
{
    return breaksAFileName(c) || c == u'.' || c == EscapeMark;
}

// What stands in a stem for the character of the name at i, with i moved past it; a pair of
// surrogates stays whole.
QString piece(const QString &name, qsizetype &i)
{
    const QChar c = name[i++];
    if (needsEscape(c))
        return EscapeMark
            + QStringLiteral("%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0')).toUpper();
    if (c.isHighSurrogate() && i < name.size() && name[i].isLowSurrogate())
        return QString(c) + name[i++];
    return QString(c);
}

qsizetype bytesOf(const QString &text)
{
    return text.toUtf8().size();
}

} // namespace

QString fileStem(const QString &name, qsizetype maxBytes)
{
    if (name.isEmpty())
        return EscapeMark;
    QString stem;
    stem.reserve(name.size());
    for (qsizetype i = 0; i < name.size();)
        stem += piece(name, i);
    if (bytesOf(stem) <= maxBytes)
        return stem;
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(name.toCaseFolded().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(DigestDigits)
            .toUpper());
    const QString end = ShortenedMark + digest;
    QString start;
    qsizetype room = maxBytes - end.size();
    // Whole characters as a user sees them: the stem shows the start of the name as it reads.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, name);
    for (qsizetype from = 0, to = 0; (to = clusters.toNextBoundary()) > 0; from = to) {
        QString next;
        for (qsizetype i = from; i < to;)
            next += piece(name, i);
        room -= bytesOf(next);
        if (room < 0)
            break;
        start += next;
    }
    return start + end;
}

qsizetype stationNameLength(const QString &name)
{
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, name);
    qsizetype count = 0;
    while (clusters.toNextBoundary() > 0)
        ++count;
    return count;
}
