/*
 * Flattens the datalogger's ordinary terminal uses into text entries and hands their terminals out
 * one by one. Loading comes first, and another load from a datalogger makes used-up entries
 * available again.
 */
#include "model/devices/MuxToLoggerConnections.h"

#include "model/devices/Datalogger.h"

#include <QRegularExpression>

void TMuxToLoggerConnections::LoadFromDatalogger(const TDatalogger *datalogger)
{
    if (!datalogger)
        return;
    Entries.clear();
    static const QRegularExpression wordEnd(QStringLiteral("[ (]"));
    for (const TConnector &terminal : datalogger->Connectors) {
        for (const TConnectorAttribute &use : terminal.ConnectorAttributes) {
            if (use.CalledBy != TConnectorAttribute::Ordinary)
                continue;
            // Cuts at the first blank or parenthesis, so "Temp (2)" is stored as "Temp".
            const QString word = use.SensorName.section(wordEnd, 0, 0);
            Entries.append(
                QStringList {word, use.WireColor, terminal.TerminalName, use.WireCaption}.join(
                    QLatin1Char('~')));
        }
    }
}

QString TMuxToLoggerConnections::TakeTerminal(const QString &sensorName, const QString &wire)
{
    const QString word = sensorName.section(QLatin1Char(' '), 0, 0);
    for (QString &entry : Entries) {
        // A used entry is empty and splits into one field, so the size test passes over it.
        const QStringList fields = entry.split(QLatin1Char('~'));
        if (fields.size() == 4 && fields[0].compare(word, Qt::CaseInsensitive) == 0
            && (fields[1].compare(wire, Qt::CaseInsensitive) == 0
                || fields[3].compare(wire, Qt::CaseInsensitive) == 0)) {
            // Clearing instead of removing keeps the other entries in place; the terminal name
            // survives in the split copy.
            entry.clear();
            return fields[2];
        }
    }
    return {};
}
