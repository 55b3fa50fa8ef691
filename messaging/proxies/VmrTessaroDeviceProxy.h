/*
 * Declares a session proxy with three matching layers: methods that send requests, virtual
 * handlers for what comes back, and public events that the handlers fire. An arriving message
 * enters at HandleVmrMsg, is matched by its type to one handler, and reaches the event only if the
 * handler's default body runs. Sending returns no result, so success or failure is learned later
 * through a handler, paired with its request by the transaction number. The proxy's own state is
 * just the device's type and name, set at construction; it keeps no list of open transactions, so
 * that bookkeeping falls to the caller.
 */
#pragma once
// The client-side face of a device session: one device of the server's network map (a
// datalogger, a port, a modem ...). Commands become messages of the right type and layout;
// acknowledgements and notifications arriving on the session become calls of the virtual
// operations below, which fire the event of the same name with the prefix On. Components that work
// on stations derive their per-station proxy from this class and override what they need.
//
// Handlers read only the leading transaction and outcome fields; the message passed on is
// positioned just after them, and the component that asked reads the rest.
#include "messaging/core/VmrException.h"
#include "messaging/proxies/VmrEventProxy.h"
#include "messaging/wire/TessaroDevice.h"

#include <QByteArray>
#include <QString>

class TVmrStream;
// Only a pointer to the server proxy appears in this header, so the declaration is enough. The
// .cpp includes the full class in order to call it.
class TVmrTessaroProxy;

// Raised when a device or packet-network router proxy cannot open its session.
class ELgrDeviceProxy : public EVmrException
{
public:
    using EVmrException::EVmrException;
};

// One object serves one device for its whole life: the name and type are set by the constructor
// and have no setters, so another device needs another proxy. A new kind of reply needs three
// things here and in the .cpp: a virtual handler, an event with the same arguments, and an entry
// in the decoders table.
class TVmrTessaroDeviceProxy : public TVmrEventProxy
{
public:
    // A program travels in one message of this type.
    static constexpr quint32 ProgramFileSendType = 232;

    // Opens a session for the device and asks the server, through the server proxy's session, to
    // direct the device's messages to it. Raises ELgrDeviceProxy, with nothing sent, when the
    // server proxy is absent or not connected.
    TVmrTessaroDeviceProxy(
        TVmrTessaroProxy *serverProxy, const QString &devName, TDeviceTypeId devType);

    // This is the type the constructor was given. It is not sent to the server when the session is
    // opened; only the name and the session number are.
    TDeviceTypeId DevType() const { return FDevType; }
    // Returns a reference into this object, so a caller that may outlive the proxy must take a
    // copy.
    const QString &DevName() const { return FDevName; }

    // Commands. tran is the caller's transaction number, echoed by the server in its answers.
    // Streams are sent whole, whatever their position.
    void SetSettingsCmd(quint32 tran, const TVmrStream &settings);
    // Only the transaction is sent. The caller passes no time, so none can be chosen through this
    // method.
    void ClockSetCmd(quint32 tran);
    // Ended early by ManualPollStopCmd, which sends a message type of its own rather than this one
    // with a different flag.
    void ManualPollCmd(quint32 tran, bool flag);
    // The sending session hears of the bytes written (MsgWritten).
    void ProgramFileSendCmd(quint32 tran, bool first, const QByteArray &file, int second,
        const QString &fileName, quint8 value, bool third);
    // Starts a transfer that ProgramFileReceiveContinueCmd then carries on or ends. The transfer's
    // state is not kept here, so the caller must remember which transaction it belongs to.
    void ProgramFileReceiveCmd(quint32 tran, bool flag, quint32 value);
    // cancel false asks for the next fragment, true ends the transfer.
    void ProgramFileReceiveContinueCmd(quint32 tran, bool cancel);
    // option is passed on unchecked, as are the other plain numbers in these commands; a value the
    // server refuses shows only in the outcome of its answer.
    void GetLoggerTableDefinitionsCmd(quint32 tran, quint32 option);
    // Has a matching ClockCheckStopCmd, further down.
    void ClockCheckCmd(quint32 tran);
    // value -1 sends the transaction alone.
    void TerminalEmulationStartCmd(quint32 tran, int value = -1);
    // The characters as the device takes them: a datalogger's terminal speaks Windows-1252.
    void TerminalEmulationSendCmd(quint32 tran, const QByteArray &characters);
    // Carries no terminal data, so characters still to be delivered must go out through
    // TerminalEmulationSendCmd first.
    void TerminalEmulationStopCmd(quint32 tran);
    // first and second are ints but act as flags: 0 is sent as false, and other values as true, so
    // 1 and 2 make no difference to the server.
    void ConnectionManagementStartCmd(quint32 tran, quint32 value, int first, int second);
    // The names and the number go out ahead of valueStream. The method does not compare value with
    // the content of the stream, so keeping the two consistent is the caller's task.
    void SetvariableCmd(quint32 tran, const QString &firstName, const QString &secondName,
        quint32 value, const TVmrStream &valueStream);
    // Like SetSettingsCmd, this takes settings that are already encoded, but it sends a different
    // message type. OverrideSettingsStopCmd is its counterpart and carries no settings.
    void OverrideSettingsStartCmd(quint32 tran, const TVmrStream &settings);
    void OverrideSettingsStopCmd(quint32 tran);
    void FilesEnumerateCmd(quint32 tran);
    // A cancel carries the transaction and the cancel flag only. A send names the file on the
    // datalogger as device ":" file name, without the file's folder.
    void FileSendCmd(quint32 tran, bool cancel, const TVmrStream &file = {}, bool first = false,
        const QString &deviceName = {}, const QString &fileName = {}, bool second = false,
        bool third = false);
    // The name is sent exactly as given. Unlike FileSendCmd, this neither strips a folder nor puts
    // a device in front, so a caller who wants "CPU:prog.txt" must pass that whole string.
    void FileReceiveCmd(quint32 tran, const QString &fileName, quint32 value);
    // The flag has the same sense as in ProgramFileReceiveContinueCmd, but the message type
    // differs, so the two cannot stand in for each other.
    void FileReceiveContinueCmd(quint32 tran, bool cancel);
    // The second flag is sent only when it is true.
    void SettingsEnumerateStartCmd(quint32 tran, bool flag, bool second = false);
    // Sends the transaction alone, so it has to be the number under which the enumeration was
    // started for the server to know which one is meant.
    void SettingsEnumerateStopCmd(quint32 tran);
    void CollectAreasEnumerateStartCmd(quint32 tran);
    // Limited to the one area named. The enumeration of the areas themselves is a separate
    // request, CollectAreasEnumerateStartCmd.
    void CollectAreaSettingsEnumerateStartCmd(quint32 tran, const QString &areaName);
    void CollectAreaSettingsEnumerateStopCmd(quint32 tran);
    void CollectAreaSettingsSetCmd(
        quint32 tran, const QString &areaName, const TVmrStream &settings);
    // The fields go out in parameter order, with the stream between the two flags. The flags are
    // both bool, so exchanging them by mistake would compile without a warning.
    void InputLocationsAreaCreateCmd(
        quint32 tran, const QString &areaName, bool first, const TVmrStream &stream, bool second);
    void CollectAreaDeleteCmd(quint32 tran, const QString &areaName);
    // Differs from ManualPollCmd by the name and the number sent ahead of the flag. It also has
    // its own stop command, and ManualPollStopCmd sends another message type.
    void SelectiveManualPollCmd(quint32 tran, const QString &name, quint32 value, bool flag);
    void SelectiveManualPollStopCmd(quint32 tran);
    void TableResetCmd(quint32 tran, const QString &tableName);
    void ManageCommResourceStartCmd(quint32 tran, quint32 value);
    void ManageCommResourceStopCmd(quint32 tran);
    void ClockCheckStopCmd(quint32 tran);
    void ManualPollStopCmd(quint32 tran);
    // Sends the file name with its folder, if it has one. The program's bytes are not part of this
    // message; they follow in ProgramFileAssociateSendCmd.
    void ProgramFileAssociateStartCmd(quint32 tran, const QString &fileName, bool flag);
    // The program file's bytes, as they are: the station keeps them as its program.
    void ProgramFileAssociateSendCmd(quint32 tran, bool flag, const QByteArray &program);
    // Both the command number and the argument are always sent, so a command that needs no
    // argument still sends the string, empty or not.
    void FileControlCmd(quint32 tran, quint32 command, const QString &argument);
    void CollectAreaResetCmd(quint32 tran, const QString &areaName);
    void TableAreaCloneCmd(
        quint32 tran, const QString &sourceArea, const QString &newArea, bool first, bool second);
    // The caller chooses only the transaction; the other two fields are constants in the .cpp.
    // IdentifyLoggerProtocolStopCmd asks for the end of it.
    void IdentifyLoggerProtocolCmd(quint32 tran);
    void IdentifyLoggerProtocolStopCmd(quint32 tran);
    // subscripts: numbers separated by commas, such as "1,2"; a piece that is not a number
    // (an empty one included) is sent as 1, and a trailing comma adds nothing.
    void GetVariableCmd(quint32 tran, const QString &tableName, const QString &fieldName,
        const QString &subscripts, quint32 count);
    void FindZorvikNeighboursStartCmd(quint32 tran);
    void FindZorvikNeighboursStopCmd(quint32 tran);
    // Sends only the transaction, so that number is what tells the server which monitor to stop.
    void DataMonitorStopCmd(quint32 tran);
    void GetLinkWFMsgsCmd(quint32 tran);

    // Entry point for messages arriving on this session. Returns true when the message was handled
    // here or in the base class, and false when neither knew it. A derived proxy that overrides it
    // should pass on what it does not handle, or the handlers below are no longer called.
    bool HandleVmrMsg(TVmrMsg *msg) override;

    // This first handler shows the pattern of those that follow: the default body only fires the
    // event with the same arguments. An override replaces that body, so the event stays silent
    // unless the override calls this version. The override must keep the exact signature, because
    // the decoders table refers to this one.
    virtual void SettingsEnumerateNotification(quint32 tran, TVmrMsg *msg)
    {
        OnSettingsEnumerateNotification(tran, msg);
    }
    virtual void SettingsEnumerateStatusNotification(quint32 tran, TVmrMsg *msg)
    {
        OnSettingsEnumerateStatusNotification(tran, msg);
    }
    // Stopped notifications such as this carry an outcome instead of a message, so the reason for
    // the end is all a handler learns beyond the transaction.
    virtual void SettingsEnumerateStoppedNotification(quint32 tran, quint32 outcome)
    {
        OnSettingsEnumerateStoppedNotification(tran, outcome);
    }
    virtual void SettingsEnumerateOverrideNotification(quint32 tran, TVmrMsg *msg)
    {
        OnSettingsEnumerateOverrideNotification(tran, msg);
    }
    // Passes the transaction alone. Unlike SettingsEnumerateStoppedNotification it gives no
    // outcome, so a handler cannot tell from its arguments why the override part ended.
    virtual void SettingsEnumerateOverrideStopNotification(quint32 tran)
    {
        OnSettingsEnumerateOverrideStopNotification(tran);
    }
    // No outcome is passed separately, in contrast to OverrideSettingsStartAck. What follows the
    // transaction is still unread in msg, and the handler has to read it from there.
    virtual void SetSettingsAck(quint32 tran, TVmrMsg *msg) { OnSetSettingsAck(tran, msg); }
    virtual void OverrideSettingsStartAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnOverrideSettingsStartAck(tran, outcome, msg);
    }
    virtual void ManageCommResourceStartAck(quint32 tran, quint32 outcome)
    {
        OnManageCommResourceStartAck(tran, outcome);
    }
    virtual void ManageCommResourceStoppedNotification(quint32 tran, quint32 outcome)
    {
        OnManageCommResourceStoppedNotification(tran, outcome);
    }
    virtual void ConnectionManagementStartAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnConnectionManagementStartAck(tran, outcome, msg);
    }
    // A status notification is not the end of the transaction, so a handler should keep whatever
    // it holds for tran until it has reason to drop it.
    virtual void ConnectionManagementStatusNotification(quint32 tran, TVmrMsg *msg)
    {
        OnConnectionManagementStatusNotification(tran, msg);
    }
    virtual void ClockCheckAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnClockCheckAck(tran, outcome, msg);
    }
    virtual void ClockSetAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnClockSetAck(tran, outcome, msg);
    }
    // Separate from ClockSetAck and without a message, so code that follows a clock request has to
    // watch two handlers with different signatures.
    virtual void ClockSetStopAck(quint32 tran, quint32 outcome)
    {
        OnClockSetStopAck(tran, outcome);
    }
    virtual void ProgFileSendAck(quint32 tran, quint32 outcome)
    {
        OnProgFileSendAck(tran, outcome);
    }
    // Delivers just one number after the transaction, whereas ProgFileSendStatusNotification also
    // hands over the message. The two have separate types, 385 and 234, and therefore separate
    // events.
    virtual void ProgFileSendExtendedStatusNotification(quint32 tran, quint32 outcome)
    {
        OnProgFileSendExtendedStatusNotification(tran, outcome);
    }
    virtual void ProgFileSendStatusNotification(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnProgFileSendStatusNotification(tran, outcome, msg);
    }
    virtual void ProgFileAssociateStartAck(quint32 tran, quint32 outcome)
    {
        OnProgFileAssociateStartAck(tran, outcome);
    }
    virtual void ProgFileAssociateSendAck(quint32 tran, quint32 outcome)
    {
        OnProgFileAssociateSendAck(tran, outcome);
    }
    // The message is passed on because the fields after the outcome are left for the receiver.
    // They have to be read before the next fragment is asked for with
    // ProgramFileReceiveContinueCmd, as a later answer is another message.
    virtual void ProgFileReceiveAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnProgFileReceiveAck(tran, outcome, msg);
    }
    virtual void GetLoggerTableDefinitionsAck(quint32 tran, quint32 outcome)
    {
        OnGetLoggerTableDefinitionsAck(tran, outcome);
    }
    virtual void CollectScheduleResetAck(quint32 tran, quint32 outcome)
    {
        OnCollectScheduleResetAck(tran, outcome);
    }
    // The Manual Poll and Selective Manual Poll acknowledgements skip the rest of their bodies.
    virtual void ManualPollAck(quint32 tran, quint32 outcome) { OnManualPollAck(tran, outcome); }
    // Here the message does come along, though ManualPollAck gets none: a poll's details can be
    // read from its status notifications but not from its acknowledgement.
    virtual void ManualPollStatusNotification(quint32 tran, TVmrMsg *msg)
    {
        OnManualPollStatusNotification(tran, msg);
    }
    virtual void LoggerQueryStatusNotification(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnLoggerQueryStatusNotification(tran, outcome, msg);
    }
    virtual void LoggerQueryStoppedNotification(quint32 tran, quint32 outcome)
    {
        OnLoggerQueryStoppedNotification(tran, outcome);
    }
    virtual void ManualQueryAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnManualQueryAck(tran, outcome, msg);
    }
    virtual void SetVariableAck(quint32 tran, quint32 outcome) { OnSetVariableAck(tran, outcome); }
    // Carries the message in addition to the outcome, whereas SetVariableAck needs only the
    // outcome. Check the outcome before reading a value from msg.
    virtual void GetVariableAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnGetVariableAck(tran, outcome, msg);
    }
    virtual void TogglePortOrFlagAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnTogglePortOrFlagAck(tran, outcome, msg);
    }
    virtual void LowLevelLogAdviseNotification(quint32 tran, TVmrMsg *msg)
    {
        OnLowLevelLogAdviseNotification(tran, msg);
    }
    // There is no outcome to test here: the handler receives the transaction alone, unlike most of
    // the acknowledgements in this class.
    virtual void HoleAdviseStartAck(quint32 tran) { OnHoleAdviseStartAck(tran); }
    virtual void HoleAdviseNotification(quint32 tran, TVmrMsg *msg)
    {
        OnHoleAdviseNotification(tran, msg);
    }
    virtual void HoleAdviseStoppedNotification(quint32 tran, quint32 outcome)
    {
        OnHoleAdviseStoppedNotification(tran, outcome);
    }
    virtual void TerminalEmulationStartAck(quint32 tran, quint32 outcome)
    {
        OnTerminalEmulationStartAck(tran, outcome);
    }
    virtual void TerminalEmulationSendAck(quint32 tran, quint32 outcome)
    {
        OnTerminalEmulationSendAck(tran, outcome);
    }
    // The bytes from the terminal stay in msg and are not converted here, so choosing the text
    // encoding is left to the receiver.
    virtual void TerminalEmulationReceiveNotification(quint32 tran, TVmrMsg *msg)
    {
        OnTerminalEmulationReceiveNotification(tran, msg);
    }
    virtual void FilesEnumerateAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnFilesEnumerateAck(tran, outcome, msg);
    }
    virtual void FileSendAck(quint32 tran, quint32 outcome) { OnFileSendAck(tran, outcome); }
    // Reports on a file transfer, as FileSendAck does, but under its own type, 294, and with the
    // message for further fields.
    virtual void FileSendStatusNotification(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnFileSendStatusNotification(tran, outcome, msg);
    }
    virtual void FileReceiveAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnFileReceiveAck(tran, outcome, msg);
    }
    virtual void FileControlAck(quint32 tran, quint32 outcome) { OnFileControlAck(tran, outcome); }
    virtual void FileDeleteAck(quint32 tran, quint32 outcome) { OnFileDeleteAck(tran, outcome); }
    virtual void FileAttributesChangeAck(quint32 tran, quint32 outcome)
    {
        OnFileAttributesChangeAck(tran, outcome);
    }
    virtual void DiskFormatAck(quint32 tran, quint32 outcome) { OnDiskFormatAck(tran, outcome); }
    // Added and deleted areas arrive through two handlers of identical signature. The difference
    // lies only in which one is called, so a shared helper needs to be told which it was.
    virtual void CollectAreasEnumerateAddedNotification(quint32 tran, TVmrMsg *msg)
    {
        OnCollectAreasEnumerateAddedNotification(tran, msg);
    }
    virtual void CollectAreasEnumerateDeletedNotification(quint32 tran, TVmrMsg *msg)
    {
        OnCollectAreasEnumerateDeletedNotification(tran, msg);
    }
    virtual void CollectAreasEnumerateStoppedNotification(quint32 tran, quint32 outcome)
    {
        OnCollectAreasEnumerateStoppedNotification(tran, outcome);
    }
    virtual void CollectAreaSettingsEnumerateNotification(quint32 tran, TVmrMsg *msg)
    {
        OnCollectAreaSettingsEnumerateNotification(tran, msg);
    }
    virtual void CollectAreaSettingsEnumerateStoppedNotification(quint32 tran, quint32 outcome)
    {
        OnCollectAreaSettingsEnumerateStoppedNotification(tran, outcome);
    }
    // The message is passed along with the outcome, so details beyond the outcome can still be
    // read for a set request that did not fully succeed.
    virtual void CollectAreaSettingsSetAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnCollectAreaSettingsSetAck(tran, outcome, msg);
    }
    virtual void InputLocationsAreaCreateAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnInputLocationsAreaCreateAck(tran, outcome, msg);
    }
    virtual void FinalStorageAreaCreateAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnFinalStorageAreaCreateAck(tran, outcome, msg);
    }
    virtual void CollectAreaDeleteAck(quint32 tran, quint32 outcome)
    {
        OnCollectAreaDeleteAck(tran, outcome);
    }
    // Goes with decodeAndSkipRest in the table. Adding a message parameter here in order to read
    // more fields would mean changing that entry as well.
    virtual void SelectiveManualPollAck(quint32 tran, quint32 outcome)
    {
        OnSelectiveManualPollAck(tran, outcome);
    }
    virtual void SelectiveManualPollStatusNotification(quint32 tran, TVmrMsg *msg)
    {
        OnSelectiveManualPollStatusNotification(tran, msg);
    }
    virtual void TablesEnumerateTableAddedNotification(quint32 tran, TVmrMsg *msg)
    {
        OnTablesEnumerateTableAddedNotification(tran, msg);
    }
    virtual void TablesEnumerateTableDeletedNotification(quint32 tran, TVmrMsg *msg)
    {
        OnTablesEnumerateTableDeletedNotification(tran, msg);
    }
    virtual void TablesEnumerateTableEnabledNotification(quint32 tran, TVmrMsg *msg)
    {
        OnTablesEnumerateTableEnabledNotification(tran, msg);
    }
    // Gets the transaction alone. The tables themselves come through the added, deleted and
    // enabled notifications, and the end comes through TablesEnumerateStoppedNotification with an
    // outcome.
    virtual void TablesEnumerateStartAck(quint32 tran) { OnTablesEnumerateStartAck(tran); }
    virtual void TablesEnumerateAreasNotification(quint32 tran, TVmrMsg *msg)
    {
        OnTablesEnumerateAreasNotification(tran, msg);
    }
    virtual void TablesEnumerateStoppedNotification(quint32 tran, quint32 outcome)
    {
        OnTablesEnumerateStoppedNotification(tran, outcome);
    }
    virtual void HolesDeleteAck(quint32 tran, quint32 outcome) { OnHolesDeleteAck(tran, outcome); }
    virtual void TableResetAck(quint32 tran, quint32 outcome) { OnTableResetAck(tran, outcome); }
    virtual void CollectAreaResetAck(quint32 tran, quint32 outcome)
    {
        OnCollectAreaResetAck(tran, outcome);
    }
    // Reached from two message types, 391 and 1022. An override therefore has to cope with both,
    // and a change to this signature affects how both are decoded.
    virtual void TableAreaCloneAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnTableAreaCloneAck(tran, outcome, msg);
    }
    // The exception among the handlers: its single number is an access level, not a transaction,
    // so it must not be matched against pending requests.
    virtual void DeviceAnnounceAccessLevel(quint32 level) { OnDeviceAnnounceAccessLevel(level); }
    virtual void IdentifyAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnIdentifyAck(tran, outcome, msg);
    }
    virtual void IdentifyLoggerProtocolStatusNotification(quint32 tran, quint32 outcome)
    {
        OnIdentifyLoggerProtocolStatusNotification(tran, outcome);
    }
    // The stopped notification carries the message while the status notification before it does
    // not, the reverse of the usual arrangement in this class. Further results have to be read
    // here.
    virtual void IdentifyLoggerProtocolStoppedNotification(
        quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnIdentifyLoggerProtocolStoppedNotification(tran, outcome, msg);
    }
    virtual void FindZorvikNeighboursStartAck(quint32 tran)
    {
        OnFindZorvikNeighboursStartAck(tran);
    }
    virtual void FindZorvikNeighboursStoppedNotification(quint32 tran, quint32 outcome)
    {
        OnFindZorvikNeighboursStoppedNotification(tran, outcome);
    }
    virtual void DataMonitorStartAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnDataMonitorStartAck(tran, outcome, msg);
    }
    // Comes with no outcome, so errors of a monitor have to be looked for in DataMonitorStartAck
    // and DataMonitorStopNotification.
    virtual void DataMonitorNotification(quint32 tran, TVmrMsg *msg)
    {
        OnDataMonitorNotification(tran, msg);
    }
    virtual void DataMonitorStopNotification(quint32 tran, quint32 outcome)
    {
        OnDataMonitorStopNotification(tran, outcome);
    }
    virtual void RFQualityTestAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnRFQualityTestAck(tran, outcome, msg);
    }
    // The outcome is not separated out, so a handler must treat msg as starting right after the
    // transaction.
    virtual void GetLinkWFMsgsAck(quint32 tran, TVmrMsg *msg) { OnGetLinkWFMsgsAck(tran, msg); }
    virtual void DumpClassicLoggerStatisticsAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnDumpClassicLoggerStatisticsAck(tran, outcome, msg);
    }
    virtual void ChangeClassicLoggerStatAck(quint32 tran, quint32 outcome)
    {
        OnChangeClassicLoggerStatAck(tran, outcome);
    }

    // The argument types of an event repeat those of the handler that fires it, and the two must
    // be changed together. The first quint32 is the transaction in all of them but
    // OnDeviceAnnounceAccessLevel, and a second quint32 is the outcome.
    TVmrEvent<quint32, TVmrMsg *> OnSettingsEnumerateNotification;
    TVmrEvent<quint32, TVmrMsg *> OnSettingsEnumerateStatusNotification;
    TVmrEvent<quint32, quint32> OnSettingsEnumerateStoppedNotification;
    TVmrEvent<quint32, TVmrMsg *> OnSettingsEnumerateOverrideNotification;
    TVmrEvent<quint32> OnSettingsEnumerateOverrideStopNotification;
    TVmrEvent<quint32, TVmrMsg *> OnSetSettingsAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnOverrideSettingsStartAck;
    TVmrEvent<quint32, quint32> OnManageCommResourceStartAck;
    TVmrEvent<quint32, quint32> OnManageCommResourceStoppedNotification;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnConnectionManagementStartAck;
    TVmrEvent<quint32, TVmrMsg *> OnConnectionManagementStatusNotification;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnClockCheckAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnClockSetAck;
    TVmrEvent<quint32, quint32> OnClockSetStopAck;
    TVmrEvent<quint32, quint32> OnProgFileSendAck;
    TVmrEvent<quint32, quint32> OnProgFileSendExtendedStatusNotification;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnProgFileSendStatusNotification;
    TVmrEvent<quint32, quint32> OnProgFileAssociateStartAck;
    TVmrEvent<quint32, quint32> OnProgFileAssociateSendAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnProgFileReceiveAck;
    TVmrEvent<quint32, quint32> OnGetLoggerTableDefinitionsAck;
    TVmrEvent<quint32, quint32> OnCollectScheduleResetAck;
    // Fired without a message, since the rest of the body is skipped; OnSelectiveManualPollAck is
    // the same.
    TVmrEvent<quint32, quint32> OnManualPollAck;
    TVmrEvent<quint32, TVmrMsg *> OnManualPollStatusNotification;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnLoggerQueryStatusNotification;
    TVmrEvent<quint32, quint32> OnLoggerQueryStoppedNotification;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnManualQueryAck;
    TVmrEvent<quint32, quint32> OnSetVariableAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnGetVariableAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnTogglePortOrFlagAck;
    TVmrEvent<quint32, TVmrMsg *> OnLowLevelLogAdviseNotification;
    TVmrEvent<quint32> OnHoleAdviseStartAck;
    TVmrEvent<quint32, TVmrMsg *> OnHoleAdviseNotification;
    TVmrEvent<quint32, quint32> OnHoleAdviseStoppedNotification;
    TVmrEvent<quint32, quint32> OnTerminalEmulationStartAck;
    TVmrEvent<quint32, quint32> OnTerminalEmulationSendAck;
    TVmrEvent<quint32, TVmrMsg *> OnTerminalEmulationReceiveNotification;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnFilesEnumerateAck;
    TVmrEvent<quint32, quint32> OnFileSendAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnFileSendStatusNotification;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnFileReceiveAck;
    TVmrEvent<quint32, quint32> OnFileControlAck;
    TVmrEvent<quint32, quint32> OnFileDeleteAck;
    TVmrEvent<quint32, quint32> OnFileAttributesChangeAck;
    TVmrEvent<quint32, quint32> OnDiskFormatAck;
    TVmrEvent<quint32, TVmrMsg *> OnCollectAreasEnumerateAddedNotification;
    TVmrEvent<quint32, TVmrMsg *> OnCollectAreasEnumerateDeletedNotification;
    TVmrEvent<quint32, quint32> OnCollectAreasEnumerateStoppedNotification;
    TVmrEvent<quint32, TVmrMsg *> OnCollectAreaSettingsEnumerateNotification;
    TVmrEvent<quint32, quint32> OnCollectAreaSettingsEnumerateStoppedNotification;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnCollectAreaSettingsSetAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnInputLocationsAreaCreateAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnFinalStorageAreaCreateAck;
    TVmrEvent<quint32, quint32> OnCollectAreaDeleteAck;
    TVmrEvent<quint32, quint32> OnSelectiveManualPollAck;
    TVmrEvent<quint32, TVmrMsg *> OnSelectiveManualPollStatusNotification;
    TVmrEvent<quint32, TVmrMsg *> OnTablesEnumerateTableAddedNotification;
    TVmrEvent<quint32, TVmrMsg *> OnTablesEnumerateTableDeletedNotification;
    TVmrEvent<quint32, TVmrMsg *> OnTablesEnumerateTableEnabledNotification;
    TVmrEvent<quint32> OnTablesEnumerateStartAck;
    TVmrEvent<quint32, TVmrMsg *> OnTablesEnumerateAreasNotification;
    TVmrEvent<quint32, quint32> OnTablesEnumerateStoppedNotification;
    TVmrEvent<quint32, quint32> OnHolesDeleteAck;
    TVmrEvent<quint32, quint32> OnTableResetAck;
    TVmrEvent<quint32, quint32> OnCollectAreaResetAck;
    // Fires for both message types that lead to TableAreaCloneAck, so a subscriber gets the
    // answers of either kind through this one event.
    TVmrEvent<quint32, quint32, TVmrMsg *> OnTableAreaCloneAck;
    // The number is the access level. It has the same type as the transaction in
    // OnHoleAdviseStartAck and its like, so the compiler will not notice if a subscriber is
    // attached to the wrong one.
    TVmrEvent<quint32> OnDeviceAnnounceAccessLevel;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnIdentifyAck;
    TVmrEvent<quint32, quint32> OnIdentifyLoggerProtocolStatusNotification;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnIdentifyLoggerProtocolStoppedNotification;
    TVmrEvent<quint32> OnFindZorvikNeighboursStartAck;
    TVmrEvent<quint32, quint32> OnFindZorvikNeighboursStoppedNotification;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnDataMonitorStartAck;
    TVmrEvent<quint32, TVmrMsg *> OnDataMonitorNotification;
    TVmrEvent<quint32, quint32> OnDataMonitorStopNotification;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnRFQualityTestAck;
    TVmrEvent<quint32, TVmrMsg *> OnGetLinkWFMsgsAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnDumpClassicLoggerStatisticsAck;
    TVmrEvent<quint32, quint32> OnChangeClassicLoggerStatAck;

private:
    // Members are initialized in the order declared here, which is also the order of the
    // constructor's initializer list; keep the two in step.
    TDeviceTypeId FDevType;
    // Kept as this object's own string, so the caller's devName need not outlive the constructor.
    QString FDevName;
};
