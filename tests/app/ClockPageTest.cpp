// The clocks of the "Clock/Program" page against the stand-in, whose loggers' clocks stand off
// the server's and drift: the fields follow them, a pause asks nothing, and setting the clock
// with an offset leaves the logger that far from the computer.
#include "client/settings/DeviceSettings.h"
#include "controls/VmrIntervalPicker.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/ServerLine.h"
#include "tests/client/StandInStations.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace {

constexpr qint64 HourInMs = 3600000;

class ClockPageTest : public MainWindowFixture
{
protected:
    void connectTo(const QString &logger)
    {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(select(logger));
        form->connectLogger(false);
        ASSERT_TRUE(waitFor([&] { return form->ConnState() == csConnected; }, 10000));
    }

    static QDateTime shown(const QLineEdit *field)
    {
        return QLocale().toDateTime(field->text(), TFormMain::clockFormat());
    }

    // How far the datalogger's clock is shown ahead of the computer's, in milliseconds; both
    // fields are filled by the same answer.
    qint64 shownDifference() const
    {
        const QDateTime logger = shown(form->edLoggerTime);
        const QDateTime computer = shown(form->edComputerTime);
        return logger.isValid() && computer.isValid() ? computer.msecsTo(logger) : -1;
    }
};

} // namespace

TEST_F(ClockPageTest, TheFieldsFollowTheDataloggerAndAPauseAsksNothing)
{
    ASSERT_NO_FATAL_FAILURE(connectTo(Weir));
    EXPECT_TRUE(form->btnSetClock->isEnabled());
    ASSERT_TRUE(waitFor([&] { return shown(form->edLoggerTime).isValid(); }, 10000))
        << form->edLoggerTime->text().toStdString();
    const QString first = form->edLoggerTime->text();
    ASSERT_TRUE(waitFor([&] { return form->edLoggerTime->text() != first; }, 10000));

    form->cbPauseClock->setChecked(true);
    // A check already asked is still answered; after it nothing is asked.
    ASSERT_TRUE(waitFor([&] { return !form->checkingClock(); }));
    const QString paused = form->edLoggerTime->text();
    runEventsFor(2500);
    EXPECT_EQ(form->edLoggerTime->text(), paused);

    form->cbPauseClock->setChecked(false);
    EXPECT_TRUE(waitFor([&] { return form->edLoggerTime->text() != paused; }, 10000));

    form->actConnect->trigger();
    EXPECT_TRUE(form->edLoggerTime->text().isEmpty());
    EXPECT_FALSE(form->btnSetClock->isEnabled());
}

TEST_F(ClockPageTest, SettingTheClockWithAnOffsetLeavesExactlyThatOffset)
{
    ASSERT_NO_FATAL_FAILURE(connectTo(Weir));
    form->IntPickClockOffset->setInterval(2 * HourInMs);
    form->btnSetClock->click();
    ASSERT_TRUE(
        waitFor([&] { return form->DeviceSettings->GetTimeZoneDiff(Weir) == 2 * HourInMs; }));
    // The fields show whole seconds, read apart by less than one.
    EXPECT_TRUE(waitFor([&] { return qAbs(shownDifference() - 2 * HourInMs) <= 1000; }, 15000))
        << shownDifference();
}

// A lost server connection takes the answer of the clock check under way with it, and the
// datalogger's link with it. The window says it is reconnecting instead of counting on as
// connected, connects again once the server is back, and the clocks run again.
TEST_F(ClockPageTest, TheClocksComeBackAfterTheServerConnectionIsLost)
{
    ASSERT_NO_FATAL_FAILURE(connectTo(Weir));
    ASSERT_TRUE(waitFor([&] { return shown(form->edLoggerTime).isValid(); }, 10000));
    WindowListener listener(*form);
    ServerLine::holdAnswers();
    ASSERT_TRUE(waitFor([&] { return form->checkingClock(); }));
    const QString before = form->edLoggerTime->text();

    ASSERT_TRUE(ServerLine::cut(form->ServerConnection->Port()));
    EXPECT_TRUE(waitFor(
        [&] {
            return form->ConnState() == csConnected && shown(form->edLoggerTime).isValid()
                && form->edLoggerTime->text() != before;
        },
        15000))
        << form->ConnState() << " " << form->edLoggerTime->text().toStdString();
    EXPECT_TRUE(listener.heard.contains(
        QStringLiteral("%1:%2").arg(int(mwConnectionState)).arg(int(csReconnecting))))
        << listener.heard.join(' ').toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}
