/*
 * Tests printing from the unit arithmetic up to finished pages. The unit tests work on plain
 * numbers, while the Printing fixture gives the main window's session a test logger and a program.
 * Output goes to PDF files in the scratch folder, which pdftotext turns back into text for
 * checking; without that tool the text checks are skipped. A static dialog hook stands in for the
 * printer dialog and decides whether printing goes on and where to.
 */
#include "controls/LabelTextBox.h"
#include "generator-ui/sensors/SensorsScreen.h"
#include "generator-ui/wiring/ASPrinter.h"
#include "generator-ui/wiring/DiagramSelection.h"
#include "generator-ui/wiring/FormWiring.h"
#include "generator-ui/wiring/PrintSelection.h"
#include "generator-ui/wiring/WiringImage.h"
#include "platform/IniFile.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/generator-ui/wiring/WiringFixture.h"
#include "tests/support/RunTool.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QPrinter>
#include <QPushButton>
#include <QTabBar>

namespace {

// Matches an item's whole text, so part of a longer label does not count.
bool pictureHas(const TWiringPage &page, const QString &text)
{
    for (const TWiringItem &item : page) {
        if (item.text == text)
            return true;
    }
    return false;
}

} // namespace

TEST(PrinterUnits, ConvertsBetweenPixelsAndUnits)
{
    // 600 pixels per inch across, 300 down: vertical sizes must use the vertical resolution.
    const TPrinterUnits::TDevicePage page {
        QPointF(100, 50), QSizeF(5100, 3300), QSizeF(4900, 3200)};
    // The paper is 5100 / 600 = 8.5 by 3300 / 300 = 11 inches. The expected inch values are
    // rounded to three decimals and the millimetre values to two: the offset of 100 / 600 inch is
    // 0.167, or 4.23 mm. The far margin is the paper less the printable size less the offset.
    const struct
    {
        const char *label;
        int choice;
        // Inches, millimetres, pixels or twips, according to the choice.
        double offsetX, offsetY, paperWidth, paperHeight, rightMargin, bottomMargin;
        QPoint position; // of the point (1, 1)
        // The position turned back into pixels. For high English, 1000 - 167 = 833 thousandths of
        // an inch give 833 * 600 / 1000 = 499.8, so 500 across, and 250 down at 300 per inch.
        // Logical y grows upwards except in text mode, yet device y grows downwards in each case.
        QPoint device;
    } cases[] = {
        {"high English", 0, 0.167, 0.167, 8.5, 11, 8.5 - 8.167 - 0.167, 11 - 10.667 - 0.167,
            {1000 - 167, 167 - 1000}, {500, 250}},
        {"high metric", 1, 4.23, 4.23, 215.9, 279.4, 215.9 - 207.43 - 4.23, 279.4 - 270.93 - 4.23,
            {100 - 423, 423 - 100}, {-76, -38}},
        {"text", 2, 100, 50, 5100, 3300, 100, 50, {1 - 100, 1 - 50}, {-99, -49}},
        {"twips", 3, 240, 240, 12240, 15840, 12240 - 11760 - 240, 15840 - 15360 - 240,
            {1 - 240, 240 - 1}, {-100, -50}},
    };
    for (const auto &c : cases) {
        TPrinterUnits units;
        units.PixelsPerInchX = 600;
        units.PixelsPerInchY = 300;
        // Resolution and units are set before the page metrics are worked out, since the metrics
        // are expressed in them.
        units.SetUnits(c.choice);
        units.UpdatePageMetrics(page);
        EXPECT_NEAR(units.OffsetX, c.offsetX, 1e-9) << c.label;
        EXPECT_NEAR(units.OffsetY, c.offsetY, 1e-9) << c.label;
        EXPECT_NEAR(units.PaperWidth, c.paperWidth, 1e-9) << c.label;
        EXPECT_NEAR(units.PaperHeight, c.paperHeight, 1e-9) << c.label;
        EXPECT_NEAR(units.RightMargin, c.rightMargin, 1e-9) << c.label;
        EXPECT_NEAR(units.BottomMargin, c.bottomMargin, 1e-9) << c.label;
        EXPECT_EQ(units.LogicalPosition(1, 1), c.position) << c.label;
        EXPECT_EQ(units.LogicalToDevice(c.position), c.device) << c.label;
    }
}

TEST(PrinterUnits, OtherChoicesKeepTheMode)
{
    TPrinterUnits units;
    units.SetUnits(0);
    // 7 is no known choice, so the call must change nothing; the later change to twips then still
    // finds high English as the previous mode.
    units.SetUnits(7);
    EXPECT_EQ(units.MappingMode, TPrinterUnits::HighEnglish);
    units.SetUnits(3);
    EXPECT_EQ(units.MappingMode, TPrinterUnits::Twips);
    EXPECT_EQ(units.PreviousMappingMode, TPrinterUnits::HighEnglish);
    EXPECT_EQ(units.UnitsToLogical(2.5), 3) << "twips round";
}

// Prepares a session with a logger and a program for the tests. The session holds plain pointers
// to objects that the fixture's members own, so those objects must stay alive while the window
// uses them.
class Printing : public MainFixture
{
protected:
    void SetUp() override
    {
        // The window comes first, because the session filled in below belongs to it.
        create();
        datalogger = wiringFixture::makeLogger();
        TKzSession &session = main->Session();
        session.CurrentDatalogger = datalogger.get();
        program = std::make_unique<TProgram>(dir.file(QStringLiteral("Test.KZW")));
        session.CurrentProgram = program.get();
        session.InLocs = &program->InLocs();
    }
    // The hook is static and some tests store a lambda that captures the fixture, so it is cleared
    // after each test, even one that stopped early.
    void TearDown() override { TASPrinter::DialogHook = nullptr; }

    QString pdf(const char *name) const { return dir.file(QLatin1String(name)); }
};

TEST_F(Printing, SelectionIsRememberedOnlyAfterOK)
{
    TDiagramSelection dialog;
    const QString settings = iniFile();
    bool allChecked = false;
    // Execute() does not return until the dialog is answered. The zero timer is therefore set
    // beforehand and fires once the dialog's own event loop runs.
    QTimer::singleShot(0, &dialog, [&] {
        allChecked = dialog.cbResults->isChecked() && dialog.cbSummary->isChecked()
            && dialog.cbWiringDiagram->isChecked() && dialog.cbWiringText->isChecked();
        dialog.cbSummary->setChecked(false);
        dialog.OKBtn->click();
    });
    // The four parts count 1, 2, 8 and 16, together 27; clearing the summary takes off 2 and
    // leaves 25.
    EXPECT_EQ(dialog.Execute(settings), 25);
    EXPECT_TRUE(allChecked) << "a settings file without [print] checks every box";
    // The default passed here is the opposite of the expected value, so a key that was never
    // written fails the check.
    EXPECT_FALSE(TIniFile(settings).readBool("print", "summary", true));
    EXPECT_TRUE(TIniFile(settings).readBool("print", "wiring_text", false));

    bool summaryCleared = false;
    QTimer::singleShot(0, &dialog, [&] {
        summaryCleared = !dialog.cbSummary->isChecked();
        dialog.cbResults->setChecked(false);
        dialog.CancelBtn->click();
    });
    // 0 stands for a cancelled dialog. The results box was cleared before Cancel, yet the stored
    // value must remain true.
    EXPECT_EQ(dialog.Execute(settings), 0);
    EXPECT_TRUE(summaryCleared);
    EXPECT_TRUE(TIniFile(settings).readBool("print", "results", false)) << "Cancel stores nothing";
    EXPECT_TRUE(dialog.cbCode->isHidden());
}

TEST_F(Printing, SelectionPrintsEveryPartFromANewPage)
{
    TASPrinter printer;
    printer.Device().setOutputFormat(QPrinter::PdfFormat);
    printer.Device().setOutputFileName(pdf("selection.pdf"));
    TLabelTextBox results;
    results.AddLine(QStringLiteral("Datalogger Program Successfully Generated!"));
    const QString summaryFile = dir.file(QStringLiteral("Test.DEF"));
    {
        QFile file(summaryFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Temp  Signal\r\n");
    }
    TPrintParts parts;
    parts.programPath = QStringLiteral("/progs/Test.KZW");
    parts.results = &results;
    parts.summaryFile = summaryFile;
    parts.datalogger = datalogger.get();
    parts.fontName = QStringLiteral("DejaVu Sans");
    parts.programFileName = parts.programPath;
    // Asks for all four parts: results, summary, diagram and wiring text.
    ASSERT_TRUE(PrintSelection(1 | 2 | 8 | 16, parts, printer));

    const auto text = runTool("pdftotext", {pdf("selection.pdf"), "-"});
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    // pdftotext ends each page with a form feed, so the last piece is empty and six pieces mean at
    // least five pages. The assertion also protects the indexing below.
    const QStringList pages = text->split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), 6);
    EXPECT_TRUE(pages[0].contains("Results for /progs/Test.KZW"));
    EXPECT_TRUE(pages[0].contains("Datalogger Program Successfully Generated!"));
    EXPECT_TRUE(pages[1].contains("Summary for /progs/Test.KZW"));
    // The text tool may fold the two spaces of the summary file into one, so both forms pass.
    EXPECT_TRUE(pages[1].contains("Temp Signal") || pages[1].contains("Temp  Signal"));
    EXPECT_TRUE(pages[2].contains("QLTEST Wiring Diagram for Test.KZW"));
    EXPECT_TRUE(pages[2].contains("Page 1"));
    EXPECT_TRUE(pages[2].contains("Signal, Red"));
    EXPECT_TRUE(text->contains("(Ground)"));
    EXPECT_TRUE(text->contains("Common Connections"));
    EXPECT_TRUE(text->contains("RX16 Wiring Diagram for Test.KZW"));

    // The diagram's wires are drawn in their colours.
    const QString picture = dir.file(QStringLiteral("diagram"));
    // Page 3 is pages[2] above, the first diagram page. With -singlefile the tool adds only .png
    // to the name, with no page number.
    ASSERT_TRUE(runTool("pdftoppm",
        {"-r", "100", "-f", "3", "-l", "3", "-png", "-singlefile", pdf("selection.pdf"), picture}));
    const QImage image(picture + QStringLiteral(".png"));
    ASSERT_FALSE(image.isNull());
    const auto hasColour = [&](QColor wanted) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // One pixel within 40 levels in each channel is enough, which leaves room for
                // lines softened at their edges.
                if (std::abs(pixel.red() - wanted.red()) < 40
                    && std::abs(pixel.green() - wanted.green()) < 40
                    && std::abs(pixel.blue() - wanted.blue()) < 40)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(hasColour(QColor(255, 0, 0))) << "red";
    EXPECT_TRUE(hasColour(QColor(0, 0, 128))) << "navy blue";
    EXPECT_TRUE(hasColour(QColor(170, 85, 0))) << "brown";
}

TEST_F(Printing, SelectionWithoutSummaryFileSkipsIt)
{
    TASPrinter printer;
    printer.Device().setOutputFormat(QPrinter::PdfFormat);
    printer.Device().setOutputFileName(pdf("nosummary.pdf"));
    TPrintParts parts;
    parts.programPath = QStringLiteral("/progs/Test.KZW");
    // This file is never created. Printing must still succeed, and the wiring text must start on
    // the first page with no blank page in the summary's place.
    parts.summaryFile = dir.file(QStringLiteral("missing.DEF"));
    parts.datalogger = datalogger.get();
    parts.fontName = QStringLiteral("DejaVu Sans");
    ASSERT_TRUE(PrintSelection(2 | 16, parts, printer));
    const auto text = runTool("pdftotext", {pdf("nosummary.pdf"), "-"});
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_FALSE(text->contains("Summary for"));
    EXPECT_TRUE(text->split(QLatin1Char('\f')).first().contains("QLTEST Wiring Diagram"));
}

TEST_F(Printing, WiringPagesShowEachDeviceOnItsTab)
{
    main->ShowPage(TMain::DiagramPage);
    TFormWiring &form = *main->FormWiring;
    ASSERT_EQ(form.tcWiring->count(), 2);
    EXPECT_EQ(form.tcWiring->tabText(0), "Test Logger");
    EXPECT_EQ(form.tcWiring->tabText(1), "RX16");
    EXPECT_EQ(form.tcWiring->currentIndex(), 1) << "the last tab when none was shown before";
    EXPECT_TRUE(pictureHas(form.WiringImage->Picture(), "Thermistor"));
    EXPECT_TRUE(main->windowTitle().contains("Test Logger\\RX16"));

    // Choosing a tab changes both the picture and the current device.
    form.tcWiring->setCurrentIndex(0);
    EXPECT_TRUE(pictureHas(form.WiringImage->Picture(), "Temperature (1)"));
    EXPECT_EQ(form.CurrentDevice(), datalogger.get());

    main->ShowPage(TMain::TextPage);
    EXPECT_EQ(form.tcWiring->currentIndex(), 0) << "the tab shown before stays";
    // The sensors page's device leads the wiring page's tab.
    main->SensorsScreen->SetCurrentDevice(datalogger->Multiplexers.front().get());
    EXPECT_EQ(form.tcWiring->currentIndex(), 1);
    main->SensorsScreen->SetCurrentDevice(datalogger.get());
    EXPECT_EQ(form.tcWiring->currentIndex(), 0);
    main->ShowPage(TMain::TextPage);
    EXPECT_TRUE(pictureHas(form.WiringImage->Picture(), "Common Connections"));
    // The page is taller than the visible area, so the scroll box has something to scroll.
    EXPECT_GT(form.WiringImage->height(), form.ScrollBox->viewport()->height());

    // A hook that returns false acts as a cancelled dialog.
    TASPrinter::DialogHook = [](QPrinter &) { return false; };
    main->ItmPrint->trigger();
    EXPECT_FALSE(QFile::exists(pdf("page.pdf"))) << "a cancelled printer dialog prints nothing";
    TASPrinter::DialogHook = [this](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf("page.pdf"));
        return true;
    };
    main->ItmPrint->trigger();
    const auto text = runTool("pdftotext", {pdf("page.pdf"), "-"});
    // Messages are recorded from here on, ready for the print below that has to fail.
    recordMessages();
    TASPrinter::DialogHook = [this](QPrinter &printer) {
        // The folder does not exist, so the printer cannot start its output and the user must be
        // told.
        printer.setOutputFileName(dir.file(QStringLiteral("missing/folder/page.pdf")));
        return true;
    };
    main->ItmPrint->trigger();
    EXPECT_EQ(messages, QStringList({"The printer could not be started; nothing was printed."}));
    // The skip comes this late so that the cancel and failure checks above run even where the tool
    // is not installed.
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_TRUE(text->contains("QLTEST Wiring Diagram for Test.KZW"));
    EXPECT_TRUE(text->contains("Common Connections"));
    EXPECT_TRUE(text->contains("Page 1"));
}
