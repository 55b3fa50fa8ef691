#pragma once
// The statistics tools' session on the server's statistics broker: the tables it announces, the
// data advise of each followed table and the last record of each. Everything it hears goes to
// the statistics tools' events.
#include "client/statistics/StatTable.h"
#include "messaging/proxies/VmrDataBrokerProxy.h"

#include <QStringList>

#include <memory>

class TStatisticTools;

namespace Statistics {

class TStatDevice : public TVmrDataBrokerProxy
{
public:
    // Opens the session on the broker of that name and asks for its tables, temporary ones too.
    // Raises ETessaroDataBroker, with nothing sent, when the server proxy is not connected.
    TStatDevice(TStatisticTools *owner, TVmrTessaroProxy *server, const QString &name);

    TStatisticTools *myOwner;
    QString FName;
    // Set by the first data advise notification.
    bool FHasData = false;
    // The status columns' titles (translated) and their names as the server gives them, in
    // the same order.
    QStringList descriptions;
    QStringList statistics;

    // False when the table is not listed or already followed; else starts its data advise.
    bool MonitorStatistics(quint32 transaction, const QString &tableName, bool sendDescription);
    TTable *GetTable(const QString &tableName) const;
    TTable *GetTable(quint32 transaction) const;
    TField *GetField(const QString &tableName, const QString &column) const;

    void VmrMsgWasNotHandled(TVmrMsg *msg) override;
    void MessageRejectedNotification(
        quint32 code, const QString &reason, TVmrMsg *rejected) override;
    void SessionClosedNotification(quint32, const QString &) override { }
    void TableDefinitionsEnumerateNotification(
        quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void DataAdviseStartAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void DataAdviseNotification(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void DataBrokerException(quint32 tran, TVmrMsg *msg) override;

private:
    void tableAnnounced(const QString &name);
    std::shared_ptr<TTable> tableOf(quint32 transaction) const;
    // The table of an advise answer; none, with the body skipped and the fault reported, when
    // no table has the transaction.
    std::shared_ptr<TTable> adviseTable(quint32 tran, TVmrMsg *msg, const char *answer);
    // The titles and the server names of the keys, the history columns first.
    QStringList keyTitles() const;
    QStringList keyNames() const;

    // In order of announcement.
    QList<std::shared_ptr<TTable>> statTables;
};

} // namespace Statistics
