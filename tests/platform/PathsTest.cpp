/*
 * Checks how Windows-style names and folders become Linux paths, and which access newly made
 * folders get. Tests that need files fill a temporary folder of their own with empty ones through
 * touch() and then compare a table of names with the expected paths. Several rows rely on a file
 * system that tells letter case apart, since files differing only in case have to exist side by
 * side.
 */
#include "platform/Paths.h"

#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Makes the parent folders first, so callers can name nested files directly. A failed ASSERT
// leaves only this helper: the failure is recorded, but the calling test goes on.
void touch(const QString &path)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST(Paths, WindowsFoldersMapToTheHomeFolder)
{
    EXPECT_EQ(Paths::defaultWorkDir("Orvane", "1.0"), QDir::homePath() + "/Velmorrtek/Orvane/1.0/");
    EXPECT_EQ(Paths::settingsDir("/w/Orvane"), "/w/Orvane/sys/inifiles/");
    EXPECT_EQ(Paths::settingsDir("/w/Orvane/"), "/w/Orvane/sys/inifiles/");
    // An empty path stays empty, since a delimiter added to it would name the root folder.
    // Repeated delimiters shrink to one: "a//" becomes "a/".
    const struct
    {
        const char *in, *out;
    } cases[] = {{"", ""}, {"/", "/"}, {"a", "a/"}, {"a/", "a/"}, {"a//", "a/"}};
    for (const auto &c : cases)
        EXPECT_EQ(Paths::withTrailingDelimiter(c.in), c.out) << c.in;
}

TEST(Paths, FindsNamesWithoutRegardToCase)
{
    TempDir dir;
    touch(dir.file("images/Logo.png"));
    // Two files that differ only in case: the exact spelling has to win over the other match,
    // whichever the folder lists first.
    touch(dir.file("Sensor.KZS"));
    touch(dir.file("sensor.kzs"));
    const struct
    {
        const char *name, *found;
    } cases[] = {{"IMAGES\\logo.PNG", "images/Logo.png"}, {"images/Logo.png", "images/Logo.png"},
        {"sensor.kzs", "sensor.kzs"}, {"Sensor.KZS", "Sensor.KZS"}, {"images", "images"},
        {"missing.kzs", nullptr}, {"images\\missing.png", nullptr}, {"", nullptr}};
    for (const auto &c : cases) {
        // A null QString equals an empty one, so this accepts either as "not found".
        const QString expected = c.found ? dir.file(c.found) : QString();
        EXPECT_EQ(Paths::findNoCase(dir.path(), c.name), expected) << c.name;
    }
}

// A name typed without an extension stands for its file whichever letter case the extension has;
// the name itself is taken as typed.
TEST(Paths, ANameWithoutExtensionFindsItsFileWithTheExtensionInAnyCase)
{
    TempDir dir;
    for (const char *file : {"lower.kzw", "upper.KZW", "both.kzw", "both.KZW", "mixed.Kzw",
             "other.KZS", "progs/inside.kzw"})
        touch(dir.file(file));
    // With both spellings present, "both" gets the extension as it was passed in. "other" exists
    // only as .KZS, so the plain extension is added although no such file exists. "Upper" does not
    // match upper.KZW, because only the extension ignores case. "progs" is an existing folder and
    // stays as it is.
    const struct
    {
        const char *name, *path;
    } cases[] = {{"lower", "lower.kzw"}, {"upper", "upper.KZW"}, {"both", "both.kzw"},
        {"mixed", "mixed.Kzw"}, {"other", "other.kzw"}, {"absent", "absent.kzw"},
        {"Upper", "Upper.kzw"}, {"upper.KZW", "upper.KZW"}, {"notes.txt", "notes.txt"},
        {"progs", "progs"}, {"progs/inside", "progs/inside.kzw"}};
    for (const auto &c : cases)
        EXPECT_EQ(Paths::withExtension(dir.file(c.name), "kzw"), dir.file(c.path)) << c.name;
}

TEST(Paths, WindowsProgramAndLibraryNamesMapToLinuxFiles)
{
    TempDir dir;
    touch(dir.file("diagnostor"));
    touch(dir.file("libvidirud3d.so"));
    touch(dir.file("Plug.so"));
    touch(dir.file("FileVersions.txt"));
    // An .exe loses its extension, and a .dll becomes a .so with or without the lib prefix, as
    // plug.dll finding Plug.so shows. When nothing matches, a path is still returned, built from
    // the name as given: Absent and libabsent.so.
    const struct
    {
        const char *windowsName, *file;
    } cases[] = {{"Diagnostor.exe", "diagnostor"}, {"vidirud3d.dll", "libvidirud3d.so"},
        {"VIDIRUD3D.DLL", "libvidirud3d.so"}, {"plug.dll", "Plug.so"},
        {"fileversions.TXT", "FileVersions.txt"}, {"Absent.exe", "Absent"},
        {"absent.dll", "libabsent.so"}};
    for (const auto &c : cases)
        EXPECT_EQ(Paths::programFile(c.windowsName, dir.path()), dir.file(c.file)) << c.windowsName;
}

// The folders the programs make for their state are the user's alone whatever the umask; a folder
// of the user's that exists keeps its access, one of the programs' own state does not.
TEST(Paths, FoldersMadeForStoredStateAreTheUsersAlone)
{
    TempDir dir;
    // With this mask a plain mkdir gives 0777 less 022, which is 0755, so 0700 below cannot come
    // from the umask. The mask belongs to the whole process and is put back at the end.
    const mode_t umaskBefore = ::umask(022);
    const auto access = [](const QString &folder) {
        struct stat made
        {
        };
        // The mask drops the file type bits. A failed stat gives 0, which equals none of the
        // expected modes.
        return ::stat(QFile::encodeName(folder).constData(), &made) == 0 ? made.st_mode & 07777
                                                                         : mode_t(0);
    };
    ASSERT_TRUE(Paths::ensureFolder(dir.file("work/ORVANE/3.0")));
    for (const char *folder : {"work", "work/ORVANE", "work/ORVANE/3.0"})
        EXPECT_EQ(access(dir.file(folder)), mode_t(0700)) << folder;
    ASSERT_TRUE(QDir(dir.path()).mkdir("shared"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("state"));
    EXPECT_TRUE(Paths::ensureFolder(dir.file("shared")));
    EXPECT_EQ(access(dir.file("shared")), mode_t(0755));
    EXPECT_TRUE(Paths::ensurePrivateFolder(dir.file("state")));
    EXPECT_EQ(access(dir.file("state")), mode_t(0700));
    EXPECT_FALSE(Paths::ensureFolder(QString()));
    ::umask(umaskBefore);
}
