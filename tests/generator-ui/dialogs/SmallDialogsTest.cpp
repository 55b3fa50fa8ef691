// The main window's small dialogs: the scan interval that keeps its dialog open until the model
// takes it, the integration choice asked only when no stored choice names an entry, the font that
// a Cancel leaves alone, the options with the working directory stored in the settings file, and
// the expressions screen that the sensors page opens for the user calculations.
#include "controls/DirectoryDialog.h"
#include "generator-ui/dialogs/Fonts.h"
#include "generator-ui/dialogs/FormOptions.h"
#include "generator-ui/dialogs/ScanRateDialog.h"
#include "generator-ui/editor/MathScreen.h"
#include "generator-ui/sensors/DeviceChoices.h"
#include "generator-ui/sensors/QL95Config.h"
#include "generator-ui/sensors/SensorsScreen.h"
#include "generator-ui/shell/MenuArbitrator.h"
#include "generator-ui/shell/OvcSimpleFieldX.h"
#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/measurements/Sensor.h"
#include "platform/IniFile.h"
#include "tests/generator-ui/DialogAnswers.h"
#include "tests/generator-ui/MainFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

// Gives each test a fresh main window and records message boxes, answering each with Ok. A refusal
// inside a dialog therefore returns at once and can be checked from the action that caused it.
class SmallDialogs : public MainFixture
{
protected:
    void SetUp() override
    {
        create();
        recordMessages();
    }
};

TEST_F(SmallDialogs, AScanIntervalTheModelRefusesKeepsTheDialogOpen)
{
    TDatalogger logger;
    logger.Name = QStringLiteral("Test Logger");
    logger.ScanUnits = QStringLiteral("Milliseconds,Seconds,Minutes");
    logger.ScanUnitsIndex = 1;
    // One minimum|maximum pair per unit, in the order of ScanUnits: index 1, Seconds, allows 1 to
    // 3600, and index 0, Milliseconds, allows 100 to 60000.
    logger.ValidScanIntervals = QStringLiteral("100|60000,1|3600,1|60");
    struct Case
    {
        int units;
        const char *text;
        QString refusal; // empty: taken
        double rate;
    };
    // 5000 is over the 3600 of Seconds and 50 under the 100 of Milliseconds. Zero gets a message
    // of its own instead of the range. Spaces are ignored, so " 1 5" is 15, within the 1 to 60 of
    // Minutes. The rate of a refused case is not compared.
    const Case cases[] = {
        {1, "5000", "With units of Seconds, the scan interval must range from 1 to 3600.", 0},
        {0, "50", "With units of Milliseconds, the scan interval must range from 100 to 60000.", 0},
        {1, "0", kzmsg::LoadMessage(145), 0},
        {2, " 1 5", {}, 15},
        {1, "2.5", {}, 2.5},
    };
    TScanRateDialog &dialog = *main->ScanRateDialog;
    EXPECT_FALSE(main->ItmScanInterval->isVisible());
    for (const Case &tried : cases) {
        SCOPED_TRACE(tried.text);
        messages.clear();
        bool stayedOpen = false;
        QString selected;
        QStringList listed;
        // Must exist before Execute blocks, since its timer polls from inside the dialog's event
        // loop. It goes out of scope with each case, which ends the polling.
        WhenShown answer(&dialog, [&](QWidget *) {
            for (int index = 0; index < dialog.TimeUnits->count(); ++index)
                listed << dialog.TimeUnits->itemText(index);
            dialog.ScanRateSetting->setText(QString::fromLatin1(tried.text));
            dialog.TimeUnits->setCurrentIndex(tried.units);
            dialog.OKBtn->click();
            stayedOpen = dialog.isVisible();
            // After a refusal the whole text is selected, ready to be typed over.
            selected = dialog.ScanRateSetting->selectedText();
            // A dialog that refused the value is still running; without this Cancel, Execute would
            // never return.
            if (stayedOpen)
                dialog.CancelBtn->click();
        });
        double rate = 10;
        // An accepted case stores its unit in the logger, as the Minutes case leaves 2 here, so
        // each case has to start again from Seconds.
        logger.ScanUnitsIndex = 1;
        const bool accepted = dialog.Execute(rate, &logger);
        EXPECT_EQ(listed, QStringList({"Milliseconds", "Seconds", "Minutes"}));
        if (tried.refusal.isEmpty()) {
            EXPECT_TRUE(accepted);
            EXPECT_FALSE(stayedOpen);
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_DOUBLE_EQ(rate, tried.rate);
            EXPECT_EQ(logger.ScanUnitsIndex, tried.units);
        } else {
            EXPECT_FALSE(accepted);
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(messages, QStringList({tried.refusal}));
            EXPECT_EQ(selected, QString::fromLatin1(tried.text));
            EXPECT_DOUBLE_EQ(rate, 10);
            EXPECT_EQ(logger.ScanUnitsIndex, 1);
        }
    }
}

TEST_F(SmallDialogs, TheScanIntervalWithoutADataloggerIsInSeconds)
{
    TScanRateDialog &dialog = *main->ScanRateDialog;
    QStringList listed;
    // With no datalogger there are no units to choose from, and the list holds Seconds alone.
    WhenShown answer(&dialog, [&](QWidget *) {
        for (int index = 0; index < dialog.TimeUnits->count(); ++index)
            listed << dialog.TimeUnits->itemText(index);
        dialog.ScanRateSetting->setText("30");
        dialog.OKBtn->click();
    });
    double rate = 10;
    EXPECT_TRUE(dialog.Execute(rate, nullptr));
    EXPECT_EQ(listed, QStringList({"Seconds"}));
    EXPECT_DOUBLE_EQ(rate, 30);
}

TEST_F(SmallDialogs, TheIntegrationChoiceIsAskedOnlyWithoutAStoredOne)
{
    const QString definition = QStringLiteral("MENUTEST.DLF");
    QFile file(dir.file("bin/" + definition));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The value gives the title, the help context 512 and the first entry, separated by commas; a
    // bar starts each further entry. The & marks the entry selected at first and is not part of
    // its name, so the dialog offers three entries with None selected.
    file.write("[Logger]\r\nName=Menu Logger\r\n[MENU]\r\nIntegration=Network Integration,512,"
               "Modbus Master,modbus|&None,none|Packet Router,router\r\n");
    file.close();
    TDatalogger logger;
    logger.Name = QStringLiteral("Menu Logger");
    logger.Filename = definition;

    enum Answer { NotShown, Ok, Cancel };
    struct Case
    {
        const char *menu;
        const char *stored;
        Answer answer;
        bool result;
        const char *storedAfter;
    };
    // Only Integration has a line in the definition, so Supports and Other pass without a
    // question. A stored choice is matched regardless of case and kept as written: "packet ROUTER"
    // is not changed to "Packet Router".
    const Case cases[] = {
        {"Integration", "", Ok, true, "Packet Router"},
        {"Integration", "", Cancel, false, ""},
        {"Integration", "packet ROUTER", NotShown, true, "packet ROUTER"},
        // A stored choice that names no entry is asked again.
        {"Integration", "Gone", Ok, true, "Packet Router"},
        {"Supports", "", NotShown, true, ""},
        {"Other", "", NotShown, true, ""},
    };
    TDynamicMenuArbitrator &dialog = *main->MenuArbitrator;
    for (const Case &tried : cases) {
        SCOPED_TRACE(std::string(tried.menu) + "/" + tried.stored);
        // Clears what the previous case stored. Supports is then set to "Kept", to show that
        // storing an integration choice leaves its neighbour alone.
        main->Session().IniFile().eraseSection(logger.Name);
        Kzmisc::WriteIntegrationSettings(logger.Name, QString::fromLatin1(tried.stored), "Kept");
        QString offered;
        int promptToList = 0;
        // Armed for the cases that expect no dialog as well: one that shows anyway is answered
        // with OK and fails the Shown check instead of hanging the test.
        WhenShown answer(&dialog, [&](QWidget *) {
            offered = dialog.windowTitle() + '|' + dialog.Prompt->text() + '|'
                + dialog.SubMenus->currentText() + '|' + QString::number(dialog.SubMenus->count())
                + '|' + dialog.property("HelpContext").toString();
            // The question's text stands right above the list: no empty band between them.
            const QFontMetrics metrics(dialog.Prompt->font());
            // Measures from the bottom of the wrapped text, not of the label, which may be taller
            // than its text. With the label at 20, the list at 60 and text 32 high, the gap is 60
            // - 20 - 32 = 8, within the 10 allowed.
            promptToList = dialog.SubMenus->y() - dialog.Prompt->y()
                - metrics
                      .boundingRect(dialog.Prompt->rect(), Qt::TextWordWrap, dialog.Prompt->text())
                      .height();
            // Index 2 is Packet Router, not the None selected at first, so the stored result shows
            // that the user's selection was used.
            dialog.SubMenus->setCurrentIndex(2);
            (tried.answer == Cancel ? dialog.CancelBtn : dialog.OKBtn)->click();
        });
        EXPECT_EQ(dialog.Check(logger, QString::fromLatin1(tried.menu)), tried.result);
        EXPECT_EQ(answer.Shown(), tried.answer != NotShown);
        if (answer.Shown()) {
            EXPECT_EQ(offered, "Network Integration|Network Integration|None|3|512");
            EXPECT_LE(promptToList, 10);
        }
        QString integration;
        QString supports;
        Kzmisc::ReadIntegrationSettings(logger.Name, integration, supports);
        EXPECT_EQ(integration, QString::fromLatin1(tried.storedAfter));
        EXPECT_EQ(supports, "Kept");
    }
}

// The parameter is the button: true presses OK, false Cancel.
class FontChoice : public SmallDialogs, public testing::WithParamInterface<bool>
{
};

TEST_P(FontChoice, OKTakesTheFontAndCancelChangesNothing)
{
    const bool ok = GetParam();
    const QStringList fonts = QFontDatabase::families();
    // The test needs a font other than the current one to switch to.
    if (fonts.size() < 2)
        GTEST_SKIP() << "the screen has fewer than two fonts";
    const QString before = main->font().family();
    const int size = main->font().pointSize();
    // QFont::family() is the family asked for, QFontInfo the one really used; they differ when the
    // font is not installed.
    const QString shownIn = QFontInfo(main->font()).family();
    QString other;
    QString shown;
    WhenShown answer(main->Fonts, [&](QWidget *) {
        TFontList &list = *main->Fonts->cbFont;
        shown = list.currentText();
        // Takes the first entry, or the second when the first is the current one, so the choice is
        // always a change.
        other = list.itemText(list.currentIndex() == 0 ? 1 : 0);
        list.setCurrentText(other);
        // The dialog previews the selection in its own font at once, before OK or Cancel.
        EXPECT_EQ(main->Fonts->font().family(), other);
        (ok ? main->Fonts->OKBtn : main->Fonts->CancelBtn)->click();
    });
    // Returns only after the dialog has closed, so the checks below see the final state.
    main->ItmFont->trigger();
    EXPECT_TRUE(answer.Shown());
    // The font the window is shown in, also when the screen lacks the one it names.
    EXPECT_EQ(shown, shownIn);
    EXPECT_EQ(main->font().family(), ok ? other : before);
    EXPECT_EQ(main->Session().FontName, ok ? other : before);
    EXPECT_EQ(main->font().pointSize(), size);
}

INSTANTIATE_TEST_SUITE_P(OkOrCancel, FontChoice, testing::Bool());

class Options : public SmallDialogs, public testing::WithParamInterface<bool>
{
};

TEST_P(Options, OKStoresTheWorkingDirectoryAndTheChoices)
{
    const bool ok = GetParam();
    TKzSession &session = main->Session();
    const QString before = session.WorkingDirectory();
    const QString chosen = dir.file("programs");
    ASSERT_TRUE(QDir().mkpath(chosen));
    // Both options start opposite to what the action sets, so each one shows whether the dialog
    // wrote it: after OK they are false and true, after Cancel still true and false.
    session.SendProgramOnFinish = true;
    session.AllowSensorEditing = false;
    TFormOptions &dialog = *main->FormOptions;
    // Answers the folder dialog opened from within the options dialog. The form is looked up at
    // every poll, not just once here, and a null form counts as not shown yet.
    WhenShown folder([&]() -> QWidget * { return dialog.DirectoryDialog->form(); },
        [&](QWidget *) {
            EXPECT_EQ(dialog.DirectoryDialog->form()->windowTitle(), "Select Working Directory");
            dialog.DirectoryDialog->form()->setDirectory(chosen);
            dialog.DirectoryDialog->form()->BtnOK->click();
        });
    QString shownFolder;
    WhenShown answer(&dialog, [&](QWidget *) {
        shownFolder = dialog.EditWorkDir->text();
        EXPECT_TRUE(dialog.EditWorkDir->isReadOnly());
        EXPECT_TRUE(dialog.cbSendProgram->isChecked());
        EXPECT_FALSE(dialog.cbSensorEditing->isChecked());
        // The folder dialog runs its own event loop inside this click, where the other watcher
        // answers it. This watcher stopped its timer before its action began, so it does not run a
        // second time in that nested loop.
        dialog.BtnWorkDir->click();
        dialog.cbSendProgram->setChecked(false);
        dialog.cbSensorEditing->setChecked(true);
        (ok ? dialog.OKBtn : dialog.CancelBtn)->click();
    });
    EXPECT_FALSE(main->ItmOptions->isVisible());
    main->ItmOptions->trigger();
    EXPECT_TRUE(answer.Shown());
    EXPECT_TRUE(folder.Shown());
    EXPECT_EQ(QDir::cleanPath(shownFolder), QDir::cleanPath(before));
    // The field keeps the chosen folder even after Cancel; only the session and the settings file
    // tell whether it was taken.
    EXPECT_EQ(QDir::cleanPath(dialog.EditWorkDir->text()), QDir::cleanPath(chosen));
    // Read through a new TIniFile, so the check covers what reached the settings file and not the
    // session's own copy.
    const QString stored = TIniFile(iniFile()).readString("TMain", "WorkDir");
    EXPECT_EQ(QDir::cleanPath(stored), ok ? QDir::cleanPath(chosen) : QString());
    EXPECT_EQ(QDir::cleanPath(session.WorkingDirectory()), QDir::cleanPath(ok ? chosen : before));
    EXPECT_EQ(session.SendProgramOnFinish, !ok);
    EXPECT_EQ(session.AllowSensorEditing, ok);
}

INSTANTIATE_TEST_SUITE_P(OkOrCancel, Options, testing::Bool());

TEST_F(SmallDialogs, TheSensorsPageEditsCalculationsOnTheExpressionsScreen)
{
    openProgram(QStringLiteral("QL7X.DLF"));
    TSensor entry(QStringLiteral("usrentrd.kzs"), 1);
    // The editor shows each expression as a line with its line break, hence the newline at the end
    // of the text expected below.
    entry.Attributes.Add(std::make_unique<TExpressionAttribute>("e", "Sum = 1 + 2"));
    QString shown;
    WhenShown answer(main->MathScreen, [&](QWidget *) {
        shown = main->MathScreen->editor->toPlainText();
        main->MathScreen->OKBtn->click();
    });
    EXPECT_TRUE(main->SensorsScreen->EditCalculations(entry));
    EXPECT_EQ(shown, "Sum = 1 + 2\n");
}

TEST_F(SmallDialogs, DialogsKeepTheirSize)
{
    // A window that may be resized gets the window manager's grip bar along its bottom edge.
    TDeviceChoices choices(main.get());
    TQL95Config cards(main.get());
    for (QWidget *dialog : {static_cast<QWidget *>(&choices), static_cast<QWidget *>(&cards),
             static_cast<QWidget *>(main->ScanRateDialog), static_cast<QWidget *>(main->Fonts)}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        // A layout applies its size limits to the window when activated, which would otherwise
        // wait until the dialog is shown; these dialogs never are.
        dialog->layout()->activate();
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    }
}
