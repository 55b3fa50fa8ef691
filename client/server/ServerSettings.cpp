/*
 * Sends the server its settings, lock, backup and restore commands, and turns the answers into
 * fields and events. A setter packs its value into a stream and hands it to the server without
 * touching the matching field; the setting fields change only when a settings notification is
 * read. Log-on asks the server for its settings, so the fields hold their defaults until a
 * notification arrives. A granted lock leaves its transaction number behind, and the unlock
 * command is sent with that number.
 */
#include "client/server/ServerSettings.h"

#include "client/settings/SettingsStream.h"
#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrMsg.h"

namespace {

// Observers hear of new settings under this code.
constexpr int SettingsChangedCode = 52;
// Lock stopped reasons that name no holder and the one that does.
constexpr quint32 LockRefused = 3;
constexpr quint32 LockHeldElsewhere = 4;

TLogCtrl readLog(TVmrStream &value)
{
    // The reads must keep the order in which setLog appends the fields: flag, count, size. The
    // last two have the same width, so swapping them would go unnoticed and exchange their values.
    TLogCtrl log;
    log.toDisc = value.readBool();
    log.baleCnt = value.readUInt4();
    log.baleSize = value.readUInt4();
    return log;
}

// SetSettingsAck calls this only for a nonzero outcome, so 0 has no text of its own. A value
// outside 1 to 4, such as 7, gets the default text.
QString setOutcomeText(quint32 outcome)
{
    switch (outcome) {
    case 1:
        return QStringLiteral("Unknown setting identifier.");
    case 2:
        return QStringLiteral("Invalid format or setting value out of range.");
    case 3:
        return QStringLiteral("The setting is read-only or locked.");
    case 4:
        return QStringLiteral("The network is locked by another client.");
    default:
        return QStringLiteral("Unknown response code.");
    }
}

} // namespace

TServerSettings::TServerSettings(QObject *owner)
    : TVmrClientBase(owner)
{
}

// Every setter ends here and sends exactly one setting, which SetSettingsAck relies on when it
// reads a single entry. Without a server the value is dropped and no error is raised.
void TServerSettings::setOne(quint32 id, const TVmrStream &value)
{
    if (Server())
        Server()->SetSettingsCmd(GetTransNum(), SettingsStream::single(id, value));
}

void TServerSettings::setLog(quint32 id, const TLogCtrl &value)
{
    TVmrStream log;
    log.appendBool(value.toDisc);
    log.appendUInt4(value.baleCnt);
    log.appendUInt4(value.baleSize);
    setOne(id, log);
}

void TServerSettings::SetTranSettings(const TLogCtrl &value)
{
    setLog(siTranSettings, value);
}

void TServerSettings::SetCommsSettings(const TLogCtrl &value)
{
    setLog(siCommSettings, value);
}

void TServerSettings::SetStateSettings(const TLogCtrl &value)
{
    setLog(siStateSettings, value);
}

void TServerSettings::SetLowSettings(const TLogCtrl &value)
{
    setLog(siLowSettings, value);
}

void TServerSettings::SetZorvikComputerID(quint16 value)
{
    TVmrStream id;
    id.appendUint2(value);
    setOne(siZorvikComputerID, id);
}

void TServerSettings::SetSystemClk(quint32 value)
{
    TVmrStream clock;
    clock.appendUInt4(value);
    setOne(siSystemClk, clock);
}

void TServerSettings::LockNetwork()
{
    if (Server())
        Server()->LockNetworkStartCmd(GetTransNum());
}

void TServerSettings::UnLockNetwork()
{
    // Passes the number kept from the last grant instead of taking one from GetTransNum; it is 0
    // before the first grant.
    if (Server())
        Server()->LockNetworkStopCmd(FLockTransNum);
}

void TServerSettings::createBackupFile(const QString &fileName, bool flag, const QString &text)
{
    // Accepts both LF and CRLF line ends: "a\r\nb\r\n" splits into "a\r", "b\r" and "", and the
    // loop leaves "a", "b" and "".
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // Drops the one empty entry that a final line break leaves. Empty text also splits into a
    // single empty string and so gives an empty list, while blank lines in the middle stay.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (Server())
        Server()->CreateBackupFileCmd(GetTransNum(), fileName, flag, lines);
}

void TServerSettings::restoreSnapShot(const QString &fileName, bool flag)
{
    if (Server())
        Server()->RestoreSnapshotCmd(GetTransNum(), fileName, flag);
}

void TServerSettings::LogOnAck(quint32, bool, bool)
{
    Server()->GetSettingsCmd();
}

void TServerSettings::SettingsNotification(TVmrMsg *msg)
{
    TServerSettingSet changed;
    SettingsStream::read(*msg, [&](quint32 id, TVmrStream &value) {
        // std::bitset::set throws for a position past its end, so an id of 40 or more gets no bit.
        // An id such as 10 gets a bit although no case below stores its value.
        if (id < changed.size())
            changed.set(id);
        switch (id) {
        case siScheduledOn:
            FScheduledOn = value.readBool();
            break;
        case siTranSettings:
            FTranSettings = readLog(value);
            break;
        case siCommSettings:
            FCommSettings = readLog(value);
            break;
        case siStateSettings:
            FStateSettings = readLog(value);
            break;
        case siLowSettings:
            FLowSettings = readLog(value);
            break;
        case siCqrSettings:
            FCqrSettings = readLog(value);
            break;
        case siTxl1ComputerID:
            FTxl1ComputerID = value.readUint2();
            break;
        case siCommEnabled:
            FCommEnabled = value.readBool();
            break;
        case siCheckPassWd:
            FCheckPassWd = value.readBool();
            break;
        case siSystemClk:
            FSystemClk = value.readUInt4();
            break;
        case siZorvikComputerID:
            FZorvikComputerID = value.readUint2();
            break;
        case siUseGlobalZorvikRouter:
            FUseGlobalZorvikRouter = value.readBool();
            break;
        case siIpManagerPort:
            FIpManagerPort = value.readUint2();
            break;
        case siIpManagerKey:
            FIpManagerKey = value.readAsciiString();
            break;
        default:
            break;
        }
    });
    // Raised once after the whole message is read, so a handler finds all its fields updated
    // together.
    OnSettingsChanged(this, changed);
    NotifySubscribers(this, SettingsChangedCode, QVariant());
}

void TServerSettings::SetSettingsAck(quint32, TVmrMsg *msg)
{
    msg->readUInt4();
    const quint32 id = msg->readUInt4();
    const quint32 outcome = msg->readUInt4();
    // Only the first entry counts: every set of this component carries one setting.
    msg->setPosition(msg->size());
    // A reply too short for the three numbers raises no error, as its id and outcome would be
    // meaningless.
    if (!msg->overrun() && outcome != 0)
        OnError(this, id, outcome, setOutcomeText(outcome));
}

void TServerSettings::LockNetworkStartAck(quint32 tran)
{
    // Stored before the event, so a handler that calls UnLockNetwork at once sends the new number.
    FLockTransNum = tran;
    OnNetworkLocked(this);
}

void TServerSettings::LockNetworkStoppedNotification(quint32, quint32 reason, TVmrMsg *msg)
{
    // The two names are read for this reason only, log-on name first. Any reason other than 3 or 4
    // is reported as an unlock.
    if (reason == LockHeldElsewhere) {
        const QString logOnName = msg->readUnicodeString();
        const QString appName = msg->readUnicodeString();
        OnNetworkLockFailed(this, int(reason), logOnName, appName);
    } else if (reason == LockRefused) {
        OnNetworkLockFailed(this, int(reason), QString(), QString());
    } else {
        OnNetworkUnLocked(this, reason);
    }
}

void TServerSettings::CreateBackupFileAck(quint32, quint32 outcome, TVmrMsg *msg)
{
    // Only outcome 1 has a file name read from the message; for the others observers get an empty
    // one.
    const QString fileName = outcome == 1 ? msg->readAsciiString() : QString();
    OnBackupFileCreated(this, outcome, fileName);
}

void TServerSettings::RestoreSnapshotAck(quint32, quint32 outcome, TVmrMsg *msg)
{
    QStringList files, errors;
    if (outcome == 1 || outcome == 2) {
        const quint32 count = msg->readUInt4();
        // Each entry takes at least its two counts, which bounds a hostile count.
        for (quint32 i = 0; i < count && msg->remaining() >= 8; ++i) {
            files.append(msg->readAsciiString());
            errors.append(msg->readAsciiString());
        }
    }
    // Line n of one text belongs to line n of the other, so an empty error must keep its line:
    // errors "" and "x" join to "\r\nx".
    OnSnapShotRestored(
        this, outcome, files.join(QLatin1String("\r\n")), errors.join(QLatin1String("\r\n")));
}

void TServerSettings::MessageRejectedNotification(TVmrMsg *, quint32 code, const QString &text)
{
    OnError(this, RejectedSettingId, code, text);
}
