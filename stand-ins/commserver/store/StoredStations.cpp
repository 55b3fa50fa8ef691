#include "stand-ins/commserver/store/StoredStations.h"

#include "stand-ins/commserver/store/StateStore.h"

#include <QDateTime>
#include <QDir>

namespace commserver::StoredStations {

QByteArray write(const TSimStations &stations)
{
    QByteArray text;
    auto line = [&text](std::initializer_list<QByteArray> fields) {
        for (const QByteArray &field : fields) {
            if (&field != fields.begin())
                text += ' ';
            text += field;
        }
        text += '\n';
    };
    for (auto it = stations.stations().cbegin(); it != stations.stations().cend(); ++it) {
        const TSimStation &s = it.value();
        line({"station", QByteArray::number(it.key()), QByteArray::number(s.clock.offsetMs()),
            QByteArray::number(s.clock.driftPpm()),
            s.clock.reference().isValid()
                ? QByteArray::number(s.clock.reference().toMSecsSinceEpoch())
                : QByteArray("-")});
        for (auto setting = s.settings.cbegin(); setting != s.settings.cend(); ++setting)
            line({"setting", QByteArray::number(setting.key()), TStateStore::hexOrDash(*setting)});
        line({"program", TStateStore::hexOrDash(s.program.name.toUtf8())});
        if (s.address != 0)
            line({"address", QByteArray::number(s.address)});
    }
    return text;
}

std::optional<TSimStations> read(QIODevice &file)
{
    TSimStations stations;
    std::optional<QPair<quint32, TSimStation>> current;
    auto finish = [&] {
        if (current)
            stations.restore(current->first, current->second);
    };
    QByteArray line;
    bool damaged = false;
    while (TStateStore::readLine(file, line, damaged)) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(' ');
        bool ok = true;
        if (fields[0] == "station" && fields.size() == 5) {
            finish();
            bool a = false, b = false, c = false, d = false;
            const quint32 id = fields[1].toUInt(&a);
            const qint64 offset = fields[2].toLongLong(&b);
            const qint64 drift = fields[3].toLongLong(&c);
            // A clock never set has no reference.
            const bool set = fields[4] != "-";
            const qint64 reference = set ? fields[4].toLongLong(&d) : 0;
            ok = a && b && c && (d || !set);
            current = qMakePair(id, TSimStation());
            current->second.clock = TSimLoggerClock(offset, drift,
                set ? QDateTime::fromMSecsSinceEpoch(reference, Qt::UTC) : QDateTime());
        } else if (fields[0] == "setting" && fields.size() == 3 && current) {
            current->second.settings[fields[1].toUInt(&ok)] = TStateStore::fromHexOrDash(fields[2]);
        } else if (fields[0] == "address" && fields.size() == 2 && current) {
            current->second.address = fields[1].toUShort(&ok);
        } else if (fields[0] == "program" && fields.size() == 2 && current) {
            current->second.program.name = QString::fromUtf8(TStateStore::fromHexOrDash(fields[1]));
        } else {
            ok = false;
        }
        if (!ok)
            return std::nullopt;
    }
    if (damaged)
        return std::nullopt;
    finish();
    return stations;
}

QByteArray programFile(quint32 deviceId)
{
    return "Program_" + QByteArray::number(deviceId) + ".dld";
}

QList<quint32> programIds(const QString &folder)
{
    QList<quint32> ids;
    for (const QString &name :
        QDir(folder).entryList({QStringLiteral("Program_*.dld")}, QDir::Files)) {
        bool ok = false;
        const quint32 id = name.mid(8, name.size() - 12).toUInt(&ok);
        if (ok)
            ids.append(id);
    }
    return ids;
}

std::optional<QByteArray> readProgram(QIODevice &file)
{
    return file.readAll();
}

QByteArray writeProgram(const QByteArray &text)
{
    return text;
}

} // namespace commserver::StoredStations
