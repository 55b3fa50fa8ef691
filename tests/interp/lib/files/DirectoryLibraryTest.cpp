/*
 * Tests folder walks and folder routines against a real temporary tree. The fixture builds that
 * tree for each test, and walk() records the statements a walker hands to its callback, so the
 * tests compare text such as Visit("…/a.txt",…,5). The routines are called by name through a call
 * helper and checked by their result, the state of the disk and the error they raise. Some tests
 * change the process's current folder, which the fixture puts back afterwards.
 */
#include "interp/lib/files/DirectoryLibrary.h"
#include "interp/lib/RunTimeError.h"
#include "tests/interp/LibraryCall.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>

namespace {

using namespace interp;

class DirectoryLibraryTest : public ::testing::Test
{
protected:
    DirectoryLibraryTest()
    {
        for (const char *file :
            {"a.txt", "b.TXT", "c.dat", "noext", "sub/d.txt", "sub/deeper/e.txt", "other/f.txt"}) {
            // The folder has to exist first, because opening a file for writing does not create
            // its parents.
            QDir().mkpath(QFileInfo(dir.file(QLatin1String(file))).path());
            QFile f(dir.file(QLatin1String(file)));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            // Five bytes in each file give the ",5)" that ends a statement.
            f.write("12345");
        }
        // The link inside sub points back to the top folder, so a walk that kept following it
        // would never end.
        QFile::link(dir.path(), dir.file(QStringLiteral("sub/loop")));
    }
    // The body runs before the members are destroyed, so the process has left the temporary tree
    // by the time dir goes.
    ~DirectoryLibraryTest() override { QDir::setCurrent(m_startFolder); }

    std::string path(const char *name = "") const
    {
        // With no name the result is the top folder with its closing slash, ready to be used as a
        // prefix.
        return (dir.path() + u'/' + QLatin1String(name)).toStdString();
    }
    // The file names the walk passed, in order.
    std::vector<std::string> walk(const std::string &mask, bool recurse, int stopAfter = -1)
    {
        std::vector<std::string> seen;
        TDirectoryLibrary walker([&](const std::string &statement) {
            seen.push_back(statement);
            // The answer is given after the statement is recorded: with stopAfter 1 the first call
            // already returns false, while a negative value never stops the walk.
            return stopAfter < 0 || int(seen.size()) < stopAfter;
        });
        walker.ForEachFile(mask, "Visit", recurse);
        return seen;
    }

    TempDir dir;
    TDirectoryLibrary library {[](const std::string &) { return true; }};
    // Must stay below library, since members are initialised in the order they are declared.
    TLibraryCall routines {library.Routines()};

private:
    QString m_startFolder = QDir::currentPath();
};

TEST_F(DirectoryLibraryTest, WalkPassesEachMatchingFileToTheFunction)
{
    const std::vector<std::string> seen = walk(path("*.txt"), false);
    ASSERT_EQ(seen.size(), 2u);
    const std::string prefix = "Visit(\"" + path();
    // The 7 covers a.txt plus the closing quote and comma; the attribute and time values behind
    // them vary from run to run and are not compared.
    EXPECT_EQ(seen[0].substr(0, prefix.size() + 7), prefix + "a.txt\",");
    EXPECT_EQ(seen[1].substr(0, prefix.size() + 7), prefix + "b.TXT\",");
    EXPECT_EQ(seen[0].substr(seen[0].size() - 3), ",5)");
    // Attribute bits, packed time stamp and size, in decimal without blanks.
    EXPECT_EQ(seen[0].find(' '), std::string::npos);
    EXPECT_EQ(walk(path("*.*"), false).size(), 4u) << "*.* takes names without a dot too";
    EXPECT_EQ(walk(path("x*"), false).size(), 0u);
}

TEST_F(DirectoryLibraryTest, RecursiveWalkIsBreadthFirstAndEnds)
{
    const std::vector<std::string> seen = walk(path("*.txt"), true);
    std::vector<std::string> names;
    // Visit(" is 7 characters long, so the name starts there; taking off the top folder as well
    // leaves a relative name such as sub/d.txt.
    for (const std::string &statement : seen)
        names.push_back(
            statement.substr(7 + path().size(), statement.find('"', 7) - 7 - path().size()));
    EXPECT_EQ(names,
        (std::vector<std::string> {
            "a.txt", "b.TXT", "other/f.txt", "sub/d.txt", "sub/deeper/e.txt"}));
    EXPECT_EQ(walk(path("*.txt"), true, 1).size(), 1u) << "false from the function stops the walk";
}

TEST_F(DirectoryLibraryTest, MaskWithoutFolderWalksTheCurrentFolder)
{
    ASSERT_TRUE(QDir::setCurrent(dir.file(QStringLiteral("sub"))));
    const std::vector<std::string> seen = walk("*.txt", false);
    ASSERT_EQ(seen.size(), 1u);
    // The folder is part of the name passed on, although the mask had none.
    EXPECT_NE(seen[0].find("sub/d.txt"), std::string::npos);
}

TEST_F(DirectoryLibraryTest, NamesAreQuotedAndLongStatementsCut)
{
    // Needs a file system that allows double quotes in file names. In the statement each quote is
    // doubled, so the name stays one string literal.
    QFile quote(dir.file(QStringLiteral("say\"hi\".txt")));
    ASSERT_TRUE(quote.open(QIODevice::WriteOnly));
    quote.close();
    const std::vector<std::string> seen = walk(path("say*"), false);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("say\"\"hi\"\".txt\","), std::string::npos);

    const std::string longName = std::string(230, 'n') + ".log";
    for (const std::string &name : {longName, std::string("o.log")}) {
        QFile file(dir.file(QString::fromStdString(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const std::vector<std::string> cut = walk(path("*.log"), false);
    ASSERT_EQ(cut.size(), 2u) << "the walk goes on after a statement too long";
    // Visit(" takes 7 characters and the name 234, which leaves 14 of the 255 for the folder and
    // its slash. With a shorter temporary path the cut would fall behind the name and this
    // comparison would fail.
    EXPECT_EQ(cut[0], ("Visit(\"" + path(longName.c_str())).substr(0, 255));
    EXPECT_NE(cut[1].find("o.log\","), std::string::npos);
}

TEST_F(DirectoryLibraryTest, FolderRoutines)
{
    const std::string made = path("made");
    EXPECT_EQ(routines.call("MKDir", {str(made)}).Result().GetAsByte(), 0);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(made)).isDir());
    EXPECT_EQ(routines.call("ChDir", {str(made)}).Result().GetAsByte(), 0);
    EXPECT_EQ(routines.call("GetDir", {byte(0)}).Result().GetAsString(),
        QDir::currentPath().toStdString());
    EXPECT_EQ(QFileInfo(QDir::currentPath()).fileName(), QStringLiteral("made"));
    EXPECT_EQ(routines.call("GetDir", {byte(3)}).Result().GetAsString(),
        QDir::currentPath().toStdString());
    // A backslash is accepted as separator, and the step also leaves made before it is removed.
    EXPECT_EQ(routines.call("ChDir", {str("..\\sub")}).Result().GetAsByte(), 0);
    EXPECT_EQ(QFileInfo(QDir::currentPath()).fileName(), QStringLiteral("sub"));
    EXPECT_EQ(routines.call("RmKDir", {str(made)}).Result().GetAsByte(), 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(made)));

    // Covers a folder that exists already, a missing parent, a file used as a folder, a folder
    // that still has content, and empty names.
    const struct
    {
        const char *routine;
        std::string folder;
        const char *error;
    } failures[] = {
        {"MKDir", path("sub"), "Cannot create folder"},
        {"MKDir", path("no/such/x"), "Cannot create folder"},
        {"MKDir", "", "Cannot create folder"},
        {"ChDir", path("missing"), "Cannot change to folder"},
        {"ChDir", path("a.txt"), "Cannot change to folder"},
        {"ChDir", "", "Cannot change to folder"},
        {"RmKDir", path("sub"), "Cannot remove folder"},
        {"RmKDir", path("missing"), "Cannot remove folder"},
    };
    for (const auto &c : failures)
        EXPECT_TRUE(
            RaisesWith<EInOutError>([&] { routines.call(c.routine, {str(c.folder)}); }, c.error))
            << c.routine << " " << c.folder;
}

} // namespace
