/*
 * Checks what the wiring diagram and the wiring text place on their pages, by comparing the
 * recorded texts and lines with expected positions; one test also paints wires and reads the
 * pixels back. The first fixture hands a small made-up datalogger to the session, and the second
 * builds a program from shipped files in a main window. A view is created for the screen or for a
 * printer, and Draw has to run before its pages or picture size mean anything. Printed views get
 * very small pages, so that page breaks come up with little content. Lookups go by exact text, so
 * a changed wording fails in the same way as a missing item.
 */
#include "generator-ui/wiring/ASPrinter.h"
#include "generator-ui/wiring/WiringDiagram.h"
#include "generator-ui/wiring/WiringText.h"
#include "model/measurements/SensorAdding.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/generator-ui/wiring/WiringFixture.h"
#include "tests/model/SessionFixture.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <cmath>
#include <map>

namespace {

using namespace wiringFixture;

// The texts of a page, one row per height, each text as "x:text" in the order of x.
QStringList rows(const TWiringPage &page)
{
    // Nested ordered maps sort the texts by height and then by x, whatever order they were drawn
    // in. Two texts at exactly the same point leave only the later one.
    std::map<int, std::map<int, QString>> byY;
    for (const TWiringItem &item : page) {
        if (item.kind == TWiringItem::Text)
            byY[item.from.y()][item.from.x()] = item.text;
    }
    QStringList result;
    // Only texts with the very same y share a row, so a text one pixel off its neighbours shows up
    // as a row of its own and fails the comparison.
    for (const auto &[y, texts] : byY) {
        QStringList row;
        for (const auto &[x, text] : texts)
            row << QStringLiteral("%1:%2").arg(x).arg(text);
        result << row.join(QStringLiteral(" | "));
    }
    return result;
}

// Returns copies in drawing order, so the result does not depend on the page staying alive. A page
// without that kind gives an empty list.
QList<TWiringItem> itemsOf(const TWiringPage &page, TWiringItem::Kind kind)
{
    QList<TWiringItem> found;
    for (const TWiringItem &item : page) {
        if (item.kind == kind)
            found << item;
    }
    return found;
}

// Finds the first text that equals the given one entirely, with case and leading spaces counting:
// "Green" does not find "Excitation, Green". The pointer refers into the page, so it is good only
// while the view keeps that page; null means no match.
const TWiringItem *findText(const TWiringPage &page, const QString &text)
{
    for (const TWiringItem &item : page) {
        if (item.kind == TWiringItem::Text && item.text == text)
            return &item;
    }
    return nullptr;
}

} // namespace

// The fixture owns the datalogger, and through it the multiplexer, while the session only borrows
// a bare pointer to it.
class Wiring : public SessionFixture
{
protected:
    void SetUp() override
    {
        start();
        logger = makeLogger();
        session->CurrentDatalogger = logger.get();
    }
    // Members are destroyed after TearDown, so the session lets go of the datalogger while it
    // still exists rather than keeping a dangling pointer.
    void TearDown() override { session->CurrentDatalogger = nullptr; }

    // Creates and draws a view in one step, so callers can read its pages at once. The program is
    // given with its folder, while the titles expected below show only "Test.KZW", which also
    // covers cutting the path at backslashes.
    template<class View> std::unique_ptr<View> screenView(TDevice *device)
    {
        auto view = TWiring::CreateForScreen<View>(
            device, nullptr, QStringLiteral("DejaVu Sans"), QStringLiteral("C:\\Progs\\Test.KZW"));
        view->Draw();
        return view;
    }

    // A printer writing to a file, with small pages so that the views need several.
    TASPrinter &smallPagePrinter(double heightInches)
    {
        // These settings have to be made before a view is created for the printer, since the tests
        // then compare positions with the page height. PDF output needs no installed printer.
        QPrinter &device = printer.Device();
        device.setOutputFormat(QPrinter::PdfFormat);
        device.setOutputFileName(dir.file(QStringLiteral("out.pdf")));
        // Portrait uses the size as given, so the page stays 6 inches wide even when the height is
        // smaller. With zero margins the requested height is not reduced by a border.
        device.setPageLayout(QPageLayout(QPageSize(QSizeF(6, heightInches), QPageSize::Inch),
            QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        return printer;
    }

    // Ownership stays with the datalogger; the pointer is valid as long as the fixture's
    // datalogger is.
    TDevice *mux() const { return logger->Multiplexers.front().get(); }

    std::unique_ptr<TDatalogger> logger;
    TASPrinter printer;
};

// The cases pin the matching rules: case and surrounding spaces do not matter, and the more
// specific word wins, so "olive green" is olive and "Navy Blue" is navy. Words run together, as in
// "RedBlue", match nothing and give black, as an empty name and "White" do.
TEST_F(Wiring, WireColoursByName)
{
    const struct
    {
        const char *name;
        QColor colour;
    } cases[] = {
        {"MAROON", QColor(128, 0, 0)},
        {"Green", QColor(0, 128, 0)},
        {"olive green", QColor(128, 128, 0)},
        {"Navy Blue", QColor(0, 0, 128)},
        {"Purple", QColor(128, 0, 128)},
        {"Teal", QColor(0, 128, 128)},
        {"Gray", QColor(128, 128, 128)},
        {"Silver", QColor(192, 192, 192)},
        {"Red", QColor(255, 0, 0)},
        {"Lime Green", QColor(0, 255, 0)},
        {"Blue", QColor(0, 0, 255)},
        {"Fuchsia", QColor(255, 0, 255)},
        {"Aqua", QColor(0, 255, 255)},
        {"Orange", QColor(255, 170, 0)},
        {"Brown", QColor(170, 85, 0)},
        {"Yellow", QColor(255, 255, 0)},
        {"  yellow  ", QColor(255, 255, 0)},
        {"RedBlue", Qt::black},
        {"White", Qt::black},
        {"", Qt::black},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TWiringDiagram::WireColorOf(QLatin1String(c.name)), c.colour) << c.name;
}

TEST_F(Wiring, LightWiresAreDrawnWithADarkEdge)
{
    // The using declaration makes PaintPage callable from the test. It is called without an
    // object, so no view or device is needed.
    struct Painted : TWiringDiagram
    {
        using TWiring::PaintPage;
    };
    const std::pair<const char *, bool> cases[] = {
        {"Yellow", true},
        {"Aqua", true},
        {"Lime Green", true},
        {"Silver", true},
        {"Red", false},
        {"Navy Blue", false},
        {"Gray", false},
    };
    for (const auto &[name, edged] : cases) {
        SCOPED_TRACE(name);
        // A horizontal wire along row 10, from x 10 to 90. Sampling at x 50 stays well away from
        // its ends, and rows 9 and 11 are where an edge would show.
        TWiringItem wire;
        wire.kind = TWiringItem::Line;
        wire.from = QPoint(10, 10);
        wire.to = QPoint(90, 10);
        wire.colour = TWiringDiagram::WireColorOf(QLatin1String(name));
        QImage page(100, 20, QImage::Format_RGB32);
        // The white ground lets "no edge" be tested as exactly white beside the wire.
        page.fill(Qt::white);
        QPainter painter(&page);
        Painted::PaintPage(painter, {wire}, QFont());
        // Painting has to be finished before the pixels are read.
        painter.end();
        EXPECT_EQ(QColor(page.pixel(50, 10)), wire.colour);
        for (const int beside : {9, 11}) {
            const QColor edge = page.pixel(50, beside);
            // Together the two checks leave no middle ground: an edged wire has a clearly dark
            // pixel on both sides, and an unedged one leaves pure white there, not a blurred tint
            // of its colour.
            EXPECT_EQ(edge.lightness() < 100, edged) << beside;
            EXPECT_EQ(edge == QColor(Qt::white), !edged) << beside;
        }
    }
}

TEST_F(Wiring, TerminalLinesOfTheDatalogger)
{
    auto view = TWiring::CreateForScreen<TWiringText>(logger.get(), nullptr, {}, {});
    // Two sensors are both called "Temp", and this call gives them the "(1)" and "(2)" expected
    // below. The tests that draw get the numbers without it, but here the lines are taken without
    // drawing.
    logger->NumberSensorInstances();
    const TWiringText::TTerminalLines lines = view->TerminalLines();
    // The backtick separates the terminal column from the text column. SE2 has two uses: the first
    // has no caption, which is left out along with its comma, and the second gets three blanks in
    // place of the terminal's name.
    EXPECT_EQ(lines.strips[0],
        QStringList(
            {"SE1`Temp (1), Signal, Red", "SE2`Temp (1), Green", "   `Wind, Ground, Black"}));
    EXPECT_EQ(lines.strips[1], QStringList({"EX1`Temp (1), Excite, White", "EX2", "EX3"}));
    // Jumper ends are paired by their shared id 5, and each names the other's terminal. P2 has no
    // caption, which leaves a space before its colour.
    EXPECT_EQ(lines.strips[2], QStringList({"P1`Jump Blue to P2", "P2` Navy Blue to P1"}));
    // A jumper whose partner is missing lists the bare terminal.
    EXPECT_EQ(lines.strips[3], QStringList({"C1"}));
    // Terminals beyond the first four strips go into one list, with an empty entry ahead of each
    // group. The slot heading combines the card's name and slot from "7423,Analog,4,QL7423.CRD"
    // and stands before the terminals marked as used for slot 4.
    EXPECT_EQ(lines.others,
        QStringList({"", "VX`VX1, Supply, Brown", "CLK`RX16, Clock, CLK", "SE4` Hi Therm, Teal", "",
            "7423  Slot:  4", "", "4H`Temp (2), Hi, Purple", "4L"}));
}

TEST_F(Wiring, TextOfTheDatalogger)
{
    const auto view = screenView<TWiringText>(logger.get());
    const QFontMetrics metrics(view->Font());
    // The text beside the ground symbol starts at a place that depends on the font, so it is
    // computed here. With an H 8 pixels wide the symbol is 14 wide (13.6 rounded), and the text
    // starts at 10 + 18 = 28 (17.5 rounded).
    const int ground = int(std::lround(metrics.horizontalAdvance(QLatin1Char('H')) * 1.7));
    const QString groundX = QString::number(10 + int(std::lround(ground * 1.25)));
    // Strips 0 and 2 fill the columns at 10 and 100, and strips 1 and 3 those at 350 and 440, so
    // one row can hold terminals of two strips. The battery sensor has no connections, yet its
    // "Earth" line is listed among the common ones.
    EXPECT_EQ(rows(view->Pages().first()),
        QStringList({
            "10:QLTEST Wiring Diagram for Test.KZW",
            "10:(Wiring details can be found in the help file.)",
            "10:SE1 | 100:Temp (1), Signal, Red | 350:EX1 | 440:Temp (1), Excite, White",
            "10:SE2 | 100:Temp (1), Green | 350:EX2",
            // A second use leaves the terminal column blank; strip 1 goes on alone.
            "10:    | 100:Wind, Ground, Black | 350:EX3",
            "10:P1 | 100:Jump Blue to P2 | 350:C1",
            "10:P2 | 100: Navy Blue to P1",
            "10:VX | 100:VX1, Supply, Brown",
            "10:CLK | 100:RX16, Clock, CLK",
            "10:SE4 | 100: Hi Therm, Teal",
            "10:7423  Slot:  4",
            "10:4H | 100:Temp (2), Hi, Purple",
            "10:4L",
            "10:Port A Wiring Diagram",
            "10:Anemometer | 350:Wind  Signal, Yellow",
            "10:Supply, Brown | 350:Test Logger    VX",
            "10:Common Connections",
            groundX + ":(Ground) | 100:Temp (1), Black",
            "10:Shield | 100:Temp (1), Silver",
            "10:Earth | 100:Batt, Gray",
        }));
    // One common connection is called "Ground", and its symbol accounts for every line on this
    // page.
    EXPECT_EQ(itemsOf(view->Pages().first(), TWiringItem::Line).size(), 4) << "the ground symbol";
    const int lineHeight = view->LineHeight();
    // A lower bound, not the exact height: the sum is 41 line steps. With a line height of 16, the
    // picture has to be at least 41 * 18 = 738 high.
    EXPECT_GE(view->PictureSize().height(), (lineHeight + 2) * (3 + 2 + 9 + 3 + 20 + 4));
}

TEST_F(Wiring, TextOfAnAttachedDevice)
{
    // The multiplexer's CLK has no use of its own, so its row shows the datalogger's terminal
    // instead. The row uses the datalogger's name "QLTEST", not its display name "Test Logger".
    const auto view = screenView<TWiringText>(mux());
    // The datalogger terminal that the device's wiring reaches is named beside the unused one.
    EXPECT_EQ(rows(view->Pages().first()),
        QStringList({"10:RX16 Wiring Diagram for Test.KZW",
            "10:(Wiring details can be found in the help file.)",
            "10:CLK | 100:QLTEST CLK | 350:1L | 440:Therm, Lo, Silver",
            "10:1H | 100:Therm, Hi, Teal"}));
}

TEST_F(Wiring, DiagramOfTheDatalogger)
{
    const auto view = screenView<TWiringDiagram>(logger.get());
    const TWiringPage &page = view->Pages().first();
    const int left = view->LeftMargin;
    EXPECT_EQ(left, 30);
    // The heading is the part of "Air\Temperature" after the backslash, followed by the instance
    // number.
    const TWiringItem *heading = findText(page, "Temperature (1)");
    ASSERT_TRUE(heading);
    EXPECT_TRUE(findText(page, "Temperature (2)"));
    EXPECT_FALSE(findText(page, "Battery")) << "a sensor without connections has no heading";
    EXPECT_FALSE(findText(page, "Earth")) << "nor are its common connections drawn";

    // The first wire lies one HeaderStep below the heading and the others follow at LineStep
    // intervals, so the positions below are relative to the heading and do not depend on what is
    // drawn above it.
    const int first = heading->from.y() + view->HeaderStep;
    const QList<TWiringItem> lines = itemsOf(page, TWiringItem::Line);
    // Both end points have to match exactly and in the same direction; a line drawn from right to
    // left is not found.
    const auto lineAt = [&](int xa, int ya, int xb, int yb) -> const TWiringItem * {
        for (const TWiringItem &line : lines) {
            if (line.from == QPoint(xa, ya) && line.to == QPoint(xb, yb))
                return &line;
        }
        return nullptr;
    };
    // The order of the steps is part of the check: the three terminal wires come first, in
    // terminal order, and then the two common connections on steps 3 and 4.
    const struct
    {
        const char *label;
        int step;
        QColor colour;
        const char *terminal;
    } wires[] = {
        {"Signal, Red", 0, QColor(255, 0, 0), "SE1"},
        {"Green", 1, QColor(0, 128, 0), "SE2"},
        {"Excite, White", 2, Qt::black, "EX1"},
        {"Black", 3, Qt::black, "Ground"},
        {"Silver", 4, QColor(192, 192, 192), "Shield"},
    };
    for (const auto &w : wires) {
        const int y = first + w.step * view->LineStep;
        const TWiringItem *wire = lineAt(left, y, view->DeviceX, y);
        ASSERT_TRUE(wire) << w.label;
        EXPECT_EQ(wire->colour, w.colour) << w.label;
        const TWiringItem *label = findText(page, QLatin1String(w.label));
        ASSERT_TRUE(label) << w.label;
        EXPECT_EQ(label->from, QPoint(left + left, y - view->TextLift)) << w.label;
        // The "Ground" label is not drawn as plain text, so the lookup would return null and the
        // dereference would crash; its replacement is checked after the loop.
        if (QLatin1String(w.terminal) != QLatin1String("Ground")) {
            EXPECT_EQ(findText(page, QLatin1String(w.terminal))->from,
                QPoint(view->DeviceX + 5, y - view->TextLift))
                << w.label;
        }
    }
    // A "Ground" terminal label is drawn as the symbol and "(Ground)".
    EXPECT_TRUE(findText(page, "(Ground)"));
    // The sensor's wires are joined at their left ends.
    EXPECT_TRUE(lineAt(left, first, left, first + 4 * view->LineStep));

    // The card terminal names its card and slot.
    EXPECT_TRUE(findText(page, "4H, 7423, Slot:  4"));
    // A special connection and a device's lead start right of their texts.
    EXPECT_TRUE(findText(page, " (VX1)"));
    EXPECT_TRUE(findText(page, "Therm"));
    // The connection to another device ends short of the terminals.
    const TWiringItem *other = findText(page, "Anemometer (Port A)");
    ASSERT_TRUE(other);
    // The text stands 5 right of the point one WireLength before the terminals, so this wire does
    // not begin at the left margin as the sensor's own wires do.
    EXPECT_EQ(other->from.x(), view->DeviceX - view->WireLength + 5);
    EXPECT_TRUE(findText(page, "Signal, Yellow"));
}

TEST_F(Wiring, JumperEndsWithAndWithoutPartner)
{
    const auto view = screenView<TWiringDiagram>(logger.get());
    const TWiringPage &page = view->Pages().first();
    // Jumper ends start one WireLength right of the margin. That x tells them apart from ordinary
    // wires: a line from here to DeviceX is an end, and a vertical line here joins a pair.
    const int jumperX = view->LeftMargin + view->WireLength;
    int ends = 0;
    QList<TWiringItem> joins;
    for (const TWiringItem &line : itemsOf(page, TWiringItem::Line)) {
        if (line.from.x() == jumperX && line.to.x() == view->DeviceX)
            ++ends;
        if (line.from.x() == jumperX && line.to.x() == jumperX)
            joins << line;
    }
    EXPECT_EQ(ends, 3) << "two ends of the pair and the lone end";
    ASSERT_EQ(joins.size(), 1);
    // The two ends have different colours, Blue at P1 and Navy Blue at P2; the join takes that of
    // the second.
    EXPECT_EQ(joins[0].colour, QColor(0, 0, 128));
    EXPECT_EQ(joins[0].to.y() - joins[0].from.y(), view->LineStep);
    const TWiringItem *label = findText(page, "Navy Blue");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->from, QPoint(jumperX + 5, joins[0].from.y() + 5));
    // The pair takes three steps and the lone end one, as the page estimate counts them, and a
    // common connection one.
    const TSensor &wind = *logger->FindSensor(2);
    // Wind has one pair, P1 with P2, and the lone C1, hence 3 + 1 on top of its wires. The
    // temperature sensor below has no jumpers, and its 2 are "Ground" and "Shield".
    EXPECT_EQ(view->WireSteps(wind), wind.CountWires() + 3 + 1);
    const TSensor &temperature = *logger->FindSensor(1);
    EXPECT_EQ(view->WireSteps(temperature), temperature.CountWires() + 2);
}

TEST_F(Wiring, DiagramOfAnAttachedDevice)
{
    const auto view = screenView<TWiringDiagram>(mux());
    const TWiringPage &page = view->Pages().first();
    EXPECT_TRUE(findText(page,
        "RX16 Wiring Diagram for Test.KZW     (Wiring details can be found "
        "in the help file.)"));
    EXPECT_TRUE(findText(page, "Thermistor"));
    EXPECT_TRUE(findText(page, "Lead, Maroon"));
    EXPECT_TRUE(findText(page, "Fuchsia")) << "one word is the colour without a caption";
    // Here the datalogger appears under its display name, unlike in the text view of the same
    // device.
    const TWiringItem *lead = findText(page, "COM Test Logger");
    ASSERT_TRUE(lead);
    EXPECT_EQ(lead->from.x(), view->DeviceX - view->WireLength + 5);
}

TEST_F(Wiring, PictureGrowsBeyondTheFarthestText)
{
    const auto view = screenView<TWiringDiagram>(logger.get());
    const QFontMetrics metrics(view->Font());
    int right = 0;
    int lowest = 0;
    for (const TWiringItem &item : view->Pages().first()) {
        if (item.kind == TWiringItem::Text)
            right = std::max(right, item.from.x() + metrics.horizontalAdvance(item.text));
        // Both ends of an item count, since a vertical line reaches lower than the point it starts
        // from.
        lowest = std::max({lowest, item.from.y(), item.to.y()});
    }
    // It grows by 50 pixels whenever a text or wire reaches its edge.
    EXPECT_GT(view->PictureSize().width(), right);
    // The upper bound shows that growth stops as soon as the text fits: with the farthest text
    // ending at 640, the width has to lie between 641 and 690.
    EXPECT_LE(view->PictureSize().width(), right + 50);
    EXPECT_GT(view->PictureSize().height(), lowest);
    EXPECT_GT(view->PictureSize().width(), view->LeftMargin * 2 + view->DeviceX);
}

TEST_F(Wiring, PrintedDiagramBreaksPagesBeforeABlockThatDoesNotFit)
{
    TASPrinter &small = smallPagePrinter(3);
    auto view = TWiring::CreateForPrinter<TWiringDiagram>(
        logger.get(), QStringLiteral("DejaVu Sans"), QStringLiteral("Test.KZW"), small);
    view->Draw();
    const QList<TWiringPage> &pages = view->Pages();
    // With fewer pages there would be hardly any breaks for the loops below to check.
    ASSERT_GE(pages.size(), 3);
    const int pageHeight = small.PageHeight();
    for (qsizetype at = 0; at < pages.size(); ++at) {
        EXPECT_TRUE(findText(pages[at], "QLTEST Wiring Diagram for Test.KZW")) << at;
        const TWiringItem *number = findText(pages[at], QStringLiteral("Page %1").arg(at + 1));
        ASSERT_TRUE(number) << at;
        EXPECT_EQ(number->from, QPoint(view->LeftMargin, pageHeight - 100));
    }
    // A sensor starts a page or fits below its heading on it.
    for (const auto &sensor : logger->Sensors) {
        if (!sensor->HasConnections())
            continue;
        // Built after Draw, so that the suffix is the one the headings were drawn with.
        const QString heading = sensor->LeafName() + sensor->GetInstanceSuffix();
        for (const TWiringPage &page : pages) {
            if (const TWiringItem *item = findText(page, heading)) {
                // A block may start at the top of a page however long it is; elsewhere it has to
                // fit whole. If HeaderStep were 30 and LineStep 20, a sensor of five steps would
                // need its heading at least 130 above the page's end.
                EXPECT_TRUE(item->from.y() == view->TopY
                    || item->from.y() + view->HeaderStep + view->WireSteps(*sensor) * view->LineStep
                        <= pageHeight)
                    << heading.toStdString();
            }
        }
    }
}

TEST_F(Wiring, PrintedTextKeepsTwoLinesFromThePageBottom)
{
    TASPrinter &small = smallPagePrinter(2.5);
    auto view = TWiring::CreateForPrinter<TWiringText>(
        logger.get(), QStringLiteral("DejaVu Sans"), QStringLiteral("Test.KZW"), small);
    view->Draw();
    const QList<TWiringPage> &pages = view->Pages();
    ASSERT_GE(pages.size(), 2);
    const int pageHeight = small.PageHeight();
    // A text line takes its height plus a gap of 2, the same step the screen view's height check
    // uses.
    const int step = view->LineHeight() + 2;
    EXPECT_NEAR(view->ScaleY, small.PixelsPerInchY / 85.0, 1e-9);
    for (qsizetype at = 0; at < pages.size(); ++at) {
        const QString number = QStringLiteral("Page %1").arg(at + 1);
        const TWiringItem *title = findText(pages[at], "QLTEST Wiring Diagram for Test.KZW");
        ASSERT_TRUE(title) << at;
        EXPECT_EQ(title->from, QPoint(10, 10));
        ASSERT_TRUE(findText(pages[at], number)) << at;
        EXPECT_EQ(findText(pages[at], number)->from, QPoint(10, pageHeight - view->LineHeight()));
        for (const TWiringItem &item : itemsOf(pages[at], TWiringItem::Text)) {
            // The page number sits one line above the bottom on purpose, so it is exempt from the
            // limit. If a step were 102 on a page 1500 high, the other texts could start no lower
            // than 1500 - 204 = 1296.
            if (item.text != number) {
                EXPECT_LE(item.from.y() + 2 * step, pageHeight) << item.text.toStdString();
            }
        }
    }
    // Columns are scaled to the printer.
    const TWiringItem *se1 = findText(pages.first(), "Temp (1), Signal, Red");
    ASSERT_TRUE(se1);
    // On the screen this column is at 100; with a ScaleX of 7.06 it would be at 706.
    EXPECT_EQ(se1->from.x(), int(std::lround(100 * view->ScaleX)));
}

TEST_F(Wiring, NoCommonConnectionsNoHeading)
{
    for (const auto &sensor : logger->Sensors) {
        for (int index = 0; index < sensor->Attributes.Count(); ++index) {
            // Tag 17 marks the common connections in the fixture. Retagging them before the view
            // is drawn leaves the sensors and their wires in place but nothing to list.
            if (sensor->Attributes.GetItem(index)->TypeTag == 17)
                sensor->Attributes.GetItem(index)->TypeTag = 0;
        }
    }
    const auto view = screenView<TWiringText>(logger.get());
    EXPECT_FALSE(findText(view->Pages().first(), "Common Connections"));
}

TEST_F(Wiring, PrintedBlockLongerThanAPageKeepsItsLinesOnEachPage)
{
    // A sensor with twelve wires and five jumper pairs: more than one small page holds.
    TSensor *big = addSensor(*logger, 20, "BIG.KZS", "Big", "Big", {{1, "Signal", ""}});
    // The helper takes a plain C string, so the numbered name is set on the appended terminal
    // afterwards.
    for (int n = 0; n < 12; ++n) {
        logger->Connectors.append(terminal("W", 5, {{20, "Big", "Wire", "Red"}}));
        logger->Connectors.back().TerminalName = QStringLiteral("W%1").arg(n);
    }
    for (int n = 0; n < 10; ++n) {
        // Integer division gives neighbours the same id: 30, 30, 31, 31, up to 34, 34. That makes
        // five pairs, clear of the ids 5 and 7 already used by the wind sensor.
        logger->Connectors.append(terminal("J", 6, {{20, "Big", "", "Blue", jumper, 30 + n / 2}}));
        logger->Connectors.back().TerminalName = QStringLiteral("J%1").arg(n);
    }
    TASPrinter &small = smallPagePrinter(2);
    auto view = TWiring::CreateForPrinter<TWiringDiagram>(
        logger.get(), QStringLiteral("DejaVu Sans"), QStringLiteral("Test.KZW"), small);
    view->Draw();
    const int pageHeight = small.PageHeight();
    const int jumperX = view->LeftMargin + view->WireLength;
    int joins = 0;
    int bigPages = 0;
    for (const TWiringPage &page : view->Pages()) {
        // W0 is the block's first wire and J9 its last jumper end. A page holding both counts
        // once, so a total of two means the block really was split.
        bigPages += findText(page, "W0") || findText(page, "J9") ? 1 : 0;
        for (const TWiringItem &line : itemsOf(page, TWiringItem::Line)) {
            // Horizontal wires are skipped; what remains are vertical lines, which a page break
            // could stretch or turn upside down if their start were remembered from the page
            // before.
            if (line.from.x() != line.to.x())
                continue;
            EXPECT_GE(line.from.y(), view->TopY - view->TextLift);
            EXPECT_LE(line.from.y(), line.to.y());
            EXPECT_LE(line.to.y(), pageHeight);
            if (line.from.x() == jumperX) {
                ++joins;
                // Exactly one step between the ends shows that no pair was torn apart by a page
                // break.
                EXPECT_EQ(line.to.y() - line.from.y(), view->LineStep);
            }
        }
    }
    EXPECT_EQ(joins, 5 + 1) << "the big sensor's pairs and the wind sensor's";
    EXPECT_GE(bigPages, 2);
    EXPECT_EQ(big->SensorID, 20);
}

// The shipped relay multiplexer on the array-based datalogger, wired by its first sensor.
class ShippedDeviceWiring : public MainFixture
{
protected:
    // A QL7X program with the relay multiplexer, wired by one of its thermistors.
    TMultiplexer &programWithMultiplexer()
    {
        // The files are copied before the main window is created and the model chosen, since the
        // steps after this work from them.
        copyShipped({"QL7X.DLF", "default.plt", "table.plt", "RX16.MUX", "RX16THRM.KZS", "AVG.OUT",
            "SMP.OUT"});
        create();
        recordMessages();
        chooseModel(QStringLiteral("QL7X"));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return a reference. The caller therefore goes on even after a failure here.
        EXPECT_TRUE(main->NewProgram(QStringLiteral("Field.KZW")));
        TDatalogger &logger = *main->Session().CurrentDatalogger;
        logger.Multiplexers.push_back(std::make_unique<TMultiplexer>(QStringLiteral("RX16")));
        // The datalogger owns the device through a pointer, so the reference stays good even if
        // its list of multiplexers is reallocated.
        TMultiplexer &device = *logger.Multiplexers.back();
        EXPECT_TRUE(
            SensorAdding::AddSensorFile(device, "RX16THRM.KZS", 1, "Multiplexed Thermistor").sensor)
            << messages.join('|').toStdString();
        return device;
    }
};

TEST_F(ShippedDeviceWiring, UnusedTerminalsNameTheDataloggerTerminalTheirWireReaches)
{
    TMultiplexer &device = programWithMultiplexer();
    // Adding the first sensor is what set up this wiring. The loop below dereferences it, so the
    // test has to stop here if it is missing.
    ASSERT_TRUE(device.MuxToLoggerWiring);
    TDatalogger &logger = *main->Session().CurrentDatalogger;

    // The device's wiring records each of the device's terminals as its wire's caption.
    QStringList expected;
    for (const TConnector &terminal : logger.Connectors)
        for (const TConnectorAttribute &use : terminal.ConnectorAttributes)
            if (use.SensorID == device.MuxToLoggerWiring->SensorID)
                expected << "10:" + use.WireCaption + " | 100:QL7X " + terminal.TerminalName;
    // Without this count an empty list would let the loop at the end pass without checking a
    // single row.
    EXPECT_EQ(expected.size(), 5);
    const auto view = TWiring::CreateForScreen<TWiringText>(
        &device, nullptr, QStringLiteral("DejaVu Sans"), QStringLiteral("Field.KZW"));
    view->Draw();
    const QStringList shown = rows(view->Pages().first());
    for (const QString &row : expected)
        EXPECT_TRUE(shown.contains(row)) << row.toStdString() << " in\n"
                                         << shown.join('\n').toStdString();
}

// The datalogger's diagram names the multiplexer's wires between the wire's text and the
// terminal: a long name takes the room left of it, and no text of a row runs into the next one.
TEST_F(ShippedDeviceWiring, TheMultiplexersWireLabelsKeepClearOfTheTerminalNames)
{
    programWithMultiplexer();
    TDatalogger *logger = main->Session().CurrentDatalogger;
    for (TConnector &terminal : logger->Connectors)
        for (TConnectorAttribute &use : terminal.ConnectorAttributes)
            if (use.CalledBy == TConnectorAttribute::Parent) {
                // The longer texts go in before the view is drawn. The colour is left alone, which
                // is why "Excitation, Green" can be looked for afterwards.
                use.SensorName = QStringLiteral("Multiplexed Thermistor Probe");
                use.WireCaption = QStringLiteral("Excitation");
            }
    const auto view = TWiring::CreateForScreen<TWiringDiagram>(
        logger, nullptr, QStringLiteral("DejaVu Sans"), QStringLiteral("Field.KZW"));
    view->Draw();
    const QFontMetrics metrics(view->Font());
    // Grouped as in rows(), but with x kept as a number so that widths can be added to it.
    std::map<int, std::map<int, QString>> rowsByY;
    for (const TWiringItem &item : view->Pages().first())
        if (item.kind == TWiringItem::Text)
            rowsByY[item.from.y()][item.from.x()] = item.text;
    ASSERT_TRUE(findText(view->Pages().first(), "Excitation, Green"));
    for (const auto &[y, row] : rowsByY) {
        // A row exists only because a text was put into it, so it is never empty and std::next of
        // its first entry is valid. A row with a single text has nothing to compare.
        for (auto text = row.begin(); std::next(text) != row.end(); ++text) {
            // A text may touch the next one but not overlap it: one at 100 that is 240 wide ends
            // at 340 and passes if its neighbour starts at 350.
            EXPECT_LE(text->first + metrics.horizontalAdvance(text->second), std::next(text)->first)
                << text->second.toStdString() << " runs into "
                << std::next(text)->second.toStdString();
        }
    }
}
