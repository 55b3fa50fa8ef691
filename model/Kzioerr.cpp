/*
 * Translates system errors into the runtime's error codes, turns those into message texts and
 * shows them through the session. WriteFileOrShowError runs the whole chain for a failed write; a
 * caller with its own error starts at IOErrorCodeOf or ShowIOError.
 */
#include "model/Kzioerr.h"

#include "model/Kzmsg.h"
#include "model/scriptapi/KzSession.h"
#include "platform/FileWrites.h"
#include "platform/MessageBox.h"

#include <cerrno>

namespace kzioerr {

namespace {

int messageOfCode(int code)
{
    switch (code) {
    case 2:
        return 14;
    case 3:
        return 15;
    case 4:
        return 16;
    case 5:
        return 17;
    case 100:
    case 101:
    case 102:
    case 103:
    case 104:
    case 105:
    case 106:
        // Codes 100 to 106 take the consecutive messages 18 to 24, so 103 gives message 21.
        return 18 + code - 100;
    default:
        return 26;
    }
}

} // namespace

int IOErrorCodeOf(int systemError, bool writing)
{
    switch (systemError) {
    case 0:
        return 0;
    case ENOENT:
        return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
        return 5;
    case EBADF:
        return 103;
    default:
        // An error without a code of its own is reported as a general write or read failure,
        // depending on what the caller was doing.
        return writing ? 101 : 100;
    }
}

QString IOErrorText(int code)
{
    // The code is appended because several codes can share message 26.
    return kzmsg::LoadMessage(messageOfCode(code)) + QStringLiteral(" (Error:  ")
        + QString::number(code) + QLatin1Char(')');
}

void ShowIOError(int code)
{
    if (code == 0)
        return;
    TKzSession::Instance().ShowMessage(
        IOErrorText(code), TMessageBox::MB_OK | TMessageBox::MB_ICONASTERISK);
}

bool WriteFileOrShowError(const QString &path, const QByteArray &bytes)
{
    // Not flushed to disk: the next generation makes the file again.
    const int error = FileWrites::Replace(path, bytes, FileWrites::Access::User);
    if (error == 0)
        return true;
    ShowIOError(IOErrorCodeOf(error, true));
    return false;
}

} // namespace kzioerr
