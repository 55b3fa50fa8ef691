/*
 * Compares a size with WholeFile::MaxSize and words the refusal for a larger one.
 */
#include "client/station/SendLimit.h"

#include "controls/StringLoader.h"
#include "messaging/wire/WholeFile.h"

#include <QLocale>

QString SendLimit::refusal(qint64 size)
{
    // A file of exactly the limit still fits.
    if (size <= WholeFile::MaxSize)
        return {};
    return getStr(QStringLiteral("STR_FileTooLarge"), QStringLiteral("StationTools"),
        QStringLiteral("The file is larger than the %s that the server takes."))
        .replace(QLatin1String("%s"),
            QLocale().formattedDataSize(WholeFile::MaxSize, 0, QLocale::DataSizeIecFormat));
}
