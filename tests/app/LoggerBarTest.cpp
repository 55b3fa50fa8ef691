#include "client/netmap/VmrNetworkMap.h"
#include "client/station/StationTools.h"
#include "platform/IniFile.h"
#include "platform/SettingsFolder.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/OwnTrash.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextEdit>

namespace {

class LoggerBarTest : public MainWindowFixture
{
protected:
    QString settingsFolder() const { return work.path() + "/sys/inifiles/"; }
    void writeSettings(const QString &file)
    {
        QDir().mkpath(settingsFolder());
        TIniFile(settingsFolder() + file).writeString("Main", "ProgName", "kept.dld");
    }
    QStringList trashed() const { return trash.files(); }
    QByteArray contents(const QString &file) const
    {
        QFile stored(settingsFolder() + file);
        return stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
    }

    // A station named as the program's own settings file ("ORVANE.ini") in a map the server
    // stored: QL40_Meadow of a first start renamed so in the server's folder. The station
    // connects, and what its pages keep goes to a settings file of its own.
    void startWithAStationNamedAsTheProgram()
    {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(stop());
        ASSERT_NO_FATAL_FAILURE(editMap("QL40_Meadow", "ORVANE"));
        programsSettings = contents("ORVANE.ini");
        ASSERT_FALSE(programsSettings.isEmpty());

        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(select("ORVANE"));
        form->connectLogger(false);
        ASSERT_TRUE(waitFor([&] { return form->ConnState() == csConnected; }, 10000));
        // Disconnecting stores the collection page's settings of the station.
        form->actConnect->trigger();
        ASSERT_EQ(form->ConnState(), csDisconnected);
        EXPECT_EQ(contents("ORVANE.ini"), programsSettings);
        EXPECT_TRUE(TIniFile(settingsFolder() + "ORVANE.station.ini")
                        .valueExists("DataCollection", "Filename"));
    }

    OwnTrash trash;
    QByteArray programsSettings;
};

} // namespace

TEST_F(LoggerBarTest, SelectingADataloggerTellsObserversAndShowsItsSummary)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select("QL95_Field"));
    EXPECT_EQ(qgetenv("Kestrav_STATION"), "QL95_Field");
    EXPECT_TRUE(waitFor([&] { return form->windowTitle().contains("- QL95_Field ( "); }))
        << form->windowTitle().toStdString();
    EXPECT_TRUE(waitFor([&] { return form->reSummary->toPlainText().contains("QL95_Field"); }))
        << form->reSummary->toPlainText().toStdString();
}

// The program shown is the selected datalogger's own, connected or not.
TEST_F(LoggerBarTest, SelectingADataloggerShowsItsOwnProgram)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QList<QPair<QString, QString>> programs {
        {"QL60_Ridge", "FieldCal.dld"}, {"QL1_Orchard", "Default.dld"}};
    ASSERT_TRUE(waitFor(
        [&] {
            for (const auto &[station, program] : programs)
                if (form->StationTools->GetCurrentProgram(station).isEmpty())
                    return false;
            return true;
        },
        10000));
    for (const auto &[station, program] : programs) {
        ASSERT_NO_FATAL_FAILURE(select(station));
        EXPECT_EQ(form->edCurrentProgram->text(), program) << station.toStdString();
    }
}

// A datalogger that left the map loses its button and its settings file, which goes to the
// trash where the user can still find it: the map may only have been passing.
TEST_F(LoggerBarTest, ADeletedDataloggersSettingsGoToTheTrashAndItsNeighbourIsSelected)
{
    writeSettings("QL7XTD_Pump.ini");
    writeSettings("QL95_Field.ini");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select("QL95_Field"));
    form->findChild<QAction *>("miDelete")->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first(), "Remove QL95_Field?");
    ASSERT_TRUE(waitFor([&] { return !button("QL95_Field"); }, 10000));
    ASSERT_TRUE(waitFor([&] { return form->isEnabled(); }));
    // The button above takes its place.
    EXPECT_EQ(form->CurrLgr(), "QL7XTD_Pump");
    EXPECT_FALSE(QFile::exists(settingsFolder() + "QL95_Field.ini"));
    EXPECT_TRUE(QFile::exists(settingsFolder() + "QL7XTD_Pump.ini"));
    EXPECT_EQ(trashed(), QStringList({"QL95_Field.ini"}));
}

// A settings file the trash cannot take (its name is too long for the trash's description of it)
// stays where it is: the delete ends, the window says why and takes input again.
TEST_F(LoggerBarTest, ADeletedDataloggersSettingsTheTrashCannotTakeStayAndTheWindowSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Longer than a typed name may be: from another client, its settings file as it was named
    // before long names were shortened.
    const QString name(250, 'K');
    const QByteArray settings = "[Main]\r\nProgName=kept.dld\r\n";
    QFile file(settingsFolder() + name + ".ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(settings), settings.size());
    file.close();
    ASSERT_TRUE(form->VmrNetworkMap->RenameDevice("QL95_Field", name));
    if (!form->VmrNetworkMap->ImmediateApply())
        form->VmrNetworkMap->Apply();
    ASSERT_TRUE(waitFor([&] { return button(name) != nullptr; }, 10000));
    ASSERT_NO_FATAL_FAILURE(select(name));
    boxes.clear();
    form->findChild<QAction *>("miDelete")->trigger();
    ASSERT_TRUE(waitFor([&] { return !button(name) && boxes.size() == 2; }, 10000))
        << boxes.join('\n').toStdString();
    EXPECT_EQ(boxes.last(),
        "The settings of " + name + " were kept in the settings folder.\r\nThe file \""
            + settingsFolder() + name
            + ".ini\" could not be moved to the trash: its name is too long for the trash.");
    EXPECT_TRUE(waitFor([&] { return form->isEnabled(); }));
    EXPECT_EQ(contents(name + ".ini"), settings);
    EXPECT_TRUE(trashed().isEmpty());
}

TEST_F(LoggerBarTest, RenameTakesTheSettingsFileWhateverTheCaseOfItsExtension)
{
    writeSettings("QL95_Field.INI");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select("QL95_Field"));
    form->RenameStn("QL95_Field", "Upper_Field");
    ASSERT_TRUE(waitFor([&] { return button("Upper_Field") && !button("QL95_Field"); }, 10000));
    EXPECT_EQ(form->CurrLgr(), "Upper_Field");
    EXPECT_EQ(
        TIniFile(settingsFolder() + "Upper_Field.ini").readString("Main", "ProgName"), "kept.dld");
    EXPECT_FALSE(QFile::exists(settingsFolder() + "QL95_Field.INI"));
    EXPECT_TRUE(trashed().isEmpty());
}

TEST_F(LoggerBarTest, RenameToAUsedNameIsRefusedAndChangesNothing)
{
    writeSettings("QL95_Field.ini");
    ASSERT_NO_FATAL_FAILURE(start());
    for (const char *used : {"QL5_Weir", "ql5_weir", "IPPort_1"}) {
        boxes.clear();
        form->RenameStn("QL95_Field", used);
        ASSERT_EQ(boxes.size(), 1) << used;
        EXPECT_EQ(boxes.first(), "The datalogger name specified is already used.");
    }
    runEventsFor(200);
    EXPECT_TRUE(button("QL95_Field"));
    EXPECT_TRUE(QFile::exists(settingsFolder() + "QL95_Field.ini"));
}

// The map takes no name with a blank at either end: the rename says so as Add does.
TEST_F(LoggerBarTest, RenameToANameWithABlankAtAnEndSaysWhatAddSays)
{
    writeSettings("QL95_Field.ini");
    ASSERT_NO_FATAL_FAILURE(start());
    for (const char *name : {"Orvane ", " Orvane", " ", ""}) {
        boxes.clear();
        form->RenameStn("QL95_Field", name);
        EXPECT_EQ(
            boxes, QStringList {"Enter a datalogger name without leading or trailing blanks."})
            << '"' << name << '"';
    }
    runEventsFor(200);
    EXPECT_TRUE(button("QL95_Field"));
    EXPECT_TRUE(QFile::exists(settingsFolder() + "QL95_Field.ini"));
}

// The stations' settings files lie beside the program's own and are found without regard to
// letter case: no station is renamed to the name of one of those, nor to one too long for the
// files named after it.
TEST_F(LoggerBarTest, RenameToTheNameOfAProgramsOwnSettingsFileOrTooLongIsRefused)
{
    writeSettings("QL95_Field.ini");
    ASSERT_NO_FATAL_FAILURE(start());
    const QString programsOwn
        = "The name %1 is kept for the programs' own settings files "
          "(ORVANE.ini, ZephWizard.ini, OrvaneKZWin.INI). Enter another name.";
    const QString tooLong = "A datalogger name may be at most 60 characters long; this one has %1.";
    // One character as the user sees it, two in a string, four bytes in a file name.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8C\xA7");
    const struct
    {
        QString name, refused;
    } cases[] = {
        {"ORVANE", programsOwn.arg("ORVANE")},
        {"orvane", programsOwn.arg("orvane")},
        {"ZephWizard", programsOwn.arg("ZephWizard")},
        {"OrvaneKZWin", programsOwn.arg("OrvaneKZWin")},
        {QString(61, 'L'), tooLong.arg(61)},
        {QString(250, 'L'), tooLong.arg(250)},
        {emoji.repeated(61), tooLong.arg(61)},
    };
    for (const auto &c : cases) {
        boxes.clear();
        form->RenameStn("QL95_Field", c.name);
        EXPECT_EQ(boxes, QStringList {c.refused});
    }
    runEventsFor(200);
    EXPECT_TRUE(button("QL95_Field"));
    EXPECT_EQ(
        TIniFile(settingsFolder() + "QL95_Field.ini").readString("Main", "ProgName"), "kept.dld");

    // The longest name taken is its own stem.
    const QString longest(60, 'L');
    form->RenameStn("QL95_Field", longest);
    ASSERT_TRUE(waitFor([&] { return button(longest) && !button("QL95_Field"); }, 10000));
    EXPECT_EQ(
        TIniFile(settingsFolder() + longest + ".ini").readString("Main", "ProgName"), "kept.dld");

    // One too wide for a stem of its own keeps its settings under its shortened stem.
    const QString widest = emoji.repeated(60);
    form->RenameStn(longest, widest);
    ASSERT_TRUE(waitFor([&] { return button(widest) && !button(longest); }, 10000));
    EXPECT_EQ(TIniFile(settingsFolder() + SettingsFolder::stationFileName(widest))
                  .readString("Main", "ProgName"),
        "kept.dld");
    EXPECT_FALSE(QFile::exists(settingsFolder() + longest + ".ini"));
}

TEST_F(LoggerBarTest, DeletingAStationNamedAsTheProgramLeavesTheProgramsSettings)
{
    ASSERT_NO_FATAL_FAILURE(startWithAStationNamedAsTheProgram());
    form->findChild<QAction *>("miDelete")->trigger();
    ASSERT_TRUE(waitFor([&] { return !button("ORVANE"); }, 10000));
    ASSERT_TRUE(waitFor([&] { return form->isEnabled(); }));
    EXPECT_EQ(contents("ORVANE.ini"), programsSettings);
    EXPECT_EQ(trashed(), QStringList({"ORVANE.station.ini"}));
}

TEST_F(LoggerBarTest, RenamingAStationNamedAsTheProgramTakesOnlyItsOwnSettings)
{
    ASSERT_NO_FATAL_FAILURE(startWithAStationNamedAsTheProgram());
    form->RenameStn("ORVANE", "Meadow_Renamed");
    ASSERT_TRUE(waitFor([&] { return button("Meadow_Renamed") && !button("ORVANE"); }, 10000));
    EXPECT_EQ(contents("ORVANE.ini"), programsSettings);
    EXPECT_FALSE(QFile::exists(settingsFolder() + "ORVANE.station.ini"));
    EXPECT_TRUE(TIniFile(settingsFolder() + "Meadow_Renamed.ini")
                    .valueExists("DataCollection", "Filename"));
}

TEST_F(LoggerBarTest, CommandsWithoutADataloggerAskForOne)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Every datalogger gone: the bar is empty and the summary tells how to add one.
    for (const QString &name :
        form->VmrNetworkMap->GetLoggerNames().split("\r\n", Qt::SkipEmptyParts))
        ASSERT_TRUE(form->VmrNetworkMap->DeleteBranch(name));
    ASSERT_TRUE(waitFor([&] { return form->loggerButtons().isEmpty(); }, 10000));
    EXPECT_TRUE(form->CurrLgr().isEmpty() || !button(form->CurrLgr()));
    EXPECT_EQ(
        form->reSummary->toPlainText().trimmed(), "Click the \"Add\" button to add a datalogger.");
    EXPECT_FALSE(form->actConnect->isEnabled());
    EXPECT_EQ(form->windowTitle(), form->TitleBarText());
}

// The names of the default network read whole on their buttons, on two lines where one is too
// short.
TEST_F(LoggerBarTest, TheDefaultNamesShowWhole)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_GE(form->loggerButtons().size(), 5);
    for (const TLgrBtn *shown : form->loggerButtons()) {
        EXPECT_EQ(shown->shownCaption().remove(QLatin1Char('\n')), shown->text())
            << shown->shownCaption().toStdString();
        EXPECT_LE(shown->shownCaption().count(QLatin1Char('\n')), 1);
    }
}

// A name of 200 letters neither widens the bar nor narrows the summary: its button is as wide as
// the others, cut short with the whole name in its tool tip, and the summary names it in full.
TEST_F(LoggerBarTest, ALongNameKeepsEveryButtonAndTheSummaryTheirWidth)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select("QL95_Field"));
    const int barWidth = form->pnlLoggers->width();
    const int summaryWidth = form->reSummary->width();
    // Longer than a typed name may be: from another client.
    const QString name = "Field_" + QString(194, 'W');
    ASSERT_TRUE(form->VmrNetworkMap->RenameDevice("QL95_Field", name));
    if (!form->VmrNetworkMap->ImmediateApply())
        form->VmrNetworkMap->Apply();
    ASSERT_TRUE(waitFor([&] { return button(name) != nullptr; }, 10000));
    EXPECT_TRUE(waitFor([&] { return form->reSummary->toPlainText().contains(name); }))
        << form->reSummary->toPlainText().toStdString();
    for (const TLgrBtn *shown : form->loggerButtons()) {
        EXPECT_EQ(shown->width(), 90) << shown->text().left(20).toStdString();
        EXPECT_EQ(shown->toolTip(), shown->text());
    }
    EXPECT_TRUE(button(name)->shownCaption().endsWith(QChar(0x2026)))
        << button(name)->shownCaption().toStdString();
    EXPECT_EQ(form->pnlLoggers->width(), barWidth);
    EXPECT_EQ(form->reSummary->width(), summaryWidth);
}

// With more stations than the bar shows, the first, selected at a start, is whole in view at
// each size of the window, though the bar filled while the window was hidden, as it does behind
// the start's splash.
TEST_F(LoggerBarTest, TheSelectedButtonStartsWholeInView)
{
    ASSERT_TRUE(QDir().mkpath(work.path() + "/sys/bin"));
    QFile map(work.path() + "/sys/bin/NetworkMap.txt");
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.write("version 1\nlastid 24\n");
    for (int i = 1; i <= 12; ++i)
        map.write(QStringLiteral("device 0 23 %1 IPPort_%2\ndevice 1 7 %3 Station_%4\n")
                      .arg(2 * i - 1)
                      .arg(i)
                      .arg(2 * i)
                      .arg(i, 2, 10, QLatin1Char('0'))
                      .toUtf8());
    map.close();
    for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
        SCOPED_TRACE(size.width());
        form = std::make_unique<TFormMain>(arguments());
        ASSERT_TRUE(form->ServerStarted()) << boxes.join('\n').toStdString();
        ASSERT_TRUE(waitFor([&] { return form->loggerButtons().size() == 12; }, 15000));
        form->resize(size);
        form->show();
        ASSERT_TRUE(
            waitFor([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }));
        TLgrBtn *first = button("Station_01");
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->isChecked());
        EXPECT_TRUE(form->ScrollBar->isVisible()) << "the bar holds more than it shows";
        const QRect shown(first->mapTo(form->pnlLoggers, QPoint()), first->size());
        EXPECT_TRUE(form->pnlLoggers->rect().contains(shown))
            << shown.y() << ".." << shown.bottom() << " in " << form->pnlLoggers->height();
        ASSERT_NO_FATAL_FAILURE(stop());
    }
}
