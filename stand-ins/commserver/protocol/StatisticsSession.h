#pragma once
// What a session on the statistics broker started: the table list it follows and its data
// advises. It ends with the session.
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <map>
#include <optional>

namespace commserver {

// One data advise on a statistics table: the records after the last one sent go out one block
// at a time, the next only after the client asked for it.
struct TStatisticsAdvise
{
    QString table;
    quint32 maxRecords = 1;
    bool describe = false;
    // The number of the next record to send.
    quint32 next = 0;
    bool awaitingContinue = false;
};

struct TStatisticsSession
{
    // The transaction the client listed the tables with, and the tables it was told of.
    std::optional<quint32> tableListTransaction;
    QStringList tablesSent;
    // By transaction.
    std::map<quint32, TStatisticsAdvise> advises;
};

} // namespace commserver
