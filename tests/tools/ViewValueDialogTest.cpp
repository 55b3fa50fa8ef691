// The value editor: incoming values show until the user starts editing, Apply hands the lines
// joined by CR LF to the owner's event, and each closing lets the next Execute open afresh.
#include "tools/status/ViewValueDialog.h"

#include "tests/support/WaitFor.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Opens the editor the way an owner does and records each applied value as "table|field|value", so
// that a test can compare what was handed over, and how often, in one step.
class ViewValueDialogTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so the dialog goes while the parent it was given
    // still exists.
    QWidget parent;
    TViewValueDialog dialog {&parent};
    QStringList applied;

    void SetUp() override
    {
        dialog.OnValueSet
            = [this](QObject *, const QString &table, const QString &field, const QString &value) {
                  applied.append(table + QLatin1Char('|') + field + QLatin1Char('|') + value);
              };
    }
};

TEST_F(ViewValueDialogTest, UpdatesShowUntilTheUserEdits)
{
    // Execute returns with the window open, so the test can act on it directly.
    dialog.Execute("Status", "BattV", &parent, "12.5");
    TFormViewValue *form = dialog.ViewValueForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->GroupBox1->title(), "Status.BattV");
    EXPECT_EQ(form->ValueMemo->toPlainText(), "12.5");
    EXPECT_FALSE(form->ApplyButton->isEnabled());
    dialog.SetDataValue("12.6");
    EXPECT_EQ(form->ValueMemo->toPlainText(), "12.6");

    // The End key changes no text, yet it counts as the start of editing: from here on new values
    // no longer replace what the memo shows.
    QTest::keyClick(form->ValueMemo, Qt::Key_End);
    EXPECT_TRUE(form->Editing());
    EXPECT_TRUE(form->ApplyButton->isEnabled());
    dialog.SetDataValue("12.7");
    EXPECT_EQ(form->ValueMemo->toPlainText(), "12.6");
}

TEST_F(ViewValueDialogTest, ApplyJoinsTheLinesAndClosesTheEditor)
{
    dialog.Execute("Status", "StationName", &parent, "old");
    TFormViewValue *form = dialog.ViewValueForm();
    // The click starts the editing, and that enables Apply; click() on a disabled button does
    // nothing. It goes to the viewport because that is where a text edit gets its mouse events.
    QTest::mouseClick(form->ValueMemo->viewport(), Qt::LeftButton);
    form->ValueMemo->setPlainText("first\nsecond");
    form->ApplyButton->click();
    EXPECT_EQ(applied, QStringList {"Status|StationName|first\r\nsecond"});
    EXPECT_FALSE(form->isVisible());
    // The window is still read after it has closed, so it must not be deleted within the click
    // itself, although the dialog has already let go of it.
    EXPECT_TRUE(form->GroupBox1->title().isEmpty());
    EXPECT_FALSE(dialog.ViewValueForm());

    // The next Execute makes a new window; a value for none goes nowhere.
    dialog.SetDataValue("ignored");
    dialog.Execute("Status", "BattV", &parent, "1");
    ASSERT_TRUE(dialog.ViewValueForm());
    EXPECT_NE(dialog.ViewValueForm(), form);
}

TEST_F(ViewValueDialogTest, CancelAndEscapeApplyNothing)
{
    dialog.Execute("Status", "BattV", &parent, "1");
    // Both ways of closing are tried on the same field; the second Execute also shows that Cancel
    // left the dialog ready to open again.
    dialog.ViewValueForm()->CancelButton->click();
    EXPECT_FALSE(dialog.ViewValueForm());
    dialog.Execute("Status", "BattV", &parent, "1");
    TFormViewValue *form = dialog.ViewValueForm();
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(dialog.ViewValueForm());
    EXPECT_TRUE(applied.isEmpty());
}

} // namespace
