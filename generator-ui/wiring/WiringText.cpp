/*
 * Lays out a device's terminals as rows of text in two pairs of columns, for the screen or a
 * printer. Draw first turns the terminals into lines held in memory, then places them from top to
 * bottom, with m_y as the shared position that every text is put at and NextLine advances. The
 * number of lines is known before drawing, so the screen picture can be sized from it, while
 * printing breaks into pages as the text reaches the bottom. Sections for the datalogger's sensors
 * and for common connections follow the terminals.
 */
#include "generator-ui/wiring/WiringText.h"

#include "generator-ui/wiring/WiringAttributes.h"
#include "generator-ui/wiring/WiringImage.h"
#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/devices/MuxToLoggerConnections.h"
#include "model/measurements/Attribute.h"
#include "model/measurements/Sensor.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <cmath>

namespace {

// Unscaled x positions: DrawTextAt uses them directly on the screen, and scales them and adds the
// margin when printing. Columns 1 and 2 hold the left strip of a pair, 3 and 4 the right one.
constexpr int column1 = 10;
constexpr int column2 = 100;
constexpr int column3 = 350;
constexpr int column4 = 440;
const QLatin1Char columnMark('`');

// The sensor a use names: on the device, or for a device's lead on the first attached device
// that holds it.
const TSensor *sensorOfUse(const TDevice &device, const TConnectorAttribute &use)
{
    // A Parent use carries the ID of a sensor on an attached device, so looking it up on the
    // device itself could miss it or find another sensor.
    if (use.CalledBy != TConnectorAttribute::Parent)
        return device.FindSensor(use.SensorID);
    const TDatalogger *datalogger = TWiring::CurrentDatalogger();
    if (!datalogger)
        return nullptr;
    for (const auto &attached : datalogger->Multiplexers) {
        if (const TSensor *sensor = attached->FindSensor(use.SensorID))
            return sensor;
    }
    return nullptr;
}

QString instanceText(const TSensor &sensor)
{
    // A sensor numbered 2 gives " (2)"; zero or below gives nothing.
    return sensor.InstanceNumber > 0 ? QStringLiteral(" (%1)").arg(sensor.InstanceNumber)
                                     : QString();
}

} // namespace

TWiringText::TWiringText(
    TDevice *device, const QString &fontName, const QString &programFileName, TASPrinter *printer)
    : TWiring(device, fontName, programFileName, printer)
{
}

TWiringText::~TWiringText() = default;

// JumperID picks the form of the line: -1 shows the use's GPLabel, 0 is a plain wire, and any
// other value is a jumper whose far end is looked up. A line without a columnMark shows the
// terminal alone.
QString TWiringText::UseLine(int terminal, const QString &prefix, int index) const
{
    const TConnectorAttribute &use = Device->Connectors[terminal].ConnectorAttributes[index];
    QString named = use.SensorName;
    if (const TSensor *sensor = sensorOfUse(*Device, use))
        named += instanceText(*sensor);
    if (use.JumperID == -1) {
        const TSensor *own = Device->FindSensor(use.SensorID);
        return prefix + columnMark + use.GPLabel + (own ? own->GetInstanceSuffix() : QString())
            + Kzmisc::CommaPrefix(use.WireCaption) + QStringLiteral(", ") + use.WireColor;
    }
    if (use.JumperID == 0) {
        if (use.CalledBy == TConnectorAttribute::Ordinary)
            return prefix + columnMark + named + Kzmisc::CommaPrefix(use.WireCaption)
                + QStringLiteral(", ") + use.WireColor;
        // Neither the device's own wire nor a lead: only the terminal is listed.
        // DrawSpecialLoggerLines writes out the SpecialFromLogger uses under their sensor instead.
        if (use.CalledBy != TConnectorAttribute::Parent)
            return prefix;
        // Each part brings its own leading blank, so a missing one leaves no gap: caption H,
        // sensor Temp numbered 2 and colour Red give " H Temp (2), Red".
        QString line = prefix + columnMark;
        if (!use.WireCaption.isEmpty())
            line += QLatin1Char(' ') + use.WireCaption;
        if (!named.isEmpty())
            line += QLatin1Char(' ') + named;
        if (!AttributeTexts::Words(use.WireColor).isEmpty())
            line += QStringLiteral(", ") + use.WireColor;
        return line;
    }
    const QString partner = Device->FindTerminalByJumper(terminal, use.JumperID);
    // With no other end to name, the jumper is left out and the terminal still gets its line.
    if (partner.isEmpty())
        return prefix;
    return prefix + columnMark + use.WireCaption
        + (use.WireColor.isEmpty() ? QString() : QLatin1Char(' ') + use.WireColor)
        + QStringLiteral(" to ") + partner;
}

// Sorts the lines into the four strips and the rest, in the order of the connectors. The
// datalogger's leads appear only while m_deviceWires is loaded, which Draw does for a multiplexer
// before calling this.
TWiringText::TTerminalLines TWiringText::TerminalLines()
{
    TTerminalLines lines;
    const TDatalogger *datalogger = CurrentDatalogger();
    const bool attached = dynamic_cast<const TMultiplexer *>(Device) != nullptr;
    int lastSlot = -1;
    m_stripMarker = -1;
    const auto place = [&](const TConnector &terminal, const QString &line) {
        if (terminal.StripNumber >= 0 && terminal.StripNumber <= 3) {
            lines.strips[terminal.StripNumber].append(line);
            return;
        }
        // Outside strips 0 to 3 a blank line separates one strip number from the next;
        // m_stripMarker remembers the last one placed.
        if (terminal.StripNumber != m_stripMarker) {
            lines.others.append(QString());
            m_stripMarker = terminal.StripNumber;
        }
        lines.others.append(line);
    };
    for (int at = 0; at < Device->Connectors.size(); ++at) {
        const TConnector &terminal = Device->Connectors[at];
        // A slot's heading is written once, when its number first differs from the previous
        // slot's, so it relies on a slot's terminals being adjacent in the list.
        if (terminal.UsedFor > 0 && terminal.UsedFor != lastSlot) {
            lines.others << QString()
                         << (datalogger ? datalogger->GetCardModel(terminal.UsedFor) : QString())
                    + QStringLiteral("  Slot:  ") + QString::number(terminal.UsedFor);
            lastSlot = terminal.UsedFor;
        }
        if (terminal.ConnectorAttributes.isEmpty()) {
            QString line = terminal.TerminalName;
            if (attached && m_deviceWires && datalogger) {
                const QString reached
                    = m_deviceWires->TakeTerminal(Device->Name, terminal.TerminalName);
                if (!reached.isEmpty()) {
                    line += columnMark + datalogger->Name + QLatin1Char(' ') + reached;
                    // Forgetting the strip makes place put a blank line before this terminal even
                    // when the one before it has the same strip number, such as 5 after 5.
                    m_stripMarker = -1;
                }
            }
            place(terminal, line);
            continue;
        }
        // Further uses of a terminal get blanks as wide as its name, so the name shows only on the
        // first of its lines.
        const QString blanks(terminal.TerminalName.size(), QLatin1Char(' '));
        for (int use = 0; use < terminal.ConnectorAttributes.size(); ++use)
            place(terminal, UseLine(at, use == 0 ? terminal.TerminalName : blanks, use));
    }
    return lines;
}

// Advancing m_y is left to the caller, so several texts can share a row. The page check precedes
// the test for empty text, so an empty left column can also start the page, and the rest of the
// row follows it there.
void TWiringText::DrawTextAt(int x, const QString &text)
{
    if (Printing()) {
        // With a line height of 12 and a page height of 800, a text at 773 or lower down goes to a
        // new page, since 773 + 28 is 801.
        if (m_y + 2 * (m_lineHeight + 2) > PageHeight())
            NewPage();
        x = int(std::lround(x * ScaleX)) + LeftMargin;
    }
    QString shown = text;
    if (IsGround(text)) {
        DrawGround(x, m_y);
        shown = QStringLiteral("(Ground)");
    }
    if (!shown.isEmpty()) {
        AddText(x, m_y, shown);
        m_widest = std::max(m_widest, x + TextWidth(shown));
    }
}

void TWiringText::DrawColumns(const QString &line, int left, int right)
{
    const qsizetype mark = line.indexOf(columnMark);
    if (mark < 0) {
        DrawTextAt(left, line);
        return;
    }
    DrawTextAt(left, line.left(mark));
    // Text after a second columnMark is not drawn.
    DrawTextAt(right, line.mid(mark + 1).section(columnMark, 0, 0));
}

void TWiringText::DrawTitle()
{
    // Written with AddText because DrawTextAt would check the old m_y, still at the bottom of the
    // previous page, and call NewPage again.
    AddText(LeftMargin + 10, 10, m_title);
    m_widest = std::max(m_widest, LeftMargin + 10 + TextWidth(m_title));
    // A line height of 12 puts the first row at 38.
    m_y = 10 + 2 * (m_lineHeight + 2);
}

void TWiringText::NewPage()
{
    StartPage();
    DrawTitle();
    // The number is read after StartPage, so it is the new page's; Draw labels the first page
    // itself.
    AddText(LeftMargin + 10, PageHeight() - m_lineHeight,
        QStringLiteral("Page ") + QString::number(PageNumber()));
}

void TWiringText::Draw()
{
    if (!Device)
        return;
    // The scale comes first because the margin and the font height, and through it the line
    // height, depend on it.
    ComputeScale();
    LeftMargin = int(std::lround(LeftMarginBase * ScaleX));
    ClearPages();
    m_widest = 0;
    m_y = 0;
    const bool attached = dynamic_cast<const TMultiplexer *>(Device) != nullptr;
    TDatalogger *datalogger = CurrentDatalogger();
    m_deviceWires.reset();
    if (attached) {
        m_deviceWires = std::make_unique<TMuxToLoggerConnections>();
        m_deviceWires->LoadFromDatalogger(datalogger);
    }
    SetFontHeight(int(std::lround(ScaleY * 12)));
    m_lineHeight = Metrics().height();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The lines contain instance numbers and suffixes, so numbering must precede TerminalLines.
    Device->NumberSensorInstances();

    const TTerminalLines lines = TerminalLines();
    int commonConnections = 0;
    for (const auto &sensor : Device->Sensors)
        forEachAttribute(*sensor, commonConnectionTag, [&](TAttribute &) { ++commonConnections; });
    // Paired strips stand side by side, so the longer decides the rows: 12 and 8 lines take 12.
    const qsizetype block1 = std::max(lines.strips[0].size(), lines.strips[1].size());
    const qsizetype block2 = std::max(lines.strips[2].size(), lines.strips[3].size());
    // The 20 extra lines leave room for the title, headings and gaps. Sensor lines are counted
    // only for the screen.
    int lineCount = int(block1 + block2 + lines.others.size()) + commonConnections + 20;
    const bool isDatalogger = datalogger && Device == datalogger;
    if (isDatalogger && !Printing()) {
        for (const auto &sensor : datalogger->Sensors)
            lineCount += SensorLines(*sensor, false);
    }

    m_title = DeviceTitle(*Device) + kzmsg::LoadMessage(88) + ProgramName();
    DrawTitle();
    if (Printing()) {
        AddText(LeftMargin + 10, PageHeight() - m_lineHeight, QStringLiteral("Page 1"));
        DrawTextAt(column1, QString());
    } else {
        DrawTextAt(column1, kzmsg::LoadMessage(67));
    }
    NextLine();
    NextLine();

    for (qsizetype row = 0; row < block1; ++row) {
        // Past the end of the shorter strip, value returns an empty string and that side stays
        // blank.
        DrawColumns(lines.strips[0].value(row), column1, column2);
        DrawColumns(lines.strips[1].value(row), column3, column4);
        NextLine();
    }
    if (block1 > 0) {
        NextLine();
        NextLine();
    }
    for (qsizetype row = 0; row < block2; ++row) {
        DrawColumns(lines.strips[2].value(row), column1, column2);
        DrawColumns(lines.strips[3].value(row), column3, column4);
        NextLine();
    }
    for (const QString &line : lines.others) {
        DrawColumns(line, column1, column2);
        NextLine();
    }
    if (isDatalogger) {
        for (const auto &sensor : datalogger->Sensors)
            SensorLines(*sensor, true);
    }
    if (commonConnections > 0)
        DrawCommonConnections();

    m_deviceWires.reset();
    // Wider than the page shows only when a text needs it.
    const int height = std::max((m_lineHeight + 2) * lineCount, m_y + m_lineHeight);
    m_pictureSize
        = QSize(std::max(m_widest + column1, Image ? Image->AvailableWidth(height) : 0), height);
    QApplication::restoreOverrideCursor();
    ShowOnScreen();
}

void TWiringText::DrawCommonConnections()
{
    NextLine();
    NextLine();
    DrawTextAt(column1, QStringLiteral("Common Connections"));
    NextLine();
    NextLine();
    for (const auto &sensor : Device->Sensors) {
        forEachAttribute(*sensor, commonConnectionTag, [&](TAttribute &attribute) {
            DrawTextAt(column1, attribute.Caption);
            DrawTextAt(column2,
                sensor->ShortName + instanceText(*sensor) + QStringLiteral(", ")
                    + attribute.GetValue());
            NextLine();
        });
    }
}

// Both parts must count the same with draw on or off, because Draw sizes the picture from the
// count before it draws.
int TWiringText::SensorLines(const TSensor &sensor, bool draw)
{
    return DrawSensorDeviceSection(sensor, draw) + DrawSpecialLoggerLines(sensor, draw);
}

int TWiringText::DrawSensorDeviceSection(const TSensor &sensor, bool draw)
{
    int count = 0;
    const QString suffix = sensor.GetInstanceSuffix();
    forEachAttribute(sensor, otherDeviceTag, [&](TAttribute &attribute) {
        if (count == 0) {
            // The first matching attribute opens the section and names it; the 3 stands for the
            // three NextLine calls around the heading. Two attributes therefore count 5.
            count += 3;
            if (draw) {
                NextLine();
                DrawTextAt(
                    column1, attribute.GetValue() + suffix + QStringLiteral(" Wiring Diagram"));
                NextLine();
                NextLine();
            }
        }
        ++count;
        if (!draw)
            return;
        const QStringList units = AttributeTexts::Words(attribute.Units);
        DrawTextAt(column1, attribute.Caption);
        DrawTextAt(column3,
            sensor.ShortName + suffix + QStringLiteral("  ") + units.value(0)
                + (units.size() > 1 ? Kzmisc::CommaPrefix(units[1]) : QString()));
        NextLine();
    });
    return count;
}

// Searches the datalogger's terminals for special uses of this sensor, so the lines come in
// terminal order. One sensor may give several, each counted.
int TWiringText::DrawSpecialLoggerLines(const TSensor &sensor, bool draw)
{
    const TDatalogger *datalogger = CurrentDatalogger();
    if (!datalogger)
        return 0;
    int count = 0;
    for (const TConnector &terminal : datalogger->Connectors) {
        for (const TConnectorAttribute &use : terminal.ConnectorAttributes) {
            if (use.CalledBy != TConnectorAttribute::SpecialFromLogger
                || use.SensorID != sensor.SensorID)
                continue;
            ++count;
            if (!draw)
                continue;
            // Without a caption the colour stands alone, with no separator before it.
            DrawTextAt(column1,
                use.WireCaption.isEmpty() ? use.WireColor
                                          : use.WireCaption + Kzmisc::CommaPrefix(use.WireColor));
            DrawTextAt(
                column3, datalogger->DisplayName + QStringLiteral("    ") + terminal.TerminalName);
            NextLine();
        }
    }
    return count;
}
