#pragma once
// What a device session remembers of the logger files its client is fetching: each file going
// out in fragments, one per continue request, by the transaction that asked for it.
#include <QByteArray>
#include <QtGlobal>

#include <map>

namespace commserver {

struct TFileTransfer
{
    QByteArray bytes;
    qsizetype sent = 0;
    qsizetype fragmentSize = 0;
};

struct TFileSession
{
    // More fetches at once than this are refused: each holds a file.
    static constexpr std::size_t MaxTransfers = 64;
    std::map<quint32, TFileTransfer> transfers;
};

} // namespace commserver
