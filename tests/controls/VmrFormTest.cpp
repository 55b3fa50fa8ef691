/*
 * Checks the common window class: keeping its placement in a settings file and on the screens,
 * context help, show and state signals, the main form, and starting a program. The main form is
 * state shared by all forms, held by one form until that form is destroyed. The tests therefore
 * destroy their forms before they end, so that a later test can create a main form of its own.
 */
#include "controls/VmrForm.h"
#include "controls/Help.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(VmrFormTest, WindowsAreBroughtBackOntoTheScreens)
{
    // Together the monitors span 3200 by 1080 pixels, and windows are held within that common
    // rectangle. A window 400 wide at 3100 moves to 3200 - 400 = 2800, and one 300 high at 1000
    // moves to 1080 - 300 = 780.
    const QList<QRect> monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    const struct
    {
        QRect window, expected;
    } cases[] = {
        {{100, 100, 400, 300}, {100, 100, 400, 300}}, // already visible
        {{3100, 200, 400, 300}, {2800, 200, 400, 300}}, // beyond the rightmost edge
        {{-500, -50, 400, 300}, {0, 0, 400, 300}}, // above and left of everything
        {{100, 1000, 400, 300}, {100, 780, 400, 300}}, // below the bottom
        {{100, 100, 4000, 2000}, {0, 0, 4000, 2000}}, // larger than all screens
        {{5000, 5000, 200, 100}, {3000, 980, 200, 100}}, // far off in both directions
    };
    for (const auto &c : cases)
        EXPECT_EQ(forcedOntoMonitors(c.window, monitors), c.expected) << c.window.x();
    // With no monitors there is nothing to fit the window to, and it stays as it is.
    EXPECT_EQ(forcedOntoMonitors({7, 7, 7, 7}, {}), QRect(7, 7, 7, 7));
}

TEST(VmrFormTest, PlacementIsKeptInTheSettingsFile)
{
    TempDir dir;
    TIniFile ini(dir.file("Orvane.ini"));
    {
        // This form is gone before the second one loads, so the placement can reach that one only
        // through the settings file.
        TVmrForm form;
        form.applySizeInfo({20, 30, 300, 200, TFormPlacement::Normal});
        form.SaveSizeInfo(&ini, "WindowInfo");
        form.SaveSizeInfo("NoFile"); // without a settings file of its own: nothing
    }
    EXPECT_EQ(ini.readSection("WindowInfo"),
        QStringList({"left", "top", "width", "height", "WindowState"}));
    EXPECT_FALSE(ini.sectionExists("NoFile"));

    TVmrForm form;
    // Gives the form a settings file of its own, which the call without a file argument relies on.
    form.setIniFile(&ini);
    form.LoadSizeInfo("WindowInfo");
    EXPECT_EQ(form.geometry(), QRect(20, 30, 300, 200));
}

TEST(VmrFormTest, StoredPlacementsAreCorrected)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A corrected window lies wholly on the screen, frame included; others keep their place.
    const struct
    {
        const char *values;
        QRect expected;
        bool corrected, maximized;
    } cases[] = {
        {"left=%1\nwidth=300\nheight=200", {0, 30, 300, 200}, true, false},
        {"left=10\ntop=-400\nwidth=300\nheight=200", {10, 0, 300, 200}, true, false},
        {"left=10\nwidth=0\nheight=-5", {10, 30, 120, 80}, false, false},
        {"WindowState=1", {40, 30, 120, 80}, false, false},
        {"WindowState=2", {40, 30, 120, 80}, false, true},
    };
    for (const auto &c : cases) {
        TempDir dir;
        QFile file(dir.file("Orvane.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The inner arg replaces the %1 of the first case with a left edge 500 pixels past the
        // screen. The other cases have no %1 and pass through unchanged, apart from a warning
        // printed by Qt.
        file.write(QStringLiteral("[WindowInfo]\n%1\n")
                       .arg(QString::fromLatin1(c.values).arg(screen.right() + 500))
                       .toLatin1());
        file.close();
        TIniFile ini(file.fileName());
        TVmrForm form;
        // Stands in for whatever the file lacks or holds wrongly: a missing top becomes 30, and a
        // width of 0 or a height of -5 becomes 120 or 80.
        form.setGeometry(40, 30, 120, 80);
        form.LoadSizeInfo(&ini, "WindowInfo");
        form.show();
        EXPECT_EQ(form.isMaximized(), c.maximized) << c.values;
        // A stored state of 1 must not bring the form up minimised; it opens as a normal window.
        EXPECT_FALSE(form.isMinimized()) << c.values;
        // Gives the normal placement even while the form is maximised, which is why the last case
        // can still expect 120 by 80.
        const TFormPlacement normal = form.sizeInfo();
        EXPECT_EQ(QSize(normal.width, normal.height), c.expected.size()) << c.values;
        if (c.corrected) {
            EXPECT_TRUE(screen.contains(form.frameGeometry())) << c.values;
            // The frame's thickness depends on the platform, so the exact place is not compared.
            // It is enough that the frame touches the edge it was pushed back from: the right one
            // in the first case, the top one in the second.
            EXPECT_TRUE(form.frameGeometry().right() == screen.right()
                || form.frameGeometry().top() == screen.top())
                << c.values;
        } else {
            EXPECT_EQ(QPoint(normal.left, normal.top), c.expected.topLeft()) << c.values;
        }
    }
}

TEST(VmrFormTest, ContextHelpComesFromTheNearestWidgetWithATopic)
{
    QList<QString> shown;
    // Answers message boxes in place of the user and records their text, so no dialog blocks the
    // test.
    TMessageBox::AnswerHook = [&](const TMessageBox::Request &request) {
        shown.append(request.text);
        return QMessageBox::Ok;
    };
    TVmrForm form;
    auto *edit = new QLineEdit(&form);
    form.show();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F1);
    // Neither the edit nor the form has a topic yet, so F1 has no effect.
    EXPECT_TRUE(shown.isEmpty());

    // The topic is set on the form while the key goes to the edit, so the search has to climb to
    // the parent.
    form.setProperty("HelpContext", 120);
    QTest::keyClick(edit, Qt::Key_F1);
    // Taken away before the assertion that may leave the test, because the hook refers to a list
    // local to it.
    TMessageBox::AnswerHook = nullptr;
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), THelp::notInstalledText());
}

TEST(VmrFormTest, AfterFormShowFiresOnceAndStateChangesAreReported)
{
    TVmrForm form;
    QSignalSpy shown(&form, &TVmrForm::afterFormShow);
    QSignalSpy maximized(&form, &TVmrForm::maximized);
    QSignalSpy restored(&form, &TVmrForm::restored);
    form.show();
    EXPECT_EQ(shown.count(), 0); // only once the show has been handled
    EXPECT_TRUE(waitFor([&] { return shown.count() == 1; }, 1000));
    // Showing the form a second time must not report again; the following wait would let a late
    // signal arrive.
    form.hide();
    form.show();
    runEventsFor(20);
    EXPECT_EQ(shown.count(), 1);

    form.showMaximized();
    form.showNormal();
    EXPECT_EQ(maximized.count(), 1);
    EXPECT_EQ(restored.count(), 1);
}

TEST(VmrFormTest, OnlyTheFirstFormIsTheMainForm)
{
    TVmrForm first;
    TVmrForm later;
    EXPECT_FALSE(later.isMainForm());
}

TEST(VmrFormTest, MainFormIsHiddenRestoredAndShownOnRequest)
{
    // Created on the heap so that it can be destroyed while the other form still exists. It
    // becomes the main form only if no other form holds that role.
    auto *first = new TVmrForm;
    TVmrForm later;
    ASSERT_TRUE(first->isMainForm());
    ASSERT_EQ(TVmrForm::MainForm(), first);
    later.show();

    first->showMinimized();
    TVmrForm::RestoreMainForm();
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isMinimized());
    EXPECT_TRUE(waitFor([&] { return first->isActiveWindow(); }));

    TVmrForm::HideMainForm();
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(later.isVisible());

    TVmrForm::ShowMainForm();
    EXPECT_TRUE(first->isVisible());

    // The role ends with its form and does not pass to the one still open. Showing the main form
    // is then harmless, and the next form created takes the role.
    delete first;
    EXPECT_EQ(TVmrForm::MainForm(), nullptr);
    TVmrForm::ShowMainForm();
    TVmrForm next;
    EXPECT_TRUE(next.isMainForm());
}

TEST(VmrFormTest, BringsAMinimisedFormToTheFront)
{
    TVmrForm form;
    form.showMinimized();
    // The result is not checked here, since the window may become active only after some events.
    // Once it is active, a further call must return true.
    form.BringToFront();
    EXPECT_FALSE(form.isMinimized());
    EXPECT_TRUE(waitFor([&] { return form.isActiveWindow(); }));
    EXPECT_TRUE(form.BringToFront());
}

TEST(VmrFormTest, ExecuteFileStartsAProgramInItsFolder)
{
    TempDir dir;
    const QString script = dir.file("tool.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script writes its first argument to a relative path, so the file turns up in the
    // temporary folder only if the program was started there.
    file.write("#!/bin/sh\necho \"$1\" > started.txt\n");
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    TVmrForm::ExecuteFile(script, "station1", dir.path());
    // Read afresh each time: the file appears before the shell has written into it.
    const auto startedWith = [&] {
        QFile started(dir.file("started.txt"));
        return started.open(QIODevice::ReadOnly) ? started.readAll() : QByteArray();
    };
    EXPECT_TRUE(waitFor([&] { return startedWith() == "station1\n"; }))
        << startedWith().constData();
}

} // namespace
