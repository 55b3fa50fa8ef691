#pragma once
// The wiring diagram of a device: every sensor as a block of wires drawn in their colours from
// the sensor's name on the left to the device's terminals on the right, each labelled with its
// caption and colour; jumpers join their two ends.
#include "generator-ui/wiring/Wiring.h"

class TConnector;
class TSensor;

class TWiringDiagram : public TWiring
{
public:
    void Draw() override;

    // The colour a wire's colour name stands for; black for a name it does not know.
    static QColor WireColorOf(const QString &name);
    // The steps a sensor's block takes below its heading, jumper ends included.
    int WireSteps(const TSensor &sensor) const;

    int TopY = 0;
    int DeviceX = 0;
    int TextLift = 0;
    int HeaderStep = 0;
    int LineStep = 0;
    int WireLength = 0;

private:
    friend class TWiring;
    TWiringDiagram(TDevice *device, const QString &fontName, const QString &programFileName,
        TASPrinter *printer);

    struct TWireLabel
    {
        int xOffset = 0;
        bool join = false;
        bool shown = true;
    };

    void SetUp();
    void DrawSensor(const TSensor &sensor);
    void DrawPlainWires(const TSensor &sensor);
    void DrawDeviceLeads(const TSensor &sensor);
    void DrawLoggerWires(const TSensor &sensor);
    void DrawJumpers(const TSensor &sensor);
    // The black line at the left ends of the wires that start at the margin.
    void JoinMarginWires();
    void DrawText(int x, int y, bool groundAllowed, const QString &text);
    void DrawWire(
        const TWireLabel &label, const QString &colourName, const QString &caption, int xa, int xb);
    // A wire's label with its colour: "caption, colour", or the colour alone.
    static QString JoinedLabel(const QString &caption, const QString &colour);
    void DrawTerminalLabel(const QString &text) { DrawText(m_x2 + 5, m_y1 - TextLift, true, text); }
    QString TerminalLabel(const TConnector &terminal) const;
    void Step(int by);
    // Grows the picture, or starts a new page; the y shift a new page gave the step under way.
    int CheckExtent();
    void NewPage();
    void DrawPageNumber();
    int LineEstimate() const;

    QString m_title;
    bool m_firstWire = true;
    int m_firstWireY = 0;
    int m_marginWireY = 0;
    bool m_pageBreak = false;
    int m_x1 = 0;
    int m_y1 = 0;
    int m_x2 = 0;
    int m_y2 = 0;
    int m_maxX = 0;
    int m_maxY = 0;
    int m_penWidth = 1;
};
