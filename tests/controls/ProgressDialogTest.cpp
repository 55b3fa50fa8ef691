/*
 * Takes one progress dialog from before its window exists until it is closed. Counts given before
 * Start are kept and shown once the window is made. A custom label hides the count text, while the
 * bar goes on moving, until the next Start brings the counts back.
 */
#include "controls/ProgressDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace {

TEST(ProgressDialogTest, ShowsCountsUntilACustomLabelIsSet)
{
    TProgressDialog progress;
    progress.setFormCaption("Sending program");
    progress.setEndingLabelText("bytes");
    progress.updateProgress(3, 10); // no window yet: only stored
    EXPECT_EQ(progress.form(), nullptr);

    progress.Start();
    ASSERT_NE(progress.form(), nullptr);
    EXPECT_TRUE(progress.form()->isVisible());
    EXPECT_EQ(progress.form()->windowTitle(), QStringLiteral("Sending program"));
    EXPECT_EQ(progress.form()->UpdateLabel->text(), QStringLiteral("3 of 10 bytes"));

    progress.updateProgress(7, 10);
    EXPECT_EQ(progress.form()->ProgressBar->value(), 7);
    progress.setLabelText("Compiling");
    progress.updateProgress(8, 10);
    EXPECT_EQ(progress.form()->UpdateLabel->text(), QStringLiteral("Compiling"));
    EXPECT_EQ(progress.form()->ProgressBar->value(), 8);

    progress.Start();
    EXPECT_EQ(progress.form()->UpdateLabel->text(), QStringLiteral("8 of 10 bytes"));

    // A maximum of 0 gives the bar a maximum of 1 and the 12 is cut to it, so the bar reads full.
    progress.updateProgress(12, 0); // more than the maximum, and no maximum at all
    EXPECT_EQ(progress.form()->ProgressBar->maximum(), 1);
    EXPECT_EQ(progress.form()->ProgressBar->value(), 1);

    progress.Stop();
    EXPECT_EQ(progress.form(), nullptr);
    EXPECT_EQ(progress.Progress(), 0);
    EXPECT_EQ(progress.MaxProgress(), 0);
}

} // namespace
