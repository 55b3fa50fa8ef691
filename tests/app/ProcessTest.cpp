// The built program, started as the user starts it, in folders and names of the test's own.
#include "tests/app/ProgramProcessFixture.h"

using ProcessTest = ProgramProcessFixture;

TEST_F(ProcessTest, SplashShowsAtLeastItsMinimumTimeBeforeTheWindow)
{
    ASSERT_TRUE(reader.isBound()) << reader.errorString().toStdString();
    startProgram();
    ASSERT_GE(waitForTrace("Splash_begin"), 0);
    const qint64 splash = waitForTrace("Splash_end");
    ASSERT_GE(splash, 0);
    EXPECT_GE(splash, 1750);
    EXPECT_GE(waitForTrace("MainWindowShown", 5000), 0);
}

TEST_F(ProcessTest, ASecondStartRaisesTheFirstAndEndsWithoutAWindow)
{
    ASSERT_TRUE(reader.isBound());
    QProcess *first = startProgram();
    ASSERT_GE(waitForTrace("MainWindowShown"), 0);

    QProcess *second = startProgram();
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    // The second start created no window: nothing of a window's creation was traced.
    EXPECT_EQ(waitForTrace("FormCreate_Begin", 500), -1);
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ProcessTest, AfterAKillTheNextStartRunsNormally)
{
    ASSERT_TRUE(reader.isBound());
    QProcess *first = startProgram();
    ASSERT_GE(waitForTrace("MainWindowShown"), 0);
    first->kill();
    ASSERT_TRUE(first->waitForFinished(10000));

    QProcess *next = startProgram();
    EXPECT_GE(waitForTrace("MainWindowShown"), 0);
    EXPECT_EQ(next->state(), QProcess::Running);
}
