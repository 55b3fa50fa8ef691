/*
 * Opens a session for a data broker through the server proxy, then turns commands into messages
 * and incoming messages into calls of the virtual operations. Outgoing fields are encoded by their
 * C++ types, and incoming ones are read according to each operation's parameter list. Message
 * types missing from the decoder table fall through to the session handling in TVmrProxy.
 */
#include "messaging/proxies/VmrDataBrokerProxy.h"

#include "messaging/proxies/ProxyFields.h"
#include "messaging/proxies/VmrTessaroProxy.h"

using namespace ProxyFields;

namespace ProxyFields {

template<> const QHash<quint32, Decoder<TVmrDataBrokerProxy>> &decoders()
{
    using P = TVmrDataBrokerProxy;
    // Built once, on the first call, and shared by all proxies of this class. The operation's
    // signature decides what is read: 407 takes two UInt4 values before the message is passed on,
    // 435 only one, so changing a parameter list changes how the body is parsed.
    static const QHash<quint32, Decoder<P>> table = {
        {401, decode<&P::TableDefinitionsEnumerateNotification>},
        {404, decode<&P::TableDefinitionGetAck>},
        {406, decode<&P::DataAdviseStartAck>},
        {407, decode<&P::DataAdviseNotification>},
        {410, decode<&P::DataQueryAck>},
        {411, decode<&P::DataQueryReturnRecords>},
        {414, decode<&P::GetTableDataIndexAck>},
        {416, decode<&P::TableResizeAck>},
        {418, decode<&P::MetaDataEnumerateNotification>},
        {424, decode<&P::MetaDataSetAck>},
        {427, decode<&P::DataBrokerException>},
        {429, decode<&P::StatisticsResetAck>},
        {431, decode<&P::ExtendedTableDefinitionGetAck>},
        {434, decode<&P::FormattedDataAdviseStartAck>},
        {435, decode<&P::FormattedDataAdviseNotification>},
        {437, decode<&P::FormattedDataAdviseStoppedNotification>},
        {438, skipBody<P>},
    };
    return table;
}

} // namespace ProxyFields

TVmrDataBrokerProxy::TVmrDataBrokerProxy(TVmrTessaroProxy *serverProxy, const QString &stationName)
{
    const QString failed = QStringLiteral("Failed to create the data broker for ") + stationName;
    if (!serverProxy)
        throw ETessaroDataBroker(failed + QStringLiteral(". The server proxy is nil!"));
    if (!serverProxy->isConnected())
        throw ETessaroDataBroker(failed + QStringLiteral(". The server proxy is not connected."));
    // The session must be registered first, because the open command carries its number. The
    // command itself travels on the server proxy's session, not on this one.
    openSession(serverProxy->Router());
    serverProxy->OpenActiveDataBrokerSessionCmd(0, stationName, SessionNumber());
}

TVmrDataBrokerProxy::TVmrDataBrokerProxy(TVmrTessaroProxy *serverProxy, quint32 dataBrokerId)
{
    if (!serverProxy)
        throw ETessaroDataBroker(
            QStringLiteral("Failed to create the data broker.The primary server proxy is nil!"));
    if (!serverProxy->isConnected())
        throw ETessaroDataBroker(QStringLiteral(
            "Failed to create the data broker. The primary server proxy is not connected."));
    openSession(serverProxy->Router());
    serverProxy->OpenDataBrokerSessionCmd(1, dataBrokerId, SessionNumber());
}

void TVmrDataBrokerProxy::TableDefinitionsEnumerateCmd(quint32 tran, bool flag)
{
    sendFields(*this, 400, tran, flag);
}

void TVmrDataBrokerProxy::DataAdviseStartCmd(quint32 tran, const QString &tableName,
    TVmrStream &fieldSelection, quint32 maxRecords, quint32 orderOption, bool first,
    quint32 startOption, quint32 startFileMark, quint32 startRecordNum, qint64 startTimeStamp,
    bool second)
{
    // Argument order is the wire order, and each argument's type picks its encoding:
    // startTimeStamp goes out as Int8, the quint32 values as 4 bytes each. Changing a type here
    // changes the message.
    sendFields(*this, 405, tran, tableName, Raw {fieldSelection}, maxRecords, orderOption, first,
        startOption, startFileMark, startRecordNum, startTimeStamp, second);
    // Raw copies the content without moving the position, so it is moved to the end here, as if
    // the stream had been read.
    fieldSelection.setPosition(fieldSelection.size());
}

void TVmrDataBrokerProxy::DataAdviseContinueStopCmd(quint32 tran, bool stop)
{
    sendFields(*this, 408, tran, stop);
}

void TVmrDataBrokerProxy::ExtendedTableDefinitionGetCmd(quint32 tran, const QString &tableName)
{
    sendFields(*this, 430, tran, tableName);
}

bool TVmrDataBrokerProxy::HandleVmrMsg(TVmrMsg *msg)
{
    // The base is asked only when the table has no decoder: 407 ends in dispatch, while 3 (session
    // closed) reaches TVmrProxy.
    return dispatch(*this, msg) || TVmrProxy::HandleVmrMsg(msg);
}
