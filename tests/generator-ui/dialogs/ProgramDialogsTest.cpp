// The program settings dialogs and the version conflict forms.
#include "generator-ui/dialogs/ScanRateDialog.h"
#include "generator-ui/dialogs/SecurityDialogs.h"
#include "generator-ui/dialogs/SettingsDialogs.h"
#include "generator-ui/dialogs/VersionDialogs.h"
#include "generator-ui/shell/OvcSimpleFieldX.h"
#include "model/devices/DeviceModel.h"
#include "model/measurements/Sensor.h"
#include "model/program/ProgramSettings.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/support/DefaultLocale.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

// Gives each test a fresh main window and a hook that records every message box in messages and
// answers it with Ok, so an unexpected message shows up in a check instead of blocking the run.
class ProgramDialogs : public MainFixture
{
protected:
    void SetUp() override
    {
        create();
        answerMessages({});
    }

    // Runs the action once the modal dialog shows.
    static void whenShown(QWidget *dialog, const std::function<void()> &action)
    {
        // The zero timer waits for the next event loop, which is the one of the modal call that
        // follows, so this must be armed before that call. It does not check that the dialog is
        // visible. The name hides the base fixture's polling template of the same name.
        QTimer::singleShot(0, dialog, action);
    }

    // Typed over the field's text, then OK.
    static void typeAndConfirm(TButtonDialog *dialog, QLineEdit *field, const QString &text)
    {
        // Captured by copy, because this function returns before the action runs and references to
        // its parameters would dangle by then.
        whenShown(dialog, [=] {
            // Selecting everything makes the first key replace the old text. Keys go through the
            // field's own input handling, which may refuse a character; setText would bypass a
            // validator.
            field->selectAll();
            QTest::keyClicks(field, text);
            dialog->OKBtn->click();
        });
    }
};

TEST_F(ProgramDialogs, ThreeLevelCodesConfirmOnlyByTheRules)
{
    TPSQL7 &dialog = *main->PSQL7;
    // The texts are set, the close query is asked directly, and the texts are read back. A code
    // equal to the one before it is refused, and the texts stay as they were, unless both are
    // 0000. An empty level becomes 0000 and takes the levels after it along: 12, empty, 7 ends as
    // 12 0000 0000.
    const struct
    {
        const char *codes[3];
        bool confirms;
        const char *after;
    } cases[] = {
        {{"1111", "1111", "2222"}, false, "1111 1111 2222"},
        {{"1111", "2222", "2222"}, false, "1111 2222 2222"},
        {{"1111", "0000", "0000"}, true, "1111 0000 0000"},
        {{"0000", "0000", "0000"}, true, "0000 0000 0000"},
        {{"1111", "2222", "0000"}, true, "1111 2222 0000"},
        {{"1111", "2222", "3333"}, true, "1111 2222 3333"},
        // Level 2 and 3 take nothing while the levels before them have no code.
        {{"0", "5555", "6666"}, true, "0 0000 0000"},
        {{"12", "", "7"}, true, "12 0000 0000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.after);
        // Filled from the first level up, because a level takes a code only when the levels before
        // it have one. The dialog is reused, so the texts of the previous case are still there at
        // the start.
        for (int level = 0; level < 3; ++level)
            dialog.Codes[level]->setText(QLatin1String(c.codes[level]));
        EXPECT_EQ(dialog.FormCloseQuery(), c.confirms);
        EXPECT_EQ(
            dialog.Codes[0]->text() + ' ' + dialog.Codes[1]->text() + ' ' + dialog.Codes[2]->text(),
            QLatin1String(c.after));
    }
    // The enabled state follows the text at once, without a close query. Level 2 still holds 0000
    // from the last case, so a code in level 1 opens level 2 but not level 3.
    dialog.Codes[0]->setText("0");
    EXPECT_FALSE(dialog.Codes[1]->isEnabled());
    dialog.Codes[0]->setText("1");
    EXPECT_TRUE(dialog.Codes[1]->isEnabled());
    EXPECT_FALSE(dialog.Codes[2]->isEnabled());
}

TEST_F(ProgramDialogs, TheSecurityDialogOfTheModelTakesTheCodes)
{
    TProgramSecurity security;
    // The current model's name decides which security dialog PrepareDialog shows and what its
    // title says, so it has to be set before the call.
    main->Session().DeviceModels().CurrentName = "QL5TD/QL5ZV";
    TPSQL7 &dialog = *main->PSQL7;
    QString title;
    bool extraLineShown = false;
    whenShown(&dialog, [&] {
        title = dialog.windowTitle();
        extraLineShown = dialog.LevelLines[0][2]->isVisible();
        dialog.Codes[0]->setText("4321");
        // Codes that stay equal keep the dialog open, without a message.
        dialog.Codes[1]->setText("4321");
        // This first OK is refused because both codes are 4321. Clearing level 2 to 0000 lets the
        // second OK through, and without that PrepareDialog would not return.
        dialog.OKBtn->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        dialog.Codes[1]->setText("0000");
        dialog.OKBtn->click();
    });
    EXPECT_TRUE(security.PrepareDialog());
    EXPECT_EQ(title, "QL5TD/QL5ZV Program Security");
    EXPECT_TRUE(extraLineShown);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(security.Lock_1 + ' ' + security.Lock_2 + ' ' + security.Lock_3, "4321 0000 0000");

    main->Session().DeviceModels().CurrentName = "QL3";
    // A value other than the expected 0000, so that the check below proves the empty field was
    // written back as 0000 and not just left alone.
    security.Lock_3 = "5";
    TPSQL3 &single = *main->PSQL3;
    whenShown(&single, [&] {
        single.Code->setText("");
        single.OKBtn->click();
    });
    EXPECT_TRUE(security.PrepareDialog());
    EXPECT_EQ(security.Lock_3, "0000");
    // Cancel after typing 77: the call reports false and the lock keeps the 0000 of the run
    // before.
    whenShown(&single, [&] {
        single.Code->setText("77");
        single.CancelBtn->click();
    });
    EXPECT_FALSE(security.PrepareDialog());
    EXPECT_EQ(security.Lock_3, "0000");
}

TEST_F(ProgramDialogs, PowerUpAndDataloggerID)
{
    TProgramPowerUp powerUp;
    TPowerUpdlg &dialog = *main->PowerUpdlg;
    bool lastSelected = false;
    whenShown(&dialog, [&] {
        // PowerUp is the index of the checked choice; a new TProgramPowerUp starts on the last
        // one, index 3.
        lastSelected = dialog.Choices[3]->isChecked();
        dialog.Choices[1]->setChecked(true);
        dialog.OKBtn->click();
    });
    EXPECT_TRUE(powerUp.Edit());
    EXPECT_TRUE(lastSelected);
    EXPECT_EQ(powerUp.PowerUp, 1);
    // A value outside the choices selects none; OK with none selected gives 3.
    powerUp.PowerUp = 7;
    int checked = -1;
    whenShown(&dialog, [&] {
        // Counted while the dialog is open, since OK turns "none selected" into 3 and the
        // difference could not be seen afterwards.
        checked = int(std::count_if(dialog.Choices.begin(), dialog.Choices.end(),
            [](const QRadioButton *choice) { return choice->isChecked(); }));
        dialog.OKBtn->click();
    });
    EXPECT_TRUE(powerUp.Edit());
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(powerUp.PowerUp, 3);

    TProgramID id;
    TDataloggerID &idDialog = *main->DataloggerID;
    whenShown(&idDialog, [&] {
        idDialog.IDField->setText("-12");
        idDialog.OKBtn->click();
    });
    EXPECT_TRUE(id.Edit());
    EXPECT_EQ(id.ID, -12);
    // Cancel must leave the -12 accepted just before untouched.
    whenShown(&idDialog, [&] { idDialog.CancelBtn->click(); });
    EXPECT_FALSE(id.Edit());
    EXPECT_EQ(id.ID, -12);
}

// A number typed in a dialog is the number taken, as the user writes numbers: the decimal
// separator is the point, and a group separator, which makes a whole number no number at all, is
// not taken.
TEST_F(ProgramDialogs, ANumberIsTakenAsTyped)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Each of these three runs one dialog and returns the value taken as text, so that one table
    // can hold cases for all of them. They read main when called, not when made, because the loop
    // replaces the main window.
    const auto scanInterval = [this](const QString &typed) {
        TScanRateDialog &dialog = *main->ScanRateDialog;
        typeAndConfirm(&dialog, dialog.ScanRateSetting, typed);
        // No case expects 10, so a dialog that accepts without writing the rate fails the
        // comparison.
        double rate = 10;
        EXPECT_TRUE(dialog.Execute(rate, nullptr));
        // QString::number ignores the default locale, so the result has a decimal point under the
        // German locale too.
        return QString::number(rate);
    };
    const auto dataloggerID = [this](const QString &typed) {
        TDataloggerID &dialog = *main->DataloggerID;
        typeAndConfirm(&dialog, dialog.IDField, typed);
        TProgramID id;
        EXPECT_TRUE(id.Edit());
        return QString::number(id.ID);
    };
    const auto securityCode = [this](const QString &typed) {
        // Set on every run, because each case starts with a new main window and therefore a new
        // session.
        main->Session().DeviceModels().CurrentName = "QL3";
        TPSQL3 &dialog = *main->PSQL3;
        typeAndConfirm(&dialog, dialog.Code, typed);
        TProgramSecurity security;
        EXPECT_TRUE(security.PrepareDialog());
        return security.Lock_3;
    };
    // For the whole-number fields the separator key is dropped and the digits around it stay, so
    // typing 1.23 gives 123. The scan interval takes the locale's decimal separator, and 2,5 in
    // German gives 2.5.
    const struct
    {
        const char *field;
        QLocale locale;
        const char *typed;
        std::function<QString(const QString &)> run;
        const char *taken;
    } cases[] = {
        {"scan interval", german, "2,5", scanInterval, "2.5"},
        {"scan interval", german, "0.5", scanInterval, "0.5"},
        {"scan interval", english, "2.5", scanInterval, "2.5"},
        {"datalogger ID", german, "1.23", dataloggerID, "123"},
        {"datalogger ID", english, "1,23", dataloggerID, "123"},
        {"security code", german, "1.23", securityCode, "123"},
        {"security code", english, "4,56", securityCode, "456"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.locale.name().toStdString() + " " + c.typed);
        // The dialogs read numbers in the locale they were made in.
        const DefaultLocale locale(c.locale);
        // Destroyed before create(), which otherwise would build the new window while the old one
        // still exists.
        main.reset();
        create();
        EXPECT_EQ(c.run(QLatin1String(c.typed)), QLatin1String(c.taken));
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    }
}

TEST_F(ProgramDialogs, VersionConflictFormsShowTheirLines)
{
    TSensor sensor;
    sensor.FileName = "WINDVANE.KZS";
    sensor.FileVersion = "1.0";
    // The long name is a path with backslashes; the form shows only its last part, Wind Vane.
    sensor.SetLongName("Sensors\\Wind Vane");
    TVersionConflict &conflict = *main->VersionConflict;
    QString shown;
    QSize size;
    // Button visibility has to be read here, while the form is open: once it closes, isVisible()
    // is false for its children too.
    whenShown(&conflict, [&] {
        shown = conflict.feedback()->toPlainText();
        size = conflict.size();
        EXPECT_FALSE(conflict.CancelBtn->isVisible());
        EXPECT_TRUE(conflict.HelpBtn->isVisible());
        conflict.OKBtn->click();
    });
    conflict.ShowSensorConflict(sensor, "2.0");
    EXPECT_TRUE(shown.startsWith("Name:  Wind Vane\n")) << shown.toStdString();
    EXPECT_EQ(size, QSize(509, 223));
    EXPECT_EQ(conflict.windowTitle(), "Error--Version Conflict");
    EXPECT_EQ(main->NoOpen->size(), QSize(509, 179));
}
