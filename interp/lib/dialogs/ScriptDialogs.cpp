/*
 * Carries out the dialog commands of scripts: it parses their arguments, keeps screens and
 * controls as table rows, and turns those rows into a modal form. CreateForm and AddControl only
 * write rows; FormDialog reads them, shows the form and on OK copies what was entered into script
 * variables. While a form is open its callbacks run script procedures, and DlgQuery and DlgAction
 * called from those work on the form TopDialog answers. The current row of each table is a shared
 * work buffer that lookups overwrite, so values needed later are copied out first.
 */
#include "interp/lib/dialogs/ScriptDialogs.h"

#include "interp/lib/PlugInSupport.h"
#include "interp/lib/RunTimeError.h"
#include "interp/lib/dialogs/ScriptForm.h"
#include "interp/lib/dialogs/UserInterface.h"
#include "interp/lib/files/HostPath.h"
#include "interp/lib/values/StringLibrary.h"
#include "interp/parse/BasicParser.h"
#include "interp/scan/Tokens.h"
#include "interp/tables/TypeIds.h"

#include <QPushButton>
#include <cmath>
#include <cstring>

namespace interp {

namespace {

constexpr int missingComma = 22;
constexpr uint16_t firstControlId = 103;
// Control numbers count from 1; ids from the screen's counter, which starts at 2.
constexpr int controlIdBase = 102;
constexpr uint8_t newScreenCounter = 2;

constexpr int32_t screenStyle = int32_t(0x90C80080u);

int32_t styleOf(uint8_t kind)
{
    switch (kind) {
    case TFRMCONTROLS::EditBox:
        return 0x50810000;
    case TFRMCONTROLS::CheckBox:
        return 0x50010003;
    case TFRMCONTROLS::PushButton:
        return 0x50010000;
    default:
        return 0x50000000;
    }
}

// Takes the next token even when it is not a comma, and gives the comma as the error's detail.
bool comma(TBasicParser &engine, int error)
{
    if (engine.NextToken() == tok::Comma)
        return true;
    engine.ReportError(error, ",");
    return false;
}

// A comma, then a text.
bool nextText(TBasicParser &engine, std::string &text, int commaError = missingComma)
{
    return comma(engine, commaError) && ReadText(engine, text);
}

// Left, top, width and height, each after its comma, truncated into 16 bits.
bool readRect(TBasicParser &engine, int16_t (&rect)[4])
{
    for (int16_t &value : rect) {
        double number = 0;
        if (!comma(engine, missingComma) || !ReadNumber(engine, number))
            return false;
        // Out-of-range numbers are clamped, not wrapped: 40000 becomes 32767, and -2.7 becomes -2.
        // NaN is singled out because clamping would keep it and casting it to an integer is
        // undefined.
        value = std::isnan(number) ? 0 : int16_t(std::clamp(std::trunc(number), -32768.0, 32767.0));
    }
    return true;
}

// The optional last argument: a routine's name after one more comma.
bool optionalText(TBasicParser &engine, std::string &text)
{
    // A missing argument is a success that leaves the text as the caller set it. Peeking keeps the
    // closing parenthesis unread.
    if (engine.PeekToken() != tok::Comma)
        return true;
    engine.NextToken();
    return ReadText(engine, text);
}

// Passes over the arguments up to the closing parenthesis, which is left for the call.
void skipArguments(TBasicParser &engine)
{
    // Parentheses and brackets share one count. In "f(1, a[2]), 3)" it goes 1, 2, 1, 0, so the
    // last parenthesis is met at 0 and ends the loop.
    int depth = 0;
    for (;;) {
        const int token = engine.PeekToken();
        // End of source and Abort also end the loop, or a call that is never closed would keep it
        // running.
        if (token == tok::EndOfSource || token == tok::Abort
            || (token == tok::CloseParen && depth == 0))
            return;
        engine.NextToken();
        if (token == tok::OpenParen || token == tok::OpenBracket)
            ++depth;
        else if (token == tok::CloseParen || token == tok::CloseBracket)
            --depth;
    }
}

int16_t pixels(TRowView row, WordField field)
{
    // Rows hold pixels as unsigned words; the cast brings back the sign, so 0xFFF6 is -10.
    return int16_t(row.get(field));
}

int bounded(int value, int low, int high)
{
    return std::clamp(value, low, high);
}

void setRect(TRowView row, WordField left, const int16_t (&rect)[4])
{
    // Relies on the four fields lying two bytes apart in the order of rect, as in TSCREENS: 40,
    // 42, 44, 46. Moving one of them in a table breaks this.
    for (int i = 0; i < 4; ++i)
        row.set(WordField {left.offset + 2 * i}, uint16_t(rect[i]));
}

// A value the user entered, into the variable of the script as its type takes it.
void storeEntered(TBasicParser &engine, const std::string &name, const std::string &text)
{
    TVariable variable;
    // An unknown name is set as a STRING, however numeric the text looks.
    if (!engine.FindVariable(name, variable)) {
        engine.SetVariable(name, ty::String, text);
        return;
    }
    // One entered text cannot fill these, so the entry is dropped without an error.
    if (variable.IsArray || variable.IsConstant || variable.IsTable)
        return;
    TParameter value = VariableValue(engine, variable);
    switch (variable.TypeId) {
    case ty::String:
        StoreString(engine, variable, text);
        break;
    case ty::Real: {
        // What a failed conversion gives is what the variable takes.
        double number = 0;
        TStringLibrary::Val(text, number);
        value.SetAsReal(number);
        break;
    }
    case ty::Integer:
    case ty::LongInt:
    case ty::Word:
    case ty::Byte: {
        int32_t number = 0;
        // Set back to 0 whatever the failed conversion left, unlike the REAL case above.
        if (!TStringLibrary::StrToInt(text, number))
            number = 0;
        value.SetAsInteger(number);
        break;
    }
    // Variables of other types, BOOLEAN among them, keep their value.
    default:
        break;
    }
}

void storeChecked(TBasicParser &engine, const std::string &name, bool checked)
{
    TVariable variable;
    // An unknown name is set as a BOOLEAN. A known variable of another type, an array or a
    // constant is left alone without an error.
    if (!engine.FindVariable(name, variable)) {
        engine.SetBooleanVariable(name, checked);
        return;
    }
    if (variable.TypeId == ty::Boolean && !variable.IsArray && !variable.IsConstant)
        VariableValue(engine, variable).SetAsBoolean(checked);
}

// Takes a dialog off the open ones however its modal loop ends.
struct TLeave
{
    // The guard must be declared after the form it points to: locals are destroyed in reverse
    // order, so the entry goes while the form still exists. If the form was never added, the erase
    // finds nothing.
    std::vector<THTRPForm *> &open;
    THTRPForm *form;
    ~TLeave() { std::erase(open, form); }
};

} // namespace

void TScriptDialogs::CreateForm(TBasicParser &engine)
{
    std::string name;
    std::string caption;
    std::string showProc;
    int16_t rect[4];
    // All arguments are read before the row is touched. Evaluating them may run script code that
    // uses the same row, and a failed read leaves the table as it was.
    if (!ReadText(engine, name) || !nextText(engine, caption) || !readRect(engine, rect)
        || !optionalText(engine, showProc))
        return;
    TRowView row = m_screens.Row();
    // Removes what the last use of this buffer left, so fields not set below are 0.
    std::memset(row.data(), 0, size_t(m_screens.RowSize()));
    row.set(TSCREENS::WindowStyle, screenStyle);
    setRect(row, TSCREENS::Left, rect);
    row.set(TSCREENS::ControlCounter, newScreenCounter);
    row.set(TSCREENS::Caption, caption);
    // Empty when the argument was left out, which FormDialog takes as no routine to call.
    row.set(TSCREENS::ShowProcName, showProc);
    m_screens.PostScreen(name);
}

bool TScriptDialogs::readScreen(TBasicParser &engine, std::string &name)
{
    if (!ReadText(engine, name))
        return false;
    // A row keeps at most 30 characters of the name. Cut here too, a longer name still equals the
    // stored one when controlsOf compares them.
    name = cutTo(name, TSCREENS::ScreenName.capacity);
    // Success also makes the screen the current row, which FormDialog reads straight afterwards.
    if (m_screens.FindScreen(name))
        return true;
    engine.ReportError(m_errors.screenNotFound);
    return false;
}

void TScriptDialogs::AddControl(TBasicParser &engine, uint8_t kind)
{
    std::string screen;
    if (!readScreen(engine, screen))
        return;
    // Edit and check boxes: source and target variables (and a check box's caption) before
    // the rectangle and an optional routine; push buttons their routine and caption; static
    // texts their text.
    std::string caption;
    std::string source;
    std::string target;
    std::string routine;
    int16_t rect[4];
    bool read = false;
    switch (kind) {
    case TFRMCONTROLS::EditBox:
        read = nextText(engine, source) && nextText(engine, target) && readRect(engine, rect)
            && optionalText(engine, routine);
        break;
    case TFRMCONTROLS::CheckBox:
        read = nextText(engine, source) && nextText(engine, target) && nextText(engine, caption)
            && readRect(engine, rect) && optionalText(engine, routine);
        break;
    case TFRMCONTROLS::PushButton:
        // These two commas report the library's own error; the commas inside the rectangle still
        // report 22.
        read = nextText(engine, routine, m_errors.commaExpected)
            && nextText(engine, caption, m_errors.commaExpected) && readRect(engine, rect);
        break;
    default:
        // The text of a static control goes into source, not caption, and FormDialog shows it from
        // there.
        read = nextText(engine, source, m_errors.commaExpected) && readRect(engine, rect);
        break;
    }
    // The arguments may have run script functions that changed the screens.
    if (!read || !m_screens.FindScreen(screen))
        return;
    TRowView screenRow = m_screens.Row();
    const int counter = screenRow.get(TSCREENS::ControlCounter) + 1;
    // The counter starts at 2, so this is true for the first control beyond maxControls. It is
    // tested before anything is posted, so a refused control changes neither table.
    if (counter > maxControls + newScreenCounter)
        throw ERunTimeError(QStringLiteral("Screen %1 holds no more than %2 controls")
                                .arg(HostText(screen))
                                .arg(maxControls));
    // The field is one byte, so maxControls must not exceed 253: 253 + 2 is 255.
    screenRow.set(TSCREENS::ControlCounter, uint8_t(counter));
    m_screens.Post();
    // For the first control of a screen the counter goes from 2 to 3, the id is 103, and the
    // script is given 103 - 102 = 1.
    const uint16_t id = uint16_t(counter + 100);
    TRowView row = m_controls.Row();
    std::memset(row.data(), 0, size_t(m_controls.RowSize()));
    setRect(row, TFRMCONTROLS::Left, rect);
    row.set(TFRMCONTROLS::WindowStyle, styleOf(kind));
    row.set(TFRMCONTROLS::ControlKind, kind);
    row.set(TFRMCONTROLS::Caption, caption);
    row.set(TFRMCONTROLS::SourceVarName, source);
    row.set(TFRMCONTROLS::TargetVarName, target);
    row.set(TFRMCONTROLS::ProcName, routine);
    row.set(TFRMCONTROLS::ScreenName, screen);
    row.set(TFRMCONTROLS::ControlId, id);
    m_controls.Post();
    ResultSlot(engine, ty::Word).SetAsWord(uint16_t(id - controlIdBase));
}

std::vector<TScriptDialogs::TControlDef> TScriptDialogs::controlsOf(const std::string &screen)
{
    // Copies everything the form needs, since script routines that run while it is open can change
    // the rows or move the current one.
    std::vector<TControlDef> defs;
    for (int n = 0; m_controls.ReadRow(n); ++n) {
        const TRowView row = m_controls.Row();
        if (row.get(TFRMCONTROLS::ScreenName) != screen)
            continue;
        // Positions may be negative, sizes may not: a stored width of -5 becomes 0.
        defs.push_back({row.get(TFRMCONTROLS::ControlId), row.get(TFRMCONTROLS::ControlKind),
            QRect(bounded(pixels(row, TFRMCONTROLS::Left), -maxPixels, maxPixels),
                bounded(pixels(row, TFRMCONTROLS::Top), -maxPixels, maxPixels),
                bounded(pixels(row, TFRMCONTROLS::Width), 0, maxPixels),
                bounded(pixels(row, TFRMCONTROLS::Height), 0, maxPixels)),
            std::string(row.get(TFRMCONTROLS::Caption)),
            std::string(row.get(TFRMCONTROLS::SourceVarName)),
            std::string(row.get(TFRMCONTROLS::TargetVarName))});
    }
    return defs;
}

void TScriptDialogs::FormDialog(TBasicParser &engine)
{
    std::string name;
    if (!readScreen(engine, name))
        return;
    RequireUserInterface();
    const TRowView screen = m_screens.Row();
    // Copied out now, because the routines run later may make another screen the current row.
    const std::string caption(screen.get(TSCREENS::Caption));
    const std::string showProc(screen.get(TSCREENS::ShowProcName));
    // Room for the OK and Cancel buttons at the least.
    const int width = bounded(pixels(screen, TSCREENS::Width), 100, maxPixels);
    // Cancel ends at 40 + 24 = 64, which leaves 10 pixels below it. The least width of 100 puts
    // the 80-pixel buttons at 100 - 90 = 10.
    const int height = bounded(pixels(screen, TSCREENS::Height), 74, maxPixels);
    const QRect frame(bounded(pixels(screen, TSCREENS::Left), -maxPixels, maxPixels),
        bounded(pixels(screen, TSCREENS::Top), -maxPixels, maxPixels), width, height);
    const std::vector<TControlDef> defs = controlsOf(name);

    THTRPForm form(ActiveWindow(), name, engine);
    form.setWindowTitle(HostText(caption));
    form.setGeometry(frame);
    for (const TControlDef &def : defs) {
        QWidget *control = nullptr;
        switch (def.kind) {
        case TFRMCONTROLS::CheckBox:
            control = form.AddCheckBox(def.id, HostText(def.caption));
            break;
        case TFRMCONTROLS::PushButton:
            control = form.AddButton(def.id, HostText(def.caption));
            break;
        case TFRMCONTROLS::EditBox:
            control = form.AddEdit(def.id);
            break;
        default:
            control = form.AddStatic(def.id, HostText(def.source));
            break;
        }
        control->setGeometry(def.geometry);
    }
    // Made after the script's controls, so by Qt's defaults OK and Cancel come last in the tab
    // order and lie on top where they overlap.
    auto *ok = new QPushButton(QStringLiteral("OK"), &form);
    ok->setGeometry(width - 90, 10, 80, 24);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &form);
    cancel->setGeometry(width - 90, 40, 80, 24);
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);

    // The order matters: the form joins the open ones first, so dialog commands in the show
    // routine can find it, and it is filled before that routine runs, so the routine sees and may
    // change the filled values. Capturing by reference works because Execute returns before these
    // locals go.
    form.OnShow = [&] {
        m_open.push_back(&form);
        fill(engine, form, defs);
        if (!showProc.empty())
            engine.CallProcedure(showProc);
    };
    form.OnControl = [&](uint16_t id) {
        // Looked up at each event, so the routine named in the table at that moment is the one
        // called.
        if (!m_controls.FindControlRow(name, id))
            return;
        // A copy, because the called procedure may move or change the controls' current row.
        const std::string routine(m_controls.Row().get(TFRMCONTROLS::ProcName));
        if (!routine.empty())
            engine.CallProcedure(routine);
    };
    // The dialog leaves the open ones however its modal loop ends.
    const TLeave leave {m_open, &form};
    // Returns when the dialog has closed; the callbacks above run in the meantime.
    const int result = form.Execute();
    // A result that is neither Accepted nor Rejected leaves the target variables and the result
    // slot alone.
    if (result == QDialog::Accepted) {
        // The values are read from the widgets, so this has to happen while the form still exists.
        readBack(engine, form, defs);
        ResultSlot(engine, ty::Boolean).SetAsBoolean(true);
    } else if (result == QDialog::Rejected) {
        ResultSlot(engine, ty::Boolean).SetAsBoolean(false);
    }
}

void TScriptDialogs::fill(
    TBasicParser &engine, THTRPForm &form, const std::vector<TControlDef> &defs)
{
    for (const TControlDef &def : defs) {
        // Without a source the control starts as the form made it. Static texts also carry a
        // source, but theirs is the text itself, so the kinds tested below pass them by.
        if (def.source.empty())
            continue;
        if (def.kind == TFRMCONTROLS::EditBox) {
            std::string text;
            // When the variable gives no text, the edit box keeps its initial state.
            if (engine.GetVariableText(def.source, text, 255))
                form.SetEditText(def.id, HostText(text));
        } else if (def.kind == TFRMCONTROLS::CheckBox) {
            bool checked = false;
            if (engine.GetBooleanVariable(def.source, checked))
                form.SetCheckState(def.id, checked);
        }
    }
}

void TScriptDialogs::readBack(
    TBasicParser &engine, const THTRPForm &form, const std::vector<TControlDef> &defs)
{
    // Controls are stored in the order of defs, so when two name the same target, the later one
    // decides its value.
    for (const TControlDef &def : defs) {
        if (def.target.empty())
            continue;
        if (def.kind == TFRMCONTROLS::EditBox)
            storeEntered(engine, def.target, ScriptText(form.GetEditText(def.id)).substr(0, 255));
        else if (def.kind == TFRMCONTROLS::CheckBox)
            storeChecked(engine, def.target, form.GetCheckState(def.id));
    }
}

// True means the number was read, though control is null when it names none. False tells the
// caller to stop: either no dialog is open or the number could not be read.
bool TScriptDialogs::dlgControl(TBasicParser &engine, QWidget *&control)
{
    THTRPForm *form = TopDialog();
    if (!form) {
        // The arguments must be passed over even without a dialog, or the call would not meet its
        // closing parenthesis.
        skipArguments(engine);
        return false;
    }
    double number = 0;
    if (!ReadNumber(engine, number))
        return false;
    // Control 1 becomes id 103, while 0 becomes 102 and is refused. The sum stays a double so that
    // huge numbers and NaN fail the range test below before any cast.
    const double id = std::trunc(number) + controlIdBase;
    control = id >= firstControlId && id <= 0xFFFF ? form->FindControl(uint16_t(id)) : nullptr;
    return true;
}

void TScriptDialogs::DlgQuery(TBasicParser &engine, TDlgQuery query)
{
    QWidget *control = nullptr;
    if (!dlgControl(engine, control))
        return;
    switch (query) {
    case Enabled:
        // A number that names no control answers FALSE here and in the next two queries.
        ResultSlot(engine, ty::Boolean).SetAsBoolean(control && control->isEnabled());
        break;
    case Visible:
        // Asks about the control itself; isVisible would also be false while the form around it is
        // not on screen.
        ResultSlot(engine, ty::Boolean).SetAsBoolean(control && !control->isHidden());
        break;
    case Check: {
        // The cast gives null both for a missing control and for one of another kind, so neither
        // needs its own test.
        const auto *box = dynamic_cast<THTRPCheckBox *>(control);
        ResultSlot(engine, ty::Boolean).SetAsBoolean(box && box->isChecked());
        break;
    }
    case Text:
        if (const auto *edit = dynamic_cast<THTRPEdit *>(control))
            ResultSlot(engine, ty::String).SetAsString(ScriptText(edit->text()).substr(0, 255));
        else if (const auto *label = dynamic_cast<THTRPStatic *>(control))
            ResultSlot(engine, ty::String).SetAsString(ScriptText(label->text()).substr(0, 255));
        break;
    }
}

void TScriptDialogs::DlgAction(TBasicParser &engine, TDlgAction action)
{
    QWidget *control = nullptr;
    if (!dlgControl(engine, control))
        return;
    switch (action) {
    case Enable:
    case Disable:
        // A missing control is passed over without an error.
        if (control)
            control->setEnabled(action == Enable);
        break;
    case Show:
    case Hide:
        if (control)
            control->setVisible(action == Show);
        break;
    case SetText: {
        std::string text;
        // The text is read before the control is looked at, so the argument is consumed even when
        // no control takes it.
        if (!nextText(engine, text))
            return;
        // Only edit boxes and static texts take the new text; other kinds stay as they are.
        if (auto *edit = dynamic_cast<THTRPEdit *>(control))
            edit->setText(HostText(text));
        else if (auto *label = dynamic_cast<THTRPStatic *>(control))
            label->setText(HostText(text));
        break;
    }
    case SetCheck: {
        uint8_t checked = 0;
        // As with the text, the comma and value are read whether or not the control is a check
        // box.
        if (!comma(engine, missingComma))
            return;
        if (!engine.EvaluateBoolean(checked)) {
            engine.ReportError(19);
            return;
        }
        if (auto *box = dynamic_cast<THTRPCheckBox *>(control))
            box->setChecked(checked != 0);
        break;
    }
    }
}

} // namespace interp
