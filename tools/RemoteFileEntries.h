#pragma once
// What the remote file dialog knows of the server's folders, apart from its window: a listing
// read from the server's answer, the file-type filter, the sort by column, the paths a user
// types and the names chosen. Paths are the server computer's own, "/" separated, with "/" as
// its one disc.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TVmrStream;

struct TRemoteElement
{
    QString name;
    bool folder = false;
    std::optional<qint64> size;
    QDateTime modified;
    QDateTime created;
    bool readOnly = false;
};

// The columns of the details view, in order.
enum class TRemoteColumn { Name, Size, Type, Modified, Created, Attributes };

struct TRemoteListing
{
    QString path;
    QList<TRemoteElement> elements;
};

namespace RemoteFiles {

// The listed folder and its elements after the outcome field of a successful answer; none when
// the answer is cut short or malformed. "." and "..", and elements the server marks hidden,
// system or temporary, are left out.
std::optional<TRemoteListing> readListing(TVmrStream &answer);

// Whether a file name is shown under the filter's patterns ("*.dat;*.csv"), compared without
// regard to case; folders are always shown.
bool passesFilter(const TRemoteElement &element, const QString &patterns);

// The texts of the details view's columns.
QString columnText(const TRemoteElement &element, TRemoteColumn column);

// Sorted by the column, ascending when forward: names, types and attributes as text without
// regard to case, sizes as numbers, dates as dates; where either value is empty, as text.
void sortElements(QList<TRemoteElement> &elements, TRemoteColumn column, bool forward);

// The folder's entry for a name in it.
QString joinPath(const QString &folder, const QString &name);

// The path a typed file name stands for, with doubled separators made single: a text that
// starts with "/" is a full path, one that holds "/" elsewhere is relative to the current
// folder; none for a plain name, which is a file of the current folder.
std::optional<QString> typedPath(const QString &typed, const QString &currentFolder);

// The names in the file name box: each quoted one, or the text as one name; blanks and quotes
// before a name are skipped. Only the first without multiSelect.
QStringList chosenNames(const QString &text, bool multiSelect);

// The folders of a path from its disc down: "/", "data", "logs" for "/data/logs".
QStringList pathParts(const QString &path);

} // namespace RemoteFiles
