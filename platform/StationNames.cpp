/*
 * Compares and cuts station names by the characters a user sees, not by stored code units.
 */
#include "platform/StationNames.h"

#include <QTextBoundaryFinder>

bool sameStationName(const QString &a, const QString &b)
{
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    // Composing both sides makes "e" with a combining acute equal to a single "é".
    return a.normalized(QString::NormalizationForm_C)
               .compare(b.normalized(QString::NormalizationForm_C), Qt::CaseInsensitive)
        == 0;
}

QString graphemesFitting(const QString &text, qsizetype maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype fits = 0;
    qsizetype bytes = 0;
    for (qsizetype from = 0, to = 0; (to = clusters.toNextBoundary()) > 0; from = to) {
        bytes += QStringView(text).sliced(from, to - from).toUtf8().size();
        // With maxBytes 3, "abé" counts 1, 2, then 4 bytes, so "ab" is returned.
        if (bytes > maxBytes)
            break;
        fits = to;
    }
    return text.left(fits);
}
