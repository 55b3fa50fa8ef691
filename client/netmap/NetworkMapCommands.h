#pragma once
// The edits of the network map as command objects: each is shown locally at once (Redo), can be
// taken back while it has not been sent (Undo), and is sent to the server in its turn (Perform).
#include "client/netmap/NetMapDevice.h"

#include <QString>
#include <memory>

class TNetmapDeviceList;
class TVmrNetworkMap;

// Which edit a command carries; also picks the texts of its server outcomes.
enum class TNetMapEdit { Add, Delete, Rename, Move };

class TNetworkMapCommand
{
public:
    explicit TNetworkMapCommand(TVmrNetworkMap &owner)
        : Owner(owner)
    {
    }
    virtual ~TNetworkMapCommand() = default;
    TNetworkMapCommand(const TNetworkMapCommand &) = delete;
    TNetworkMapCommand &operator=(const TNetworkMapCommand &) = delete;

    virtual TNetMapEdit Edit() const = 0;
    // Sends the edit with the transaction and the map version; the answer comes to the owner.
    virtual void Perform(quint32 transaction, quint32 version) = 0;
    virtual void Redo() = 0;
    virtual void Undo() = 0;

protected:
    TNetmapDeviceList &List() const;
    void LockCoordinator() const;

    TVmrNetworkMap &Owner;
};

class TAddDeviceCommand : public TNetworkMapCommand
{
public:
    TAddDeviceCommand(TVmrNetworkMap &owner, const QString &name, TDeviceTypeId type,
        quint32 anchorCode, const QString &anchorName);
    TNetMapEdit Edit() const override { return TNetMapEdit::Add; }
    void Perform(quint32 transaction, quint32 version) override;
    void Redo() override;
    void Undo() override;

private:
    QString FName;
    TDeviceTypeId FDeviceType;
    // The temporary id the device got when first shown, kept so that a redo shows it again
    // under the same id.
    quint32 FDevObjId = 0;
    quint32 FAnchorCode;
    QString FAnchorName;
    int FLastSelectedDeviceIndex;
};

class TDeleteBranchCommand : public TNetworkMapCommand
{
public:
    TDeleteBranchCommand(TVmrNetworkMap &owner, const QString &name);
    TNetMapEdit Edit() const override { return TNetMapEdit::Delete; }
    void Perform(quint32 transaction, quint32 version) override;
    void Redo() override;
    void Undo() override;

private:
    QString FName;
    quint32 FDevObjId = 0;
    int FIndex;
    int FLastSelectedDeviceIndex;
    // The removed entries while the delete is shown; they die with the command unless undone.
    std::unique_ptr<TNetmapDeviceList> Branch;
};

class TRenameDeviceCommand : public TNetworkMapCommand
{
public:
    TRenameDeviceCommand(TVmrNetworkMap &owner, quint32 id, const QString &newName);
    TNetMapEdit Edit() const override { return TNetMapEdit::Rename; }
    void Perform(quint32 transaction, quint32 version) override;
    void Redo() override;
    void Undo() override;

private:
    void renameTo(const QString &name, int countStep);

    QString FName;
    QString FNewName;
    quint32 FDeviceID;
};

class TMoveBranchCommand : public TNetworkMapCommand
{
public:
    TMoveBranchCommand(TVmrNetworkMap &owner, const QString &rootName, const QString &anchorName,
        quint32 anchorCode);
    TNetMapEdit Edit() const override { return TNetMapEdit::Move; }
    void Perform(quint32 transaction, quint32 version) override;
    void Redo() override;
    void Undo() override;

private:
    QString FDeviceName;
    QString FAnchorName;
    quint32 FAnchorCode;
    QString FOldAnchorName;
    int OldIndex = -1;
    int OldLevel = 0;
};
