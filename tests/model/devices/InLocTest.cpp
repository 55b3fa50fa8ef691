/*
 * Covers the collection of numbered names, the helpers that build and split repetition names, and
 * the text section written at the head of a program file. Entries are added, renamed, counted and
 * marked, and the tests follow how these interact: a reference count protects an entry, marks for
 * new entries let a failed run be undone, and a disabled entry drops out of the written section.
 * The section tests also need the session, since the model name and the table-driven setting come
 * from there.
 */
#include "model/Kzioerr.h"
#include "model/devices/DeviceModel.h"
#include "model/devices/KzInLocCollection.h"
#include "model/devices/Kzinlocs.h"
#include "tests/model/DeviceFixture.h"

#include <QFile>

// Numbers run from 1 to 9999, and names are trimmed and matched without regard to case.
TEST(InLocCollection, NumbersNamesAndTheNextNumber)
{
    TKzInLocCollection inlocs;
    EXPECT_EQ(inlocs.NextNumber(), 1);
    // An unknown number yields the placeholder text rather than an empty name.
    EXPECT_EQ(inlocs.NameOf(1), "_________");
    EXPECT_EQ(inlocs.Insert(1, QStringLiteral("  Batt ")), TInLocCollection::Added);
    EXPECT_EQ(inlocs.Insert(2, TInLocCollection::Placeholder), TInLocCollection::Added);
    EXPECT_EQ(inlocs.Insert(3, TInLocCollection::Placeholder), TInLocCollection::Added);
    EXPECT_EQ(inlocs.Insert(3, QStringLiteral("X")), TInLocCollection::NumberTaken);
    EXPECT_EQ(inlocs.Insert(0, QStringLiteral("X")), TInLocCollection::NumberZero);
    EXPECT_EQ(inlocs.Insert(10000, QStringLiteral("X")), TInLocCollection::NumberTooHigh);
    EXPECT_EQ(inlocs.NameOf(1), "Batt");
    EXPECT_EQ(inlocs.Find(1)->GetInitialName(), "Batt");
    EXPECT_EQ(inlocs.HighestNumber(), 3);
    // The highest number is 3, yet 2 is offered: a placeholder entry that nobody holds counts as
    // free, and the lowest comes first.
    EXPECT_EQ(inlocs.NextNumber(), 2);
    // A new name takes the unused placeholder entry's number.
    EXPECT_EQ(inlocs.GetOrAdd(QStringLiteral("Temp")), 2);
    EXPECT_EQ(inlocs.NameOf(2), "Temp");
    // Taking over the placeholder changes the current name only; the initial name stays what the
    // entry was inserted with.
    EXPECT_EQ(inlocs.Find(2)->GetInitialName(), "_________");
    EXPECT_EQ(inlocs.GetOrAdd(QStringLiteral("batt")), 1);
    EXPECT_EQ(inlocs.NumberOf(QStringLiteral("TEMP")), 2);
    EXPECT_EQ(inlocs.NumberOf(QStringLiteral("Gone")), 0);
    // Changes to a missing number answer -1, while the name lookup above answers 0, which is no
    // valid number.
    EXPECT_EQ(inlocs.Rename(7, QStringLiteral("X")), -1);
    EXPECT_EQ(inlocs.SetUnits(2, QStringLiteral("Deg C")), 0);
    EXPECT_EQ(inlocs.SetUnits(7, QStringLiteral("Deg C")), -1);
    inlocs.Find(2)->SetReps(4);
    EXPECT_EQ(inlocs.Find(2)->DisplayName(), "Temp(4)");
    EXPECT_EQ(inlocs.Find(1)->DisplayName(), "Batt");
    // A reference alone makes entry 3 count as used, even though its name is still the
    // placeholder.
    inlocs.AddRef(3);
    EXPECT_EQ(inlocs.HighestUsedNumber(), 3);
    inlocs.Delete(3);
    EXPECT_EQ(inlocs.Find(3), nullptr);

    // The last number there can be; none after it.
    TKzInLocCollection full;
    ASSERT_EQ(full.Insert(9999, QStringLiteral("Last")), TInLocCollection::Added);
    // With 9999 taken there is no next number, so 0 comes back and nothing is added.
    EXPECT_EQ(full.GetOrAdd(QStringLiteral("More")), 0);
    EXPECT_EQ(full.RequestInLoc(QStringLiteral("More")), 0);
    EXPECT_EQ(full.Entries().size(), 1u);
}

TEST(InLocCollection, CountsHoldersBeyondAByte)
{
    TKzInLocCollection inlocs;
    // GetOrAdd takes no reference itself: the count below is exactly the 300 that the loop adds.
    const int number = inlocs.GetOrAdd(QStringLiteral("Busy"));
    for (int holder = 0; holder < 300; ++holder)
        inlocs.AddRef(number);
    // An eight-bit counter would have wrapped to 44 here.
    EXPECT_EQ(inlocs.RefCount(number), 300);
    inlocs.SetExpressionTemporary(number);
    for (int holder = 0; holder < 299; ++holder)
        inlocs.Release(number);
    EXPECT_EQ(inlocs.RefCount(number), 1);
    // The mark stays as long as one holder is left and goes with the last release.
    EXPECT_TRUE(inlocs.IsExpressionTemporary(number));
    inlocs.Release(number);
    // One release more than there were holders: the count must stay at 0 and not turn negative.
    inlocs.Release(number);
    EXPECT_EQ(inlocs.RefCount(number), 0);
    EXPECT_FALSE(inlocs.IsExpressionTemporary(number));
    EXPECT_EQ(inlocs.RefCount(42), 0);
}

TEST(InLocCollection, AFailedRunGivesBackExactlyWhatItTook)
{
    TKzInLocCollection inlocs;
    // Unlike GetOrAdd, a request also takes a reference and remembers it for a rollback.
    const int kept = inlocs.RequestInLoc(QStringLiteral("Batt"));
    // Ends the run that made "Batt", so the rollbacks below leave this first reference alone.
    inlocs.ClearNewMarks();
    ASSERT_EQ(inlocs.RefCount(kept), 1);

    // Two failed runs in a row, each taking the kept one twice and a new one twice.
    for (int run = 0; run < 2; ++run) {
        // The count goes from 1 to 3 in each run, and the rollback takes off exactly 2. The second
        // run shows that no tally is left over from the first.
        EXPECT_EQ(inlocs.RequestInLoc(QStringLiteral("Batt")), kept);
        EXPECT_EQ(inlocs.RequestInLoc(QStringLiteral("batt")), kept);
        const int made = inlocs.RequestInLoc(QStringLiteral("Temp"));
        EXPECT_EQ(inlocs.RequestInLoc(QStringLiteral("Temp")), made);
        EXPECT_EQ(inlocs.RefCount(made), 2);
        EXPECT_EQ(inlocs.RefCount(kept), 3);
        inlocs.RollbackNew();
        EXPECT_EQ(inlocs.RefCount(kept), 1) << run;
        // An entry made during the run vanishes as a whole, whatever its count was.
        EXPECT_EQ(inlocs.Find(made), nullptr) << run;
        EXPECT_EQ(inlocs.Entries().size(), 1u) << run;
    }
    // A run that succeeded keeps what it took.
    const int made = inlocs.RequestInLoc(QStringLiteral("Wind"));
    // Once the marks are cleared, the rollback finds nothing to undo.
    inlocs.ClearNewMarks();
    inlocs.RollbackNew();
    EXPECT_EQ(inlocs.RefCount(made), 1);
    EXPECT_FALSE(inlocs.HasFlag(made, TInloc::New));
}

TEST(InLocCollection, FlagsAndDuplicates)
{
    TKzInLocCollection inlocs;
    const int scratch = inlocs.GetOrAdd(QStringLiteral("S1"));
    const int temporary = inlocs.GetOrAdd(QStringLiteral("T1"));
    // Insert checks the number and not the name, so it can create the double that GetOrAdd would
    // have avoided by returning the existing entry.
    inlocs.Insert(5, QStringLiteral("s1"));
    inlocs.SetScratch(scratch);
    inlocs.SetExpressionTemporary(temporary);
    EXPECT_TRUE(inlocs.IsScratch(scratch));
    EXPECT_FALSE(inlocs.IsScratch(temporary));
    EXPECT_FALSE(inlocs.IsScratch(42));
    EXPECT_TRUE(inlocs.IsDuplicateName(QStringLiteral("S1")));
    EXPECT_FALSE(inlocs.IsDuplicateName(QStringLiteral("T1")));
    inlocs.SetDisabled(5);
    EXPECT_FALSE(inlocs.Find(5)->IsEnabled());
    inlocs.ClearDisabled(5);
    EXPECT_TRUE(inlocs.Find(5)->IsEnabled());
    // Removes the marked entry itself, not just its mark.
    inlocs.RemoveExpressionTemporaries();
    EXPECT_EQ(inlocs.Find(temporary), nullptr);
    inlocs.ClearFlags(scratch);
    EXPECT_FALSE(inlocs.IsScratch(scratch));
}

TEST(Kzinlocs, RepetitionNames)
{
    // Names are fitted to nine characters, with the suffix taking precedence: "WindSpeed" keeps
    // seven letters before "_2" and six before "_12". Blanks are removed first, and an empty or
    // placeholder base gives the placeholder without a suffix.
    const struct
    {
        const char *base;
        // Never cut: a nine-digit number pushes out the whole base and makes the name ten
        // characters long.
        int n;
        const char *name;
    } cases[] = {
        {"WindSpeed", 2, "WindSpe_2"},
        {"WindSpeed", 12, "WindSp_12"},
        {"Air Temp", 3, "AirTemp_3"},
        {" T ", 1, "T_1"},
        {"", 4, "_________"},
        {"_________", 4, "_________"},
        {"X", 123456789, "_123456789"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Kzinlocs::RepInLocName(QLatin1String(c.base), c.n), c.name) << c.base;

    // A suffix needs a digit straight after its underscore; what follows that digit does not
    // matter, so "_1x" counts and "_x" does not. With several underscores the last one decides in
    // "A_1_b_2". Stripped name and suffix together always give the input back.
    const struct
    {
        const char *name;
        const char *stripped;
        const char *suffix;
    } suffixes[] = {
        {"Temp_12", "Temp", "_12"},
        {"Temp_", "Temp_", ""},
        {"Temp_x", "Temp_x", ""},
        {"A_1_b_2", "A_1_b", "_2"},
        {"A_1x", "A", "_1x"},
    };
    for (const auto &c : suffixes) {
        EXPECT_EQ(Kzinlocs::StripRepSuffix(QLatin1String(c.name)), c.stripped) << c.name;
        EXPECT_EQ(Kzinlocs::RepSuffix(QLatin1String(c.name)), c.suffix) << c.name;
    }
}

class InLocSection : public DeviceFixture
{
};

TEST_F(InLocSection, UniqueNamesTakeTheNextFreeSuffix)
{
    TKzInLocCollection inlocs;
    inlocs.GetOrAdd(QStringLiteral("Temp"));
    inlocs.GetOrAdd(QStringLiteral("Temp_2"));
    // Temp and Temp_2 are both taken, so 3 is the first free suffix. A name not in use comes back
    // unchanged, and so does the placeholder, which many entries may share.
    EXPECT_EQ(inlocs.UniqueName(2, QStringLiteral("Temp")), "Temp_3");
    EXPECT_EQ(inlocs.UniqueName(2, QStringLiteral("Wind")), "Wind");
    EXPECT_EQ(inlocs.UniqueName(2, TInLocCollection::Placeholder), "_________");
}

TEST_F(InLocSection, WrittenAsTheProgramStartsWithIt)
{
    auto logger = std::make_unique<TDatalogger>();
    logger->PelmicName = QStringLiteral("QT5");
    // Table-driven loggers get their names written without padding.
    logger->TableDriven = true;
    session->CurrentDatalogger = logger.get();
    TKzInLocCollection inlocs;
    // "WindSpeed10" is longer than nine characters and is written as "WindSpeed".
    for (const char *name : {"Batt", "PanelTemp", "WindSpeed10", "Dis", "A", "B"})
        inlocs.GetOrAdd(QLatin1String(name));
    // A disabled entry is skipped altogether, so A and B move up to fill the five places of the
    // first line.
    inlocs.SetDisabled(inlocs.NumberOf(QStringLiteral("Dis")));
    // Leaves number 7 without an entry. The gap is written as a placeholder, so that Late keeps
    // its distance.
    inlocs.Insert(8, QStringLiteral("Late"));
    const QString path = dir.file(QStringLiteral("Weather.tmp"));
    ASSERT_EQ(inlocs.WriteSection(path), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so the line ends are compared as they stand on
    // disk. The second header line is built from the file's own base name.
    EXPECT_EQ(file.readAll(),
        "};QT5\r\n"
        ";Weather.DLD\r\n"
        ";Created by Brisklet for Orvane (2.6)\r\n"
        ";$\r\n"
        ";:Batt:PanelTemp:WindSpeed:A:B\r\n"
        ";:_________:Late\r\n"
        ";$\r\n"
        "\r\n");

    // Padded names when the datalogger is not table-driven; the model name without one.
    logger->TableDriven = false;
    // With this empty, the first line falls back to the current model name set below.
    logger->PelmicName.clear();
    session->DeviceModels().CurrentName = QStringLiteral("QT7");
    TKzInLocCollection five;
    // Five names fill a line exactly. The break after the fifth is then followed by the one that
    // closes the list, which gives the empty line expected before ";$".
    for (const char *name : {"A", "B", "C", "D", "E"})
        five.GetOrAdd(QLatin1String(name));
    ASSERT_EQ(five.WriteSection(path), 0);
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    const QByteArray written = again.readAll();
    EXPECT_TRUE(written.startsWith("};QT7\r\n")) << written.constData();
    EXPECT_TRUE(
        written.endsWith(";:A        :B        :C        :D        :E        \r\n\r\n;$\r\n\r\n"))
        << written.constData();
}

TEST_F(InLocSection, ListsNoNumberPast256AndReportsAnUnwritableFile)
{
    TKzInLocCollection inlocs;
    // The only entry lies beyond the limit, so the list consists of 256 placeholders.
    inlocs.Insert(300, QStringLiteral("Far"));
    const QString path = dir.file(QStringLiteral("Section.tmp"));
    ASSERT_EQ(inlocs.WriteSection(path), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Four header lines, 256 names five to a line (52 lines), the closing lines.
    EXPECT_EQ(lines.size(), 4 + 52 + 2 + 1);
    EXPECT_FALSE(lines.join().contains("Far"));

    EXPECT_EQ(inlocs.WriteSection(dir.file(QStringLiteral("missing/folder/x.tmp"))), -1);
    // Exactly one message is expected, so the successful write before must have shown none.
    EXPECT_EQ(window.messages, QStringList({kzioerr::IOErrorText(2)}));
}
