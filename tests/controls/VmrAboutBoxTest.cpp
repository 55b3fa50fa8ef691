/*
 * Drives the about box in its two roles: as a splash, which shows without blocking and goes by
 * time or by CloseSplash, and as a modal dialog run by Execute. The modal tests queue a zero-delay
 * timer before Execute, so its callback runs inside the dialog's event loop once the form is up.
 * The callback inspects the form and ends with accept, which lets Execute return to the test.
 */
#include "controls/VmrAboutBox.h"

#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Creates an empty file; its folder must exist already. A failed assertion leaves only this
// helper, and the calling test goes on.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST(VmrAboutBox, SplashKeepsItsMinimumTimeAndWaitsForClose)
{
    TVmrAboutBox box;
    // The first argument is the minimum time in milliseconds, the second tells whether the splash
    // also waits for CloseSplash.
    box.ShowSplash(200, true);
    EXPECT_TRUE(box.form()->isVisible());
    EXPECT_EQ(box.form()->showState(), TFormAboutBox::Splash);
    EXPECT_FALSE(box.form()->BtnOK->isVisible());
    // Comes long before the 200 ms are over, so the splash must stay for now and go by itself
    // later, while events run.
    box.CloseSplash();
    EXPECT_TRUE(box.SplashShowing());
    EXPECT_TRUE(waitFor([&] { return !box.SplashShowing(); }, 5000));
    EXPECT_FALSE(box.form()->isVisible());
    EXPECT_EQ(box.form()->showState(), TFormAboutBox::Normal);

    // Waiting for close: the time alone does not close it; CloseSplash then closes at once.
    box.ShowSplash(50, true);
    runEventsFor(300);
    EXPECT_TRUE(box.SplashShowing());
    box.CloseSplash();
    EXPECT_FALSE(box.SplashShowing());

    // Without waiting for a close, the end of the minimum time is enough to take the splash down.
    box.ShowSplash(50, false);
    EXPECT_TRUE(waitFor([&] { return !box.SplashShowing(); }, 5000));
}

// The start may learn it is ready (the network map came) before its splash shows: the splash then
// goes once its minimum time has passed instead of waiting for a close that already came.
TEST(VmrAboutBox, SplashClosedBeforeItShowsGoesAfterItsMinimum)
{
    TVmrAboutBox box;
    // No splash is showing yet; the request has to be remembered for the next one.
    box.CloseSplash();
    QElapsedTimer shown;
    shown.start();
    box.ShowSplash(200, true);
    EXPECT_TRUE(box.SplashShowing());
    ASSERT_TRUE(waitFor([&] { return !box.SplashShowing(); }, 5000));
    // The bound lies 50 ms below the minimum of 200, which leaves room for a timer that fires
    // slightly early.
    EXPECT_GE(shown.elapsed(), 150);

    // That close was used up: the next splash waits for its own.
    box.ShowSplash(50, true);
    runEventsFor(300);
    EXPECT_TRUE(box.SplashShowing());
    box.CloseSplash();
    EXPECT_FALSE(box.SplashShowing());
}

TEST(VmrAboutBox, ModuleListFindsEachModuleOnce)
{
    TempDir dir;
    QDir(dir.path()).mkpath("sub/deeper");
    // The search goes down through subfolders and also accepts a version number after ".so".
    // Suffixes are compared with their case, so b.DLL is left out, as is the text file.
    for (const char *name :
        {"a.dll", "b.DLL", "c.so", "d.txt", "sub/e.exe", "sub/deeper/f.ocx", "libg.so.1"})
        touch(dir.file(name));
    // Its suffix is not one of a module, so it can enter the list only through AdvFileNames.
    touch(dir.file("extra.bin"));

    TVmrAboutBox box;
    // The same folder is given twice, yet each module may appear once only.
    box.AdvPaths = {dir.path(), dir.path()};
    box.AdvFileNames = {dir.file("extra.bin")};
    box.IncludeVerBtn = true;
    box.Server = "Test server 1.2";
    box.CustomButtonCaption = "Support";
    box.IncludeCustomButton = true;
    QTimer::singleShot(0, [&] {
        TFormAboutBox *form = box.form();
        EXPECT_EQ(form->LblServerVersion->text(), "Test server 1.2");
        EXPECT_TRUE(form->BtnCustom->isVisible());
        // Expands and collapses twice before the list is read, so entries added again on each
        // expansion would show up as duplicates. The click after the loop leaves the list open.
        for (int i = 0; i < 2; ++i) {
            form->BtnVersions->click();
            EXPECT_EQ(form->showState(), TFormAboutBox::Expanded);
            form->BtnVersions->click();
        }
        form->BtnVersions->click();
        QStringList names;
        for (int row = 0; row < form->ListVersions->topLevelItemCount(); ++row)
            names << form->ListVersions->topLevelItem(row)->text(0).trimmed();
        for (const char *name : {"a.dll", "c.so", "e.exe", "f.ocx", "libg.so.1", "extra.bin"})
            EXPECT_EQ(names.count(name), 1) << name;
        EXPECT_FALSE(names.contains("b.DLL"));
        EXPECT_FALSE(names.contains("d.txt"));

        // The list indents file names by two blanks, so an exact search has to include them; the
        // copied text below comes without them.
        const auto items = form->ListVersions->findItems("  a.dll", Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        items[0]->setSelected(true);
        const QStringList lines = form->getSelectionsText().split('\n');
        // One heading and one selected row; a line break at the end would make split return a
        // third, empty entry.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], "Filename\tVersion\tDate Modified");
        EXPECT_TRUE(lines[1].startsWith("a.dll\tNot available\t")) << lines[1].toStdString();
        form->accept();
    });
    box.Execute();
}

TEST(VmrAboutBox, LaysOutCentredOnAColourGradient)
{
    TVmrAboutBox box;
    box.WebSiteAddress.clear();
    QTimer::singleShot(0, [&] {
        TFormAboutBox *form = box.form();
        EXPECT_FALSE(form->LblWebsite->isVisible());
        EXPECT_FALSE(form->BtnVersions->isVisible());
        const QRect ok = form->BtnOK->geometry();
        // QRect::right is the last column inside the rectangle. A button 80 wide, centred in a
        // form of 400, runs from 160 to 239, and the sum of 399 differs from the width by 1.
        EXPECT_LE(std::abs(ok.left() + ok.right() - form->width()), 2);
        EXPECT_GT(ok.top(), form->LblCopyright->geometry().bottom());
        // QRect::bottom is the last row inside the button, so 1 is added before the space of 12
        // and 15 pixels below it.
        EXPECT_EQ(form->height(), ok.bottom() + 1 + 12 + 15);

        const QImage image = form->grab().toImage();
        EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::white));
        const QColor far = image.pixelColor(image.width() - 1, image.height() - 1);
        // The far corner must be clearly darker than white and lean towards blue.
        EXPECT_LT(far.red(), 200);
        EXPECT_GT(far.blue(), far.red());
        form->accept();
    });
    box.Execute();
}

TEST(VmrAboutBox, ShownBoxStaysShownWhileItExpandsAndCollapses)
{
    TVmrAboutBox box;
    box.IncludeVerBtn = true;
    bool expandedShown = false;
    bool collapsedShown = false;
    QTimer::singleShot(0, [&] {
        TFormAboutBox *form = box.form();
        const int normalHeight = form->height();
        form->BtnVersions->click();
        // Hiding a QDialog ends its exec loop, so the form has to change its size while it stays
        // visible and modal.
        expandedShown = form->isVisible() && form->ListVersions->isVisible()
            && form->height() > normalHeight && QApplication::activeModalWidget() == form;
        form->BtnVersions->click();
        collapsedShown = form->isVisible() && !form->ListVersions->isVisible();
        form->accept();
    });
    box.Execute();
    EXPECT_TRUE(expandedShown);
    EXPECT_TRUE(collapsedShown);
    // Without an icon of the program's own, the maker's mark stands in.
    EXPECT_FALSE(box.form()->findChild<QLabel *>("IcoImage")->pixmap().isNull());

    // A splash keeps its colours: it takes no input instead of being disabled.
    box.ShowSplash(50, false);
    EXPECT_TRUE(box.form()->isEnabled());
    EXPECT_TRUE(box.form()->testAttribute(Qt::WA_TransparentForMouseEvents));
    ASSERT_TRUE(waitFor([&] { return !box.SplashShowing(); }, 5000));
    // The same form serves as the normal box too, so it must take mouse input again after the
    // splash.
    EXPECT_FALSE(box.form()->testAttribute(Qt::WA_TransparentForMouseEvents));
}
