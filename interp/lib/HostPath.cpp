/*
 * Converts script text, held as Windows-1252 bytes, to Qt strings and back; only HostPath also
 * turns backslashes into forward slashes.
 */
#include "interp/lib/HostPath.h"

#include "platform/Windows1252.h"

namespace interp {

QString HostPath(std::string_view scriptPath)
{
    return Windows1252::toUnicode(QByteArray(scriptPath.data(), qsizetype(scriptPath.size())))
        .replace(u'\\', u'/');
}

std::string ScriptText(const QString &text)
{
    return Windows1252::fromUnicode(text).toStdString();
}

} // namespace interp
