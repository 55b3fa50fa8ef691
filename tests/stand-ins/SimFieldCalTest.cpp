// The field calibration program of the stand-in's QL60 loggers: its calibration file beside the
// program, and the steps its mode variables run, the set-ups it refuses among them.
#include "stand-ins/commserver/world/SimFieldCal.h"
#include "stand-ins/commserver/world/SimClock.h"
#include "stand-ins/commserver/world/SimFileSystem.h"
#include "stand-ins/commserver/world/SimLogger.h"
#include "tests/stand-ins/StandInClock.h"

#include <gtest/gtest.h>

using namespace commserver;

namespace {

// Reads one element of the Public table as of the time passed in. If nothing comes back, value(0)
// gives an empty QVariant and the result is 0, so a failed read looks like a reading of 0. No
// expected mode or level below is 0, so such a read still fails the test.
double readAt(const TSimLogger &logger, const QString &field, QList<quint32> subscripts, qint64 at)
{
    return logger.read("Public", field, subscripts, 1, at).values.value(0).toDouble();
}

} // namespace

TEST(SimFieldCal, TheProgramKeepsItsCalibrationFileBesideIt)
{
    const TSimFileSystem files
        = TSimFileSystem::withProgram(TSimFieldCal::ProgramName, TSimFieldCal::programText(), 0);
    const TSimFile *calibrations = files.find("CPU:" + TSimFieldCal::CalibrationFileName);
    // Stops here on a null pointer, which the next line would dereference.
    ASSERT_TRUE(calibrations);
    EXPECT_TRUE(calibrations->contents.startsWith("\"FieldCal\",\"FieldCal.dld\""));
    EXPECT_FALSE(
        TSimFileSystem::withProgram("Other.dld", "BEGIN\r\nEND\r\n", 0).find("CPU:Other.cal"));
}

TEST(SimFieldCal, ModeStepsAndRefusedSetUps)
{
    struct Case
    {
        const char *name;
        // Field, element and value; element 0 means the write goes out without a subscript.
        QList<std::tuple<QString, quint32, QVariant>> writes;
        QString mode;
        // The mode as read at start, one second later and two seconds later. The first entry is
        // the value just written; a refused set-up ends in a negative code, as in 4, 5, -2.
        QList<qint64> phases;
    };
    const Case cases[] = {
        {"an offset", {{"LevelKnown", 0, 3.5}, {"LevelMode", 0, qint64(1)}}, "LevelMode",
            {1, 2, 6}},
        {"a first point", {{"CondKnown", 0, 10.0}, {"CondMode", 0, qint64(1)}}, "CondMode",
            {1, 2, 3}},
        {"a second point without a first", {{"CondKnown", 0, 10.0}, {"CondMode", 0, qint64(4)}},
            "CondMode", {4, 5, -2}},
        {"repetitions beyond the array", {{"PressReps", 0, qint64(5)}, {"ZeroMode", 0, qint64(1)}},
            "ZeroMode", {1, 2, -3}},
    };
    const qint64 start = 1000 * Second;
    for (const Case &c : cases) {
        // Each case needs a fresh logger: the third expects that no first point was taken, yet the
        // second case takes one through the same CondMode.
        TSimLogger logger("QL60_Ridge", ldiQL60, 1, 0);
        for (const auto &[field, element, value] : c.writes)
            ASSERT_EQ(logger.write("Public", field,
                          element ? QList<quint32> {element} : QList<quint32> {}, value, start),
                TSimVariableOutcome::Done)
                << c.name;
        QList<qint64> seen;
        for (qint64 at : {start, start + Second, start + 2 * Second})
            seen.append(qint64(readAt(logger, c.mode, {}, at)));
        EXPECT_EQ(seen, c.phases) << c.name;
    }

    TSimLogger logger("QL60_Ridge", ldiQL60, 1, 0);
    EXPECT_EQ(readAt(logger, "Level", {}, start), 1.27);
    logger.write("Public", "LevelKnown", {}, 3.5, start);
    logger.write("Public", "LevelMode", {}, qint64(1), start);
    EXPECT_EQ(readAt(logger, "Level", {}, start + Second), 1.27) << "not before the step is done";
    // The level becomes the known 3.5 in the same second in which the first case above sees
    // LevelMode reach 6.
    EXPECT_EQ(readAt(logger, "Level", {}, start + 2 * Second), 3.5);
}
