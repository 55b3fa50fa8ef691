#pragma once
// Texts of file input/output errors. Codes are the old runtime's: 2, 3, 4, 5 and 100 to 106;
// IOErrorCodeOf turns a system error into one of them, so every reader and writer reports alike.
#include <QString>

namespace kzioerr {

// The code of a system error (errno) met while reading, or while writing.
int IOErrorCodeOf(int systemError, bool writing);

// The message of the code, " (Error:  ", the code and ")".
QString IOErrorText(int code);

// Nothing for 0; otherwise an information box with the text, through the session's window.
void ShowIOError(int code);

// Writes a derived file (one the next generation makes again) whole through a temporary, so a
// failed write leaves the old one, without waiting for the disk (platform/FileWrites.h). A
// failure is shown and gives false.
bool WriteFileOrShowError(const QString &path, const QByteArray &bytes);

} // namespace kzioerr
