#pragma once
// The communication statistics of every station, watched live. The server publishes them as
// tables of its statistics data broker: station + "_std" (current status), station + "_hist"
// (history) and one for the server itself. After log-on the component finds that broker, learns
// which tables exist, follows the tables it is asked to and keeps each one's last record, so a
// screen can ask for one value by column title or by the server's field name.
#include "messaging/server/VmrClientBase.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>

namespace Statistics {
class TDevice;
class TStatDevice;
} // namespace Statistics

// What the observer codes for an announced table and for a record carry.
struct TStatisticNotice
{
    // At most 255 characters.
    QString station;
    bool historical = false;
    // More records of the same block follow; always false for an announced table.
    bool more = false;
};
Q_DECLARE_METATYPE(TStatisticNotice)

class TStatisticTools : public TVmrClientBase
{
    Q_OBJECT
public:
    static constexpr const char *ControllerName = "__Tessaro_____controller__";

    enum ErrorCode {
        ecLogOnFailed = 0,
        ecNotUnique = 1,
        ecTableNotFound = 2,
        ecMessageRejected = 3,
        ecNotHandled = 4,
        ecBrokerException = 5,
        ecNotAtEnd = 6,
    };
    // Observer codes: after each network map (no data), a table announced and a record read
    // (both with a TStatisticNotice).
    enum NotifyCode { sncMap = 3, sncTableAnnounced = 40, sncRecord = 41 };

    explicit TStatisticTools(QObject *owner = nullptr);
    ~TStatisticTools() override;

    // Follows the station's status table (the server's own under ControllerName). False when
    // the statistics broker is not known, the table not announced or already followed.
    bool MonitorStatistics(const QString &station, bool sendDescriptions);
    // Stops following the table named as given, else the station's history or status table.
    // False when there is no such table.
    bool StopMonitoring(const QString &station, bool historical);
    // The column's value in the last record of the station's table. The integer -1 before the
    // broker is known or anything arrived; the floating-point -1e-8 when the table or the column
    // is not there; empty while the column has had no record.
    QVariant GetStatusValue(const QString &station, const QString &column, bool historical) const;

    TVmrEvent<QObject *, int> OnMap;
    TVmrEvent<QObject *, const QString &, int> OnStoppedMonitoring;
    TVmrEvent<QObject *, const QString &, bool> OnStatistic;
    TVmrEvent<QObject *, const QString &, bool> OnHistoricalStats;
    TVmrEvent<QObject *, const QString &, bool> OnDeviceReady;
    TVmrEvent<QObject *, quint32> OnAnnounceAccessLevel;
    TVmrEvent<QObject *, const QString &, quint32> OnDeviceAccessLevel;
    // The message is positioned at the record count of the records just read.
    TVmrEvent<QObject *, const QString &, bool, TVmrMsg *> OnRawStatistics;

protected:
    void MessageRejectedNotification(TVmrMsg *rejected, quint32 code, const QString &text) override;
    void VmrMsgWasNotHandled(TVmrMsg *msg) override;
    void LogOnAck(quint32 tran, bool success, bool admin) override;
    void NetworkMapNotification(TVmrMsg *msg) override;
    void DataBrokersEnumerateNotification(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void AnnounceAccessLevel(quint32 level) override;

private:
    friend class Statistics::TStatDevice;

    void notify(NotifyCode code, const QString &station, bool historical, bool more);
    static QString tableName(const QString &station, bool historical);
    void replaceStatDevice(Statistics::TStatDevice *device);

    // By lower-case device name.
    std::map<QString, std::unique_ptr<Statistics::TDevice>> deviceList;
    std::unique_ptr<Statistics::TStatDevice> statDevice;
    bool starting = false;
    // The broker search this component asked for; other lists are not its answer.
    quint32 brokerSearchTransNum = 0;
};
