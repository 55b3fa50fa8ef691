#pragma once
// A scripted server's one logger "L" with one table, for the benchmarks that advise it: the
// network map lists the logger and its data broker lists the table; the benchmark scripts the
// table's definition and records itself.
#include "messaging/wire/TessaroDevice.h"
#include "messaging/wire/VmrStream.h"
#include "tests/support/FakeServer.h"

// An answer on the request's session that echoes its transaction, followed by rest.
inline FakeFrame answerTo(const FakeFrame &request, quint32 type, const QByteArray &rest)
{
    TVmrStream fields(request.body);
    return {request.session, type, FakeServer::uint4(fields.readUInt4()) + rest};
}

inline void serveOneTable(FakeServer &server, const QString &table)
{
    server.on(104, [](const FakeFrame &request) {
        TVmrStream map;
        map.appendUInt4(1);
        map.appendUInt4(1);
        map.appendUInt4(1);
        map.appendUInt4(quint32(ldiQL95));
        map.appendUInt4(1);
        map.appendUnicodeString(QStringLiteral("L"));
        map.appendUInt4(0);
        return std::vector<FakeFrame> {{request.session, 105, map.data()}};
    });
    server.on(400, [table](const FakeFrame &request) {
        return std::vector<FakeFrame> {answerTo(request, 401,
            FakeServer::uint4(1) + FakeServer::uint4(1) + FakeServer::unicode(table)
                + FakeServer::uint4(1))};
    });
}

// One field of the scripted table: its name, data type code, units and process.
struct TScriptedField
{
    QString name;
    qint32 type;
    QString units;
    QString process;
};

// The table's definition as its answer carries it after transaction and outcome, for a table
// that holds `records` records.
inline QByteArray tableDefinition(quint32 records, const QList<TScriptedField> &fields)
{
    TVmrStream body;
    body.appendInt8(1000000000);
    body.appendUInt31(qint32(records));
    body.appendUInt31(qint32(records));
    body.appendInt4(qint32(fields.size()));
    for (const TScriptedField &field : fields) {
        body.appendUnicodeString(field.name);
        body.appendUnicodeString(QString());
        body.appendInt4(field.type);
        body.appendInt4(0);
        body.appendUnicodeString(field.units);
        body.appendUnicodeString(field.process);
        body.appendInt4(0);
        body.appendInt4(0);
        body.appendInt4(0);
    }
    return body.data();
}

// The fields an advise delivers, as its start answer lists them.
inline QByteArray advisedFields(const QList<TScriptedField> &fields)
{
    TVmrStream body;
    body.appendInt4(qint32(fields.size()));
    for (const TScriptedField &field : fields) {
        body.appendUnicodeString(field.name);
        body.appendInt4(field.type);
        body.appendInt4(0);
        body.appendUnicodeString(field.units);
        body.appendUnicodeString(field.process);
        body.appendInt4(0);
    }
    return body.data();
}
