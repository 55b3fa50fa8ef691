/*
 * Converts between the Windows-1252 bytes of script strings and QString; paths also get forward
 * slashes, so DATA\A.TXT becomes DATA/A.TXT.
 */
#include "interp/lib/files/HostPath.h"

#include "platform/Windows1252.h"

namespace interp {

QString HostPath(std::string_view scriptPath)
{
    return HostText(scriptPath).replace(u'\\', u'/');
}

QString HostText(std::string_view scriptText)
{
    return Windows1252::toUnicode(QByteArray(scriptText.data(), qsizetype(scriptText.size())));
}

std::string ScriptText(const QString &text)
{
    return Windows1252::fromUnicode(text).toStdString();
}

} // namespace interp
