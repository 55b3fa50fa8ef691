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

class TVmrStream;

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
