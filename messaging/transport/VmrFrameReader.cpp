/*
 * Collects stream bytes and turns them into messages, using two stores: a shared buffer for
 * headers and small bodies, and a separate array for one large body at a time. Bytes enter through
 * reserve and commit, or through append, which loops over that pair; next then takes out one
 * message per call. The room from reserve must be committed before anything else is called,
 * because commit relies on the target reserve chose.
 */
#include "messaging/transport/VmrFrameReader.h"

#include "messaging/wire/VmrMsg.h"

#include <QtEndian>
#include <algorithm>

TVmrFrameReader::TRoom TVmrFrameReader::reserve(qsizetype length)
{
    // Once a large body is complete, what follows it goes to the buffer behind it.
    reservedInBody = inBody && bodyFilled < bodySize;
    if (reservedInBody) {
        const qsizetype room = qMin(length, bodySize - bodyFilled);
        body.resize(bodyFilled + room);
        return {body.data() + bodyFilled, room};
    }
    // With nothing unread the offsets restart at 0, which reuses the buffer without moving a byte.
    if (start == end)
        start = end = 0;
    if (buffer.size() - end < length) {
        // Moving the rest costs no more than consuming it did, so each byte moves rarely.
        if (start > 0 && start >= end - start) {
            // For example, start 100, end 150 and size 160 leave 10 bytes of room; a request for
            // 64 moves the 50 unread bytes to the front, leaving 110, so no growth is needed.
            std::copy(buffer.constData() + start, buffer.constData() + end, buffer.data());
            moved += end - start;
            end -= start;
            start = 0;
        }
        if (buffer.size() - end < length)
            buffer.resize(end + length);
    }
    return {buffer.data() + end, length};
}

void TVmrFrameReader::commit(qsizetype written)
{
    // A failed read may pass its negative result straight in; it counts as nothing written.
    written = qMax<qsizetype>(written, 0);
    if (reservedInBody) {
        bodyFilled += written;
        // Cuts off the reserved bytes that were not filled, so the body's size stays equal to
        // bodyFilled.
        body.resize(bodyFilled);
    } else {
        end += written;
    }
}

void TVmrFrameReader::append(const char *bytes, qsizetype length)
{
    while (length > 0) {
        const TRoom room = reserve(length);
        std::copy_n(bytes, room.size, room.data);
        commit(room.size);
        bytes += room.size;
        length -= room.size;
    }
}

qsizetype TVmrFrameReader::claimedBody() const
{
    if (end - start < headerSize)
        return -1;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData() + start);
    if (length < 8 || length - 8 > maxBodySize)
        return -2;
    return qsizetype(length) - 8;
}

bool TVmrFrameReader::holdsFrame() const
{
    if (inBody)
        return bodyFilled == bodySize;
    // A large body that is only partly there gives false, yet next must still be called to switch
    // over to the separate array.
    const qsizetype size = claimedBody();
    return size == -2 || (size >= 0 && end - start - headerSize >= size);
}

TVmrFrameReader::TFrameStatus TVmrFrameReader::next(TVmrMsg *&msg)
{
    if (inBody) {
        if (bodyFilled < bodySize)
            return fsIncomplete;
        body.squeeze();
        msg = TVmrMsg::createMsg(bodyType, bodySession, body);
        body = QByteArray();
        inBody = false;
        bodySize = bodyFilled = 0;
        return fsFrame;
    }
    const qsizetype size = claimedBody();
    if (size == -1)
        return fsIncomplete;
    // Nothing is consumed here, so each further call reports the bad length again.
    if (size == -2)
        return fsBad;
    const char *header = buffer.constData() + start;
    const quint32 session = qFromBigEndian<quint32>(header + 4);
    const quint32 type = qFromBigEndian<quint32>(header + 8);
    const qsizetype arrived = end - start - headerSize;
    if (arrived >= size) {
        msg = TVmrMsg::createMsg(type, session, QByteArray(header + headerSize, size));
        start += headerSize + size;
        return fsFrame;
    }
    if (size > directBodySize) {
        // Everything buffered belongs to this body; the rest is read straight behind it.
        inBody = true;
        bodySize = size;
        bodySession = session;
        bodyType = type;
        body = QByteArray(header + headerSize, arrived);
        bodyFilled = arrived;
        // Resetting is safe because arrived is less than size: no byte of a following frame can be
        // in the buffer.
        start = end = 0;
    }
    return fsIncomplete;
}
