#include "stand-ins/commserver/store/StoredModems.h"

#include "stand-ins/commserver/store/StateStore.h"

namespace commserver::StoredModems {

namespace {

QByteArray hexOrDash(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QByteArray("-") : bytes.toHex();
}

std::optional<QByteArray> fromHexOrDash(const QByteArray &field)
{
    if (field == "-")
        return QByteArray();
    const QByteArray bytes = QByteArray::fromHex(field);
    if (bytes.toHex() != field.toLower())
        return std::nullopt;
    return bytes;
}

} // namespace

QByteArray write(const TSimModems &modems)
{
    QByteArray text;
    for (const TSimModem &modem : modems.customModems())
        text += "modem " + hexOrDash(modem.name.toUtf8()) + ' ' + hexOrDash(modem.reset) + ' '
            + hexOrDash(modem.init) + '\n';
    return text;
}

std::optional<TSimModems> read(QIODevice &file)
{
    TSimModems modems;
    QByteArray line;
    bool damaged = false;
    while (TStateStore::readLine(file, line, damaged)) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 4 || fields[0] != "modem")
            return std::nullopt;
        const std::optional<QByteArray> name = fromHexOrDash(fields[1]);
        const std::optional<QByteArray> reset = fromHexOrDash(fields[2]);
        const std::optional<QByteArray> init = fromHexOrDash(fields[3]);
        if (!name || !reset || !init
            || modems.add({QString::fromUtf8(*name), *reset, *init}) != TSimModems::AddDone)
            return std::nullopt;
    }
    if (damaged)
        return std::nullopt;
    return modems;
}

} // namespace commserver::StoredModems
