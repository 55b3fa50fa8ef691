#pragma once
// The server's list of phone modem types, each with its reset and initialisation strings; the
// built-in ones are read-only, the user's own (custom) ones may be changed and deleted. The list
// is read after log-on and read again whenever the server reports a change.
//
// Every information request of a listing goes out under a transaction of its own, and each
// answer is matched to its name by that transaction, so listings that overlap never put one
// modem's strings under another's name.
#include "messaging/core/VmrException.h"
#include "messaging/server/VmrClientBase.h"

#include <QList>
#include <QMap>
#include <optional>

// Raised for an entry asked for outside the list.
class ERangeError : public EVmrException
{
public:
    using EVmrException::EVmrException;
};

class TModemInfo
{
public:
    TModemInfo(const QString &typeName, const QString &reset, const QString &init, bool custom)
        : fTypeName(typeName)
        , freset(reset)
        , finit(init)
        , fcustom(custom)
    {
    }
    QString TypeName() const { return fTypeName; }
    QString Reset() const { return freset; }
    QString Init() const { return finit; }
    bool Custom() const { return fcustom; }

private:
    QString fTypeName;
    QString freset;
    QString finit;
    bool fcustom;
};

class TModemSettings : public TVmrClientBase
{
    Q_OBJECT
public:
    explicit TModemSettings(QObject *owner = nullptr);

    void AddModem(const QString &name, const QString &reset, const QString &init);
    void ChangeModem(const QString &name, const QString &reset, const QString &init);
    void DeleteModem(const QString &name);
    // The names, each followed by CR LF.
    QString GetModemList() const;
    QString ModemString() const { return GetModemList(); }
    // Raises ERangeError "Index out of bounds" for an index outside the list, and for a name
    // whose information has not arrived.
    const TModemInfo &GetModemInfo(int index) const;
    int Count() const { return int(ModemList.size()); }
    void ClearModemList();
    quint32 Accesslevel() const { return FAccessLevel; }

    // The error table's texts by code.
    static QString ErrorText(int code);

    TVmrEvent<QObject *, const QString &> OnModemAdded;
    TVmrEvent<QObject *, const QString &> OnModemChanged;
    TVmrEvent<QObject *, const QString &> OnModemDeleted;
    TVmrEvent<QObject *> OnModemListAvailable;
    TVmrEvent<QObject *, quint32> OnAnnounceAccessLevel;

protected:
    void LogOnAck(quint32 tran, bool success, bool admin) override;
    void ModemEnumerateAck(quint32 tran, TVmrMsg *msg) override;
    void ModemGetInformationAck(quint32 tran, TVmrMsg *msg) override;
    void ModemChangedNotification(TVmrMsg *msg) override;
    void ModemAddAck(quint32 tran, quint32 outcome) override;
    void ModemChangedAck(quint32 tran, quint32 outcome) override;
    void ModemDeleteAck(quint32 tran, quint32 outcome) override;
    void MessageRejectedNotification(TVmrMsg *rejected, quint32 code, const QString &text) override;
    void AnnounceAccessLevel(quint32 level) override;

private:
    struct TEntry
    {
        QString name;
        std::optional<TModemInfo> info;
    };

    void enumerate();
    void reportOutcome(quint32 outcome, const int (&errors)[3]);

    QList<TEntry> ModemList;
    // The information requests of the current listing: transaction to name.
    QMap<quint32, QString> FPending;
    quint32 FAccessLevel = 0;
};
