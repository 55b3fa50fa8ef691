// Messages on server sessions about the folders of the computer the server runs on, for clients
// that choose where the server writes: the discs, a folder's entries and a new folder. The
// server runs inside its user's own program, so these are that user's real folders in the
// platform's own path form, with "/" as the one disc.
#include "messaging/wire/VmrStream.h"
#include "platform/ServerTime.h"
#include "platform/Windows1252.h"
#include "stand-ins/commserver/protocol/Request.h"
#include "stand-ins/commserver/protocol/RouteTable.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace commserver {

namespace {

enum : quint32 {
    ListDiscsCmd = 907,
    ListDiscsAck = 908,
    ListDirectoryFilesCmd = 909,
    ListDirectoryFilesAck = 910,
    CreateDirectoryCmd = 911,
    CreateDirectoryAck = 912,
};

enum Outcome : quint32 { Succeeded = 1, DoesNotExist = 2, NotADirectory = 3 };

enum Kind : quint32 { Folder = 1, File = 2 };

enum Attribute : quint32 {
    ReadOnly = 1,
    Hidden = 2,
    Created = 5,
    Accessed = 6,
    Modified = 7,
    Size = 8,
};

const QString Root = QStringLiteral("/");

qint64 serverTime(const QDateTime &moment)
{
    const QDateTime local = moment.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    qint64 value = 0;
    vmrSetTimeComponents(&value, date.year(), date.month(), date.day(), time.hour(), time.minute(),
        time.second(), time.msec() * 1000000);
    return value;
}

void appendBoolAttribute(TVmrStream &body, Attribute id, bool value)
{
    body.appendUInt4(id);
    body.appendInt4(1);
    body.appendBool(value);
}

void appendInt8Attribute(TVmrStream &body, Attribute id, qint64 value)
{
    body.appendUInt4(id);
    body.appendInt4(8);
    body.appendInt8(value);
}

// A name the wire's 8-bit texts cannot carry would come back as another name: such entries
// are left out.
bool travels(const QString &name)
{
    return Windows1252::toUnicode(Windows1252::fromUnicode(name)) == name;
}

void appendEntry(TVmrStream &body, const QFileInfo &entry)
{
    body.appendAsciiString(entry.fileName());
    body.appendUInt4(entry.isDir() ? Folder : File);
    const QDateTime created = entry.birthTime();
    // A folder has no size of its own to show.
    body.appendUInt4(4 + (created.isValid() ? 1 : 0) + (entry.isDir() ? 0 : 1));
    appendBoolAttribute(body, ReadOnly, !entry.isWritable());
    appendBoolAttribute(body, Hidden, entry.isHidden());
    if (created.isValid())
        appendInt8Attribute(body, Created, serverTime(created));
    appendInt8Attribute(body, Accessed, serverTime(entry.lastRead()));
    appendInt8Attribute(body, Modified, serverTime(entry.lastModified()));
    if (!entry.isDir())
        appendInt8Attribute(body, Size, entry.size());
}

void listDiscs(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    struct statvfs space
    {
    };
    const bool known = statvfs("/", &space) == 0;
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(1);
    answer.appendAsciiString(Root);
    answer.appendUInt4(0);
    answer.appendInt8(known ? qint64(space.f_blocks * space.f_frsize) : 0);
    answer.appendInt8(known ? qint64(space.f_bavail * space.f_frsize) : 0);
    request.answer(ListDiscsAck, answer.data());
}

void listDirectoryFiles(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const QString asked = request.fields.readAsciiString();
    const bool parent = request.fields.readBool();
    if (!request.wellFormed())
        return;
    QString path = QDir::cleanPath(asked);
    if (parent && path != Root)
        path = QFileInfo(path).path();
    const QFileInfo folder(path);
    TVmrStream answer;
    answer.appendUInt4(transaction);
    // Relative paths would depend on the server's current folder.
    if (!QDir::isAbsolutePath(path) || !folder.exists()) {
        answer.appendUInt4(DoesNotExist);
    } else if (!folder.isDir()) {
        answer.appendUInt4(NotADirectory);
    } else {
        const QFileInfoList entries = QDir(path).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        TVmrStream listed;
        quint32 count = 0;
        for (const QFileInfo &entry : entries)
            if (travels(entry.fileName())) {
                appendEntry(listed, entry);
                ++count;
            }
        answer.appendUInt4(Succeeded);
        answer.appendAsciiString(path);
        answer.appendUInt4(count);
        answer.appendRaw(listed.data());
    }
    request.answer(ListDirectoryFilesAck, answer.data());
}

void createDirectory(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const QString path = QDir::cleanPath(request.fields.readAsciiString());
    if (!request.wellFormed())
        return;
    QString reason;
    const QFileInfo made(path);
    if (!QDir::isAbsolutePath(path))
        reason = QStringLiteral("The path is not a full path.");
    else if (made.exists())
        reason = QStringLiteral("%1 exists already.").arg(path);
    else if (!QFileInfo(made.path()).isDir())
        reason = QStringLiteral("%1 is not a folder.").arg(made.path());
    else if (!QDir().mkdir(path))
        reason = QStringLiteral("The folder cannot be made there.");
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(reason.isEmpty() ? Succeeded : DoesNotExist);
    if (!reason.isEmpty())
        answer.appendAsciiString(reason);
    request.answer(CreateDirectoryAck, answer.data());
}

} // namespace

void RemoteFilesFamily::addRoutes(TRouteTable &routes)
{
    const SessionKind server = SessionKind::Server;
    routes.add(server, ListDiscsCmd, listDiscs);
    routes.add(server, ListDirectoryFilesCmd, listDirectoryFiles);
    routes.add(server, CreateDirectoryCmd, createDirectory);
}

} // namespace commserver
