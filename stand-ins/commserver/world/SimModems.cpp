/*
 * Keeps the modem list in one QList that starts with the two built-in entries and grows with the
 * user's own. Lookups and edits go through indexOf, so a name matches whatever its letter case.
 * Each edit reports the first check that fails and leaves the list untouched unless it ends in its
 * Done outcome.
 */
#include "stand-ins/commserver/world/SimModems.h"

namespace commserver {

TSimModems::TSimModems()
{
    m_modems = {
        {QLatin1String(DefaultModem), "ATZ", "AT&F E0 V1 S0=0", false},
        {QStringLiteral("Standard 56000 bps Modem"), "ATZ", "AT&F E0 V1 &C1 &D2 S0=0", false},
    };
}

QStringList TSimModems::names() const
{
    QStringList names;
    for (const TSimModem &modem : m_modems)
        names.append(modem.name);
    return names;
}

qsizetype TSimModems::indexOf(const QString &name) const
{
    for (qsizetype i = 0; i < m_modems.size(); ++i)
        if (m_modems[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::optional<TSimModem> TSimModems::find(const QString &name) const
{
    const qsizetype at = indexOf(name);
    return at < 0 ? std::nullopt : std::optional(m_modems[at]);
}

// An empty string passes. A byte of 0x80 or more fails whether char is signed (it is then
// negative) or unsigned (it is then above 0x7E).
bool TSimModems::printable(const QByteArray &text)
{
    for (const char c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

TSimModems::AddOutcome TSimModems::add(const TSimModem &modem)
{
    if (modem.name.trimmed().isEmpty() || modem.name.size() > 255 || !printable(modem.reset)
        || !printable(modem.init))
        return AddInvalid;
    if (indexOf(modem.name) >= 0)
        return AddExists;
    // The entry is marked custom whatever flag the caller passed, so change and remove will accept
    // it later.
    m_modems.append({modem.name, modem.reset, modem.init, true});
    return AddDone;
}

TSimModems::ChangeOutcome TSimModems::change(const TSimModem &modem)
{
    const qsizetype at = indexOf(modem.name);
    if (at < 0)
        return ChangeMissing;
    if (!m_modems[at].custom)
        return ChangeReadOnly;
    if (!printable(modem.reset) || !printable(modem.init))
        return ChangeBadCharacters;
    m_modems[at].reset = modem.reset;
    m_modems[at].init = modem.init;
    return ChangeDone;
}

TSimModems::DeleteOutcome TSimModems::remove(const QString &name, bool inUse)
{
    const qsizetype at = indexOf(name);
    if (at < 0)
        return DeleteMissing;
    // Tested before inUse, so a built-in modem that is in use is reported as DeleteBuiltIn.
    if (!m_modems[at].custom)
        return DeleteBuiltIn;
    if (inUse)
        return DeleteInUse;
    m_modems.removeAt(at);
    return DeleteDone;
}

QList<TSimModem> TSimModems::customModems() const
{
    QList<TSimModem> custom;
    for (const TSimModem &modem : m_modems)
        if (modem.custom)
            custom.append(modem);
    return custom;
}

} // namespace commserver
