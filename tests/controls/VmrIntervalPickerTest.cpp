/*
 * Checks a picker that shows an interval in milliseconds as fields from days down to milliseconds.
 * A value is held within the limits, cut to the smallest shown unit and split over the shown
 * fields; typing, stepping and clicking act on the current field. The helpers at the top turn that
 * state into one line of text, replay keys, and measure the blank columns in a picture of the
 * control.
 */
#include "controls/VmrIntervalPicker.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <limits>

namespace {

// Walks from days down to milliseconds, which relies on the units being numbered upwards from the
// smallest. The sign belongs to the whole interval and is written once, in front.
QString shown(const TVmrIntervalPicker &picker)
{
    QStringList parts;
    for (int unit = tuDay; unit >= tuMillisecond; --unit) {
        if (picker.isShown(TTimeUnit(unit)))
            parts << picker.fieldText(TTimeUnit(unit)) + picker.getCaptions(TTimeUnit(unit));
    }
    return (picker.getInterval() < 0 ? QStringLiteral("-") : QString()) + parts.join(u' ');
}

// Sends the text key by key; '-' stands for the minus key and '<' for backspace.
void type(TVmrIntervalPicker &picker, const QString &keys)
{
    for (QChar c : keys) {
        if (c == u'-')
            QTest::keyClick(&picker, Qt::Key_Minus);
        else if (c == u'<')
            QTest::keyClick(&picker, Qt::Key_Backspace);
        else
            QTest::keyClicks(&picker, QString(c));
    }
}

constexpr qint64 kDay = 86400000;

// The columns between first and last (both included) where the picture holds ink of a text.
QList<int> inkedColumns(const QImage &image, int first, int last, const QColor &paper)
{
    QList<int> columns;
    for (int x = first; x <= last; ++x) {
        // Rows inside the sunken border.
        for (int y = 3; y < image.height() - 3; ++y) {
            // One pixel that differs from the paper is enough to count the column, so the rest of
            // it is skipped.
            if (image.pixelColor(x, y) != paper) {
                columns << x;
                break;
            }
        }
    }
    return columns;
}

// The widest run of columns without ink between first and last: the blank between two texts.
std::pair<int, int> widestBlank(const QImage &image, int first, int last, const QColor &paper)
{
    // The start values describe a blank of width 0, which is also the result when there is none.
    // With ink at 10, 11 and 15, the blank is 15 - 11 - 1 = 3 columns wide and runs from 12 to 14.
    // Among equally wide ones the leftmost is kept.
    const QList<int> ink = inkedColumns(image, first, last, paper);
    int gapLeft = 0;
    int gapRight = -1;
    for (qsizetype i = 1; i < ink.size(); ++i) {
        if (ink[i] - ink[i - 1] - 1 > gapRight - gapLeft + 1) {
            gapLeft = ink[i - 1] + 1;
            gapRight = ink[i] - 1;
        }
    }
    return {gapLeft, gapRight};
}

} // namespace

TEST(VmrIntervalPicker, SplitsIntoTheShownUnits)
{
    struct Case
    {
        TTimeUnit smallest;
        TTimeUnit largest;
        qint64 set;
        qint64 stored;
        const char *text;
    };
    // 90061001 is one day, hour, minute, second and millisecond. Below the smallest shown unit the
    // value is cut, so 1500 becomes 1000 with seconds; the largest shown unit takes the excess, so
    // 90000000 reads 25h. Without other limits, negative values end at 0 and huge ones at 2 to the
    // power of 62.
    const Case cases[] = {
        {tuMillisecond, tuDay, 90061001, 90061001, "1d 01h 01m 01s 001ms"},
        {tuSecond, tuDay, 1500, 1000, "0d 00h 00m 01s"},
        {tuMillisecond, tuHour, 90000000, 90000000, "25h 00m 00s 000ms"},
        {tuMinute, tuMinute, 7 * kDay + 59999, 7 * 1440 * 60000, "10080m"},
        {tuMillisecond, tuDay, -90061001, 0, "0d 00h 00m 00s 000ms"},
        {tuMillisecond, tuDay, std::numeric_limits<qint64>::max(), qint64(1) << 62,
            "53375995583d 15h 36m 27s 904ms"},
    };
    for (const Case &c : cases) {
        TVmrIntervalPicker picker;
        picker.setMinTimeUnit(c.smallest);
        picker.setMaxTimeUnit(c.largest);
        picker.setInterval(c.set);
        EXPECT_EQ(picker.getInterval(), c.stored) << c.set;
        EXPECT_EQ(shown(picker), QLatin1String(c.text)) << c.set;
    }
}

TEST(VmrIntervalPicker, EveryUnitRoundTrips)
{
    for (int u = tuMillisecond; u <= tuDay; ++u) {
        const auto unit = TTimeUnit(u);
        for (qint64 value : {qint64(0), qint64(1), TVmrIntervalPicker::unitUpperLimit(unit)}) {
            for (bool alone : {false, true}) {
                TVmrIntervalPicker picker;
                // The lower limit is 0 by default and would swallow the negative intervals tried
                // below.
                picker.minInterval().SetInterval(std::numeric_limits<qint64>::min() / 2);
                // Shown alone, the unit has to carry the whole value with no other field to help.
                if (alone) {
                    picker.setMaxTimeUnit(unit);
                    picker.setMinTimeUnit(unit);
                }
                const qint64 ms = value * TVmrIntervalPicker::unitLength(unit);
                for (qint64 interval : {ms, -ms}) {
                    picker.setInterval(interval);
                    EXPECT_EQ(picker.getInterval(), interval) << u << " " << interval;
                    // In a negative interval the single fields are negative too, not just the
                    // total.
                    EXPECT_EQ(picker.IntervalFields().getComp(unit), interval < 0 ? -value : value);
                    TIntervalHolder copy;
                    copy.SetInterval(picker.getInterval());
                    EXPECT_EQ(copy.Interval(), interval);
                }
            }
        }
    }
}

TEST(VmrIntervalPicker, HoldsTheValueWithinItsLimits)
{
    TVmrIntervalPicker picker;
    EXPECT_EQ(picker.maxInterval().Interval(), qint64(1) << 62);
    struct Case
    {
        qint64 set;
        qint64 stored;
    };
    picker.minInterval().SetInterval(1000);
    picker.maxInterval().SetInterval(60000);
    // Tries both limits, their neighbours just outside and the ends of the 64-bit range, which
    // must end on a limit without overflowing.
    for (const Case &c : {Case {999, 1000}, Case {1000, 1000}, Case {60000, 60000},
             Case {60001, 60000}, Case {-5, 1000}, Case {std::numeric_limits<qint64>::min(), 1000},
             Case {std::numeric_limits<qint64>::max(), 60000}}) {
        picker.setInterval(c.set);
        EXPECT_EQ(picker.getInterval(), c.stored) << c.set;
    }
    // The limits may not cross. A minimum of 90000 drags the maximum of 60000 and the value up
    // with it, and a maximum of 5000 pulls the minimum and the value down again.
    picker.minInterval().SetInterval(90000);
    EXPECT_EQ(picker.maxInterval().Interval(), 90000);
    EXPECT_EQ(picker.getInterval(), 90000);
    picker.maxInterval().SetInterval(5000);
    EXPECT_EQ(picker.minInterval().Interval(), 5000);
    EXPECT_EQ(picker.getInterval(), 5000);
}

TEST(VmrIntervalPicker, TypingAndStepping)
{
    struct Case
    {
        qint64 start;
        TTimeUnit unit;
        const char *keys;
        const char *text;
    };
    // Digits enter from the right and the oldest drop out: 98765 leaves 765. If the result is too
    // large for the field, only the new digit stays, so 59 followed by 7 would be 97 and becomes
    // 07. Minus turns the sign of a value, but at 0 it steps the field down, which wraps to 59.
    const Case cases[] = {
        {59000, tuSecond, "7", "0d 00h 00m 07s 000ms"},
        {0, tuSecond, "123", "0d 00h 00m 23s 000ms"},
        {0, tuMillisecond, "98765", "0d 00h 00m 00s 765ms"},
        {0, tuHour, "25", "0d 05h 00m 00s 000ms"},
        {0, tuDay, "123", "123d 00h 00m 00s 000ms"},
        {45000, tuSecond, "<", "0d 00h 00m 04s 000ms"},
        {1500, tuSecond, "-", "-0d 00h 00m 01s 500ms"},
        {0, tuSecond, "-", "0d 00h 00m 59s 000ms"},
        {-3000, tuSecond, "2", "-0d 00h 00m 32s 000ms"},
    };
    for (const Case &c : cases) {
        TVmrIntervalPicker picker;
        // Without a lower limit under zero, the cases with a minus sign would be held at 0.
        picker.minInterval().SetInterval(-kDay);
        picker.setInterval(c.start);
        picker.setCurrTimeUnit(c.unit);
        int changes = 0;
        // Set after the start value and the unit, so only the keys are counted; each key must
        // report exactly one change.
        picker.OnChange = [&](QObject *sender) {
            EXPECT_EQ(sender, &picker);
            ++changes;
        };
        type(picker, QString::fromLatin1(c.keys));
        EXPECT_EQ(shown(picker), QLatin1String(c.text)) << c.keys;
        EXPECT_EQ(changes, int(strlen(c.keys))) << c.keys;
    }
}

TEST(VmrIntervalPicker, StepsWrapWithinTheFieldAndArrowsMoveBetweenFields)
{
    TVmrIntervalPicker picker;
    // That is 1m 59s. Stepping the seconds up wraps them to 00 and leaves the minute alone, and
    // stepping down brings 59 back.
    picker.setInterval(59000 + 60000);
    picker.setCurrTimeUnit(tuSecond);
    QTest::keyClick(&picker, Qt::Key_Up);
    EXPECT_EQ(shown(picker), "0d 00h 01m 00s 000ms");
    QTest::keyClick(&picker, Qt::Key_Down);
    EXPECT_EQ(shown(picker), "0d 00h 01m 59s 000ms");

    picker.setMinTimeUnit(tuSecond);
    picker.setMaxTimeUnit(tuHour);
    picker.setCurrTimeUnit(tuHour);
    // Left moves to the next larger unit and wraps from hours to seconds; Right goes the other
    // way. Days and milliseconds are hidden and must be skipped.
    for (TTimeUnit expected : {tuSecond, tuMinute, tuHour}) {
        QTest::keyClick(&picker, Qt::Key_Left);
        EXPECT_EQ(picker.CurrTimeUnit(), expected);
    }
    for (TTimeUnit expected : {tuMinute, tuSecond, tuHour}) {
        QTest::keyClick(&picker, Qt::Key_Right);
        EXPECT_EQ(picker.CurrTimeUnit(), expected);
    }
    // Days are not shown, so the choice falls on the smallest shown unit, even though hours were
    // selected before.
    picker.setCurrTimeUnit(tuDay);
    EXPECT_EQ(picker.CurrTimeUnit(), tuSecond);
}

TEST(VmrIntervalPicker, TypingBelowTheLowerLimitGrowsTheField)
{
    TVmrIntervalPicker picker;
    picker.minInterval().SetInterval(1500);
    picker.setInterval(1500);
    picker.setCurrTimeUnit(tuMillisecond);
    // Taking a digit off 500 ms leaves 50 and a total of 1050, below the limit of 1500. The field
    // is grown until the limit is met, which ends at 1501.
    QTest::keyClick(&picker, Qt::Key_Backspace);
    EXPECT_EQ(picker.getInterval(), 1501);
    picker.setCurrTimeUnit(tuSecond);
    // Clearing the seconds would leave 501 ms, so the field has to return to 1.
    QTest::keyClick(&picker, Qt::Key_Backspace);
    EXPECT_EQ(picker.getInterval(), 1501);

    // A limit that growing cannot reach still ends on the limit.
    picker.minInterval().SetInterval(-kDay);
    picker.setInterval(-1000);
    // A larger field makes a negative interval smaller still and moves it away from the limit.
    picker.minInterval().SetInterval(-500);
    EXPECT_EQ(picker.getInterval(), -500);
}

TEST(VmrIntervalPicker, MouseSelectsAFieldAndTheFieldIsHighlighted)
{
    QWidget window;
    window.resize(200, 40);
    auto *picker = new TVmrIntervalPicker(&window);
    picker->setInterval(90061001);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(waitFor([&] { return window.isActiveWindow(); }));
    // The click lands on the unit's caption and not on its number, and must select the field all
    // the same.
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->captionRect(tuMinute).center());
    EXPECT_EQ(picker->CurrTimeUnit(), tuMinute);
    ASSERT_TRUE(picker->hasFocus());

    const QImage image = picker->grab().toImage();
    const QRect field = picker->valueRect(tuMinute);
    const QColor highlight = picker->palette().color(QPalette::Highlight);
    // Samples a point just inside the field's right edge, where the background colour is expected
    // and not a digit.
    EXPECT_EQ(image.pixelColor(field.right() - 1, field.center().y()), highlight);
    const QRect other = picker->valueRect(tuHour);
    EXPECT_NE(image.pixelColor(other.right() - 1, other.center().y()), highlight);
    EXPECT_LT(picker->captionRect(tuMillisecond).right(), picker->width() - 19);
    // The minus sign of a negative interval is drawn left of the fields.
    const QColor minusPixel = picker->grab().toImage().pixelColor(5, picker->height() / 2 + 1);
    // The comparison colour was taken with a positive interval. The limit has to go below zero
    // first, or -1000 would be held at 0 and no sign drawn.
    picker->minInterval().SetInterval(-kDay);
    picker->setInterval(-1000);
    EXPECT_NE(picker->grab().toImage().pixelColor(5, picker->height() / 2 + 1), minusPixel);
}

TEST(VmrIntervalPicker, OneBlankSetsANumberOffFromItsUnitThatPicksItAndOneTheNextField)
{
    for (const char *hours : {"hours", "Stunden"}) {
        SCOPED_TRACE(hours);
        TVmrIntervalPicker picker;
        // Large enough that one blank and two are told apart whatever the font's bearings.
        QFont font = picker.font();
        font.setPixelSize(40);
        picker.setFont(font);
        picker.setMinTimeUnit(tuMinute);
        picker.setMaxTimeUnit(tuHour);
        picker.setCaptions(tuHour, QString::fromLatin1(hours));
        // Called through QWidget, where sizeHint is public; being virtual, it still gives the
        // picker's own size.
        picker.resize(static_cast<QWidget &>(picker).sizeHint());
        const QImage image = picker.grab().toImage();
        const QColor paper = picker.palette().color(QPalette::Base);
        const QFontMetrics metrics(font);
        const int blank = metrics.horizontalAdvance(u' ');
        for (TTimeUnit unit : {tuHour, tuMinute}) {
            SCOPED_TRACE(picker.getCaptions(unit).toStdString());
            // Digits and letters have narrow gaps between them as well, so the widest blank is
            // taken as the one between number and unit.
            const auto [gapLeft, gapRight] = widestBlank(
                image, picker.valueRect(unit).left(), picker.captionRect(unit).right(), paper);
            const QString number = picker.fieldText(unit);
            const QString caption = picker.getCaptions(unit);
            // The visible gap is the blank plus the empty margins of the glyphs beside it. With a
            // blank of 11 and margins of 2 and 3 it is 16 pixels; two blanks would make 27, far
            // outside the tolerance of 2.
            EXPECT_NEAR(gapRight - gapLeft + 1,
                metrics.rightBearing(number.back()) + blank + metrics.leftBearing(caption.front()),
                2);

            const TTimeUnit other = unit == tuHour ? tuMinute : tuHour;
            for (int x = gapLeft; x <= gapRight; ++x) {
                // Starts from the other unit before each click, so the selection can only come
                // from the click. Every column of the gap is tried, which leaves no dead spot
                // between number and unit.
                picker.setCurrTimeUnit(other);
                QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(x, picker.height() / 2));
                EXPECT_EQ(picker.CurrTimeUnit(), unit) << "a click at " << x;
            }
        }
        // "00 hours 00 m": the hours' unit and the minutes' number are one blank apart too.
        const auto [gapLeft, gapRight] = widestBlank(
            image, picker.captionRect(tuHour).left(), picker.valueRect(tuMinute).right(), paper);
        EXPECT_NEAR(gapRight - gapLeft + 1,
            metrics.rightBearing(picker.getCaptions(tuHour).back()) + blank
                + metrics.leftBearing(picker.fieldText(tuMinute).front()),
            2);
        // The field still holds what it shows.
        EXPECT_LT(picker.captionRect(tuMinute).right(), picker.width() - 19);
    }
}
