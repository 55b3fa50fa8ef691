/*
 * Runs the modal screen in which the user writes the expression lines of one entry, has them
 * checked, and keeps or abandons them. Execute lends the entry to the screen, loads its lines and
 * backs up both them and the program's input locations, because storing and checking change the
 * live program and not a copy. Check and OK first write the editor's text into the entry and then
 * check it, either by the Tarbasic precompiler or by translating line by line, as the logger
 * requires. Both ways report through one error record, which becomes a message and a caret
 * position. Cancel merely closes the screen, and Execute then puts the backups back.
 */
#include "generator-ui/editor/MathScreen.h"

#include "generator-ui/dialogs/ButtonSize.h"
#include "generator-ui/shell/MainNameCheck.h"

#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/generate/Kzexpc.h"
#include "model/generate/TarbasicCodeGenerator.h"
#include "model/measurements/Attribute.h"
#include "model/measurements/ResultLocations.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzSession.h"
#include "platform/FileWrites.h"
#include "platform/MessageBox.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QtMath>

#include <utility>

namespace {

const QSize minimumClient(640, 480);
// Applies to a whole expression after its continued lines have been joined, not to one editor
// line: 255 characters pass, 256 are refused.
constexpr int maxExpressionLength = 255;
// Lies in the user data folder. CheckTarbasic removes it at the end, so a later check cannot read
// the result of an earlier one.
const QString resultFileName = QStringLiteral("tarbasic.tmp");

QPlainTextEdit *greyMemo(QWidget *parent, const char *name, const QStringList &lines)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette grey = memo->palette();
    // Takes the window's own colour as background, so that the read-only text looks like part of
    // the form rather than a field to type in.
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    memo->setPalette(grey);
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    return memo;
}

QLabel *label(QWidget *parent, const char *name, const char *text)
{
    auto *made = new QLabel(QLatin1String(text), parent);
    made->setObjectName(QLatin1String(name));
    return made;
}

QPushButton *button(QWidget *parent, const char *name, const char *text)
{
    auto *made = new QPushButton(QLatin1String(text), parent);
    made->setObjectName(QLatin1String(name));
    return made;
}

// Lets a continuation mark be found when blanks follow it: "a = b + _  " must still end in "_".
QString withoutTrailingBlanks(QString line)
{
    while (!line.isEmpty() && line.back().isSpace())
        line.chop(1);
    return line;
}

// The entry's expression lines, in order.
std::vector<const TAttribute *> expressionsOf(const TSensor &entry)
{
    // The pointers are borrowed from the entry, which owns its attributes. They must not be used
    // after the expression lines have been removed or replaced.
    std::vector<const TAttribute *> found;
    for (int index = 0; index < entry.Attributes.Count(); ++index) {
        const TAttribute *attribute = entry.Attributes.GetItem(index);
        if (dynamic_cast<const TExpressionAttribute *>(attribute))
            found.push_back(attribute);
    }
    return found;
}

// Null when no program is open, so each caller tests the result before using it.
TProgram *openProgram()
{
    return TKzSession::Instance().CurrentProgram;
}

// The first line of the precompiler's result file, which says why a run that named no error line
// failed; empty when there is none.
QString firstResultLine()
{
    QFile file(Kzmisc::UserDataFilePath(resultFileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Kzmisc::CleanLine(QString::fromLatin1(file.readLine(1024)));
}

// The line (from 1) of the entry's editor on which the calculation the generation wrote at the
// place (from 0, over every calculation entry in turn) starts; 0 when it is none of the entry's.
int editorLineOf(const TSensor &entry, const QStringList &lines, int calculation)
{
    const TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    if (!datalogger || calculation < 0)
        return 0;
    for (const auto &sensor : datalogger->Sensors) {
        if (!sensor->IsUserCalculation())
            continue;
        const bool edited = sensor.get() == &entry;
        // For the entry on screen the editor's text is counted, as the line number must fit what
        // the user sees; the other entries are counted as stored.
        const auto joined
            = TExpressionAttribute::JoinLines(edited ? lines : sensor->ExpressionLines());
        if (calculation < int(joined.size()))
            return edited ? joined[calculation].first + 1 : 0;
        calculation -= int(joined.size());
    }
    return 0;
}

} // namespace

// The shared button size is the minimum, and a longer label or larger font widens the button
// beyond it. The "::" is needed because this method hides the shared constant of the same name.
QSize TMathScreen::buttonSize(const QPushButton *button)
{
    return button->sizeHint().expandedTo(::buttonSize);
}

// The initialisers pass PnlTop, PnlBottom and EditPopUp on as parents or call them, so the class
// must declare these before the members that use them: C++ initialises in order of declaration,
// not in the order written here. Qt's parent ownership deletes the widgets, so none is deleted by
// hand.
TMathScreen::TMathScreen(QWidget *parent)
    : TVmrForm(parent, Qt::Dialog)
    , PnlTop(new QWidget(this))
    , Prompt1(label(PnlTop, "Prompt1", "Enter Math Expressions Here:"))
    , Prompt2(label(PnlTop, "Prompt2", "Measurements"))
    , prompt3(label(PnlTop, "prompt3", "Operators and Functions"))
    , editor(new QPlainTextEdit(PnlTop))
    , InLocList(greyMemo(PnlTop, "InLocList", {}))
    , Functions(greyMemo(PnlTop, "Functions",
          {QStringLiteral(" *    multiply"), QStringLiteral(" /    divide"),
              QStringLiteral(" +    add"), QStringLiteral(" -    subtract"),
              QStringLiteral(" ^    raise to the power of"), QStringLiteral(" MOD  modulo divide"),
              QString(), QStringLiteral(" ABS     absolute value"),
              QStringLiteral(" FRAC    the fraction portion (FRAC(2.78)=.78)"),
              QStringLiteral(" INT     the integer portion (INT(2.78)=2)"), QString(),
              QStringLiteral("see help for a complete list of functions")}))
    , Check(button(PnlTop, "Check", "Check Expressions"))
    , OKBtn(button(PnlTop, "OKBtn", "OK"))
    , CancelBtn(button(PnlTop, "CancelBtn", "Cancel"))
    , HelpBtn(button(PnlTop, "HelpBtn", "Help"))
    , PnlBottom(new QWidget(this))
    , Comments(greyMemo(PnlBottom, "Comments",
          {QStringLiteral(" Examples of valid expressions:"), QString(),
              QStringLiteral(" Zee = Vee + Ex"), QStringLiteral(" Root = SQRT(ABS(data))"),
              QStringLiteral(" avg = (data1 + data2 +data3 + data4 + data5) / 5"),
              QStringLiteral(" length = SQRT((adj^2) + (opp^2))"),
              QStringLiteral(" TempF = (TempC * 1.8) + 32")}))
    , IndicatorPanel(label(PnlBottom, "IndicatorPanel", ""))
    , EditPopUp(new QMenu(this))
    , PopupCut(EditPopUp->addAction(QStringLiteral("Cut")))
    , PopupCopy(EditPopUp->addAction(QStringLiteral("Copy")))
    , PopupPaste(EditPopUp->addAction(QStringLiteral("Paste")))
{
    setObjectName(QStringLiteral("MathScreen"));
    setWindowTitle(QStringLiteral("Expressions"));
    setModal(true);
    setProperty("HelpContext", helpContext);
    PnlTop->setObjectName(QStringLiteral("PnlTop"));
    PnlBottom->setObjectName(QStringLiteral("PnlBottom"));
    editor->setObjectName(QStringLiteral("editor"));
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setTabChangesFocus(false);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    IndicatorPanel->setFrameShape(QFrame::Panel);
    IndicatorPanel->setFrameShadow(QFrame::Sunken);
    IndicatorPanel->setAlignment(Qt::AlignCenter);
    PopupCut->setObjectName(QStringLiteral("PopupCut"));
    PopupCopy->setObjectName(QStringLiteral("PopupCopy"));
    PopupPaste->setObjectName(QStringLiteral("PopupPaste"));
    // In a QDialog, Enter may press an auto-default button even when the focus is elsewhere. With
    // this off on all four buttons, Enter pressed in one of the lists does not close the screen or
    // start a check.
    CancelBtn->setAutoDefault(false);
    Check->setAutoDefault(false);
    HelpBtn->setAutoDefault(false);
    OKBtn->setAutoDefault(false);

    // One menu serves all three memos, so each connection captures its own memo to tell ShowPopup
    // where the click came from.
    for (QPlainTextEdit *memo : {editor, InLocList, Functions}) {
        memo->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(memo, &QWidget::customContextMenuRequested, this,
            [this, memo](const QPoint &at) { ShowPopup(memo, at); });
    }
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this, &TMathScreen::editorShowStatus);
    // Any key released in the editor, a cut and a paste count as changes of the program.
    editor->installEventFilter(this);
    connect(PopupCut, &QAction::triggered, this, [this] {
        editor->cut();
        MarkProgramModified();
    });
    connect(PopupPaste, &QAction::triggered, this, [this] {
        editor->paste();
        MarkProgramModified();
    });
    connect(PopupCopy, &QAction::triggered, this, [this] {
        // Relies on ShowPopup having given the focus to the memo that was clicked; that is how the
        // shared Copy action finds its source.
        for (QPlainTextEdit *memo : {editor, InLocList, Functions}) {
            if (memo->hasFocus())
                memo->copy();
        }
    });
    connect(Check, &QPushButton::clicked, this, &TMathScreen::CheckClick);
    connect(OKBtn, &QPushButton::clicked, this, &TMathScreen::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TMathScreen::CancelBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpShowContext(helpContext); });

    // The lists beside the editor are as narrow as a fifth of the window: their lines wrap there
    // rather than hide their ends behind a scroll bar.
    for (QPlainTextEdit *memo : {InLocList, Functions}) {
        memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    setMinimumSize(minimumClient);
    resize(minimumClient);
}

TMathScreen::~TMathScreen() = default;

// The entry is borrowed for the length of the call, and m_entry is null again afterwards. The
// backups must be complete before exec, since Check and OK write to the entry while the screen is
// still open.
bool TMathScreen::Execute(TSensor &entry)
{
    m_entry = &entry;
    ArrangeControls();
    LoadExpressions();
    for (const TAttribute *attribute : expressionsOf(entry)) {
        // Copies, not pointers: StoreExpressions replaces the lines in the entry itself.
        m_expressionBackup.push_back(
            std::make_unique<TExpressionAttribute>(attribute->Handle, attribute->GetValue()));
    }
    if (TProgram *program = openProgram()) {
        for (const auto &location : program->InLocs().Entries())
            m_inLocBackup.push_back(*location);
    }
    const bool accepted = exec() == QDialog::Accepted;
    // Edits count however the screen closed, Cancel as well.
    if (editor->document()->isModified())
        MarkProgramModified();
    if (!accepted)
        Restore();
    // Cleared only after Restore, which reads both backups. The names in m_checkMade go too, or
    // the first Check of the next run would try to drop locations that belong to this one.
    m_expressionBackup.clear();
    m_inLocBackup.clear();
    m_checkMade.clear();
    m_entry = nullptr;
    return accepted;
}

// A line break follows each expression, the last one included, so the editor ends with an empty
// line ready for typing.
void TMathScreen::LoadExpressions()
{
    QString text;
    if (m_entry) {
        for (const TAttribute *attribute : expressionsOf(*m_entry))
            text += attribute->GetValue() + QLatin1Char('\n');
    }
    editor->setPlainText(text);
    editor->moveCursor(QTextCursor::Start);
    RefreshMeasurements();
    // Must come after the text is loaded: Execute reads this flag on closing to learn whether the
    // user changed anything.
    editor->document()->setModified(false);
}

// Places each control by hand, as the form has no Qt layout; it therefore runs before the screen
// opens and again on each resize. The bottom panel takes the height its contents need and the top
// panel gets what is left.
void TMathScreen::ArrangeControls()
{
    if (QWidget *owner = parentWidget()) {
        // Only the family comes from the owner; the form keeps its own font size, and the editor
        // is set to 10 points.
        QFont shown = font();
        shown.setFamily(owner->font().family());
        setFont(shown);
        editor->setFont(QFont(owner->font().family(), 10));
    }
    // The examples show every line of theirs, in whatever font the window has taken.
    const int indicatorHeight = IndicatorPanel->sizeHint().height() + 4;
    // One line spacing for each example line, plus frame and document margin above and below, plus
    // 2 to spare. With 7 lines, a spacing of 15, a frame of 1 and a margin of 4 this gives 105 +
    // 10 + 2 = 117.
    const int commentsHeight
        = Comments->document()->blockCount() * Comments->fontMetrics().lineSpacing()
        + 2 * (Comments->frameWidth() + qCeil(Comments->document()->documentMargin())) + 2;
    const int bottomPanelHeight = 8 + commentsHeight + gap + indicatorHeight + 8;
    PnlBottom->setGeometry(0, height() - bottomPanelHeight, width(), bottomPanelHeight);
    PnlTop->setGeometry(0, 0, width(), height() - bottomPanelHeight);

    const int panelWidth = PnlTop->width();
    const int panelHeight = PnlTop->height();
    // The width is shared out in fifths after 40 pixels are set aside for margins and gaps: two
    // for the editor, one for the measurements, two for the functions. At 640 wide a unit is 120,
    // so the editor gets 240.
    const int unit = (panelWidth - 40) / 5;
    const int promptHeight = Prompt1->sizeHint().height();
    const int buttonHeight = buttonSize(OKBtn).height();
    const int memoTop = 8 + promptHeight + 4;
    // The lower bound of 0 keeps the memos from getting a negative height when a large font leaves
    // the top panel too little room.
    const int memoHeight = std::max(0, panelHeight - promptHeight - buttonHeight - 32);
    Prompt1->setGeometry(margin, 8, 2 * unit, promptHeight);
    editor->setGeometry(margin, memoTop, 2 * unit, memoHeight);
    // QRect::right() is the last column inside the rectangle, so 1 is added to reach the first one
    // beyond it.
    const int listLeft = editor->geometry().right() + 1 + gap;
    Prompt2->setGeometry(listLeft, 8, unit, promptHeight);
    InLocList->setGeometry(listLeft, memoTop, unit, memoHeight);
    const int functionsLeft = InLocList->geometry().right() + 1 + gap;
    prompt3->setGeometry(functionsLeft, 8, 2 * unit, promptHeight);
    Functions->setGeometry(functionsLeft, memoTop, 2 * unit, memoHeight);

    const int buttonTop = memoTop + memoHeight + gap;
    Check->setGeometry(QRect(QPoint(margin, buttonTop), buttonSize(Check)));
    // The three buttons start under the function list, unless a large font would push them off
    // the screen's right edge.
    int rowWidth = 2 * gap;
    // The sum starts from the two gaps between three buttons; a further button in this row needs a
    // further gap there.
    for (const QPushButton *button : {OKBtn, CancelBtn, HelpBtn})
        rowWidth += buttonSize(button).width();
    int left = std::min(functionsLeft, panelWidth - margin - rowWidth);
    for (QPushButton *button : {OKBtn, CancelBtn, HelpBtn}) {
        button->setGeometry(QRect(QPoint(left, buttonTop), buttonSize(button)));
        left += button->width() + gap;
    }

    Comments->setGeometry(margin, 8, PnlBottom->width() - 2 * margin, commentsHeight);
    // Sized for a long position such as "99999:999", so the panel keeps its width while the caret
    // moves.
    IndicatorPanel->setGeometry(margin, Comments->geometry().bottom() + 1 + gap,
        IndicatorPanel->fontMetrics().horizontalAdvance(QStringLiteral("99999:999")) + 16,
        indicatorHeight);
}

// Called again after each check, whether it passed or failed, because a check may have declared
// new names.
void TMathScreen::RefreshMeasurements()
{
    InLocList->setPlainText(Kzmain::GetVariableNames().join(QLatin1Char('\n')));
}

void TMathScreen::RemoveExpressions()
{
    // Runs backwards, since deleting an attribute moves those after it down by one; going forwards
    // would skip the neighbour of each deleted line.
    for (int index = m_entry->Attributes.Count() - 1; index >= 0; --index) {
        if (dynamic_cast<const TExpressionAttribute *>(m_entry->Attributes.GetItem(index)))
            m_entry->Attributes.Delete(index);
    }
}

// The new lines go into the entry first, and only then are the locations made by the last check
// offered for dropping. The exchange empties the list at the same time, so the next check starts
// collecting afresh.
void TMathScreen::StoreExpressions()
{
    if (!m_entry)
        return;
    m_entry->SetExpressionLines(editor->toPlainText().split(QLatin1Char('\n')));
    // A refused line has its location too ("IfT" of "If T > 5 Then"): it must not stay declared
    // once the user has written the line anew.
    ResultLocations::DropUnkept(std::exchange(m_checkMade, {}));
}

// Needs m_entry and both backups, so Execute calls it before clearing them. The locations are
// emptied and rebuilt rather than compared, which also removes those that a check added.
void TMathScreen::Restore()
{
    if (!m_entry)
        return;
    RemoveExpressions();
    for (const auto &kept : m_expressionBackup) {
        m_entry->Attributes.Add(
            std::make_unique<TExpressionAttribute>(kept->Handle, kept->GetValue()));
    }
    TProgram *program = openProgram();
    if (!program)
        return;
    TKzInLocCollection &locations = program->InLocs();
    // Entries shrinks with each Delete, so the loop takes the front one anew each time instead of
    // iterating over the list.
    while (!locations.Entries().empty())
        locations.Delete(locations.Entries().front()->Number());
    for (const TInloc &kept : m_inLocBackup) {
        locations.Insert(kept.Number(), kept.GetName());
        // Insert is given only the number and the name; the assignment brings back the rest of the
        // saved location.
        if (TInloc *restored = locations.Find(kept.Number()))
            *restored = kept;
    }
}

bool TMathScreen::CheckExpressions(bool announceSuccess)
{
    TErrorPlace error;
    // CheckResults runs only once the syntax check has passed, so it cannot overwrite the error
    // found first.
    const bool clean = (TKzSession::Instance().LoggerSupportsTarbasic() ? CheckTarbasic(error)
                                                                        : CheckPelmic(error))
        && CheckResults(error);
    RefreshMeasurements();
    if (!clean) {
        ShowError(error);
        return false;
    }
    // Check tells the user that all is well; OK passes false and simply closes the screen.
    if (announceSuccess) {
        TMessageBox::messageBox(this, kzmsg::LoadMessage(3),
            QString::fromLatin1(TKzSession::ApplicationTitle),
            TMessageBox::MB_OK | TMessageBox::MB_ICONASTERISK);
    }
    return true;
}

// Finds the locations made by the translation by comparing names before and after it. If "Zee =
// Vee + Ex" adds Zee to a program that knew only Vee and Ex, Zee is noted for StoreExpressions to
// drop later if it is no longer kept. This is done after a failed translation too. Without an
// entry or a program there is nothing to check, and the result counts as clean.
bool TMathScreen::CheckPelmic(TErrorPlace &error)
{
    TProgram *program = openProgram();
    if (!m_entry || !program)
        return true;
    TKzInLocCollection &locations = program->InLocs();
    QStringList before;
    for (const auto &location : locations.Entries())
        before << location->GetName();
    const bool clean = TranslateLines(locations, error);
    for (const auto &location : locations.Entries()) {
        if (!before.contains(location->GetName()))
            m_checkMade << location->GetName();
    }
    return clean;
}

bool TMathScreen::TranslateLines(TKzInLocCollection &locations, TErrorPlace &error)
{
    const QStringList lines = editor->toPlainText().split(QLatin1Char('\n'));
    // As the generator reads the lines: "_" continues a line on the next, and one ending the last
    // line is dropped.
    const std::vector<int> read = TExpressionAttribute::ReadLines(lines);
    QString expression;
    for (const int index : read) {
        QString line = withoutTrailingBlanks(lines[index]);
        const bool continued = line.endsWith(QLatin1Char('_'));
        if (continued)
            line.chop(1);
        expression += line;
        int number = 0;
        int position = 0;
        // Tested at each joined line, before looking for a continuation, so the error names the
        // line on which the limit is passed: 150 characters continued by 120 make 270, and the
        // second line is reported.
        if (expression.size() > maxExpressionLength) {
            number = 52;
        } else if (continued && index < read.back()) {
            continue;
        } else {
            // Only the error number and position matter here, so the translated text is discarded.
            // The locations, however, are the program's own, and whatever the translator adds to
            // them stays.
            QStringList thrownAway;
            number = kzexpc::TranslateExpression(expression, false, m_entry->ConnectedToID,
                m_entry->SensorID, locations, thrownAway, position);
        }
        if (number != 0) {
            error.text = kzmsg::LoadMessage(number) + QStringLiteral(", line ")
                + QString::number(index + 1);
            error.line = index + 1;
            // The caret needs a column from 1, while the position is still 0 when the length was
            // refused or no place was reported.
            error.column = std::max(position, 1);
            return false;
        }
        expression.clear();
    }
    return true;
}

bool TMathScreen::CheckResults(TErrorPlace &error)
{
    // As Finish and Save refuse it, on any page.
    int line = 0;
    // An empty text means no fault. The line comes back counted from 0 and is raised by 1 to match
    // the other checks.
    error.text = MainNameCheck::FirstCalculationFault(
        editor->toPlainText().split(QLatin1Char('\n')), line);
    error.line = line + 1;
    error.column = 1;
    return error.text.isEmpty();
}

// Three values tell how the run went: compileResult whether the precompiler could be run, exitCode
// what it made of the program, and result how the generation itself ended. The first two are
// turned into text before result is looked at. With no program open the check counts as clean.
bool TMathScreen::CheckTarbasic(TErrorPlace &error)
{
    TProgram *program = openProgram();
    if (!program)
        return true;
    int compileResult = 0;
    int exitCode = 0;
    QString path;
    const int result = program->GenerateTarbasicProgram(
        TTarbasicCodeGenerator::ExpressionCheck, compileResult, exitCode, path, 255);
    int programLine = 0;
    switch (compileResult) {
    case 0:
        // An exit code of 0 leaves the text empty, which means success. Otherwise the compile
        // result supplies the text and the program line; if it yields none, the first line of the
        // result file is used, and failing that a message with the path and exit code.
        if (exitCode != 0
            && program->TarbasicProgram.ReadCompileResult(error.text, 255, &programLine) == 0) {
            const QString reason = firstResultLine();
            error.text = reason.isEmpty()
                ? QStringLiteral("Tarbasic precompiler (%1) ended with exit code %2 without "
                                 "naming the line in error.")
                      .arg(path)
                      .arg(exitCode)
                : reason;
        }
        break;
    case -1:
        // A check that never ran found nothing: it is no clean check.
        error.text = QStringLiteral("Tarbasic precompiler (%1) could not be started.  Unable to "
                                    "check syntax of the expressions.")
                         .arg(path);
        break;
    case -2:
        error.text = kzmsg::FormatMessage(kzmsg::LoadMessage(104), path);
        break;
    case -3:
        error.text = kzmsg::LoadMessage(105);
        break;
    default:
        error.text = kzmsg::LoadMessage(108);
        break;
    }
    // A positive result is a message number, used only if the run has not explained itself
    // already. A negative one adds no text but still fails the check below.
    if (error.text.isEmpty() && result > 0)
        error.text = kzmsg::LoadMessage(result);
    // The precompiler counts the lines of the program it checked; the user looks for the line of
    // the calculation.
    const int line = m_entry
        ? editorLineOf(*m_entry, editor->toPlainText().split(QLatin1Char('\n')),
            program->TarbasicProgram.CalculationAt(programLine))
        : 0;
    // With 0 the error belongs to none of this entry's calculations, and the message goes out
    // without an editor line.
    if (line > 0) {
        error.text = error.text.trimmed() + QStringLiteral(", line ") + QString::number(line);
        error.line = line;
    }
    // Both files must stay until here, as the error text and the calculation's line have been
    // worked out from the run by now.
    FileWrites::Remove(program->TarbasicProgram.FileName());
    FileWrites::Remove(Kzmisc::UserDataFilePath(resultFileName));
    // Both conditions are needed: a generation that failed with a negative result has no text, yet
    // must not pass as clean.
    return error.text.isEmpty() && result == 0;
}

void TMathScreen::ShowError(const TErrorPlace &error)
{
    // A failure the generation has shown already (-1) needs no second box.
    if (!error.text.isEmpty()) {
        TMessageBox::messageBox(this, error.text, QString::fromLatin1(TKzSession::ApplicationTitle),
            TMessageBox::MB_OK | TMessageBox::MB_ICONHAND);
    }
    editor->setFocus();
    // A line beyond the end of the text cannot be shown, so the caret goes to the start of the
    // editor instead.
    if (error.line > editor->document()->blockCount())
        PlaceCaret(1, 1);
    else
        PlaceCaret(error.line, error.column);
}

// Line and column count from 1. A block's length includes its line end, so the furthest step is
// one less: "TempF = 5" has 9 characters and length 10, and column 20 puts the caret after the
// 9th. On an empty line the caret stays at the start.
void TMathScreen::PlaceCaret(int line, int column)
{
    const QTextBlock block = editor->document()->findBlockByNumber(line - 1);
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor,
        std::min(column - 1, std::max(block.length() - 1, 0)));
    editor->setTextCursor(cursor);
}

void TMathScreen::CheckClick()
{
    StoreExpressions();
    CheckExpressions(true);
}

void TMathScreen::OKBtnClick()
{
    // The lines are stored even if the check then fails and the screen stays open; a later Cancel
    // still undoes them through Execute.
    StoreExpressions();
    if (CheckExpressions(false))
        accept();
}

void TMathScreen::CancelBtnClick()
{
    // Execute puts the calculations and input locations back once the screen has closed.
    reject();
}

void TMathScreen::resizeEvent(QResizeEvent *event)
{
    TVmrForm::resizeEvent(event);
    ArrangeControls();
}

void TMathScreen::showEvent(QShowEvent *event)
{
    // Centres the window on the primary screen's free area, not over its owner.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect placed = frameGeometry();
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }
    TVmrForm::showEvent(event);
    editor->setFocus();
    // Showing the form need not move the caret, so the indicator is filled in here once.
    editorShowStatus();
}

// Both parts count from 1, so the start of the text reads "1:1" and the first number agrees with
// the line named in error messages.
void TMathScreen::editorShowStatus()
{
    const QTextCursor cursor = editor->textCursor();
    IndicatorPanel->setText(
        QStringLiteral("%1:%2").arg(cursor.blockNumber() + 1).arg(cursor.positionInBlock() + 1));
}

void TMathScreen::ShowPopup(QPlainTextEdit *source, const QPoint &at)
{
    // Comes before the menu opens, since the Copy action looks for the memo that has the focus.
    source->setFocus();
    const bool editing = source == editor;
    PopupCut->setEnabled(editing && editor->textCursor().hasSelection());
    PopupCopy->setEnabled(source->textCursor().hasSelection());
    PopupPaste->setEnabled(editing && editor->canPaste());
    EditPopUp->popup(source->viewport()->mapToGlobal(at));
}

bool TMathScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editor && event->type() == QEvent::KeyRelease)
        MarkProgramModified();
    // The event is only observed here and then passed on, so the editor still handles the key
    // itself.
    return TVmrForm::eventFilter(watched, event);
}

// Only ever sets the flag. Restore does not clear it, so a program changed and then cancelled
// still counts as modified.
void TMathScreen::MarkProgramModified()
{
    if (TProgram *program = openProgram())
        program->Modified = true;
}
