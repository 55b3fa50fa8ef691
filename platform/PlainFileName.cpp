/*
 * Refuses a name that holds even one separator or control character, or that is empty, "." or
 * "..".
 */
#include "platform/PlainFileName.h"

#include <algorithm>

bool breaksAFileName(QChar c)
{
    return c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F;
}

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && std::none_of(name.begin(), name.end(), breaksAFileName);
}
