// File control against the stand-in server: sending with run options, changing and restarting
// programs, deleting, formatting and retrieving, each with its confirmations, one operation at a
// time, and clear errors that lose nothing.
#include "ToolsFixture.h"

#include "client/files/FileManager.h"
#include "client/server/ServerSettings.h"
#include "client/station/StationTools.h"
#include "messaging/wire/TessaroDevice.h"
#include "platform/CommonDialogs.h"
#include "tests/client/StandInStations.h"
#include "tools/filecontrol/FileControlDialog.h"
#include "tools/filecontrol/FileControlForm.h"
#include "tools/filecontrol/RunOptionForms.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>

namespace {

const QString Ridge = QStringLiteral("QL60_Ridge");

class FileControlTest : public ToolsFixture
{
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        // The status table gets its records as the stand-in's clock moves on.
        server.state().startClockAt(server.state().clock().now());
        dialog.SetServerConnection(&*connection);
        dialog.OnProgramCompiled = [this](QObject *) { ++compiled; };
        connection->Connect();
    }
    void TearDown() override
    {
        // The form goes first, while the connection it works on still exists; the base fixture
        // takes that down next.
        delete dialog.form();
        ToolsFixture::TearDown();
    }

    // Opens file control on the station and waits for its first files list.
    TFormFileControl &open(const QString &station, int type)
    {
        // Execute only starts the work. A filled list alone is not enough: the status text empties
        // once the opening steps are over, and acting earlier could meet a form that is still
        // busy. Since a list without files fails the first wait, a test that expects none has to
        // call Execute itself. The checks are EXPECT because ASSERT cannot be used in a function
        // that returns a value.
        dialog.Execute(station, type);
        TFormFileControl &form = *dialog.form();
        EXPECT_TRUE(waitFor([&] { return form.FileList->topLevelItemCount() > 0; }, 10000));
        EXPECT_TRUE(waitFor([&] { return form.StatusPanel->text().isEmpty(); }));
        return form;
    }
    static QString row(TFormFileControl &form, const QString &name, int column)
    {
        for (int i = 0; i < form.FileList->topLevelItemCount(); ++i)
            if (form.FileList->topLevelItem(i)->text(0) == name)
                return form.FileList->topLevelItem(i)->text(column);
        return QStringLiteral("<none>");
    }
    static QStringList names(TFormFileControl &form)
    {
        QStringList listed;
        for (int i = 0; i < form.FileList->topLevelItemCount(); ++i)
            listed.append(form.FileList->topLevelItem(i)->text(0));
        return listed;
    }
    // Waits for the operation in progress to end. It says nothing about success; tests check the
    // boxes and the list for that.
    testing::AssertionResult idle(TFormFileControl &form)
    {
        return waitFor([&] { return !form.Busy(); }, 10000);
    }
    // Sends plain files to the selected device, without run options.
    void sendPlain(TFormFileControl &form, const QStringList &files)
    {
        // With the box off, no run options form opens that would need an answer. It is turned on
        // again so that a program sent later in the same test asks for its options.
        form.SetRunOnSend(false);
        form.SendFiles(files);
        ASSERT_TRUE(idle(form));
        form.SetRunOnSend(true);
    }

    TFileControlDialog dialog;
    int compiled = 0;
};

TEST_F(FileControlTest, SendingAProgramSetsItsRunOptionsAndShowsItsCompileResults)
{
    TFormFileControl &form = open(Field, ldiQL95);
    EXPECT_EQ(form.windowTitle(), "File Control: QL95_Field");
    EXPECT_EQ(row(form, "Default.dld", TFormFileControl::colRunOptions), "Run Always");
    const QString program = local("field.q95", "BEGIN\r\n  SCAN 10\r\nEND\r\n");
    // The answer is prepared before SendFiles, because the form opens in the course of that call.
    // Run now is already checked; adding run on power-up gives the "Run Always" expected below,
    // while run now alone would read "Run Now".
    whenShown(form.FormRunOptions, [&] {
        EXPECT_TRUE(form.FormRunOptions->cbRunNow->isChecked());
        form.FormRunOptions->cbRunOnPowerUp->setChecked(true);
        form.FormRunOptions->accept();
    });
    form.SendFiles({program});
    ASSERT_TRUE(idle(form));
    ASSERT_TRUE(waitFor([&] { return compiled > 0; }, 10000));
    // Each poll moves the simulated clock on by a second. The compile results are read from the
    // status table, which gets no new record while that clock stands still, so waiting alone would
    // not bring the box.
    ASSERT_TRUE(waitFor(
        [&] {
            server.state().advanceClock(commserver::TSimClock::Second);
            return boxesWith("field.q95 compiled") == 1;
        },
        10000))
        << boxes.join("|").toStdString();
    EXPECT_EQ(row(form, "field.q95", TFormFileControl::colRunOptions), "Run Always");
    // The new program has taken over both options, so the former one is still listed but has none
    // left.
    EXPECT_EQ(row(form, "Default.dld", TFormFileControl::colRunOptions), " ");
    // No warning comes between choosing the options and sending them.
    EXPECT_EQ(boxes.size(), 1);
    // The table definitions were out of date until file control had them read again.
    const auto statistics = server.state().statisticsTable(Field + "_std");
    ASSERT_TRUE(statistics && statistics->records.size() >= 2);
    // Reads column 32 of a record counted from the end: with five records, 0 reads index 4 and 1
    // reads index 3. The check for two records above keeps the index from going below zero.
    const auto definitionsState = [&](qsizetype fromLast) {
        return statistics->records[statistics->records.size() - 1 - fromLast].values.value(32);
    };
    EXPECT_EQ(definitionsState(1), qint64(commserver::TSimStatistics::DefinitionsOutdated));
    EXPECT_EQ(definitionsState(0), qint64(commserver::TSimStatistics::DefinitionsCurrent));
    // Stays empty if the station is not found, and an empty optional is not equal to the name, so
    // that case fails as well.
    std::optional<QString> running;
    server.state().station(Field, [&](commserver::TSimStation &station, const auto &) {
        running = station.program.name;
        return false;
    });
    EXPECT_EQ(running, "field.q95");
}

// A program the logger does not compile leaves it running nothing, with no status table to read
// the compile results from; they are shown all the same.
TEST_F(FileControlTest, AProgramThatDoesNotCompileShowsWhy)
{
    TFormFileControl &form = open(Field, ldiQL95);
    // The options are accepted as proposed: the refusal has to come from the program text, which
    // names another model in its first line.
    whenShown(form.FormRunOptions, [&] { form.FormRunOptions->accept(); });
    form.SendFiles({local("pump.dld", "};QL7X\r\n*Table 1 Program\r\n")});
    ASSERT_TRUE(idle(form));
    EXPECT_TRUE(waitFor([&] { return !boxes.isEmpty(); }, 10000));
    EXPECT_EQ(boxesWith("Compile failed: line 1: the program was made for the QL7X, which this "
                        "logger does not run"),
        1)
        << boxes.join("|").toStdString();
    // Confirms the premise of the test: there is no status table, so the text in the box must have
    // come another way.
    EXPECT_EQ(server.state().logger(Field)->table("Status"), nullptr);
    EXPECT_EQ(row(form, "pump.dld", TFormFileControl::colRunOptions), " ");
}

TEST_F(FileControlTest, SendTakesSeveralFilesAndSendsEachWithoutRunOptions)
{
    TFormFileControl &form = open(Field, ldiQL95);
    QList<TCommonDialogs::Kind> asked;
    QStringList chosen;
    // The hook gives back one string, so several chosen files are joined with line breaks. It
    // reads chosen by reference, which lets each pass below offer its own files, and it has to be
    // removed before these locals go out of scope.
    TCommonDialogs::FileAnswerHook = [&](const TCommonDialogs::FileRequest &request) {
        asked << request.kind;
        return chosen.join('\n');
    };
    // Two programs are no one program to set run options for, box or no box.
    int runOptionsShown = 0;
    // Looks every 5 ms whether the run options form is up, counts it and closes it. If the form
    // did open, the test would then fail on the count instead of waiting for an answer that nobody
    // gives.
    QTimer refuseRunOptions;
    QObject::connect(&refuseRunOptions, &QTimer::timeout, [&] {
        if (form.FormRunOptions->isVisible()) {
            ++runOptionsShown;
            form.FormRunOptions->reject();
        }
    });
    refuseRunOptions.start(5);
    for (const bool runOptionsBox : {false, true}) {
        SCOPED_TRACE(runOptionsBox);
        // Each pass uses its own file names; otherwise the second would find the files of the
        // first in the list and pass without sending anything.
        const QString prefix = runOptionsBox ? "boxed" : "plain";
        chosen = QStringList {local(prefix + "1.dld", "BEGIN\r\n  SCAN 5\r\nEND\r\n"),
            local(prefix + "2.dld", "BEGIN\r\n  SCAN 7\r\nEND\r\n")};
        form.SetRunOnSend(runOptionsBox);
        form.BtnSend->trigger();
        ASSERT_TRUE(idle(form));
        ASSERT_TRUE(waitFor([&] { return names(form).contains(prefix + "2.dld"); }));
        EXPECT_TRUE(names(form).contains(prefix + "1.dld"));
        EXPECT_EQ(row(form, prefix + "1.dld", TFormFileControl::colRunOptions), " ");
    }
    TCommonDialogs::FileAnswerHook = nullptr;
    // One open dialog for each of the two passes, of the kind that takes several files.
    EXPECT_EQ(asked, QList<TCommonDialogs::Kind>(2, TCommonDialogs::OpenFiles));
    EXPECT_EQ(runOptionsShown, 0);
    EXPECT_EQ(row(form, "Default.dld", TFormFileControl::colRunOptions), "Run Always");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

TEST_F(FileControlTest, CardsFreeSpaceShowsOnceTheWindowIsOpen)
{
    TFormFileControl &form = open(Field, ldiQL95);
    // value(0) gives a null pointer when no row matches, so a missing card fails here and not at
    // the first use of the row.
    const QTreeWidgetItem *card = form.DeviceList->findItems("CRD", Qt::MatchExactly).value(0);
    ASSERT_TRUE(card);
    EXPECT_TRUE(waitFor([&] {
        server.state().advanceClock(commserver::TSimClock::Second);
        return card->text(1) == QString::number(8 * 1024 * 1024);
    })) << card->text(1).toStdString();
}

// A program the logger refuses leaves it running nothing, so without a status table; its drives
// have their free space all the same, and file control shows what the logger tells a terminal.
TEST_F(FileControlTest, ALoggerRunningNothingStillShowsItsDrivesFreeSpace)
{
    // A second client part shares the connection with the dialog. It sends the program here, so
    // the dialog opened afterwards has to find out the logger's state by itself.
    TStationTools tools;
    bool mapped = false;
    // No result yet. The wait below takes any code from 0 up as an answer, and the exact code is
    // checked separately, so a wrong one shows its value instead of a timeout.
    int sent = -1;
    tools.OnMapChanged = [&](QObject *, int) { mapped = true; };
    tools.OnFileSent = [&](QObject *, const QString &, int code) { sent = code; };
    tools.SetServerConnection(&*connection);
    // As the main window sends: the running program goes first, then the new one is refused.
    TFormFileControl &before = open(Field, ldiQL95);
    before.SelectFiles({"Default.dld"});
    before.DeleteSelected();
    ASSERT_TRUE(idle(before));
    // The first form is removed so that the one opened below starts afresh and cannot show free
    // space read while a program was still running.
    delete dialog.form();
    ASSERT_TRUE(waitFor([&] { return mapped; }));
    ASSERT_TRUE(tools.SendProgramToStation(
        Field, local("Pump.dld", "};QL7X\r\n;Pump.DLD\r\n*Table 1 Program\r\n")));
    ASSERT_TRUE(waitFor([&] { return sent >= 0; }, 10000));
    EXPECT_EQ(sent, 2);
    const auto logger = server.state().logger(Field);
    ASSERT_EQ(logger->table("Status"), nullptr);
    const QString report = QString::fromLatin1(logger->statusReport(server.state().clock().now()));
    // Cuts the figure out of the logger's terminal report: from "CPU bytes free: 2097152" it takes
    // what follows the label up to the line end, "2097152". A drive that the report does not
    // mention gives an empty string.
    const auto told = [&](const QString &drive) {
        const QString label = drive + " bytes free: ";
        const qsizetype at = report.indexOf(label);
        return at < 0 ? QString() : report.mid(at + label.size()).section("\r\n", 0, 0);
    };

    dialog.Execute(Field, ldiQL95);
    TFormFileControl &form = *dialog.form();
    const QStringList drives {"CPU", "CRD", "USR"};
    // Reads the drives in a fixed order on each poll, as "CPU 2097152". A drive without a row
    // reads "<no row>", so the comparison of whole lists fails with a readable text.
    const auto shown = [&] {
        QStringList cells;
        for (const QString &drive : drives) {
            const QTreeWidgetItem *row
                = form.DeviceList->findItems(drive, Qt::MatchExactly).value(0);
            cells << drive + " " + (row ? row->text(1) : "<no row>");
        }
        return cells;
    };
    QStringList expected;
    for (const QString &drive : drives)
        expected << drive + " " + told(drive);
    EXPECT_TRUE(waitFor([&] { return shown() == expected; }, 10000))
        << shown().join(", ").toStdString() << " against " << report.toStdString();
    // An emptied CPU drive is free as a whole.
    EXPECT_EQ(told("CPU"), QString::number(2 * 1024 * 1024));
    tools.SetServerConnection(nullptr);
}

TEST_F(FileControlTest, ChangingRunOptionsClearsThePowerUpProgram)
{
    TFormFileControl &form = open(Field, ldiQL95);
    form.SelectFiles({"Default.dld"});
    // Run now cannot be changed here, as this program is already running. Clearing power-up alone
    // therefore turns "Run Always" into "Run Now".
    whenShown(form.FormRunOptions, [&] {
        EXPECT_FALSE(form.FormRunOptions->cbRunNow->isEnabled());
        form.FormRunOptions->cbRunOnPowerUp->setChecked(false);
        form.FormRunOptions->accept();
    });
    form.RunOptions();
    ASSERT_TRUE(idle(form));
    EXPECT_EQ(row(form, "Default.dld", TFormFileControl::colRunOptions), "Run Now");
    // This change asks for no confirmation and reports no error.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

TEST_F(FileControlTest, PausedProgramRestarts)
{
    TFormFileControl &form = open(Ridge, ldiQL60);
    // The QL60 keeps its free space in the files list.
    EXPECT_FALSE(form.DeviceList->topLevelItem(0)->text(1).isEmpty());
    // Accepting the stop options as proposed keeps the data, which the message must say. The
    // program keeps its run options and is only marked as stopped.
    whenShown(form.FormStopOptions, [&] { form.FormStopOptions->accept(); });
    form.StopProgram();
    ASSERT_TRUE(idle(form));
    EXPECT_EQ(boxesWith("no data will be lost"), 1);
    EXPECT_EQ(row(form, "FieldCal.dld", TFormFileControl::colRunOptions), "Run Always (Stopped)");
    form.SelectFiles({"FieldCal.dld"});
    // The same command as for a running program opens a different form when the selected program
    // is stopped: restart options in place of run options.
    whenShown(form.FormRestartOptions, [&] {
        form.FormRestartOptions->cbRestart->setChecked(true);
        form.FormRestartOptions->accept();
    });
    form.RunOptions();
    ASSERT_TRUE(idle(form));
    EXPECT_EQ(row(form, "FieldCal.dld", TFormFileControl::colRunOptions), "Run Always");
}

TEST_F(FileControlTest, RestartingWithErasingWarnsOfTheCardOnTheSmallestSeriesToo)
{
    addLogger(ldiQL40, "QL40_Creek");
    TFormFileControl &form = open("QL40_Creek", ldiQL40);
    whenShown(form.FormStopOptions, [&] { form.FormStopOptions->accept(); });
    form.StopProgram();
    ASSERT_TRUE(idle(form));
    ASSERT_TRUE(row(form, "Default.dld", TFormFileControl::colRunOptions).endsWith("(Stopped)"));
    // Drops the messages of the stop, so that the count below covers the restart alone.
    boxes.clear();
    form.SelectFiles({"Default.dld"});
    whenShown(form.FormRestartOptions, [&] {
        form.FormRestartOptions->cbRestart->setChecked(true);
        // Restarting alone keeps the data; it is the choice to erase that has to bring the
        // warning, and the warning must name the card as well as the internal memory.
        form.FormRestartOptions->rbEraseData->setChecked(true);
        form.FormRestartOptions->accept();
    });
    form.RunOptions();
    ASSERT_TRUE(idle(form));
    EXPECT_EQ(boxesWith("All internal data and card data files"), 1)
        << boxes.join("|").toStdString();
    EXPECT_FALSE(row(form, "Default.dld", TFormFileControl::colRunOptions).endsWith("(Stopped)"));
}

TEST_F(FileControlTest, DeletingTheRunningProgramStopsItOnceAndDeletesEveryFile)
{
    TFormFileControl &form = open(Field, ldiQL95);
    sendPlain(form, {local("a.dat", "one"), local("b.dat", "two")});
    ASSERT_EQ(names(form), QStringList({"Default.dld", "a.dat", "b.dat"}));
    boxes.clear();
    // The running program is selected together with two data files. Stopping it is asked about
    // once for the whole selection, and the stop must not end the deletion before the other two
    // files are gone.
    form.SelectFiles({"Default.dld", "a.dat", "b.dat"});
    form.DeleteSelected();
    // One operation at a time: a second one waits for the first to end.
    EXPECT_TRUE(form.Busy());
    EXPECT_FALSE(form.ToolBar->isEnabled());
    // Called in the middle of the deletion, this must do nothing. The box count of 2 below proves
    // it, since formatting would have asked its own questions.
    form.FormatDevice();
    ASSERT_TRUE(idle(form));
    EXPECT_TRUE(form.ToolBar->isEnabled());
    EXPECT_EQ(boxesWith("delete the selected file(s)"), 1);
    EXPECT_EQ(boxesWith("The program execution will stop immediately"), 1);
    EXPECT_EQ(boxes.size(), 2) << boxes.join("|").toStdString();
    EXPECT_TRUE(names(form).isEmpty()) << names(form).join(",").toStdString();
}

TEST_F(FileControlTest, FormattingClearsThePowerUpProgramStopsItAndFormats)
{
    TFormFileControl &form = open(Field, ldiQL95);
    sendPlain(form, {local("c.dat", "three")});
    boxes.clear();
    // The three boxes mark the steps: the question about erasing the drive, the notice that the
    // run options go because a power-up program is set, and the report at the end.
    form.FormatDevice();
    ASSERT_TRUE(idle(form));
    EXPECT_EQ(boxesWith("erase all of the data on the CPU"), 1);
    EXPECT_EQ(boxesWith("run options will be cleared"), 1);
    EXPECT_EQ(boxesWith("The device has been formatted"), 1) << boxes.join("|").toStdString();
    EXPECT_TRUE(names(form).isEmpty());
}

TEST_F(FileControlTest, RetrievalIntoAFolderKeepsTheFileTheUserWouldNotOverwrite)
{
    TFormFileControl &form = open(Field, ldiQL95);
    form.SelectDevice("CRD");
    sendPlain(form,
        {local("x1.dat", "first"), local("x2.dat", QByteArray(5000, 'b')),
            local("x3.dat", "third")});
    // The card's free space follows its files.
    const QString free = QString::number(8 * 1024 * 1024 - 5010);
    EXPECT_TRUE(waitFor([&] {
        server.state().advanceClock(commserver::TSimClock::Second);
        return form.DeviceList->findItems("CRD", Qt::MatchExactly).value(0)->text(1) == free;
    }));
    TempDir target;
    QFile kept(target.file("x1.dat"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("keep me");
    kept.close();
    // Boxes that contain this word are declined. Only x1.dat exists in the target, so the refusal
    // concerns that file alone and the other two must still be retrieved.
    refuse = {"overwrite"};
    form.SelectFiles({"x1.dat", "x2.dat", "x3.dat"});
    form.RetrieveToFolder(target.path());
    ASSERT_TRUE(idle(form));
    EXPECT_EQ(contents(target.file("x1.dat")), "keep me");
    EXPECT_EQ(contents(target.file("x2.dat")), QByteArray(5000, 'b'));
    EXPECT_EQ(contents(target.file("x3.dat")), "third");
    // Three files and no more: the retrieval leaves no partial or temporary file beside them.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(FileControlTest, FilesThatCannotBeSentOrWrittenGiveAClearErrorAndLoseNothing)
{
    TFormFileControl &form = open(Field, ldiQL95);
    form.SetRunOnSend(false);
    // An operating system is refused before anything is sent.
    form.SendFiles({local("good.dat", "g"), local("os.OBJ", "o")});
    EXPECT_EQ(boxesWith("Sending an operating system"), 1);
    EXPECT_FALSE(form.Busy());
    // A chosen file that has gone is dropped; one that cannot be read is reported.
    QDir(home.path()).mkdir("folder.dat");
    form.SendFiles({home.file("gone.dat"), home.file("folder.dat")});
    ASSERT_TRUE(idle(form));
    EXPECT_EQ(boxesWith("Failed to open the file"), 1) << boxes.join("|").toStdString();
    // A target that cannot be written leaves nothing behind.
    form.SelectFiles({"Default.dld"});
    // The path runs through "plain", which is a file and not a folder, so nothing can be created
    // under it. The boxes are not cleared in between, so the count goes from 1 to 2.
    form.RetrieveTo(local("plain", "x") + "/Default.dld");
    ASSERT_TRUE(idle(form));
    EXPECT_EQ(boxesWith("Failed to open the file"), 2) << boxes.join("|").toStdString();
    EXPECT_EQ(contents(home.file("plain")), "x");
    EXPECT_EQ(names(form), QStringList({"Default.dld"}));
}

TEST_F(FileControlTest, UnknownStationIsSaid)
{
    // The open helper is of no use here, since it waits for a file list that an unknown station
    // does not have.
    dialog.Execute("NoSuchLogger", ldiQL95);
    ASSERT_TRUE(
        waitFor([&] { return dialog.form()->StatusPanel->text().contains("NoSuchLogger"); }));
}

TEST_F(FileControlTest, FileControlReleasesOnlyItsOwnNetworkLock)
{
    // Stands for another tool that already holds the network lock on the same connection when file
    // control opens and refreshes its list.
    TServerSettings wizard;
    bool locked = false;
    wizard.OnNetworkLocked = [&](QObject *) { locked = true; };
    wizard.SetServerConnection(&*connection);
    // The lock can only be asked for once the settings client has its server; without this wait
    // the request could come too early.
    ASSERT_TRUE(waitFor([&] { return wizard.Server() != nullptr; }));
    wizard.LockNetwork();
    ASSERT_TRUE(waitFor([&] { return locked; }));
    TFormFileControl &form = open(Field, ldiQL95);
    form.RefreshFileList();
    ASSERT_TRUE(waitFor([&] { return form.StatusPanel->text().isEmpty(); }));
    // Leaves time for a release sent by mistake to reach the server, so the check below does not
    // pass merely because it came first.
    runEventsFor(200);
    EXPECT_TRUE(server.state().networkLockedByOther(~quint64(0)));
    wizard.SetServerConnection(nullptr);
}

TEST_F(FileControlTest, ArrayBasedLoggersShowNoWindow)
{
    dialog.Execute("QL5_Weir", ldiQL5);
    EXPECT_EQ(dialog.form()->windowTitle(), "File Control: QL5_Weir");
    // The form exists and has its title, but it stays hidden, so the file list is not waited for.
    EXPECT_FALSE(dialog.form()->isVisible());
}

// Kilobytes in the shortest form, with the decimal separator of the locale the program runs in
// and without digit grouping.
TEST(FileControlTextTest, SizesAreShownInKilobytesWithTheLocalesSeparator)
{
    // A kilobyte is 1000 bytes here, so 1500 gives 1.5 and 64 gives 0.064, with trailing zeros
    // dropped. Zero and negative sizes give a single space. The last row would read 1,234.567 if
    // digits were grouped.
    const struct
    {
        QLocale locale;
        qint64 bytes;
        const char *shown;
    } cases[] = {
        {QLocale::c(), 0, " "},
        {QLocale::c(), -1, " "},
        {QLocale::c(), 999, "0.999 KB"},
        {QLocale::c(), 1500, "1.5 KB"},
        {QLocale::c(), 2000, "2 KB"},
        {QLocale::c(), 3000000, "3000 KB"},
        {QLocale(QLocale::German, QLocale::Germany), 0, " "},
        {QLocale(QLocale::German, QLocale::Germany), 64, "0,064 KB"},
        {QLocale(QLocale::German, QLocale::Germany), 1500, "1,5 KB"},
        {QLocale(QLocale::German, QLocale::Germany), 2000, "2 KB"},
        {QLocale(QLocale::German, QLocale::Germany), 3000000, "3000 KB"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1234567, "1234.567 KB"},
    };
    // A default-constructed QLocale takes the current default, which applies to the whole process.
    // It is put back after the loop so that later tests do not run under the last locale of the
    // table.
    const QLocale before;
    for (const auto &c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(TFormFileControl::sizeText(c.bytes), c.shown)
            << c.locale.name().toStdString() << " " << c.bytes;
    }
    QLocale::setDefault(before);
}

TEST(FileControlTextTest, SortingByAColumnKeepsTheDirectionOfThePreviousClick)
{
    // The form is used without a dialog or a connection, since sorting needs nothing but the rows.
    TFormFileControl form;
    for (const char *size : {"2 KB", "1 KB", "3 KB"})
        new QTreeWidgetItem(form.FileList, {"f", " ", QLatin1String(size)});
    const auto order = [&] {
        QStringList sizes;
        for (int i = 0; i < form.FileList->topLevelItemCount(); ++i)
            sizes.append(form.FileList->topLevelItem(i)->text(2));
        return sizes.join(",");
    };
    // Starts from another column, where the texts are all equal. The first click on the size
    // column then sorts upwards, the second still does, and only the third turns the order round.
    form.SortByColumn(0);
    form.SortByColumn(2);
    EXPECT_EQ(order(), "1 KB,2 KB,3 KB");
    form.SortByColumn(2);
    EXPECT_EQ(order(), "1 KB,2 KB,3 KB");
    form.SortByColumn(2);
    EXPECT_EQ(order(), "3 KB,2 KB,1 KB");
}

} // namespace
