// The data-event and table-options dialogs of the outputs page's advanced settings, answered
// offscreen.
#include "generator-ui/outputs/DataEvent.h"
#include "generator-ui/shell/OvcSimpleFieldX.h"
#include "model/devices/Datalogger.h"
#include "tests/generator-ui/editor/EditorSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

std::unique_ptr<TDatalogger> loggerWithFlags(int count, int used = 0)
{
    auto logger = std::make_unique<TDatalogger>();
    for (int number = 1; number <= count; ++number) {
        logger->Flags.push_back(std::make_unique<TFlag>(number));
        logger->Flags.back()->SetUsed(number <= used);
    }
    return logger;
}

// Runs the dialog's work once it shows, then presses OK or Cancel.
template<class Dialog> void answer(Dialog &dialog, const std::function<void()> &work, bool ok)
{
    QTimer::singleShot(0, &dialog, [&dialog, work, ok] {
        work();
        (ok ? dialog.OKBtn : dialog.CancelBtn)->click();
    });
}

// A datalogger lives within a generator session.
class DataEventDialogs : public testing::Test
{
protected:
    EditorSession session;
};

} // namespace

TEST_F(DataEventDialogs, ANewTablesEventShowsItsDefaultsAndOkWritesWhatIsShown)
{
    const auto logger = loggerWithFlags(2);
    TDataEvent dialog({"Temp", "Batt"}, *logger);
    QString description = QStringLiteral("0,?,=,0,?,=,0,0,0");
    QString total;
    bool stopEnabled = true;
    answer(
        dialog,
        [&] {
            total = dialog.lblTotal->text();
            stopEnabled = dialog.StopMeasurementField->isEnabled();
        },
        true);
    ASSERT_TRUE(dialog.Execute(description, 255));
    EXPECT_EQ(total, "Total Records Stored = 1");
    EXPECT_FALSE(stopEnabled);
    // "?" matches no measurement: the first one is written.
    EXPECT_EQ(description, "0,Temp,=,0,Temp,=,0,0,0");
}

TEST_F(DataEventDialogs, AFlagTriggerOffersHighAndLowAndTheStopTriggerCountsOnwards)
{
    const auto logger = loggerWithFlags(2);
    TDataEvent dialog({"Temp"}, *logger);
    QString description = QStringLiteral("10,Flag 2,low,7,Temp,<,3,20,1");
    QStringList conditions;
    bool valueEnabled = true;
    QString total;
    QString feedBack;
    answer(
        dialog,
        [&] {
            for (int i = 0; i < dialog.TriggerConditionField->count(); ++i)
                conditions << dialog.TriggerConditionField->itemText(i);
            valueEnabled = dialog.TriggerValue->isEnabled();
            total = dialog.lblTotal->text();
            feedBack = dialog.FeedBack->text();
        },
        true);
    ASSERT_TRUE(dialog.Execute(description, 255));
    EXPECT_EQ(conditions, QStringList({"high", "low"}));
    EXPECT_FALSE(valueEnabled);
    EXPECT_EQ(total, "Total Records Stored = 32+");
    EXPECT_EQ(feedBack, "(10 before + 1 trigger + ? between triggers + 1 stop trigger + 20 after)");
    // The value is written even though a flag gives it no meaning.
    EXPECT_EQ(description, "10,Flag 2,low,7,Temp,<,3,20,1");

    QString kept = description;
    answer(
        dialog, [&] { dialog.Before->setText(QStringLiteral("99")); }, false);
    EXPECT_FALSE(dialog.Execute(kept, 255));
    EXPECT_EQ(kept, description);
    // Each step of the text is cut to the room given.
    answer(
        dialog, [] {}, true);
    ASSERT_TRUE(dialog.Execute(kept, 12));
    EXPECT_EQ(kept, "10,Flag 2,lo");
}

TEST_F(DataEventDialogs, EmptyFieldsAreWrittenSoThatTheFieldsAfterThemKeepTheirPlaces)
{
    // No measurements and no flags: both lists are empty.
    const auto logger = loggerWithFlags(0);
    TDataEvent dialog({}, *logger);
    QString description = QStringLiteral("5,?,=,1,?,=,2,6,0");
    answer(
        dialog,
        [&] {
            for (TOvcSimpleFieldX *field :
                {dialog.Before, dialog.TriggerValue, dialog.StopValue, dialog.After})
                field->clear();
        },
        true);
    ASSERT_TRUE(dialog.Execute(description, 255));
    EXPECT_EQ(description, "0,?,=,0,?,=,0,0,0");
}

TEST_F(DataEventDialogs, ChoicesComeBackAsTheNumbersOfTheFlagsChosen)
{
    const struct
    {
        int flags;
        int used;
        int behaviour, fileMark, setFlag;
        bool checkBoth;
        int expectBehaviour, expectFileMark, expectSetFlag;
        int listed;
    } cases[] = {
        {4, 1, 1, 2, 0, false, 1, 2, 0, 3},
        // Flag 4 is the third free flag, yet it stays flag 4.
        {4, 1, 1, 4, 0, false, 1, 4, 0, 3},
        // The first free flag is flag 2.
        {4, 1, -1, 0, 0, true, -1, 2, 2, 3},
        // A chosen flag counted as used stays on offer and chosen.
        {4, 2, 0, 2, 0, false, 0, 2, 0, 3},
        // Every flag used: the lists are empty and a checked box stores 0.
        {3, 3, 0, 0, 0, true, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const auto logger = loggerWithFlags(c.flags, c.used);
        TTableOptions dialog(*logger);
        int behaviour = c.behaviour, fileMark = c.fileMark, setFlag = c.setFlag;
        int listed = -1;
        answer(
            dialog,
            [&] {
                listed = dialog.StoreFilemarkCombo->count();
                if (c.checkBoth) {
                    dialog.StoreFilemarkCheckBox->setChecked(true);
                    dialog.SetCheckBox->setChecked(true);
                }
            },
            true);
        ASSERT_TRUE(dialog.Execute(behaviour, fileMark, setFlag));
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(behaviour, c.expectBehaviour);
        EXPECT_EQ(fileMark, c.expectFileMark);
        EXPECT_EQ(setFlag, c.expectSetFlag);
    }
    const auto logger = loggerWithFlags(2);
    TTableOptions dialog(*logger);
    int behaviour = 1, fileMark = 1, setFlag = 2;
    answer(
        dialog, [&] { dialog.TableBehaviorCombo->setCurrentIndex(0); }, false);
    EXPECT_FALSE(dialog.Execute(behaviour, fileMark, setFlag));
    EXPECT_EQ(std::tie(behaviour, fileMark, setFlag), std::make_tuple(1, 1, 2));
}
