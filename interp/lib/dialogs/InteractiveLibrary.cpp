/*
 * Registers the commands that ask the user something and those that build and drive dialogs.
 * ANSWER and CHOOSE parse their own arguments from the engine, show a modal box, and write the
 * result slot and IT; the form and control commands go on to m_dialogs. The items of the
 * persistent choice box are process-wide state behind one lock. The error numbers are known only
 * once Added() has run.
 */
#include "interp/lib/dialogs/InteractiveLibrary.h"

#include "interp/engine/ErrorTexts.h"
#include "interp/lib/PlugInSupport.h"
#include "interp/lib/dialogs/ChooseForm.h"
#include "interp/lib/dialogs/UserInterface.h"
#include "interp/lib/files/HostPath.h"
#include "interp/scan/Tokens.h"
#include "interp/tables/TypeIds.h"
#include "platform/CommonDialogs.h"

#include <mutex>

namespace interp {

namespace {

constexpr size_t maxAnswer = 255;

// Guards chooseItems, which is shared by all libraries of the process; hold it for every access.
std::mutex chooseLock;
QStringList chooseItems;

// The text the user gave, into the global STRING IT (left alone when IT has another type).
void setIt(TBasicParser &engine, const QString &text)
{
    // Both callers come here only when the user confirmed, so a cancelled box leaves IT as it was.
    engine.SetVariable("it", ty::String, ScriptText(text).substr(0, maxAnswer));
}

} // namespace

TInteractiveLibrary::TInteractiveLibrary()
{
    const std::lock_guard lock(chooseLock);
    chooseItems.clear();
}

QStringList TInteractiveLibrary::ChooseItems()
{
    const std::lock_guard lock(chooseLock);
    // The copy is made while the lock is held, so the caller can use it while others change the
    // box.
    return chooseItems;
}

void TInteractiveLibrary::Added()
{
    // The engine gives out these numbers, so they cannot be constants; GetErrorText compares with
    // what is stored here.
    m_errors.screenNotFound = ScriptEngine->NewErrorNumber();
    m_memoryError = ScriptEngine->NewErrorNumber();
    m_errors.commaExpected = ScriptEngine->NewErrorNumber();
}

// A number that is not one of these leaves the text unchanged.
void TInteractiveLibrary::GetErrorText(int number, std::string_view, std::string &text)
{
    if (number == m_errors.screenNotFound)
        text = "Screen Specified Not Found.";
    else if (number == m_memoryError)
        text = "Memory Allocation Failure.";
    else if (number == m_errors.commaExpected)
        text = "Comma expected";
}

void TInteractiveLibrary::RegisterProcs()
{
    m_routines.Register(*ScriptEngine, [] {
        return THostRoutines {{"procedure clearChooseBox",
                                  [](TProcParms &) {
                                      const std::lock_guard lock(chooseLock);
                                      chooseItems.clear();
                                  }},
            {"procedure addChooseItem(item : string)", [](TProcParms &parms) {
                 // Read and converted before the lock is taken, which keeps the locked part to the
                 // append.
                 const QString item = HostText(parms.GetParameter(1).GetAsString());
                 const std::lock_guard lock(chooseLock);
                 chooseItems.append(item);
             }}};
    });
}

void TInteractiveLibrary::RegisterCommands()
{
    TBasicParser &engine = *ScriptEngine;
    const auto command = [&engine](const char *name, uint16_t result,
                             std::function<void(TBasicParser &)> handler) {
        // Guarded wraps each handler, so an ERunTimeError thrown inside a dialog command ends the
        // run as its error.
        engine.RegisterCommand(name, result, true, Guarded(std::move(handler)));
    };
    using D = TScriptDialogs;
    // The type given here has to match the one the handler passes to ResultSlot: BOOLEAN for
    // ANSWER, INTEGER for CHOOSE.
    command("ANSWER", ty::Boolean, [this](TBasicParser &e) { answer(e); });
    command("CHOOSE", ty::Integer, [this](TBasicParser &e) { choose(e, true); });
    command("CHOOSEOPTION", ty::Integer, [this](TBasicParser &e) { choose(e, false); });
    command("CREATEFORM", ty::None, [this](TBasicParser &e) { m_dialogs.CreateForm(e); });
    // Makes a handler that carries its control kind, so the ADD commands share one method. The
    // kind is captured by value because the parameter is gone when the handler runs.
    const auto add = [this](uint8_t kind) {
        return [this, kind](TBasicParser &e) { m_dialogs.AddControl(e, kind); };
    };
    command("ADDEDITBOX", ty::Word, add(TFRMCONTROLS::EditBox));
    command("FORMDIALOG", ty::Boolean, [this](TBasicParser &e) { m_dialogs.FormDialog(e); });
    command("ADDSTATIC", ty::Word, add(TFRMCONTROLS::StaticText));
    command("ADDCHECKBOX", ty::Word, add(TFRMCONTROLS::CheckBox));
    command("ADDPUSHBUTTON", ty::Word, add(TFRMCONTROLS::PushButton));
    // Actions change a control and have no result; the queries below read one and declare the type
    // of their answer.
    const auto action = [this](D::TDlgAction a) {
        return [this, a](TBasicParser &e) { m_dialogs.DlgAction(e, a); };
    };
    const auto query = [this](D::TDlgQuery q) {
        return [this, q](TBasicParser &e) { m_dialogs.DlgQuery(e, q); };
    };
    command("DLGENABLECONTROL", ty::None, action(D::Enable));
    command("DLGDISABLECONTROL", ty::None, action(D::Disable));
    command("DLGISCONTROLENABLED", ty::Boolean, query(D::Enabled));
    command("DLGSHOWCONTROL", ty::None, action(D::Show));
    command("DLGHIDECONTROL", ty::None, action(D::Hide));
    command("DLGISCONTROLVISIBLE", ty::Boolean, query(D::Visible));
    command("DLGGETCONTROLTEXT", ty::String, query(D::Text));
    command("DLGSETCONTROLTEXT", ty::None, action(D::SetText));
    command("DLGGETCONTROLCHECK", ty::Boolean, query(D::Check));
    command("DLGSETCONTROLCHECK", ty::None, action(D::SetCheck));
}

void TInteractiveLibrary::answer(TBasicParser &engine)
{
    // Tested before ReadText, so an argument that is not a text gets this error and not ReadText's
    // 18.
    if (!engine.IsStringExpression()) {
        engine.ReportError(stringExpectedError);
        return;
    }
    std::string prompt;
    if (!ReadText(engine, prompt))
        return;
    RequireUserInterface();
    const std::optional<QString> text
        = TCommonDialogs::getText(ActiveWindow(), {QStringLiteral("Answer"), HostText(prompt), {}});
    // Without a text the answer is FALSE and IT stays as it was. A text, even an empty one, gives
    // TRUE and goes to IT.
    ResultSlot(engine, ty::Boolean).SetAsBoolean(text.has_value());
    if (text)
        setIt(engine, *text);
}

void TInteractiveLibrary::choose(TBasicParser &engine, bool ownItems)
{
    std::string message;
    std::string defaultText;
    if (!ReadText(engine, message) || !engine.ExpectToken(tok::Comma, ",")
        || !ReadText(engine, defaultText))
        return;
    QStringList items;
    if (ownItems) {
        if (!engine.ExpectToken(tok::Comma, ","))
            return;
        // The body runs before a comma is looked for, so CHOOSE needs at least one item. Peeking
        // leaves whatever follows the last item, such as the closing parenthesis, unread.
        do {
            std::string item;
            if (!ReadText(engine, item))
                return;
            items.append(HostText(item));
        } while (engine.PeekToken() == tok::Comma && engine.NextToken() == tok::Comma);
    } else {
        // A copy of the box as it is now; items added later do not reach this dialog.
        items = ChooseItems();
    }
    // Comes after the arguments, so a mistake in them is reported before any user interface is
    // asked for.
    RequireUserInterface();
    TChooseForm form(ActiveWindow());
    form.SetMessage(HostText(message));
    form.SetItems(items);
    form.SelectExact(HostText(defaultText));
    // Stays -1 on Cancel and on OK without a selection, but only OK changes IT. With items Red and
    // Green and the default "green", OK gives 1 and IT becomes "Green", the item's spelling. With
    // the default "Blue" nothing is preselected; OK then gives -1 and IT becomes "Blue".
    int chosen = -1;
    if (form.exec() == QDialog::Accepted) {
        chosen = form.SelectedIndex();
        setIt(engine, chosen < 0 ? HostText(defaultText) : form.SelectedText());
    }
    ResultSlot(engine, ty::Integer).SetAsInteger(chosen);
}

} // namespace interp
