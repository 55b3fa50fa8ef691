/*
 * Checks what a session keeps in its settings file and what it takes from its command line. The
 * round-trip tests save the settings, call start() again and compare, so the values must have
 * passed through the file. Missing, damaged and unreadable files lead to the defaults and do not
 * stop the start. The tests of single arguments call static functions and need neither a session
 * nor a file.
 */
#include "platform/IniFile.h"
#include "tests/model/SessionFixture.h"

#include <QUrl>

class KzSessionSettings : public SessionFixture
{
};

TEST_F(KzSessionSettings, DefaultsWithoutASettingsFile)
{
    TKzSession &s = start();
    EXPECT_TRUE(s.SendProgramOnFinish);
    EXPECT_FALSE(s.AllowSensorEditing);
    EXPECT_EQ(s.FontName, "Verdana");
    EXPECT_EQ(s.LastModel, "");
    EXPECT_TRUE(s.MruList().isEmpty());
    EXPECT_EQ(s.WorkingDirectory(), userDataFolder());
    EXPECT_EQ(s.GetIniFileName(), iniFile());
    EXPECT_FALSE(s.IsProgramOpen());
    EXPECT_EQ(s.CaptionText({}), "Brisklet for Orvane");
}

TEST_F(KzSessionSettings, OptionsAndRecentFilesSurviveARestart)
{
    TKzSession &first = start();
    first.SendProgramOnFinish = false;
    first.AllowSensorEditing = true;
    first.LastModel = QStringLiteral("QL7X");
    first.FontName = QStringLiteral("DejaVu Sans");
    // Five files go into a list that holds four, so the one added first, one.KZW, drops out.
    for (const char *file :
        {"/p/one.KZW", "/p/two.KZW", "/p/three.KZW", "/p/four.KZW", "/p/five.KZW"})
        first.AddToMru(QLatin1String(file));
    ASSERT_TRUE(first.WriteSettings());

    // The file is also read directly, which fixes the order of the keys: N11 is the newest entry
    // and N14 the oldest.
    const TIniFile ini(iniFile());
    EXPECT_EQ(ini.readString(QStringLiteral("Last4"), QStringLiteral("N11")), "/p/five.KZW");
    EXPECT_EQ(ini.readString(QStringLiteral("Last4"), QStringLiteral("N14")), "/p/two.KZW");

    TKzSession &second = start();
    EXPECT_FALSE(second.SendProgramOnFinish);
    EXPECT_TRUE(second.AllowSensorEditing);
    EXPECT_EQ(second.LastModel, "QL7X");
    EXPECT_EQ(second.FontName, "DejaVu Sans");
    EXPECT_EQ(second.MruList(),
        QStringList({"/p/five.KZW", "/p/four.KZW", "/p/three.KZW", "/p/two.KZW"}));
}

TEST_F(KzSessionSettings, ReopenedFileMovesToTheTopAndFewerEntriesLeaveNoOldOnes)
{
    writeFile(iniFile(), {"[Last4]", "N11=/a", "N12=/b", "N13=/c", "N14=/d"});
    TKzSession &s = start();
    EXPECT_EQ(s.MruList(), QStringList({"/a", "/b", "/c", "/d"}));
    // The entry moves from third place to first and is not listed twice; the others keep their
    // order.
    s.AddToMru(QStringLiteral("/c"));
    EXPECT_EQ(s.MruList(), QStringList({"/c", "/a", "/b", "/d"}));
}

TEST_F(KzSessionSettings, TextsOutsideTheCodePageRoundTrip)
{
    TKzSession &first = start();
    const QString path = QStringLiteral("/home/\u0418\u0432\u0430\u043d/\u8a66\u9a13.KZW");
    const QString western = QStringLiteral("/home/Ren\u00e9e/f\u00fcr.KZW");
    first.AddToMru(path);
    first.AddToMru(western);
    // This text begins like the mark that older files put before escaped text. It must come back
    // unchanged, with nothing cut off or decoded.
    first.LastModel = QStringLiteral("utf8:plain");
    ASSERT_TRUE(first.WriteSettings());
    // A text in any script is stored as it is.
    QFile raw(iniFile());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray stored = raw.readAll();
    // The western path was added last, so it takes the first key.
    EXPECT_TRUE(stored.contains("N11=" + western.toUtf8())) << stored.toStdString();
    EXPECT_TRUE(stored.contains("N12=" + path.toUtf8())) << stored.toStdString();

    TKzSession &second = start();
    EXPECT_EQ(second.MruList(), QStringList({western, path}));
    EXPECT_EQ(second.LastModel, "utf8:plain");

    // What an older build wrote reads the same: Windows-1252, and escaped UTF-8 behind the mark.
    writeFile(iniFile(),
        {"[Last4]", "N11=" + western,
            "N12=utf8:" + QString::fromLatin1(QUrl::toPercentEncoding(path))});
    EXPECT_EQ(start().MruList(), QStringList({western, path}));
}

TEST_F(KzSessionSettings, DamagedOrUnreadableFilesGiveTheDefaults)
{
    // A section that is not closed, switches that are neither on nor off, an empty font name and
    // an empty recent file: none of them may change a default or add an entry.
    writeFile(iniFile(),
        {"\x01\x02garbage", "[TMain", "send_program_on_finish=perhaps", "[TMain]",
            "allow_sensor_editing=maybe", "Font Name=", "[Last4]", "N11="});
    TKzSession &damaged = start();
    EXPECT_TRUE(damaged.SendProgramOnFinish);
    EXPECT_FALSE(damaged.AllowSensorEditing);
    EXPECT_TRUE(damaged.MruList().isEmpty());
    session.reset();

    QFile::remove(iniFile());
    // A folder in the place of the file can be neither read nor written as a file, so both
    // directions fail.
    ASSERT_TRUE(QDir().mkpath(iniFile()));
    TKzSession &unreadable = start();
    EXPECT_TRUE(unreadable.SendProgramOnFinish);
    EXPECT_EQ(unreadable.FontName, "Verdana");
    // Nor can it be written: the caller reports that.
    EXPECT_FALSE(unreadable.WriteSettings());
}

TEST(KzSessionCommandLine, DebugSwitch)
{
    // One slash, one backslash, one or two dashes or nothing may stand before the word. Case is
    // ignored, and the word must be all that follows, so /debug=1 does not count.
    const struct
    {
        const char *argument;
        bool on;
    } cases[] = {{"/DEBUG", true}, {"--debug", true}, {"-debug", true}, {"\\debug", true},
        {"debug", true}, {"Debug", true}, {"//debug", false}, {"debugged", false},
        {"---debug", false}, {"/debug=1", false}, {"", false}};
    for (const auto &c : cases)
        EXPECT_EQ(TKzSession::IsDebugSwitch(QLatin1String(c.argument)), c.on) << c.argument;
}

TEST(KzSessionCommandLine, ProgramFileIsTheFirstOtherArgument)
{
    // Debug switches and the workdir setting are skipped, with or without dashes. The first
    // argument left is the program file, even without an extension, as with station; later ones
    // such as b.KZW are ignored.
    const struct
    {
        QStringList arguments;
        const char *file;
    } cases[] = {
        {{}, ""},
        {{"/debug", "--workdir=/tmp/w", "/p/a.KZW", "b.KZW"}, "/p/a.KZW"},
        {{"workdir=/w", "-DEBUG"}, ""},
        {{"station"}, "station"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TKzSession::ProgramFileArgument(c.arguments), QLatin1String(c.file))
            << c.arguments.join(' ').toStdString();
}

TEST_F(KzSessionSettings, DebugModeAndProgramFileFromTheArguments)
{
    TKzSession &s
        = start({QStringLiteral("workdir=/w"), QStringLiteral("/debug"), QStringLiteral("x.KZW")});
    EXPECT_TRUE(s.DebugMode());
    EXPECT_EQ(s.ProgramFile(), "x.KZW");
    // The doubled slash is no debug switch, so the mode stays off.
    EXPECT_FALSE(start({QStringLiteral("//debug")}).DebugMode());
}
