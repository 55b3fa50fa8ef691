// The run, restart and stop option windows turn the user's choices into the one action code file
// control sends, offering the card choice only where it applies.
#include "tools/filecontrol/RunOptionForms.h"

#include "messaging/wire/TessaroDevice.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Checks the option windows at two levels. The static actionFor and warningFor are tried with
// tables of plain flags, without a window; then the forms are prepared, their boxes changed and
// accept called, after which Action and the other results are read. A form is prepared again
// within a test to show that earlier choices do not leak into the next use.
struct RunCase
{
    bool cardChoice, powerUp, runNow, erase;
    int action;
};

TEST(RunOptionFormsTest, RunOptionsChooseTheActionOfEveryCombination)
{
    // Erasing counts only together with both the card choice and Run Now. With the card choice but
    // no Run Now, power-up plus erase gives raPowerUpOnly; without the card choice, Run Now plus
    // erase gives raRunNow.
    const RunCase cases[] = {
        {true, true, true, false, raRunAlways},
        {true, true, true, true, raRunAlwaysEraseCard},
        {true, true, false, false, raPowerUpOnly},
        {true, true, false, true, raPowerUpOnly},
        {true, false, true, false, raRunNow},
        {true, false, true, true, raRunNowEraseCard},
        {true, false, false, true, raNone},
        {false, true, true, true, raRunAlways},
        {false, true, false, true, raPowerUpOnly},
        {false, false, true, true, raRunNow},
        {false, false, false, false, raNone},
    };
    for (const RunCase &c : cases)
        EXPECT_EQ(TFormRunOptions::actionFor(c.cardChoice, c.powerUp, c.runNow, c.erase), c.action)
            << c.cardChoice << c.powerUp << c.runNow << c.erase;
}

// keepName is the expected value of the flag that actionFor hands back through its last argument.
struct RestartCase
{
    bool restart, erase, powerUp;
    int action;
    bool keepName;
};

TEST(RunOptionFormsTest, RestartOptionsChooseTheActionAndWhetherTheProgramIsNamed)
{
    // The name is kept whenever power-up is chosen, and also for a restart that erases. Without a
    // restart the action is raPowerUpOnly whatever the other flags say.
    const RestartCase cases[] = {
        {true, true, true, raRunAlwaysEraseCard, true},
        {true, true, false, raRunNowEraseCard, true},
        {true, false, true, raRestart, true},
        {true, false, false, raRestart, false},
        {false, true, true, raPowerUpOnly, true},
        {false, false, false, raPowerUpOnly, false},
    };
    for (const RestartCase &c : cases) {
        // Starts as the opposite of the expected value, so the check fails if actionFor leaves the
        // flag untouched.
        bool keep = !c.keepName;
        EXPECT_EQ(TFormRestartOptions::actionFor(c.restart, c.erase, c.powerUp, keep), c.action);
        EXPECT_EQ(keep, c.keepName) << c.restart << c.erase << c.powerUp;
    }
}

TEST(RunOptionFormsTest, WarningsFollowTheAction)
{
    EXPECT_TRUE(TFormRunOptions::warningFor(raRunNow).startsWith("All internal data for"));
    EXPECT_TRUE(TFormRunOptions::warningFor(raRunAlways).startsWith("All internal data for"));
    EXPECT_TRUE(
        TFormRunOptions::warningFor(raRunNowEraseCard).startsWith("All internal data and card"));
    // An action that does not run the program now has no warning.
    EXPECT_TRUE(TFormRunOptions::warningFor(raPowerUpOnly).isEmpty());
    EXPECT_TRUE(TFormRunOptions::warningFor(raNone).isEmpty());
}

TEST(RunOptionFormsTest, ProgramThatRunsNowAndOnPowerUpLosesPowerUpWithoutWarning)
{
    TFormRunOptions form;
    form.prepare("prog.q60", "prog.q60", true, true, true, false, ldiQL60);
    // Run Now shows checked but cannot change, and counts as not chosen.
    EXPECT_TRUE(form.cbRunNow->isChecked());
    EXPECT_FALSE(form.cbRunNow->isEnabled());
    EXPECT_FALSE(form.rbEraseData->isEnabled());
    // With Run Now not counted, clearing power-up leaves nothing chosen, which is raNone and so
    // has no warning.
    form.cbRunOnPowerUp->setChecked(false);
    form.accept();
    EXPECT_EQ(form.Action(), raNone);
    EXPECT_TRUE(form.MsgStr().isEmpty());
}

TEST(RunOptionFormsTest, CardChoiceIsOfferedOnlyWithCardOptions)
{
    TFormRunOptions form;
    form.prepare("new.q40", "old.q40", true, false, false, true, ldiQL40);
    EXPECT_FALSE(form.rbEraseData->isEnabled());
    // setChecked works on a disabled button too, so the button can be checked while the choice is
    // not offered; accept must then ignore it and give raRunNow.
    form.rbEraseData->setChecked(true);
    form.accept();
    EXPECT_EQ(form.Action(), raRunNow);
    EXPECT_TRUE(form.MsgStr().startsWith("All internal data for"));

    // The same form is prepared again, now with the card options offered.
    form.prepare("new.q60", "old.q60", true, false, true, true, ldiQL60);
    EXPECT_TRUE(form.rbEraseData->isEnabled());
    EXPECT_EQ(form.rbEraseData->text(), "Erase all card data files created by:");
    form.rbEraseData->setChecked(true);
    // Power-up, Run Now and erase together give raRunAlwaysEraseCard, as in the table of
    // combinations.
    form.cbRunOnPowerUp->setChecked(true);
    form.accept();
    EXPECT_EQ(form.Action(), raRunAlwaysEraseCard);
    // Unchecking Run Now takes the card choice away.
    form.cbRunNow->setChecked(false);
    EXPECT_FALSE(form.rbEraseData->isEnabled());
}

TEST(RunOptionFormsTest, CardLoggersWithoutProgramNamesEraseAllCardFiles)
{
    TFormRunOptions form;
    // For both types the text drops "created by:" and the program label stays empty, even though a
    // running program's name is passed in.
    for (int type : {ldiQL85, ldiQL95X}) {
        form.prepare("p.q85", "running.q85", true, false, true, true, type);
        EXPECT_EQ(form.rbEraseData->text(), "Erase all card data files");
        EXPECT_TRUE(form.lblCurrentProgram->text().isEmpty());
    }
}

TEST(RunOptionFormsTest, RestartWindowStartsUnrestartedAndAClickOnTheGroupRestarts)
{
    TFormRestartOptions form;
    // Set before prepare, to show that prepare clears a choice left from an earlier use.
    form.cbRestart->setChecked(true);
    form.prepare("prog.q60", true);
    EXPECT_FALSE(form.cbRestart->isChecked());
    EXPECT_FALSE(form.rbEraseData->isEnabled());
    // Must come before the click below: click does nothing on a disabled button, and the erase
    // button is disabled until a restart is chosen.
    form.cbRestart->setChecked(true);
    form.rbEraseData->click();
    EXPECT_TRUE(form.cbRestart->isChecked());
    form.accept();
    // Restart and erase are checked here and power-up comes from the true given to prepare.
    EXPECT_EQ(form.Action(), raRunAlwaysEraseCard);
    EXPECT_EQ(form.ProgramName(), "prog.q60");
    // Nothing is chosen this time: the restart is cleared again and power-up is false, so the
    // program name is dropped.
    form.prepare("prog.q60", false);
    form.accept();
    EXPECT_EQ(form.Action(), raPowerUpOnly);
    EXPECT_TRUE(form.ProgramName().isEmpty());
}

TEST(RunOptionFormsTest, StopWindowErasesOnlyWhenClearIsChosen)
{
    TFormStopOptions form;
    form.SetFileName("prog.q60");
    // Accepting without touching the buttons must keep the files.
    form.accept();
    EXPECT_FALSE(form.EraseFiles());
    form.rbClear->setChecked(true);
    // The choice is read again after a second accept on the same form.
    form.accept();
    EXPECT_TRUE(form.EraseFiles());
    EXPECT_EQ(form.FileName(), "prog.q60");
}

} // namespace
