#pragma once
// Cuts a received byte stream into protocol messages. Each frame is a 12-byte header of three
// big-endian 32-bit fields (length = body size + 8, session number, message type) and the body.
//
// The stream comes from a peer that may be broken or hostile: a length below 8 or a body beyond
// maxBodySize makes the stream unusable (fsBad) before anything of the claimed size is allocated,
// and the buffer only ever holds bytes that actually arrived.
#include <QByteArray>

class TVmrMsg;

class TVmrFrameReader
{
public:
    static constexpr int headerSize = 12;
    static constexpr quint32 maxBodySize = 64u * 1024 * 1024;

    enum TFrameStatus { fsFrame, fsIncomplete, fsBad };

    // Room for up to length bytes at the end of the buffer; commit() says how many were written.
    char *reserve(qsizetype length);
    void commit(qsizetype written);
    void append(const char *bytes, qsizetype length);

    // fsFrame: msg is a new message (one reference, the caller's), positioned at its start.
    TFrameStatus next(TVmrMsg *&msg);
    qsizetype buffered() const { return buffer.size() - start; }

private:
    QByteArray buffer;
    qsizetype start = 0;
    qsizetype reserved = 0;
};
