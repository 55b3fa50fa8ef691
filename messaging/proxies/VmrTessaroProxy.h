/*
 * Declares three parallel layers for one session: commands that send, virtual operations that
 * receive, and public events that the operations fire. A client either assigns handlers to the
 * events or derives from the class and overrides operations. Commands return nothing, so an
 * outcome reaches the client later through an operation, recognized by the transaction number
 * where the message has one. Adding an answer takes an operation, an event with the same
 * parameters and an entry in the decoder table of the source file.
 */
#pragma once
// The client-side face of a session on the communication server object. Commands become messages
// of the right type and layout; acknowledgements and notifications arriving on the session become
// calls of the virtual operations below, which fire the event of the same name with the prefix On.
//
// Handlers read only the leading transaction and outcome fields; the message passed on is
// positioned just after them, and the client component that asked reads the rest.
#include "messaging/proxies/VmrEventProxy.h"

#include <QList>
#include <QString>
#include <QStringList>

// A forward declaration is enough, because this header uses the type just as a reference
// parameter.
class TVmrStream;

// The default bodies of the operations do nothing but fire their event. An override that does not
// call the inherited version therefore keeps that event from reaching its handlers.
class TVmrTessaroProxy : public TVmrEventProxy
{
public:
    // Opens no session, unlike the cloning constructor below; one has to be opened before commands
    // are sent.
    TVmrTessaroProxy() = default;
    // A clone of an existing proxy: opens a new session on that proxy's router and asks the server,
    // through the existing session, to let the new one inherit its log-on.
    explicit TVmrTessaroProxy(TVmrTessaroProxy *existing);

    // Commands. tran is the caller's transaction number, echoed by the server in its answers.
    void GetSettingsCmd();
    // The settings are passed by constant reference, as a stream that the caller has already
    // filled.
    void SetSettingsCmd(quint32 tran, const TVmrStream &settings);
    // Takes no transaction number, so two overlapping requests cannot be told apart by their
    // notifications.
    void EnumerateNetworkMapCmd();
    // networkMapVersion goes with each of the four commands that alter the map: add, rename,
    // delete and move. The proxy keeps no version itself, so the caller has to supply it on each
    // call.
    void AddDeviceCmd(quint32 tran, quint32 networkMapVersion, const QString &anchorName,
        quint32 anchorCode, quint32 deviceType, const QString &name);
    void RenameDeviceCmd(quint32 tran, quint32 networkMapVersion, const QString &currentName,
        const QString &newName);
    void DeleteBranchCmd(quint32 tran, quint32 networkMapVersion, const QString &name);
    // newSession is chosen by the caller, and the message has no transaction number to go with it.
    void OpenDeviceSessionCmd(const QString &deviceName, quint32 newSession);
    void MoveBranchCmd(quint32 tran, quint32 networkMapVersion, const QString &name,
        const QString &anchorName, quint32 anchorCode);
    // The result comes through LogOnAck with a success flag and an admin flag instead of an
    // outcome number.
    void LogOnCmd(quint32 tran, const QString &userName, const QString &password,
        const QString &applicationName);
    // Call this on the proxy whose log-on is to be inherited and pass the other session's number.
    // The cloning constructor does both steps itself.
    void CloneSessionCmd(quint32 newSession);
    void ModemEnumerateCmd(quint32 tran);
    void ModemGetInformationCmd(quint32 tran, const QString &modemName);
    // Sends both strings each time; there is no way here to leave one of them unchanged by
    // omitting it.
    void ModemChangeCmd(quint32 tran, const QString &modemName, const QString &resetString,
        const QString &initString);
    void ModemAddCmd(quint32 tran, const QString &modemName, const QString &resetString,
        const QString &initString);
    void ModemDeleteCmd(quint32 tran, const QString &modemName);
    void DataBrokersEnumerateCmd(quint32 tran);
    // The session called newSession has to be open already, so that its number exists when the
    // request is built. The acknowledgement comes back on this proxy, not on the new session's.
    void OpenDataBrokerSessionCmd(quint32 tran, quint32 dataBrokerId, quint32 newSession);
    void OpenActiveDataBrokerSessionCmd(
        quint32 tran, const QString &stationName, quint32 newSession);
    // Starts a running enumeration, not a single answer: after the started notification, lines are
    // reported as added or removed until the stopped notification.
    void EnumerateTAPILinesStartCmd(quint32 tran);
    void EnumerateCountriesCmd(quint32 tran);
    void BatchModeStartCmd(quint32 tran);
    void BatchModeStopCmd(quint32 tran);
    // The parts of the number are passed separately, and the translated result is left in the
    // message handed to TranslateDialingStringAck.
    void TranslateDialingStringCmd(quint32 tran, const QString &line, quint32 countryCode,
        const QString &areaCode, const QString &number);
    // One request covers a whole list of device types, and a single transaction number stands for
    // all of them.
    void ListDeviceDefaultSettingsCmd(quint32 tran, const QList<qint32> &deviceTypes);
    void ListComPortsCmd(quint32 tran);
    void EnumerateZorvikRouterNamesStartCommand(quint32 tran);
    // Used by TVmrTessaroZorvikRouterProxy to attach a router to its own session. It passes 1 as
    // the transaction number each time, so its acknowledgements cannot be told apart by that
    // number.
    void OpenNamedZorvikRouterSessionCommand(
        quint32 tran, const QString &routerName, quint32 newSession);
    // LockNetworkStartAck reports no outcome. A client that needs one has to wait for
    // LockNetworkStoppedNotification.
    void LockNetworkStartCmd(quint32 tran);
    void LockNetworkStopCmd(quint32 tran);
    void ListDiscsCmd(quint32 tran);
    void ListDirectoryFilesCmd(quint32 tran, const QString &folder, bool listParent);
    void CreateDirectoryCmd(quint32 tran, const QString &path);
    void DescribeDeviceRelationsExCmd(quint32 tran);
    void CreateBackupFileCmd(
        quint32 tran, const QString &fileName, bool flag, const QStringList &lines);
    void RestoreSnapshotCmd(quint32 tran, const QString &fileName, bool flag);

    // Returns true when this class or its base has taken the message. A derived proxy with more
    // message types should fall back to this version for the rest, as this one falls back to
    // TVmrEventProxy.
    bool HandleVmrMsg(TVmrMsg *msg) override;

    // The event is spelled OnLogonAck, with a small o in the middle, so searching for the exact
    // operation name does not find it. An answer without the admin flag arrives here with admin
    // false.
    virtual void LogOnAck(quint32 tran, bool success, bool admin)
    {
        OnLogonAck(tran, success, admin);
    }
    // No field is passed separately here, so the handler starts reading at the first field of the
    // body.
    virtual void SettingsNotification(TVmrMsg *msg) { OnSettingsNotification(msg); }
    // Carries no outcome parameter; the handler gets the transaction number and the rest of the
    // message.
    virtual void SetSettingsAck(quint32 tran, TVmrMsg *msg) { OnSetSettingsAck(tran, msg); }
    virtual void NetworkMapNotification(TVmrMsg *msg) { OnNetworkMapNotification(msg); }
    virtual void LockNetworkStartAck(quint32 tran) { OnLockNetworkStartAck(tran); }
    // Has both an outcome and the message, unlike the start acknowledgement above, so the handler
    // can read further fields after the outcome.
    virtual void LockNetworkStoppedNotification(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnLockNetworkStoppedNotification(tran, outcome, msg);
    }
    // An outcome of 0 has two sources: the server sent 0, or it sent no outcome at all. A handler
    // cannot tell which of them applies.
    virtual void BatchModeStartAck(quint32 tran, quint32 outcome)
    {
        OnBatchModeStartAck(tran, outcome);
    }
    virtual void BatchModeStopAck(quint32 tran) { OnBatchModeStopAck(tran); }
    virtual void DataBrokersEnumerateNotification(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnDataBrokersEnumerateNotification(tran, outcome, msg);
    }
    virtual void OpenDataBrokerSessionAck(quint32 tran, quint32 outcome)
    {
        OnOpenDataBrokerSessionAck(tran, outcome);
    }
    virtual void OpenActiveDataBrokerSessionAck(quint32 tran, quint32 outcome)
    {
        OnOpenActiveDataBrokerSessionAck(tran, outcome);
    }
    // The one operation here with a third number after the outcome. It is decoded before the call,
    // and the message itself is not passed on.
    virtual void OpenSecuritySessionAck(quint32 tran, quint32 outcome, quint32 value)
    {
        OnOpenSecuritySessionAck(tran, outcome, value);
    }
    // The event leaves out the first part of the operation's name and is called
    // OnAnnounceAccessLevel. The level is the sole argument; there is no transaction number to
    // match.
    virtual void TessaroAnnounceAccessLevel(quint32 level) { OnAnnounceAccessLevel(level); }
    virtual void AddDeviceAck(quint32 tran, quint32 outcome) { OnAddDeviceAck(tran, outcome); }
    virtual void RenameDeviceAck(quint32 tran, quint32 outcome)
    {
        OnRenameDeviceAck(tran, outcome);
    }
    virtual void DeleteBranchAck(quint32 tran, quint32 outcome)
    {
        OnDeleteBranchAck(tran, outcome);
    }
    virtual void MoveBranchAck(quint32 tran, quint32 outcome) { OnMoveBranchAck(tran, outcome); }
    // The second field is a bool, not an outcome number, so this operation needs its own event
    // type although its shape resembles the others.
    virtual void LogAdviseNotification(quint32 tran, bool flag, TVmrMsg *msg)
    {
        OnLogAdviseNotification(tran, flag, msg);
    }
    virtual void AddLogMessageAck(quint32 tran, quint32 outcome)
    {
        OnAddLogMessageAck(tran, outcome);
    }
    // The message is passed without an outcome; the list of modems, if there is one, has to be
    // read from it by the handler.
    virtual void ModemEnumerateAck(quint32 tran, TVmrMsg *msg) { OnModemEnumerateAck(tran, msg); }
    virtual void ModemGetInformationAck(quint32 tran, TVmrMsg *msg)
    {
        OnModemGetInformationAck(tran, msg);
    }
    virtual void ModemChangeAck(quint32 tran, quint32 outcome) { OnModemChangeAck(tran, outcome); }
    // Not the answer to ModemChangeCmd, which is ModemChangeAck. Without a transaction number it
    // cannot be tied to a particular request.
    virtual void ModemChangedNotification(TVmrMsg *msg) { OnModemChangedNotification(msg); }
    virtual void ModemAddAck(quint32 tran, quint32 outcome) { OnModemAddAck(tran, outcome); }
    virtual void ModemDeleteAck(quint32 tran, quint32 outcome) { OnModemDeleteAck(tran, outcome); }
    virtual void GetServerClockAck(quint32 tran, TVmrMsg *msg) { OnGetServerClockAck(tran, msg); }
    virtual void DescribeDeviceRelationsAck(quint32 tran, TVmrMsg *msg)
    {
        OnDescribeDeviceRelationsAck(tran, msg);
    }
    virtual void DescribeDeviceRelationsExAck(quint32 tran, TVmrMsg *msg)
    {
        OnDescribeDeviceRelationsExAck(tran, msg);
    }
    // First of four TAPI notifications that share the transaction number of the start command: 156
    // for started, 157 for a line added, 158 for a line removed and 160 for stopped.
    virtual void EnumerateTAPILinesStartedNotification(quint32 tran)
    {
        OnEnumerateTAPILinesStartedNotification(tran);
    }
    virtual void EnumerateTAPILinesLineAddedNotification(quint32 tran, TVmrMsg *msg)
    {
        OnEnumerateTAPILinesLineAddedNotification(tran, msg);
    }
    virtual void EnumerateTAPILinesLineRemovedNotification(quint32 tran, TVmrMsg *msg)
    {
        OnEnumerateTAPILinesLineRemovedNotification(tran, msg);
    }
    // Ends the enumeration and is the one of the four that carries an outcome.
    virtual void EnumerateTAPILinesStoppedNotification(quint32 tran, quint32 outcome)
    {
        OnEnumerateTAPILinesStoppedNotification(tran, outcome);
    }
    virtual void EnumerateCountriesAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnEnumerateCountriesAck(tran, outcome, msg);
    }
    virtual void GetCurrentLocaleAck(quint32 tran, TVmrMsg *msg)
    {
        OnGetCurrentLocaleAck(tran, msg);
    }
    virtual void TranslateDialingStringAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnTranslateDialingStringAck(tran, outcome, msg);
    }
    virtual void EnumerateZorvikRoutersStartAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnEnumerateZorvikRoutersStartAck(tran, outcome, msg);
    }
    virtual void EnumerateZorvikRoutersNotification(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnEnumerateZorvikRoutersNotification(tran, outcome, msg);
    }
    // The outcome is optional in this message too and becomes 0 when absent, as with
    // BatchModeStartAck.
    virtual void EnumerateZorvikRoutersStoppedNotification(quint32 tran, quint32 outcome)
    {
        OnEnumerateZorvikRoutersStoppedNotification(tran, outcome);
    }
    virtual void OpenZorvikRouterSessionAck(quint32 tran, quint32 outcome)
    {
        OnOpenZorvikRouterSessionAck(tran, outcome);
    }
    virtual void ListComPortsAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnListComPortsAck(tran, outcome, msg);
    }
    virtual void ListDeviceDefaultSettingsAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnListDeviceDefaultSettingsAck(tran, outcome, msg);
    }
    // The enumeration by router name has its own three operations, and neither its start nor its
    // stop reports an outcome, unlike the router enumeration above.
    virtual void EnumerateZorvikRouterNamesStartAck(quint32 tran)
    {
        OnEnumerateZorvikRouterNamesStartAck(tran);
    }
    // The second number tells what kind of change occurred, not whether the request succeeded, so
    // a handler must not test it as an outcome.
    virtual void EnumerateZorvikRouterNamesNotification(quint32 tran, quint32 change, TVmrMsg *msg)
    {
        OnEnumerateZorvikRouterNamesNotification(tran, change, msg);
    }
    virtual void EnumerateZorvikRouterNamesStoppedNotification(quint32 tran)
    {
        OnEnumerateZorvikRouterNamesStoppedNotification(tran);
    }
    virtual void OpenNamedZorvikRouterSessionAck(quint32 tran, quint32 outcome)
    {
        OnOpenNamedZorvikRouterSessionAck(tran, outcome);
    }
    virtual void OpenDeviceSessionByIdAck(quint32 tran, quint32 outcome)
    {
        OnOpenDeviceSessionByIdAck(tran, outcome);
    }
    // Passes no outcome, whereas the other file operations below, from listing a directory to
    // restoring a snapshot, do.
    virtual void ListDiscsAck(quint32 tran, TVmrMsg *msg) { OnListDiscsAck(tran, msg); }
    virtual void ListDirectoryFilesAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnListDirectoryFilesAck(tran, outcome, msg);
    }
    virtual void CreateDirectoryAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnCreateDirectoryAck(tran, outcome, msg);
    }
    virtual void CreateBackupFileAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnCreateBackupFileAck(tran, outcome, msg);
    }
    virtual void RestoreSnapshotAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnRestoreSnapshotAck(tran, outcome, msg);
    }

    // The events are public so that clients can set handlers directly. Their parameter lists have
    // to match the arguments of the operation that fires them; here these are the transaction
    // number, success and admin.
    TVmrEvent<quint32, bool, bool> OnLogonAck;
    TVmrEvent<TVmrMsg *> OnSettingsNotification;
    TVmrEvent<quint32, TVmrMsg *> OnSetSettingsAck;
    TVmrEvent<TVmrMsg *> OnNetworkMapNotification;
    TVmrEvent<quint32> OnLockNetworkStartAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnLockNetworkStoppedNotification;
    TVmrEvent<quint32, quint32> OnBatchModeStartAck;
    TVmrEvent<quint32> OnBatchModeStopAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnDataBrokersEnumerateNotification;
    TVmrEvent<quint32, quint32> OnOpenDataBrokerSessionAck;
    TVmrEvent<quint32, quint32> OnOpenActiveDataBrokerSessionAck;
    // Three plain numbers in the order transaction, outcome, value. Since the types are equal, the
    // compiler would not catch a handler that swaps them.
    TVmrEvent<quint32, quint32, quint32> OnOpenSecuritySessionAck;
    TVmrEvent<quint32> OnAnnounceAccessLevel;
    TVmrEvent<quint32, quint32> OnAddDeviceAck;
    TVmrEvent<quint32, quint32> OnRenameDeviceAck;
    TVmrEvent<quint32, quint32> OnDeleteBranchAck;
    TVmrEvent<quint32, quint32> OnMoveBranchAck;
    // The bool in the middle is the flag of LogAdviseNotification; handlers written for an outcome
    // number do not fit its meaning.
    TVmrEvent<quint32, bool, TVmrMsg *> OnLogAdviseNotification;
    TVmrEvent<quint32, quint32> OnAddLogMessageAck;
    TVmrEvent<quint32, TVmrMsg *> OnModemEnumerateAck;
    TVmrEvent<quint32, TVmrMsg *> OnModemGetInformationAck;
    TVmrEvent<quint32, quint32> OnModemChangeAck;
    TVmrEvent<TVmrMsg *> OnModemChangedNotification;
    TVmrEvent<quint32, quint32> OnModemAddAck;
    TVmrEvent<quint32, quint32> OnModemDeleteAck;
    TVmrEvent<quint32, TVmrMsg *> OnGetServerClockAck;
    TVmrEvent<quint32, TVmrMsg *> OnDescribeDeviceRelationsAck;
    TVmrEvent<quint32, TVmrMsg *> OnDescribeDeviceRelationsExAck;
    TVmrEvent<quint32> OnEnumerateTAPILinesStartedNotification;
    TVmrEvent<quint32, TVmrMsg *> OnEnumerateTAPILinesLineAddedNotification;
    TVmrEvent<quint32, TVmrMsg *> OnEnumerateTAPILinesLineRemovedNotification;
    TVmrEvent<quint32, quint32> OnEnumerateTAPILinesStoppedNotification;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnEnumerateCountriesAck;
    TVmrEvent<quint32, TVmrMsg *> OnGetCurrentLocaleAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnTranslateDialingStringAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnEnumerateZorvikRoutersStartAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnEnumerateZorvikRoutersNotification;
    TVmrEvent<quint32, quint32> OnEnumerateZorvikRoutersStoppedNotification;
    TVmrEvent<quint32, quint32> OnOpenZorvikRouterSessionAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnListComPortsAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnListDeviceDefaultSettingsAck;
    TVmrEvent<quint32> OnEnumerateZorvikRouterNamesStartAck;
    // The middle number is the change passed by the operation, although the type is the same as
    // for events that carry an outcome there.
    TVmrEvent<quint32, quint32, TVmrMsg *> OnEnumerateZorvikRouterNamesNotification;
    TVmrEvent<quint32> OnEnumerateZorvikRouterNamesStoppedNotification;
    TVmrEvent<quint32, quint32> OnOpenNamedZorvikRouterSessionAck;
    TVmrEvent<quint32, quint32> OnOpenDeviceSessionByIdAck;
    TVmrEvent<quint32, TVmrMsg *> OnListDiscsAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnListDirectoryFilesAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnCreateDirectoryAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnCreateBackupFileAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnRestoreSnapshotAck;
};
