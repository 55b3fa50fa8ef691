// The main window's commands on programs: New, Open, Save, Save As, Close, the unsaved-changes
// query, the recently used list, the steps and their history, and the per-model menus.
#include "controls/LabelTextBox.h"
#include "generator-ui/dialogs/VersionDialogs.h"
#include "generator-ui/results/DLDForm.h"
#include "generator-ui/sensors/DeviceChoices.h"
#include "generator-ui/sensors/SensorsScreen.h"
#include "generator-ui/shell/ImageComboBox.h"
#include "generator-ui/shell/InitGrids.h"
#include "generator-ui/shell/MenuArbitrator.h"
#include "generator-ui/shell/StepPanel.h"
#include "generator-ui/shell/WizardBar.h"
#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/generate/GeneratedFiles.h"
#include "model/generate/Kzbasic.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/measurements/SensorAdding.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/Kzscript.h"
#include "platform/FileWrites.h"
#include "platform/IniFile.h"
#include "tests/generator-ui/DialogAnswers.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/model/import/OldProgramWriter.h"

#include <QDeadlineTimer>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

class MainCommands : public MainFixture
{
protected:
    void SetUp() override
    {
        copyShipped({"QL7X.DLF", "QL5TD.DLF", "QL1.DLF", "default.plt", "table.plt"});
        create();
        answerMessages({});
    }

    TProgram &program() { return *main->Session().CurrentProgram; }
    bool modified() { return program().Modified; }

    // A new program of the model, saved nowhere yet.
    void newProgram(const QString &displayName = QStringLiteral("QL7X"))
    {
        chooseModel(displayName);
        ASSERT_TRUE(main->NewProgram());
        main->ShowSensorsPage();
    }

    // A voltage sensor of the shipped library, with the outputs it takes; the number added.
    static inline const QStringList voltsFiles = {"SEVOLT.KZS", "AVG.OUT", "SMP.OUT", "MAX.OUT"};
    int addVolts()
    {
        return SensorAdding::AddSensorFile(
            *main->Session().CurrentDatalogger, "SEVOLT.KZS", 1, QStringLiteral("Volts"))
            .added;
    }

    // Programs are saved where new ones are made.
    QString work(const QString &name) const { return main->Session().WorkingDirectory() + name; }

    // The file as it stands once the saves on their way are written.
    QByteArray read(const QString &path)
    {
        main->WaitForSaves();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Writes the program file edited to path and opens it: a file whose count is refused shows
    // one message, naming the file and the count, and opens nothing.
    void expectOpenOfEdited(const QString &path, const QByteArray &edited, int reps, bool opens)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(edited);
        file.close();
        answerMessages({});
        EXPECT_EQ(main->OpenProgramFile(path), opens);
        EXPECT_EQ(main->Session().IsProgramOpen(), opens);
        if (opens) {
            EXPECT_EQ(messages, QStringList());
            return;
        }
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("Error reading:  " + path + "\r\n"))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QStringLiteral(" repetition count %1,").arg(reps)))
            << messages[0].toStdString();
    }

    struct TRefusedSave
    {
        const char *name;
        QString refused;
        std::function<void()> save;
    };
    // The commands that save the program saved under the name, each to a file the disk will
    // refuse: Save As into another folder, Save and Finish.
    std::vector<TRefusedSave> refusedSaves(const QString &saved)
    {
        const QString other = work("Refused/") + QFileInfo(saved).fileName();
        EXPECT_TRUE(QDir().mkpath(QFileInfo(other).absolutePath()));
        return {{"Save As into another folder", other,
                    [this, other] {
                        answerFiles({other});
                        main->ItmSaveAs->trigger();
                    }},
            {"Save", saved, [this] { main->ItmSave->trigger(); }},
            {"Finish", saved, [this] { main->FinishStep(); }}};
    }
    // Every write into the file's folder fails, until the hook is taken away.
    static void refuseWritesBeside(const QString &file)
    {
        const QString folder = QFileInfo(file).absolutePath();
        FileWrites::RefusalHook = [folder](const QString &written) {
            return QFileInfo(written).absolutePath() == folder ? EACCES : 0;
        };
    }
};

TEST_F(MainCommands, NewGivesEachFamilyItsDefaultTablesUnmodified)
{
    const struct
    {
        const char *model;
        QStringList names;
        QStringList rates;
        QStringList units;
    } cases[] = {
        {"QL7X", {"101", "102"}, {"60", "1440"}, {"Minutes", "Minutes"}},
        {"QL5TD/QL5ZV", {"Table1", "Table2"}, {"3600", "86400"}, {"Seconds", "Seconds"}},
        {"QL1 Series", {"Table1", "Table2"}, {"60", "1440"}, {"Min", "Min"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        newProgram(QLatin1String(c.model));
        EXPECT_EQ(program().ArrayIDs, c.names);
        EXPECT_EQ(program().StorageRates, c.rates);
        EXPECT_EQ(program().StorageUnits, c.units);
        EXPECT_EQ(program().AdvancedOutputs.size(), 2u);
        EXPECT_FALSE(modified());
        EXPECT_TRUE(TMain::IsUntitled(program().Filename));
        EXPECT_EQ(main->CurrentPage(), TMain::SensorsPage);
        EXPECT_EQ(main->PageHistory(), QList<int>({0, 1}));
        EXPECT_TRUE(main->windowTitle().contains(QLatin1String(c.model)));
        EXPECT_EQ(main->Session().LastModel, QLatin1String(c.model));
        // Nothing to save: the next command asks nothing.
        answerMessages({});
        EXPECT_TRUE(main->CanCloseProgram());
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    }
    main->ShowDeviceCaption(nullptr);
    EXPECT_EQ(main->windowTitle().toStdString(),
        ("Brisklet for Orvane " + program().Filename + "          Scan Interval = 5.0000 Seconds")
            .toStdString());
    const std::vector<std::unique_ptr<TSensor>> &sensors
        = main->Session().CurrentDatalogger->Sensors;
    ASSERT_EQ(sensors.size(), 1u);
    EXPECT_TRUE(sensors[0]->IsDefaultOutputTable());
    EXPECT_EQ(program().TarbasicProgram.DataTables.back()->TableName, "Table2");
}

TEST_F(MainCommands, CancelledModelChoiceKeepsTheOpenProgram)
{
    newProgram();
    TProgram *before = main->Session().CurrentProgram;
    QTimer::singleShot(0, main->DeviceChoices, [this] { main->DeviceChoices->BtnCancel->click(); });
    EXPECT_FALSE(main->NewProgram());
    EXPECT_EQ(main->Session().CurrentProgram, before);
}

TEST_F(MainCommands, TheModelsLimitOfOutputTables)
{
    for (const auto &[model, limit] : {std::pair("QL1 Series", 4), std::pair("QL7X", 10)}) {
        SCOPED_TRACE(model);
        newProgram(QLatin1String(model));
        for (int table = 0; table < 12; ++table)
            main->AddOutputTable(QString::number(200 + table), "60", "Minutes");
        EXPECT_EQ(program().StorageRates.size(), limit);
        EXPECT_TRUE(modified());
    }
}

TEST_F(MainCommands, StepsAndTheirHistory)
{
    newProgram();
    TWizardBar *bar = main->PnlWizard;
    EXPECT_FALSE(bar->BtnNext->isEnabled());
    EXPECT_TRUE(bar->BtnPrevious->isEnabled());
    EXPECT_EQ(TMain::NextStep(0), 1);
    EXPECT_EQ(TMain::NextStep(1), 3);
    main->GoToPage(TMain::ResultsPage);
    EXPECT_EQ(main->PageHistory(), QList<int>({0, 1, 3}));
    EXPECT_EQ(bar->BtnHelp->text(), "Finish Help");
    bar->BtnPrevious->click();
    EXPECT_EQ(main->CurrentPage(), TMain::SensorsPage);
    bar->BtnPrevious->click();
    EXPECT_EQ(main->CurrentPage(), TMain::HomePage);
    EXPECT_EQ(main->PageHistory(), QList<int>({0}));
    EXPECT_EQ(bar->BtnHelp->text(), "New/Open Help");
    EXPECT_FALSE(bar->BtnPrevious->isEnabled());
    bar->BtnNext->click();
    EXPECT_EQ(main->CurrentPage(), TMain::SensorsPage);
    EXPECT_EQ(main->PageHistory(), QList<int>({0, 1}));

    // Finish saves (the untitled program through Save As) and shows the results page.
    answerFiles({work("Plant")});
    bar->BtnFinish->click();
    EXPECT_EQ(main->CurrentPage(), TMain::ResultsPage);
    EXPECT_EQ(main->PageHistory(), QList<int>({0, 1, 3}));
    EXPECT_TRUE(main->Generated());
    EXPECT_FALSE(bar->BtnFinish->isEnabled());
    EXPECT_EQ(program().Filename, work("Plant.kzw"));
    EXPECT_FALSE(read(work("Plant.kzw")).isEmpty());
    // A page move makes the program one to finish again.
    bar->BtnPrevious->click();
    EXPECT_TRUE(bar->BtnFinish->isEnabled());
}

TEST_F(MainCommands, SaveAsTakesOnlyKzwFilesAndAsksBeforeOverwriting)
{
    newProgram();
    const QString taken = work("Taken.KZW");
    QFile::copy(dir.file("bin/QL7X.DLF"), taken);
    const QByteArray before = read(taken);
    const struct
    {
        QStringList answers;
        QMessageBox::StandardButton overwrite;
        int result;
        const char *savedAs;
        const char *message;
    } cases[] = {
        // Written with the extension in lower case, as Open finds it.
        {{work("Plant.txt"), work("Plant")}, QMessageBox::Ok, TMessageBox::IDYES, "Plant.kzw",
            "Brisklet can only save programs with the extension KZW"},
        {{work("Other.kzw")}, QMessageBox::Ok, TMessageBox::IDYES, "Other.kzw", nullptr},
        {{taken}, QMessageBox::No, TMessageBox::IDNO, nullptr,
            "File %1 already exists.  Overwrite?"},
        {{taken}, QMessageBox::Cancel, TMessageBox::IDCANCEL, nullptr, "already exists"},
        // A name without extension stands for the program Open would find under it.
        {{work("Taken")}, QMessageBox::No, TMessageBox::IDNO, nullptr,
            "File %1 already exists.  Overwrite?"},
        {{}, QMessageBox::Ok, TMessageBox::IDCANCEL, nullptr, nullptr},
        {{taken}, QMessageBox::Yes, TMessageBox::IDYES, "Taken.KZW", "already exists"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answers.join(' ').toStdString());
        const QString name = program().Filename;
        answerFiles(c.answers);
        answerMessages({c.overwrite});
        EXPECT_EQ(main->SaveProgramAs(false), c.result);
        EXPECT_EQ(program().Filename, c.savedAs ? work(QLatin1String(c.savedAs)) : name);
        if (c.message) {
            ASSERT_TRUE(messages.value(0).contains(QString(c.message).arg(taken)))
                << messages.join('|').toStdString();
        } else {
            EXPECT_TRUE(messages.isEmpty());
        }
        if (!c.savedAs) {
            EXPECT_EQ(read(taken), before);
        }
    }
    EXPECT_NE(read(taken), before);
    // The file dialog began at the program's name in the working directory.
    EXPECT_EQ(fileRequests.last().folder, work("Other.kzw"));
}

TEST_F(MainCommands, AFailedSaveLosesNothing)
{
    newProgram();
    const QString path = work("Kept.KZW");
    answerFiles({path});
    ASSERT_EQ(main->SaveProgramAs(false), TMessageBox::IDYES);
    const QByteArray saved = read(path);
    main->AddOutputTable("Extra", "60", "Minutes");
    // A folder stands where the new file would be renamed to.
    ASSERT_TRUE(QDir().mkpath(work("Blocked.KZW/inside")));
    for (const QString &target : {work("Blocked.KZW"), dir.file("no/such/folder/P.KZW")}) {
        SCOPED_TRACE(target.toStdString());
        answerMessages({});
        // The writer fails aside: the window hears of it by itself, and the program is
        // modified again.
        EXPECT_TRUE(main->SaveProgram(target, false));
        EXPECT_TRUE(waitFor([&] { return !messages.isEmpty(); }));
        EXPECT_EQ(messages, QStringList({"Error saving:  " + target}));
        EXPECT_TRUE(modified());
    }
    // Save As gives back the name the program was saved under.
    answerFiles({work("Blocked.KZW")});
    answerMessages({QMessageBox::Yes});
    EXPECT_EQ(main->SaveProgramAs(false), TMessageBox::IDYES);
    main->WaitForSaves();
    EXPECT_EQ(messages.value(1), "Error saving:  " + work("Blocked.KZW"));
    EXPECT_EQ(program().Filename, path);
    EXPECT_TRUE(modified());
    // Yes to the unsaved-changes query with a save that fails keeps the program open.
    program().Filename = work("Blocked.KZW");
    answerMessages({QMessageBox::Yes});
    EXPECT_FALSE(main->CanCloseProgram());
    EXPECT_EQ(messages.value(1), "Error saving:  " + work("Blocked.KZW"));
    EXPECT_TRUE(main->Session().IsProgramOpen());
    EXPECT_EQ(read(path), saved);
}

TEST_F(MainCommands, TheUnsavedChangesQuery)
{
    const struct
    {
        QMessageBox::StandardButton answer;
        bool mayClose;
        bool stillModified;
    } cases[] = {
        {QMessageBox::Cancel, false, true},
        {QMessageBox::No, true, true},
        {QMessageBox::Yes, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        newProgram();
        answerFiles({work("Query.KZW")});
        QFile::remove(work("Query.KZW"));
        main->AddOutputTable("Extra", "60", "Minutes");
        answerMessages({c.answer});
        const QString name = program().Filename;
        EXPECT_EQ(main->CanCloseProgram(), c.mayClose);
        EXPECT_EQ(messages.value(0), name + " has been changed. Save?")
            << messages.join('|').toStdString();
        EXPECT_EQ(modified(), c.stillModified);
    }
    // A saved program is saved under its own name without a dialog.
    main->AddOutputTable("Extra", "60", "Minutes");
    answerFiles({});
    answerMessages({QMessageBox::Yes});
    EXPECT_TRUE(main->CanCloseProgram());
    EXPECT_TRUE(fileRequests.isEmpty());
    EXPECT_FALSE(modified());
}

// The main application sends the program generated beside the program file: Yes to the
// unsaved-changes query of a close generates the saved program there, so the files beside it are
// those the saved program generates.
TEST_F(MainCommands, YesOnCloseLeavesNoStaleGeneratedProgram)
{
    copyShipped(voltsFiles);
    newProgram("QL5TD/QL5ZV");
    ASSERT_EQ(addVolts(), 1);
    const QString saved = work("Field.KZW");
    answerFiles({saved});
    answerMessages({QMessageBox::No});
    main->ItmSaveAs->trigger();
    ASSERT_TRUE(main->DLDForm->ltbResults->getText().contains("Successfully Generated"));
    // The datalogger program and its summary, but for the time the summary was made at.
    const QString dataloggerProgram
        = GeneratedFiles::ProgramFile(saved, main->Session().CurrentDatalogger);
    const auto readGenerated = [&] {
        const QList<QByteArray> summary = read(GeneratedFiles::SummaryFile(saved)).split('\n');
        return read(dataloggerProgram) + "\n" + summary.mid(2).join('\n');
    };
    const QByteArray before = readGenerated();
    ASSERT_EQ(addVolts(), 1);

    answerMessages({QMessageBox::Yes, QMessageBox::No});
    main->ItmClose->trigger();
    ASSERT_FALSE(main->Session().IsProgramOpen());
    EXPECT_EQ(messages.value(0), saved + " has been changed. Save?");
    const QByteArray atClose = readGenerated();
    EXPECT_NE(atClose.toStdString(), before.toStdString());

    // What the saved program generates.
    ASSERT_TRUE(main->OpenProgramFile(saved));
    answerMessages({QMessageBox::No});
    main->ItmSave->trigger();
    ASSERT_TRUE(main->DLDForm->ltbResults->getText().contains("Successfully Generated"));
    EXPECT_EQ(atClose.toStdString(), readGenerated().toStdString());
}

TEST_F(MainCommands, OpenSaveCloseAndOpenAgain)
{
    newProgram("QL5TD/QL5ZV");
    main->AddOutputTable("Hourly", "3600", "Seconds");
    program().PassWords.Lock_1 = "1234";
    answerFiles({work("Round.KZW")});
    ASSERT_EQ(main->SaveProgramAs(false), TMessageBox::IDYES);
    const QByteArray saved = read(work("Round.KZW"));
    main->ItmClose->trigger();
    EXPECT_FALSE(main->Session().IsProgramOpen());
    EXPECT_EQ(main->CurrentPage(), TMain::HomePage);
    EXPECT_EQ(main->windowTitle(), "Brisklet for Orvane");

    // The name without extension opens the ".KZW" file.
    answerFiles({work("Round")});
    main->ItmOpen->trigger();
    ASSERT_TRUE(main->Session().IsProgramOpen());
    EXPECT_EQ(main->CurrentPage(), TMain::SensorsPage);
    EXPECT_EQ(program().Filename, work("Round.KZW"));
    EXPECT_FALSE(modified());
    EXPECT_EQ(program().ArrayIDs, QStringList({"Table1", "Table2", "Hourly"}));
    EXPECT_EQ(program().PassWords.Lock_1, "1234");
    EXPECT_EQ(main->Session().MruList().value(0), work("Round.KZW"));
    EXPECT_EQ(fileRequests.last().folder, main->Session().WorkingDirectory());
    // Saved again unchanged, the file is the same but for the program's state of then.
    answerMessages({});
    main->ItmSave->trigger();
    EXPECT_EQ(read(work("Round.KZW")).toStdString(),
        QByteArray(saved).replace("<Modified>True<", "<Modified>False<").toStdString());
    EXPECT_EQ(main->CurrentPage(), TMain::ResultsPage);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(MainCommands, TheModelStaysInTheTitleWhileAProgramIsOpen)
{
    newProgram("QL1 Series");
    const struct
    {
        const char *step;
        std::function<void()> take;
    } steps[] = {
        {"new", [] {}},
        {"results page", [&] { main->ShowPage(TMain::ResultsPage); }},
        {"saved",
            [&] {
                answerFiles({work("Titled.KZW")});
                ASSERT_EQ(main->SaveProgramAs(false), TMessageBox::IDYES);
            }},
        {"scan interval refreshed", [&] { main->RefreshCaption(); }},
        {"reopened",
            [&] {
                main->ItmClose->trigger();
                answerFiles({work("Titled.KZW")});
                main->ItmOpen->trigger();
            }},
        {"results page again", [&] { main->ShowPage(TMain::ResultsPage); }},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        step.take();
        ASSERT_TRUE(main->Session().IsProgramOpen());
        EXPECT_TRUE(main->windowTitle().startsWith("Brisklet for Orvane (QL1 Series) "))
            << main->windowTitle().toStdString();
    }
}

TEST_F(MainCommands, TheRecentlyUsedListKeepsFourAndAsksForMissingFiles)
{
    newProgram();
    QStringList files;
    for (int n = 1; n <= 5; ++n) {
        files << work(QStringLiteral("P%1.KZW").arg(n));
        answerFiles({files.last()});
        ASSERT_EQ(main->SaveProgramAs(false), TMessageBox::IDYES);
    }
    EXPECT_EQ(main->Session().MruList(), QStringList({files[4], files[3], files[2], files[1]}));
    ASSERT_EQ(main->MruActions().size(), 4);
    main->MruActions()[2]->trigger();
    ASSERT_TRUE(waitFor([&] { return program().Filename == files[2]; }));
    EXPECT_EQ(main->CurrentPage(), TMain::SensorsPage);
    EXPECT_EQ(main->Session().MruList().value(0), files[2]);

    // A file deleted since asks whether to create it; No goes back to the first step.
    QFile::remove(files[1]);
    answerMessages({QMessageBox::No});
    main->MruListClick(files[1]);
    EXPECT_EQ(messages, QStringList({files[1] + " not found.  Create it?"}));
    EXPECT_EQ(main->CurrentPage(), TMain::HomePage);
    // Yes makes a new program of that name.
    answerMessages({QMessageBox::Yes});
    chooseModel("QL7X");
    main->MruListClick(files[1]);
    ASSERT_TRUE(main->Session().IsProgramOpen());
    EXPECT_EQ(program().Filename, work("P2.KZW"));
    EXPECT_EQ(main->CurrentPage(), TMain::SensorsPage);
}

// A missing file of the recently used list that the user does not create opens nothing, and so
// closes nothing either: the program that was open stays open and is shown as open, and its
// changes stay to be saved, by Finish or by the next close.
TEST_F(MainCommands, AFailedOpenFromTheRecentlyUsedListLeavesTheProgramShownOpen)
{
    newProgram();
    const QString kept = work("Kept.KZW");
    const QString gone = work("Gone.KZW");
    for (const QString &file : {gone, kept}) {
        answerFiles({file});
        ASSERT_EQ(main->SaveProgramAs(false), TMessageBox::IDYES);
    }
    main->WaitForSaves();
    ASSERT_TRUE(QFile::remove(gone));
    main->ShowSensorsPage();
    main->AddOutputTable("Changed", "60", "Minutes");
    // The colour a step label's text is drawn in.
    const auto drawnIn = [this](int page) {
        const TStepLabel &label = *main->PnlLeft->StepLabel(page);
        return label.palette()
            .color(
                label.isEnabled() ? QPalette::Active : QPalette::Disabled, label.foregroundRole())
            .name()
            .toStdString();
    };
    const std::string text
        = main->palette().color(QPalette::Active, QPalette::WindowText).name().toStdString();

    answerMessages({QMessageBox::No, QMessageBox::No});
    main->MruListClick(gone);
    EXPECT_EQ(messages,
        QStringList({kept + " has been changed. Save?", gone + " not found.  Create it?"}));
    ASSERT_TRUE(main->Session().IsProgramOpen());
    EXPECT_TRUE(modified());
    EXPECT_EQ(main->CurrentPage(), TMain::HomePage);
    EXPECT_TRUE(main->windowTitle().contains(kept)) << main->windowTitle().toStdString();
    for (int page = TMain::HomePage; page <= TMain::TextPage; ++page)
        EXPECT_EQ(drawnIn(page), text) << "step label of page " << page;
    EXPECT_TRUE(main->PnlWizard->BtnNext->isEnabled());
    EXPECT_TRUE(main->PnlWizard->BtnFinish->isEnabled());

    answerMessages({QMessageBox::No});
    main->PnlWizard->BtnFinish->click();
    EXPECT_EQ(main->CurrentPage(), TMain::ResultsPage);
    EXPECT_FALSE(modified());
    EXPECT_TRUE(read(kept).contains("<string>Changed</string>"));

    // The steps of no program are greyed.
    main->ItmClose->trigger();
    ASSERT_FALSE(main->Session().IsProgramOpen());
    for (int page = TMain::SensorsPage; page <= TMain::TextPage; ++page)
        EXPECT_NE(drawnIn(page), text) << "step label of page " << page;
}

TEST_F(MainCommands, FilesThatCannotBeOpened)
{
    newProgram();
    answerFiles({work("Good.KZW")});
    ASSERT_EQ(main->SaveProgramAs(false), TMessageBox::IDYES);
    QByteArray newer = read(work("Good.KZW"));
    newer.replace("version=\"2.6\"", "version=\"2.7\"");
    const QString newerPath = work("newer.kzw");
    QFile newerFile(newerPath);
    ASSERT_TRUE(newerFile.open(QIODevice::WriteOnly));
    newerFile.write(newer);
    newerFile.close();
    QFile old(work("Old.KZW"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray("\x06TKzProgram\x00\x01", 13));
    old.close();
    QFile cut(work("Cut.KZW"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(read(work("Good.KZW")).left(300));
    cut.close();
    QFile empty(work("Empty.KZW"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    const struct
    {
        QString path;
        QString message;
    } cases[] = {
        {work("Old.KZW"),
            "Error reading:  " + work("Old.KZW") + "\r\nA record does not begin with \"TPF0\""},
        {work("Cut.KZW"), "Error reading:  " + work("Cut.KZW") + "\r\nThe file is damaged at line"},
        {work("Empty.KZW"), "Error reading:  " + work("Empty.KZW") + "\r\nThe file is empty."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        answerMessages({});
        EXPECT_FALSE(main->OpenProgramFile(c.path));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(c.message)) << messages[0].toStdString();
        EXPECT_FALSE(main->Session().IsProgramOpen());
    }
    QString shown;
    QTimer::singleShot(0, main->NoOpen, [&] {
        shown = main->NoOpen->FeedBack()->toPlainText();
        main->NoOpen->OKBtn->click();
    });
    EXPECT_FALSE(main->OpenProgramFile(newerPath));
    EXPECT_TRUE(shown.startsWith("NEWER.KZW was created with version 2.7 of Brisklet for Orvane."))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("Unable to open NEWER.KZW."));
    EXPECT_FALSE(main->Session().IsProgramOpen());
}

// What the generator saves of a converted older program it opens again, a group stored with a
// count its sensors do not make up included: the conversion gives it theirs and says so.
TEST_F(MainCommands, AnOlderProgramOpensConvertedAndSavesAsXml)
{
    const struct
    {
        int reps;
        QStringList shown;
    } cases[] = {
        {1, {}},
        {3,
            {"Repetition counts of the older program file are changed to the sensors their "
             "groups hold:\r\nThe sensor \"TempProbe\" has the repetition count 3, but the "
             "QL7X holds 1 of its group. It now counts 1."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reps);
        TOldProgramSample sample;
        sample.devices = 1;
        sample.firstSensorReps = c.reps;
        const QString path = work("Older.KZW");
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(sample.Bytes());
        old.close();

        messages.clear();
        ASSERT_TRUE(main->OpenProgramFile(path));
        EXPECT_EQ(messages, c.shown);
        EXPECT_FALSE(modified());
        EXPECT_EQ(program().Filename, path);
        const TDatalogger &datalogger = *main->Session().CurrentDatalogger;
        EXPECT_EQ(datalogger.Name, "QL7X");
        EXPECT_EQ(datalogger.Multiplexers.size(), 1u);
        EXPECT_EQ(datalogger.Sensors[0]->Outputs.size(), 2u);

        ASSERT_TRUE(main->SaveProgram(path, false));
        EXPECT_TRUE(read(path).startsWith("<?xml"));
        main->CloseProgram();
        messages.clear();
        ASSERT_TRUE(main->OpenProgramFile(path)) << messages.join('|').toStdString();
        EXPECT_EQ(main->Session().CurrentDatalogger->Multiplexers.size(), 1u);
        main->CloseProgram();
    }
}

TEST_F(MainCommands, AnOlderProgramShowsItsModelAtOnceAndSavesIt)
{
    const QString path = work("Older.KZW");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(TOldProgramSample().Bytes());
    old.close();
    answerFiles({path});
    main->ItmOpen->trigger();
    ASSERT_TRUE(main->Session().IsProgramOpen()) << messages.join('|').toStdString();
    EXPECT_TRUE(main->windowTitle().startsWith("Brisklet for Orvane (QL7X) " + path))
        << main->windowTitle().toStdString();
    const TSensorsScreen &page = *main->SensorsScreen;
    ASSERT_EQ(main->CurrentPage(), TMain::SensorsPage);
    ASSERT_GE(page.OutLineNoteBook->count(), 1);
    EXPECT_EQ(page.OutLineNoteBook->tabText(0), "QL7X");
    ASSERT_TRUE(waitFor([&] { return !page.TreeBuildPending(); }));
    ASSERT_NE(page.AvailableSensors->topLevelItem(0), nullptr);
    EXPECT_EQ(page.AvailableSensors->topLevelItem(0)->text(0), "QL7X");

    ASSERT_TRUE(main->SaveProgram(path, false));
    QDomDocument saved;
    ASSERT_TRUE(saved.setContent(read(path)));
    const QDomElement datalogger = saved.documentElement().firstChildElement("datalogger");
    EXPECT_EQ(datalogger.firstChildElement("DisplayName").text(), "QL7X");
    EXPECT_EQ(datalogger.firstChildElement("HighResolutionLabel").text(), "High Resolution");
    EXPECT_EQ(datalogger.firstChildElement("LowResolutionLabel").text(), "Low Resolution");
}

TEST_F(MainCommands, ASaveOnItsWayIsOnDiskBeforeTheFileIsReadOrTheWindowCloses)
{
    newProgram();
    const QString path = work("Pending.KZW");
    answerFiles({path});
    ASSERT_EQ(main->SaveProgramAs(false), TMessageBox::IDYES);
    // Saved and opened at once: the program read is the one just saved.
    main->AddOutputTable("Fresh", "60", "Minutes");
    ASSERT_TRUE(main->SaveProgram(path, false));
    ASSERT_TRUE(main->OpenProgramFile(path)) << messages.join('|').toStdString();
    EXPECT_TRUE(program().ArrayIDs.contains("Fresh"));
    // Saved and the window closed at once: the file is there whole.
    main->AddOutputTable("Last", "60", "Minutes");
    ASSERT_TRUE(main->SaveProgram(path, false));
    EXPECT_TRUE(main->close());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(&file));
    EXPECT_TRUE(document.toString().contains("Last"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// Closing the window (Alt+F4) while a name typed in the sensors grid is not yet taken: the name
// is the program's before the close asks about the program's changes, so Cancel keeps it.
TEST_F(MainCommands, ANameTypedInTheGridIsTakenBeforeTheCloseAsks)
{
    copyShipped(voltsFiles);
    newProgram();
    ASSERT_EQ(addVolts(), 1);
    answerFiles({work("Typed.KZW")});
    ASSERT_EQ(main->SaveProgramAs(false), TMessageBox::IDYES);
    // Long saved, as a user's program is by the time of the close.
    main->WaitForSaves();
    ASSERT_FALSE(modified());
    main->show();
    main->ShowSensorsPage();
    TSensorsScreen &page = *main->SensorsScreen;
    QApplication::setActiveWindow(main.get());
    page.SourceGrid->setFocus();
    // The first row is the default output table's.
    page.SourceGrid->setCurrentCell(1, 1);
    ASSERT_TRUE(page.EditMeasurement->isVisible());
    page.EditMeasurement->setFocus();
    page.EditMeasurement->selectAll();
    QTest::keyClicks(page.EditMeasurement, "Battery");
    const auto *name = kzInitGrids::ObjectAs<TAttribute>(page.SourceGrid, 1, 1);
    ASSERT_NE(name, nullptr);

    answerMessages({QMessageBox::Cancel});
    EXPECT_FALSE(main->close());
    EXPECT_EQ(messages, QStringList {work("Typed.KZW") + " has been changed. Save?"});
    EXPECT_EQ(name->GetValue(), "Battery");
    EXPECT_TRUE(modified());
    EXPECT_TRUE(main->isVisible());
}

// A disk that takes its time over the save: the open that follows waits for it with the window
// live, and reads the program as saved.
TEST_F(MainCommands, AnOpenWaitsForASlowSaveWithTheWindowLive)
{
    newProgram();
    const QString path = work("Slow.KZW");
    answerFiles({path});
    ASSERT_EQ(main->SaveProgramAs(false), TMessageBox::IDYES);
    main->WaitForSaves();
    // The disk holds the program's write until the window has served a timer; a window held up
    // by the wait never does, and the write goes on after a few seconds.
    std::atomic<bool> served = false;
    std::atomic<bool> heldUntilServed = false;
    FileWrites::RefusalHook = [&](const QString &written) {
        if (written != path)
            return 0;
        const QDeadlineTimer giveUp(5000);
        while (!served && !giveUp.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        heldUntilServed = served.load();
        return 0;
    };
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { served = true; });
    tick.start(10);
    main->AddOutputTable("Fresh", "60", "Minutes");
    ASSERT_TRUE(main->SaveProgram(path, false));
    const bool opened = main->OpenProgramFile(path);
    FileWrites::RefusalHook = nullptr;
    ASSERT_TRUE(opened) << messages.join('|').toStdString();
    EXPECT_TRUE(heldUntilServed);
    EXPECT_TRUE(program().ArrayIDs.contains("Fresh"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A model whose definition offers an "Integration" menu.
class IntegrationMenus : public MainCommands
{
protected:
    void SetUp() override
    {
        MainCommands::SetUp();
        QFile definition(dir.file("bin/QL7X.DLF"));
        ASSERT_TRUE(definition.open(QIODevice::Append));
        definition.write("\r\n[MENU]\r\nIntegration=Network Integration,512,Modbus Master,modbus|"
                         "&None,none|Packet Router,router\r\n");
    }

    QMenu *menu() const { return main->IntegrationMenus().value(0); }
    QStringList marks() const
    {
        QStringList shown;
        for (QAction *item : menu()->actions())
            shown << item->text() + (item->isChecked() ? "*" : "");
        return shown;
    }
};

TEST_F(IntegrationMenus, TheDefaultOrTheStoredChoiceIsMarkedAndAChoiceIsStored)
{
    // With no stored choice the user is asked, the default offered.
    WhenShown asked(
        main->MenuArbitrator, [this](QWidget *) { main->MenuArbitrator->OKBtn->click(); });
    newProgram();
    EXPECT_TRUE(asked.Shown());
    ASSERT_EQ(main->IntegrationMenus().size(), 1);
    EXPECT_EQ(menu()->title(), "Network Integration");
    EXPECT_EQ(menu()->objectName(), "Integration");
    EXPECT_EQ(marks(), QStringList({"Modbus Master", "None*", "Packet Router"}));
    EXPECT_EQ(menu()->actions()[2]->objectName(), "_router");
    EXPECT_EQ(main->Session().IntegrationKey, "none");
    TIniFile settings(iniFile());
    EXPECT_EQ(settings.readString("QL7X", "Integration"), "None");

    main->IntegrationItemClick(menu()->actions()[2]);
    EXPECT_EQ(marks(), QStringList({"Modbus Master", "None", "Packet Router*"}));
    EXPECT_EQ(main->Session().IntegrationChoice, "Packet Router");
    EXPECT_EQ(main->Session().IntegrationKey, "router");
    EXPECT_EQ(TIniFile(iniFile()).readString("QL7X", "Integration"), "Packet Router");

    // A stored choice that is one of the entries is kept and marked.
    newProgram();
    EXPECT_EQ(main->Session().IntegrationChoice, "Packet Router");
    EXPECT_EQ(main->Session().IntegrationKey, "router");
    EXPECT_EQ(main->IntegrationMenus().size(), 1);
    main->ItmClose->trigger();
    EXPECT_TRUE(main->IntegrationMenus().isEmpty());
}

TEST_F(MainCommands, AQL1ProgramTakesAndKeepsTheChosenPrecompiler)
{
    newProgram(QStringLiteral("QL1 Series"));
    const QString shipped = main->Session().CurrentDatalogger->TarbasicPreComp;
    EXPECT_FALSE(shipped.isEmpty());
    main->Session().CurrentDatalogger->TarbasicPreComp = QStringLiteral("ql1comp2");
    main->CloseProgram();
    EXPECT_EQ(kzbasic::LoadPrecompilerChoice(), "ql1comp2");
    newProgram(QStringLiteral("QL1 Series"));
    EXPECT_EQ(main->Session().CurrentDatalogger->TarbasicPreComp, "ql1comp2");
    // Other models neither take nor store it.
    main->CloseProgram();
    newProgram(QStringLiteral("QL7X"));
    EXPECT_NE(main->Session().CurrentDatalogger->TarbasicPreComp, "ql1comp2");
}

// A name typed without an extension opens its program whichever letter case the program's
// extension has: the one the generator writes, or one an older copy or another system gave it.
TEST_F(MainCommands, TheOpenDialogOpensANameTypedWithoutKzw)
{
    for (const QString saved : {"wx7x.kzw", "wx5.KZW"}) {
        SCOPED_TRACE(saved.toStdString());
        const QString typed = QFileInfo(saved).completeBaseName();
        newProgram();
        answerFiles({work(saved)});
        ASSERT_EQ(main->SaveProgramAs(false), TMessageBox::IDYES);
        main->WaitForSaves();
        main->ItmClose->trigger();
        ASSERT_FALSE(main->Session().IsProgramOpen());

        // The real dialog, as the user meets it: the bare name typed, then Enter. A name it
        // refuses shows its own box, whose text is kept and which is closed with the dialog.
        TCommonDialogs::FileAnswerHook = nullptr;
        QString shown;
        QString refused;
        whenShown<QFileDialog>([&shown, &refused, typed] {
            auto *dialog = static_cast<QFileDialog *>(QApplication::activeModalWidget());
            shown = dialog->windowTitle();
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            QTimer::singleShot(0, dialog, [dialog, &refused] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (box && box->parent() == dialog) {
                    refused = box->text();
                    box->reject();
                }
            });
            name->setFocus();
            QTest::keyClicks(name, typed);
            QTest::keyClick(name, Qt::Key_Return);
            if (dialog->isVisible())
                dialog->reject();
        });
        main->ItmOpen->trigger();
        EXPECT_EQ(shown, "Open Brisklet Program");
        EXPECT_EQ(refused.toStdString(), "");
        ASSERT_TRUE(main->Session().IsProgramOpen()) << messages.join('|').toStdString();
        EXPECT_EQ(program().Filename, work(saved));
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        main->ItmClose->trigger();

        // The name without extension from a recorded answer, as from the command line.
        answerFiles({work(typed)});
        main->ItmOpen->trigger();
        ASSERT_TRUE(main->Session().IsProgramOpen()) << messages.join('|').toStdString();
        EXPECT_EQ(program().Filename, work(saved));
        main->ItmClose->trigger();
    }
}

// A save the disk refuses generates nothing, so the program's last generated files stay as they
// were, whichever name the save was for. The boxes shown meanwhile run the event loop as a shown
// box does, until the writer has told how the save went.
TEST_F(MainCommands, ASaveTheDiskRefusesGeneratesNothingAndDeletesNothing)
{
    copyShipped({"SEVOLT.KZS", "AVG.OUT", "SMP.OUT", "MAX.OUT"});
    // A table-based model: its generation writes a summary beside the program.
    newProgram("QL5TD/QL5ZV");
    ASSERT_TRUE(Kzscript::AddSensor(*main->Session().CurrentDatalogger, "SEVOLT.KZS"));
    const QString saved = work("Field.KZW");
    answerFiles({saved});
    answerMessages({QMessageBox::No});
    main->ItmSaveAs->trigger();
    ASSERT_TRUE(main->DLDForm->ltbResults->getText().contains("Successfully Generated"));
    QFile labels(work("Field.FSL"));
    ASSERT_TRUE(labels.open(QIODevice::WriteOnly));
    labels.write("labels");
    labels.close();
    std::map<QString, QByteArray> before;
    for (const QString &kept : {saved, work("Field.DLD"), work("Field.DEF"), work("Field.FSL")}) {
        before[kept] = read(kept);
        ASSERT_FALSE(before[kept].isEmpty()) << kept.toStdString();
    }
    for (const TRefusedSave &c : refusedSaves(saved)) {
        SCOPED_TRACE(c.name);
        refuseWritesBeside(c.refused);
        program().Modified = false;
        messages.clear();
        TMessageBox::AnswerHook = [this](const TMessageBox::Request &request) {
            messages << request.text;
            EXPECT_TRUE(waitFor([this] { return modified(); }));
            return QMessageBox::Ok;
        };
        c.save();
        main->WaitForSaves();
        FileWrites::RefusalHook = nullptr;

        EXPECT_EQ(
            messages.join(" | ").toStdString(), ("Error saving:  " + c.refused).toStdString());
        const QString results = main->DLDForm->ltbResults->getText();
        EXPECT_FALSE(results.contains("compile", Qt::CaseInsensitive)) << results.toStdString();
        EXPECT_FALSE(main->Generated());
        for (const auto &[file, bytes] : before)
            EXPECT_TRUE(read(file) == bytes) << file.toStdString() << " changed";
        EXPECT_EQ(program().Filename, saved);
        EXPECT_TRUE(modified());
    }
}

// The save shows the results page; while its error box is up the page says nothing of an earlier
// run that saved and generated the program.
TEST_F(MainCommands, AFailedSaveShowsNoEarlierSuccessBehindItsMessage)
{
    copyShipped({"SEVOLT.KZS", "AVG.OUT", "SMP.OUT", "MAX.OUT"});
    newProgram();
    ASSERT_TRUE(Kzscript::AddSensor(*main->Session().CurrentDatalogger, "SEVOLT.KZS"));
    const QString saved = work("Field.KZW");
    answerFiles({saved});
    answerMessages({QMessageBox::No});
    main->ItmSaveAs->trigger();
    main->WaitForSaves();
    for (const TRefusedSave &c : refusedSaves(saved)) {
        SCOPED_TRACE(c.name);
        answerMessages({QMessageBox::No});
        main->ItmSave->trigger();
        main->WaitForSaves();
        ASSERT_TRUE(main->DLDForm->ltbResults->getText().contains("Successfully Generated"));
        refuseWritesBeside(c.refused);
        QStringList behindTheBox;
        TMessageBox::AnswerHook = [&](const TMessageBox::Request &request) {
            behindTheBox << request.text + " over: " + main->DLDForm->ltbResults->getText();
            return QMessageBox::Ok;
        };
        c.save();
        main->WaitForSaves();
        ASSERT_TRUE(waitFor([&] { return !behindTheBox.isEmpty(); }));
        FileWrites::RefusalHook = nullptr;
        EXPECT_EQ(behindTheBox.join(" | ").toStdString(),
            ("Error saving:  " + c.refused + " over: ").toStdString());
    }
}

TEST_F(MainCommands, OpeningAnotherProgramClearsTheResults)
{
    copyShipped({"SEVOLT.KZS", "AVG.OUT", "SMP.OUT", "MAX.OUT"});
    newProgram();
    const QString other = work("Other.KZW");
    answerFiles({other});
    ASSERT_EQ(main->SaveProgramAs(false), TMessageBox::IDYES);
    ASSERT_TRUE(Kzscript::AddSensor(*main->Session().CurrentDatalogger, "SEVOLT.KZS"));
    answerFiles({work("Field.KZW")});
    answerMessages({QMessageBox::No});
    main->ItmSaveAs->trigger();
    main->WaitForSaves();
    ASSERT_TRUE(main->DLDForm->ltbResults->getText().contains("Successfully Generated"));

    ASSERT_TRUE(main->OpenProgramFile(other)) << messages.join('|').toStdString();
    EXPECT_EQ(main->DLDForm->ltbResults->getText().toStdString(), "");
}

// A group's first sensor measures the whole group by its repetition count, and the generator
// writes the count of the sensors it added, so any other count is a hand edit, refused at Open
// with the file and the count: 4 would store the rain gauge's input location as a fourth
// temperature, 8 would put eight probes on one excitation terminal, 9 and 40 reach beyond the
// datalogger's inputs, and 2 leaves the third probe unmeasured.
TEST_F(MainCommands, ARepetitionCountOtherThanItsGroupsSensorsIsRefusedAtOpen)
{
    copyShipped(
        {"THERMPRB.KZS", "RAINGAGE.KZS", "AVG.OUT", "SMP.OUT", "MAX.OUT", "MIN.OUT", "TOT.OUT"});
    newProgram();
    TDatalogger &logger = *main->Session().CurrentDatalogger;
    ASSERT_EQ(SensorAdding::AddSensorFile(logger, "THERMPRB.KZS", 3, "Probe").added, 3);
    ASSERT_EQ(SensorAdding::AddSensorFile(logger, "RAINGAGE.KZS", 1, "Gauge").added, 1);
    const QString stored = work("Probes.KZW");
    answerFiles({stored});
    ASSERT_EQ(main->SaveProgramAs(false), TMessageBox::IDYES);
    const QByteArray bytes = read(stored);
    ASSERT_EQ(bytes.count("<Reps>3</Reps>"), 1);

    const struct
    {
        int reps;
        bool opens;
    } cases[] = {{3, true}, {2, false}, {4, false}, {8, false}, {9, false}, {40, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reps);
        const QByteArray reps = QByteArray::number(c.reps);
        expectOpenOfEdited(work("Edited" + reps + ".KZW"),
            QByteArray(bytes).replace("<Reps>3</Reps>", "<Reps>" + reps + "</Reps>"), c.reps,
            c.opens);
    }
}

// Two groups of one file, one after the other: each counts its own sensors only, so both open
// as saved, and a count edited by hand in either is refused at Open, naming the file and the
// count, also where the repetitions it adds would reach only free inputs (the second group's 4).
TEST_F(MainCommands, ARepetitionCountBeyondTheInputsTheOtherSensorsLeaveIsRefusedAtOpen)
{
    copyShipped({"THERMPRB.KZS", "AVG.OUT", "SMP.OUT", "MAX.OUT", "MIN.OUT"});
    newProgram();
    for (const char *name : {"Upper", "Lower"}) {
        ASSERT_EQ(SensorAdding::AddSensorFile(
                      *main->Session().CurrentDatalogger, "THERMPRB.KZS", 3, QLatin1String(name))
                      .added,
            3);
    }
    const QString stored = work("TwoGroups.KZW");
    answerFiles({stored});
    ASSERT_EQ(main->SaveProgramAs(false), TMessageBox::IDYES);
    const QByteArray bytes = read(stored);
    const QByteArray three = "<Reps>3</Reps>";
    const qsizetype upper = bytes.indexOf(three);
    const qsizetype lower = bytes.indexOf(three, upper + 1);
    ASSERT_GE(upper, 0);
    ASSERT_GT(lower, upper);

    const struct
    {
        const char *group;
        qsizetype at;
        int reps;
        bool opens;
    } cases[] = {{"Upper", upper, 3, true}, {"Upper", upper, 4, false}, {"Upper", upper, 5, false},
        {"Lower", lower, 4, false}};
    for (const auto &c : cases) {
        const QString path
            = work(QStringLiteral("%1%2.KZW").arg(QLatin1String(c.group)).arg(c.reps));
        SCOPED_TRACE(path.toStdString());
        expectOpenOfEdited(path,
            QByteArray(bytes).replace(
                c.at, three.size(), "<Reps>" + QByteArray::number(c.reps) + "</Reps>"),
            c.reps, c.opens);
    }
}

TEST_F(MainCommands, TheProgramMenuOfTheModularDataloggerHoldsItsModelsMenus)
{
    // The window lists the models it finds as it starts.
    main.reset();
    copyShipped({"QL95X.DLF", "QL8463.CRD"});
    create();
    ASSERT_TRUE(newModularProgram(QStringLiteral("Modular.KZW")));
    QStringList shown;
    for (QAction *item : main->MnuProgram->actions()) {
        if (item->isVisible())
            shown << item->text();
    }
    EXPECT_EQ(shown, QStringList({"Network Integration", "Sensor Families"}));
    // Its key opens it, nothing else's.
    main->show();
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(waitFor([&] { return main->isActiveWindow(); }));
    const QKeySequence key = QKeySequence::mnemonic(main->MnuProgram->title());
    ASSERT_FALSE(key.isEmpty());
    for (QPushButton *button : main->findChildren<QPushButton *>())
        EXPECT_NE(QKeySequence::mnemonic(button->text()), key) << button->text().toStdString();
    QTest::keyClick(main.get(), key[0].key(), Qt::AltModifier);
    EXPECT_TRUE(waitFor([&] { return main->MnuProgram->isVisible(); }));
    main->MnuProgram->close();
}

// Each Alt key of the window reaches one thing: on every page, the menu bar's menus and the
// buttons and tabs shown beside them have keys of their own, and so do the items of each menu.
TEST_F(MainCommands, NoTwoCommandsOfTheWindowShareAKey)
{
    main.reset();
    copyShipped({"QL95X.DLF", "QL8463.CRD"});
    create();
    ASSERT_TRUE(newModularProgram(QStringLiteral("Modular.KZW")));
    main->ShowSensorsPage();
    main->show();
    // Who holds each key, in a list of the texts that have one.
    using TKeyHolders = std::map<QKeySequence, QStringList>;
    const auto hold = [](TKeyHolders &holders, const QString &text) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            holders[key] << text;
    };
    const auto expectOneEach = [](const TKeyHolders &holders, const QString &where) {
        for (const auto &[key, texts] : holders)
            EXPECT_EQ(texts.size(), 1)
                << where.toStdString() << ": " << key.toString().toStdString() << " for "
                << texts.join(", ").toStdString();
    };

    std::function<void(QMenu *)> checkMenu = [&](QMenu *menu) {
        TKeyHolders items;
        for (QAction *item : menu->actions()) {
            if (!item->isVisible())
                continue;
            hold(items, item->text());
            if (item->menu())
                checkMenu(item->menu());
        }
        expectOneEach(items, menu->title());
    };
    for (QMenu *menu : {main->MnuFile, main->MnuProgram, main->MnuTools, main->MnuHelp})
        checkMenu(menu);

    for (int page = TMain::HomePage; page <= TMain::MathPage; ++page) {
        main->ShowPage(page);
        TKeyHolders window;
        for (QAction *menu : main->MainMenu->actions()) {
            if (menu->isVisible())
                hold(window, menu->text());
        }
        for (QAbstractButton *button : main->findChildren<QAbstractButton *>()) {
            if (button->window() == main.get() && button->isVisibleTo(main.get()))
                hold(window, button->text());
        }
        for (QTabBar *tabs : main->findChildren<QTabBar *>()) {
            if (tabs->window() != main.get() || !tabs->isVisibleTo(main.get()))
                continue;
            for (int tab = 0; tab < tabs->count(); ++tab)
                hold(window, tabs->tabText(tab));
        }
        ASSERT_TRUE(window.count(QKeySequence::mnemonic(main->PnlWizard->BtnFinish->text())))
            << "the buttons are looked at";
        expectOneEach(window, QStringLiteral("page %1").arg(page));
    }
}

// Yes to "has been changed. Save?" saves and generates the program. Where the window stays, the
// offer to send follows a success as it follows Finish; where the window goes, it has no place.
TEST_F(MainCommands, YesToSaveOffersTheSendWhereTheWindowStays)
{
    copyShipped(voltsFiles);
    const QString offer = "The program was created successfully.\r\nDo you wish to send the "
                          "program to a datalogger?";
    const struct
    {
        const char *command;
        std::function<void(const QString &saved)> run;
        bool offered;
    } cases[] = {
        {"New",
            [this](const QString &) {
                WhenShown chosen(main->DeviceChoices, [](QWidget *choices) {
                    static_cast<TDeviceChoices *>(choices)->BtnOK->click();
                });
                main->ItmNew->trigger();
                EXPECT_TRUE(chosen.Shown());
                EXPECT_TRUE(TMain::IsUntitled(program().Filename))
                    << program().Filename.toStdString();
            },
            true},
        {"Open", [this](const QString &) { main->ItmOpen->trigger(); }, true},
        {"a recent file", [this](const QString &saved) { main->MruListClick(saved); }, true},
        {"Close", [this](const QString &) { main->ItmClose->trigger(); }, true},
        // Last: the window goes.
        {"closing the window", [this](const QString &) { EXPECT_TRUE(main->close()); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        newProgram("QL5TD/QL5ZV");
        ASSERT_EQ(addVolts(), 1);
        const QString saved = work(QLatin1String(c.command) + ".KZW");
        answerFiles({saved});
        answerMessages({QMessageBox::No});
        main->ItmSaveAs->trigger();
        ASSERT_FALSE(modified());
        ASSERT_EQ(addVolts(), 1);

        answerFiles({});
        answerMessages({QMessageBox::Yes, QMessageBox::No});
        c.run(saved);
        const QString asked = saved + " has been changed. Save?";
        const QStringList expected = c.offered ? QStringList({asked, offer}) : QStringList({asked});
        EXPECT_EQ(messages.join('|').toStdString(), expected.join('|').toStdString());
    }
}
