/*
 * Checks the helpers that turn file names into paths and read settings from definition and ini
 * files. Names may arrive with foreign folders and in any letter case; the helpers keep the bare
 * name, choose the user or program folder by kind of file, and look for what is really on disk.
 * Settings go through the ini file, so a stored value must outlive a restart of the session, and
 * an empty one must leave no trace.
 */
#include "model/Kzmisc.h"
#include "platform/IniFile.h"
#include "tests/model/SessionFixture.h"

class KzmiscFiles : public SessionFixture
{
protected:
    // The session starts before a test writes its definitions, so the helpers have to find files
    // that appear later.
    void SetUp() override { start(); }
};

TEST_F(KzmiscFiles, PathsDropTheFoldersOfTheNamesGiven)
{
    // Both backslash and slash end a folder, whatever the platform. A .KZU file goes to SENSORS
    // below the user's data, and other definitions go to the program folder.
    EXPECT_EQ(Kzmisc::DataFilePath(QStringLiteral("C:\\old\\place\\Mine.KZU")),
        userDataFolder() + "SENSORS/Mine.KZU");
    EXPECT_EQ(Kzmisc::DataFilePath(QStringLiteral("/elsewhere/mine.kzu")),
        userDataFolder() + "SENSORS/mine.kzu");
    EXPECT_EQ(
        Kzmisc::DataFilePath(QStringLiteral("C:\\x\\Temp.KZS")), programFolder() + "Temp.KZS");
    EXPECT_TRUE(Kzmisc::IsUserSensorFile(QStringLiteral("a.Kzu")));
    EXPECT_FALSE(Kzmisc::IsUserSensorFile(QStringLiteral("a.KZS")));
    EXPECT_EQ(
        Kzmisc::UserDataFilePath(QStringLiteral("x/Login.xml")), userDataFolder() + "Login.xml");
    EXPECT_EQ(Kzmisc::WorkDirFilePath(QStringLiteral("p.KZW")), userDataFolder() + "p.KZW");
    EXPECT_EQ(Kzmisc::UserImageFolder(), userDataFolder() + "Images/");
    EXPECT_EQ(Kzmisc::DefaultImageFolder(), programFolder() + "Images/");
}

TEST_F(KzmiscFiles, DefinitionFilesAreFoundWithoutRegardToCase)
{
    writeDefinition(QStringLiteral("Temp107.kzs"), {QStringLiteral("[SensorFile]")});
    // The path carries the name as stored on disk, not as asked for; on a case-sensitive file
    // system the asked spelling would not open.
    EXPECT_EQ(Kzmisc::DataFilePath(QStringLiteral("TEMP107.KZS")), programFolder() + "Temp107.kzs");
}

TEST_F(KzmiscFiles, ShippedPicturesAreFoundWhateverTheCaseOfTheirFolder)
{
    // The folder is made in lower case although DefaultImageFolder says "Images/", so both folder
    // and file name have to be matched without case.
    QDir().mkpath(programFolder() + "images");
    writeFile(programFolder() + "images/vane.png", {QStringLiteral("x")});
    EXPECT_EQ(Kzmisc::ImageFilePath(QStringLiteral("Vane.KZS"), QStringLiteral("VANE.png")),
        programFolder() + "images/vane.png");
}

TEST_F(KzmiscFiles, UserPicturesWinOnlyForUserSensors)
{
    QDir().mkpath(Kzmisc::UserImageFolder());
    QDir().mkpath(Kzmisc::DefaultImageFolder());
    writeFile(Kzmisc::UserImageFolder() + "probe.png", {QStringLiteral("x")});
    EXPECT_EQ(Kzmisc::ImageFilePath(QStringLiteral("Mine.KZU"), QStringLiteral("c:\\probe.png")),
        Kzmisc::UserImageFolder() + "probe.png");
    // probe.png exists only in the user's folder, yet a .KZS sensor gets the program's path, even
    // though no file is there.
    EXPECT_EQ(Kzmisc::ImageFilePath(QStringLiteral("Temp.KZS"), QStringLiteral("probe.png")),
        Kzmisc::DefaultImageFolder() + "probe.png");
    // A user sensor without a picture of its own falls back to the program's folder, and again the
    // file need not exist.
    EXPECT_EQ(Kzmisc::ImageFilePath(QStringLiteral("Mine.KZU"), QStringLiteral("other.png")),
        Kzmisc::DefaultImageFolder() + "other.png");
}

TEST_F(KzmiscFiles, WorkDirIsStoredAndEmptyIsIgnored)
{
    const QString folder = dir.file(QStringLiteral("programs"));
    Kzmisc::SetWorkDir(folder);
    // An empty folder must leave the one just stored in place.
    Kzmisc::SetWorkDir(QString());
    // The session's folder ends in a slash, while the ini file keeps the text as it was given.
    EXPECT_EQ(session->WorkingDirectory(), folder + "/");
    EXPECT_EQ(
        TIniFile(iniFile()).readString(QStringLiteral("TMain"), QStringLiteral("WorkDir")), folder);
    // Starting again shows that the folder is read back from the ini file.
    start();
    EXPECT_EQ(session->WorkingDirectory(), folder + "/");
}

TEST_F(KzmiscFiles, HeaderSectionsByKindOfFile)
{
    writeDefinition(
        QStringLiteral("Calc.KZS"), {QStringLiteral("[calcfile]"), QStringLiteral("LongName=Sum")});
    writeDefinition(QStringLiteral("Temp.KZS"), {QStringLiteral("[SensorFile]")});
    // For a .KZS file the contents decide, in any letter case, and a missing file counts as a
    // sensor. .OUT and .MUX go by extension alone. For .PLT only the names default and table have
    // a section; others give an empty text.
    const struct
    {
        const char *file;
        const char *section;
    } cases[]
        = {{"Calc.KZS", "CalcFile"}, {"Temp.KZS", "SensorFile"}, {"Missing.KZS", "SensorFile"},
            {"Avg.out", "OutputFile"}, {"Relay.MUX", "MuxFile"}, {"DEFAULT.PLT", "SensorFile"},
            {"table.plt", "OutputFile"}, {"other.plt", ""}, {"QL7X.DLF", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(Kzmisc::HeaderSectionOf(QLatin1String(c.file)), QLatin1String(c.section))
            << c.file;
}

TEST_F(KzmiscFiles, RepetitionsExclusiveFilesAndOutputFiles)
{
    writeDefinition(QStringLiteral("Reps.KZS"),
        {QStringLiteral("[SensorFile]"), QStringLiteral("Reps=4"),
            QStringLiteral("UserRepsEnabled=false"), QStringLiteral("Exclusive=TRUE")});
    writeDefinition(QStringLiteral("Negative.KZS"),
        {QStringLiteral("[SensorFile]"), QStringLiteral("Reps=-3")});
    writeDefinition(QStringLiteral("NoHeader.KZS"), {QStringLiteral("; nothing")});
    writeDefinition(QStringLiteral("Avg.OUT"),
        {QStringLiteral("[OutputFile]"), QStringLiteral("ShortName= AVG "),
            QStringLiteral("Exclusive=yes")});
    writeDefinition(QStringLiteral("Max.OUT"),
        {QStringLiteral("[OutputFile]"), QStringLiteral("ShortName=MAX"),
            QStringLiteral("Exclusive=true")});

    // The flag is set to the opposite of what is expected before a call, so a call that failed to
    // write it would show.
    bool enabled = true;
    EXPECT_EQ(Kzmisc::ReadRepsSettings(QStringLiteral("Reps.KZS"), enabled), 4);
    EXPECT_FALSE(enabled);
    enabled = false;
    // A negative count is read as 0, and without a UserRepsEnabled entry the flag becomes true.
    EXPECT_EQ(Kzmisc::ReadRepsSettings(QStringLiteral("Negative.KZS"), enabled), 0);
    EXPECT_TRUE(enabled);
    // Without a header section or without a file the count is 0 and the caller's flag keeps its
    // value, so callers must set it first.
    enabled = false;
    EXPECT_EQ(Kzmisc::ReadRepsSettings(QStringLiteral("NoHeader.KZS"), enabled), 0);
    EXPECT_EQ(Kzmisc::ReadRepsSettings(QStringLiteral("Missing.KZS"), enabled), 0);
    EXPECT_FALSE(enabled);

    EXPECT_TRUE(Kzmisc::IsExclusiveFile(QStringLiteral("Reps.KZS")));
    EXPECT_TRUE(Kzmisc::IsExclusiveFile(QStringLiteral("Max.OUT")));
    // Avg.OUT says "yes", which does not count as true here.
    EXPECT_FALSE(Kzmisc::IsExclusiveFile(QStringLiteral("Avg.OUT")));
    EXPECT_FALSE(Kzmisc::IsExclusiveFile(QStringLiteral("Negative.KZS")));
    EXPECT_FALSE(Kzmisc::IsExclusiveFile(QStringLiteral("Missing.OUT")));

    // The search goes by ShortName, not by file name, ignoring case and the blanks around either
    // text. No match gives an empty name.
    EXPECT_EQ(Kzmisc::FindOutputFile(QStringLiteral("avg")), "Avg.OUT");
    EXPECT_EQ(Kzmisc::FindOutputFile(QStringLiteral(" MAX")), "Max.OUT");
    EXPECT_EQ(Kzmisc::FindOutputFile(QStringLiteral("MIN")), "");
}

TEST_F(KzmiscFiles, IntegrationSettingsPerModel)
{
    Kzmisc::WriteIntegrationSettings(QStringLiteral("QL7X"), QStringLiteral("Radio"), QString());
    QString integration;
    // The leftover text proves that reading replaces the caller's value even when nothing is
    // stored.
    QString supports = QStringLiteral("stale");
    Kzmisc::ReadIntegrationSettings(QStringLiteral("QL7X"), integration, supports);
    EXPECT_EQ(integration, "Radio");
    EXPECT_EQ(supports, "");
    // An empty value is kept as an absent key, not as a key with empty text.
    EXPECT_FALSE(
        TIniFile(iniFile()).valueExists(QStringLiteral("QL7X"), QStringLiteral("Supports")));
}

TEST_F(KzmiscFiles, AnEmptyIntegrationChoiceClearsTheStoredOne)
{
    const struct
    {
        const char *integration;
        const char *supports;
    } writes[] = {{"Radio", "Irrigation"}, {"", "Irrigation"}, {"Modbus", ""}, {"", ""}};
    for (const auto &write : writes) {
        SCOPED_TRACE(std::string(write.integration) + "/" + write.supports);
        // Both values are stored first in each round, so an empty one in the second write has
        // something to clear; without this a skipped write would go unnoticed.
        Kzmisc::WriteIntegrationSettings(
            QStringLiteral("QL95X"), QStringLiteral("Radio"), QStringLiteral("Irrigation"));
        Kzmisc::WriteIntegrationSettings(QStringLiteral("QL95X"), QLatin1String(write.integration),
            QLatin1String(write.supports));
        QString integration;
        QString supports;
        Kzmisc::ReadIntegrationSettings(QStringLiteral("QL95X"), integration, supports);
        EXPECT_EQ(integration, write.integration);
        EXPECT_EQ(supports, write.supports);
    }
}
