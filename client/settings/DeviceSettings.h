/*
 * Declares a client of the server connection that looks devices up by name and keeps their
 * TDeviceProxy sessions in DeviceList. A setter sends a request; the answer comes later, at a
 * device session or at one of the protected overrides, and results are passed on through the
 * TVmrEvent members. The sessions reach the private handlers as a friend, so those are the way in
 * for messages about one device. The TAPI lines, countries and serial ports are state of the whole
 * object, not of one device.
 */
#pragma once
// The settings of every device of the server's network map, kept current from the server's
// settings notifications, and changed one setting at a time, permanently or as a temporary
// override. Also the server's lists for setting up communication paths (TAPI lines, countries,
// serial ports), default settings by device type, dialling-string translation and logger
// protocol identification.
#include "client/settings/DeviceProxy.h"
#include "messaging/server/VmrClientBase.h"

#include <QStringList>
#include <memory>
#include <vector>

class TDeviceSettings : public TVmrClientBase
{
    Q_OBJECT
public:
    // What number getters answer for a device that is not in the list.
    static constexpr quint32 UnknownNumber = 999999;
    // Has the same value as UnknownNumber, so the number alone does not tell the two apart; only
    // the call or event it came from does.
    static constexpr quint32 IdentifyRejected = 999999;

    explicit TDeviceSettings(QObject *owner = nullptr);
    ~TDeviceSettings() override;

    QStringList DeviceNames() const;
    TDeviceTypeId GetDevType(const QString &device) const;
    bool IsUpToDate(const QString &device) const;

    TGXDClkSched GetClockSchedule(const QString &device) const;
    // The answer can be UnknownNumber, so compare it with that before using it in a calculation or
    // showing it.
    quint32 GetMaxTimeOnLine(const QString &device) const;
    // The time is in milliseconds: 30 seconds is passed as 30000.
    bool SetMaxTimeOnLine(const QString &device, quint32 ms, bool override);
    quint32 GetExtraRespTime(const QString &device) const;
    bool SetExtraRespTime(const QString &device, quint32 value);
    TGXDPollSched GetCollectSchedule(const QString &device) const;
    bool SetCollectSchedule(const QString &device, const TGXDPollSched &schedule, bool override);
    QString GetSecurityCode(const QString &device) const;
    bool SetSecurityCode(const QString &device, const QString &code);
    quint32 GetSwitchId(const QString &device) const;
    bool SetSwitchId(const QString &device, quint32 id);
    QString GetFileName(const QString &device) const;
    QString GetComPortID(const QString &device) const;
    bool SetComPortID(const QString &device, const QString &port);
    qint32 GetTimeZoneDiff(const QString &device) const;
    // Signed milliseconds: one hour is 3600000, and the other direction is negative. A qint32 has
    // room for about 24 days either way.
    bool SetTimeZoneDiff(const QString &device, qint32 ms);
    bool GetCommEnabled(const QString &device) const;
    // Fills the caller's list and returns nothing, so the result cannot say that a device is
    // unknown. GetTapiCountryCode has the same form.
    void GetDialStrList(const QString &device, TGXDdialStrList &list) const;
    bool SetDialStrList(const QString &device, const TGXDdialStrList &list);
    QString GetPhoneModemType(const QString &device) const;
    bool SetPhoneModemType(const QString &device, const QString &type);
    bool GetRFUseF(const QString &device) const;
    bool GetRFUseU(const QString &device) const;
    bool GetRFUseW(const QString &device) const;
    quint32 GetZorvikNodeIdentifier(const QString &device) const;
    bool SetZorvikNodeIdentifier(const QString &device, quint16 address);
    bool GetUseTAPIDialingProperties(const QString &device) const;
    bool SetUseTAPIDialingProperties(const QString &device, bool use);
    void GetTapiCountryCode(const QString &device, TGXDtapiCountryCode &country) const;
    bool SetTapiCountryCode(const QString &device, const TGXDtapiCountryCode &country);
    QString GetTapiAreaCode(const QString &device) const;
    bool SetTapiAreaCode(const QString &device, const QString &code);
    QString GetTAPIDialString(const QString &device) const;
    bool SetTAPIDialString(const QString &device, const QString &dial);
    bool GetSecondaryCollectEnabled(const QString &device) const;
    bool SetSecondaryCollectEnabled(const QString &device, bool enabled);
    quint32 GetMaxBaudRate(const QString &device) const;
    bool SetMaxBaudRate(const QString &device, quint32 rate);
    bool SetZorvikPortIsDialed(const QString &device, bool dialed);
    quint32 GetRW7NetworkId(const QString &device) const;
    // Takes a narrower type than the quint32 that the getter answers. UnknownNumber passed back
    // here would wrap to 63 (999999 modulo 256), which looks like a real id, so test the getter's
    // answer first. In a quint16 setter it would wrap to 16959.
    bool SetRW7NetworkId(const QString &device, quint8 id);
    quint32 GetRW7RadioId(const QString &device) const;
    bool SetRW7RadioId(const QString &device, quint16 id);
    char GetRW7AttentionChar(const QString &device) const;
    quint32 GetTableDefsPolicy(const QString &device) const;
    bool SetTableDefsPolicy(const QString &device, quint32 policy);
    quint32 getDelayCommsAfterOpen(const QString &device) const;
    bool setDelayCommsAfterOpen(const QString &device, quint32 delay);
    bool setZorvikBeaconInterval(const QString &device, quint16 interval);
    bool setZorvikComputerID(const QString &device, quint16 id);
    quint32 getAccessLevel(const QString &device) const;
    // The whole decoded copy, none for an unknown device.
    const TDeviceSettingValues *GetSettings(const QString &device) const;
    const TOverriddenSettings *GetOverriddenSettings(const QString &device) const;

    // Sends the stream as a permanent change (203) or as part of the device's override (287).
    bool SetDeviceSetting(const QString &device, const TVmrStream &stream, bool override);
    bool StopSettingsOverride(const QString &device);

    // The separator stands between lines only: lines A and B give A, CR LF, B with nothing after
    // B, and an empty list gives an empty string.
    QString TapiLines() const { return FTapiLines.join(QStringLiteral("\r\n")); }
    QString ComPorts() const { return FComPortList.join(QStringLiteral("\r\n")); }
    // The caller gets its own list, which does not follow later changes to FComPortList.
    QStringList GetComPorts() const { return FComPortList; }
    int CountryCount() const { return int(FCountryList.size()); }
    TGXDtapiCountryCode GetCountry(int index) const;
    int GetCountryIndex(const QString &country) const;
    void listComports();
    void TranslateDialingString(
        const QString &line, quint32 countryCode, const QString &areaCode, const QString &number);
    void listDefaultSettings(const QList<TDeviceTypeId> &types);
    bool identifyLoggerProtocol(const QString &device);
    bool StopIdentifyLoggerProtocol(const QString &device);

    TVmrEvent<QObject *, quint32> OnMapChanged;
    TVmrEvent<QObject *, const QString &, bool> OnDeviceSettings;
    TVmrEvent<QObject *> OnMapSettings;
    TVmrEvent<QObject *, const QString &, const QString &, const QString &, int, int>
        OnSettingsError;
    TVmrEvent<QObject *, const QString &> OnOverrideStopped;
    TVmrEvent<QObject *> OnTapiLinesChanged;
    TVmrEvent<QObject *> OnCountriesAvailable;
    TVmrEvent<QObject *> OnComPortsAvailable;
    // Carries the sender and the text, but no transaction number or device, so a receiver that
    // asked for several translations cannot match them to its questions by the arguments.
    TVmrEvent<QObject *, const QString &> OnDialingStringTranslated;
    TVmrEvent<QObject *, TDeviceTypeId, quint32, TVmrMsg *> OnDefaultSettings;
    TVmrEvent<QObject *, const QString &, quint32> OnDeviceAccessLevel;
    TVmrEvent<QObject *, const QString &, quint32> OnIdentifyProtocolStatus;
    TVmrEvent<QObject *, const QString &, quint32, quint32, quint32, quint32>
        OnIdentifyProtocolStopped;

protected:
    void LogOnAck(quint32 tran, bool success, bool admin) override;
    void NetworkMapNotification(TVmrMsg *msg) override;
    void MessageRejectedNotification(TVmrMsg *rejected, quint32 code, const QString &text) override;
    void EnumerateTAPILinesLineAddedNotification(quint32 tran, TVmrMsg *msg) override;
    void EnumerateTAPILinesLineRemovedNotification(quint32 tran, TVmrMsg *msg) override;
    void EnumerateCountriesAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void ListComPortsAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void TranslateDialingStringAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void listDeviceDefaultSettingsAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;

private:
    friend class TDeviceProxy;
    // Ties a request to a device type. The acknowledgement of default settings is handed over with
    // a transaction number but no type as an argument, while OnDefaultSettings has to name the
    // type.
    struct TTransNumMap
    {
        quint32 TransNum;
        TDeviceTypeId DevType;
    };

    // Const, yet it gives a proxy that can be changed, because constness does not pass through the
    // pointers in DeviceList. The list keeps ownership, so the result must not be deleted.
    TDeviceProxy *find(const QString &device) const;
    // Lets the getters share one lookup: the caller names the field by member pointer and the
    // answer for an unknown device. T is deduced from both, so their types must agree exactly; a
    // quint32 field with a plain int literal does not compile.
    template<typename T>
    T value(const QString &device, T TDeviceSettingValues::*field, T unknown) const;
    // A call that leaves override out asks for a permanent change.
    bool setSetting(
        const QString &device, quint32 id, const TVmrStream &value, bool override = false);

    // From the device sessions.
    void settingsNotification(TDeviceProxy &device, TVmrMsg *msg, bool overridden);
    void overrideStopped(TDeviceProxy &device);
    void enumerationStopped(TDeviceProxy &device, quint32 outcome);
    // Serves the answers to both kinds of change; overrideAck tells which kind it was.
    void settingsAck(TDeviceProxy &device, TVmrMsg *msg, bool overrideAck);
    void deviceRejected(TDeviceProxy &device, TVmrMsg *rejected, const QString &reason);
    void deviceClosed(TDeviceProxy &device);
    void identifyStopped(TDeviceProxy &device, quint32 outcome, TVmrMsg *msg);
    void checkMapSettings();
    void notAtEnd(const char *handler);

    // Owns the sessions. As the list holds pointers, a session keeps its address when the vector
    // grows.
    std::vector<std::unique_ptr<TDeviceProxy>> DeviceList;
    QStringList FTapiLines;
    QList<TGXDtapiCountryCode> FCountryList;
    QStringList FComPortList;
    bool WaitingForMapSettings = false;
    QList<TTransNumMap> TransNumMapList;
};
