#pragma once
// The data collector: which stations (dataloggers) the server knows, the tables of each station
// and how every field is defined, and the records of selected fields as the server delivers them
// block by block (data advise). Each station gets a data-broker session (definitions, advise) and
// a device session (polls, variables, resets); operations name a station by its network-map name
// and return false, sending nothing, for a name that is not listed. Names of stations, tables and
// fields are compared without regard to case, the first match winning.
#include "client/collector/CollectorEntries.h"
#include "messaging/core/VmrException.h"
#include "messaging/server/VmrClientBase.h"

#include <QVariant>

#include <functional>

class TVmrStream;

// The table every datalogger keeps its status in.
inline const QString StatusTableName = QStringLiteral("Status");

// A subscript that is not a decimal number.
class EDataCollectorConvert : public EVmrException
{
public:
    using EVmrException::EVmrException;
};

enum class TOrderOpt : quint32 { CollectedOrder, HolesFilled, HolesNotFilled, RealTime };
enum class TStartOpt : quint32 {
    RecordNum,
    TimeStamp,
    AtNewest,
    AfterNewest,
    TimeRelative,
    FromNewest
};
enum class TFileFormat { QXAW3, QXA7, QXB2, QXD9, CSV };

class TDataCollector : public TVmrClientBase
{
    Q_OBJECT
public:
    // OnError codes.
    enum ErrorCode {
        ecLogOnFailed = 0,
        ecInvalidCode = 1,
        ecInvalidTransaction = 2,
        ecTableNotFound = 3,
        ecMessageRejected = 4,
        ecNotHandled = 5,
        ecQueryNotAtEnd = 5,
        ecNotAtEnd = 7,
    };

    explicit TDataCollector(QObject *owner = nullptr);
    ~TDataCollector() override;

    quint32 MaxRecs() const { return FMaxRecs; }
    void SetMaxRecs(quint32 value) { FMaxRecs = value; }
    TOrderOpt OrderOpt() const { return FOrderOpt; }
    void SetOrderOpt(TOrderOpt value) { FOrderOpt = value; }
    TStartOpt StartOpt() const { return FStartOpt; }
    void SetStartOpt(TStartOpt value) { FStartOpt = value; }
    quint32 StartFileMark() const { return FStartFileMark; }
    void SetStartFileMark(quint32 value) { FStartFileMark = value; }
    quint32 StartRecordNum() const { return FStartRecordNum; }
    void SetStartRecordNum(quint32 value) { FStartRecordNum = value; }
    qint64 StartTimeStamp() const { return FStartTimeStamp; }
    void SetStartTimeStamp(qint64 value) { FStartTimeStamp = value; }
    TFileFormat FileFormat() const { return FFileFormat; }
    void SetFileFormat(TFileFormat value) { FFileFormat = value; }
    quint32 RecordOffset() const { return FRecordOffset; }
    void SetRecordOffset(quint32 value) { FRecordOffset = value; }
    bool GetTableDefs() const { return FGetTableDefs; }
    void SetGetTableDefs(bool value) { FGetTableDefs = value; }
    bool ShowTemporaryTables() const { return FShowTemporaryTables; }
    void SetShowTemporaryTables(bool value) { FShowTemporaryTables = value; }

    // Stations, tables and fields. Lists are one name per line, each line ended by CR LF.
    QString GetStations() const;
    TDeviceTypeId GetStationType(const QString &station) const;
    // The name of the station whose device has the id in the server's network; empty when no
    // listed station has it.
    QString GetStationName(quint32 deviceId) const;
    // Opens whichever of the station's two sessions is missing; the data-broker session asks for
    // the table list at once. Raises the session's exception when the server session is closed.
    bool LoadTableDefinitions(const QString &station);
    // Closes both sessions and drops every table of the station.
    bool FreeTableDefinitions(const QString &station);
    QString GetTables(const QString &station) const;
    // -1 when the station or table is not listed.
    qint64 GetTableInterval(const QString &station, const QString &table) const;
    quint32 GetTableOriginalSize(const QString &station, const QString &table) const;
    QString GetFields(const QString &station, const QString &table) const;
    // Every field's element names, arrays expanded as name(i,j,k).
    QString GetExpandedFields(const QString &station, const QString &table) const;
    // Stays valid for its holder after a reloaded definition drops it from the table.
    std::shared_ptr<TField> GetField(
        const QString &station, const QString &table, const QString &field) const;
    static void ParseArray(const QString &name, QString &base, QString &subscript);

    // Data advise. The server sends each next block only after a continue.
    bool StartDataAdvise(const QString &station, const QString &table);
    // fields: one field name per line, optionally with subscripts as in name(i,j,k); raises
    // EDataCollectorConvert, sending nothing, for a subscript that is not a decimal number.
    bool StartDataAdvise(const QString &station, const QString &table, const QString &fields);
    bool ContinueDataAdvise(const QString &station, const QString &table);
    bool StopDataAdvise(const QString &station, const QString &table);
    // The value of the element (name with optional subscript) in record (from 0) of the latest
    // block; Null when there is none.
    QVariant GetDataValue(
        const QString &station, const QString &table, const QString &field, int record) const;
    QString GetStrDataValue(
        const QString &station, const QString &table, const QString &field, int record) const;

    // Polls, variables and table resets, each answered by its event. Each returns false, sending
    // nothing, when the station (or the table, or the field) is not listed or the station has no
    // device session yet.
    // A poll of the whole station; false also while its poll runs.
    bool PollStation(const QString &station, bool flag);
    // Asks the server to end the station's running poll; the poll's answer follows.
    bool StopStationPoll(const QString &station);
    // A poll of the table's collect area; false also while the table's poll runs.
    bool PollTable(const QString &station, const QString &table, bool flag);
    // Writes one element of a field (base name and subscript text, as in "2,1" or "(2,1)"): a
    // number as the field's data type holds it (whole-number types round it, halves to even; the
    // others take it as a 4-byte float), or a truth value. Raises EDataCollectorConvert, sending
    // nothing, for a subscript that is not a decimal number or a number outside a whole-number
    // type's range.
    bool SetVariable(const QString &station, const QString &table, const QString &field,
        const QString &subscript, double value);
    bool SetVariable(const QString &station, const QString &table, const QString &field,
        const QString &subscript, bool value);
    // Writes a text; the field name may carry its subscript, as in name(i,j).
    bool SetVariable(
        const QString &station, const QString &table, const QString &field, const QString &value);
    // Reads count values from the element the field name (with optional subscript) names; the
    // table and field are listed (the field as temporary) when they are not yet.
    bool GetVariable(
        const QString &station, const QString &table, const QString &field, quint32 count);
    bool ResetTable(const QString &station, const QString &table);

    TVmrEvent<QObject *, int> OnMapChanged;
    TVmrEvent<QObject *, const QString &, const QString &, int> OnTableDefinitions;
    TVmrEvent<QObject *, const QString &, int> OnStationDefined;
    TVmrEvent<QObject *, const QString &, const QString &, int> OnTableDeleted;
    TVmrEvent<QObject *, const QString &, const QString &, int> OnData;
    TVmrEvent<QObject *, const QString &, const QString &, int> OnDataAdviseFailed;
    TVmrEvent<QObject *, const QString &, const QString &, int> OnDataAdviseStopped;
    TVmrEvent<QObject *, const QString &, const QString &, quint32, TVmrMsg *> OnFormattedHeader;
    TVmrEvent<QObject *, const QString &, const QString &, TVmrMsg *> OnFormattedData;
    TVmrEvent<QObject *, const QString &, const QString &, int> OnFormattedDataStopped;
    TVmrEvent<QObject *, const QString &, const QString &, TVmrMsg *> OnCacheInfo;
    TVmrEvent<QObject *, const QString &, int> OnDataBrokerException;
    TVmrEvent<QObject *, const QString &, int> OnStationPolled;
    // station, values expected, values stored
    TVmrEvent<QObject *, const QString &, quint32, quint32> OnStationPollUpdate;
    TVmrEvent<QObject *, const QString &, const QString &, int> OnTablePolled;
    TVmrEvent<QObject *, const QString &, const QString &, quint32, quint32> OnTablePollUpdate;
    // station, table, new table, code, records, first record, last record
    TVmrEvent<QObject *, const QString &, const QString &, const QString &, int, quint32, quint32,
        quint32>
        OnTableQueried;
    TVmrEvent<QObject *, const QString &, const QString &, int> OnTableQueryStopped;
    TVmrEvent<QObject *, const QString &, const QString &, int> OnTableReset;
    // station, table, the element written (name with subscript), code; empty names when the
    // answer matches no write
    TVmrEvent<QObject *, const QString &, const QString &, const QString &, int> OnVariableSet;
    // code, station, table, field, start subscript, values; every name empty (the station's
    // too) when the answer matches no read
    TVmrEvent<QObject *, quint32, const QString &, const QString &, const QString &,
        const QString &, const QVariantList &>
        OnVariableGotten;
    TVmrEvent<QObject *, quint32> OnAnnounceAccessLevel;
    TVmrEvent<QObject *, const QString &, quint32> OnDeviceAccessLevel;

protected:
    void LogOnAck(quint32 tran, bool success, bool admin) override;
    void NetworkMapNotification(TVmrMsg *msg) override;
    void AnnounceAccessLevel(quint32 level) override;
    void MessageRejectedNotification(TVmrMsg *rejected, quint32 code, const QString &text) override;
    void VmrMsgWasNotHandled(TVmrMsg *msg) override;

private:
    friend class TDevBrokerProxy;
    friend class TDevSettingsProxy;

    TStation *findStation(const QString &station) const;
    std::shared_ptr<TTable> findTable(const QString &station, const QString &table) const;
    void openSessions(TStation &station);
    void openStationSessions(TStation &station);
    void freeStation(qsizetype index);
    void notAtEnd(TVmrMsg *msg, const char *handler);

    // From the data-broker sessions.
    void tableDefinitionsEnumerated(TDevBrokerProxy &broker, quint32 outcome, TVmrMsg *msg);
    void tableDefinitionAnswered(
        TDevBrokerProxy &broker, quint32 tran, quint32 outcome, TVmrMsg *msg);
    bool loadDefinition(TTable &table, TVmrMsg *msg);
    void adviseStarted(TDevBrokerProxy &broker, quint32 tran, quint32 outcome, TVmrMsg *msg);
    void adviseNotified(TDevBrokerProxy &broker, quint32 tran, quint32 outcome, TVmrMsg *msg);
    // False, with every value slot emptied, when a record cannot be read whole.
    bool readRecords(TTable &table, TVmrMsg *msg, quint32 count);
    // Asks the server to end the table's advise; its next notification ends it here.
    void stopAdvise(TDevBrokerProxy &broker, TTable &table);
    // The advise is over: whatever the server still sends for it is passed over.
    void endAdvise(TDevBrokerProxy &broker, TTable &table);
    // From the device sessions.
    TStation *deviceStation(const QString &station) const;
    bool writeVariable(const QString &station, const QString &table, const QString &field,
        const QString &subscript, const std::function<void(TVmrStream &, TField &)> &appendValue,
        bool wholeField = false);
    void tableNotFound(const char *handler);
    void stationPolled(TStation &station, quint32 outcome);
    void stationPollUpdate(TStation &station, TVmrMsg *msg);
    void tablePolled(TStation &station, quint32 tran, quint32 outcome);
    void tablePollUpdate(TStation &station, quint32 tran, TVmrMsg *msg);
    void tableReset(TStation &station, quint32 tran, quint32 outcome);
    void tableQueried(TStation &station, quint32 tran, quint32 outcome, TVmrMsg *msg);
    void tableQueryStopped(TStation &station, quint32 tran, quint32 outcome);
    void variableSet(TStation &station, quint32 tran, quint32 outcome);
    void variableGotten(TStation &station, quint32 tran, quint32 outcome, TVmrMsg *msg);
    // False, after reporting it, when the values cannot be read whole.
    bool readVariableValues(TVmrMsg *msg, QVariantList &values);

    std::shared_ptr<TTable> tableByAdvise(const TStation &station, quint32 tran) const;
    std::shared_ptr<TTable> tableBy(
        const TStation &station, quint32 TTable::*transaction, quint32 tran) const;
    // The field of an element name, and the element's subscript text.
    std::shared_ptr<TField> elementField(const QString &station, const QString &table,
        const QString &element, QString &subscript) const;
    void formattedMessage(
        TDevBrokerProxy &broker, quint32 tran, quint32 outcome, TVmrMsg *msg, bool header);

    // Ordered as the network map lists the loggers.
    std::vector<std::unique_ptr<TStation>> StationList;
    QStringList DeletedStations;
    quint32 FStartRecordNum = 0;
    quint32 FMaxRecs = 25;
    quint32 FStartFileMark = 0;
    qint64 FStartTimeStamp = 0;
    TOrderOpt FOrderOpt = TOrderOpt::CollectedOrder;
    TStartOpt FStartOpt = TStartOpt::RecordNum;
    TFileFormat FFileFormat = TFileFormat::QXAW3;
    quint32 FRecordOffset = 0;
    bool FGetTableDefs = true;
    bool FShowTemporaryTables = true;
};
