#pragma once
// A station's data-broker session as the data collector uses it: table definitions and data
// advise. Everything it receives goes to the collector, with the station it belongs to; once the
// station lets it go (myOwner cleared) it passes nothing on.
#include "messaging/proxies/VmrDataBrokerProxy.h"

struct TStation;

class TDevBrokerProxy : public TVmrDataBrokerProxy
{
public:
    TDevBrokerProxy(TStation *owner, TVmrTessaroProxy *server, const QString &name);

    TStation *myOwner;
    // Definitions asked for and not yet answered, and answers counted since; the station's
    // table list is complete when they meet.
    qint32 numTables = 0;
    qint32 definedTables = 0;
    QString stationName;
    // Advises that ended here before the server said so: their last messages are passed over.
    QList<quint32> RetiredAdvises;

    void VmrMsgWasNotHandled(TVmrMsg *msg) override;
    void MessageRejectedNotification(
        quint32 code, const QString &reason, TVmrMsg *rejected) override;
    void SessionClosedNotification(quint32 code, const QString &reason) override;
    void TableDefinitionsEnumerateNotification(
        quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void ExtendedTableDefinitionGetAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void DataAdviseStartAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void DataAdviseNotification(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void FormattedDataAdviseStartAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void FormattedDataAdviseNotification(quint32 tran, TVmrMsg *msg) override;
    void FormattedDataAdviseStoppedNotification(quint32 tran, quint32 outcome) override;
    void GetTableDataIndexAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void DataBrokerException(quint32 tran, TVmrMsg *msg) override;
};
