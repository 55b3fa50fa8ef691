#pragma once
// The warning and failure messages that the server keeps for the communication link of each
// root device (the ports at the top of the network map) and of each logger. A name that is
// neither (an intermediate device such as a modem) has no messages to ask for.
//
// A logger whose session the server closed (the logger was deleted) is dropped at the next map,
// so a logger added again under the same name gets a session of its own.
#include "messaging/server/VmrClientBase.h"
#include "messaging/wire/TessaroDevice.h"

#include <QList>
#include <memory>
#include <vector>

class TLowLogDevice;
class TNetmapDeviceList;

// One message of a link messages acknowledgement.
struct TLinkMessage
{
    // The device whose link the message concerns.
    QString device;
    qint64 time = 0;
    // 1 warning, other values failure.
    quint32 kind = 0;
    QString text;
};

class TLogMonitor : public TVmrClientBase
{
    Q_OBJECT
public:
    enum ErrorCode { ecLogOnFailed = 0, ecNotHandled = 1, ecMessageRejected = 2 };

    explicit TLogMonitor(QObject *owner = nullptr);
    ~TLogMonitor() override;

    // Asks for the device's messages; false, sending nothing, for a name that is neither a root
    // device nor a logger.
    bool GetWarningFaultMessages(const QString &station);
    // One root device per line.
    QString RootDevices() const;
    // The network map as the latest map message gave it; empty before the first.
    const TNetmapDeviceList &NetworkMap() const { return *FNetworkMap; }
    // Reads the list a link messages acknowledgement carries after its transaction; false when
    // the body is not that list read to its end.
    static bool ReadMessages(TVmrMsg &msg, QList<TLinkMessage> &messages);

    TVmrEvent<QObject *, quint32> OnNetworkMap;
    // The message is positioned after the transaction number (see ReadMessages).
    TVmrEvent<QObject *, const QString &, TVmrMsg *> OnWarningFaultMessages;
    TVmrEvent<QObject *, const QString &> OnLowLevelLogAdviseStopped;
    TVmrEvent<QObject *, quint32> OnAnnounceAccessLevel;

protected:
    void LogOnAck(quint32 tran, bool success, bool admin) override;
    void NetworkMapNotification(TVmrMsg *msg) override;
    void AnnounceAccessLevel(quint32 level) override;
    void MessageRejectedNotification(TVmrMsg *rejected, quint32 code, const QString &text) override;
    void VmrMsgWasNotHandled(TVmrMsg *msg) override;

private:
    friend class TLowLogDevice;
    using TDeviceList = std::vector<std::unique_ptr<TLowLogDevice>>;

    static TLowLogDevice *find(const TDeviceList &list, const QString &name);
    void dropClosed(TDeviceList &list);
    void add(TDeviceList &list, const QString &name, TDeviceTypeId type);

    TDeviceList DeviceList;
    TDeviceList LoggerList;
    std::unique_ptr<TNetmapDeviceList> FNetworkMap;
};
