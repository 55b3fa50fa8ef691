#include "messaging/transport/VmrFrameReader.h"

#include "messaging/wire/VmrMsg.h"

#include <QtEndian>

char *TVmrFrameReader::reserve(qsizetype length)
{
    // What was consumed goes before the buffer grows, so it holds at most one partial frame
    // and what one read brought.
    if (start > 0) {
        buffer.remove(0, start);
        start = 0;
    }
    reserved = buffer.size();
    buffer.resize(reserved + length);
    return buffer.data() + reserved;
}

void TVmrFrameReader::commit(qsizetype written)
{
    buffer.resize(reserved + qMax<qsizetype>(written, 0));
}

void TVmrFrameReader::append(const char *bytes, qsizetype length)
{
    std::copy_n(bytes, length, reserve(length));
}

TVmrFrameReader::TFrameStatus TVmrFrameReader::next(TVmrMsg *&msg)
{
    if (buffered() < headerSize)
        return fsIncomplete;
    const auto *header = reinterpret_cast<const uchar *>(buffer.constData() + start);
    const quint32 length = qFromBigEndian<quint32>(header);
    if (length < 8 || length - 8 > maxBodySize)
        return fsBad;
    const qsizetype bodySize = qsizetype(length) - 8;
    if (buffered() < headerSize + bodySize)
        return fsIncomplete;
    msg = TVmrMsg::createMsg(qFromBigEndian<quint32>(header + 8),
        qFromBigEndian<quint32>(header + 4), buffer.mid(start + headerSize, bodySize));
    start += headerSize + bodySize;
    return fsFrame;
}
