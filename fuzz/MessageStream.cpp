// Bytes from a hostile server, as the socket thread sees them: cut into frames in pieces of
// varying size, then routed to a proxy and a generic session, which decode the session layer
// (closed, rejected with its rebuilt message, query-server answer) and trace each message.
#include "messaging/proxies/VmrProxy.h"
#include "messaging/transport/VmrFrameReader.h"
#include "messaging/transport/VmrMsgRouter.h"
#include "messaging/transport/VmrSession.h"

#include <QCoreApplication>
#include <cstdint>

namespace {

class SinkProxy : public TVmrProxy
{
public:
    void MessageRejectedNotification(quint32, const QString &reason, TVmrMsg *rejected) override
    {
        sink += reason.size() + rejected->toString().size();
    }
    void SessionClosedNotification(quint32, const QString &reason) override
    {
        sink += reason.size();
    }
    void QuerySvrResp(const QString &name, const QString &version) override
    {
        sink += name.size() + version.size();
    }
    qsizetype sink = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks how the rest arrives: in pieces of 1 to 256 bytes.
    const qsizetype piece = qsizetype(data[0]) + 1;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const qsizetype length = qsizetype(size) - 1;

    TVmrMsgRouter router;
    SinkProxy proxy;
    TVmrSession session;
    qsizetype sink = 0;
    session.OnClosedSessionNotification = [&](quint32, const QString &r) { sink += r.size(); };
    session.OnMessageRejectedNotification
        = [&](TVmrMsg *m, quint32, const QString &r) { sink += m->size() + r.size(); };
    session.AddMessage(1502, [&](TVmrMsg *m) { sink += m->readAsciiString().size(); });
    proxy.openSession(&router);
    session.openSession(&router);

    TVmrFrameReader reader;
    for (qsizetype at = 0; at < length; at += piece) {
        reader.append(bytes + at, qMin(piece, length - at));
        TVmrMsg *msg = nullptr;
        TVmrFrameReader::TFrameStatus status;
        while ((status = reader.next(msg)) == TVmrFrameReader::fsFrame) {
            sink += msg->toString().size();
            router.onMsgReceived(msg);
            msg->release();
        }
        if (status == TVmrFrameReader::fsBad)
            break;
    }
    return sink < 0;
}
