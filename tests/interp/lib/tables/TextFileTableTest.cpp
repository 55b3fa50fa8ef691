/*
 * Checks a table that ties variables in script memory to text files on disk, using real files in a
 * temporary folder. A test reserves a variable, binds it to a name with Assign, then asks File for
 * the object that opens, reads, writes and closes. Assign has to come before File, and a file must
 * be open in the right direction before it is used. The expectations fix where long lines are cut,
 * which line ends are written and accepted, and which error a misuse raises.
 */
#include "interp/lib/tables/TextFileTable.h"
#include "interp/lib/RunTimeError.h"
#include "tests/interp/LibraryCall.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace interp;

class TextFileTableTest : public ::testing::Test
{
protected:
    uint32_t variable() { return memory.Allocate(TTextFileTable::variableSize); }
    std::string name(const QString &file) const { return dir.file(file).toStdString(); }

    // Members are built in this order, and files takes memory in its constructor, so memory has to
    // stay above it.
    TempDir dir;
    TScriptMemory memory;
    TTextFileTable files {memory};
};

TEST_F(TextFileTableTest, WrittenLinesReadBack)
{
    const uint32_t f = variable();
    files.Assign(f, name("out.txt"));
    TTextFile &file = files.File(f);
    file.Rewrite();
    file.Write("first");
    file.WriteLine();
    // Longer than the 255 characters asked for below, so reading it back shows the cut.
    file.Write(std::string(300, 'x'));
    file.Close();
    file.Append();
    // Append goes on behind the 300 characters, so this ends their line and "last" gets a line of
    // its own.
    file.WriteLine();
    file.Write("last");
    file.Close();
    file.Reset();
    EXPECT_FALSE(file.Eof());
    EXPECT_EQ(file.ReadLine(255), "first");
    EXPECT_EQ(file.ReadLine(255), std::string(255, 'x'));
    EXPECT_EQ(file.ReadLine(255), "last");
    EXPECT_TRUE(file.Eof());
    // Reading at the end gives an empty text and raises nothing.
    EXPECT_EQ(file.ReadLine(255), "");
    file.Close();
    QFile written(dir.file("out.txt"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // A line end takes two bytes and none follows "last", which makes 313. The full 300 shows that
    // the cut belongs to reading, not to writing.
    EXPECT_EQ(written.readAll().size(), 5 + 2 + 300 + 2 + 4);
}

TEST_F(TextFileTableTest, ALongLineIsCutAndTheNextOneFollows)
{
    QFile input(dir.file("in.txt"));
    ASSERT_TRUE(input.open(QIODevice::WriteOnly));
    // One line ends in a bare newline, one in CR LF and the last in nothing; none of these may
    // show up in the text read.
    input.write(QByteArray(10000, 'y') + "\nnext\r\nend");
    input.close();
    const uint32_t f = variable();
    files.Assign(f, name("in.txt"));
    TTextFile &file = files.File(f);
    file.Reset();
    EXPECT_EQ(file.ReadLine(1000), std::string(1000, 'y'));
    // The 9000 characters beyond the limit are skipped, not handed out as further lines.
    EXPECT_EQ(file.ReadLine(1000), "next");
    EXPECT_EQ(file.ReadLine(1000), "end");
    EXPECT_TRUE(file.Eof());
}

TEST_F(TextFileTableTest, FilesThatCannotBeUsedRaiseIoErrors)
{
    const uint32_t f = variable();
    EXPECT_TRUE(RaisesWith<EInOutError>([&] { files.File(f); }, "File not assigned"));
    const struct
    {
        std::string name;
        std::function<void(TTextFile &)> use;
        const char *error;
    } cases[] = {
        {name("missing.txt"), [](TTextFile &file) { file.Reset(); }, "File not found"},
        {name("missing.txt"), [](TTextFile &file) { file.Append(); }, "File not found"},
        {name("no/such/folder/x.txt"), [](TTextFile &file) { file.Rewrite(); }, "Cannot open file"},
        {"", [](TTextFile &file) { file.Reset(); }, "No file name given"},
        {"", [](TTextFile &file) { file.Rewrite(); }, "No file name given"},
        {dir.path().toStdString(), [](TTextFile &file) { file.Reset(); }, "Not a regular file"},
        {"/dev/stdin", [](TTextFile &file) { file.Reset(); }, "Not a regular file"},
        {"/dev/null", [](TTextFile &file) { file.Rewrite(); }, "Not a regular file"},
        {name("a.txt"), [](TTextFile &file) { file.Close(); }, "File not open"},
        {name("a.txt"), [](TTextFile &file) { file.Eof(); }, "File not open"},
        {name("a.txt"), [](TTextFile &file) { file.ReadLine(255); }, "File not open"},
        {name("a.txt"),
            [](TTextFile &file) {
                file.Rewrite();
                file.Eof();
            },
            "File not open for input"},
        {name("a.txt"),
            [](TTextFile &file) {
                // Creates the file on disk, so that Reset finds it and the error comes from Write.
                file.Rewrite();
                file.Close();
                file.Reset();
                file.Write("x");
            },
            "File not open for output"},
    };
    for (const auto &c : cases) {
        // Assign stands outside the check, so it has to accept even the empty name; that error
        // comes when the file is opened. It also replaces the file of the row before, which may
        // have been left open.
        files.Assign(f, c.name);
        EXPECT_TRUE(RaisesWith<EInOutError>([&] { c.use(files.File(f)); }, c.error))
            << c.name << " " << c.error;
    }
}

TEST_F(TextFileTableTest, AVariableBindsOnlyItsOwnHandle)
{
    const uint32_t f = variable();
    const uint32_t g = variable();
    files.Assign(f, name("a.txt"));
    // A copy of f's bytes in g does not bind g to f's file, nor unbind f when g is assigned.
    std::memcpy(memory.Bytes(g, 4), memory.Bytes(f, 4), 4);
    EXPECT_TRUE(RaisesWith<EInOutError>([&] { files.File(g); }, "File not assigned"));
    // Assigning g must give it a handle of its own although its bytes still equal those of f.
    files.Assign(g, name("b.txt"));
    EXPECT_EQ(files.File(f).Name(), dir.file("a.txt"));
    EXPECT_EQ(files.File(g).Name(), dir.file("b.txt"));
    EXPECT_TRUE(RaisesWith<EInOutError>([&] { files.File(0); }, "File variable at 0"));
    files.Assign(f, "C:\\data\\x.txt");
    EXPECT_EQ(files.File(f).Name(), QStringLiteral("C:/data/x.txt"));
}

} // namespace
