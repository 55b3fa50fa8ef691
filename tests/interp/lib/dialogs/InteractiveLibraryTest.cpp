// Texts asked of the user and items chosen of a list, answered by the test as a user would.
#include "interp/lib/dialogs/InteractiveLibrary.h"
#include "platform/CommonDialogs.h"
#include "tests/interp/DialogAnswers.h"
#include "tests/interp/ScriptTestSupport.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using namespace interp;
using namespace interp::test;

// Builds a MAIN around the statements, with B declared unless the test asks for something else. IT
// is not declared here: tests put it before MAIN as a global, or leave it out to see it created.
std::string mainWithBoolean(
    const std::string &statements, const std::string &declarations = "B : BOOLEAN")
{
    return "PROCEDURE MAIN\nVAR " + declarations + " ENDVAR\n" + statements + "\nENDPROC";
}

// One host serves all runs of a test, so a variable can be looked up after the script has ended
// and two scripts can follow each other in one engine.
class InteractiveLibrary : public testing::Test
{
protected:
    // The hook is static and would outlast the locals its lambda refers to, so it is cleared after
    // each test.
    void TearDown() override { TCommonDialogs::TextAnswerHook = nullptr; }

    TScriptRun run(const std::string &script)
    {
        TScriptRun result = host.RunScript(script);
        EXPECT_EQ(host.engine.RunState(), TBasicInterpreter::Idle);
        return result;
    }

    TScriptHost host;
};

// ANSWER returns whether the user confirmed and leaves the text in the global IT. A cancel must
// leave IT alone.
TEST_F(InteractiveLibrary, AnswerPutsTheTextIntoIt)
{
    const std::string string = "GLOBAL IT : STRING ENDVAR\n";
    // IT starts as before, so an untouched IT can be told from one set to an empty text. The
    // prompt is an expression and must reach the dialog joined together as Name?.
    const std::string ask = "IT := 'before'\nIF ANSWER('Name' + '?') THEN WRITE('yes ') "
                            "ELSE WRITE('no ') ENDIF\n";
    struct TCase
    {
        const char *name;
        // No value stands for a cancel, while an empty QString is a confirmed answer without text.
        // The two must not be mixed up.
        std::optional<QString> answer;
        std::string script;
        const char *output;
    };
    // Script texts have one byte to a character, so U+00E9 arrives as the byte E9. A STRING holds
    // 255 characters, so an answer of 300 is cut to that. An IT of another type keeps its value 5,
    // yet ANSWER still reports yes.
    const TCase cases[] = {
        {"confirmed empty", QString(), string + mainWithBoolean(ask + "WRITE('[', IT, ']')"),
            "yes []"},
        {"confirmed", QString("Ann \u00e9"), string + mainWithBoolean(ask + "WRITE(IT)"),
            "yes Ann \xe9"},
        {"cancelled", std::nullopt, string + mainWithBoolean(ask + "WRITE(IT)"), "no before"},
        {"cut to a STRING", QString(300, 'a'),
            string + mainWithBoolean(ask + "WRITE(length(IT):0)"), "yes 255"},
        {"IT of another type", QString("12"),
            "GLOBAL IT : INTEGER ENDVAR\n"
                + mainWithBoolean(
                    "IT := 5\nIF ANSWER('Name?') THEN WRITE('yes ') ENDIF\nWRITE(IT:0)"),
            "yes 5"},
    };
    for (const TCase &c : cases) {
        QString prompt;
        // Replaced on each turn, since it refers to the current case and prompt.
        TCommonDialogs::TextAnswerHook = [&](const TCommonDialogs::TextRequest &request) {
            EXPECT_EQ(request.caption, "Answer");
            EXPECT_TRUE(request.text.isEmpty());
            prompt = request.prompt;
            return c.answer;
        };
        const TScriptRun result = run(c.script);
        EXPECT_EQ(result.output, c.output) << c.name << ": " << result.errorText;
        // prompt starts empty, so this also proves that the user was asked at all.
        EXPECT_EQ(prompt, "Name?") << c.name;
    }
}

// The script declares no IT. ANSWER creates it, and it can still be read from the engine once the
// run is over.
TEST_F(InteractiveLibrary, AnswerWithoutAUserCreatesIt)
{
    TCommonDialogs::TextAnswerHook
        = [](const TCommonDialogs::TextRequest &) { return QString("made"); };
    const TScriptRun result = run(mainWithBoolean("IF ANSWER('Name?') THEN WRITE('yes') ENDIF"));
    EXPECT_EQ(result.output, "yes") << result.errorText;
    std::string it;
    ASSERT_TRUE(host.engine.GetVariableText("it", it, 255));
    EXPECT_EQ(it, "made");
    // The prompt has to be a string: a number is error 18.
    EXPECT_EQ(run(mainWithBoolean("B := ANSWER(12)")).error, 18);
}

// CHOOSE returns the row, counted from 0, and leaves a text in IT. The test looks at the list as
// it opened before it acts on it.
TEST_F(InteractiveLibrary, ChooseOffersItsItemsWithTheDefaultSelected)
{
    struct TCase
    {
        const char *name;
        const char *call;
        int selectedOnOpen;
        // The row the user selects before OK (-2 to cancel, -1 to leave it).
        int select;
        const char *output;
    };
    // The default matches an item without regard to case, and IT takes the item's own spelling: B
    // gives b. OK with nothing selected returns -1 and puts the default x into IT, whereas Cancel
    // also returns -1 but leaves IT at before. So IT, not the number, tells the two apart.
    const TCase cases[] = {
        {"default selected", "CHOOSE('Pick', 'b', 'a', 'b', 'c')", 1, -1, "1 b"},
        {"default without regard to case", "CHOOSE('Pick', 'B', 'a', 'b')", 1, -1, "1 b"},
        {"no item is the default", "CHOOSE('Pick', 'x', 'a', 'b')", -1, -1, "-1 x"},
        {"another item chosen", "CHOOSE('Pick', 'x', 'a', 'b')", -1, 0, "0 a"},
        {"cancelled", "CHOOSE('Pick', 'b', 'a', 'b')", 1, -2, "-1 before"},
    };
    for (const TCase &c : cases) {
        QStringList shown;
        // No case expects -3, so a dialog that did not open cannot pass the check.
        int selectedOnOpen = -3;
        QString message;
        TDialogAnswers answers({[&](QDialog &dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Choose");
            auto *list = dialog.findChild<QListWidget *>();
            ASSERT_NE(list, nullptr);
            for (int row = 0; row < list->count(); ++row)
                shown << list->item(row)->text();
            // A list can have a current row that is not selected, so the selection is asked first.
            selectedOnOpen = list->selectedItems().isEmpty() ? -1 : list->currentRow();
            message = dialog.findChild<QLabel *>()->text();
            // Both negative values skip this; they differ only in the button pressed below.
            if (c.select >= 0)
                list->setCurrentRow(c.select);
            press(dialog, c.select == -2 ? "Cancel" : "OK");
        }});
        // IT is written after the call within the same statement, so it shows what CHOOSE left
        // there.
        const TScriptRun result = run("GLOBAL IT : STRING ENDVAR\n"
            + mainWithBoolean(
                "IT := 'before'\nWRITE(" + std::string(c.call) + ":0, ' ', IT)", "X : INTEGER"));
        EXPECT_EQ(result.output, c.output) << c.name << ": " << result.errorText;
        EXPECT_EQ(selectedOnOpen, c.selectedOnOpen) << c.name;
        EXPECT_EQ(message, "Pick") << c.name;
        EXPECT_EQ(shown.first(), "a") << c.name;
        EXPECT_EQ(answers.Left(), 0) << c.name;
    }
}

// Missing commas are error 22 and an item that is no string is 18. No answers are prepared, and
// the count at the end must show that no dialog asked for one.
TEST_F(InteractiveLibrary, ChooseArgumentErrorsShowNothing)
{
    TDialogAnswers answers({});
    EXPECT_EQ(run(mainWithBoolean("WRITE(CHOOSE('Pick' 'b', 'a'):0)")).error, 22);
    EXPECT_EQ(run(mainWithBoolean("WRITE(CHOOSE('Pick', 'b' 'a'):0)")).error, 22);
    EXPECT_EQ(run(mainWithBoolean("WRITE(CHOOSE('Pick', 'b', 3):0)")).error, 18);
    EXPECT_EQ(run(mainWithBoolean("WRITE(CHOOSEOPTION('Pick' 'b'):0)")).error, 22);
    EXPECT_EQ(answers.Unanswered(), 0);
}

// CHOOSEOPTION takes its items from a box filled by other calls, not from its own arguments.
TEST_F(InteractiveLibrary, ChooseOptionUsesThePersistentItems)
{
    QStringList shown;
    // Serves both dialogs, so it empties shown first; otherwise items of the first would count for
    // the second. It presses OK without touching the selection.
    const auto look = [&](QDialog &dialog) {
        auto *list = dialog.findChild<QListWidget *>();
        shown.clear();
        for (int row = 0; row < list->count(); ++row)
            shown << list->item(row)->text();
        press(dialog, "OK");
    };
    TDialogAnswers answers({look, look});
    // The box outlives engines and tests, so the script clears it before relying on it being
    // empty. With no items the result is -1 and IT gets the default.
    TScriptRun result = run("GLOBAL IT : STRING ENDVAR\n"
        + mainWithBoolean(
            "clearChooseBox\nWRITE(CHOOSEOPTION('Pick', 'dflt'):0, ' ', IT)", "X : INTEGER"));
    EXPECT_EQ(result.output, "-1 dflt") << result.errorText;
    EXPECT_TRUE(shown.isEmpty());

    // The items stay from one run to the next.
    run(mainWithBoolean("addChooseItem('one')\naddChooseItem('two')"));
    // TWO finds the item two in row 1, and IT takes the item's spelling.
    result = run("GLOBAL IT : STRING ENDVAR\n"
        + mainWithBoolean("WRITE(CHOOSEOPTION('Pick', 'TWO'):0, ' ', IT)", "X : INTEGER"));
    EXPECT_EQ(result.output, "1 two") << result.errorText;
    EXPECT_EQ(shown, QStringList({"one", "two"}));
}

// The items belong to the library as a whole and not to an engine: whichever host adds an item, it
// goes to the same list.
TEST_F(InteractiveLibrary, EnginesShareTheChoiceBoxTheLatestOneStarted)
{
    host.RunScript(mainWithBoolean("addChooseItem('first engine')"));
    EXPECT_EQ(TInteractiveLibrary::ChooseItems(), QStringList({"first engine"}));
    {
        TScriptHost later;
        // Starting a second engine empties the box, so the item of the first engine is gone.
        EXPECT_TRUE(TInteractiveLibrary::ChooseItems().isEmpty());
        later.RunScript(mainWithBoolean("addChooseItem('later engine')"));
        // The older engine adds to the list as the later one left it, so its item comes second.
        host.RunScript(mainWithBoolean("addChooseItem('first again')"));
        EXPECT_EQ(TInteractiveLibrary::ChooseItems(), QStringList({"later engine", "first again"}));
    }
    // The engine that started the box is gone; the box stays for the others.
    TDialogAnswers answers({[](QDialog &dialog) {
        dialog.findChild<QListWidget *>()->setCurrentRow(1);
        press(dialog, "OK");
    }});
    // The empty default matches neither item, so the row chosen in the dialog decides: row 1 holds
    // the item that this host added.
    const TScriptRun result = run("GLOBAL IT : STRING ENDVAR\n"
        + mainWithBoolean("WRITE(CHOOSEOPTION('Pick', ''):0, ' ', IT)", "X : INTEGER"));
    EXPECT_EQ(result.output, "1 first again") << result.errorText;
}

} // namespace
