#pragma once
// Quick access to the tables of dataloggers: the stations of the network map, one station's table
// definitions on request, data advise on chosen fields of a table, a poll of one table and the
// writing of a variable. Each station whose definitions a form asked for holds a data-broker and a
// device session of its own on the program's one connection, until the form lets it go.
//
// Names of stations, tables and fields are compared without regard to case; a field argument may
// carry subscripts in parentheses, which lookups ignore. Every answer is read within its body: a
// count or length that claims more than arrived ends the reading and is reported through OnError.
#include "app/monitor/DataTable.h"
#include "messaging/core/VmrException.h"
#include "messaging/proxies/VmrDataBrokerProxy.h"
#include "messaging/proxies/VmrTessaroDeviceProxy.h"
#include "messaging/server/VmrClientBase.h"

#include <QStringList>
#include <QVariant>

class TFastData;

// A subscript that is not a whole number, or a value its field cannot hold.
class EFastDataConvert : public EVmrException
{
public:
    using EVmrException::EVmrException;
};

namespace FastData {

class TStation;

// A station's data-broker session: table definitions and data advise. Once its station lets it
// go (myOwner cleared) it passes nothing on.
class TDevBrokerProxy : public TVmrDataBrokerProxy
{
public:
    TDevBrokerProxy(TStation *owner, TVmrTessaroProxy *server, const QString &name);

    TStation *myOwner;
    // Definitions asked for and not yet answered, and answers counted since.
    qint32 numTablesDefined = 0;
    qint32 numDefinedTables = 0;

    void VmrMsgWasNotHandled(TVmrMsg *msg) override;
    void MessageRejectedNotification(quint32, const QString &, TVmrMsg *) override { }
    void SessionClosedNotification(quint32, const QString &) override { }
    void TableDefinitionsEnumerateNotification(
        quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void ExtendedTableDefinitionGetAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void DataAdviseStartAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void DataAdviseNotification(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void TableResizeAck(quint32 tran, quint32 outcome) override;
    void DataBrokerException(quint32, TVmrMsg *msg) override;
};

// A station's device session: polls, variables and data monitoring answers.
class TDevDeviceProxy : public TVmrTessaroDeviceProxy
{
public:
    TDevDeviceProxy(
        TStation *owner, TVmrTessaroProxy *server, const QString &name, TDeviceTypeId type);

    TStation *myOwner;
    QString stationName;

    void VmrMsgWasNotHandled(TVmrMsg *msg) override;
    void MessageRejectedNotification(quint32, const QString &, TVmrMsg *) override { }
    void SessionClosedNotification(quint32, const QString &) override { }
    void SetSettingsAck(quint32, TVmrMsg *msg) override;
    void SetVariableAck(quint32 tran, quint32 outcome) override;
    void GetVariableAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void SelectiveManualPollAck(quint32 tran, quint32 outcome) override;
    void SelectiveManualPollStatusNotification(quint32 tran, TVmrMsg *msg) override;
    void DeviceAnnounceAccessLevel(quint32) override { }
    void DataMonitorStartAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void DataMonitorNotification(quint32 tran, TVmrMsg *msg) override;
    void DataMonitorStopNotification(quint32 tran, quint32 outcome) override;
};

class TStation
{
public:
    TStation(TFastData *owner, const QString &name, quint32 id, TDeviceTypeId type);
    ~TStation();

    // Closes both sessions (their objects go once the current event is handled) and frees the
    // tables.
    void FreeDefinitions();
    TDataTable *Table(const QString &name) const;
    // The first table, in list order, with one of its transactions equal to tran.
    TDataTable *TableByTransaction(quint32 tran) const;
    void RemoveTable(const QString &name);

    TFastData *myOwner;
    std::unique_ptr<TDevBrokerProxy> DataBroker;
    std::unique_ptr<TDevDeviceProxy> DeviceProxy;
    std::vector<std::unique_ptr<TDataTable>> TableList;
    QString Name;
    TDeviceTypeId StnType;
    quint32 StnId;
};

} // namespace FastData

enum class TFastOrderOpt : quint32 { CollectedOrder = 1, HolesFilled, HolesNotFilled, RealTime };
enum class TFastStartOpt : quint32 {
    RecordNum = 1,
    TimeStamp,
    AtNewest,
    AfterNewest,
    TimeRelative
};

class TFastData : public TVmrClientBase
{
    Q_OBJECT
public:
    explicit TFastData(QObject *owner = nullptr);
    ~TFastData() override;

    quint32 MaxRecs = 100;
    TFastOrderOpt OrderOpt = TFastOrderOpt::CollectedOrder;
    TFastStartOpt StartOpt = TFastStartOpt::RecordNum;
    quint32 StartFileMark = 0;
    quint32 StartRecNum = 0;
    qint64 StartTimeStamp = 0;

    // Forgets the station's tables and opens its two sessions afresh, asking for its tables.
    // False when the station is not listed. Raises the data broker's exception when the client
    // session is not open.
    bool LoadTableDefs(const QString &station);
    bool FreeTableDefs(const QString &station);
    FastData::TStation *GetStation(const QString &name) const;
    FastData::TStation *GetStation(quint32 id) const;
    QStringList GetStations() const;
    // 0 for a station not listed.
    TDeviceTypeId GetStationType(const QString &station) const;
    QStringList GetTables(const QString &station) const;
    QStringList GetFields(const QString &station, const QString &table) const;
    QStringList GetExpandedFields(const QString &station, const QString &table) const;
    QStringList ExpandField(
        const QString &station, const QString &table, const QString &field) const;
    TDataField *GetField(const QString &station, const QString &table, const QString &field) const;

    // A poll of the table's collect area; sent also for a table the station does not list.
    bool PollTable(const QString &station, const QString &table, bool flag);
    // fields: field names with optional subscripts. Raises EFastDataConvert, sending nothing, for
    // a subscript that is not a whole number.
    bool StartDataAdvise(const QString &station, const QString &table, const QStringList &fields);
    bool ContinueDataAdvise(const QString &station, const QString &table);
    bool StopDataAdvise(const QString &station, const QString &table);
    // One value of the field from the message's position; an unknown field reads nothing and
    // gives an empty text.
    QVariant ReadData(
        const QString &station, const QString &table, const QString &field, TVmrStream &msg) const;
    QString ReadStrData(
        const QString &station, const QString &table, const QString &field, TVmrStream &msg) const;
    static QString GetAsciiData(const TDataField &field, TVmrStream &msg);
    // Writes one element (the field argument carries one subscript per dimension) as the field's
    // type holds it. Raises EFastDataConvert, sending nothing, for a subscript that is not a whole
    // number and for a value that the field's whole-number type cannot hold.
    bool SetVariable(
        const QString &station, const QString &table, const QString &field, const QVariant &value);

    TVmrEvent<QObject *> OnNetworkMap;
    TVmrEvent<QObject *, const QString &, const QString &, int> OnTableDefined;
    TVmrEvent<QObject *, const QString &, const QString &, int> OnTableDeleted;
    TVmrEvent<QObject *, const QString &> OnStationDefined;
    TVmrEvent<QObject *, const QString &, const QString &, quint32, TVmrMsg *> OnDataCollected;
    TVmrEvent<QObject *, const QString &, const QString &, int> OnCollectionFailed;
    TVmrEvent<QObject *, const QString &, const QString &, int> OnCollectionStopped;
    TVmrEvent<QObject *, const QString &, int> OnTablePolled;
    TVmrEvent<QObject *, const QString &, const QString &, qint32, qint32> OnTablePollUpdate;
    TVmrEvent<QObject *, const QString &, int> OnVariableSet;
    TVmrEvent<QObject *, const QString &, const QString &, const QString &, const QVariant &>
        OnVariableGotten;
    TVmrEvent<QObject *, const QString &, const QString &, quint32, TVmrMsg *> OnMonitoredData;
    TVmrEvent<QObject *, const QString &, const QString &, int> OnMonitoringStopped;
    TVmrEvent<QObject *, const QString &, const QString &, int> OnTableResized;
    TVmrEvent<QObject *, quint32> OnAccessLevel;

    // OnError codes.
    enum ErrorCode { ecLogOnFailed = 0, ecNotUnique = 1, ecNotFound = 2, ecMalformed = 3 };

protected:
    void LogOnAck(quint32 tran, bool success, bool admin) override;
    void NetworkMapNotification(TVmrMsg *msg) override;
    void AnnounceAccessLevel(quint32 level) override;
    void SessionClosedNotification(quint32 code, const QString &reason) override;
    void SettingsNotification(TVmrMsg *msg) override;
    void SetSettingsAck(quint32, TVmrMsg *msg) override;

private:
    friend class FastData::TDevBrokerProxy;
    friend class FastData::TDevDeviceProxy;

    TDataTable *findTable(const QString &station, const QString &table) const;
    void notFound(const char *text, const char *handler);
    void malformed(TVmrMsg *msg, const char *handler);

    void tablesEnumerated(FastData::TDevBrokerProxy &broker, quint32 outcome, TVmrMsg *msg);
    void tableDefined(
        FastData::TDevBrokerProxy &broker, quint32 tran, quint32 outcome, TVmrMsg *msg);
    void adviseStarted(FastData::TStation &station, quint32 tran, quint32 outcome, TVmrMsg *msg);
    void adviseNotified(FastData::TStation &station, quint32 tran, quint32 outcome, TVmrMsg *msg);
    void tableResized(FastData::TStation &station, quint32 tran, quint32 outcome);
    void variableSet(FastData::TStation &station, quint32 tran, quint32 outcome);
    void variableGotten(FastData::TStation &station, quint32 tran, quint32 outcome, TVmrMsg *msg);
    void tablePolled(FastData::TStation &station, quint32 tran, quint32 outcome);
    void tablePollUpdate(FastData::TStation &station, quint32 tran, TVmrMsg *msg);
    void monitorStarted(FastData::TStation &station, quint32 tran, quint32 outcome, TVmrMsg *msg);
    void monitorNotified(FastData::TStation &station, quint32 tran, TVmrMsg *msg);
    void monitorStopped(FastData::TStation &station, quint32 tran, quint32 outcome);

    std::vector<std::unique_ptr<FastData::TStation>> StationList;
};
