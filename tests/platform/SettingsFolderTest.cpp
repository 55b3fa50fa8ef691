#include "platform/SettingsFolder.h"

#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// A station is never given a file the programs keep for themselves, in any letter case, even
// where that file is there already: the lookup without letter case would find it.
TEST(SettingsFolder, AStationNeverTakesAFileOfTheProgramsOwn)
{
    TempDir work;
    const QString folder = work.path() + "/sys/inifiles/";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString &own : SettingsFolder::programsOwnFiles()) {
        QFile file(folder + own);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct
    {
        const char *station, *file;
    } cases[] = {
        {"QL5_Weir", "QL5_Weir.ini"},
        {"ORVANE_2", "ORVANE_2.ini"},
        {"ORVANE", "ORVANE.station.ini"},
        {"orvane", "orvane.station.ini"},
        {"ZEPHWIZARD", "ZEPHWIZARD.station.ini"},
        {"OrvaneKzWin", "OrvaneKzWin.station.ini"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SettingsFolder::stationFile(work.path(), c.station), folder + c.file)
            << c.station;
}

// A stored name that would lead out of the folder, or into a file of the programs' own, names a
// file of its own in the folder.
TEST(SettingsFolder, AStationsFileLiesInTheFolderWhateverItsName)
{
    TempDir work;
    const QString folder = work.path() + "/sys/inifiles/";
    const struct
    {
        const char *station, *file;
    } cases[] = {
        {"../x", "^2E^2E^2Fx.ini"},
        {"../inifiles/ORVANE", "^2E^2E^2Finifiles^2FORVANE.ini"},
        {"ORVANE.station", "ORVANE^2Estation.ini"},
        {"..", "^2E^2E.ini"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SettingsFolder::stationFile(work.path(), c.station), folder + c.file)
            << c.station;
}

// A name too long for its own stem had its settings file under its whole stem before stems were
// shortened: such a file stays the station's; without one the shortened stem names it.
TEST(SettingsFolder, ALongNameKeepsTheSettingsFileItHad)
{
    TempDir work;
    const QString folder = work.path() + "/sys/inifiles/";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString kept = QString(250, 'K');
    QFile file(folder + kept + ".ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const QString &station : {kept, QString(250, 'k')})
        EXPECT_EQ(SettingsFolder::stationFile(work.path(), station), file.fileName());
    const QString other = QString(250, 'N');
    EXPECT_EQ(SettingsFolder::stationFile(work.path(), other),
        folder + SettingsFolder::stationFileName(other));
    EXPECT_NE(SettingsFolder::stationFileName(other), other + ".ini");
}
