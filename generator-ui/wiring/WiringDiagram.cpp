/*
 * Lays out a device's wiring as horizontal wires, sensor by sensor, between a sensor column on the
 * left and a device column on the right. SetUp fixes the scaled distances, the font and the
 * starting point; DrawSensor then calls the methods for each kind of wire, and each row ends with
 * Step moving the shared position m_y1, m_y2 down. DrawText and DrawWire call CheckExtent before
 * placing anything, which enlarges the picture on the screen or starts a new page on the printer.
 * Positions computed before such a break have to be corrected by the shift it returns.
 */
#include "generator-ui/wiring/WiringDiagram.h"

#include "generator-ui/wiring/ASPrinter.h"
#include "generator-ui/wiring/WiringAttributes.h"
#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/Attribute.h"
#include "model/measurements/Sensor.h"

#include <QApplication>
#include <QCursor>

#include <cmath>

namespace {

// Rounded to the nearest pixel: at a scale of 7.06 a font height of 12 becomes 85.
int scaled(double scale, int value)
{
    return int(std::lround(scale * value));
}

// The uses of the device's terminals, with the terminal each is on.
template<class Visit> void forEachUse(const TDevice &device, Visit visit)
{
    for (const TConnector &terminal : device.Connectors) {
        for (const TConnectorAttribute &use : terminal.ConnectorAttributes)
            visit(terminal, use);
    }
}

// The sensor a device's lead names, on the first attached device that holds it.
const TSensor *attachedSensor(const TDatalogger &datalogger, int sensorId, const TMultiplexer **on)
{
    for (const auto &attached : datalogger.Multiplexers) {
        // The out parameter is written only on a hit, so a caller has to check the returned sensor
        // before using it.
        if (const TSensor *sensor = attached->FindSensor(sensorId)) {
            *on = attached.get();
            return sensor;
        }
    }
    return nullptr;
}

} // namespace

TWiringDiagram::TWiringDiagram(
    TDevice *device, const QString &fontName, const QString &programFileName, TASPrinter *printer)
    : TWiring(device, fontName, programFileName, printer)
{
}

QColor TWiringDiagram::WireColorOf(const QString &name)
{
    static const struct
    {
        const char *name;
        QColor colour;
    } colours[] = {
        {"MAROON", QColor(128, 0, 0)},
        {"GREEN", QColor(0, 128, 0)},
        {"OLIVE GREEN", QColor(128, 128, 0)},
        {"NAVY BLUE", QColor(0, 0, 128)},
        {"PURPLE", QColor(128, 0, 128)},
        {"TEAL", QColor(0, 128, 128)},
        {"GRAY", QColor(128, 128, 128)},
        {"SILVER", QColor(192, 192, 192)},
        {"RED", QColor(255, 0, 0)},
        {"LIME GREEN", QColor(0, 255, 0)},
        {"BLUE", QColor(0, 0, 255)},
        {"FUCHSIA", QColor(255, 0, 255)},
        {"AQUA", QColor(0, 255, 255)},
        {"ORANGE", QColor(255, 170, 0)},
        {"BROWN", QColor(170, 85, 0)},
        {"YELLOW", QColor(255, 255, 0)},
    };
    // Spaces around the name and its case are ignored. A name outside the table, such as white or
    // an empty one, gives black, which stays visible on the white page.
    const QString trimmed = name.trimmed();
    for (const auto &entry : colours) {
        if (trimmed.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.colour;
    }
    return Qt::black;
}

int TWiringDiagram::WireSteps(const TSensor &sensor) const
{
    // A pair of jumper ends takes three steps, a lone end one, a common connection one; the
    // sensor's own count knows none of them.
    QList<int> jumpers;
    forEachUse(*Device, [&](const TConnector &, const TConnectorAttribute &use) {
        if (use.JumperID > 0 && use.SensorID == sensor.SensorID)
            jumpers.append(use.JumperID);
    });
    int steps = sensor.CountWires();
    forEachAttribute(sensor, commonConnectionTag, [&](TAttribute &) { ++steps; });
    // Each round takes one end and looks for a second with the same ID: IDs 4, 4, 7 give 3 for the
    // pair and 1 for the lone end, 4 steps in all. The figures must match the steps DrawJumpers
    // makes, or the page check in DrawSensor goes wrong.
    while (!jumpers.isEmpty()) {
        const int id = jumpers.takeFirst();
        steps += jumpers.removeOne(id) ? 3 : 1;
    }
    return steps;
}

int TWiringDiagram::LineEstimate() const
{
    // The range of uses counted depends on the kind of device and compares enumerators by value,
    // so reordering them would change the estimate.
    const bool attached = dynamic_cast<const TMultiplexer *>(Device) != nullptr;
    const int lastKind = attached ? TConnectorAttribute::Parent : TConnectorAttribute::DontCare;
    int estimate = 0;
    for (const auto &sensor : Device->Sensors) {
        for (int index = 0; index < sensor->Attributes.Count(); ++index) {
            const int tag = sensor->Attributes.GetItem(index)->TypeTag;
            estimate += tag == deviceLeadTag || tag == commonConnectionTag ? 1 : 0;
        }
    }
    forEachUse(*Device, [&](const TConnector &, const TConnectorAttribute &use) {
        // The comparison adds 1 or 0. The result only sizes the first picture; CheckExtent
        // enlarges it when the count falls short.
        estimate += use.CalledBy >= TConnectorAttribute::Ordinary && use.CalledBy <= lastKind;
    });
    return estimate;
}

void TWiringDiagram::SetUp()
{
    // Has to come first: the distances, the font height and the pen width below are all multiplied
    // by the scale it sets.
    ComputeScale();
    LeftMarginBase = Printing() ? 45 : 30;
    LeftMargin = scaled(ScaleX, LeftMarginBase);
    TopY = scaled(ScaleY, 50);
    DeviceX = scaled(ScaleX, 400);
    HeaderStep = scaled(ScaleY, 30);
    LineStep = scaled(ScaleY, 20);
    TextLift = scaled(ScaleY, 13);
    WireLength = scaled(ScaleX, 150);
    // The instance numbers go into titles and labels, so they are assigned before any text is
    // built. An attached device needs both calls, because its drawing can also name the
    // datalogger.
    if (TDatalogger *datalogger = CurrentDatalogger())
        datalogger->NumberSensorInstances();
    Device->NumberSensorInstances();
    SetFontHeight(scaled(ScaleY, 12));
    m_penWidth = std::max(1, scaled(ScaleY, 1));
    m_x1 = LeftMargin;
    m_x2 = DeviceX;
    // Set before the title is drawn, because DrawText goes through CheckExtent, which reads this
    // position and, on the screen, the picture size below.
    m_y1 = m_y2 = TopY;
    m_maxX = m_maxY = 0;
    ClearPages();
    if (!Printing()) {
        int withConnections = 0;
        for (const auto &sensor : Device->Sensors)
            withConnections += sensor->HasConnections() ? 1 : 0;
        // On the screen the width starts at 30 + 400 + 30 = 460; two connected sensors with five
        // lines start at a height of 2 * 30 + 50 + 5 * 20 + 1 = 211.
        m_pictureSize = QSize(m_x1 + m_x2 + LeftMargin,
            withConnections * HeaderStep + TopY + LineEstimate() * LineStep + 1);
    }
    // Kept in a member because NewPage repeats it at the top of each further page.
    m_title = DeviceTitle(*Device) + kzmsg::LoadMessage(88) + ProgramName();
    if (!Printing())
        m_title += QStringLiteral("     ") + kzmsg::LoadMessage(67);
    DrawText(LeftMargin, 0, false, m_title);
    DrawPageNumber();
}

void TWiringDiagram::DrawPageNumber()
{
    if (!Printing())
        return;
    // The position counts from the paper's corner, so the driver's top margin is taken off: with a
    // page height of 6000 and a margin of 100 the number lands at 5800.
    const QPoint at = PageNumberPosition(LeftMargin, PageHeight() - 100);
    // Added directly, since DrawText could start another page or shift the number.
    AddText(at.x(), at.y(), QStringLiteral("Page ") + QString::number(PageNumber()));
}

void TWiringDiagram::Draw()
{
    if (!Device)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetUp();
    CheckExtent();
    for (const auto &sensor : Device->Sensors)
        DrawSensor(*sensor);
    // Takes in the last row's step and the widest text, so that the picture size is final before
    // ShowOnScreen passes it on.
    CheckExtent();
    QApplication::restoreOverrideCursor();
    ShowOnScreen();
}

void TWiringDiagram::DrawSensor(const TSensor &sensor)
{
    // Keeps a sensor together by moving it to a new page when its heading and wires would not fit.
    // One that is longer than a page is still broken by CheckExtent, row by row.
    if (Printing() && m_y1 + HeaderStep + WireSteps(sensor) * LineStep > PageHeight())
        NewPage();
    // The joining line belongs to a single sensor. This reset follows the possible page change
    // above, which sets m_firstWireY itself.
    m_firstWire = true;
    m_firstWireY = 0;
    m_marginWireY = 0;
    if (sensor.HasConnections()) {
        if (Printing() && m_y1 > PageHeight())
            NewPage();
        const QString instance = sensor.InstanceNumber > 0
            ? QStringLiteral(" (%1)").arg(sensor.InstanceNumber)
            : QString();
        DrawText(m_x1, m_y1, true, sensor.LeafName() + instance);
        DrawText(m_x2 + 5, m_y1, true, Device->Name);
        Step(HeaderStep);
        DrawPlainWires(sensor);
    }
    if (dynamic_cast<const TMultiplexer *>(Device))
        DrawDeviceLeads(sensor);
    forEachAttribute(sensor, otherDeviceTag, [&](TAttribute &attribute) {
        // Two words are read as caption and colour: "H Red" gives the colour Red and the label "H,
        // Red". With fewer, the whole text serves as both.
        const QStringList words = AttributeTexts::Words(attribute.Units);
        const QString colour = words.size() > 1 ? words[1] : attribute.Units;
        const QString caption
            = words.size() > 1 ? words[0] + QStringLiteral(", ") + words[1] : attribute.Units;
        // The wire ends one WireLength short of the device column, on the screen at 250 instead of
        // 400, which leaves room for the other device's text.
        DrawWire({}, colour, caption, m_x1, m_x2 - WireLength);
        DrawText(m_x2 - WireLength + 5, m_y1 - TextLift, true,
            attribute.Caption + QStringLiteral(" (") + attribute.GetValue() + QLatin1Char(')')
                + sensor.GetInstanceSuffix());
        Step(LineStep);
    });
    // Device is not null here, so equality also proves that there is a current datalogger, which
    // DrawLoggerWires dereferences.
    if (Device == CurrentDatalogger())
        DrawLoggerWires(sensor);
    DrawJumpers(sensor);
    JoinMarginWires();
}

void TWiringDiagram::JoinMarginWires()
{
    // Draws the vertical line at the margin from the first wire's row to the last one's. A value
    // of 0 means that no wire has started at the margin since the last join.
    if (m_marginWireY > 0)
        AddLine(QPoint(m_x1, m_firstWireY), QPoint(m_x1, m_marginWireY), Qt::black, m_penWidth);
    // Cleared so that the call at the sensor's end does not repeat a line NewPage has already
    // drawn.
    m_marginWireY = 0;
}

void TWiringDiagram::DrawPlainWires(const TSensor &sensor)
{
    // The label begins one left margin to the right of the wire's start and shows caption and
    // colour together.
    const TWireLabel joined {LeftMargin, true, true};
    forEachUse(*Device, [&](const TConnector &terminal, const TConnectorAttribute &use) {
        if (use.SensorID != sensor.SensorID || use.CalledBy != TConnectorAttribute::Ordinary)
            return;
        DrawWire(joined, use.WireColor, use.WireCaption, m_x1, m_x2);
        DrawTerminalLabel(TerminalLabel(terminal));
        Step(LineStep);
    });
    forEachAttribute(sensor, commonConnectionTag, [&](TAttribute &attribute) {
        // For a common connection the attribute's value is the colour and its caption names the
        // terminal.
        DrawWire(joined, attribute.GetValue(), QString(), m_x1, m_x2);
        DrawTerminalLabel(attribute.Caption);
        Step(LineStep);
    });
}

void TWiringDiagram::DrawDeviceLeads(const TSensor &sensor)
{
    const TDatalogger *datalogger = CurrentDatalogger();
    forEachAttribute(sensor, deviceLeadTag, [&](TAttribute &attribute) {
        const QStringList words = AttributeTexts::Words(attribute.GetValue());
        const QString caption = words.size() > 1 ? words[0] : QString();
        // A single word is taken as the colour with no caption; an empty value gives an empty
        // colour, which draws black.
        const QString colour = words.size() > 1 ? words[1] : words.value(0);
        DrawWire({0, true, true}, colour, caption, m_x1, m_x2 - WireLength);
        DrawText(m_x2 - WireLength + 5, m_y1 - TextLift, true,
            attribute.Caption + QLatin1Char(' ')
                + (datalogger ? datalogger->DisplayName : QString()));
        Step(LineStep);
    });
}

void TWiringDiagram::DrawLoggerWires(const TSensor &sensor)
{
    const TDatalogger *datalogger = CurrentDatalogger();
    forEachUse(*Device, [&](const TConnector &terminal, const TConnectorAttribute &use) {
        QString text;
        if (use.CalledBy == TConnectorAttribute::SpecialFromLogger
            && use.SensorID == sensor.SensorID) {
            text = QStringLiteral(" (") + use.GPLabel + QLatin1Char(')')
                + sensor.GetInstanceSuffix();
        } else if (use.CalledBy == TConnectorAttribute::Parent) {
            const TMultiplexer *on = nullptr;
            const TSensor *found = attachedSensor(*datalogger, use.SensorID, &on);
            // The order matters: on is still null when no sensor was found. The return leaves only
            // this use, not the loop.
            if (!found || on->MuxToLoggerWiring != &sensor)
                return;
            text = use.SensorName + found->GetInstanceSuffix();
        } else {
            return;
        }
        // The wire's label goes between the text and the terminal's name: a long text starts
        // further left, so that the label keeps clear of the name.
        const QString gap = QStringLiteral("  ");
        const int needed = TextWidth(text + gap)
            + TextWidth(JoinedLabel(use.WireCaption.trimmed(), use.WireColor.trimmed()) + gap);
        // On the screen the text prefers x = 210. If text and label need 250, it starts at 400 -
        // 250 = 150; if they need 380, it stops at the lower bound of 60, and the label may then
        // reach the terminal's name.
        const int textX
            = std::max(m_x1 + LeftMargin, std::min(m_x1 + WireLength + LeftMargin, m_x2 - needed));
        DrawText(textX, m_y1 - TextLift, true, text);
        DrawWire(
            {0, true, true}, use.WireColor, use.WireCaption, textX + TextWidth(text + gap), m_x2);
        DrawTerminalLabel(TerminalLabel(terminal));
        Step(LineStep);
    });
}

void TWiringDiagram::DrawJumpers(const TSensor &sensor)
{
    struct TEnd
    {
        int id;
        QString label;
        QString caption;
        QString colour;
        bool drawn = false;
    };
    QList<TEnd> ends;
    forEachUse(*Device, [&](const TConnector &terminal, const TConnectorAttribute &use) {
        if (use.JumperID > 0 && use.SensorID == sensor.SensorID)
            ends.append({use.JumperID, TerminalLabel(terminal), use.WireCaption, use.WireColor});
    });
    const TWireLabel none {0, false, false};
    const int jumperX = m_x1 + WireLength;
    // Draws one end without a label and returns its row. The row is read after DrawWire, which may
    // have moved to a new page, and before Step leaves it.
    const auto drawEnd = [&](TEnd &end) {
        end.drawn = true;
        DrawWire(none, end.colour, end.caption, jumperX, m_x2);
        DrawTerminalLabel(end.label);
        const int y = m_y1;
        Step(LineStep);
        return y;
    };
    for (qsizetype at = 0; at < ends.size(); ++at) {
        if (ends[at].drawn)
            continue;
        TEnd *partner = nullptr;
        // Searches for an undrawn end with the same ID on this sensor. With three equal IDs the
        // first two pair up and the third is drawn alone. The pointer stays valid because ends no
        // longer grows.
        for (qsizetype other = 0; other < ends.size() && !partner; ++other) {
            if (other != at && !ends[other].drawn && ends[other].id == ends[at].id)
                partner = &ends[other];
        }
        // The two ends of a pair and the line that joins them stay on one page.
        if (partner && Printing() && m_y1 + LineStep > PageHeight())
            NewPage();
        const int y0 = drawEnd(ends[at]);
        if (!partner)
            continue;
        const int yf = drawEnd(*partner);
        // The vertical line takes the second end's colour, and the label beside it is written once
        // for the pair.
        AddLine(QPoint(jumperX, y0), QPoint(jumperX, yf), WireColorOf(partner->colour), m_penWidth);
        DrawText(jumperX + 5, y0 + 5, false,
            JoinedLabel(partner->caption.trimmed(), partner->colour.trimmed()));
        // The third step of a pair, after one for each end; WireSteps counts on it.
        Step(LineStep);
    }
}

void TWiringDiagram::DrawText(int x, int y, bool groundAllowed, const QString &text)
{
    // Recorded before CheckExtent, so that the picture is widened for this very text.
    m_maxX = std::max(m_maxX, x + TextWidth(text));
    // After a page break y still refers to the old page. With m_y1 at 6010 and TopY at 353 the
    // shift is -5657, so a text at 5918 moves to 261 and keeps its distance of 92 above the wire.
    y += CheckExtent();
    QString shown = text;
    if (groundAllowed && IsGround(text)) {
        // Moves x past the symbol, so the word follows it and the width below includes both.
        DrawGround(x, y);
        shown = QStringLiteral("(Ground)");
    }
    m_maxX = std::max(m_maxX, x + TextWidth(shown));
    AddText(x, y, shown);
}

void TWiringDiagram::DrawWire(
    const TWireLabel &label, const QString &colourName, const QString &caption, int xa, int xb)
{
    // Comes before m_y1 is read, so that a page break cannot leave the wire or the first wire's
    // row on the old page's position.
    CheckExtent();
    const QString colour = colourName.trimmed();
    const QString trimmedCaption = caption.trimmed();
    if (m_firstWire) {
        m_firstWire = false;
        m_firstWireY = m_y1;
    }
    // Only wires that start at the margin are joined there; jumpers and the datalogger's wires
    // start further right.
    if (xa == LeftMargin)
        m_marginWireY = m_y2;
    AddLine(QPoint(xa, m_y1), QPoint(xb, m_y2), WireColorOf(colour), m_penWidth);
    if (!label.shown)
        return;
    DrawText(xa + label.xOffset, m_y1 - TextLift, false,
        label.join ? JoinedLabel(trimmedCaption, colour) : trimmedCaption);
}

QString TWiringDiagram::JoinedLabel(const QString &caption, const QString &colour)
{
    // "H" and "Red" give "H, Red"; without a caption the colour stands alone, with no leading
    // comma.
    return caption.isEmpty() ? colour : caption + QStringLiteral(", ") + colour;
}

QString TWiringDiagram::TerminalLabel(const TConnector &terminal) const
{
    // A positive UsedFor is the slot of a card and adds the card's model and slot number to the
    // name; otherwise the terminal's name is enough.
    if (terminal.UsedFor <= 0)
        return terminal.TerminalName;
    const TDatalogger *datalogger = CurrentDatalogger();
    return terminal.TerminalName + QStringLiteral(", ")
        + (datalogger ? datalogger->GetCardModel(terminal.UsedFor) : QString())
        + QStringLiteral(", Slot:  ") + QString::number(terminal.UsedFor);
}

void TWiringDiagram::Step(int by)
{
    // Both ends move together, which keeps the wires horizontal.
    m_y1 += by;
    m_y2 += by;
}

int TWiringDiagram::CheckExtent()
{
    if (!Printing()) {
        m_maxX = std::max({m_maxX, m_x1, m_x2});
        m_maxY = std::max({m_maxY, m_y1, m_y2});
        // Grows with 50 to spare, so that not each new row resizes it: an extent of 215 in a
        // height of 211 makes the height 265.
        if (m_maxX >= m_pictureSize.width())
            m_pictureSize.setWidth(m_maxX + 50);
        if (m_maxY >= m_pictureSize.height())
            m_pictureSize.setHeight(m_maxY + 50);
        return 0;
    }
    // NewPage draws the title while m_y1 is still past the page's end; without the flag that would
    // start page after page without end.
    if (m_pageBreak || m_y1 <= PageHeight())
        return 0;
    const int before = m_y1;
    NewPage();
    // Negative after a break: the distance by which positions taken from the old m_y1 have to move
    // up.
    return m_y1 - before;
}

void TWiringDiagram::NewPage()
{
    // A sensor's wires are joined on each page they run over.
    JoinMarginWires();
    // The joining line continues from the top of the new page, since the sensor's first wire stays
    // on the old one. Joining had to come before StartPage, because lines go to the last page.
    m_firstWireY = TopY;
    m_pageBreak = true;
    StartPage();
    DrawText(LeftMargin, 0, false, m_title);
    DrawPageNumber();
    m_x1 = LeftMargin;
    m_x2 = DeviceX;
    m_y1 = m_y2 = TopY;
    m_pageBreak = false;
}
