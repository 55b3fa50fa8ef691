/*
 * Reruns a gtest test in a child process on a virtual X display and measures there what the
 * display shows. runCurrentTest() is the parent's half: it starts the display, launches this same
 * program filtered to the one test, and judges the child by its exit and output. An environment
 * variable tells the child which half it is. The other functions work in the child: showAndWait()
 * comes first, then grab() reads pixels, and thumbPosition() finds in them a position on the scale
 * of valuePosition().
 */
#include "tests/support/OnScreen.h"

#include "tests/support/WaitFor.h"
#include "tests/support/XTestDisplay.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWindow>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

const char *const InsideVariable = "ORVANE_TEST_ON_SCREEN";

} // namespace

namespace OnScreen {

bool inside()
{
    return qEnvironmentVariableIsSet(InsideVariable);
}

void runCurrentTest(const QSize &screen)
{
    const QStringList missing = XTestDisplay::missingTools(true);
    if (!missing.isEmpty()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << "CI lacks " << missing.join(", ").toStdString();
        GTEST_SKIP() << "no " << missing.join(", ").toStdString()
                     << " here; scripts/deps.sh installs them";
    }
    XTestDisplay display(screen);
    ASSERT_TRUE(display.running()) << display.error().toStdString();
    ASSERT_TRUE(display.startWindowManager()) << display.error().toStdString();

    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without this mark the child would take itself for the parent and start another run, without
    // end.
    environment.insert(InsideVariable, QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=%1.%2")
                .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
    ASSERT_TRUE(run.waitForFinished(120000)) << "the run on the display did not end";
    const QByteArray output = run.readAll();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    // Exit code 0 is not enough: a skipped test or a filter that matches nothing also exits with
    // 0, but does not report one passed test.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

bool showAndWait(QWidget *window)
{
    window->show();
    window->raise();
    const bool shown = static_cast<bool>(
        waitFor([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    // The window manager may still move or resize the window it has just framed.
    QApplication::processEvents();
    return shown;
}

QImage grab(QWidget *widget)
{
    widget->repaint();
    QApplication::processEvents();
    // Global coordinates, since the picture is cut from the whole screen; another window lying
    // over the widget shows up in it.
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    // The root window's pixels, as the display composed them.
    return widget->screen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

namespace {

// The tool's standard output, or nullopt when it did not end well.
std::optional<QString> runTool(const QString &tool, const QStringList &arguments)
{
    QProcess run;
    run.start(tool, arguments);
    // Blocks without running Qt's event loop, so a window of this process reacts to xdotool's
    // input only once the caller processes events.
    if (!run.waitForFinished(30000) || run.exitStatus() != QProcess::NormalExit
        || run.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(run.readAllStandardOutput());
}

} // namespace

bool drawn(QWidget *window)
{
    if (!window->windowHandle())
        return false;
    const std::optional<QString> info = runTool(QStringLiteral("xwininfo"),
        {QStringLiteral("-id"), QString::number(window->windowHandle()->winId())});
    // IsViewable needs the window's ancestors mapped as well, such as the window manager's frame.
    return info && info->contains(QLatin1String("Map State: IsViewable"));
}

bool xdotool(const QStringList &arguments)
{
    return runTool(QStringLiteral("xdotool"), arguments).has_value();
}

std::optional<double> thumbPosition(QScrollBar *bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    option.subControls = QStyle::SC_All;
    // The track is in the bar's own coordinates but serves below as pixel positions in the
    // picture, which needs a device pixel ratio of 1.
    const QRect track = bar->style()->subControlRect(
        QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
    const QImage picture = grab(bar);
    const bool horizontal = bar->orientation() == Qt::Horizontal;
    // The brightness along the middle of the track.
    QList<int> line;
    const int length = horizontal ? track.width() : track.height();
    for (int at = 0; at < length; ++at) {
        const QPoint pixel = horizontal ? QPoint(track.left() + at, track.center().y())
                                        : QPoint(track.center().x(), track.top() + at);
        line.append(qGray(picture.pixel(pixel)));
    }
    const auto [darkest, lightest] = std::minmax_element(line.cbegin(), line.cend());
    // Nearly even brightness means no visible thumb. A contrast of 8 or more also puts the darkest
    // pixel below the middle, so the search finds a run.
    if (*lightest - *darkest < 8)
        return std::nullopt;
    const int middle = (*darkest + *lightest) / 2;
    // The longest run darker than the middle is the thumb.
    int bestStart = 0;
    int bestLength = 0;
    for (int at = 0; at < length;) {
        if (line[at] >= middle) {
            ++at;
            continue;
        }
        const int start = at;
        while (at < length && line[at] < middle)
            ++at;
        if (at - start > bestLength) {
            bestStart = start;
            bestLength = at - start;
        }
    }
    // The thumb's start can move only over the track less the thumb's own length: a 20-pixel thumb
    // starting at 40 in a track of 100 gives 40 / 80 = 0.5.
    const int travel = length - bestLength;
    return travel > 0 ? double(bestStart) / travel : 0.0;
}

double valuePosition(const QScrollBar *bar)
{
    const int range = bar->maximum() - bar->minimum();
    // From 10 to 110, a value of 35 gives 0.25; a bar with nothing to scroll counts as at the
    // start.
    return range > 0 ? double(bar->value() - bar->minimum()) / range : 0.0;
}

} // namespace OnScreen
