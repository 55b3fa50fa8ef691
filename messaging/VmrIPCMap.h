#pragma once
// The inter-application map: the small named shared block through which the main application's
// inter-application server tells the programs it starts where to find it (its port), where the
// communication server is (host, port, working folder), its own folder, which program owns the
// block and whether the channel is active.
//
// The block keeps its fixed layout of 1036 bytes, integers in the processor's byte order. Texts
// are short strings: a length byte and at most 255 Windows-1252 characters.
#include "platform/SharedBlock.h"

#include <QString>
#include <cstddef>

struct TServerInfo
{
    quint8 WorkingDirectory[256];
    quint8 Host[256];
    quint32 Port;
    quint32 TBPort;
    quint8 ApplicationDirectory[256];
    quint8 MapOwner[256];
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

    QString GetWorkingDirectory() const;
    void SetWorkingDirectory(const QString &value);
    QString GetHost() const;
    void SetHost(const QString &value);
    quint32 GetPort() const;
    void SetPort(quint32 value);
    quint32 GetTBPort() const;
    void SetTBPort(quint32 value);
    QString GetApplicationDirectory() const;
    void SetApplicationDirectory(const QString &value);
    QString GetMapOwner() const;
    void SetMapOwner(const QString &value);
    bool GetIPCActive() const;
    void SetIPCActive(bool value);

private:
    SharedBlock block;
    TServerInfo *pServerInfo = nullptr;
};
