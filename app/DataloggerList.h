#pragma once
// The dataloggers of the server's network map, kept current from every network map message the
// server sends after the component's session has logged on.
#include "messaging/server/VmrClientBase.h"
#include "messaging/wire/TessaroDevice.h"
#include "messaging/wire/VmrStream.h"

#include <QList>
#include <QString>

struct TDataloggerEntry
{
    QString name;
    TDeviceTypeId type;
};

class TDataloggerList : public TVmrClientBase
{
    Q_OBJECT
public:
    using TVmrClientBase::TVmrClientBase;

    const QList<TDataloggerEntry> &Dataloggers() const { return FDataloggers; }
    // Reads a network map body; false (and the list unchanged) when the body is malformed.
    bool ReadNetworkMap(TVmrStream &body);

    TVmrEvent<TDataloggerList *> OnChanged;

protected:
    void LogOnAck(quint32 tran, bool success, bool admin) override;
    void NetworkMapNotification(TVmrMsg *msg) override;

private:
    QList<TDataloggerEntry> FDataloggers;
};
