/*
 * Exercises an up-down button pair and the date and time pickers, checking which actions raise
 * callbacks, which throw, and what value is left afterwards. An up-down click can be vetoed, is
 * reported before the position moves, and shows its result in the associated edit. In the pickers,
 * SetDate, SetTime and SetChecked stay silent while user input raises OnChange. A refused value
 * throws and leaves the old one in place.
 */
#include "controls/VmrUpDown.h"
#include "controls/VmrDateTimePicker.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

TEST(VmrUpDown, StepsWithinTheRangeOrWraps)
{
    struct Case
    {
        bool wrap;
        qint16 start;
        TUDBtnType button;
        qint16 position;
        bool clicked;
    };
    // With wrapping, Next from 9 gives 0 and Prev from 0 gives 9. Without it, a click at the edge
    // moves nothing and is not reported.
    const Case cases[] = {{true, 9, btNext, 0, true}, {true, 0, btPrev, 9, true},
        {false, 9, btNext, 9, false}, {false, 0, btPrev, 0, false}, {false, 4, btNext, 5, true}};
    for (const Case &c : cases) {
        QWidget parent;
        TVmrUpDown upDown(&parent);
        upDown.SetMin(0);
        upDown.SetMax(9);
        upDown.SetWrap(c.wrap);
        upDown.SetPosition(c.start);
        // Stays empty if OnClick does not run, which a plain button value could not show.
        std::optional<TUDBtnType> clicked;
        upDown.OnClick = [&](QObject *, TUDBtnType button) {
            clicked = button;
            // The callback runs before the step is applied, so it still sees the start position.
            EXPECT_EQ(upDown.GetPosition(), c.start);
        };
        upDown.Click(c.button);
        EXPECT_EQ(upDown.GetPosition(), c.position);
        EXPECT_EQ(clicked.has_value(), c.clicked);
        if (c.clicked) {
            EXPECT_EQ(*clicked, c.button);
        }
    }
}

TEST(VmrUpDown, BuddyShowsThePositionAndArrowKeysStep)
{
    QWidget parent;
    auto *edit = new QLineEdit(&parent);
    auto *first = new TVmrUpDown(&parent);
    auto *second = new TVmrUpDown(&parent);
    first->SetMax(5000);
    first->SetAssociate(edit);
    first->SetPosition(1234);
    EXPECT_EQ(edit->text(), "1,234");
    first->SetThousands(false);
    EXPECT_EQ(edit->text(), "1234");
    // The key goes to the edit, not to the up-down, which has to watch its buddy's keys to make
    // the step.
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), "1235");

    // An edit can serve one up-down at a time. The second claim throws and leaves both
    // associations as they were.
    EXPECT_THROW(second->SetAssociate(edit), std::exception);
    EXPECT_EQ(first->Associate(), edit);
    EXPECT_EQ(second->Associate(), nullptr);

    bool allow = false;
    // OnChanging gets its flag by reference; setting it to false vetoes the step, so the position
    // stays at 1235.
    first->OnChanging = [&](QObject *, bool &allowChange) { allowChange = allow; };
    first->Click(btNext);
    EXPECT_EQ(first->GetPosition(), 1235);

    QLineEdit elsewhere;
    // This edit does not share the up-down's parent, so it is not taken on. No exception is
    // raised, but the former buddy is released as well.
    first->SetAssociate(&elsewhere);
    EXPECT_EQ(first->Associate(), nullptr);
    delete edit;
    second->SetAssociate(nullptr);
}

TEST(VmrDateTimePicker, DateAndTimeKeepTheOtherPartAndHonourTheLimits)
{
    TVmrDateTimePicker picker;
    int changes = 0;
    picker.OnChange = [&](QObject *) { ++changes; };
    picker.setDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    // Discards whatever setDateTime reported, so the zero below speaks only for SetDate and
    // SetTime.
    changes = 0;
    picker.SetDate(QDate(2025, 1, 2));
    EXPECT_EQ(picker.GetTime(), QTime(7, 8, 9));
    picker.SetTime(QTime(10, 11, 12));
    EXPECT_EQ(picker.GetDate(), QDate(2025, 1, 2));
    EXPECT_EQ(changes, 0);

    picker.SetMaxDate(QDate(2025, 6, 30));
    picker.SetMinDate(QDate(2024, 1, 1));
    try {
        picker.SetDate(QDate(2025, 7, 1));
        // Reached only if SetDate fails to throw. The try block is used here, and not
        // EXPECT_THROW, because the message is checked too.
        ADD_FAILURE();
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Date exceeds maximum of ")) << e.what();
    }
    EXPECT_EQ(picker.GetDate(), QDate(2025, 1, 2));
    EXPECT_THROW(picker.SetDate(QDate(2023, 12, 31)), std::exception);
    // A maximum before the minimum of 2024-01-01 is refused, and the old maximum stays in force.
    EXPECT_THROW(picker.SetMaxDate(QDate(2023, 1, 1)), std::exception);
    EXPECT_THROW(picker.SetDate(QDate()), std::exception);
    EXPECT_EQ(picker.MaxDate(), QDate(2025, 6, 30));
    // The limit itself is a legal date; only the day after it was refused above.
    picker.SetDate(QDate(2025, 6, 30));
    EXPECT_EQ(picker.GetDate(), QDate(2025, 6, 30));

    // The user cannot step past the limit either.
    picker.setCurrentSection(QDateTimeEdit::DaySection);
    picker.stepBy(1);
    EXPECT_EQ(picker.GetDate(), QDate(2025, 6, 30));
}

TEST(VmrDateTimePicker, NullValueClearsTheCheckBoxOnlyInCheckBoxMode)
{
    struct Case
    {
        bool showCheckbox;
        bool clearDate; // else the time
        bool throws;
    };
    const Case cases[]
        = {{false, true, true}, {false, false, true}, {true, true, false}, {true, false, false}};
    const QDateTime before(QDate(2024, 5, 6), QTime(7, 8, 9));
    for (const Case &c : cases) {
        SCOPED_TRACE(
            testing::Message() << "check box " << c.showCheckbox << " date " << c.clearDate);
        TVmrDateTimePicker picker;
        picker.SetShowCheckbox(c.showCheckbox);
        picker.setDateTime(before);
        EXPECT_TRUE(picker.Checked());
        try {
            if (c.clearDate)
                picker.SetDate(QDate());
            else
                picker.SetTime(QTime());
            EXPECT_FALSE(c.throws);
        } catch (const std::exception &e) {
            EXPECT_TRUE(c.throws);
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
                "You must be in ShowCheckbox mode to set to this date"))
                << e.what();
        }
        // Without the check box a null value throws and the picker stays checked. With it, the
        // same call only clears the tick. The stored date and time survive in both modes, so
        // ticking again can bring them back.
        EXPECT_EQ(picker.Checked(), !c.showCheckbox);
        EXPECT_EQ(picker.dateTime(), before);
    }
}

TEST(VmrDateTimePicker, CheckBoxFollowsCheckedAndTheUsersTick)
{
    TVmrDateTimePicker picker;
    // The check box is created on first use. Switching the mode off later only hides it, which is
    // why the box pointer can still be read at the end.
    EXPECT_EQ(picker.findChild<QCheckBox *>(), nullptr);
    picker.SetShowCheckbox(true);
    auto *box = picker.findChild<QCheckBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    int changes = 0;
    picker.OnChange = [&](QObject *) { ++changes; };

    picker.SetChecked(false);
    EXPECT_FALSE(box->isChecked());
    // An unticked picker holds no value, so its field is locked until it is ticked again.
    EXPECT_TRUE(picker.isReadOnly());
    picker.SetChecked(true);
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(picker.isReadOnly());
    EXPECT_EQ(changes, 0);

    box->click(); // the user unticks: no value, no change
    EXPECT_FALSE(picker.Checked());
    EXPECT_EQ(changes, 0);
    box->click(); // and ticks again: a change
    EXPECT_TRUE(picker.Checked());
    EXPECT_EQ(changes, 1);

    picker.SetDate(QDate());
    picker.SetDate(QDate(2030, 1, 1)); // a value set is a value held
    EXPECT_TRUE(picker.Checked());
    EXPECT_TRUE(box->isChecked());

    picker.SetShowCheckbox(false);
    // isVisibleTo asks about the box's own state; the picker is not shown here, so isVisible would
    // be false in either case.
    EXPECT_FALSE(box->isVisibleTo(&picker));
    EXPECT_THROW(picker.SetDate(QDate()), std::exception);
}

TEST(VmrMomentPicker, JoinsTheDateOfOneFieldWithTheTimeOfTheOther)
{
    TVmrMomentPicker picker;
    QObject *changed = nullptr;
    picker.OnChange = [&](QObject *sender) { changed = sender; };
    picker.SetDate(QDate(2020, 2, 29));
    picker.SetTime(QTime(23, 59, 58, 250));
    const TVmrSystemTime time = picker.GetSystemTime();
    EXPECT_EQ(time.wYear, 2020);
    EXPECT_EQ(time.wMonth, 2);
    EXPECT_EQ(time.wDay, 29);
    // Days count from Sunday as 0, so Saturday, 29 February 2020, gives 6.
    EXPECT_EQ(time.wDayOfWeek, 6);
    EXPECT_EQ(time.wHour, 23);
    EXPECT_EQ(time.wSecond, 58);
    EXPECT_EQ(time.wMilliseconds, 250);

    const qint64 vmr = picker.GetVmrTime();
    // Zero is the start of the VMR time scale, midnight on 1 January 1990. The value saved above
    // must then come back unchanged.
    picker.SetVmrTime(0);
    EXPECT_EQ(picker.GetDate(), QDate(1990, 1, 1));
    EXPECT_EQ(picker.GetTime(), QTime(0, 0));
    picker.SetVmrTime(vmr);
    EXPECT_EQ(picker.GetVmrTime(), vmr);
    EXPECT_EQ(changed, nullptr);

    // The sender is the inner field that the user changed, not the moment picker around it.
    QTest::keyClick(picker.TimeP, Qt::Key_Down);
    EXPECT_EQ(changed, picker.TimeP);

    picker.SetDateCaption("Day");
    EXPECT_EQ(picker.DateCaption(), "Day");
    // The two fields must not overlap: the time field starts to the right of the date field's
    // edge.
    EXPECT_GT(picker.TimeP->x(), picker.DateP->x() + picker.DateP->width());
}
