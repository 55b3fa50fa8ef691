// The main window's place as the user finds it under a window manager (openbox on a display of
// the test's own): closed and started again, it comes back exactly where it was; a place stored for
// a larger screen, or partly off this one, comes back with its title bar and its status bar on the
// screen.
#include "platform/IniFile.h"
#include "tests/app/ProgramProcessFixture.h"
#include "tests/support/XTestDisplay.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QRect>
#include <QRegularExpression>
#include <QThread>

namespace {

struct TPlacedWindow
{
    QRect frame; // the window manager's frame, title bar included
    QRect inside; // the program's window in it
};

// The window's frame and inside as the display has them, from xwininfo: the absolute place of
// the inside, and its place within the frame around it. None before the window manager has
// framed the window: until then the window sits on the root as the program put it, and on a busy
// machine it may stay so for longer than the readings that call a place settled.
std::optional<TPlacedWindow> placed(const XTestDisplay &display, const QString &window)
{
    const std::optional<QString> extents
        = display.run(QStringLiteral("xprop"), {"-id", window, "_NET_FRAME_EXTENTS"});
    if (!extents || !extents->contains(QLatin1Char('=')))
        return std::nullopt;
    const std::optional<QString> info = display.run(QStringLiteral("xwininfo"), {"-id", window});
    if (!info)
        return std::nullopt;
    const auto number = [&](const char *label) {
        const QRegularExpression pattern(QLatin1String(label) + QStringLiteral(":\\s*(-?\\d+)"));
        return pattern.match(*info).captured(1).toInt();
    };
    const QRect inside(number("Absolute upper-left X"), number("Absolute upper-left Y"),
        number("Width"), number("Height"));
    const QPoint within(number("Relative upper-left X"), number("Relative upper-left Y"));
    return TPlacedWindow {QRect(inside.topLeft() - within, inside.bottomRight()), inside};
}

// The window's place once it is framed and stays put: the window manager may move it after it
// frames it.
std::optional<TPlacedWindow> settled(const XTestDisplay &display, const QString &window)
{
    std::optional<TPlacedWindow> last;
    int same = 0;
    const QDeadlineTimer deadline(15000);
    while (same < 5 && !deadline.hasExpired()) {
        QThread::msleep(100);
        const std::optional<TPlacedWindow> now = placed(display, window);
        same = now && last && now->frame == last->frame && now->inside == last->inside ? same + 1
                                                                                       : 0;
        last = now;
    }
    return same >= 5 ? last : std::nullopt;
}

struct TPlaceCase
{
    const char *label;
    QSize screen;
    // The place stored before the first start (left, top, width, height of the inside); none for
    // a first start ever.
    std::optional<QRect> stored;
};

} // namespace

TEST(ProcessPlaceTest, TheMainWindowComesBackWhereItWasAndOnTheScreen)
{
    const QStringList missing = XTestDisplay::missingTools(true);
    if (!missing.isEmpty()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << "CI lacks " << missing.join(", ").toStdString();
        GTEST_SKIP() << "no " << missing.join(", ").toStdString();
    }
    const TPlaceCase cases[] = {
        {"first start, 1280 x 800", QSize(1280, 800), std::nullopt},
        {"first start, 800 x 600", QSize(800, 600), std::nullopt},
        {"750 x 550 stored at 25, 50 on 800 x 600", QSize(800, 600), QRect(25, 50, 750, 550)},
        {"stored above and left of 800 x 600", QSize(800, 600), QRect(-120, -60, 700, 480)},
        {"stored right of and below 1280 x 800", QSize(1280, 800), QRect(900, 600, 700, 480)},
    };
    for (const TPlaceCase &c : cases) {
        SCOPED_TRACE(c.label);
        XTestDisplay display(c.screen);
        ASSERT_TRUE(display.running()) << display.error().toStdString();
        ASSERT_TRUE(display.startWindowManager()) << display.error().toStdString();
        ProgramProcess program;
        ASSERT_TRUE(program.reader.isBound());
        if (c.stored) {
            const QString settings = program.work.path() + "/sys/inifiles/";
            ASSERT_TRUE(QDir().mkpath(settings));
            TIniFile ini(settings + "ORVANE.ini");
            ASSERT_TRUE(ini.update([&] {
                ini.writeInteger("WindowInfo", "left", c.stored->x());
                ini.writeInteger("WindowInfo", "top", c.stored->y());
                ini.writeInteger("WindowInfo", "width", c.stored->width());
                ini.writeInteger("WindowInfo", "height", c.stored->height());
                ini.writeBool("Main", "FirstLoad", false);
            }));
        }
        QList<TPlacedWindow> starts;
        for (int start = 1; start <= 3; ++start) {
            QProcess *process = program.startProgram(display.name());
            // A failure says how far the start came, and what the display showed instead.
            ASSERT_GE(program.waitForTrace("MainWindowShown"), 0)
                << "start " << start << ", last traces:\n"
                << program.lastTraces().toStdString();
            const std::optional<QString> window = display.waitForWindow(
                process->processId(), QRegularExpression("Datalogger Support Software"));
            ASSERT_TRUE(window) << "start " << start << ", shown: "
                                << display.shownWindows(process->processId()).toStdString();
            const std::optional<TPlacedWindow> place = settled(display, *window);
            ASSERT_TRUE(place) << "start " << start;
            starts.append(*place);
            // Closed as the user closes it, which stores its place.
            ASSERT_TRUE(display.xdotool({"windowfocus", "--sync", *window}));
            ASSERT_TRUE(display.xdotool({"key", "--clearmodifiers", "alt+f"}));
            ASSERT_TRUE(display.xdotool({"key", "x"}));
            ASSERT_TRUE(process->waitForFinished(60000)) << "start " << start;
            EXPECT_EQ(process->exitCode(), 0);
        }
        const QRect screen(QPoint(0, 0), c.screen);
        for (int start = 0; start < starts.size(); ++start) {
            EXPECT_EQ(starts[start].frame.topLeft(), starts[0].frame.topLeft())
                << "start " << start + 1;
            EXPECT_EQ(starts[start].inside, starts[0].inside) << "start " << start + 1;
        }
        // The title bar and the status bar at the window's foot are on the screen.
        EXPECT_GE(starts[0].frame.top(), 0);
        EXPECT_GE(starts[0].frame.left(), 0);
        EXPECT_TRUE(screen.contains(starts[0].inside))
            << starts[0].inside.x() << "," << starts[0].inside.y() << " "
            << starts[0].inside.width() << "x" << starts[0].inside.height();
    }
}
