#include "controls/VmrForm.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(VmrFormTest, WindowsAreBroughtBackOntoTheScreens)
{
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
    EXPECT_EQ(forcedOntoMonitors({7, 7, 7, 7}, {}), QRect(7, 7, 7, 7));
}

TEST(VmrFormTest, PlacementRoundTripsAndStaysOnScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TVmrForm form;
    form.applySizeInfo({20, 30, 300, 200, TFormPlacement::Normal});
    TFormPlacement saved = form.sizeInfo();
    EXPECT_EQ(QRect(saved.left, saved.top, saved.width, saved.height), QRect(20, 30, 300, 200));
    EXPECT_EQ(saved.windowState, TFormPlacement::Normal);

    form.applySizeInfo({screen.right() + 500, 30, 300, 200, TFormPlacement::Normal});
    EXPECT_EQ(form.frameGeometry().right(), screen.right());
    EXPECT_EQ(form.sizeInfo().width, 300);
}

TEST(VmrFormTest, StoredStatesOpenNormalOrMaximised)
{
    TVmrForm minimised;
    minimised.applySizeInfo({10, 10, 200, 100, TFormPlacement::Minimized});
    minimised.show();
    EXPECT_FALSE(minimised.isMinimized());

    TVmrForm maximised;
    maximised.applySizeInfo({10, 10, 200, 100, TFormPlacement::Maximized});
    maximised.show();
    EXPECT_TRUE(maximised.isMaximized());
    const TFormPlacement saved = maximised.sizeInfo();
    EXPECT_EQ(saved.windowState, TFormPlacement::Maximized);
    EXPECT_EQ(QSize(saved.width, saved.height), QSize(200, 100));
}

TEST(VmrFormTest, AfterFormShowFiresOnceAndStateChangesAreReported)
{
    TVmrForm form;
    QSignalSpy shown(&form, &TVmrForm::afterFormShow);
    QSignalSpy maximized(&form, &TVmrForm::maximized);
    QSignalSpy restored(&form, &TVmrForm::restored);
    form.show();
    EXPECT_EQ(shown.count(), 0); // only once the show has been handled
    EXPECT_TRUE(shown.wait(1000));
    form.hide();
    form.show();
    QTest::qWait(20);
    EXPECT_EQ(shown.count(), 1);

    form.showMaximized();
    form.showNormal();
    EXPECT_EQ(maximized.count(), 1);
    EXPECT_EQ(restored.count(), 1);
}

} // namespace
