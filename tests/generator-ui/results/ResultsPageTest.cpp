// The results page after Finish and Save: what each outcome of a generation shows and in which
// colour, which files stay, what the main application is told through the registry, and the
// offer to send.
#include "controls/Help.h"
#include "controls/LabelTextBox.h"
#include "generator-ui/results/DLDForm.h"
#include "generator-ui/shell/WizardBar.h"
#include "model/devices/Datalogger.h"
#include "model/measurements/Attribute.h"
#include "model/measurements/EditableAttribute.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/Kzscript.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/support/StallWatchdog.h"
#include "tools/download/DownloadDialog.h"
#include "tools/download/DownloadForm.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Compared as a whole with the recorded messages, so the "\r\n" and the wording must match what
// the page asks, character for character.
const QString OfferText = "The program was created successfully.\r\nDo you wish to send the "
                          "program to a datalogger?";
// Tested with startsWith, so whatever the box says after this sentence can change without failing
// a test.
const QString SendWarning = "Sending a program will cause data on the datalogger to be erased.";
// At 200 characters the name is still under the 255 that common Linux file systems allow for one
// name, so the copy made under it succeeds while its path takes up much of the command line.
const QString LongPrecompilerName(200, 'q');

// Another process writing gigabytes to a file, through the page cache or past it, from when it is
// made until it goes.
class DiskWriter
{
public:
    // Returns as soon as dd is asked to start, with nothing written yet. A test has to wait for
    // Writing() before it measures, or it would measure an idle disk.
    DiskWriter(const QString &file, bool direct)
        : m_file(file)
    {
        // 8192 blocks of 1 MiB make 8 GiB at most. That is a ceiling to outlast the measurement;
        // the destructor normally ends dd long before.
        QStringList arguments {"if=/dev/zero", "of=" + file, "bs=1M", "count=8192"};
        // The flag makes dd open the file with O_DIRECT. On a file system without support for it
        // dd ends at once, the file never grows, and the wait for Writing() fails instead of the
        // test running without load.
        if (direct)
            arguments << "oflag=direct";
        m_dd.start("dd", arguments);
    }
    ~DiskWriter()
    {
        // dd has to be gone before the file is removed: while it still held the file open, the
        // removed file would keep its disk space and the writing would go on into the next
        // measurement.
        m_dd.kill();
        m_dd.waitForFinished();
        // Its data still in the page cache goes with it, unwritten.
        QFile::remove(m_file);
    }
    // Once it is well under way.
    bool Writing() const { return QFileInfo(m_file).size() >= 64 * 1024 * 1024; }

private:
    QString m_file;
    QProcess m_dd;
};

} // namespace

// Fixture for the page within a real main window. A test calls start(), then newProgram(), then
// arranges files or model, and then runs FinishStep(); page(), logger() and programFile()
// dereference main and its open program, so they work only between those first steps and
// main.reset(). Answers to message boxes are queued beforehand with answerMessages(), and the
// texts shown are read from messages.
class ResultsPage : public MainFixture
{
protected:
    // Copies the definitions but makes no window, so a test can still edit a definition or choose
    // arguments before it calls start().
    void SetUp() override
    {
        copyShipped({"QL7X.DLF", "QL1.DLF", "default.plt", "table.plt", "SEVOLT.KZS", "AVG.OUT",
            "SMP.OUT", "MAX.OUT", "usrentrd.kzs"});
    }
    // The variable belongs to the whole test process and is inherited by each precompiler started
    // from it. Clearing it here also covers a test that left early on a failed ASSERT.
    void TearDown() override { qunsetenv("ORVANE_PRECOMPILER_FAULT"); }

    void start(const QStringList &arguments = {})
    {
        // The new window is built before the assignment destroys an old one, so a test that starts
        // several windows in a loop resets main itself first; otherwise two would exist at once
        // for a moment.
        TKzSession::TSetup made = setup();
        made.arguments = arguments;
        main = std::make_unique<TMain>(made);
        answerMessages({});
    }

    // A saved program of the model, with a voltage sensor unless told otherwise.
    void newProgram(const QString &model, bool sensor = true)
    {
        // The ASSERTs below leave only this helper, not the test that called it. Callers wrap it
        // in ASSERT_NO_FATAL_FAILURE so that they do not go on without a program.
        chooseModel(model);
        ASSERT_TRUE(main->NewProgram(QStringLiteral("Field.KZW")));
        main->ShowSensorsPage();
        if (sensor) {
            ASSERT_TRUE(Kzscript::AddSensor(*main->Session().CurrentDatalogger, "SEVOLT.KZS"));
        }
    }

    TDLDForm &page() { return *main->DLDForm; }
    TDatalogger &logger() { return *main->Session().CurrentDatalogger; }
    // The open program's file beside its settings file.
    QString programFile(const QString &extension) const
    {
        // Takes the folder from the open program each time, so it follows a program whose Filename
        // was changed. Only the last extension is dropped: "data/Field.KZW" with ".DLD" gives
        // "data/Field.DLD".
        const QFileInfo settings(main->Session().CurrentProgram->Filename);
        return settings.path() + '/' + settings.completeBaseName() + extension;
    }
    QString results() { return page().ltbResults->getText(); }
    // New programs go to the working directory, which is the user data folder here.
    QString generated() const { return dir.file("data/Field.DLD"); }
    QString registered() const
    {
        // Comes back empty when no program is registered. Qt treats a null and an empty QString as
        // equal, so the failing cases can compare it with QString().
        return Registry::readString(Registry::CurrentUser, "SOFTWARE\\Velmorr\\Orvane", "Program");
    }
    // The colour of the first label that holds the text.
    QColor colourOf(const QString &text)
    {
        // The search goes through nested children too and stops at the first match, so the text
        // asked for should be particular to one label. Without a match the test is marked failed
        // but runs on, and the invalid colour returned equals none of the expected ones.
        for (TTextLabel *label : page().ltbResults->findChildren<TTextLabel *>())
            if (label->text().contains(text))
                return label->fontColor();
        ADD_FAILURE() << "no label holds " << text.toStdString();
        return {};
    }
    // Our precompiler, or a file of its name that cannot be started, one that passes every
    // program after the given time, or one that refuses every program (and leaves a label file
    // beside it).
    enum TPrecompiler { Ours, NotRunnable, Passing, Refusing, RefusingWithLabels };
    // Puts the chosen precompiler at bin/ql1comp1. QFile::copy does not overwrite, so a
    // precompiler from an earlier run must be removed before ours is installed again. The seconds
    // matter to Passing alone.
    void installPrecompiler(TPrecompiler kind = Ours, int seconds = 0)
    {
        const QString target = dir.file("bin/ql1comp1");
        if (kind == Ours) {
            ASSERT_TRUE(QFile::copy(qEnvironmentVariable("ORVANE_BIN_DIR") + "/ql1comp1", target));
            return;
        }
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Returns before the permissions are set, so the file exists but has no execute bit. That
        // separates "could not be started" from the case where the precompiler is missing.
        if (kind == NotRunnable) {
            file.write("not a program");
            return;
        }
        // The scripts take the program's path as $1 and the file for the precompiler's output as
        // $2. "${1%.*}" cuts the last extension, so for ".../Field.DLD" the labels go to
        // ".../Field.FSL".
        file.write("#!/bin/sh\n");
        if (kind == RefusingWithLabels)
            file.write("echo labels > \"${1%.*}.FSL\"\n");
        // A refusal writes its reason and ends with 1, which the page shows as " exit code: 1".
        // The passing script ends with the status of its echo, 0, after the sleep; with 0 seconds
        // it does not pause.
        if (kind == Refusing || kind == RefusingWithLabels)
            file.write("echo \"line 3: unknown instruction\" > \"$2\"\nexit 1\n");
        else
            file.write(
                QStringLiteral("sleep %1\necho \"0 errors.\" > \"$2\"\n").arg(seconds).toUtf8());
        // Without the execute bit the scripts would fail to start, just like NotRunnable. The file
        // is closed as it goes out of scope here, so its text is complete before Finish runs it.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
};

TEST_F(ResultsPage, EachOutcomeAsShown)
{
    const QColor red(Qt::red);
    const QColor blue(Qt::blue);
    const struct
    {
        const char *name;
        const char *model;
        bool sensor;
        // Runs between the making of the program and Finish, so it can spoil files, model or
        // environment for that one generation. It reaches main through the fixture when called,
        // and so finds the window of its own case.
        std::function<void()> prepare;
        // Pieces of text the page must contain, each with the colour of the first label holding
        // it. Other text on the page is not checked.
        QList<std::pair<QString, QColor>> shown;
        // Decides the file, the registry value, the offer and the Send button together. Red text
        // does not imply false: with the precompiler missing, not named or given too long a
        // command line, the program stays uncompiled but still counts as generated.
        bool succeeds;
        // A script error offers its help.
        bool help = false;
    } cases[] = {
        {"no sensor", "QL7X", false, nullptr, {{"No sensors have been selected.", blue}}, false},
        {"array-based", "QL7X", true, nullptr,
            {{"Datalogger Program Successfully Generated!", Qt::black}}, true},
        {"missing definition", "QL7X", true, [this] { QFile::remove(dir.file("bin/SEVOLT.KZS")); },
            {{"File not found: ", red}}, false},
        {"precompiler missing", "QL1 Series", true, nullptr,
            {{"Tarbasic precompiler (", red},
                {"Datalogger Program Successfully Generated!", Qt::black}},
            true},
        {"no precompiler named", "QL1 Series", true,
            [this] { main->Session().CurrentDatalogger->TarbasicPreComp.clear(); },
            {{"Unknown Tarbasic precompiler.", red}}, true},
        {"precompiler cannot start", "QL1 Series", true,
            [this] { installPrecompiler(NotRunnable); },
            {{"Unable to compile this program.", red}, {"could not be started", red},
                {" exit code: -1", red}},
            false},
        {"precompiler crashes", "QL1 Series", true,
            [this] {
                installPrecompiler();
                // The precompiler is started as a child process and inherits this variable, so it
                // has to be set before Finish.
                qputenv("ORVANE_PRECOMPILER_FAULT", "crash");
            },
            {{"Unable to compile this program.", red}, {"ended abnormally", red}}, false},
        {"precompiler command line too long", "QL1 Series", true,
            [this] {
                // No path long on its own, the three together beyond the command line's limit.
                ASSERT_TRUE(QFile::copy(qEnvironmentVariable("ORVANE_BIN_DIR") + "/ql1comp1",
                    dir.file("bin/" + LongPrecompilerName)));
                logger().TarbasicPreComp = LongPrecompilerName;
                // Each path inside this folder brings its 200 characters to the command line. With
                // the 200 of the precompiler's name, one such path already makes over 400 of the
                // 512 allowed.
                const QString folder = dir.file("data/" + QString(200, 'a'));
                ASSERT_TRUE(QDir().mkpath(folder));
                // Changing the name in the model is enough to move the output, since the generated
                // file is put beside the settings file. The folder must exist by then, hence
                // mkpath first.
                main->Session().CurrentProgram->Filename = folder + "/Field.KZW";
            },
            {{"precompiler command line > 512 characters; unable to run Tarbasic precompiler", red},
                {"Datalogger Program Successfully Generated!", Qt::black}},
            true},
        {"expression error", "QL7X", true,
            [this] {
                // The counter is raised before use, so the new entry gets an id of its own beside
                // the voltage sensor's. Its expression opens a parenthesis and never closes it.
                auto entry = std::make_unique<TSensor>("usrentrd.kzs", ++logger().NextSensorID);
                entry->Attributes.Add(
                    std::make_unique<TExpressionAttribute>("expr", "T = (SEVolt + 1"));
                logger().Sensors.push_back(std::move(entry));
            },
            {{"Expression Error:", red}, {"Missing right parenthesis", red}}, false},
        {"reference to nothing", "QL7X", true,
            [this] {
                logger().Sensors.back()->Attributes.Add(
                    std::make_unique<TReferenceMemLocAttribute>("ref", "Reference", "Nowhere", 0));
            },
            {{"Unable to compile this program.", red},
                {"Single Ended Voltage references Nowhere, but the reference measurement does not "
                 "exist.",
                    red}},
            false, true},
        {"duplicate output labels", "QL7X", true,
            [this] {
                // This pointer stays good when the second sensor is added: the list holds owning
                // pointers, so if it grows, the pointers move and the sensors do not.
                TSensor *first = logger().Sensors.back().get();
                TSensor *second = Kzscript::AddSensor(logger(), "SEVOLT.KZS");
                ASSERT_TRUE(second && !first->Outputs.empty() && !second->Outputs.empty());
                // The labels differ only in case, so the expected error also shows that the
                // comparison ignores case. The message quotes the second spelling, "same".
                first->Outputs.front()->OutputLabels = QStringList {"Same"};
                second->Outputs.front()->OutputLabels = QStringList {"same"};
            },
            {{"Unable to compile this program.", red},
                {"Duplicate Output Label \"same\" in Data Table", red}},
            false, true},
        {"program refused", "QL1 Series", true, [this] { installPrecompiler(Refusing); },
            {{"Unable to compile this program.", red}, {" exit code: 1", red}}, false},
        {"compiled by ours", "QL1 Series", true, [this] { installPrecompiler(); },
            {{"Datalogger Program Successfully Generated!", Qt::black}}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start();
        ASSERT_NO_FATAL_FAILURE(newProgram(QLatin1String(c.model), c.sensor));
        if (c.prepare)
            c.prepare();
        // Read after prepare, which may have moved the program to another folder, and kept in a
        // string because the file is removed below when main is already gone.
        const QString generated = programFile(".DLD");
        answerMessages({QMessageBox::No});
        main->FinishStep();

        EXPECT_EQ(main->CurrentPage(), TMain::ResultsPage);
        const QString text = results();
        EXPECT_TRUE(text.contains("Your Brisklet program settings have been saved in:"));
        for (const auto &[shown, colour] : c.shown) {
            EXPECT_TRUE(text.contains(shown))
                << shown.toStdString() << " in " << text.toStdString();
            EXPECT_EQ(colourOf(shown), colour) << shown.toStdString();
        }
        EXPECT_EQ(QFileInfo::exists(generated), c.succeeds);
        EXPECT_EQ(registered(), c.succeeds ? QDir::toNativeSeparators(generated) : QString());
        EXPECT_EQ(messages, c.succeeds ? QStringList {OfferText} : QStringList {});
        QPushButton *help = nullptr;
        for (QPushButton *button : page().ltbResults->findChildren<QPushButton *>())
            if (button->text() == "Help")
                help = button;
        EXPECT_EQ(help != nullptr, c.help);
        if (help) {
            // Empties the list so that the comparison sees just the box the Help button brings up.
            messages.clear();
            help->click();
            EXPECT_EQ(messages, QStringList {THelp::notInstalledText()});
        }
        EXPECT_EQ(page().BtnSend != nullptr, c.succeeds);
        EXPECT_FALSE(page().PageControl->isTabVisible(page().PageControl->indexOf(page().tsCode)));
        EXPECT_FALSE(QFileInfo::exists(dir.file("data/tarbasic.tmp")));
        EXPECT_FALSE(page().Busy());
        EXPECT_FALSE(main->PnlWizard->BtnFinish->isEnabled());

        messages.clear();
        // The window goes first, so that it cannot write to the files, settings and registry value
        // cleared below.
        main.reset();
        QFile::remove(generated);
        QFile::remove(dir.file("bin/ql1comp1"));
        QFile::remove(dir.file("bin/" + LongPrecompilerName));
        // The window keeps the precompiler of the last program in its settings.
        QFile::remove(iniFile());
        qunsetenv("ORVANE_PRECOMPILER_FAULT");
        // A value left by a successful case would make the next failing case look as if it had
        // registered its program.
        ASSERT_TRUE(
            Registry::deleteValue(Registry::CurrentUser, "SOFTWARE\\Velmorr\\Orvane", "Program"));
        QFile::remove(dir.file("bin/SEVOLT.KZS"));
        copyShipped({"SEVOLT.KZS"});
    }
}

// A script that refuses the program at Finish says why in a box, and the page says the same, not
// only that the script was stopped.
TEST_F(ResultsPage, AScriptsRefusalIsShownWithItsReason)
{
    copyShipped({"HEATCTRL.KZS", "MIN.OUT"});
    start();
    ASSERT_NO_FATAL_FAILURE(newProgram("QL7X", false));
    TSensor *heater = Kzscript::AddSensor(logger(), "HEATCTRL.KZS");
    ASSERT_NE(heater, nullptr) << messages.join('|').toStdString();
    // Set points the other way round, as an older program file may hold them.
    heater->Attributes.FindByHandle("OnBelow")->SetValue("30");
    // The script sees on below 30 and off above 0, a heater that would have to switch on and off
    // at once. The values are set after the sensor was added, so the refusal comes at Finish.
    heater->Attributes.FindByHandle("OffAbove")->SetValue("0");
    answerMessages({});
    main->FinishStep();

    const QString reason = "Heater on below (30.0 deg C) must be lower than Heater off above (0.0 "
                           "deg C): the port would switch on and off in every scan.";
    // Comparing the whole list also proves that no offer to send followed the refusal.
    EXPECT_EQ(messages, QStringList {reason});
    EXPECT_TRUE(results().contains(reason)) << results().toStdString();
    EXPECT_EQ(colourOf(reason), QColor(Qt::red));
    EXPECT_FALSE(results().contains("A call to procedure Stop")) << results().toStdString();
    EXPECT_FALSE(QFileInfo::exists(generated()));
}

TEST_F(ResultsPage, AFailedGenerationDeletesTheFilesNamedLikeTheProgram)
{
    // The precompiler refuses the program after the program and its summary were written; the
    // label file of the program's name goes as well, whether this run wrote it or an older one.
    const struct
    {
        const char *name;
        TPrecompiler precompiler;
        bool olderLabels;
    } cases[] = {
        {"labels written by this run", RefusingWithLabels, false},
        {"older labels", Refusing, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start();
        ASSERT_NO_FATAL_FAILURE(newProgram("QL1 Series"));
        installPrecompiler(c.precompiler);
        QFile labels(programFile(".FSL"));
        if (c.olderLabels) {
            ASSERT_TRUE(labels.open(QIODevice::WriteOnly));
            labels.write("older");
            // Closing writes out the buffered text, so the older label file is really on the disk
            // before Finish.
            labels.close();
        }
        answerMessages({});
        main->FinishStep();

        EXPECT_TRUE(results().contains("Unable to compile this program."))
            << results().toStdString();
        for (const char *extension : {".DLD", ".DEF", ".FSL"})
            EXPECT_FALSE(QFileInfo::exists(programFile(extension))) << extension;

        main.reset();
        QFile::remove(dir.file("bin/ql1comp1"));
    }
}

// A definition may give an empty extension: the program is then written without one, and the
// page names, registers and offers the file the generator wrote, on either family of languages.
TEST_F(ResultsPage, AnEmptyExtensionNamesTheFileTheGeneratorWrote)
{
    for (const auto &[model, definition] :
        {std::pair("QL7X", "QL7X.DLF"), std::pair("QL1 Series", "QL1.DLF")}) {
        SCOPED_TRACE(model);
        QFile file(dir.file("bin/") + definition);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The lines end in "\r\n", so splitting at "\n" leaves a "\r" on each. The line inserted
        // below therefore brings its own.
        QList<QByteArray> lines = file.readAll().split('\n');
        lines.removeIf([](const QByteArray &line) { return line.startsWith("Extension="); });
        lines.insert(2, "Extension=\r");
        // Empties the file and takes the write position, which readAll left at the end, back to
        // the start. Without it the new text would be appended to the old, with the former
        // Extension line still in place.
        file.resize(0);
        file.write(lines.join('\n'));
        file.close();
        start();
        ASSERT_NO_FATAL_FAILURE(newProgram(model));
        installPrecompiler();
        answerMessages({QMessageBox::No});
        main->FinishStep();

        const QString written = dir.file("data/Field");
        EXPECT_EQ(page().GeneratedProgram(), written);
        EXPECT_TRUE(QFileInfo::exists(written)) << results().toStdString();
        EXPECT_TRUE(results().contains("The following datalogger program has been created: "
            + QDir::toNativeSeparators(written)))
            << results().toStdString();
        EXPECT_EQ(registered(), QDir::toNativeSeparators(written));

        main.reset();
        // A file left here would let the next model pass the existence check without having
        // written anything.
        QFile::remove(written);
        QFile::remove(dir.file("bin/ql1comp1"));
    }
}

TEST_F(ResultsPage, DebugModeKeepsAFailedProgramAndShowsItAndThePrecompilersOutput)
{
    start({"debug"});
    ASSERT_NO_FATAL_FAILURE(newProgram("QL1 Series"));
    installPrecompiler();
    qputenv("ORVANE_PRECOMPILER_FAULT", "crash");
    main->FinishStep();

    EXPECT_TRUE(results().contains("Unable to compile this program."));
    EXPECT_TRUE(results().contains(" exit code: -1"));
    EXPECT_TRUE(QFileInfo::exists(generated()));
    EXPECT_TRUE(registered().isEmpty());
    QTabWidget *tabs = page().PageControl;
    EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(page().tsCode)));
    EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(page().tsSummary)));
    EXPECT_TRUE(page().ltbCode->getText().contains("VoltSE("));

    // A success in debug mode shows the precompiler's output in black.
    qunsetenv("ORVANE_PRECOMPILER_FAULT");
    QFile::remove(dir.file("bin/ql1comp1"));
    installPrecompiler(Passing);
    answerMessages({QMessageBox::No});
    // The second run uses the same window and program, so the result of the failed run is dropped
    // before Finish is called again.
    main->ClearGenerated();
    main->FinishStep();
    EXPECT_TRUE(results().contains("Datalogger Program Successfully Generated!"))
        << results().toStdString();
    EXPECT_EQ(colourOf(" exit code: 0"), QColor(Qt::black));
    EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(page().tsCode)));
}

TEST_F(ResultsPage, TheOfferToSendLeadsToTheDownloadWindowUnlessSwitchedOff)
{
    start();
    main->Session().SendProgramOnFinish = false;
    ASSERT_NO_FATAL_FAILURE(newProgram("QL7X"));
    main->FinishStep();
    EXPECT_TRUE(results().contains("Datalogger Program Successfully Generated!"))
        << results().toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // Save on a saved program generates again, and offers the send.
    main->Session().SendProgramOnFinish = true;
    main->Session().CurrentProgram->Modified = true;
    // Yes accepts the offer and No declines the warning about erased data, so two boxes appear and
    // no download window opens.
    answerMessages({QMessageBox::Yes, QMessageBox::No});
    main->ItmSave->trigger();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], OfferText);
    EXPECT_TRUE(messages[1].startsWith(SendWarning));
    EXPECT_EQ(page().DownloadDialog->form(), nullptr);

    // Yes to both: the download window opens on the program.
    answerMessages({QMessageBox::Yes});
    page().BtnSend->click();
    ASSERT_NE(page().DownloadDialog->form(), nullptr);
    EXPECT_EQ(page().DownloadDialog->form()->fileName(), generated());
    EXPECT_EQ(page().DownloadDialog->LoginFileName, dir.file("data/Login.xml"));
    page().DownloadDialog->form()->close();
}

TEST_F(ResultsPage, ASlowPrecompilerKeepsTheWindowLiveAndFinishCannotStartTwice)
{
    start();
    ASSERT_NO_FATAL_FAILURE(newProgram("QL1 Series"));
    installPrecompiler(Passing, 2);
    answerMessages({QMessageBox::No});
    // Meanwhile the commands that would change or generate the program are off, and a second
    // Finish does nothing.
    bool offMeanwhile = false;
    // The timer can fire during FinishStep only if events are handled while the precompiler
    // sleeps. If Finish blocked, it would fire too late and offMeanwhile would stay false. The
    // locals it refers to outlive it, as 500 ms is well within the 2 seconds of the sleep.
    QTimer::singleShot(500, main.get(), [&] {
        offMeanwhile = page().Busy() && !main->PnlWizard->BtnFinish->isEnabled()
            && !main->ItmSave->isEnabled() && !main->ItmClose->isEnabled();
        main->FinishStep();
    });
    StallWatchdog watchdog;
    QElapsedTimer clock;
    clock.start();
    main->FinishStep();
    // Shows that FinishStep returns only after the precompiler has ended, although the window
    // stays live meanwhile.
    EXPECT_GE(clock.elapsed(), 2000);
    EXPECT_LT(watchdog.longest(), StallWatchdog::BudgetMs);
    EXPECT_TRUE(offMeanwhile);
    EXPECT_TRUE(results().contains("Datalogger Program Successfully Generated!"))
        << results().toStdString();
    // A second run started by the nested FinishStep would show up here as another success line, or
    // below as another offer.
    EXPECT_EQ(results().count("Datalogger Program Successfully Generated!"), 1);
    EXPECT_EQ(messages, QStringList {OfferText});
    EXPECT_TRUE(main->ItmSave->isEnabled());
}

TEST_F(ResultsPage, FinishAndSaveKeepTheWindowLiveWhileAnotherProcessWritesHeavily)
{
    start();
    ASSERT_NO_FATAL_FAILURE(newProgram("QL1 Series"));
    installPrecompiler();
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "written past the page cache" : "written through the page cache");
        // Made anew in each round and destroyed at its end, so the two kinds of load never
        // overlap.
        const DiskWriter writer(dir.file("data/load.bin"), direct);
        ASSERT_TRUE(waitFor([&] { return writer.Writing(); }));
        StallWatchdog watchdog;
        answerMessages({QMessageBox::No});
        // Marks the program as changed, so that there is something to save while the disk is busy.
        main->Session().CurrentProgram->Modified = true;
        main->FinishStep();
        EXPECT_EQ(results().count("Datalogger Program Successfully Generated!"), 1)
            << results().toStdString();
        answerMessages({QMessageBox::No});
        main->ItmSave->trigger();
        // Finish asked the same question just before, so a single entry here is the offer made by
        // Save.
        EXPECT_EQ(messages, QStringList {OfferText});
        // The program file reaches the disk meanwhile.
        runEventsFor(500);
        // Read before WaitForSaves, so that time spent waiting there does not count as a stall of
        // the window.
        EXPECT_LT(watchdog.longest(), StallWatchdog::BudgetMs);
        main->WaitForSaves();
        EXPECT_FALSE(main->Session().CurrentProgram->Modified);
    }
}
