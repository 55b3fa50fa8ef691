#pragma once
// The client-side face of a station's data broker: the server-side store of the station's tables,
// from which clients read table definitions and receive collected records. Answers arriving on
// the session become calls of the virtual operations below, which fire the event of the same name
// with the prefix On; the message passed on is positioned after the leading fields.
//
// The session operations have no events here: every derived class says itself what a rejected
// message or a closed session means to it.
#include "messaging/core/VmrException.h"
#include "messaging/proxies/VmrEvent.h"
#include "messaging/proxies/VmrProxy.h"

#include <QString>

class TVmrStream;
class TVmrTessaroProxy;

// Raised when a data broker proxy cannot open its session.
class ETessaroDataBroker : public EVmrException
{
public:
    using EVmrException::EVmrException;
};

class TVmrDataBrokerProxy : public TVmrProxy
{
public:
    // The active data broker of a station: opens a session and asks the server, through the server
    // proxy's session, to attach the station's data broker to it. Raises ETessaroDataBroker, with
    // nothing sent, when the server proxy is absent or not connected.
    TVmrDataBrokerProxy(TVmrTessaroProxy *serverProxy, const QString &stationName);
    // The data broker with this identifier; the same rules.
    TVmrDataBrokerProxy(TVmrTessaroProxy *serverProxy, quint32 dataBrokerId);

    // Commands. tran is the caller's transaction number, echoed by the server in its answers.
    void TableDefinitionsEnumerateCmd(quint32 tran, bool flag);
    // The field selection is copied whole, from its first byte; its position is left at its end.
    void DataAdviseStartCmd(quint32 tran, const QString &tableName, TVmrStream &fieldSelection,
        quint32 maxRecords, quint32 orderOption, bool first, quint32 startOption,
        quint32 startFileMark, quint32 startRecordNum, qint64 startTimeStamp, bool second);
    // stop false asks for the next block, true ends the advise.
    void DataAdviseContinueStopCmd(quint32 tran, bool stop);
    void ExtendedTableDefinitionGetCmd(quint32 tran, const QString &tableName);

    bool HandleVmrMsg(TVmrMsg *msg) override;
    void QuerySvrResp(const QString &, const QString &) override { }

    virtual void TableDefinitionsEnumerateNotification(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnTableDefinitionsEnumerateNotification(tran, outcome, msg);
    }
    virtual void TableDefinitionGetAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnTableDefinitionGetAck(tran, outcome, msg);
    }
    virtual void ExtendedTableDefinitionGetAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnExtendedTableDefinitionGetAck(tran, outcome, msg);
    }
    virtual void DataAdviseStartAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnDataAdviseStartAck(tran, outcome, msg);
    }
    virtual void DataAdviseNotification(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnDataAdviseNotification(tran, outcome, msg);
    }
    virtual void FormattedDataAdviseStartAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnFormattedDataAdviseStartAck(tran, outcome, msg);
    }
    virtual void FormattedDataAdviseNotification(quint32 tran, TVmrMsg *msg)
    {
        OnFormattedDataAdviseNotification(tran, msg);
    }
    virtual void FormattedDataAdviseStoppedNotification(quint32 tran, quint32 outcome)
    {
        OnFormattedDataAdviseStoppedNotification(tran, outcome);
    }
    virtual void DataQueryAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnDataQueryAck(tran, outcome, msg);
    }
    virtual void DataQueryReturnRecords(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnDataQueryReturnRecords(tran, outcome, msg);
    }
    virtual void GetTableDataIndexAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnGetTableDataIndexAck(tran, outcome, msg);
    }
    virtual void TableResizeAck(quint32 tran, quint32 outcome) { OnTableResizeAck(tran, outcome); }
    virtual void MetaDataEnumerateNotification(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnMetaDataEnumerateNotification(tran, outcome, msg);
    }
    virtual void MetaDataSetAck(quint32 tran, quint32 outcome) { OnMetaDataSetAck(tran, outcome); }
    virtual void DataBrokerException(quint32 tran, TVmrMsg *msg)
    {
        OnDataBrokerException(tran, msg);
    }
    virtual void StatisticsResetAck(quint32 tran, quint32 outcome)
    {
        OnStatisticsResetAck(tran, outcome);
    }

    TVmrEvent<quint32, quint32, TVmrMsg *> OnTableDefinitionsEnumerateNotification;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnTableDefinitionGetAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnExtendedTableDefinitionGetAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnDataAdviseStartAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnDataAdviseNotification;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnFormattedDataAdviseStartAck;
    TVmrEvent<quint32, TVmrMsg *> OnFormattedDataAdviseNotification;
    TVmrEvent<quint32, quint32> OnFormattedDataAdviseStoppedNotification;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnDataQueryAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnDataQueryReturnRecords;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnGetTableDataIndexAck;
    TVmrEvent<quint32, quint32> OnTableResizeAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnMetaDataEnumerateNotification;
    TVmrEvent<quint32, quint32> OnMetaDataSetAck;
    TVmrEvent<quint32, TVmrMsg *> OnDataBrokerException;
    TVmrEvent<quint32, quint32> OnStatisticsResetAck;
};
