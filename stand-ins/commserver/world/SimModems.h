#pragma once
// The server's list of phone modem types, each with its reset and initialisation strings: a few
// come with the server and cannot be changed, the others are the user's own. Not thread-safe;
// TServerState guards it. No message and no file format here.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace commserver {

struct TSimModem
{
    QString name;
    QByteArray reset;
    QByteArray init;
    bool custom = true;
};

class TSimModems
{
public:
    static constexpr const char *DefaultModem = "<default modem>";
    // Kinds of change, as the modem changed notification carries them.
    enum Kind : quint32 { Changed = 1, Added = 2, Deleted = 3 };
    // Outcomes, as each acknowledgement numbers them.
    enum AddOutcome : quint32 { AddDone = 1, AddInvalid = 2, AddExists = 3 };
    enum ChangeOutcome : quint32 {
        ChangeDone = 1,
        ChangeMissing = 2,
        ChangeReadOnly = 3,
        ChangeBadCharacters = 4
    };
    enum DeleteOutcome : quint32 {
        DeleteDone = 1,
        DeleteMissing = 2,
        DeleteInUse = 3,
        DeleteBuiltIn = 4
    };

    // The built-in modems only.
    TSimModems();

    QStringList names() const;
    // Names compared without regard to case.
    std::optional<TSimModem> find(const QString &name) const;
    AddOutcome add(const TSimModem &modem);
    ChangeOutcome change(const TSimModem &modem);
    DeleteOutcome remove(const QString &name, bool inUse);

    QList<TSimModem> customModems() const;

private:
    qsizetype indexOf(const QString &name) const;
    // Modem command strings are printable ASCII.
    static bool printable(const QByteArray &text);

    QList<TSimModem> m_modems;
};

} // namespace commserver
