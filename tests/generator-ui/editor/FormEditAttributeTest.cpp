/*
 * Drives the attribute options dialog through its own controls and checks both what it shows and
 * what it stores in the attribute. A test builds an attribute and hands run() an edit; run()
 * queues that edit, then blocks in Execute until the edit presses OK or Cancel. Rows and title are
 * recorded before the edit acts, so expectations about them describe the dialog as it opened.
 * Message boxes are answered by a hook that collects their texts in a list, so none of them waits
 * for a user.
 */
#include "generator-ui/editor/FormEditAttribute.h"
#include "model/measurements/EditableAttribute.h"
#include "platform/MessageBox.h"
#include "tests/generator-ui/editor/EditorSession.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The session is a base class, so it and its input locations exist before the form member is built
// and are destroyed after it.
class FormEditAttributeTest : public testing::Test, protected EditorSession
{
protected:
    FormEditAttributeTest()
    {
        TMessageBox::AnswerHook = [this](const TMessageBox::Request &request) {
            shown << request.text;
            return QMessageBox::Ok;
        };
    }
    // The hook holds this fixture's address and would outlive it. Left set, a later message box
    // would write into a destroyed list.
    ~FormEditAttributeTest() override { TMessageBox::AnswerHook = nullptr; }

    // Runs the dialog; while it shows, the rows it built are described and then edited.
    bool run(TEditableAttribute &attribute, const std::function<void()> &edit)
    {
        // A zero timer fires only once events are processed, which happens inside Execute. The
        // lambda may therefore borrow the locals of this function, which stay alive while Execute
        // blocks.
        QTimer::singleShot(0, &form, [&] {
            rows = describeRow(*form.ScrollBox->widget()).split('|');
            title = form.windowTitle();
            edit();
        });
        return form.Execute(&attribute);
    }
    void setText(TEditControl *control, const QString &text)
    {
        // A failed ASSERT leaves only this helper. The calling edit goes on to its OK or Cancel,
        // so the dialog still ends.
        ASSERT_NE(control, nullptr);
        control->SetText(text);
    }

    TFormEditAttribute form;
    QStringList rows;
    QStringList shown;
    QString title;
};

TEST_F(FormEditAttributeTest, FreeUnitStringTakesTheTypedUnitOnOk)
{
    TStringAttribute site("SITE", "Site", "North", 20, 0);
    site.SetUnits("@V");
    EXPECT_TRUE(run(site, [&] {
        setText(form.CaptionEdit, "Place");
        setText(form.UnitsField, "mA");
        form.VisibleBox->SetChecked(false);
        form.OKBtn->click();
    }));
    EXPECT_EQ(title, "Options for SITE");
    EXPECT_EQ(rows,
        QStringList({"L:Caption", "E:Site", "L:Value", "F11/15:North", "L:Units", "F11/15:V",
            "X:Visible to User=1"}));
    EXPECT_EQ(site.Caption, "Place");
    // The leading @ is taken off for showing and put back on storing: "@V" appears as V, and the
    // typed mA is stored as "@mA".
    EXPECT_EQ(site.Units, "@mA");
    EXPECT_EQ(site.GetActiveUnits(), "mA");
    EXPECT_TRUE(site.UserHidden);
    // The row controls are gone once Execute has returned, so they can be read or set only from
    // within the edit.
    EXPECT_EQ(form.CaptionEdit, nullptr);
}

TEST_F(FormEditAttributeTest, CancelLeavesTheAttributeAsItWas)
{
    TIntegerAttribute count("N", "Count", 4, "", 0);
    // The & marks the active unit. UnitsIndex counts from 1, so min is 2, while the list counts
    // from 0; had item 0 been taken over, the index would be 1.
    count.SetUnits("s,&min");
    EXPECT_FALSE(run(count, [&] {
        setText(form.CaptionEdit, "Other");
        setText(form.ValueField, "9");
        form.UnitsCombo->SetItemIndex(0);
        form.CancelBtn->click();
    }));
    EXPECT_EQ(rows,
        QStringList({"L:Caption", "E:Count", "L:Value", "F7/5:4", "L:Units", "C:min",
            "X:Visible to User=1"}));
    EXPECT_EQ(count.Caption, "Count");
    EXPECT_EQ(count.AsInteger({}), 4);
    EXPECT_EQ(count.UnitsIndex, 2);
}

TEST_F(FormEditAttributeTest, ReferenceHasNoVisibilityAndBecomesVisible)
{
    TReferenceMemLocAttribute reference("R", "Upstream", "Batt", 0);
    // Starts hidden so that the last check proves OK cleared the flag. The rows offer no check box
    // that could have done it.
    reference.UserHidden = true;
    EXPECT_TRUE(run(reference, [&] { form.OKBtn->click(); }));
    EXPECT_EQ(rows, QStringList({"L:Caption", "E:Upstream", "L:Options", "C:"}));
    EXPECT_FALSE(reference.UserHidden);
}

TEST_F(FormEditAttributeTest, OptionsAndCheckedAreStored)
{
    TRadioAttribute range("O", "Range", "Low,High", 0);
    EXPECT_TRUE(run(range, [&] {
        form.OptionRadio->SetItemIndex(1);
        form.OKBtn->click();
    }));
    // The control counts its choices from 0 and OptionsIndex from 1, so item 1 of "Low,High" is
    // stored as 2.
    EXPECT_EQ(range.OptionsIndex, 2);
    EXPECT_EQ(range.Value, "High");

    TBooleanAttribute heated("B", "Heated", false, 0);
    EXPECT_TRUE(run(heated, [&] {
        form.CheckedBox->SetChecked(true);
        form.OKBtn->click();
    }));
    EXPECT_EQ(heated.Value, "True");

    TComboAttribute mode("C", "Mode", "Fast,Slow", 0);
    EXPECT_TRUE(run(mode, [&] {
        form.OptionCombo->SetItemIndex(1);
        form.OKBtn->click();
    }));
    EXPECT_EQ(mode.OptionsIndex, 2);
    EXPECT_EQ(mode.Value, "Slow");
}

TEST_F(FormEditAttributeTest, OptionsWiderThanTheScreenScrollSidewaysUncut)
{
    // One option word makes the list wider than any screen the tests run on.
    TComboAttribute mode("C", "Mode", "Fast," + QString("Averaged").repeated(25), 0);
    QStringList cut;
    bool sideways = false;
    int width = 0;
    EXPECT_FALSE(run(mode, [&] {
        // Measured while the dialog shows, since the rows do not outlast it.
        cut = cutControls(*form.ScrollBox->widget());
        sideways = form.ScrollBox->horizontalScrollBar()->isVisible();
        width = form.width();
        form.CancelBtn->click();
    }));
    EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
    EXPECT_TRUE(sideways);
    EXPECT_LE(width, QGuiApplication::primaryScreen()->availableGeometry().width());
}

TEST_F(FormEditAttributeTest, RenamedResultTakesItsLocationAlongUnique)
{
    // Takes the name first, so that renaming the result to "Batt" meets a clash and has to end in
    // a different, unique name.
    locations.RequestInLoc("Batt");
    TVariableAttribute temp("T", "Temp", "AirT", "", "", 0);
    const int number = locations.NumberOf("AirT");
    EXPECT_TRUE(run(temp, [&] {
        setText(form.ValueField, "Batt");
        form.OKBtn->click();
    }));
    EXPECT_NE(temp.Value, "Batt");
    // The number was read before the rename. Finding the new name under it shows that the same
    // location was renamed, not a second one requested.
    EXPECT_EQ(locations.NameOf(number), temp.Value);
    EXPECT_EQ(locations.NameOf(locations.NumberOf("Batt")), "Batt");
}

TEST_F(FormEditAttributeTest, BadNumberOrUnitKeepsTheDialogOpen)
{
    TFloatAttribute gain("G", "Gain", 1.5, 0);
    gain.SetUnits("@V");
    EXPECT_FALSE(run(gain, [&] {
        setText(form.ValueField, "1 2");
        form.OKBtn->click();
        // Mends the number so that the second OK can only fail on the unit, which holds a comma.
        setText(form.ValueField, "2.5");
        setText(form.UnitsField, "m,V");
        form.OKBtn->click();
        EXPECT_TRUE(form.isVisible());
        form.CancelBtn->click();
    }));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], "Invalid numeric format");
    // At the second OK the number was valid and only the unit was refused, yet 1.5 remains: a
    // refused OK followed by Cancel stores neither field.
    EXPECT_EQ(gain.AsFloat({}), 1.5);
    EXPECT_EQ(gain.Units, "@V");
}

} // namespace
