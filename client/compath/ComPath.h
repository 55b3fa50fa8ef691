#pragma once
// The flat description of one station's communication path: its connection type, the settings
// of every device of the chain that the path builder knows, and the station's own link settings.
#include "client/compath/ComType.h"
#include "client/settings/DeviceSettingValues.h"
#include "messaging/proxies/GXDdialStrList.h"

#include <QString>
#include <QStringList>

struct TComPath
{
    QString StationName;
    TDeviceTypeId StationType = ldiNull;
    TComType ComType = ctUndefined;
    QString ComPort;
    quint32 BaudRate = 0;
    quint32 ZorvikID = 0;
    // A logger without security, as it leaves the factory.
    QString SecurityCode = QStringLiteral("0");
    quint32 ExtraResponseTime = 0;
    // 0: no limit.
    quint32 MaxTimeOnline = 0;
    quint32 TableDefsPolicy = 0;
    QString TapiLine;
    QString PhoneNum;
    bool UseTapiDialing = false;
    TGXDtapiCountryCode TapiCountry;
    QString TapiAreaCode;
    TGXDdialStrList DialStrList;
    QString Modem;
    quint32 PhoneExtraRespTime = 0;
    QString IPAddress;
    quint32 MX4Address = 0;
    quint32 RW7NetworkID = 0;
    quint32 RW7RadioID = 0;
    char RW7AttentionChar = 0;
    // Switch ids of the radio remotes, the one nearest the base first.
    QStringList RFRepeaterList;
    // Read from the path's radio remotes; the builder never writes them back.
    bool RFUseF = false;
    bool RFUseU = false;
    bool RFUseW = false;
    quint32 delayCommsAfterOpen = 0;
    bool UseZVRouter = false;
    quint32 ZVRouterID = 0;

    void CopyFrom(const TComPath &other) { *this = other; }
    bool operator==(const TComPath &other) const = default;
};
