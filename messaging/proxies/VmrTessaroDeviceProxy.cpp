/*
 * Turns method calls on a device session into numbered messages, and numbered messages arriving on
 * it into handler calls. Going out, a command lists its fields in wire order to sendFields, or
 * uses command(), append() and sendMsg when a field is conditional or repeated or the message
 * itself needs a setting. Coming in, HandleVmrMsg dispatches through the decoders table, which
 * names the virtual method for a message type, and leaves the rest to the base class. The
 * constructor opens the session that the commands rely on. Field order and C++ types in these
 * calls fix the layout, so changing either changes what the server reads.
 */
#include "messaging/proxies/VmrTessaroDeviceProxy.h"

#include "messaging/proxies/ProxyFields.h"
#include "messaging/proxies/VmrTessaroProxy.h"

using namespace ProxyFields;

namespace {

// The subscripts of Get Variable: a piece before a comma always counts, the remainder after the
// last comma only when it is not empty.
QList<quint32> subscriptValues(const QString &subscripts)
{
    // The default split keeps empty pieces, so even an empty string gives one piece and last()
    // always has an element to look at. "1,,3" gives three pieces, and the loop turns the empty
    // middle one into 1.
    QStringList pieces = subscripts.split(QLatin1Char(','));
    // Only one trailing empty piece is dropped: "4," gives 4 alone, "," still leaves one empty
    // piece and so gives 1, and an empty string ends with no subscripts at all.
    if (pieces.last().isEmpty())
        pieces.removeLast();
    QList<quint32> values;
    for (const QString &piece : pieces) {
        bool ok = false;
        // toInt also refuses numbers beyond the int range, so "3000000000" becomes 1 just as text
        // does. A negative number is accepted and wraps in the cast: "-1" becomes 4294967295.
        const int value = piece.toInt(&ok);
        values.append(ok ? quint32(value) : 1u);
    }
    return values;
}

// Keeps what follows the last separator of either kind, so paths written with slashes, backslashes
// or a mixture of both are cut at the right place.
QString withoutFolder(const QString &fileName)
{
    const qsizetype slash
        = qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    // Without a separator both searches give -1, so mid(0) returns the name unchanged. In
    // "C:\dir\a.txt" the last separator is at index 6 and mid(7) gives "a.txt"; a path that ends
    // in a separator gives an empty name.
    return fileName.mid(slash + 1);
}

} // namespace

namespace ProxyFields {

// An explicit specialization, matched to the class by its return type. It has to stand in the
// namespace of the template and come before the code that uses it, which is why the namespace is
// reopened here, ahead of HandleVmrMsg.
template<> const QHash<quint32, Decoder<TVmrTessaroDeviceProxy>> &decoders()
{
    using P = TVmrTessaroDeviceProxy;
    // Built once, on the first call, and shared by all device proxies, so it must hold nothing
    // that belongs to a single instance. A type number may appear only once, because a later entry
    // would replace an earlier one. The reverse is allowed: 391 and 1022 both lead to
    // TableAreaCloneAck. The entries point to virtual methods, so an override in a derived proxy
    // is reached without a table of its own. Types 254 and 334 use decodeAndSkipRest because their
    // handlers get no message from which to read the remaining fields.
    static const QHash<quint32, Decoder<P>> table = {
        {208, decode<&P::ClockSetAck>},
        {231, decode<&P::SetSettingsAck>},
        {233, decode<&P::ProgFileSendAck>},
        {234, decode<&P::ProgFileSendStatusNotification>},
        {236, decode<&P::ProgFileReceiveAck>},
        {239, decode<&P::RFQualityTestAck>},
        {247, decode<&P::ManualQueryAck>},
        {249, decode<&P::LowLevelLogAdviseNotification>},
        {253, decode<&P::GetLoggerTableDefinitionsAck>},
        {254, decodeAndSkipRest<&P::ManualPollAck>},
        {256, decode<&P::ClockCheckAck>},
        {258, decode<&P::HoleAdviseNotification>},
        {269, decode<&P::TerminalEmulationStartAck>},
        {271, decode<&P::TerminalEmulationReceiveNotification>},
        {274, decode<&P::ConnectionManagementStatusNotification>},
        {277, decode<&P::SetVariableAck>},
        {278, decode<&P::ConnectionManagementStartAck>},
        {279, decode<&P::HoleAdviseStoppedNotification>},
        {284, decode<&P::TerminalEmulationSendAck>},
        {288, decode<&P::OverrideSettingsStartAck>},
        {291, decode<&P::FilesEnumerateAck>},
        {293, decode<&P::FileSendAck>},
        {294, decode<&P::FileSendStatusNotification>},
        {296, decode<&P::FileReceiveAck>},
        {299, decode<&P::FileDeleteAck>},
        {301, decode<&P::FileAttributesChangeAck>},
        {303, decode<&P::DiskFormatAck>},
        {305, decode<&P::SettingsEnumerateNotification>},
        {306, decode<&P::SettingsEnumerateOverrideNotification>},
        {307, decode<&P::SettingsEnumerateOverrideStopNotification>},
        {309, decode<&P::SettingsEnumerateStoppedNotification>},
        {311, decode<&P::LoggerQueryStatusNotification>},
        {313, decode<&P::LoggerQueryStoppedNotification>},
        {315, decode<&P::CollectAreasEnumerateAddedNotification>},
        {316, decode<&P::CollectAreasEnumerateDeletedNotification>},
        {318, decode<&P::CollectAreasEnumerateStoppedNotification>},
        {320, decode<&P::CollectAreaSettingsEnumerateNotification>},
        {322, decode<&P::CollectAreaSettingsEnumerateStoppedNotification>},
        {325, decode<&P::CollectAreaSettingsSetAck>},
        {327, decode<&P::InputLocationsAreaCreateAck>},
        {329, decode<&P::FinalStorageAreaCreateAck>},
        {331, decode<&P::CollectAreaDeleteAck>},
        {334, decodeAndSkipRest<&P::SelectiveManualPollAck>},
        {336, decode<&P::ProgFileAssociateStartAck>},
        {338, decode<&P::ProgFileAssociateSendAck>},
        {340, decode<&P::TogglePortOrFlagAck>},
        {342, decode<&P::TablesEnumerateStartAck>},
        {343, decode<&P::TablesEnumerateStoppedNotification>},
        {344, decode<&P::TablesEnumerateTableAddedNotification>},
        {345, decode<&P::TablesEnumerateTableDeletedNotification>},
        {346, decode<&P::TablesEnumerateTableEnabledNotification>},
        {347, decode<&P::TablesEnumerateAreasNotification>},
        {349, decode<&P::HoleAdviseStartAck>},
        {351, decode<&P::HolesDeleteAck>},
        {353, decode<&P::CollectScheduleResetAck>},
        {355, decode<&P::TableResetAck>},
        {357, decode<&P::ManageCommResourceStartAck>},
        {359, decode<&P::ManageCommResourceStoppedNotification>},
        {362, decode<&P::ClockSetStopAck>},
        {385, decode<&P::ProgFileSendExtendedStatusNotification>},
        {387, decode<&P::FileControlAck>},
        {389, decode<&P::CollectAreaResetAck>},
        {391, decode<&P::TableAreaCloneAck>},
        {392, decode<&P::DeviceAnnounceAccessLevel>},
        {1002, decode<&P::IdentifyAck>},
        {1004, decode<&P::IdentifyLoggerProtocolStatusNotification>},
        {1006, decode<&P::IdentifyLoggerProtocolStoppedNotification>},
        {1007, decode<&P::SettingsEnumerateStatusNotification>},
        {1008, decode<&P::SelectiveManualPollStatusNotification>},
        {1009, decode<&P::ManualPollStatusNotification>},
        {1011, decode<&P::GetVariableAck>},
        {1013, decode<&P::FindZorvikNeighboursStartAck>},
        {1015, decode<&P::FindZorvikNeighboursStoppedNotification>},
        {1017, decode<&P::DataMonitorStartAck>},
        {1018, decode<&P::DataMonitorNotification>},
        {1020, decode<&P::DataMonitorStopNotification>},
        {1022, decode<&P::TableAreaCloneAck>},
        {1028, decode<&P::GetLinkWFMsgsAck>},
        {1043, decode<&P::DumpClassicLoggerStatisticsAck>},
        {1045, decode<&P::ChangeClassicLoggerStatAck>},
    };
    return table;
}

} // namespace ProxyFields

// Construction either ends with the session open and the server asked to serve it, or throws. The
// server proxy is used only during this call; no pointer to it is stored in this class.
TVmrTessaroDeviceProxy::TVmrTessaroDeviceProxy(
    TVmrTessaroProxy *serverProxy, const QString &devName, TDeviceTypeId devType)
    : FDevType(devType)
    , FDevName(devName)
{
    // Both checks come before openSession, so a refused construction has opened no session. The
    // null test has to be first, because the next one dereferences the pointer.
    if (!serverProxy)
        throw ELgrDeviceProxy(
            QStringLiteral("Failed to create the device proxy. Server proxy does not exist"));
    if (!serverProxy->isConnected())
        throw ELgrDeviceProxy(
            QStringLiteral("Failed to create the device proxy. Server proxy is not connected"));
    // The session must be open before the request is made, because the request carries this
    // session's number. The device session uses the same router as the server proxy, while the
    // request itself goes through the server proxy.
    openSession(serverProxy->Router());
    serverProxy->OpenDeviceSessionCmd(devName, SessionNumber());
}

// The settings are neither parsed nor checked here, so the caller must already have encoded them
// in the layout the server expects.
void TVmrTessaroDeviceProxy::SetSettingsCmd(quint32 tran, const TVmrStream &settings)
{
    sendFields(*this, 203, tran, Raw {settings});
}

void TVmrTessaroDeviceProxy::ClockSetCmd(quint32 tran)
{
    sendFields(*this, 206, tran);
}

void TVmrTessaroDeviceProxy::ManualPollCmd(quint32 tran, bool flag)
{
    sendFields(*this, 230, tran, flag);
}

void TVmrTessaroDeviceProxy::ProgramFileSendCmd(quint32 tran, bool first, const QByteArray &file,
    int second, const QString &fileName, quint8 value, bool third)
{
    // command() is used in place of sendFields because the message needs one more setting before
    // it leaves. The int parameter second is sent as a flag: 0 gives false, and other values,
    // negative ones included, give true.
    TVmrMsg *msg = command(ProgramFileSendType, tran, first, Bytes {file}, second != 0,
        Ascii {fileName}, value, third);
    // A program travels in one message, and the server tells nothing until it has all of it.
    msg->reportWritten = true;
    // Sending comes last: reportWritten has to be set while the message is still in this method's
    // hands.
    sendMsg(msg);
}

void TVmrTessaroDeviceProxy::ProgramFileReceiveCmd(quint32 tran, bool flag, quint32 value)
{
    sendFields(*this, 235, tran, flag, value);
}

void TVmrTessaroDeviceProxy::ProgramFileReceiveContinueCmd(quint32 tran, bool cancel)
{
    sendFields(*this, 237, tran, cancel);
}

void TVmrTessaroDeviceProxy::GetLoggerTableDefinitionsCmd(quint32 tran, quint32 option)
{
    sendFields(*this, 252, tran, option);
}

void TVmrTessaroDeviceProxy::ClockCheckCmd(quint32 tran)
{
    sendFields(*this, 255, tran);
}

void TVmrTessaroDeviceProxy::TerminalEmulationStartCmd(quint32 tran, int value)
{
    TVmrMsg *msg = command(268, tran);
    // Only -1 leaves the field out. 0 is sent as a real value, and another negative number would
    // wrap in the cast, so -2 goes out as 4294967294.
    if (value != -1)
        append(*msg, quint32(value));
    sendMsg(msg);
}

void TVmrTessaroDeviceProxy::TerminalEmulationSendCmd(quint32 tran, const QByteArray &characters)
{
    sendFields(*this, 270, tran, Bytes {characters});
}

void TVmrTessaroDeviceProxy::TerminalEmulationStopCmd(quint32 tran)
{
    sendFields(*this, 272, tran);
}

void TVmrTessaroDeviceProxy::ConnectionManagementStartCmd(
    quint32 tran, quint32 value, int first, int second)
{
    // The comparisons reduce both ints to bool fields. Passing the ints unchanged would give
    // sendFields arguments of another type, and so another layout.
    sendFields(*this, 273, tran, value, first != 0, second != 0);
}

void TVmrTessaroDeviceProxy::SetvariableCmd(quint32 tran, const QString &firstName,
    const QString &secondName, quint32 value, const TVmrStream &valueStream)
{
    // The value stream goes last, after the two names and the number, and its content is taken as
    // the caller encoded it.
    sendFields(*this, 276, tran, firstName, secondName, value, Raw {valueStream});
}

void TVmrTessaroDeviceProxy::OverrideSettingsStartCmd(quint32 tran, const TVmrStream &settings)
{
    sendFields(*this, 287, tran, Raw {settings});
}

void TVmrTessaroDeviceProxy::OverrideSettingsStopCmd(quint32 tran)
{
    sendFields(*this, 289, tran);
}

void TVmrTessaroDeviceProxy::FilesEnumerateCmd(quint32 tran)
{
    sendFields(*this, 290, tran);
}

void TVmrTessaroDeviceProxy::FileSendCmd(quint32 tran, bool cancel, const TVmrStream &file,
    bool first, const QString &deviceName, const QString &fileName, bool second, bool third)
{
    TVmrMsg *msg = command(292, tran, cancel);
    // On a cancel the remaining arguments are ignored, which is why the header can give them
    // defaults.
    if (!cancel) {
        // Device "CPU" with file "C:\work\prog.txt" becomes "CPU:prog.txt". The colon is added
        // even when the device name is empty, which gives ":prog.txt".
        const QString target = deviceName + QLatin1Char(':') + withoutFolder(fileName);
        // The file's content comes before its name and the flags, so the reader has to get past
        // the content to find them. These appends must keep their order.
        append(*msg, Raw {file});
        append(*msg, first);
        append(*msg, Ascii {target});
        append(*msg, second);
        append(*msg, third);
    }
    sendMsg(msg);
}

void TVmrTessaroDeviceProxy::FileReceiveCmd(quint32 tran, const QString &fileName, quint32 value)
{
    sendFields(*this, 295, tran, Ascii {fileName}, value);
}

void TVmrTessaroDeviceProxy::FileReceiveContinueCmd(quint32 tran, bool cancel)
{
    sendFields(*this, 297, tran, cancel);
}

void TVmrTessaroDeviceProxy::SettingsEnumerateStartCmd(quint32 tran, bool flag, bool second)
{
    TVmrMsg *msg = command(304, tran, flag);
    // A false second flag is left out of the message rather than written as false, so the message
    // has two lengths, and the receiver must take a missing field as the default.
    if (second)
        append(*msg, true);
    sendMsg(msg);
}

void TVmrTessaroDeviceProxy::SettingsEnumerateStopCmd(quint32 tran)
{
    sendFields(*this, 308, tran);
}

void TVmrTessaroDeviceProxy::CollectAreasEnumerateStartCmd(quint32 tran)
{
    sendFields(*this, 314, tran);
}

void TVmrTessaroDeviceProxy::CollectAreaSettingsEnumerateStartCmd(
    quint32 tran, const QString &areaName)
{
    sendFields(*this, 319, tran, areaName);
}

void TVmrTessaroDeviceProxy::CollectAreaSettingsEnumerateStopCmd(quint32 tran)
{
    sendFields(*this, 321, tran);
}

void TVmrTessaroDeviceProxy::CollectAreaSettingsSetCmd(
    quint32 tran, const QString &areaName, const TVmrStream &settings)
{
    sendFields(*this, 324, tran, areaName, Raw {settings});
}

void TVmrTessaroDeviceProxy::InputLocationsAreaCreateCmd(
    quint32 tran, const QString &areaName, bool first, const TVmrStream &stream, bool second)
{
    // The second flag follows the stream's content, so its position in the message depends on the
    // stream's length.
    sendFields(*this, 326, tran, areaName, first, Raw {stream}, second);
}

void TVmrTessaroDeviceProxy::CollectAreaDeleteCmd(quint32 tran, const QString &areaName)
{
    sendFields(*this, 330, tran, areaName);
}

void TVmrTessaroDeviceProxy::SelectiveManualPollCmd(
    quint32 tran, const QString &name, quint32 value, bool flag)
{
    sendFields(*this, 332, tran, name, value, flag);
}

void TVmrTessaroDeviceProxy::SelectiveManualPollStopCmd(quint32 tran)
{
    sendFields(*this, 333, tran);
}

void TVmrTessaroDeviceProxy::TableResetCmd(quint32 tran, const QString &tableName)
{
    sendFields(*this, 354, tran, tableName);
}

void TVmrTessaroDeviceProxy::ManageCommResourceStartCmd(quint32 tran, quint32 value)
{
    sendFields(*this, 356, tran, value);
}

void TVmrTessaroDeviceProxy::ManageCommResourceStopCmd(quint32 tran)
{
    sendFields(*this, 358, tran);
}

void TVmrTessaroDeviceProxy::ClockCheckStopCmd(quint32 tran)
{
    sendFields(*this, 360, tran);
}

void TVmrTessaroDeviceProxy::ManualPollStopCmd(quint32 tran)
{
    sendFields(*this, 367, tran);
}

void TVmrTessaroDeviceProxy::ProgramFileAssociateStartCmd(
    quint32 tran, const QString &fileName, bool flag)
{
    sendFields(*this, 335, tran, Ascii {fileName}, flag);
}

void TVmrTessaroDeviceProxy::ProgramFileAssociateSendCmd(
    quint32 tran, bool flag, const QByteArray &program)
{
    sendFields(*this, 337, tran, flag, Bytes {program});
}

void TVmrTessaroDeviceProxy::FileControlCmd(quint32 tran, quint32 command, const QString &argument)
{
    // Here command is the parameter, which hides the command() helper that other methods call.
    // Building this message by hand would need the parameter renamed first.
    sendFields(*this, 386, tran, command, Ascii {argument});
}

void TVmrTessaroDeviceProxy::CollectAreaResetCmd(quint32 tran, const QString &areaName)
{
    sendFields(*this, 388, tran, areaName);
}

void TVmrTessaroDeviceProxy::TableAreaCloneCmd(
    quint32 tran, const QString &sourceArea, const QString &newArea, bool first, bool second)
{
    // Source and new area are both plain strings, so swapping them would still compile but would
    // reverse the request.
    sendFields(*this, 390, tran, sourceArea, newArea, first, second);
}

void TVmrTessaroDeviceProxy::IdentifyLoggerProtocolCmd(quint32 tran)
{
    // Both fields after the transaction are fixed. The cast matters because a bare 9600 is an int,
    // while the field is passed as a quint32.
    sendFields(*this, 1003, tran, quint32(9600), true);
}

void TVmrTessaroDeviceProxy::IdentifyLoggerProtocolStopCmd(quint32 tran)
{
    sendFields(*this, 1005, tran);
}

void TVmrTessaroDeviceProxy::GetVariableCmd(quint32 tran, const QString &tableName,
    const QString &fieldName, const QString &subscripts, quint32 count)
{
    const QList<quint32> values = subscriptValues(subscripts);
    // The number of subscripts goes ahead of the subscripts, so the reader knows where the list
    // stops. For "1,2" and a count of 5, the fields after the two names are 2, 1, 2, 5; with empty
    // subscripts they are 0, 5.
    TVmrMsg *msg = command(1010, tran, tableName, fieldName, quint32(values.size()));
    for (quint32 value : values)
        append(*msg, value);
    // count closes the message, after a list of varying length. It is not the number of
    // subscripts, which has already been written above.
    append(*msg, count);
    sendMsg(msg);
}

void TVmrTessaroDeviceProxy::FindZorvikNeighboursStartCmd(quint32 tran)
{
    sendFields(*this, 1012, tran);
}

void TVmrTessaroDeviceProxy::FindZorvikNeighboursStopCmd(quint32 tran)
{
    sendFields(*this, 1014, tran);
}

void TVmrTessaroDeviceProxy::DataMonitorStopCmd(quint32 tran)
{
    sendFields(*this, 1019, tran);
}

void TVmrTessaroDeviceProxy::GetLinkWFMsgsCmd(quint32 tran)
{
    sendFields(*this, 1027, tran);
}

bool TVmrTessaroDeviceProxy::HandleVmrMsg(TVmrMsg *msg)
{
    // The base class sees a message only when dispatch returns false, so a message handled here is
    // not handled a second time. The result is true when either of them took it.
    return dispatch(*this, msg) || TVmrEventProxy::HandleVmrMsg(msg);
}
