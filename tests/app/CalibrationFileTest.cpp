// Calibration files as a program leaves them beside itself, read into the list of calibrations,
// and the lookups the calibration wizard makes over that list.
#include "app/calibration/CalibrationList.h"

#include <gtest/gtest.h>

namespace {

// One calibration in a line: unique name, type code, repetitions, field size, the variables and
// what the user is asked for.
QString describe(const TCalibration &cal)
{
    // Putting the values in one text makes a failed comparison show the whole calibration. In
    // pairs such as reps=NZero/-1 the entry as written stands before the slash and its number
    // after it, with -1 when the entry is empty or names a variable. An alias is the exception:
    // its index number is the alias's own, as in index=ZIndex/2.
    QString text = QStringLiteral("%1 type=%2 reps=%3/%4 dim=%5 mode=%6 known=%7[%8] index=%9/%10 "
                                  "scans=%11/%12")
                       .arg(cal.UniqueName())
                       .arg(int(cal.CalType()))
                       .arg(cal.RepVariable())
                       .arg(cal.Reps())
                       .arg(cal.AliasFieldDim())
                       .arg(cal.ModeField(), cal.KnownField())
                       .arg(cal.KnownFieldDim())
                       .arg(cal.ArrayIndexVariable())
                       .arg(cal.ArrayIndex())
                       .arg(cal.NumScansVariable())
                       .arg(cal.NumScans());
    // The optional parts appear only where they apply, so a plain calibration ends with its scans.
    // The letters stand for repetitions, index and scans in that order; ask=RS means that the
    // index is not asked for.
    if (cal.PromptReps() || cal.PromptArrayIndex() || cal.PromptNumScans())
        text += QStringLiteral(" ask=%1%2%3")
                    .arg(cal.PromptReps() ? "R" : "", cal.PromptArrayIndex() ? "I" : "",
                        cal.PromptNumScans() ? "S" : "");
    if (!cal.RawGF().isEmpty())
        text += QStringLiteral(" gf=%1,%2").arg(cal.RawGF(), cal.AdjustedGF());
    if (cal.IsAlias())
        text += QStringLiteral(" alias of %1(%2) as %3")
                    .arg(cal.AliasField())
                    .arg(cal.AliasIndex())
                    .arg(cal.AliasUniqueName());
    if (cal.HasAliases())
        text += QStringLiteral(" has aliases");
    return text;
}

// Reads a file into a fresh list and describes its entries in list order. Read has to succeed for
// each file passed here, even an empty one or one with a bad count: those give an empty list, not
// a refusal.
QStringList read(const QByteArray &file)
{
    TCalibrationList list;
    EXPECT_TRUE(list.Read(file));
    QStringList described;
    for (qsizetype i = 0; i < list.Count(); ++i)
        described.append(describe(*list.Item(i)));
    return described;
}

// The fifth entry is the number of lines that follow; file() puts it in place of the %1.
const QByteArray Header = "\"FieldCal\",\"Ridge\",\"CPU:ridge.dld\",\"1.2\",\"%1\"\r\n";

// The announced number need not match the lines, and some cases make it too high or too low.
QByteArray file(int announced, const QByteArray &lines)
{
    // The replacement is made in a temporary copy, so Header keeps its mark for the next call.
    return QByteArray(Header).replace("%1", QByteArray::number(announced)) + lines;
}

} // namespace

TEST(CalibrationFileTest, LinesBecomeCalibrationsAsTheFileDescribesThem)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        QStringList calibrations;
    };
    // The entries in order: type code, repetitions, field, field size, mode field, known field,
    // known field size, index, scans, raw GF, adjusted GF and strain field. The last three are
    // filled in only by the strain case.
    const QByteArray offset = "\"1\",\"1\",\"Level\",\"1\",\"LevelMode\",\"LevelKnown\",\"1\","
                              "\"1\",\"10\",\"\",\"\",\"\"\r\n";
    // Repetitions, index and scans name variables here, so each number reads as -1 and describe()
    // ends in ask=RIS. The alias case builds on this line: the alias of Press with index 2 takes
    // over everything but the field name and the index, and as the index is now known, RIS becomes
    // RS.
    const QByteArray zeroArray = "\"0\",\"NZero\",\"Press\",\"4\",\"ZMode\",\"ZKnown\",\"4\","
                                 "\"ZIndex\",\"ZScans\",\"\",\"\",\"\"\r\n";
    // Several cases expect this same text, to show that a wrong count, a second line for the field
    // or a stray alias leaves the Level line as it was read.
    const QString levelOffset
        = "LevelOffset type=1 reps=1/1 dim=1 mode=LevelMode known=LevelKnown[1] index=1/1 "
          "scans=10/10";
    // The codes 10, 30 and 40 are all read as type 0, and a code that is no number becomes 255,
    // named Unknown. The word Alias is recognised in capitals too. The announced count is an upper
    // limit: 9 with one line present gives one calibration, and 0 gives none although a line
    // follows. Entries cut off at the end read as empty, so their numbers become -1 and the user
    // is asked for index and scans.
    const Case cases[] = {
        {"an offset on one element", file(1, offset), {levelOffset}},
        {"older zero codes and an unknown one",
            file(4,
                "\"10\",\"1\",\"A\",\"1\",\"M\",\"K\",\"1\",\"1\",\"1\"\r\n"
                "\"30\",\"1\",\"B\",\"1\",\"M\",\"K\",\"1\",\"1\",\"1\"\r\n"
                "\"40\",\"1\",\"C\",\"1\",\"M\",\"K\",\"1\",\"1\",\"1\"\r\n"
                "\"x\",\"1\",\"D\",\"1\",\"M\",\"K\",\"1\",\"1\",\"1\"\r\n"),
            {"AZero type=0 reps=1/1 dim=1 mode=M known=K[1] index=1/1 scans=1/1",
                "BZero type=0 reps=1/1 dim=1 mode=M known=K[1] index=1/1 scans=1/1",
                "CZero type=0 reps=1/1 dim=1 mode=M known=K[1] index=1/1 scans=1/1",
                "DUnknown type=255 reps=1/1 dim=1 mode=M known=K[1] index=1/1 scans=1/1"}},
        {"repetitions, index and scans in variables are asked of the user", file(1, zeroArray),
            {"PressZero type=0 reps=NZero/-1 dim=4 mode=ZMode known=ZKnown[4] index=ZIndex/-1 "
             "scans=ZScans/-1 ask=RIS"}},
        {"a strain field stands for the field",
            file(1,
                "\"13\",\"1\",\"Bridge\",\"1\",\"SMode\",\"SKnown\",\"1\",\"1\",\"5\",\"RawGF\","
                "\"AdjGF\",\"Strain\"\r\n"),
            {"Strain1/4 Bridge Strain Shunt type=13 reps=1/1 dim=1 mode=SMode known=SKnown[1] "
             "index=1/1 scans=5/5 gf=RawGF,AdjGF"}},
        {"aliases take over the calibration above them",
            file(3,
                zeroArray + "\"Alias\",\"Press\",\"2\",\"InletPress\",\"1\"\r\n"
                    + "\"ALIAS\",\"Press\",\"3\",\"OutletPress\",\"1\"\r\n"),
            {"PressZero type=0 reps=NZero/-1 dim=4 mode=ZMode known=ZKnown[4] index=ZIndex/-1 "
             "scans=ZScans/-1 ask=RIS has aliases",
                "InletPressZero type=0 reps=NZero/-1 dim=4 mode=ZMode known=ZKnown[4] "
                "index=ZIndex/2 scans=ZScans/-1 ask=RS alias of Press(2) as PressZero",
                "OutletPressZero type=0 reps=NZero/-1 dim=4 mode=ZMode known=ZKnown[4] "
                "index=ZIndex/3 scans=ZScans/-1 ask=RS alias of Press(3) as PressZero has "
                "aliases"}},
        {"the first of two lines for one field and type wins",
            file(2,
                offset
                    + "\"1\",\"1\",\"Level\",\"1\",\"Other\",\"LevelKnown\",\"1\",\"1\","
                      "\"10\"\r\n"),
            {levelOffset}},
        {"a header announcing more lines than there are", file(9, offset), {levelOffset}},
        {"lines beyond the announced count are not read", file(0, offset), {}},
        {"a header with fewer than five entries has the count second",
            "\"FieldCal\",\"1\"\r\n" + offset, {levelOffset}},
        {"a header whose count is no number announces none",
            "\"FieldCal\",\"Ridge\",\"CPU:ridge.dld\",\"1.2\",\"one\"\r\n" + offset, {}},
        {"an alias before any calibration stands for nothing",
            file(2, "\"Alias\",\"Level\",\"1\",\"Stage\",\"1\"\r\n" + offset), {levelOffset}},
        {"an entry without its closing quote runs to the line's end",
            file(
                1, "\"1\",\"1\",\"Level\",\"1\",\"LevelMode\",\"LevelKnown\",\"1\",\"1\",\"10\r\n"),
            {levelOffset}},
        {"missing entries at the end read as empty",
            file(1, "\"2\",\"1\",\"Flow\",\"1\",\"FMode\"\r\n"),
            {"FlowMultiplier & Offset type=2 reps=1/1 dim=1 mode=FMode known=[-1] index=/-1 "
             "scans=/-1 ask=IS"}},
        {"an empty file", QByteArray(), {}},
    };
    // Comparing whole lists checks number and order as well, so a line that should have been
    // dropped shows up as an extra entry.
    for (const Case &c : cases)
        EXPECT_EQ(read(c.file), c.calibrations) << c.name;
}

TEST(CalibrationFileTest, AFileLargerThanAnyCalibrationListIsRefused)
{
    TCalibrationList list;
    // The list is filled first, so that the count of 0 at the end shows that a refused file also
    // clears what was there before.
    ASSERT_TRUE(list.Read(file(1, "\"0\",\"1\",\"A\",\"1\",\"M\",\"K\",\"1\",\"1\",\"1\"\r\n")));
    ASSERT_EQ(list.Count(), 1);
    // The same valid file with MaxFileSize spaces after it. Header and line come on top of the
    // padding, so the total is over the limit whatever its value, and the part that matters could
    // still be read.
    QByteArray big = file(1, "\"0\",\"1\",\"A\",\"1\",\"M\",\"K\",\"1\",\"1\",\"1\"\r\n");
    big.append(QByteArray(TCalibrationList::MaxFileSize, ' '));
    EXPECT_FALSE(list.Read(big));
    EXPECT_EQ(list.Count(), 0);
}

TEST(CalibrationFileTest, LookupsFindFieldsSharingAModeAndOtherNamesOfAField)
{
    TCalibrationList list;
    // Press with its two aliases, Torque and Hidden all use the mode field ZMode; only Level has a
    // mode of its own. Alias lines count towards the six announced.
    ASSERT_TRUE(list.Read(file(6,
        "\"0\",\"NZero\",\"Press\",\"4\",\"ZMode\",\"ZKnown\",\"4\",\"ZIndex\",\"1\"\r\n"
        "\"Alias\",\"Press\",\"2\",\"InletPress\",\"1\"\r\n"
        "\"Alias\",\"Press\",\"3\",\"OutletPress\",\"1\"\r\n"
        "\"0\",\"1\",\"Torque\",\"1\",\"ZMode\",\"TKnown\",\"1\",\"1\",\"1\"\r\n"
        "\"0\",\"1\",\"Hidden\",\"1\",\"ZMode\",\"HKnown\",\"1\",\"1\",\"1\"\r\n"
        "\"1\",\"1\",\"Level\",\"1\",\"LMode\",\"LKnown\",\"1\",\"1\",\"1\"\r\n")));
    // Hidden is missing here although the file has it. INLETPRESS is in capitals, yet the results
    // below contain InletPress, so these names are matched without regard to case and returned in
    // the spelling of the file.
    const QStringList publicFields {"Press", "INLETPRESS", "OutletPress", "Torque", "Level"};
    // A calibration is found by its field, as here, or by its unique name, as InletPressZero on
    // the next line.
    const TCalibration *press = list.GetCalibration("Press");
    const TCalibration *inlet = list.GetCalibration("InletPressZero");
    const TCalibration *torque = list.GetCalibration("Torque");
    // The lookups below dereference all three pointers, so the test ends here if one is null.
    ASSERT_TRUE(press && inlet && torque);
    EXPECT_EQ(list.GetCalibration("Levelzero"), nullptr) << "names are exact";

    EXPECT_EQ(list.GetModeFields(*press, publicFields), QStringList {"Torque"})
        << "its own aliases and fields the table lacks are left out";
    EXPECT_EQ(list.GetModeFields(*inlet, publicFields), QStringList {"Torque"});
    EXPECT_EQ(list.GetModeFields(*torque, publicFields),
        (QStringList {"Press", "InletPress", "OutletPress"}));

    // Asked of the original field, the answer is its aliases alone; asked of an alias, it is the
    // original and every alias, the one asked about included.
    EXPECT_EQ(list.GetAliasedFields(*press), (QStringList {"InletPress", "OutletPress"}));
    EXPECT_EQ(list.GetAliasedFields(*inlet), (QStringList {"Press", "InletPress", "OutletPress"}));
    EXPECT_EQ(list.GetAliasedFields(*torque), QStringList {});

    QStringList related;
    EXPECT_EQ(list.GetSharedFields(*inlet, related, publicFields), QStringList {"Torque"});
    EXPECT_EQ(related, (QStringList {"Press", "OutletPress"})) << "less its own name";
    // Cleared so that the empty list checked next is the result of the second call and not a
    // remnant of the first.
    related.clear();
    list.GetSharedFields(*torque, related, publicFields);
    EXPECT_TRUE(related.isEmpty()) << "one repetition has no related fields";

    for (const auto &[name, index] :
        {std::pair {"Temp(3)", "(3)"}, {"Grid(2,4)", "(2,4)"}, {"Temp", ""}, {"Temp(3", ""}})
        EXPECT_EQ(TCalibrationList::GetArrayIndex(name), index) << name;
}
