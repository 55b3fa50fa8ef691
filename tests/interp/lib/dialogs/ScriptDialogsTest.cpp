// Dialogs that scripts build and show, answered by the test as a user would.
#include "interp/lib/dialogs/ScriptForm.h"
#include "tests/interp/DialogAnswers.h"
#include "tests/interp/ScriptTestSupport.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace interp;
using namespace interp::test;

// The control a script numbers n on the dialog it shows.
template<class Control> Control *control(QDialog &dialog, int n)
{
    // Script numbers start at 1 and control ids at 103, hence the 102. The dynamic_cast gives
    // nullptr both when there is no such control and when it is of another kind, which lets tests
    // check that a control was replaced. The static_cast relies on the dialog being a THTRPForm,
    // so this must not be given a dialog of another type.
    return dynamic_cast<Control *>(static_cast<THTRPForm &>(dialog).FindControl(uint16_t(n + 102)));
}

// The host lives as long as the test, so routines can be registered before a run and variables
// read after it.
class ScriptDialogs : public testing::Test
{
protected:
    TScriptRun run(const std::string &script)
    {
        TScriptRun result = host.RunScript(script);
        EXPECT_EQ(host.engine.RunState(), TBasicInterpreter::Idle);
        return result;
    }
    // Reads a variable after the run; one that does not exist fails the test and is named in the
    // message.
    std::string variable(const char *name)
    {
        std::string text;
        EXPECT_TRUE(host.engine.GetVariableText(name, text, 255)) << name;
        return text;
    }

    TScriptHost host;
};

// Each ADD call returns the number of its control, so a correct run begins with 12345. The
// variables differ on purpose: three globals of different types, SMALL as a BYTE local to MAIN,
// and FRESH, which is declared nowhere. The last lines write the values after the dialog, so the
// output shows whether they were taken over.
const std::string settingsScript = R"(GLOBAL NAME : STRING COUNT : INTEGER FLAG : BOOLEAN ENDVAR
PROCEDURE MAIN
VAR SMALL : BYTE ENDVAR
NAME := 'Ann'
COUNT := 3
FLAG := TRUE
SMALL := 1
CREATEFORM('S', 'Settings', 100, 100, 300, 200, '')
WRITE(ADDEDITBOX('S', 'NAME', 'NAME', 10, 10, 120, 22):0)
WRITE(ADDEDITBOX('S', 'COUNT', 'COUNT', 10, 40, 120, 22):0)
WRITE(ADDCHECKBOX('S', 'FLAG', 'FLAG', 'Flag', 10, 70, 120, 22):0)
WRITE(ADDEDITBOX('S', '', 'FRESH', 10, 100, 120, 22):0)
WRITE(ADDEDITBOX('S', 'SMALL', 'SMALL', 10, 130, 120, 22):0)
IF FORMDIALOG('S') THEN WRITE(' ok') ELSE WRITE(' cancel') ENDIF
WRITE(' ', NAME, ' ', COUNT:0, ' ', SMALL:0, ' ')
IF FLAG THEN WRITE('on') ELSE WRITE('off') ENDIF
ENDPROC)";

// Values go from the variables into the controls when the dialog opens, and back into the
// variables on OK.
TEST_F(ScriptDialogs, OkGivesTheValuesEnteredToTheVariables)
{
    TDialogAnswers answers({[](QDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Settings");
        EXPECT_EQ(control<THTRPEdit>(dialog, 1)->text(), "Ann");
        EXPECT_EQ(control<THTRPEdit>(dialog, 2)->text(), "3");
        EXPECT_TRUE(control<THTRPCheckBox>(dialog, 3)->isChecked());
        EXPECT_EQ(control<THTRPEdit>(dialog, 4)->text(), "");
        control<THTRPEdit>(dialog, 1)->setText("Bob");
        control<THTRPEdit>(dialog, 2)->setText("12");
        control<THTRPCheckBox>(dialog, 3)->setChecked(false);
        control<THTRPEdit>(dialog, 4)->setText("new");
        // 258 does not fit a BYTE. It is stored modulo 256, so the script writes 2.
        control<THTRPEdit>(dialog, 5)->setText("258");
        press(dialog, "OK");
    }});
    const TScriptRun result = run(settingsScript);
    EXPECT_EQ(result.output, "12345 ok Bob 12 2 off") << result.errorText;
    // OK created the undeclared variable and gave it the text entered.
    EXPECT_EQ(variable("FRESH"), "new");
}

// The name is changed in the dialog first, so the test shows that Cancel drops an edit and not
// merely that nothing had changed.
TEST_F(ScriptDialogs, CancelLeavesTheVariables)
{
    TDialogAnswers answers({[](QDialog &dialog) {
        control<THTRPEdit>(dialog, 1)->setText("Bob");
        press(dialog, "Cancel");
    }});
    const TScriptRun result = run(settingsScript);
    EXPECT_EQ(result.output, "12345 cancel Ann 3 1 on") << result.errorText;
    std::string fresh;
    // FRESH would have been created by OK; after Cancel it must not exist.
    EXPECT_FALSE(host.engine.GetVariableText("FRESH", fresh, 255));
}

// A second CREATEFORM with the same name starts counting at 1 again but keeps the controls already
// there. A new control takes the place of the old one with its number.
TEST_F(ScriptDialogs, AScreenDefinedAgainNumbersItsControlsAfresh)
{
    TDialogAnswers answers({[](QDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Again");
        // The static text replaced the edit box; the check box and button stay.
        EXPECT_EQ(control<THTRPEdit>(dialog, 1), nullptr);
        // The script gives 40 letters and the label holds 30 of them.
        EXPECT_EQ(control<THTRPStatic>(dialog, 1)->text(), QString(30, 'L'));
        EXPECT_EQ(control<THTRPCheckBox>(dialog, 2)->text(), "Check");
        EXPECT_EQ(control<THTRPBitBtn>(dialog, 3)->text(), "Push");
        // Position and size arrive in the order left, top, width, height.
        EXPECT_EQ(control<THTRPBitBtn>(dialog, 3)->geometry(), QRect(5, 40, 70, 24));
        press(dialog, "OK");
    }});
    const TScriptRun result = run("PROCEDURE MAIN\nVAR B : BOOLEAN ENDVAR\n"
                                  "CREATEFORM('S', 'Settings', 100, 100, 300, 200, '')\n"
                                  "WRITE(ADDEDITBOX('S', 'A', 'A', 0, 0, 10, 10):0, "
                                  "ADDCHECKBOX('S', 'B', 'B', 'Check', 0, 20, 60, 20):0, "
                                  "ADDPUSHBUTTON('S', '', 'Push', 5, 40, 70, 24):0)\n"
                                  "CREATEFORM('S', 'Again', 100, 100, 300, 200)\n"
                                  "WRITE(ADDSTATIC('S', '"
        + std::string(40, 'L') + "', 0, 0, 200, 20):0)\nB := FORMDIALOG('S')\nENDPROC");
    // 123 comes from the first three controls and the last 1 from the label added after the screen
    // was defined again.
    EXPECT_EQ(result.output, "1231") << result.errorText;
    EXPECT_EQ(answers.Left(), 0);
}

// A faulty call must end the script before a dialog appears.
TEST_F(ScriptDialogs, ArgumentErrorsAddAndShowNothing)
{
    const std::string screen = "CREATEFORM('S', 'Settings', 100, 100, 300, 200, '')\n";
    struct TCase
    {
        const char *name;
        std::string statements;
        // The engine's number of the error, or 0 for the library's own.
        int error;
        // Looked for anywhere in the message. An empty text is found in every message, so those
        // cases rest on the number.
        const char *errorText;
    };
    // The kind of error depends on where the comma is missing: after the screen name the library
    // reports it in words, further on the engine does so with number 22. A text in place of a
    // coordinate is 13, and a number in place of a caption is 18.
    const TCase cases[] = {
        {"undefined screen shown", "B := FORMDIALOG('T')", 0, "Screen Specified Not Found."},
        {"control on an undefined screen", "W := ADDEDITBOX('T', 'A', 'A', 1, 2, 3, 4)", 0,
            "Screen Specified Not Found."},
        {"button without comma", screen + "W := ADDPUSHBUTTON('S' 'R', 'C', 1, 2, 3, 4)", 0,
            "Comma expected"},
        {"static without comma", screen + "W := ADDSTATIC('S' 'x', 1, 2, 3, 4)", 0,
            "Comma expected"},
        {"edit box without comma", screen + "W := ADDEDITBOX('S', 'A' 'A', 1, 2, 3, 4)", 22, ","},
        {"rectangle without comma", screen + "W := ADDSTATIC('S', 'x', 1, 2 3, 4)", 22, ","},
        {"rectangle not a number", "CREATEFORM('S', 'c', 1, 2, 'x', 4)", 13, ""},
        {"caption not a text", "CREATEFORM('S', 5, 1, 2, 3, 4)", 18, ""},
    };
    for (const TCase &c : cases) {
        TDialogAnswers answers({});
        // A host of its own for each case, so a screen S defined by one script cannot serve the
        // next.
        TScriptHost fresh;
        const TScriptRun result = fresh.RunScript(
            "PROCEDURE MAIN\nVAR B : BOOLEAN W : WORD ENDVAR\n" + c.statements + "\nENDPROC");
        // The library's own errors are checked by text alone, so their number is left open.
        if (c.error != 0) {
            EXPECT_EQ(result.error, c.error) << c.name << ": " << result.errorText;
        }
        EXPECT_NE(result.errorText.find(c.errorText), std::string::npos)
            << c.name << ": " << result.errorText;
        // With no answers prepared, a dialog that opened would be counted here.
        EXPECT_EQ(answers.Unanswered(), 0) << c.name;
    }
}

// A form and its controls can name script routines. Here one runs when the dialog is shown, one
// when the button is pressed and one when a text changes, and each acts on controls by number.
TEST_F(ScriptDialogs, RoutinesOfTheDialogActOnItsControls)
{
    bool hiddenBeforeShown = false;
    bool disabledBeforeShown = false;
    TDialogAnswers answers({[&](QDialog &dialog) {
        // SHOWN has already run when the answer gets the dialog. isHidden tells whether the
        // control itself was hidden, whatever the state of the window around it.
        hiddenBeforeShown = control<THTRPEdit>(dialog, 1)->isHidden();
        disabledBeforeShown = !control<THTRPEdit>(dialog, 2)->isEnabled();
        control<THTRPEdit>(dialog, 2)->setText("typed");
        // PUSHED writes what it finds before it changes anything, so the output holds the old
        // state and the checks below see the new one.
        press(dialog, "Push");
        EXPECT_FALSE(control<THTRPEdit>(dialog, 1)->isHidden());
        EXPECT_TRUE(control<THTRPEdit>(dialog, 2)->isEnabled());
        EXPECT_EQ(control<THTRPEdit>(dialog, 2)->text(), "changed");
        EXPECT_TRUE(control<THTRPCheckBox>(dialog, 3)->isChecked());
        EXPECT_EQ(control<THTRPStatic>(dialog, 4)->text(), "label changed");
        // An edit box's routine runs on a change of its text, but not for its own change.
        control<THTRPEdit>(dialog, 6)->setText("ab");
        // CHANGED sets the text to normal itself. Were it run again for that, the output would
        // also hold <normal>.
        EXPECT_EQ(control<THTRPEdit>(dialog, 6)->text(), "normal");
        press(dialog, "OK");
    }});
    // The controls are numbered in the order of the ADD calls: edit boxes 1 and 2, check box 3,
    // label 4, button 5 and edit box 6. Numbers 99 and -5 belong to none and must be passed over
    // without an error, or the routine would break off.
    const TScriptRun result = run(R"(PROCEDURE SHOWN
DLGHIDECONTROL(1)
DLGDISABLECONTROL(2)
ENDPROC
PROCEDURE PUSHED
IF DLGISCONTROLVISIBLE(1) THEN WRITE('visible ') ELSE WRITE('hidden ') ENDIF
IF DLGISCONTROLENABLED(2) THEN WRITE('enabled ') ELSE WRITE('disabled ') ENDIF
WRITE(DLGGETCONTROLTEXT(2), ' ', DLGGETCONTROLTEXT(4), ' ')
DLGSETCONTROLTEXT(2, 'changed')
DLGSETCONTROLTEXT(4, 'label changed')
DLGSHOWCONTROL(1)
DLGENABLECONTROL(2)
DLGSETCONTROLCHECK(3, NOT DLGGETCONTROLCHECK(3))
DLGSETCONTROLTEXT(99, 'nothing')
DLGHIDECONTROL(-5)
ENDPROC
PROCEDURE CHANGED
WRITE('<', DLGGETCONTROLTEXT(6), '>')
DLGSETCONTROLTEXT(6, 'normal')
ENDPROC
PROCEDURE MAIN
VAR B : BOOLEAN W : WORD ENDVAR
CREATEFORM('D', 'Dialog', 0, 0, 300, 220, 'SHOWN')
W := ADDEDITBOX('D', '', '', 10, 10, 100, 22)
W := ADDEDITBOX('D', '', '', 10, 40, 100, 22)
W := ADDCHECKBOX('D', '', '', 'Tick', 10, 70, 100, 22)
W := ADDSTATIC('D', 'label', 10, 100, 100, 22)
W := ADDPUSHBUTTON('D', 'PUSHED', 'Push', 10, 130, 100, 24)
W := ADDEDITBOX('D', '', '', 10, 160, 100, 22, 'CHANGED')
B := FORMDIALOG('D')
ENDPROC)");
    EXPECT_EQ(result.output, "hidden disabled typed label <ab>") << result.errorText;
    EXPECT_TRUE(hiddenBeforeShown);
    EXPECT_TRUE(disabledBeforeShown);
}

// Outside a dialog the DLG calls have nothing to act on, but their arguments are still read in
// full, such as (1 + 2) * 3, so the script goes on at the next statement.
TEST_F(ScriptDialogs, DlgCommandsWithoutADialogDoNothing)
{
    const TScriptRun result = run("PROCEDURE MAIN\nVAR B : BOOLEAN ENDVAR\n"
                                  "DLGSETCONTROLTEXT(1, 'x')\nDLGHIDECONTROL((1 + 2) * 3)\n"
                                  "DLGSETCONTROLCHECK(1, TRUE)\nB := DLGISCONTROLVISIBLE(1)\n"
                                  "WRITE('after')\nENDPROC");
    EXPECT_EQ(result.output, "after");
    EXPECT_EQ(result.error, 0) << result.errorText;
}

// Both screens have a control 1. While the inner dialog is open the number means the inner one's,
// and after it closes it means the outer one's again.
TEST_F(ScriptDialogs, EachOpenDialogFindsOnlyItsOwnControls)
{
    QString outerWhileInner;
    // Used only while the inner dialog is open, when the outer one still waits beneath it.
    QDialog *outerDialog = nullptr;
    // The answers are used in the order in which the dialogs open, outer first. Pressing Open runs
    // the script's OPEN, which shows the inner dialog, so the second answer runs inside the first.
    TDialogAnswers answers({[&](QDialog &outer) {
                                outerDialog = &outer;
                                press(outer, "Open");
                            },
        [&](QDialog &inner) {
            EXPECT_EQ(inner.windowTitle(), "Inner");
            // INNERSHOWN changed this label from b to inner, while the outer label must keep its
            // text.
            EXPECT_EQ(control<THTRPStatic>(inner, 1)->text(), "inner");
            outerWhileInner = control<THTRPStatic>(*outerDialog, 1)->text();
            press(inner, "OK");
        }});
    const TScriptRun result = run(R"(PROCEDURE OPEN
VAR B : BOOLEAN ENDVAR
B := FORMDIALOG('B')
WRITE(DLGGETCONTROLTEXT(1))
ENDPROC
PROCEDURE INNERSHOWN
DLGSETCONTROLTEXT(1, 'inner')
ENDPROC
PROCEDURE MAIN
VAR B : BOOLEAN W : WORD ENDVAR
CREATEFORM('A', 'Outer', 0, 0, 300, 200)
W := ADDSTATIC('A', 'outer', 10, 10, 100, 22)
W := ADDPUSHBUTTON('A', 'OPEN', 'Open', 10, 40, 100, 24)
CREATEFORM('B', 'Inner', 40, 40, 300, 200, 'INNERSHOWN')
W := ADDSTATIC('B', 'b', 10, 10, 100, 22)
B := FORMDIALOG('A')
ENDPROC)");
    // Written by OPEN after the inner dialog has closed, so control 1 is the outer label again.
    EXPECT_EQ(result.output, "outer") << result.errorText;
    EXPECT_EQ(outerWhileInner, "outer");
    EXPECT_EQ(answers.Left(), 0);
}

// Coordinates far out of range are brought to the nearest limit, each on its own, rather than
// refused.
TEST_F(ScriptDialogs, HostileSizesAreKeptWithinTheScreen)
{
    QRect frame;
    QRect edit;
    QRect label;
    TDialogAnswers answers({[&](QDialog &dialog) {
        frame = dialog.geometry();
        edit = control<THTRPEdit>(dialog, 1)->geometry();
        label = control<THTRPStatic>(dialog, 2)->geometry();
        press(dialog, "Cancel");
    }});
    const TScriptRun result = run("PROCEDURE MAIN\nVAR B : BOOLEAN W : WORD ENDVAR\n"
                                  "CREATEFORM('H', 'Hostile', -100000, 1e9, 0, -5)\n"
                                  "W := ADDEDITBOX('H', '', '', -40000, 99999, 100000, -100)\n"
                                  "W := ADDSTATIC('H', 'big', 0, 0, 1e12, 1e12)\n"
                                  "B := FORMDIALOG('H')\nWRITE('done')\nENDPROC");
    EXPECT_EQ(result.output, "done") << result.errorText;
    // A width of 0 and a height of -5 are raised to the smallest form, 100 by 74.
    EXPECT_EQ(frame.size(), QSize(100, 74));
    // Left -40000 becomes -4096, top 99999 and width 100000 become 4096, and the height of -100
    // becomes 0.
    EXPECT_EQ(edit, QRect(-4096, 4096, 4096, 0));
    EXPECT_EQ(label.size(), QSize(4096, 4096));
}

// The loop asks for 300 controls. The 254th fails and ends the run.
TEST_F(ScriptDialogs, AScreenHoldsAtMost253Controls)
{
    const TScriptRun result = run("GLOBAL W : WORD ENDVAR\nPROCEDURE MAIN\nVAR I : INTEGER ENDVAR\n"
                                  "CREATEFORM('H', 'Many', 0, 0, 300, 200)\n"
                                  "FOR I := 1 TO 300\nW := ADDSTATIC('H', 'x', 0, 0, 10, 10)\n"
                                  "ENDFOR\nENDPROC");
    EXPECT_EQ(result.errorText, "Screen H holds no more than 253 controls");
    // The failing call assigns nothing, so W still holds the number of the last control added.
    EXPECT_EQ(variable("W"), "253");
}

// A C++ exception from a host routine crosses a button press and a running dialog. It must come
// out of RunProcedure with its type intact.
TEST_F(ScriptDialogs, AFaultInADialogRoutineEndsTheDialogAndReachesTheHost)
{
    host.engine.RegisterProc("procedure fail",
        [](TBasicParser &, TProcParms &) { throw std::runtime_error("host fault"); });
    // The button is pressed a second time after the fault, which must not run the routine again.
    TDialogAnswers answers({[](QDialog &dialog) {
        press(dialog, "Fail");
        // Nothing more happens in a dialog whose routine failed.
        press(dialog, "Fail");
    }});
    // Loaded and run in two steps, so that the exception reaches the test directly and LATER can
    // be run from the same script afterwards.
    host.Load(R"(PROCEDURE MAIN
VAR B : BOOLEAN W : WORD ENDVAR
CREATEFORM('F', 'Faulty', 0, 0, 300, 200)
W := ADDPUSHBUTTON('F', 'FAILING', 'Fail', 10, 10, 100, 24)
B := FORMDIALOG('F')
WRITE('not here')
ENDPROC
PROCEDURE FAILING
fail
ENDPROC
PROCEDURE LATER
DLGSETCONTROLTEXT(1, 'x')
WRITE('later')
ENDPROC)");
    EXPECT_THROW(host.engine.RunProcedure("MAIN"), std::runtime_error);
    // The exception must not leave the engine in the middle of a run.
    EXPECT_EQ(host.engine.RunState(), TBasicInterpreter::Idle);
    EXPECT_EQ(answers.Left(), 0);
    // The dialog is no longer the one DLG commands act on.
    EXPECT_EQ(host.Run("LATER").output, "later");
}

// The answer presses neither OK nor Cancel, so it is the stop that ends the dialog.
TEST_F(ScriptDialogs, StoppingTheScriptFromADialogEndsTheDialog)
{
    host.engine.RegisterProc(
        "procedure halt", [](TBasicParser &engine, TProcParms &) { engine.Stop(); });
    TDialogAnswers answers({[](QDialog &dialog) { press(dialog, "Stop"); }});
    const TScriptRun result = run(R"(PROCEDURE HALTING
halt
WRITE('not here either')
ENDPROC
PROCEDURE MAIN
VAR B : BOOLEAN W : WORD ENDVAR
CREATEFORM('F', 'Stopping', 0, 0, 300, 200)
W := ADDPUSHBUTTON('F', 'HALTING', 'Stop', 10, 10, 100, 24)
B := FORMDIALOG('F')
WRITE('not here')
ENDPROC)");
    // Neither the rest of HALTING nor the statement after FORMDIALOG in MAIN may run, although the
    // dialog has returned.
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.error, 0) << result.errorText;
}

} // namespace
