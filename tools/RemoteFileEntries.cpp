/*
 * Decodes a folder listing from a server answer into elements, and provides the filtering, sorting
 * and path and name parsing applied around it. Reading is all or nothing: counts and lengths are
 * checked against the bytes left before they are used, and a failure at any depth discards the
 * whole listing. Sorting goes through the same column texts that are displayed, so an empty text
 * marks a missing value for both. The functions keep no state between calls; only the stream and
 * the list being sorted are changed in place.
 */
#include "tools/RemoteFileEntries.h"

#include "messaging/wire/VmrStream.h"
#include "platform/ServerTime.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace {

enum : quint32 { FolderKind = 1 };
enum : quint32 {
    ReadOnlyAttribute = 1,
    HiddenAttribute = 2,
    SystemAttribute = 3,
    TemporaryAttribute = 4,
    CreatedAttribute = 5,
    AccessedAttribute = 6,
    ModifiedAttribute = 7,
    SizeAttribute = 8,
};
// The fewest bytes an element takes: an empty name, its kind and its attribute count.
constexpr qsizetype SmallestElement = 12;
// An attribute with an empty value still carries its id and its length, four bytes each.
constexpr qsizetype SmallestAttribute = 8;
const QString Root = QStringLiteral("/");

// The server sends its computer's local time; the components are kept as they are, in a time
// that needs no zone (a zone lookup per element slows a large folder down).
QDateTime fromServerTime(qint64 time)
{
    qint32 year, month, day, hour, minute, second, nanoseconds;
    vmrGetTimeComponents(&year, &month, &day, &hour, &minute, &second, &nanoseconds, &time);
    // Qt::UTC only labels the components, so converting the result to local time would shift the
    // server's clock time. QTime takes milliseconds: 2,500,000 nanoseconds become 2. Components
    // that form no valid date give an invalid QDateTime, which columnText shows as empty.
    return QDateTime(
        QDate(year, month, day), QTime(hour, minute, second, nanoseconds / 1000000), Qt::UTC);
}

// One attribute into the element; false when its value is not there.
bool readAttribute(TVmrStream &answer, TRemoteElement &element, bool &unlisted)
{
    const quint32 id = answer.readUInt4();
    const qint32 bytes = answer.readInt4();
    if (answer.overrun() || bytes < 0 || bytes > answer.remaining())
        return false;
    // The value gets a stream of its own, so the answer already stands at the next attribute,
    // however much of the value is used. A value too short for its type overruns only this inner
    // stream, which the final return reports.
    TVmrStream value(answer.readRaw(bytes));
    switch (id) {
    case ReadOnlyAttribute:
        element.readOnly = value.readBool();
        break;
    case HiddenAttribute:
    case SystemAttribute:
    case TemporaryAttribute:
        unlisted = unlisted || value.readBool();
        break;
    case CreatedAttribute:
        element.created = fromServerTime(value.readInt8());
        break;
    case ModifiedAttribute:
        element.modified = fromServerTime(value.readInt8());
        break;
    case SizeAttribute:
        element.size = value.readInt8();
        break;
    // Other ids, AccessedAttribute among them, are skipped by their length and don't fail the
    // listing.
    default:
        return true;
    }
    return !value.overrun();
}

int compareText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

int compareBy(const TRemoteElement &a, const TRemoteElement &b, TRemoteColumn column)
{
    const QString textA = RemoteFiles::columnText(a, column);
    const QString textB = RemoteFiles::columnText(b, column);
    // This must come before the switch: an absent size has an empty text, so both optionals hold a
    // value when they are dereferenced below. An empty text sorts before a filled one when
    // ascending.
    if (textA.isEmpty() || textB.isEmpty())
        return compareText(textA, textB);
    switch (column) {
    case TRemoteColumn::Size:
        return *a.size < *b.size ? -1 : *a.size > *b.size ? 1 : 0;
    case TRemoteColumn::Modified:
        // Compares the full time, though the column text shows only the day, so two files of the
        // same day still sort by hour.
        return a.modified < b.modified ? -1 : a.modified > b.modified ? 1 : 0;
    case TRemoteColumn::Created:
        return a.created < b.created ? -1 : a.created > b.created ? 1 : 0;
    default:
        return compareText(textA, textB);
    }
}

} // namespace

std::optional<TRemoteListing> RemoteFiles::readListing(TVmrStream &answer)
{
    TRemoteListing listing;
    listing.path = answer.readAsciiString();
    const quint32 count = answer.readUInt4();
    // Dividing the bytes left avoids an overflowing product and bounds the reserve below: with 30
    // bytes left, at most 2 elements are accepted.
    if (answer.overrun() || count > quint32(answer.remaining() / SmallestElement))
        return std::nullopt;
    listing.elements.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        TRemoteElement element;
        element.name = answer.readAsciiString();
        element.folder = answer.readUInt4() == FolderKind;
        const quint32 attributes = answer.readUInt4();
        if (answer.overrun() || attributes > quint32(answer.remaining() / SmallestAttribute))
            return std::nullopt;
        bool unlisted = false;
        for (quint32 a = 0; a < attributes; ++a)
            if (!readAttribute(answer, element, unlisted))
                return std::nullopt;
        // Decided only after all attributes are read, since the stream must stand at the next
        // element even when this one is dropped.
        if (!unlisted && element.name != QLatin1String(".") && element.name != QLatin1String(".."))
            listing.elements.append(std::move(element));
    }
    // Leftover bytes mean the counts and the content disagree, so the listing is refused.
    if (!answer.allRead())
        return std::nullopt;
    return listing;
}

bool RemoteFiles::passesFilter(const TRemoteElement &element, const QString &patterns)
{
    if (element.folder)
        return true;
    const QStringList each = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return std::any_of(each.begin(), each.end(), [&](const QString &pattern) {
        // The converted wildcard is anchored, so a pattern must match the whole name: "*.dat"
        // takes "A.DAT" but not "a.dat.bak". An empty pattern list matches no file.
        const QRegularExpression match(
            QRegularExpression::wildcardToRegularExpression(pattern.trimmed()),
            QRegularExpression::CaseInsensitiveOption);
        return match.match(element.name).hasMatch();
    });
}

QString RemoteFiles::columnText(const TRemoteElement &element, TRemoteColumn column)
{
    const auto date = [](const QDateTime &moment) {
        return moment.isValid() ? QLocale::system().toString(moment.date(), QLocale::ShortFormat)
                                : QString();
    };
    switch (column) {
    case TRemoteColumn::Name:
        return element.name;
    case TRemoteColumn::Size:
        // A size of zero gives "0"; only an absent size gives an empty text, a difference
        // compareBy relies on.
        return element.size ? QString::number(*element.size) : QString();
    case TRemoteColumn::Type:
        return element.folder ? QStringLiteral("Directory") : QStringLiteral("File");
    case TRemoteColumn::Modified:
        return date(element.modified);
    case TRemoteColumn::Created:
        return date(element.created);
    case TRemoteColumn::Attributes:
        return element.readOnly ? QStringLiteral("R") : QStringLiteral("RW");
    }
    return {};
}

void RemoteFiles::sortElements(QList<TRemoteElement> &elements, TRemoteColumn column, bool forward)
{
    std::stable_sort(
        elements.begin(), elements.end(), [&](const TRemoteElement &a, const TRemoteElement &b) {
            const int order = compareBy(a, b, column);
            // Descending tests for greater instead of reversing the result, so equal elements keep
            // their previous order in both directions.
            return forward ? order < 0 : order > 0;
        });
}

QString RemoteFiles::joinPath(const QString &folder, const QString &name)
{
    // The disc "/" already ends in the separator: "/" and "data" give "/data", while "/data" and
    // "logs" give "/data/logs".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

std::optional<QString> RemoteFiles::typedPath(const QString &typed, const QString &currentFolder)
{
    if (!typed.contains(QLatin1Char('/')))
        return std::nullopt;
    QString path = typed.startsWith(QLatin1Char('/')) ? typed : joinPath(currentFolder, typed);
    // One pass isn't enough for longer runs: "///" becomes "//" first and "/" only on the next
    // pass.
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    return path;
}

QStringList RemoteFiles::chosenNames(const QString &text, bool multiSelect)
{
    QStringList names;
    qsizetype at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == QLatin1Char('"') || text[at] == QLatin1Char(' ')))
            ++at;
        if (at >= text.size())
            break;
        // A name runs to the next quote, so blanks inside it are kept and unquoted text is one
        // name to its end. For "a.txt" "b.txt", each in quotes, the first name spans positions 1
        // to 5, and the search resumes at 7, after the closing quote.
        const qsizetype end = text.indexOf(QLatin1Char('"'), at);
        const QString name = text.mid(at, end < 0 ? -1 : end - at);
        at = end < 0 ? text.size() : end + 1;
        if (name.isEmpty())
            continue;
        names.append(name);
        if (!multiSelect)
            break;
    }
    return names;
}

QStringList RemoteFiles::pathParts(const QString &path)
{
    if (!path.startsWith(Root))
        return {};
    // Splitting drops the empty parts, so the disc is put back in front, and a trailing "/" adds
    // no folder.
    return QStringList {Root} + path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}
