// The datalogger buttons of a row: radio behaviour, and a second click within the double-click
// time reported once as a double click.
#include "tools/LgrBtn.h"

#include "tests/support/WaitFor.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QStyleHints>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Puts two buttons in one tool bar and records their signals in order, so a test can tell a single
// click from a double one and see which button reported it.
class LgrBtnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The interval belongs to the application, not to a button, so the tests that change it
        // have to give it back.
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
    // Declared before the buttons and so destroyed after them: they leave the bar on their own,
    // and the bar does not try to delete members of this class.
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
    // A full minute, so even a slow machine cannot split a pair.
    setDoubleClickTime(60000);
    first.click();
    first.click();
    EXPECT_EQ(clicks, (QList<TLgrBtn *> {&first, &first}));
    EXPECT_EQ(doubles, QList<TLgrBtn *> {&first});

    // The second click used up the pair, so this one starts a new pair and does not form one with
    // its predecessor.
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

// The button is deleted inside its own click signal, so the button's code must not touch its
// members after that. There is no value to compare; reaching the end is the result.
TEST_F(LgrBtnTest, AClickHandlerMayFreeTheButton)
{
    auto *button = new TLgrBtn(&bar);
    QObject::connect(button, &TLgrBtn::OnClick, [](TLgrBtn *b) { delete b; });
    button->click();
    SUCCEED();
}

// A caption too wide for the button goes on a second line after its last joint that lets the first
// line fit; only what two lines cannot hold is cut, with an ellipsis.
TEST_F(LgrBtnTest, ALongCaptionTakesASecondLineBeforeItIsCut)
{
    QFont font = first.font();
    font.setPixelSize(16);
    first.setFont(font);
    first.resize(90, 70);
    const QFontMetrics metrics(font);
    // Makes sure that the caption really is too wide in the font at hand; otherwise the two-line
    // case would prove nothing.
    ASSERT_GT(metrics.horizontalAdvance(QStringLiteral("QL7XTD_Pump")), 90);
    const QString ellipsis(QChar(0x2026));
    // "QL7XTD_Pump" breaks after its underscore. "Field_" with 194 letters breaks there too, but
    // its second line is still too long and is cut. 200 letters without a joint stay on one line
    // and are cut.
    const struct
    {
        QString name;
        QString first; // the first line when there are two
        bool cut;
    } captions[] = {
        {QStringLiteral("QL5_Weir"), QString(), false},
        {QStringLiteral("QL7XTD_Pump"), QStringLiteral("QL7XTD_"), false},
        {QStringLiteral("Two words"), QString(), false},
        {QStringLiteral("Field_") + QString(194, QLatin1Char('W')), QStringLiteral("Field_"), true},
        {QString(200, QLatin1Char('W')), QString(), true},
    };
    for (const auto &caption : captions) {
        first.setText(caption.name);
        const QString shown = first.shownCaption();
        const QStringList lines = shown.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), caption.first.isEmpty() ? 1 : 2) << shown.toStdString();
        if (!caption.first.isEmpty()) {
            EXPECT_EQ(lines.first(), caption.first);
        }
        EXPECT_EQ(shown.endsWith(ellipsis), caption.cut) << shown.toStdString();
        // Taking out the line break must give back the name exactly: the break neither replaces
        // nor drops a character.
        if (!caption.cut) {
            EXPECT_EQ(QString(shown).remove(QLatin1Char('\n')), caption.name);
        }
        for (const QString &line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), 90) << line.toStdString();
    }
}
