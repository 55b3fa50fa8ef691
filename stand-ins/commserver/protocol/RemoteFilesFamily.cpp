// Messages on server sessions about the folders of the computer the server runs on, for clients
// that choose where the server writes: the discs, a folder's entries and a new folder. The
// server runs inside its user's own program, so these are that user's real folders in the
// platform's own path form, with "/" as the one disc.
#include "messaging/wire/VmrStream.h"
#include "platform/CodePage.h"
#include "platform/ServerTime.h"
#include "stand-ins/commserver/protocol/Request.h"
#include "stand-ins/commserver/protocol/RouteTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace commserver::RemoteFilesFamily {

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

// File times as the server computer's local time; localtime_r takes the zone as the process
// has it, without looking the zone up again for every entry.
qint64 serverTime(const statx_timestamp &stamp)
{
    const time_t seconds = time_t(stamp.tv_sec);
    tm local {};
    localtime_r(&seconds, &local);
    qint64 value = 0;
    vmrSetTimeComponents(&value, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
        local.tm_hour, local.tm_min, local.tm_sec, qint32(stamp.tv_nsec));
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
    return CodePage::toUnicode(CodePage::fromUnicode(name)) == name;
}

// One entry of the folder, its attributes from one look at the file; an entry that went away
// meanwhile is left out.
bool appendEntry(TVmrStream &body, const QString &folder, const QString &name)
{
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
    struct statx status
    {
    };
    if (statx(AT_FDCWD, path.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        return false;
    const bool isFolder = S_ISDIR(status.stx_mode);
    const bool created = status.stx_mask & STATX_BTIME;
    body.appendAsciiString(name);
    body.appendUInt4(isFolder ? Folder : File);
    // A folder has no size of its own to show.
    body.appendUInt4(4 + (created ? 1 : 0) + (isFolder ? 0 : 1));
    appendBoolAttribute(body, ReadOnly, access(path.constData(), W_OK) != 0);
    appendBoolAttribute(body, Hidden, name.startsWith(QLatin1Char('.')));
    if (created)
        appendInt8Attribute(body, Created, serverTime(status.stx_btime));
    appendInt8Attribute(body, Accessed, serverTime(status.stx_atime));
    appendInt8Attribute(body, Modified, serverTime(status.stx_mtime));
    if (!isFolder)
        appendInt8Attribute(body, Size, qint64(status.stx_size));
    return true;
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
        const QStringList names = QDir(path).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        TVmrStream listed;
        quint32 count = 0;
        for (const QString &name : names)
            if (travels(name) && appendEntry(listed, path == Root ? QString() : path, name))
                ++count;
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

void addRoutes(TRouteTable &routes)
{
    const SessionKind server = SessionKind::Server;
    routes.add(server, ListDiscsCmd, listDiscs);
    routes.add(server, ListDirectoryFilesCmd, listDirectoryFiles);
    routes.add(server, CreateDirectoryCmd, createDirectory);
}

} // namespace commserver::RemoteFilesFamily
