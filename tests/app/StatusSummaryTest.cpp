// The status summary as our description files make it: conditional lines and groups, cases that
// add up, strict limits, labels of array elements, reset buttons by the value's text, types and
// files that cannot be described, the German variant, and the report saved and printed.
#include "tests/app/StatusFixture.h"

#include "app/monitor/VmrDataCell.h"
#include "controls/LabelTextBox.h"
#include "controls/StringLoader.h"
#include "platform/CommonDialogs.h"
#include "tests/client/StandInStations.h"

#include <QLocale>
#include <QPrinter>
#include <QProcess>

namespace {

// Each field probes one rule against a known value. MemoryFree is 4000000, so limits of 4000000
// must not apply on either side, while a low limit of 4000001 must. Nothing(1) and Nothing name a
// field the table lacks: the subscripted one still gives a line with an empty value, the plain one
// gives none.
const QByteArray Cases = R"xml(<?xml version="1.0"?>
<summary>
  <device type="QL95" typeid="7">
    <field text="Name: " table="Status" fieldname="StationName"/>
    <group name="Quiet">
      <field text="Skipped: " table="Status" fieldname="SkippedScan">
        <displayrule>CONDITIONAL</displayrule>
        <high value="0" color="red" text=" skipped"/>
      </field>
    </group>
    <group name="Judged">
      <field text="Twice: " table="Status" fieldname="WatchdogErrors">
        <case value="2" color="red" text=" first"/>
        <case value="2" color="blue" text=" second"><error>false</error></case>
      </field>
      <field text="Memory at limit: " table="Status" fieldname="MemoryFree">
        <low value="4000000" color="red" text=" below"/>
        <high value="4000000" color="red" text=" above"/>
      </field>
      <field text="Memory under limit: " table="Status" fieldname="MemoryFree">
        <low value="4000001" color="purple" text=" below"><error>false</error></low>
      </field>
      <field text="Low power: " table="Status" fieldname="LowPowerMode">
        <case value="0" text="off"><error>false</error></case>
      </field>
      <group name="Inner">
        <field text="Lost in " table="Status" fieldname="SkippedRecord">
          <displayrule>CONDITIONAL</displayrule>
          <fieldrelation table="Status" fieldname="DataTableName"/>
          <high value="0" text=" records"><error>false</error></high>
        </field>
        <field text="Nowhere: " table="Status" fieldname="Nothing(1)"/>
        <field text="Not shown: " table="Status" fieldname="Nothing"/>
      </group>
    </group>
    <group name="Resets">
      <field text="Battery as zero: " table="Status" fieldname="Battery"><reset value="0"/></field>
      <field text="Battery as shown: " table="Status" fieldname="Battery"><reset value="0.00"/></field>
      <field text="Scans: " table="Status" fieldname="SkippedScan"><reset value="0"/></field>
    </group>
  </device>
</summary>
)xml";

class StatusSummaryTest : public StatusFixture
{
protected:
    // Matches the whole text, and returns null when no label has it, so callers assert the result
    // before using it.
    const TTextLabel *label(const QString &text) const
    {
        for (const TTextLabel *found :
            form()->FormStatusSummary->ltbsummary->findChildren<TTextLabel *>())
            if (found->text() == text)
                return found;
        return nullptr;
    }
};

TEST_F(StatusSummaryTest, LinesAsTheDescriptionJudgesThem)
{
    useSummary(Cases);
    setStatus(Field, "WatchdogErrors", qint64(2));
    // Only the second element is raised. Its line takes the name from the same element of
    // DataTableName, giving "Lost in Data15s:  5 records"; no other element has a line, as the
    // rule is conditional and the limit is above 0.
    setStatus(Field, "SkippedRecord", qint64(5), {2});
    setStatus(Field, "Battery", 0.0);
    open(Field);
    ASSERT_TRUE(waitForSummary("Name: " + Field));
    // Formatted through the default locale, so the expected text follows the machine's digit
    // grouping and decimal sign.
    const QString memory = QLocale().toString(4000000.0, 'f', 0);
    const QString zero = QLocale().toString(0.0, 'f', 2);
    // Compared as a whole, so an extra line fails as surely as a lacking one. "Quiet" is absent
    // with its heading: its one line is conditional, and a count of 0 is not above 0.
    EXPECT_EQ(lines(),
        QStringList({"Name: " + Field, "Judged", "Twice: 2 first second",
            "Memory at limit: " + memory, "Memory under limit: " + memory + " below",
            "Low power: off", "Inner", "Lost in Data15s:  5 records", "Nowhere: ", "Resets",
            "Battery as zero: " + zero, "Battery as shown: " + zero, "Scans: 0"}));
    // Equal cases all apply; the last one's colour holds, and a case without an error child
    // makes the line an error.
    ASSERT_TRUE(label("Twice: 2 first second"));
    EXPECT_EQ(label("Twice: 2 first second")->fontColor(), QColor(0, 0, 255));
    ASSERT_TRUE(label("Memory under limit: " + memory + " below"));
    // Purple comes from the low limit, although its error child says false: colour and error are
    // judged apart.
    EXPECT_EQ(label("Memory under limit: " + memory + " below")->fontColor(), QColor(128, 0, 128));
    // The second case's false does not take back the error of the first, so the line counts. The
    // other lines with a case or limit that applies all say false and stay out.
    EXPECT_EQ(form()->FormStatusSummary->errors(), "Twice: 2 first second");
    // A float reset written "0" differs from its shown "0.00"; an integer at "0" needs none.
    const QList<TResetButton *> buttons = form()->FormStatusSummary->resetButtons();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.first()->Field.Text, "Battery as zero: ");
}

// The summary writes numbers as the monitor does, in the one locale of every window; its reset
// values, written with a decimal point in the description, are still recognised.
TEST_F(StatusSummaryTest, NumbersReadAsTheMonitorWritesThem)
{
    // The default locale belongs to the process, so it is kept here and put back below.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    useSummary(Cases);
    setStatus(Field, "Battery", 13.13);
    open(Field);
    // Results are only gathered while German is set. An ASSERT here would leave the test at once
    // and pass the German locale on to the tests after it.
    const bool shown = waitForSummary("Battery as shown: 13,13");
    const QStringList shownLines = lines();
    const QString monitorCell = FormatCellNumber(13.1, 7, 2);
    QLocale::setDefault(before);
    ASSERT_TRUE(shown) << shownLines.join(" | ").toStdString();
    EXPECT_TRUE(shownLines.contains("Memory at limit: 4.000.000"))
        << shownLines.join(" | ").toStdString();
    EXPECT_EQ(monitorCell, "13,10");
    // 13.13 differs from both "0" and "0.00", so both battery lines offer a reset; the scan count
    // is still 0 and offers none.
    EXPECT_EQ(form()->FormStatusSummary->resetButtons().size(), 2);
}

TEST_F(StatusSummaryTest, TheShippedDescriptionTellsEveryRowApart)
{
    // The card holds records of the first table once the logger has logged one.
    server.state().startClockAt(server.state().clock().now());
    // A minute of the server's time lets the tables log records before the window asks for them.
    server.state().advanceClock(60 * commserver::TSimClock::Second);
    open(Field);
    // The held clock moves on, so that the status table gives its records.
    ASSERT_TRUE(waitFor(
        [&] {
            // The clock advances one second at each look of the wait, so the number of records
            // depends on how often the condition is tried.
            server.state().advanceClock(commserver::TSimClock::Second);
            return summary().contains("Records on the card of Data5s: ");
        },
        15000))
        << summary().toStdString();
    ASSERT_TRUE(summary().contains("CPU drive bytes free: "));
    QStringList labels;
    // Only the part before the first ": " is kept, since differing values would hide two rows with
    // the same label. Group headings have no ": " and are skipped.
    for (const QString &line : lines())
        if (line.contains(": "))
            labels << line.left(line.indexOf(": "));
    EXPECT_TRUE(labels.contains("Records in memory of Data5s")) << labels.join('|').toStdString();
    EXPECT_TRUE(labels.contains("Records in memory of Data15s"));
    // The set drops duplicates, so equal sizes mean that no label occurs twice.
    EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size())
        << labels.join('|').toStdString();
}

TEST_F(StatusSummaryTest, ATypeWithoutDescription)
{
    // Cases describes only the QL95, so a QL60 station finds no entry although the file itself
    // reads well.
    useSummary(Cases);
    open("QL60_Ridge");
    EXPECT_TRUE(
        waitForSummary("The QL60 device type is not defined in the StatusSummary.XML File."));
    EXPECT_TRUE(summary().startsWith("Error loading Status Summary."));
}

// A description that cannot be read is told once per run, not at every check.
TEST_F(StatusSummaryTest, AnUnusableFileIsToldOnce)
{
    // Two ways to be unusable: a file that is not there, and one that breaks off inside a tag.
    for (const QByteArray &content : {QByteArray(), QByteArray("<summary><device")}) {
        useSummary(content);
        // useSummary has just created an empty file and named its folder in the registry; removing
        // the file leaves a valid folder without a description.
        if (content.isEmpty())
            QFile::remove(summaries.file("StatusSummary.XML"));
        boxes.clear();
        // Both looks must show the error in the summary, but only one box may come from the pair.
        // Clearing boxes above makes the count start anew for each content.
        for (int look = 0; look < 2; ++look) {
            open(Field);
            EXPECT_TRUE(waitForSummary("Error loading Status Summary."));
            EXPECT_TRUE(waitForSummary("device type is not defined"));
        }
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(content.isEmpty() ? boxes.first().endsWith("StatusSummary.XML not found.")
                                      : boxes.first().startsWith("XML Parse error: "))
            << boxes.first().toStdString();
    }
}

TEST_F(StatusSummaryTest, TheGermanVariant)
{
    // No description of the test's own is set, so the German text comes from the summary folder
    // SetUp named.
    TStringLoader *loader = TStringLoader::create();
    loader->setLanguageDir(QCoreApplication::applicationDirPath() + "/languages");
    loader->addProduct("ORVANE", "3.0");
    loader->loadLanguages();
    loader->setLanguage(1031);
    open(Field);
    EXPECT_TRUE(waitForSummary("Stationsname: " + Field));
    EXPECT_TRUE(summary().contains("Stromversorgung"));
    // The checks above are EXPECTs, so a failing one still reaches this release.
    loader->release();
}

TEST_F(StatusSummaryTest, SavedAsRichTextAndPrinted)
{
    setStatus(Field, "WatchdogErrors", qint64(4));
    open(Field);
    ASSERT_TRUE(waitForSummary("Watchdog errors: 4"));
    const QString rtf = work.file("summary.rtf");
    // Stands in for the file dialog: it checks the name offered and answers with a path in the
    // work folder.
    TCommonDialogs::FileAnswerHook = [&](const TCommonDialogs::FileRequest &request) {
        EXPECT_EQ(request.folder, "StatusSummary.rtf");
        return rtf;
    };
    form()->FormStatusSummary->saveSummaryToFile();
    // Cleared straight after use, because the hook refers to local variables of this test.
    TCommonDialogs::FileAnswerHook = nullptr;
    // The chosen path is remembered in the station's settings.
    EXPECT_EQ(settingsFile->readString("Status", "SummaryFilename", {}), rtf);
    QProcess unrtf;
    // An outside reader proves that the file is real RTF. The tool must be installed: if it cannot
    // start, the wait returns false and the test fails.
    unrtf.start("unrtf", {"--text", rtf});
    ASSERT_TRUE(unrtf.waitForFinished(30000));
    const QString text = QString::fromUtf8(unrtf.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Status Summary")) << text.toStdString();
    EXPECT_TRUE(text.contains("Station name: " + Field));
    EXPECT_TRUE(text.contains("Watchdog errors: 4 (the program restarted"));

    // An existing file is overwritten only when the user says so.
    answer = QMessageBox::Cancel;
    // Emptied on purpose: the file still exists, so the question is asked, and any write after the
    // refusal would show as a size above 0.
    QFile::resize(rtf, 0);
    TCommonDialogs::FileAnswerHook = [&](const TCommonDialogs::FileRequest &) { return rtf; };
    form()->FormStatusSummary->saveSummaryToFile();
    TCommonDialogs::FileAnswerHook = nullptr;
    EXPECT_EQ(QFileInfo(rtf).size(), 0);
    EXPECT_TRUE(boxes.last().startsWith("The file selected already exists."));

    QPrinter printer;
    // Printing to a PDF file needs no printer and leaves something whose text can be read back.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(work.file("summary.pdf"));
    form()->FormStatusSummary->printSummary(&printer);
    QProcess pdf;
    // The "-" makes pdftotext write to standard output instead of a file.
    pdf.start("pdftotext", {work.file("summary.pdf"), "-"});
    ASSERT_TRUE(pdf.waitForFinished(30000));
    const QString printed = QString::fromUtf8(pdf.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("Status Summary")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Watchdog errors: 4"));
}

} // namespace
