/*
 * Turns the server's report on its stored files and stations into text for the user.
 * parseServerNotices cuts the report into lines, and parseLine sorts each line into a kind by its
 * first tab-separated field. serverNoticesText then words the resulting list, and that list is all
 * the two halves share. A line of no known form is kept whole and shown as it came.
 */
#include "app/ServerNotices.h"

#include "app/MainTexts.h"

namespace {

// Reads pairs of old and new name. A last name without a partner is ignored, and a start beyond
// the end reads nothing, which parseLine relies on.
void readRenamed(const QStringList &fields, qsizetype from, TServerNotice &notice)
{
    for (qsizetype i = from; i + 1 < fields.size(); i += 2)
        notice.renamed.append({fields[i], fields[i + 1]});
}

TServerNotice parseLine(const QString &line)
{
    // split gives at least one field even for an empty text, so fields[0] can be read without a
    // check.
    const QStringList fields = line.split('\t');
    TServerNotice notice;
    // A set-aside file's line begins with the file's name; every other kind with its name marked.
    if (!fields[0].startsWith('#') && fields.size() >= 3) {
        notice.kind = TServerNotice::Damaged;
        notice.file = fields[0];
        notice.name = fields[1];
        notice.folder = fields[2];
        // An empty field parts the stations from the renamed pairs. In "f, n, d, S1, S2, (empty),
        // A, B" it is field 5, so two stations are taken from field 3 and the pairs start at field
        // 6. Without it all the rest are stations and the pairs start past the end.
        const qsizetype apart = fields.indexOf(QString(), 3);
        const qsizetype stationsEnd = apart < 0 ? fields.size() : apart;
        notice.stations = fields.mid(3, stationsEnd - 3);
        readRenamed(fields, stationsEnd + 1, notice);
    } else if (fields[0] == QLatin1String("#NameTaken") && fields.size() >= 4) {
        notice.kind = TServerNotice::NameTaken;
        notice.file = fields[1];
        notice.name = fields[2];
        notice.folder = fields[3];
    } else if (fields[0] == QLatin1String("#NamedApart")) {
        notice.kind = TServerNotice::NamedApart;
        readRenamed(fields, 1, notice);
    } else if (fields[0] == QLatin1String("#DefaultsForgotten")
        || fields[0] == QLatin1String("#StandingIn")) {
        notice.kind = fields[0] == QLatin1String("#StandingIn") ? TServerNotice::StandingIn
                                                                : TServerNotice::DefaultsForgotten;
        // An id that is not a number is kept as 0.
        for (const QString &id : fields.mid(1))
            notice.ids.append(id.toUInt());
    } else {
        notice.file = line;
    }
    return notice;
}

QString folderText(const QString &folder)
{
    return QDir::toNativeSeparators(folder);
}

} // namespace

QList<TServerNotice> parseServerNotices(const QString &told)
{
    QList<TServerNotice> notices;
    // Empty lines are skipped and make no notice.
    for (const QString &line : told.split('\n', Qt::SkipEmptyParts))
        notices.append(parseLine(line));
    return notices;
}

QString serverNoticesText(const QList<TServerNotice> &notices)
{
    QStringList lines;
    for (const TServerNotice &notice : notices) {
        switch (notice.kind) {
        case TServerNotice::Other:
            lines << notice.file;
            break;
        case TServerNotice::Damaged:
            if (notice.renamed.isEmpty())
                lines << storedFileSetAsideText(notice.file, notice.name, notice.folder);
            else
                lines << mainStr("STR_StoredNamesApart",
                    "%1 named stations alike but for letter case, which cannot be told apart, "
                    "and is set aside as %2 in %3.")
                             .arg(notice.file, notice.name, folderText(notice.folder));
            break;
        case TServerNotice::NameTaken:
            // The placeholders are filled by number, not by place, so a translation may order them
            // freely.
            lines << mainStr("STR_DataFileNameTaken",
                "%1 in %3 had the name a renamed station's data file takes; it is kept as %2.")
                         .arg(notice.file, notice.name, folderText(notice.folder));
            break;
        case TServerNotice::NamedApart:
            lines << mainStr("STR_RestoredNamesApart",
                "The restored network named stations alike but for letter case, which cannot be "
                "told apart.");
            break;
        case TServerNotice::DefaultsForgotten:
        case TServerNotice::StandingIn:
            // What the user has back is the map as it was, which needs no word; a default network
            // in its place tells itself.
            break;
        }
        // Runs after the switch for every kind, so the names follow the sentence that explains
        // them.
        for (const auto &[before, now] : notice.renamed)
            lines << mainStr("STR_StationNamedApart", "The station %1 is now named %2.")
                         .arg(before, now);
        if (!notice.stations.isEmpty())
            lines << mainStr("STR_StationsStartAfresh",
                "These stations start afresh because their stored state could not be read: %1.")
                         .arg(notice.stations.join(QStringLiteral(", ")));
    }
    return lines.join("\r\n");
}
