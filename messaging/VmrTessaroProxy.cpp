/*
 * Turns calls on a session proxy into numbered request messages, and incoming numbered messages
 * into calls on its operations. Outgoing, a command method hands its number and fields to send(),
 * where the C++ type of a field picks the append overload that writes it. Incoming, HandleVmrMsg
 * looks up the message type in a table, and the decoder found there reads the leading fields and
 * calls the operation. Argument order and types therefore are the wire format in both directions:
 * swapping two arguments or changing a parameter's type changes the bytes sent or the way an
 * answer is read.
 */
#include "messaging/VmrTessaroProxy.h"

#include "messaging/VmrMsg.h"
#include "messaging/VmrStream.h"

#include <QHash>

namespace {

// Field kinds of the command bodies; each append writes one field in its wire encoding.
struct Ascii
{
    // The wrappers hold references, so they are built inside the send() call, where the value
    // referred to outlives the append. One stored for later could be left dangling.
    const QString &text;
};
struct Raw
{
    const TVmrStream &stream;
};
struct Uint31Array
{
    const QList<qint32> &values;
};
struct AsciiLines
{
    const QStringList &lines;
};

// The value passes through a signed 32-bit integer, so it has to stay at or below 2147483647;
// 2147483648 would arrive as a negative number.
void append(TVmrMsg &msg, quint32 value)
{
    msg.appendUInt31(qint32(value));
}
// Flags need this exact overload, or they would convert to quint32 and go out as a number. A
// string literal would also land here, because pointer to bool beats the conversion to QString;
// pass a QString.
void append(TVmrMsg &msg, bool value)
{
    msg.appendBool(value);
}
// An unwrapped QString goes out as Unicode. A field that the server expects as ASCII has to be
// wrapped in Ascii, since the type QString alone cannot tell the two apart.
void append(TVmrMsg &msg, const QString &text)
{
    msg.appendUnicodeString(text);
}
void append(TVmrMsg &msg, Ascii field)
{
    msg.appendAsciiString(field.text);
}
void append(TVmrMsg &msg, Raw field)
{
    msg.appendRaw(field.stream.data());
}
void append(TVmrMsg &msg, Uint31Array field)
{
    msg.appendUint31Array(field.values);
}
void append(TVmrMsg &msg, AsciiLines field)
{
    // The count goes first so that the reader knows how many strings follow: two lines give 2 and
    // then both strings, an empty list gives just 0.
    msg.appendUInt31(qint32(field.lines.size()));
    for (const QString &line : field.lines)
        msg.appendAsciiString(line);
}

using P = TVmrTessaroProxy;
using Decoder = void (*)(P &, TVmrMsg *);

// One decoder per shape of leading fields. The overload is chosen by the operation's signature, so
// the table below names only the operation.
template<void (P::*op)(TVmrMsg *)> void decode(P &proxy, TVmrMsg *msg)
{
    (proxy.*op)(msg);
}
template<void (P::*op)(quint32)> void decode(P &proxy, TVmrMsg *msg)
{
    (proxy.*op)(msg->readUInt4());
}
// The operation gets msg with tran already consumed and continues reading from there.
template<void (P::*op)(quint32, TVmrMsg *)> void decode(P &proxy, TVmrMsg *msg)
{
    const quint32 tran = msg->readUInt4();
    (proxy.*op)(tran, msg);
}
template<void (P::*op)(quint32, quint32)> void decode(P &proxy, TVmrMsg *msg)
{
    // Fields are read into locals first, because C++ leaves the evaluation order of call arguments
    // open and each read moves on through the message. With both reads inside the call, tran and
    // outcome could change places.
    const quint32 tran = msg->readUInt4();
    const quint32 outcome = msg->readUInt4();
    (proxy.*op)(tran, outcome);
}
template<void (P::*op)(quint32, quint32, TVmrMsg *)> void decode(P &proxy, TVmrMsg *msg)
{
    const quint32 tran = msg->readUInt4();
    const quint32 outcome = msg->readUInt4();
    (proxy.*op)(tran, outcome, msg);
}
template<void (P::*op)(quint32, bool, TVmrMsg *)> void decode(P &proxy, TVmrMsg *msg)
{
    const quint32 tran = msg->readUInt4();
    const bool flag = msg->readBool();
    (proxy.*op)(tran, flag, msg);
}
template<void (P::*op)(quint32, quint32, quint32)> void decode(P &proxy, TVmrMsg *msg)
{
    const quint32 tran = msg->readUInt4();
    const quint32 outcome = msg->readUInt4();
    const quint32 value = msg->readUInt4();
    (proxy.*op)(tran, outcome, value);
}

// These answers carry only the transaction number, yet their operations take an outcome too:
// one is read when the server sends it, else 0 is passed.
template<void (P::*op)(quint32, quint32)> void decodeOptionalOutcome(P &proxy, TVmrMsg *msg)
{
    const quint32 tran = msg->readUInt4();
    // With fewer than 4 bytes left there is no complete outcome to read, so a body holding just
    // the transaction number yields 0.
    const quint32 outcome = msg->remaining() >= 4 ? msg->readUInt4() : 0;
    (proxy.*op)(tran, outcome);
}

// Older servers send the log-on answer without the admin flag.
void decodeLogOnAck(P &proxy, TVmrMsg *msg)
{
    const quint32 tran = msg->readUInt4();
    const bool success = msg->readBool();
    // The length test comes first, so readBool is not reached on a body that ends after success;
    // admin is then false.
    const bool admin = msg->remaining() > 0 && msg->readBool();
    proxy.LogOnAck(tran, success, admin);
}

// Built on first use and only read afterwards. A new entry needs an operation whose signature
// matches one of the decode overloads, otherwise it does not compile. Numbers do not always follow
// the command by one: AddDeviceCmd sends 106 and its Ack is 107, but SetSettingsCmd sends 103 and
// its Ack is 123.
const QHash<quint32, Decoder> &decoders()
{
    static const QHash<quint32, Decoder> table = {
        {102, decode<&P::SettingsNotification>},
        {105, decode<&P::NetworkMapNotification>},
        {107, decode<&P::AddDeviceAck>},
        {111, decode<&P::RenameDeviceAck>},
        {113, decode<&P::DeleteBranchAck>},
        {116, decode<&P::LogAdviseNotification>},
        {120, decode<&P::MoveBranchAck>},
        {123, decode<&P::SetSettingsAck>},
        {125, decodeLogOnAck},
        {129, decode<&P::ModemEnumerateAck>},
        {131, decode<&P::ModemGetInformationAck>},
        {133, decode<&P::ModemChangedNotification>},
        {134, decode<&P::ModemChangeAck>},
        {136, decode<&P::ModemAddAck>},
        {138, decode<&P::ModemDeleteAck>},
        {141, decode<&P::AddLogMessageAck>},
        {145, decode<&P::GetServerClockAck>},
        {147, decode<&P::DataBrokersEnumerateNotification>},
        {150, decode<&P::OpenDataBrokerSessionAck>},
        {152, decode<&P::OpenActiveDataBrokerSessionAck>},
        {154, decode<&P::DescribeDeviceRelationsAck>},
        {156, decode<&P::EnumerateTAPILinesStartedNotification>},
        {157, decode<&P::EnumerateTAPILinesLineAddedNotification>},
        {158, decode<&P::EnumerateTAPILinesLineRemovedNotification>},
        {160, decode<&P::EnumerateTAPILinesStoppedNotification>},
        {162, decode<&P::EnumerateCountriesAck>},
        {170, decodeOptionalOutcome<&P::BatchModeStartAck>},
        {172, decode<&P::BatchModeStopAck>},
        {174, decode<&P::GetCurrentLocaleAck>},
        {176, decode<&P::TranslateDialingStringAck>},
        {178, decode<&P::EnumerateZorvikRoutersStartAck>},
        {179, decode<&P::EnumerateZorvikRoutersNotification>},
        {181, decodeOptionalOutcome<&P::EnumerateZorvikRoutersStoppedNotification>},
        {183, decode<&P::OpenZorvikRouterSessionAck>},
        {186, decode<&P::ListDeviceDefaultSettingsAck>},
        {188, decode<&P::OpenSecuritySessionAck>},
        {189, decode<&P::TessaroAnnounceAccessLevel>},
        {191, decode<&P::ListComPortsAck>},
        {193, decode<&P::EnumerateZorvikRouterNamesStartAck>},
        {194, decode<&P::EnumerateZorvikRouterNamesNotification>},
        {196, decode<&P::EnumerateZorvikRouterNamesStoppedNotification>},
        {198, decode<&P::OpenNamedZorvikRouterSessionAck>},
        {902, decode<&P::LockNetworkStartAck>},
        {904, decode<&P::LockNetworkStoppedNotification>},
        {908, decode<&P::ListDiscsAck>},
        {910, decode<&P::ListDirectoryFilesAck>},
        {912, decode<&P::CreateDirectoryAck>},
        {914, decode<&P::DescribeDeviceRelationsExAck>},
        {916, decode<&P::CreateBackupFileAck>},
        {918, decode<&P::RestoreSnapshotAck>},
    };
    return table;
}

} // namespace

TVmrTessaroProxy::TVmrTessaroProxy(TVmrTessaroProxy *existing)
{
    // The new session is opened first, because its number is what the clone command carries. That
    // command travels over the existing proxy's session, so existing must not be null.
    openSession(existing->Router());
    existing->CloneSessionCmd(SessionNumber());
}

// The comma fold runs left to right, so fields are written in argument order. Integer arguments
// must be quint32: a plain int converts equally well to quint32 and bool, and the call would be
// ambiguous. The template is defined here, so only methods in this file can instantiate it.
template<typename... Fields> void TVmrTessaroProxy::send(quint32 type, const Fields &...fields)
{
    TVmrMsg *msg = TVmrMsg::createMsg(type);
    (append(*msg, fields), ...);
    // The message is handed over at this point; it is neither used nor freed here afterwards.
    sendMsg(msg);
}

void TVmrTessaroProxy::GetSettingsCmd()
{
    send(101);
}

void TVmrTessaroProxy::SetSettingsCmd(quint32 tran, const TVmrStream &settings)
{
    send(103, tran, Raw {settings});
}

void TVmrTessaroProxy::EnumerateNetworkMapCmd()
{
    send(104);
}

void TVmrTessaroProxy::AddDeviceCmd(quint32 tran, quint32 networkMapVersion,
    const QString &anchorName, quint32 anchorCode, quint32 deviceType, const QString &name)
{
    send(106, tran, networkMapVersion, anchorName, anchorCode, deviceType, name);
}

void TVmrTessaroProxy::RenameDeviceCmd(
    quint32 tran, quint32 networkMapVersion, const QString &currentName, const QString &newName)
{
    send(110, tran, networkMapVersion, currentName, newName);
}

void TVmrTessaroProxy::DeleteBranchCmd(quint32 tran, quint32 networkMapVersion, const QString &name)
{
    send(112, tran, networkMapVersion, name);
}

void TVmrTessaroProxy::OpenDeviceSessionCmd(const QString &deviceName, quint32 newSession)
{
    // This command has no transaction number; the name comes first and the session number last.
    send(114, deviceName, newSession);
}

void TVmrTessaroProxy::MoveBranchCmd(quint32 tran, quint32 networkMapVersion, const QString &name,
    const QString &anchorName, quint32 anchorCode)
{
    send(119, tran, networkMapVersion, name, anchorName, anchorCode);
}

void TVmrTessaroProxy::LogOnCmd(
    quint32 tran, const QString &userName, const QString &password, const QString &applicationName)
{
    send(124, tran, userName, password, applicationName);
}

void TVmrTessaroProxy::CloneSessionCmd(quint32 newSession)
{
    send(127, newSession);
}

void TVmrTessaroProxy::ModemEnumerateCmd(quint32 tran)
{
    send(128, tran);
}

void TVmrTessaroProxy::ModemGetInformationCmd(quint32 tran, const QString &modemName)
{
    send(130, tran, modemName);
}

void TVmrTessaroProxy::ModemChangeCmd(
    quint32 tran, const QString &modemName, const QString &resetString, const QString &initString)
{
    // Only the modem name goes out as Unicode; the two modem command strings are ASCII.
    // ModemAddCmd uses the same layout under its own number.
    send(132, tran, modemName, Ascii {resetString}, Ascii {initString});
}

void TVmrTessaroProxy::ModemAddCmd(
    quint32 tran, const QString &modemName, const QString &resetString, const QString &initString)
{
    send(135, tran, modemName, Ascii {resetString}, Ascii {initString});
}

void TVmrTessaroProxy::ModemDeleteCmd(quint32 tran, const QString &modemName)
{
    send(137, tran, modemName);
}

void TVmrTessaroProxy::DataBrokersEnumerateCmd(quint32 tran)
{
    send(146, tran);
}

void TVmrTessaroProxy::OpenDataBrokerSessionCmd(
    quint32 tran, quint32 dataBrokerId, quint32 newSession)
{
    send(149, tran, dataBrokerId, newSession);
}

void TVmrTessaroProxy::OpenActiveDataBrokerSessionCmd(
    quint32 tran, const QString &stationName, quint32 newSession)
{
    send(151, tran, stationName, newSession);
}

void TVmrTessaroProxy::EnumerateTAPILinesStartCmd(quint32 tran)
{
    send(155, tran);
}

void TVmrTessaroProxy::EnumerateCountriesCmd(quint32 tran)
{
    send(161, tran);
}

void TVmrTessaroProxy::BatchModeStartCmd(quint32 tran)
{
    send(169, tran);
}

void TVmrTessaroProxy::BatchModeStopCmd(quint32 tran)
{
    send(171, tran);
}

void TVmrTessaroProxy::TranslateDialingStringCmd(quint32 tran, const QString &line,
    quint32 countryCode, const QString &areaCode, const QString &number)
{
    // All three texts are ASCII here, and the numeric country code sits between the line and the
    // area code.
    send(175, tran, Ascii {line}, countryCode, Ascii {areaCode}, Ascii {number});
}

void TVmrTessaroProxy::ListDeviceDefaultSettingsCmd(quint32 tran, const QList<qint32> &deviceTypes)
{
    send(185, tran, Uint31Array {deviceTypes});
}

void TVmrTessaroProxy::ListComPortsCmd(quint32 tran)
{
    send(190, tran);
}

void TVmrTessaroProxy::EnumerateZorvikRouterNamesStartCommand(quint32 tran)
{
    send(192, tran);
}

void TVmrTessaroProxy::OpenNamedZorvikRouterSessionCommand(
    quint32 tran, const QString &routerName, quint32 newSession)
{
    send(197, tran, routerName, newSession);
}

void TVmrTessaroProxy::LockNetworkStartCmd(quint32 tran)
{
    send(901, tran);
}

void TVmrTessaroProxy::LockNetworkStopCmd(quint32 tran)
{
    send(903, tran);
}

void TVmrTessaroProxy::ListDiscsCmd(quint32 tran)
{
    send(907, tran);
}

void TVmrTessaroProxy::ListDirectoryFilesCmd(quint32 tran, const QString &folder, bool listParent)
{
    send(909, tran, Ascii {folder}, listParent);
}

void TVmrTessaroProxy::CreateDirectoryCmd(quint32 tran, const QString &path)
{
    send(911, tran, Ascii {path});
}

void TVmrTessaroProxy::DescribeDeviceRelationsExCmd(quint32 tran)
{
    send(913, tran);
}

void TVmrTessaroProxy::CreateBackupFileCmd(
    quint32 tran, const QString &fileName, bool flag, const QStringList &lines)
{
    // The line count and lines close the body: for lines "a" and "b" it holds tran, fileName,
    // flag, 2, "a", "b".
    send(915, tran, Ascii {fileName}, flag, AsciiLines {lines});
}

void TVmrTessaroProxy::RestoreSnapshotCmd(quint32 tran, const QString &fileName, bool flag)
{
    send(917, tran, Ascii {fileName}, flag);
}

bool TVmrTessaroProxy::HandleVmrMsg(TVmrMsg *msg)
{
    // value() gives a null decoder for a type that is not in the table; such messages go to the
    // base class, whose result is returned.
    const Decoder decoder = decoders().value(msg->msgType);
    if (!decoder)
        return TVmrProxy::HandleVmrMsg(msg);
    decoder(*this, msg);
    // True means that a decoder was found for the type; the operations report nothing back.
    return true;
}

void TVmrTessaroProxy::VmrMsgWasNotHandled(TVmrMsg *msg)
{
    OnMessageNotHandledNotification(msg);
}

void TVmrTessaroProxy::MessageRejectedNotification(
    quint32 code, const QString &reason, TVmrMsg *rejected)
{
    // The handler takes the rejected message first, unlike this method, so the arguments are
    // reordered.
    OnMessageRejectedNotification(rejected, code, reason);
}

void TVmrTessaroProxy::SessionClosedNotification(quint32 code, const QString &reason)
{
    OnSessionClosedNotification(code, reason);
}

void TVmrTessaroProxy::QuerySvrResp(const QString &serverName, const QString &serverVersion)
{
    OnQueryServerResponse(serverName, serverVersion);
}
