/*
 * Tests the program's main window as a user meets it: its size, menus, step panel, button bar,
 * settings file, status line and help message. Tests built on MainShell make the window with
 * create(), show it, then compare widget state with exact texts and pixel distances. Settings and
 * pictures that the window is to find are placed in the fixture's scratch folder before create().
 * Where a message box is expected, a static hook records its text and answers OK, and it is
 * cleared before the test compares the list.
 */
#include "generator-ui/shell/OpeningPlace.h"
#include "generator-ui/shell/StepPanel.h"
#include "generator-ui/shell/WizardBar.h"
#include "messaging/ipc/VmrSocketIPCClient.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/support/WaitFor.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>

// Adds nothing to MainFixture; it gives these tests a suite name of their own. GoogleTest does not
// let TEST and TEST_F share a suite, so the plain test below uses the name MainShellPlace.
class MainShell : public MainFixture
{
};

TEST_F(MainShell, OpensAsTheShellWithNoProgram)
{
    TMain &w = create();
    w.show();
    EXPECT_EQ(w.windowTitle(), "Brisklet for Orvane");
    EXPECT_GE(w.width(), 800);
    // height() leaves the window frame out, so the frame's top and bottom margins are taken off
    // the 600 before comparing.
    EXPECT_GE(w.height(), 600 - TMain::usualFrame.top() - TMain::usualFrame.bottom());
    // At least 800 by 600 with its frame, and no more.
    EXPECT_EQ(w.minimumSize().grownBy(TMain::usualFrame), QSize(800, 600));
    EXPECT_EQ(w.CurrentPage(), TMain::HomePage);
    EXPECT_FALSE(w.IPCClient()->Active());
    EXPECT_EQ(w.IPCClient()->ClientName(), "KZWin");
}

// The least window, with a usual frame, opens whole on an 800 by 600 screen, status bar included,
// rather than maximised or past the screen's bottom edge.
TEST(MainShellPlace, TheLeastWindowOpensWholeOnAnEightHundredBySixHundredScreen)
{
    const QRect screen(0, 0, 800, 600);
    // The least inside size plus the usual frame is exactly 800 by 600, as the test above checks,
    // so the framed window fits this screen with no pixel to spare. Passing false for the third
    // argument means the rectangle is not a stored place.
    const TOpeningPlace place = OpeningPlace(screen, QRect(QPoint(), TMain::MinimumInside()), false,
        TMain::MinimumInside(), TMain::usualFrame);
    EXPECT_FALSE(place.maximised);
    EXPECT_TRUE(screen.contains(place.geometry.marginsAdded(TMain::usualFrame)));
}

TEST_F(MainShell, MenusShowTheEditionsSetAndFollowTheProgram)
{
    TMain &w = create();
    w.show();
    QStringList shown;
    for (QMenu *menu : {w.MnuFile, w.MnuProgram, w.MnuTools, w.MnuHelp}) {
        for (QAction *action : menu->actions()) {
            // Hidden actions and separators are left out, and a disabled action is listed with "
            // (off)", so one list comparison checks order, wording, visibility and enabled state
            // together.
            if (action->isVisible() && !action->isSeparator())
                shown << action->text() + (action->isEnabled() ? "" : " (off)");
        }
    }
    EXPECT_EQ(shown,
        QStringList({"&New", "&Open", "&Save (off)", "Save &As (off)",
            "&Close Brisklet Program (off)", "&Print (off)", "E&xit", "Change Application &Font...",
            "&Brisklet...", "&About..."}));
    EXPECT_FALSE(w.MnuProgram->menuAction()->isEnabled());
    EXPECT_EQ(w.ItmNew->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(w.ItmClose->shortcut(), QKeySequence(QStringLiteral("Ctrl+F4")));

    // Print needs an open program as well as a results or wiring page.
    for (const int page : {TMain::ResultsPage, TMain::DiagramPage, TMain::TextPage}) {
        // No program is open in this test, so moving to a page that could be printed must not be
        // enough to enable Print.
        w.ShowPage(page);
        EXPECT_FALSE(w.ItmPrint->isEnabled());
    }
}

TEST_F(MainShell, StepPanelShowsThreeStepsAndTheWiringViews)
{
    TMain &w = create();
    w.show();
    TStepPanel *panel = w.PnlLeft;
    const TStepLabel *newOpen = panel->StepLabel(0);
    const TStepLabel *sensors = panel->StepLabel(1);
    const TStepLabel *outputs = panel->StepLabel(2);
    const TStepLabel *finish = panel->StepLabel(3);
    EXPECT_FALSE(outputs->isVisible());
    EXPECT_EQ(finish->text(), "3. Finish");
    // The outputs step is hidden and the finish step takes both its place and its number, so the
    // panel shows no gap and counts 1, 2, 3.
    EXPECT_EQ(finish->pos(), outputs->pos());
    // The distance between the first two steps is the measure for the other rows. It is one and a
    // half label heights, rounded: a label 16 pixels high gives 24.
    const int s = sensors->y() - newOpen->y();
    EXPECT_EQ(s, qRound(1.5 * newOpen->sizeHint().height()));
    EXPECT_EQ(newOpen->y() - panel->LblProgress->y(), s);
    EXPECT_EQ(finish->y() - sensors->y(), s);
    // The wiring heading stands one step above label 4, hence the negative distance.
    EXPECT_EQ(panel->LblWiring->y() - panel->StepLabel(4)->y(), -s);
    EXPECT_EQ(panel->StepLabel(5)->y() - panel->StepLabel(4)->y(), s);
    for (int page = 0; page <= 5; ++page)
        EXPECT_EQ(panel->StepLabel(page)->x(), TStepPanel::labelLeft);

    // Page 0 is marked with the arrow; without a program only New/Open leads anywhere.
    EXPECT_TRUE(newOpen->font().bold());
    EXPECT_FALSE(sensors->font().bold());
    // QRect::right() is the last column inside the rectangle, so a value of x - 2 leaves exactly
    // one free column between the arrow and the label.
    EXPECT_EQ(panel->ImgArrow->geometry().right(), newOpen->x() - 2);
    EXPECT_EQ(panel->ImgArrow->y(), newOpen->y() + 1);
    EXPECT_TRUE(newOpen->isEnabled());
    EXPECT_FALSE(sensors->isEnabled());
    EXPECT_FALSE(panel->StepLabel(4)->isEnabled());

    // Showing the maths page must take both marks, the arrow and the bold font, off the step that
    // had them.
    w.ShowPage(TMain::MathPage);
    EXPECT_FALSE(panel->ImgArrow->isVisible());
    EXPECT_FALSE(newOpen->font().bold());
}

TEST_F(MainShell, PanelsArePaintedAndTheBottomBarLaidOut)
{
    // The pictures go into the fixture's bin folder before the window is made. QFile::copy does
    // not overwrite, so the assertion also fails if a file of that name is already there.
    for (const char *picture : {"Pneumex_Pie.png", "StepArrow.png"}) {
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("ORVANE_BIN_DIR") + "/" + picture,
            dir.file(QStringLiteral("bin/")) + picture));
    }
    TMain &w = create();
    w.resize(1000, 700);
    w.show();
    // Resizing and showing may take effect only once events are handled, so the test waits for the
    // bar's new width before it measures or grabs anything.
    ASSERT_TRUE(waitFor([&] { return w.PnlWizard->width() > 800; }));
    const QImage left = w.PnlLeft->grab().toImage();
    EXPECT_EQ(QColor(left.pixel(2, 0)), QColor(Qt::white));
    // The panel shades from white in its top row to the panel colour in its bottom row. One level
    // of difference is allowed for rounding in the gradient.
    const QColor bottom = left.pixel(2, left.height() - 1);
    EXPECT_LE(qAbs(bottom.red() - TMain::PanelColour().red()), 1);
    EXPECT_LE(qAbs(bottom.blue() - TMain::PanelColour().blue()), 1);
    EXPECT_EQ(w.PnlLeft->ImgShield->geometry().bottom() + 1, w.PnlLeft->height() - 15);
    EXPECT_FALSE(w.PnlLeft->ImgShield->pixmap().isNull());

    TWizardBar *bar = w.PnlWizard;
    // right() is one less than x plus width, so the extra 1 gives the true gap: in a bar 900 wide
    // with the button's right at 884, 900 - 884 - 1 = 15.
    EXPECT_EQ(bar->width() - bar->BtnFinish->geometry().right() - 1, 15);
    EXPECT_EQ(bar->BtnFinish->x() - bar->BtnNext->geometry().right() - 1, 8);
    EXPECT_EQ(bar->BtnNext->x() - bar->BtnPrevious->geometry().right() - 1, 8);
    EXPECT_EQ(bar->BtnPrevious->x() - bar->BtnHelp->geometry().right() - 1, 8);
    const QImage strip = bar->grab().toImage();
    EXPECT_EQ(QColor(strip.pixel(0, 1)), QColor(Qt::white));
    EXPECT_TRUE(bar->BtnHelp->isEnabled());
    EXPECT_FALSE(bar->BtnNext->isEnabled());
    EXPECT_FALSE(bar->BtnFinish->isEnabled());
}

TEST_F(MainShell, SettingsAreWrittenAtCloseAndReadAtStart)
{
    {
        // The inner scope ends this writer before create(), so the window reads the file with no
        // other object still holding it.
        TIniFile ini(iniFile());
        ini.writeString(
            QStringLiteral("Last4"), QStringLiteral("N11"), QStringLiteral("/p/first.KZW"));
        ini.writeString(
            QStringLiteral("Last4"), QStringLiteral("N12"), QStringLiteral("/p/second.KZW"));
        ini.writeInteger(QStringLiteral("TMain"), QStringLiteral("width"), 900);
        ini.writeInteger(QStringLiteral("TMain"), QStringLiteral("height"), 650);
    }
    TMain &w = create();
    w.show();
    // size() is the inside of the window, so the stored width and height do not include the frame.
    EXPECT_EQ(w.size(), QSize(900, 650));
    QStringList mru;
    for (QAction *action : w.MruActions())
        mru << action->text();
    EXPECT_EQ(mru, QStringList({"&1 /p/first.KZW", "&2 /p/second.KZW"}));

    w.Session().AllowSensorEditing = true;
    w.resize(1010, 720);
    // Closing is what writes the settings, so the file is read through a new object only after
    // close() has returned. The second recent file must come through unchanged.
    EXPECT_TRUE(w.close());
    const TIniFile ini(iniFile());
    EXPECT_EQ(ini.readInteger(QStringLiteral("TMain"), QStringLiteral("width")), 1010);
    EXPECT_TRUE(ini.readBool(QStringLiteral("TMain"), QStringLiteral("allow_sensor_editing")));
    EXPECT_EQ(ini.readString(QStringLiteral("Last4"), QStringLiteral("N12")), "/p/second.KZW");
}

TEST_F(MainShell, UnwritableSettingsAreReportedAndTheWindowStillCloses)
{
    // A folder is made at the very path of the settings file, so the file cannot be opened for
    // writing whatever rights the user has.
    ASSERT_TRUE(QDir().mkpath(iniFile()));
    QStringList shown;
    TMessageBox::AnswerHook = [&](const TMessageBox::Request &request) {
        shown << request.text;
        return QMessageBox::Ok;
    };
    TMain &w = create();
    w.show();
    EXPECT_TRUE(w.close());
    // The hook is static and refers to the local list, so it must be gone before the list is.
    TMessageBox::AnswerHook = nullptr;
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(shown, QStringList({"Error saving:  " + iniFile()}));
}

TEST_F(MainShell, StatusTextAndAWindowThatStays)
{
    TMain &w = create();
    w.show();
    w.ShowStatus(QStringLiteral("Building Sensors Outline ..."));
    EXPECT_EQ(w.StatusBar->currentMessage(), "Building Sensors Outline ...");
    // In a QDialog, reject() hides the window; here it must leave the main window on screen.
    w.reject();
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainShell, HintsOfControlsGoToTheStatusBar)
{
    TMain &w = create();
    w.show();
    // The button's parent is the current page, so the page owns it and the hint can travel up the
    // chain of parents to the window. sendEvent() does not take ownership, which is why the event
    // may live on the stack.
    auto *button = new QPushButton(QStringLiteral("New Program"), w.Pages->currentWidget());
    button->setStatusTip(QStringLiteral("Create New Brisklet Program"));
    QStatusTipEvent hint(button->statusTip());
    QApplication::sendEvent(button, &hint);
    EXPECT_EQ(w.StatusBar->currentMessage(), "Create New Brisklet Program");
}

TEST_F(MainShell, HelpSaysItsFileIsMissing)
{
    TMain &w = create();
    w.show();
    QStringList shown;
    TMessageBox::AnswerHook = [&](const TMessageBox::Request &request) {
        shown << request.text;
        return QMessageBox::Ok;
    };
    // The button and the menu item must each show the same message once, hence the text twice in
    // the expected list.
    w.PnlWizard->BtnHelp->click();
    w.ItmHelpContents->trigger();
    TMessageBox::AnswerHook = nullptr;
    const QString text = "Help is not installed on this computer.\nThe help file "
        + QDir::toNativeSeparators(dir.file(QStringLiteral("bin/orvane2.chm")))
        + " does not exist.";
    EXPECT_EQ(shown, QStringList({text, text}));
}
