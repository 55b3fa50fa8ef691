#pragma once
// The warning and failure messages the server keeps about the communication link of each
// device: when a link to a station fails, the station gets a warning and a failure, and the
// port at the top of its path a failure naming the station. Each device keeps its latest
// messages only. Not thread-safe; TServerState guards it. No message format here.
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

namespace commserver {

class TSimNetwork;

struct TSimLinkMessage
{
    enum Kind : quint32 { Warning = 1, Failure = 2 };
    // The device that keeps the message: the station, or the port its path starts from.
    QString device;
    qint64 time = 0;
    Kind kind = Warning;
    QString text;
};

class TSimLinkLog
{
public:
    static constexpr qsizetype MaxPerDevice = 50;

    // Records a failed link to the station at the time, for the station and for its port.
    void linkFailed(const TSimNetwork &network, const QString &station, qint64 time);
    // The messages kept for the device, oldest first.
    QList<TSimLinkMessage> messages(const QString &device) const;

private:
    void add(const QString &device, const TSimLinkMessage &message);

    // By lower-case device name.
    QMap<QString, QList<TSimLinkMessage>> m_messages;
};

} // namespace commserver
