#pragma once
// What a device session follows of its logger's collect areas: the area list, and the settings
// of single areas, each with what it was last sent, so that only changes go out.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <map>

namespace commserver {

struct TCollectAreaSession
{
    // The transaction of the area list enumeration; 0 while the session follows none.
    quint32 listTransaction = 0;
    // The areas the session was last told of: name and persistence.
    QList<QPair<QString, qint32>> listed;

    struct SettingsFollow
    {
        QString area;
        QByteArray sent;
    };
    // The settings enumerations running, by transaction.
    std::map<quint32, SettingsFollow> settings;
};

} // namespace commserver
