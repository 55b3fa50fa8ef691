/*
 * Maps the shared block and moves texts and numbers between its fixed fields and Qt types. The
 * constructor sets pServerInfo once the block is mapped, and the accessors check that pointer
 * before they reach a field through a member pointer. Getters read the shared memory on each call,
 * so they show what another process wrote last.
 */
#include "messaging/ipc/VmrIPCMap.h"

#include "messaging/core/Trace.h"
#include "platform/CodePage.h"
#include "platform/StationNames.h"

#include <algorithm>
#include <cstring>

namespace {

QString &currentBlockName()
{
    static QString name = QStringLiteral("Global\\Tessaro_3.2");
    return name;
}

QString readShortString(const ShortString &field)
{
    // The text has no terminator; the length in field[0] alone decides where it ends.
    return CodePage::toUnicode(QByteArrayView(reinterpret_cast<const char *>(field + 1), field[0]));
}

void writeShortString(ShortString &field, const QString &value)
{
    // A name too long for the field loses whole characters as a user sees them.
    const QByteArray bytes = CodePage::fromUnicode(graphemesFitting(value, 255), 255);
    // The length must fit one byte, hence the cut at 255. Bytes of an earlier, longer text stay
    // behind the new one: "ab" over "abcd" gives length 2 and leaves "cd" unread.
    field[0] = quint8(bytes.size());
    std::memcpy(field + 1, bytes.constData(), size_t(bytes.size()));
}

} // namespace

QString TVmrIPCMap::blockName()
{
    return currentBlockName();
}

// Affects maps constructed afterwards; one that is already mapped keeps its block.
void TVmrIPCMap::setBlockName(const QString &name)
{
    currentBlockName() = name;
}

TVmrIPCMap::TVmrIPCMap(bool createWhenMissing)
{
    trace(QStringLiteral("IPCMap.Create 1"));
    trace(QStringLiteral("IPCMap.Create 2"));
    // An existing block is tried first, so its content is kept; creating follows only when this
    // fails and the caller asked for it.
    bool mapped = block.open(blockName(), sizeof(TServerInfo));
    trace(QStringLiteral("IPCMap.Create 3"));
    trace(QStringLiteral("IPCMap.Create 4"));
    if (!mapped && createWhenMissing) {
        CustomTrace(QStringLiteral("TessaroService"), QStringLiteral("Initializing IPCMap"));
        trace(QStringLiteral("CreateFileMapping"));
        mapped = block.create(blockName(), sizeof(TServerInfo));
        trace(QStringLiteral("CreateFileMapping hMap = ") + QString::number(mapped ? 1 : 0));
    }
    if (!mapped)
        return;
    trace(QStringLiteral("MapViewOfFile"));
    pServerInfo = static_cast<TServerInfo *>(block.data());
    trace(QStringLiteral("MapViewOfFile Done"));
    // Must follow the assignment of pServerInfo, because the setter does nothing while the pointer
    // is null.
    SetIPCActive(true);
}

// IPCActive is not cleared here, so the flag staying set does not prove that this process still
// uses the block.
TVmrIPCMap::~TVmrIPCMap()
{
    trace(QStringLiteral("IPCMap Destroy"));
    trace(QStringLiteral("IPCMap UnMapViewOfFile"));
    block.close();
    trace(QStringLiteral("IPCMap Destroyed"));
}

QString TVmrIPCMap::text(ShortString TServerInfo::*field) const
{
    return pServerInfo ? readShortString(pServerInfo->*field) : QString();
}

void TVmrIPCMap::setText(ShortString TServerInfo::*field, const QString &value)
{
    if (pServerInfo)
        writeShortString(pServerInfo->*field, value);
}

quint32 TVmrIPCMap::number(quint32 TServerInfo::*field) const
{
    return pServerInfo ? pServerInfo->*field : 0;
}

void TVmrIPCMap::setNumber(quint32 TServerInfo::*field, quint32 value)
{
    if (pServerInfo)
        pServerInfo->*field = value;
}

bool TVmrIPCMap::GetIPCActive() const
{
    return pServerInfo && pServerInfo->IPCActive != 0;
}

void TVmrIPCMap::SetIPCActive(bool value)
{
    if (pServerInfo)
        pServerInfo->IPCActive = value ? 1 : 0;
}
