/*
 * Writes the custom modems one per line and reads them back through TSimModems::add, so a stored
 * modem must pass the same check as any other added that way. One bad line rejects the whole list.
 */
#include "stand-ins/commserver/store/StoredModems.h"

#include "stand-ins/commserver/store/StateStore.h"

namespace commserver::StoredModems {

QByteArray write(const TSimModems &modems)
{
    QByteArray text;
    for (const TSimModem &modem : modems.customModems())
        text += "modem " + TStateStore::hexOrDash(modem.name.toUtf8()) + ' '
            + TStateStore::hexOrDash(modem.reset) + ' ' + TStateStore::hexOrDash(modem.init) + '\n';
    return text;
}

std::optional<TSimModems> read(QIODevice &file)
{
    TSimModems modems;
    QByteArray line;
    bool damaged = false;
    while (TStateStore::readLine(file, line, damaged)) {
        const QList<QByteArray> fields = line.split(' ');
        // An empty line splits into one empty field and is refused here too.
        if (fields.size() != 4 || fields[0] != "modem")
            return std::nullopt;
        const std::optional<QByteArray> name = TStateStore::fromHexOrDash(fields[1]);
        const std::optional<QByteArray> reset = TStateStore::fromHexOrDash(fields[2]);
        const std::optional<QByteArray> init = TStateStore::fromHexOrDash(fields[3]);
        // The three fields must have decoded before they are dereferenced, so add comes last in
        // the condition.
        if (!name || !reset || !init
            || modems.add({QString::fromUtf8(*name), *reset, *init}) != TSimModems::AddDone)
            return std::nullopt;
    }
    if (damaged)
        return std::nullopt;
    return modems;
}

} // namespace commserver::StoredModems
