// Compressing a program before it is sent: remarks, blanks and empty lines go, strings stay whole,
// and the copy lies beside the program.
#include "tools/download/ProgramStripper.h"

#include "tests/support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Pairs one raw program line with what must be left of it. strip takes a list of lines and returns
// a list, so the test feeds it one line at a time: a line that goes shows as an empty list, not as
// a list holding an empty text. The later tests run a whole file through stripFile and check the
// copy, its name and the two sizes.
struct StripCase
{
    const char *line;
    const char *kept; // nullptr: the line goes
};

TEST(ProgramStripperTest, EachLineKeepsOnlyItsStatement)
{
    const StripCase cases[] = {
        {"  SCAN 10   ' every ten seconds", "SCAN 10   "},
        {"\tLOG BATTERY\t", "LOG BATTERY"},
        {"PRINT \"it's here\"", "PRINT \"it's here\""},
        {"PRINT \"a\" ' \"b\" 'c", "PRINT \"a\" "},
        {"' only a remark", nullptr},
        {" \t  ", nullptr},
        {"", nullptr},
        {"   'indented remark", nullptr},
    };
    for (const StripCase &c : cases) {
        const QList<QByteArray> kept = TProgramStripper::strip({QByteArray(c.line)});
        if (c.kept)
            EXPECT_EQ(kept, QList<QByteArray>({c.kept})) << c.line;
        else
            EXPECT_TRUE(kept.isEmpty()) << c.line;
    }
}

TEST(ProgramStripperTest, CopyIsWrittenBesideTheProgramWithItsSizes)
{
    TempDir dir;
    QFile program(dir.file("prog.q60"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("BEGIN\n\n  SCAN 10 ' ten\r\nEND\n");
    // Closing flushes the buffered text, so the stripper reads the whole program.
    program.close();
    TProgramStripper stripper;
    ASSERT_TRUE(stripper.stripFile(program.fileName()));
    EXPECT_EQ(stripper.strippedFile, dir.file("prog_str.q60"));
    QFile copy(stripper.strippedFile);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "BEGIN\r\nSCAN 10 \r\nEND\r\n");
    // Both sizes count two bytes of line end per line, though most lines here end in a lone "\n":
    // 5 + 2, 0 + 2, 15 + 2 and 3 + 2 make 31.
    EXPECT_EQ(stripper.sizeBefore, 7 + 2 + 17 + 5);
    EXPECT_EQ(stripper.sizeAfter, 7 + 10 + 5);
    // 31 bytes become 22, and 9 / 31 is 29.03 percent.
    EXPECT_DOUBLE_EQ(TProgramStripper::reduction(stripper.sizeBefore, stripper.sizeAfter), 29.03);
}

TEST(ProgramStripperTest, ReductionRoundsToHundredthsAndAnEmptyProgramReducesNothing)
{
    EXPECT_DOUBLE_EQ(TProgramStripper::reduction(3, 1), 66.67);
    // A size of 0 before must not be used as a divisor.
    EXPECT_DOUBLE_EQ(TProgramStripper::reduction(0, 0), 0);
    EXPECT_DOUBLE_EQ(TProgramStripper::reduction(10, 10), 0);
}

TEST(ProgramStripperTest, ProgramThatCannotBeReadIsReportedAndNothingWritten)
{
    TempDir dir;
    TProgramStripper stripper;
    EXPECT_FALSE(stripper.stripFile(dir.file("missing.q60")));
    EXPECT_FALSE(stripper.error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.file("missing_str.q60")));
}

} // namespace
