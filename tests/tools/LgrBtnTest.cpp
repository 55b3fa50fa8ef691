// The datalogger buttons of a row: radio behaviour, and a second click within the double-click
// time reported once as a double click.
#include "tools/LgrBtn.h"

#include "tests/support/WaitFor.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

class LgrBtnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedInterval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        for (TLgrBtn *button : {&first, &second}) {
            bar.addWidget(button);
            QObject::connect(button, &TLgrBtn::OnClick, [this](TLgrBtn *b) { clicks << b; });
            QObject::connect(button, &TLgrBtn::OnDblClick, [this](TLgrBtn *b) { doubles << b; });
        }
    }
    void TearDown() override
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(savedInterval);
    }

    static void setDoubleClickTime(int ms)
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(ms);
    }

    int savedInterval = 0;
    QToolBar bar;
    TLgrBtn first;
    TLgrBtn second;
    QList<TLgrBtn *> clicks;
    QList<TLgrBtn *> doubles;
};

} // namespace

TEST_F(LgrBtnTest, TheButtonsOfARowAreRadioButtonsThatNeverAllGoUp)
{
    first.click();
    EXPECT_TRUE(first.isChecked());
    second.click();
    EXPECT_TRUE(second.isChecked());
    EXPECT_FALSE(first.isChecked());
    second.click();
    EXPECT_TRUE(second.isChecked()) << "a button that is down stays down";
}

TEST_F(LgrBtnTest, QuickClicksGiveOneDoubleClickPerPair)
{
    setDoubleClickTime(60000);
    first.click();
    first.click();
    EXPECT_EQ(clicks, (QList<TLgrBtn *> {&first, &first}));
    EXPECT_EQ(doubles, QList<TLgrBtn *> {&first});

    first.click();
    EXPECT_EQ(doubles.size(), 1) << "a third click arms the button again";
    first.click();
    EXPECT_EQ(doubles.size(), 2);
}

TEST_F(LgrBtnTest, ClicksFurtherApartThanTheDoubleClickTimeAreSingle)
{
    setDoubleClickTime(30);
    first.click();
    runEventsFor(150);
    first.click();
    EXPECT_EQ(clicks.size(), 2);
    EXPECT_TRUE(doubles.isEmpty());
}

TEST_F(LgrBtnTest, AClickHandlerMayFreeTheButton)
{
    auto *button = new TLgrBtn(&bar);
    QObject::connect(button, &TLgrBtn::OnClick, [](TLgrBtn *b) { delete b; });
    button->click();
    SUCCEED();
}
