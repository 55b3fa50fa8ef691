#pragma once
// Cuts a received byte stream into protocol messages. Each frame is a 12-byte header of three
// big-endian 32-bit fields (length = body size + 8, session number, message type) and the body.
//
// The stream comes from a peer that may be broken or hostile: a length below 8 or a body beyond
// maxBodySize makes the stream unusable (fsBad) before anything of the claimed size is allocated,
// and the reader only ever holds bytes that actually arrived.
//
// Consumed frames are skipped, not moved: the unread rest moves to the front only when the room
// at the end runs out and the consumed part is at least as large as the rest. A body larger than
// one read goes straight into the message's own buffer, which grows as its bytes arrive and is
// handed on without another copy.
#include <QByteArray>

class TVmrMsg;

class TVmrFrameReader
{
public:
    static constexpr int headerSize = 12;
    static constexpr quint32 maxBodySize = 64u * 1024 * 1024;
    // Bodies above this size are read into their own buffer.
    static constexpr qsizetype directBodySize = 64 * 1024;

    enum TFrameStatus { fsFrame, fsIncomplete, fsBad };

    struct TRoom
    {
        char *data;
        qsizetype size;
    };
    // Where the next bytes of the stream go: room for up to length bytes, less while a large body
    // is being completed. commit() then says how many were written.
    TRoom reserve(qsizetype length);
    void commit(qsizetype written);
    void append(const char *bytes, qsizetype length);

    // fsFrame: msg is a new message (one reference, the caller's), positioned at its start.
    TFrameStatus next(TVmrMsg *&msg);
    // True when next() has a frame (or a bad length) to report without more bytes.
    bool holdsFrame() const;
    // Bytes received and not yet handed on as a message.
    qsizetype buffered() const { return end - start + bodyFilled; }
    // Bytes moved to the front of the buffer so far.
    qint64 movedBytes() const { return moved; }

private:
    // The body size the header at start claims; -1 when no whole header is there, -2 when the
    // length is bad.
    qsizetype claimedBody() const;

    QByteArray buffer;
    qsizetype start = 0;
    qsizetype end = 0;
    qint64 moved = 0;

    // The large body being completed.
    bool inBody = false;
    QByteArray body;
    qsizetype bodySize = 0;
    qsizetype bodyFilled = 0;
    bool reservedInBody = false;
    quint32 bodySession = 0;
    quint32 bodyType = 0;
};
