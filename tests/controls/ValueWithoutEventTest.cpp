/*
 * Checks helpers that change a control's state without running its signals or OnChange handlers,
 * and helpers that move the keyboard focus. The first two tests let all connected controls share
 * one counter, make their changes and expect it to be zero. A real key press afterwards must raise
 * it to one, which proves that the handlers were only held back and not lost.
 */
#include "controls/ValueWithoutEvent.h"

#include "controls/VmrBaudRatePicker.h"
#include "controls/VmrDateTimePicker.h"
#include "controls/VmrIntervalPicker.h"
#include "controls/VmrNumberEdit.h"
#include "tests/support/WaitFor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace ValueWithoutEvent;

TEST(ValueWithoutEvent, StandardWidgetsChangeWithoutSignals)
{
    int emitted = 0;
    const auto count = [&] { ++emitted; };
    QLineEdit edit;
    QObject::connect(&edit, &QLineEdit::textChanged, count);
    QCheckBox check;
    QObject::connect(&check, &QCheckBox::toggled, count);
    QAction action;
    action.setCheckable(true);
    QObject::connect(&action, &QAction::toggled, count);
    QComboBox combo;
    // Filled before the connection is made, because adding items to an empty combo box selects the
    // first one and emits currentIndexChanged.
    combo.addItems({"a", "b"});
    QObject::connect(&combo, &QComboBox::currentIndexChanged, count);
    QSpinBox spin;
    QObject::connect(&spin, &QSpinBox::valueChanged, count);
    QListWidget list;

    setText(&edit, "x");
    setChecked(&check, true);
    setChecked(&action, true);
    setItemIndex(&combo, 1);
    // The spin box holds whole numbers, so 2.5 has to be rounded up to 3 and not cut to 2.
    setValue(&spin, 2.5);
    // Each line of the text becomes a row of its own, which gives the two rows counted below.
    setText(&list, "one\ntwo");
    setItemIndex(&list, 1);
    EXPECT_EQ(emitted, 0);
    EXPECT_EQ(edit.text(), "x");
    EXPECT_TRUE(check.isChecked());
    EXPECT_TRUE(action.isChecked());
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(spin.value(), 3);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.currentRow(), 1);

    QTest::keyClicks(&edit, "y");
    EXPECT_EQ(emitted, 1);

    QTabBar tabs;
    tabs.addTab("a");
    tabs.addTab("b");
    setItemIndex(&tabs, 1);
    // No tab is labelled "z", so the selection falls back from index 1 to the first tab.
    setText(&tabs, "z");
    EXPECT_EQ(tabs.currentIndex(), 0);
}

TEST(ValueWithoutEvent, OurControlsKeepTheirHandlers)
{
    int events = 0;
    const auto count = [&](QObject *) { ++events; };
    TVmrNumberEdit number;
    number.OnChange = count;
    TVmrIntervalPicker interval;
    interval.OnChange = count;
    TVmrBaudRatePicker baud;
    baud.OnChange = count;
    TVmrMomentPicker moment;
    moment.OnChange = count;

    // The text and the number are two views of one value: "12" is read back as 12, and 13 set as a
    // number is read back as "13".
    setText(&number, "12");
    EXPECT_EQ(number.Value(), 12);
    setValue(&number, 13);
    EXPECT_EQ(number.getText(), "13");
    setInterval(&interval, 5000);
    EXPECT_EQ(interval.getInterval(), 5000);
    setBaudRate(&baud, 9600);
    EXPECT_EQ(baud.GetBaudRate(), 9600);
    setDate(&moment, QDate(2021, 3, 4));
    setTime(&moment, QTime(5, 6, 7));
    EXPECT_EQ(moment.GetDate(), QDate(2021, 3, 4));
    EXPECT_EQ(moment.GetTime(), QTime(5, 6, 7));
    setVmrTime(&moment, 0);
    EXPECT_EQ(moment.GetVmrTime(), 0);
    EXPECT_EQ(events, 0);

    // An invalid date makes the setter throw. The handler has to be in place again even then, or
    // one bad value would leave the control silent from that point on.
    EXPECT_THROW(setDate(&moment, QDate()), std::exception);
    ASSERT_TRUE(moment.OnChange);
    QTest::keyClicks(&number, "4");
    EXPECT_EQ(events, 1);
}

TEST(ValueWithoutEvent, FocusGoesOnlyToShowingEnabledControls)
{
    QWidget window;
    auto *group = new QGroupBox(&window);
    auto *lower = new QLineEdit(group);
    auto *upper = new QLineEdit(group);
    // Lies above the other two but is hidden, so the search for the highest control must pass over
    // it and take the one at y = 20. The lower edit is created first, so creation order would give
    // the wrong answer.
    auto *hiddenTop = new QLineEdit(group);
    lower->move(10, 50);
    upper->move(10, 20);
    hiddenTop->move(10, 0);
    hiddenTop->hide();
    window.show();
    // A widget reports hasFocus only while its window is active, so the test has to wait for that.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(waitFor([&] { return window.isActiveWindow(); }));

    EXPECT_TRUE(SetFocusToHighestControl(group));
    EXPECT_TRUE(upper->hasFocus());
    EXPECT_TRUE(setFocusToControl(lower));
    EXPECT_TRUE(lower->hasFocus());

    // Only the group is disabled and later hidden; its children count as disabled or hidden with
    // it and must refuse the focus.
    group->setEnabled(false);
    EXPECT_FALSE(setFocusToControl(upper));
    group->setEnabled(true);
    group->hide();
    EXPECT_FALSE(setFocusToControl(upper));
    EXPECT_FALSE(setFocusToControl(hiddenTop));
    QGroupBox empty;
    EXPECT_FALSE(SetFocusToHighestControl(&empty));
}
