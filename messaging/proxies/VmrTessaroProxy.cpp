/*
 * Translates between method calls on the proxy and numbered messages on its session. A command
 * hands its message type and fields to sendFields in wire order. In the other direction,
 * HandleVmrMsg gives an arriving message to dispatch, which uses the decoder table to call the
 * matching virtual operation. The table and the commands share one number space, in which a
 * command's answer often has the next number up, though not in every case, so both sides have to
 * be changed together. The proxy does not record which transactions are open; matching an answer
 * to its request is left to the caller.
 */
#include "messaging/proxies/VmrTessaroProxy.h"

#include "messaging/proxies/ProxyFields.h"

using namespace ProxyFields;

namespace {

// These answers carry only the transaction number, yet their operations take an outcome too:
// one is read when the server sends it, else 0 is passed.
template<void (TVmrTessaroProxy::*op)(quint32, quint32)>
void decodeOptionalOutcome(TVmrTessaroProxy &proxy, TVmrMsg *msg)
{
    // The transaction number has to be read first, because each read moves the message on to its
    // next field.
    const quint32 tran = msg->readUInt4();
    // With four or more bytes left after the transaction number, the outcome is read from them. A
    // body holding just the transaction number leaves 0 bytes, so the operation gets 0, the same
    // value as an outcome of 0 that was really sent.
    const quint32 outcome = msg->remaining() >= 4 ? msg->readUInt4() : 0;
    (proxy.*op)(tran, outcome);
}

// Older servers send the log-on answer without the admin flag.
void decodeLogOnAck(TVmrTessaroProxy &proxy, TVmrMsg *msg)
{
    // The three reads follow the order of the fields in the message and stand in separate
    // statements, since C++ does not fix the order in which function arguments are evaluated.
    const quint32 tran = msg->readUInt4();
    const bool success = msg->readBool();
    // The && keeps readBool from running on an exhausted message. An answer that ends after the
    // success flag therefore gives admin as false, not a read past its end.
    const bool admin = msg->remaining() > 0 && msg->readBool();
    proxy.LogOnAck(tran, success, admin);
}

} // namespace

namespace ProxyFields {

// A full specialization has to be declared before any use that would instantiate the template for
// this class, so it stands ahead of HandleVmrMsg.
template<> const QHash<quint32, Decoder<TVmrTessaroProxy>> &decoders()
{
    using P = TVmrTessaroProxy;
    // Built on the first call and shared by all proxies of this class. Each key may appear once:
    // with a duplicate, the later entry would replace the earlier one. Most entries name just the
    // operation; 125, 170 and 181 have their own decoders because their last field may be absent.
    static const QHash<quint32, Decoder<P>> table = {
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

} // namespace ProxyFields

TVmrTessaroProxy::TVmrTessaroProxy(TVmrTessaroProxy *existing)
{
    // The session has to be opened first, since the next line sends its number. The existing proxy
    // is dereferenced at once and must not be null.
    openSession(existing->Router());
    // Sent by the existing proxy, not by this one: message 127 travels on the old session and
    // carries the number of the new one as its only field.
    existing->CloneSessionCmd(SessionNumber());
}

// Carries no transaction number, so SettingsNotification, type 102, has none to pass on either.
void TVmrTessaroProxy::GetSettingsCmd()
{
    sendFields(*this, 101);
}

// The acknowledgement is type 123, not the number after 103. The settings follow the transaction
// number as the last field.
void TVmrTessaroProxy::SetSettingsCmd(quint32 tran, const TVmrStream &settings)
{
    sendFields(*this, 103, tran, Raw {settings});
}

// The request is a bare type number. NetworkMapNotification, type 105, likewise passes on the
// message without a transaction number.
void TVmrTessaroProxy::EnumerateNetworkMapCmd()
{
    sendFields(*this, 104);
}

// The argument order here is the field order of the message, so swapping two arguments of the same
// type, such as anchorCode and deviceType, would still compile and send a wrong request.
void TVmrTessaroProxy::AddDeviceCmd(quint32 tran, quint32 networkMapVersion,
    const QString &anchorName, quint32 anchorCode, quint32 deviceType, const QString &name)
{
    sendFields(*this, 106, tran, networkMapVersion, anchorName, anchorCode, deviceType, name);
}

void TVmrTessaroProxy::RenameDeviceCmd(
    quint32 tran, quint32 networkMapVersion, const QString &currentName, const QString &newName)
{
    sendFields(*this, 110, tran, networkMapVersion, currentName, newName);
}

void TVmrTessaroProxy::DeleteBranchCmd(quint32 tran, quint32 networkMapVersion, const QString &name)
{
    sendFields(*this, 112, tran, networkMapVersion, name);
}

// There is no transaction number here, unlike the other commands that open a session for a data
// broker or a router.
void TVmrTessaroProxy::OpenDeviceSessionCmd(const QString &deviceName, quint32 newSession)
{
    sendFields(*this, 114, deviceName, newSession);
}

void TVmrTessaroProxy::MoveBranchCmd(quint32 tran, quint32 networkMapVersion, const QString &name,
    const QString &anchorName, quint32 anchorCode)
{
    sendFields(*this, 119, tran, networkMapVersion, name, anchorName, anchorCode);
}

void TVmrTessaroProxy::LogOnCmd(
    quint32 tran, const QString &userName, const QString &password, const QString &applicationName)
{
    sendFields(*this, 124, tran, userName, password, applicationName);
}

// Called by the cloning constructor on the proxy being cloned, so newSession is the number of the
// other proxy's session, not of this one.
void TVmrTessaroProxy::CloneSessionCmd(quint32 newSession)
{
    sendFields(*this, 127, newSession);
}

void TVmrTessaroProxy::ModemEnumerateCmd(quint32 tran)
{
    sendFields(*this, 128, tran);
}

void TVmrTessaroProxy::ModemGetInformationCmd(quint32 tran, const QString &modemName)
{
    sendFields(*this, 130, tran, modemName);
}

// The answer to this command is type 134. Type 133, which lies between them, is
// ModemChangedNotification and carries no transaction number. The two modem strings are wrapped in
// Ascii, while the name goes as an ordinary string.
void TVmrTessaroProxy::ModemChangeCmd(
    quint32 tran, const QString &modemName, const QString &resetString, const QString &initString)
{
    sendFields(*this, 132, tran, modemName, Ascii {resetString}, Ascii {initString});
}

// Has the same fields in the same wrappers as ModemChangeCmd, so the type number alone tells the
// two requests apart.
void TVmrTessaroProxy::ModemAddCmd(
    quint32 tran, const QString &modemName, const QString &resetString, const QString &initString)
{
    sendFields(*this, 135, tran, modemName, Ascii {resetString}, Ascii {initString});
}

void TVmrTessaroProxy::ModemDeleteCmd(quint32 tran, const QString &modemName)
{
    sendFields(*this, 137, tran, modemName);
}

void TVmrTessaroProxy::DataBrokersEnumerateCmd(quint32 tran)
{
    sendFields(*this, 146, tran);
}

void TVmrTessaroProxy::OpenDataBrokerSessionCmd(
    quint32 tran, quint32 dataBrokerId, quint32 newSession)
{
    sendFields(*this, 149, tran, dataBrokerId, newSession);
}

void TVmrTessaroProxy::OpenActiveDataBrokerSessionCmd(
    quint32 tran, const QString &stationName, quint32 newSession)
{
    sendFields(*this, 151, tran, stationName, newSession);
}

void TVmrTessaroProxy::EnumerateTAPILinesStartCmd(quint32 tran)
{
    sendFields(*this, 155, tran);
}

void TVmrTessaroProxy::EnumerateCountriesCmd(quint32 tran)
{
    sendFields(*this, 161, tran);
}

void TVmrTessaroProxy::BatchModeStartCmd(quint32 tran)
{
    sendFields(*this, 169, tran);
}

void TVmrTessaroProxy::BatchModeStopCmd(quint32 tran)
{
    sendFields(*this, 171, tran);
}

// The line, area code and number are all wrapped in Ascii, with the numeric country code between
// the first two. A plain QString in one of these places would select a different overload or field
// type.
void TVmrTessaroProxy::TranslateDialingStringCmd(quint32 tran, const QString &line,
    quint32 countryCode, const QString &areaCode, const QString &number)
{
    sendFields(*this, 175, tran, Ascii {line}, countryCode, Ascii {areaCode}, Ascii {number});
}

void TVmrTessaroProxy::ListDeviceDefaultSettingsCmd(quint32 tran, const QList<qint32> &deviceTypes)
{
    sendFields(*this, 185, tran, Uint31Array {deviceTypes});
}

void TVmrTessaroProxy::ListComPortsCmd(quint32 tran)
{
    sendFields(*this, 190, tran);
}

void TVmrTessaroProxy::EnumerateZorvikRouterNamesStartCommand(quint32 tran)
{
    sendFields(*this, 192, tran);
}

// The router proxy's constructor calls this with the number of the session it has just opened. The
// request itself goes out on this proxy's session.
void TVmrTessaroProxy::OpenNamedZorvikRouterSessionCommand(
    quint32 tran, const QString &routerName, quint32 newSession)
{
    sendFields(*this, 197, tran, routerName, newSession);
}

void TVmrTessaroProxy::LockNetworkStartCmd(quint32 tran)
{
    sendFields(*this, 901, tran);
}

// The start is acknowledged by type 902 with just a transaction number; the outcome arrives with
// the stop notification, type 904.
void TVmrTessaroProxy::LockNetworkStopCmd(quint32 tran)
{
    sendFields(*this, 903, tran);
}

void TVmrTessaroProxy::ListDiscsCmd(quint32 tran)
{
    sendFields(*this, 907, tran);
}

void TVmrTessaroProxy::ListDirectoryFilesCmd(quint32 tran, const QString &folder, bool listParent)
{
    sendFields(*this, 909, tran, Ascii {folder}, listParent);
}

void TVmrTessaroProxy::CreateDirectoryCmd(quint32 tran, const QString &path)
{
    sendFields(*this, 911, tran, Ascii {path});
}

void TVmrTessaroProxy::DescribeDeviceRelationsExCmd(quint32 tran)
{
    sendFields(*this, 913, tran);
}

// The flag goes before the lines, which makes the variable-length list the last field of the
// message.
void TVmrTessaroProxy::CreateBackupFileCmd(
    quint32 tran, const QString &fileName, bool flag, const QStringList &lines)
{
    sendFields(*this, 915, tran, Ascii {fileName}, flag, AsciiLines {lines});
}

void TVmrTessaroProxy::RestoreSnapshotCmd(quint32 tran, const QString &fileName, bool flag)
{
    sendFields(*this, 917, tran, Ascii {fileName}, flag);
}

// The own table is tried first. The base class gets the message when dispatch returns false, and
// the result is false when neither of them took it.
bool TVmrTessaroProxy::HandleVmrMsg(TVmrMsg *msg)
{
    return dispatch(*this, msg) || TVmrEventProxy::HandleVmrMsg(msg);
}
