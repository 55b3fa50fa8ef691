#pragma once
// The wiring text of a device: its terminals strip by strip with what is connected to each, the
// datalogger's wiring of sensors to other devices and its special connections, and the common
// connections of the device's sensors.
#include "generator-ui/wiring/Wiring.h"

#include <QStringList>

class TMuxToLoggerConnections;
class TSensor;

class TWiringText : public TWiring
{
public:
    // One line per terminal use (or unused terminal); the terminal and what is connected to it
    // are separated by a backquote.
    struct TTerminalLines
    {
        QStringList strips[4];
        QStringList others;
    };

    ~TWiringText() override;
    void Draw() override;

    // The lines the device's terminals give. The sensors must be numbered first.
    TTerminalLines TerminalLines();
    // The lines the datalogger's sensor adds after the terminals; with draw false only counted.
    int SensorLines(const TSensor &sensor, bool draw);
    int LineHeight() const { return m_lineHeight; }

private:
    friend class TWiring;
    TWiringText(TDevice *device, const QString &fontName, const QString &programFileName,
        TASPrinter *printer);

    QString UseLine(int terminal, const QString &prefix, int use) const;
    void NextLine() { m_y += m_lineHeight + 2; }
    // Starts a new page first when the text would end within two lines of the page's bottom.
    void DrawTextAt(int x, const QString &text);
    // Writes the part before the line's first backquote at one column, the rest at the other.
    void DrawColumns(const QString &line, int left, int right);
    void DrawTitle();
    void NewPage();
    void DrawCommonConnections();
    int DrawSensorDeviceSection(const TSensor &sensor, bool draw);
    int DrawSpecialLoggerLines(const TSensor &sensor, bool draw);

    QString m_title;
    int m_y = 0;
    int m_lineHeight = 0;
    int m_stripMarker = -1;
    int m_widest = 0;
    std::unique_ptr<TMuxToLoggerConnections> m_deviceWires;
};
