#pragma once
// Which datalogger terminal each wire of an attached device's sensors goes to, for the wiring
// text: one entry per ordinary use of a datalogger terminal, each given out once.
#include <QStringList>

class TDatalogger;

class TMuxToLoggerConnections
{
public:
    // Rebuilt from the datalogger's terminal uses; none given leaves the table as it is.
    void LoadFromDatalogger(const TDatalogger *datalogger);
    // The datalogger terminal of the sensor's wire that the device names so: by its colour, or by
    // its caption (a device's wiring gives its own terminal as the caption, "COM H,White");
    // empty when there is none left.
    QString TakeTerminal(const QString &sensorName, const QString &wire);

    // "first word of the sensor name~wire colour~terminal name~wire caption".
    QStringList Entries;
};
