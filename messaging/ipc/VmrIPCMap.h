#pragma once
// The inter-application map: the small named shared block through which the main application's
// inter-application server tells the programs it starts where to find it (its port), where the
// communication server is (host, port, working folder), its own folder, which program owns the
// block and whether the channel is active.
//
// The block keeps its fixed layout of 1036 bytes, integers in the processor's byte order. Texts
// are short strings: a length byte and at most 255 bytes in the system's code page
// (platform/CodePage.h), cut before a character that would not fit whole.
#include "platform/SharedBlock.h"

#include <QString>
#include <cstddef>

// A length byte and up to 255 characters.
using ShortString = quint8[256];

struct TServerInfo
{
    ShortString WorkingDirectory;
    ShortString Host;
    quint32 Port;
    quint32 TBPort;
    ShortString ApplicationDirectory;
    ShortString MapOwner;
    quint8 IPCActive;
    quint8 padding[3];
};
static_assert(sizeof(TServerInfo) == 1036);
static_assert(offsetof(TServerInfo, Port) == 512 && offsetof(TServerInfo, TBPort) == 516);
static_assert(offsetof(TServerInfo, ApplicationDirectory) == 520);
static_assert(offsetof(TServerInfo, MapOwner) == 776 && offsetof(TServerInfo, IPCActive) == 1032);

class TVmrIPCMap
{
public:
    // Opens the block (creating it when asked and missing) and marks the channel active in it,
    // whoever opens it. Without a block every getter gives an empty value and setters do nothing.
    explicit TVmrIPCMap(bool createWhenMissing);
    // Unmaps; the content stays as it is for the processes that still use the block.
    ~TVmrIPCMap();
    TVmrIPCMap(const TVmrIPCMap &) = delete;
    TVmrIPCMap &operator=(const TVmrIPCMap &) = delete;

    // The block's name, "Global\Tessaro_3.2"; tests and parallel runs use their own.
    static QString blockName();
    static void setBlockName(const QString &name);

    bool isMapped() const { return pServerInfo != nullptr; }
    // The block's owner process (0 without a block); the block dies with it.
    qint64 ownerProcessId() const { return block.ownerProcessId(); }

    QString GetWorkingDirectory() const { return text(&TServerInfo::WorkingDirectory); }
    void SetWorkingDirectory(const QString &value)
    {
        setText(&TServerInfo::WorkingDirectory, value);
    }
    QString GetHost() const { return text(&TServerInfo::Host); }
    void SetHost(const QString &value) { setText(&TServerInfo::Host, value); }
    quint32 GetPort() const { return number(&TServerInfo::Port); }
    void SetPort(quint32 value) { setNumber(&TServerInfo::Port, value); }
    quint32 GetTBPort() const { return number(&TServerInfo::TBPort); }
    void SetTBPort(quint32 value) { setNumber(&TServerInfo::TBPort, value); }
    QString GetApplicationDirectory() const { return text(&TServerInfo::ApplicationDirectory); }
    void SetApplicationDirectory(const QString &value)
    {
        setText(&TServerInfo::ApplicationDirectory, value);
    }
    QString GetMapOwner() const { return text(&TServerInfo::MapOwner); }
    void SetMapOwner(const QString &value) { setText(&TServerInfo::MapOwner, value); }
    bool GetIPCActive() const;
    void SetIPCActive(bool value);

private:
    // Empty texts and 0 without a block; writes without a block do nothing.
    QString text(ShortString TServerInfo::*field) const;
    void setText(ShortString TServerInfo::*field, const QString &value);
    quint32 number(quint32 TServerInfo::*field) const;
    void setNumber(quint32 TServerInfo::*field, quint32 value);

    SharedBlock block;
    TServerInfo *pServerInfo = nullptr;
};
