#pragma once
// The communication statistics the server keeps: for every logger of the network a table of its
// current status (its name + "_std") and one of its link history (its name + "_hist"), and one
// table for the server itself. The tables follow the network's loggers, so a logger added by an
// edit has them as soon as anyone looks; a table gains a record whenever a station's link or its
// program changes. Not thread-safe; TServerState guards it. No message format here.
#include "stand-ins/commserver/world/SimNetwork.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace commserver {

struct TSimStatColumn
{
    // As the server names the field (no blanks), and as it describes it.
    QString name;
    QString description;
    quint32 dataType = 0;
};

struct TSimStatRecord
{
    quint32 number = 0;
    qint64 timeStamp = 0;
    // One per column: qint64 for whole numbers and times, double, bool.
    QVariantList values;
};

struct TSimStatTable
{
    QString name;
    QList<TSimStatColumn> columns;
    // The latest records, oldest first.
    QList<TSimStatRecord> records;
};

class TSimStatistics
{
public:
    static constexpr const char *ControllerTable = "__Tessaro_____controller__";
    static constexpr qsizetype MaxRecords = 100;

    // The states of a line and of a logger's table definitions, as the status table gives them.
    enum LineState : qint64 { LineOffline = 1, LineOnline = 2, LineFailed = 3 };
    enum DefinitionsState : qint64 {
        DefinitionsOutdated = 1,
        DefinitionsCurrent = 2,
        // An array-based logger has no table definitions to keep.
        DefinitionsNotUsed = 4,
    };

    // The names of every table, the server's own first, then each logger's two in network order.
    QStringList tableNames(const TSimNetwork &network, qint64 now);
    // A copy of the table; none when there is no such table (names compared without regard to
    // case).
    std::optional<TSimStatTable> table(const TSimNetwork &network, const QString &name, qint64 now);

    // Each event returns whether the statistics changed.
    // A link to the station failed: the attempt counts as failed and the line as down.
    bool linkFailed(const TSimNetwork &network, const QString &station, qint64 now);
    // A link to the station worked: a line that was not up is up again.
    bool linkWorked(const TSimNetwork &network, const QString &station, qint64 now);
    // The station's program is being replaced: its definitions are out of date until read.
    bool definitionsOutdated(const TSimNetwork &network, const QString &station, qint64 now);
    bool definitionsRead(const TSimNetwork &network, const QString &station, qint64 now);
    // Sets the state of the station's definitions as given (tests make them look invalid); an
    // array-based logger keeps having none.
    bool setDefinitionsState(
        const TSimNetwork &network, const QString &station, qint64 now, qint64 state);

private:
    struct TStation
    {
        QString name;
        QVariantList status;
        TSimStatTable current;
        TSimStatTable history;
    };

    // Brings the stations in line with the network's loggers.
    void follow(const TSimNetwork &network, qint64 now);
    TStation *station(const TSimNetwork &network, const QString &name, qint64 now);
    // Records the station's status when it changed, and the server's totals with it.
    bool recordStatus(TStation &station, const QVariantList &status, qint64 now);
    QVariantList totals() const;
    static void append(TSimStatTable &table, const QVariantList &values, qint64 now);

    // By device id, so that a deleted logger added again under its name starts afresh.
    QMap<quint32, TStation> m_stations;
    std::optional<TSimStatTable> m_controller;
};

} // namespace commserver
