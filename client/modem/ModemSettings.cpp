/*
 * Mirrors the server's modem types in a local list and sends the user's additions, changes and
 * deletions. Loading takes two rounds: the enumeration answer gives the names, then one
 * information request for each name fetches its strings, and OnModemListAvailable is raised once
 * the last request is answered. The editing commands leave the local list alone; a change
 * notification from the server starts the loading again. Failed edits come back as outcomes, which
 * are turned into codes of one error table.
 */
#include "client/modem/ModemSettings.h"

#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrMsg.h"

#include <algorithm>

namespace {

// A text's position is its error code. The arrays below and NotImplemented refer to these
// positions, so a text inserted in the middle would shift their meaning.
const char *const ErrorTexts[] = {
    "Error writing logs.",
    "Internal Error - Message rejected by server.",
    "An invalid modem type was specified.",
    "The modem is already defined.",
    "The modem was not found.",
    "The modem is read only and cannot be changed.",
    "Invalid characters found in the modem settings.",
    "The modem does not exist.",
    "The modem is in use and cannot be deleted.",
    "The specified modem cannot be deleted.",
    "Internal Error - Response Code not yet Implemented.",
};
constexpr int NotImplemented = 10;
// The error codes of outcomes 2, 3 and 4 of each acknowledgement.
constexpr int AddErrors[3] = {2, 3, NotImplemented};
// Outcome 3 of a change, for example, takes element 3 - 2 = 1, which is code 5, the read-only
// text.
constexpr int ChangeErrors[3] = {4, 5, 6};
constexpr int DeleteErrors[3] = {7, 8, 9};
constexpr int RejectedCode = 4;

enum : quint32 { KindChanged = 1, KindAdded = 2, KindDeleted = 3 };

} // namespace

TModemSettings::TModemSettings(QObject *owner)
    : TVmrClientBase(owner)
{
}

// Codes outside 0 to 10 give a null string.
QString TModemSettings::ErrorText(int code)
{
    return code >= 0 && code <= NotImplemented ? QLatin1String(ErrorTexts[code]) : QString();
}

// Without a server nothing is sent and no transaction number is used up.
void TModemSettings::enumerate()
{
    if (Server())
        Server()->ModemEnumerateCmd(GetTransNum());
}

void TModemSettings::AddModem(const QString &name, const QString &reset, const QString &init)
{
    if (Server())
        Server()->ModemAddCmd(GetTransNum(), name, reset, init);
}

void TModemSettings::ChangeModem(const QString &name, const QString &reset, const QString &init)
{
    if (Server())
        Server()->ModemChangeCmd(GetTransNum(), name, reset, init);
}

void TModemSettings::DeleteModem(const QString &name)
{
    if (Server())
        Server()->ModemDeleteCmd(GetTransNum(), name);
}

QString TModemSettings::GetModemList() const
{
    QString names;
    for (const TEntry &entry : ModemList)
        names += entry.name + QLatin1String("\r\n");
    return names;
}

// The reference points into the list, so it must not be kept across a reload or ClearModemList.
const TModemInfo &TModemSettings::GetModemInfo(int index) const
{
    if (index < 0 || index >= ModemList.size() || !ModemList[index].info)
        throw ERangeError(QStringLiteral("Index out of bounds"));
    return *ModemList[index].info;
}

void TModemSettings::ClearModemList()
{
    ModemList.clear();
    FPending.clear();
}

void TModemSettings::LogOnAck(quint32, bool, bool)
{
    enumerate();
}

void TModemSettings::ModemEnumerateAck(quint32, TVmrMsg *msg)
{
    const qint32 count = msg->readUInt31();
    QStringList names;
    // Each name takes at least its count, which bounds a hostile count.
    for (qint32 i = 0; i < count && msg->remaining() >= 4; ++i)
        names.append(msg->readUnicodeString());
    // This also forgets the requests of the previous listing, so their late answers cannot touch
    // the new entries.
    ClearModemList();
    for (const QString &name : names) {
        ModemList.append({name, std::nullopt});
        const quint32 tran = GetTransNum();
        // Recorded before the request is sent, so that the answer finds its name however soon it
        // arrives.
        FPending.insert(tran, name);
        Server()->ModemGetInformationCmd(tran, name);
    }
}

void TModemSettings::ModemGetInformationAck(quint32 tran, TVmrMsg *msg)
{
    // Answers to a listing that a newer one replaced are of no use.
    if (!FPending.contains(tran)) {
        // The rest of the body is skipped unread.
        msg->setPosition(msg->size());
        return;
    }
    const QString name = FPending.take(tran);
    const bool found = msg->readBool();
    // The name may have no entry, so both branches below check for the end of the list.
    const auto entry = std::find_if(
        ModemList.begin(), ModemList.end(), [&](const TEntry &e) { return e.name == name; });
    if (found) {
        const QString reset = msg->readAsciiString();
        const QString init = msg->readAsciiString();
        const bool custom = msg->readBool();
        // Strings from a body that ended too early are not stored; the entry then stays without
        // information and GetModemInfo raises for it.
        if (entry != ModemList.end() && !msg->overrun())
            entry->info.emplace(name, reset, init, custom);
    } else if (entry != ModemList.end()) {
        // Gone since it was listed: the list goes on without it.
        ModemList.erase(entry);
    }
    // Each matched answer took its transaction out, found or not, so an empty map means that the
    // listing is complete.
    if (FPending.isEmpty())
        OnModemListAvailable(this);
}

void TModemSettings::ModemChangedNotification(TVmrMsg *msg)
{
    const QString name = msg->readUnicodeString();
    const quint32 kind = msg->readUInt31();
    // The reload is requested for every kind, also for one unknown below, which raises no event.
    enumerate();
    if (kind == KindChanged)
        OnModemChanged(this, name);
    else if (kind == KindAdded)
        OnModemAdded(this, name);
    else if (kind == KindDeleted)
        OnModemDeleted(this, name);
}

// Outcome 1 is success and reports nothing. Outcomes 2 to 4 pick from the given array; others,
// such as 0 or 5, become code 10.
void TModemSettings::reportOutcome(quint32 outcome, const int (&errors)[3])
{
    if (outcome == 1)
        return;
    const int code = outcome >= 2 && outcome <= 4 ? errors[outcome - 2] : NotImplemented;
    OnError(this, code, ErrorText(code));
}

void TModemSettings::ModemAddAck(quint32, quint32 outcome)
{
    reportOutcome(outcome, AddErrors);
}

void TModemSettings::ModemChangedAck(quint32, quint32 outcome)
{
    reportOutcome(outcome, ChangeErrors);
}

void TModemSettings::ModemDeleteAck(quint32, quint32 outcome)
{
    reportOutcome(outcome, DeleteErrors);
}

void TModemSettings::MessageRejectedNotification(TVmrMsg *, quint32, const QString &text)
{
    OnError(this, RejectedCode, text);
}

void TModemSettings::AnnounceAccessLevel(quint32 level)
{
    FAccessLevel = level;
    OnAnnounceAccessLevel(this, level);
}
