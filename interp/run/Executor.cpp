// The statement executor: the scanner's position is the program counter; a statement is
// recognised by its first token each time it runs, loops go back to a recorded head, and the
// parts not taken are skipped by counting nested keywords.
#include "interp/parse/BasicParser.h"

#include "interp/run/NumericOps.h"
#include "interp/scan/ScannerText.h"
#include "interp/scan/Tokens.h"
#include "interp/tables/TypeIds.h"

#include <cstdio>
#include <iostream>

namespace interp {

namespace {

using TStopSet = std::bitset<256>;

// Tokens must lie between 0 and 255: std::bitset throws std::out_of_range for others, negative
// ones included.
TStopSet setOf(std::initializer_list<int> tokens)
{
    TStopSet set;
    for (int token : tokens)
        set.set(size_t(token));
    return set;
}

// The range is tested first because bitset::test throws outside it. A token beyond the range is
// simply in no set.
bool inSet(const TStopSet &set, int token)
{
    return token >= 0 && token < 256 && set.test(size_t(token));
}

bool isCounterType(uint16_t type)
{
    return type == ty::Real || type == ty::Integer || type == ty::Word || type == ty::Byte
        || type == ty::LongInt;
}

} // namespace

// Brings the engine back to where a run, call or statement found it, however it ended.
class TBasicParser::TRunScope
{
public:
    explicit TRunScope(TBasicParser &engine)
        : m_engine(engine)
        , m_scopes(engine.m_scopes.size())
        , m_positions(engine.m_positions.size())
        , m_level(engine.m_scopeLevel)
        , m_loopDepth(engine.m_loopDepth)
    {
    }
    // Also runs when a stop is thrown through the block, so the cleaning up cannot depend on the
    // statements having finished.
    ~TRunScope()
    {
        while (m_engine.m_scopes.size() > m_scopes) {
            m_engine.PopScope();
            --m_engine.m_scopeLevel;
        }
        // Positions left over are dropped without moving the scanner. Whoever needs the scanner
        // back must move it, as CallProcedure and ExecuteStatement do.
        if (m_engine.m_positions.size() > m_positions)
            m_engine.m_positions.resize(m_positions);
        // Loops are still open here if a routine was left from inside one, by a RETURN or an
        // error.
        while (m_engine.m_loopDepth > m_loopDepth)
            m_engine.removeLoop(m_engine.m_loopDepth--);
        // Set last, so the recorded level holds whatever the popping above made of it.
        m_engine.m_scopeLevel = m_level;
    }

private:
    TBasicParser &m_engine;
    size_t m_scopes;
    size_t m_positions;
    int32_t m_level;
    uint16_t m_loopDepth;
};

// Runs statements until the token current after one of them is in the stop set, or is the end of
// the source or an abort. The stop token is already read then, and the caller finds it in Token.
// Nested blocks share that one token, so a statement that has dealt with its own end must clear
// it, as ifStatement does.
void TBasicParser::statementBlock(const TStopSet &stop)
{
    if (deepEnough())
        return;
    // A guard and not plain code at the end, because a stop leaves the block as an exception and
    // the nesting count and run state must be put back then too.
    struct TBlockState
    {
        TBasicParser &engine;
        uint8_t runState;
        TBlockState(TBasicParser &e)
            : engine(e)
            , runState(e.m_runState)
        {
            ++engine.m_blockNesting;
            engine.m_runState = engine.m_runMode;
        }
        ~TBlockState()
        {
            engine.m_runState = runState;
            --engine.m_blockNesting;
        }
    } state(*this);
    for (;;) {
        checkStop();
        const int token = NextToken();
        switch (token) {
        // These words do nothing here, but they stay current, so the test at the end of the loop
        // can find them in the stop set.
        case tok::EndOfSource:
        case tok::Abort:
        case tok::Else:
        case tok::Comment:
        case tok::Semicolon:
        case tok::EndIf:
        case tok::EndCase:
        case tok::EndSwitch:
            break;
        case tok::If:
            ifStatement();
            break;
        case tok::While:
            whileStatement();
            break;
        case tok::Wend:
            wendStatement();
            break;
        case tok::For:
            forStatement();
            break;
        case tok::EndFor:
            endForStatement();
            break;
        case tok::Repeat:
            repeatStatement();
            break;
        case tok::Until:
            untilStatement();
            break;
        case tok::Switch:
            switchStatement();
            break;
        case tok::Continue:
            continueStatement();
            break;
        case tok::Return:
            returnStatement();
            break;
        case tok::Write:
        case tok::WriteLn:
            writeStatement(token == tok::WriteLn);
            break;
        case tok::Read:
        case tok::ReadLn:
            readStatement(token == tok::ReadLn);
            break;
        case tok::EndProc:
            routineEnd();
            break;
        case tok::LocalVariable:
        case tok::GlobalVariable:
            assignment();
            break;
        case tok::RoutineName:
            // Inside a routine its own name followed by := sets the result; in other cases the
            // name is a call, which makes recursion possible.
            if (!m_scopes.empty() && m_currentProc.Name == m_scopes.back().Name
                && PeekToken() == tok::Assign)
                functionResult();
            else
                callRoutine(m_currentProc);
            break;
        case tok::Global:
            variableBlock(TVARIABLE::globalScope);
            break;
        case tok::Local:
            variableBlock(m_scopeLevel);
            break;
        default:
            ReportError(8);
            return;
        }
        // Asked again and not taken from the token read above, since the statement may have
        // changed it: a finished IF leaves no token, a RETURN leaves Return.
        const int current = Token();
        if (current == tok::EndOfSource || current == tok::Abort || inSet(stop, current))
            return;
    }
}

// Passes over source without running it. It ends at a stop token outside nested constructs, or at
// the closing keyword that belongs to the construct being skipped. For a false IF that holds
// another IF, the inner IF makes the depth 1, the inner ENDIF makes it 0, and the next ENDIF makes
// it -1 and ends the passage.
void TBasicParser::skip(const TStopSet &stop, const TStopSet &open, const TStopSet &close)
{
    // Passing reads only tokens: the same passage over unchanged lines ends where it ended
    // before, and only a watcher of the lines entered could tell it was not read again.
    const bool keep = !Events.OnSrcLineEnter && !ErrorFlag();
    const int32_t line = m_scanner.Line();
    const int column = m_scanner.Column();
    const int first = Token();
    TKeptSkip *kept = keep ? keptSkip(line, column, first, stop, open, close) : nullptr;
    if (kept) {
        // Line, column, token and text together are what a real passage would leave behind; the
        // callers look at the token next to see how it ended.
        m_scanner.MoveTo(kept->EndLine, kept->EndColumn);
        m_scanner.SetToken(kept->EndToken);
        m_scanner.SetTokenText(kept->EndText);
        return;
    }
    const uint8_t runState = m_runState;
    m_runState = Running;
    int depth = 0;
    bool dotted = false;
    for (;;) {
        const int current = Token();
        // The stop set counts at depth 0 only, so the ELSE of a nested IF is passed over. The
        // token already current on entry is tested as well.
        if (depth == 0 && inSet(stop, current))
            break;
        if (current == tok::EndOfSource || current == tok::Abort)
            break;
        const int token = m_scanner.PassToken();
        // A dotted name is named each time it is passed, and its naming can fail.
        dotted = dotted
            || (token != tok::StringLiteral && token != tok::RealLiteral
                && TokenText().find('.') != std::string::npos);
        // Opening words are tested first and the depth is lowered only for a closing one. The own
        // closing word takes it below zero, and so it need not be in the stop set.
        if (inSet(open, token))
            ++depth;
        else if (inSet(close, token) && --depth < 0)
            break;
    }
    m_runState = runState;
    if (keep && !dotted)
        keepSkip(line, column, first, stop, open, close);
}

// Finds an earlier passage that started at the same place, and checks that it may be used again.
// On a mismatch the caller reads the source anew, and keepSkip then overwrites the entry if the
// new passage can be kept.
TBasicParser::TKeptSkip *TBasicParser::keptSkip(int32_t line, int column, int first,
    const TStopSet &stop, const TStopSet &open, const TStopSet &close)
{
    // The line fills the upper 32 bits of the key and the column the lower ones. The casts to
    // uint32_t stop a negative column from spilling its sign into the line.
    const auto found = m_keptSkips.find((uint64_t(uint32_t(line)) << 32) | uint32_t(column));
    if (found == m_keptSkips.end())
        return nullptr;
    TKeptSkip &kept = found->second;
    // One place can be skipped with different sets or from a different current token, which may
    // end elsewhere, so these must agree too.
    if (kept.First != first || kept.Stop != stop || kept.Open != open || kept.Close != close)
        return nullptr;
    // One stamp was kept for each line from the first to the last, and a single difference means
    // that the text has changed since.
    for (size_t i = 0; i < kept.Stamps.size(); ++i) {
        if (m_lines.Stamp(line + int32_t(i)) != kept.Stamps[i])
            return nullptr;
    }
    return &kept;
}

// Keeps a finished passage for keptSkip. One that ended at the end of the source, by an abort or
// with an error is left out, as is one over more than 256 lines, because each of its stamps is
// compared at each use.
void TBasicParser::keepSkip(int32_t line, int column, int first, const TStopSet &stop,
    const TStopSet &open, const TStopSet &close)
{
    constexpr size_t maxKeptSkips = 1 << 12;
    constexpr int32_t maxKeptSkipLines = 256;
    const int ended = Token();
    const int32_t lines = m_scanner.Line() - line + 1;
    if (ErrorFlag() || ended == tok::EndOfSource || ended == tok::Abort || lines < 1
        || lines > maxKeptSkipLines)
        return;
    TKeptSkip kept {
        first, stop, open, close, m_scanner.Line(), m_scanner.Column(), ended, TokenText(), {}};
    for (int32_t i = 0; i < lines; ++i) {
        const uint64_t stamp = m_lines.Stamp(line + i);
        // A text that is no stored line has no stamp: nothing tells when it changes.
        if (stamp == 0)
            return;
        kept.Stamps.push_back(stamp);
    }
    // At 4096 entries the whole store is emptied. That costs just time, since a lost passage is
    // read again when it is next needed.
    if (m_keptSkips.size() >= maxKeptSkips)
        m_keptSkips.clear();
    m_keptSkips[(uint64_t(uint32_t(line)) << 32) | uint32_t(column)] = std::move(kept);
}

// Evaluates the expression that the target's type calls for and stores it; assignments, function
// results and RETURN share it. The value is complete before the store begins, so a target may
// appear in its own expression. Pointers and texts add a report of their own, since their
// evaluators can fail without one.
bool TBasicParser::evaluateInto(uint16_t type, uint32_t address, bool slot)
{
    switch (type) {
    case ty::Pointer: {
        uint32_t pointer = 0;
        if (!EvaluatePointer(pointer)) {
            ReportError(17);
            return false;
        }
        storePointer(address, pointer);
        return true;
    }
    case ty::String:
    case ty::PChar:
    case ty::PCharAlias:
    case ty::Char: {
        // The text is built in a buffer apart from the target, so adding to a string still reads
        // the old string while the new one grows.
        const TLentText text(*this);
        if (!EvaluateString(*text)) {
            ReportError(18);
            return false;
        }
        if (!storeText(type, address, *text, slot)) {
            ReportError(20);
            return false;
        }
        return true;
    }
    case ty::Real:
    case ty::Integer:
    case ty::Word:
    case ty::Byte:
    case ty::LongInt: {
        double value = 0;
        if (!EvaluateNumeric(value))
            return false;
        storeNumber(type, address, value);
        return true;
    }
    case ty::Boolean:
    case ty::Bool: {
        uint8_t truth = 0;
        if (!EvaluateBoolean(truth))
            return false;
        storeTruth(type, address, truth);
        return true;
    }
    default:
        ReportError(21);
        return false;
    }
}

void TBasicParser::assignment()
{
    // A copy, because locate changes it and the index expression may name other variables.
    TVariable variable = m_current;
    if (variable.IsConstant) {
        ReportError(25);
        return;
    }
    uint32_t address = 0;
    if (!locate(variable, address) || !ExpectToken(tok::Assign, ":="))
        return;
    if (variable.IsTable)
        return;
    const uint16_t type = variable.TypeId;
    if (type >= ty::FirstUserType || type == ty::Text)
        return;
    if (ty::IsPChar(type) && address == 0) {
        // A PCHAR gets its cell with its first value.
        address = allocate(4);
        variable.Data = address;
        // The new address has to go back to the variable's own entry. With the copy alone the
        // entry would still say 0, and the next assignment would allocate another cell.
        postVariable(variable);
    }
    if (!evaluateInto(type, address, variable.Slot))
        return;
    if (PeekToken() == tok::Semicolon)
        NextToken();
}

// Stores the result and lets the routine run on, unlike returnStatement, which also ends it. The
// first NextToken takes the := that statementBlock had only peeked at.
void TBasicParser::functionResult()
{
    NextToken();
    const uint16_t type = m_scopes.back().ResultType;
    const uint32_t slot = ResultSlot(type);
    // Address 0 means that the type has no result slot, so there is nowhere to put a value.
    if (slot == 0) {
        ReportError(21);
        return;
    }
    if (evaluateInto(type, slot, false) && PeekToken() == tok::Semicolon)
        NextToken();
}

// Runs the branch that applies and passes over the other. It then clears the current token, so
// that an enclosing block does not take this ENDIF for its own end. Return is among the stops
// because returnStatement leaves that token when the routine has ended inside the branch.
void TBasicParser::ifStatement()
{
    uint8_t condition = 0;
    if (!EvaluateBoolean(condition))
        return;
    if (PeekToken() == tok::Then)
        NextToken();
    if (PeekToken() == tok::Begin)
        NextToken();
    // Made once: an IF is met often.
    static const TStopSet thenEnd = setOf({tok::Else, tok::EndIf, tok::Return});
    static const TStopSet elseStart = setOf({tok::Else});
    static const TStopSet elseEnd = setOf({tok::EndIf, tok::Return});
    static const TStopSet opening = setOf({tok::If});
    static const TStopSet closing = setOf({tok::EndIf});
    // A RETURN in a branch lowers the scope level. If it is lower afterwards, the routine holding
    // this IF is gone and the scanner stands in its caller, so neither skipping nor clearing the
    // token is allowed.
    const int32_t level = m_scopeLevel;
    if (condition) {
        statementBlock(thenEnd);
        if (m_scopeLevel < level)
            return;
        const int ended = Token();
        if (ended == tok::Else) {
            // The branch that ran stopped at its ELSE. With no stop tokens the skip goes on to the
            // ENDIF of this IF, past any nested ones.
            skip({}, opening, closing);
            m_scanner.SetToken(noToken);
        } else if (ended == tok::EndOfSource || ended == tok::EndIf || ended == tok::Return) {
            m_scanner.SetToken(noToken);
        } else if (ended != tok::Abort) {
            ReportError(31);
        }
        return;
    }
    // A false condition looks for its own ELSE; without one the skip ends at the ENDIF and no
    // branch runs.
    skip(elseStart, opening, closing);
    const int ended = Token();
    if (ended == tok::Else) {
        statementBlock(elseEnd);
        if (m_scopeLevel >= level)
            m_scanner.SetToken(noToken);
    } else if (ended == tok::EndIf || ended == tok::Return) {
        m_scanner.SetToken(noToken);
    } else if (ended != tok::Abort) {
        ReportError(31);
    }
}

// The innermost loop must be of the kind that the closing keyword expects. An ENDFOR met while a
// WHILE is innermost gives error 35 and leaves the loops as they are.
TBasicParser::TLoopRow *TBasicParser::loopRow(int kind, int error)
{
    TLoopRow *row = loopAt(m_loopDepth);
    if (!row || row->Kind != kind) {
        ReportError(error);
        return nullptr;
    }
    return row;
}

void TBasicParser::recordExit(TLoopRow &row)
{
    if (row.ExitLine != 0)
        return;
    row.ExitLine = CurrentLine();
    row.ExitPos = uint16_t(CurrentColumn());
}

void TBasicParser::leaveLoop()
{
    removeLoop(m_loopDepth);
    if (m_loopDepth > 0)
        --m_loopDepth;
}

// The head is wherever the scanner stands at the call, so the moment matters: before the condition
// for WHILE, behind the whole header for FOR, and at the start of the body for REPEAT. Opening can
// enlarge the list of rows, so references to rows taken earlier may no longer hold.
TBasicParser::TLoopRow &TBasicParser::openLoop(int kind)
{
    ++m_loopDepth;
    // Rows are found by the depth itself, starting at 1, so depth 3 needs a list of 4.
    if (m_loopDepth >= m_loopRows.size())
        m_loopRows.resize(size_t(m_loopDepth) + 1);
    TLoopRow &row = m_loopRows[m_loopDepth];
    // The row may still hold an earlier loop of the same depth, whose exit position would be wrong
    // for this one.
    row = TLoopRow();
    row.Open = true;
    row.Kind = kind;
    row.HeadLine = CurrentLine();
    row.HeadPos = uint16_t(CurrentColumn());
    return row;
}

// The depth has 16 bits; one more than 65535 would wrap to 0. Checked before openLoop raises it.
bool TBasicParser::loopRoom()
{
    if (m_loopDepth < UINT16_MAX)
        return true;
    ReportError(nestingTooDeepError);
    return false;
}

// The loop is opened before the test, so that the head lies in front of the condition and each
// return to it evaluates the condition again.
void TBasicParser::whileStatement()
{
    if (!loopRoom())
        return;
    openLoop(tok::While);
    whileTest();
}

// True means that the scanner stands at the body and it should run. False means that the loop was
// left or that an error was reported, so the caller must not run the body.
bool TBasicParser::whileTest()
{
    if (Events.OnLoopCallback)
        Events.OnLoopCallback();
    uint8_t condition = 0;
    if (!EvaluateBoolean(condition))
        return false;
    if (condition)
        return true;
    const TLoopRow *row = loopAt(m_loopDepth);
    // The exit is known once WEND has been reached. Before that, as when the condition is false at
    // first, the body is skipped and nested WHILE and WEND pairs are counted.
    if (row && row->ExitLine != 0) {
        moveTo(row->ExitLine, row->ExitPos);
    } else {
        skip({}, setOf({tok::While}), setOf({tok::Wend}));
        if (Token() != tok::Wend) {
            ReportError(33);
            return false;
        }
    }
    leaveLoop();
    return false;
}

// The exit is recorded before the jump back, while the scanner is still just behind WEND.
// runKeptLoop gets the loop only when its end is known and the test has asked for another pass.
void TBasicParser::wendStatement()
{
    TLoopRow *row = loopRow(tok::While, 32);
    if (!row)
        return;
    recordExit(*row);
    moveTo(row->HeadLine, row->HeadPos);
    if (whileTest())
        runKeptLoop();
}

void TBasicParser::forStatement()
{
    if (!isVariable(NextToken())) {
        ReportError(26);
        return;
    }
    TVariable counter = m_current;
    if (!isCounterType(counter.TypeId) || counter.IsArray || counter.IsTable) {
        ReportError(12);
        return;
    }
    if (counter.IsConstant) {
        ReportError(25);
        return;
    }
    if (!ExpectToken(tok::Assign, ":=") || !loopRoom())
        return;
    double start = 0;
    if (!EvaluateNumeric(start))
        return;
    // Stored before the limit is read, so a limit that names the counter sees the start value:
    // from 2 to i + 3 runs up to 5.
    storeNumber(counter.TypeId, counter.Data, start);
    const int direction = NextToken();
    if (direction != tok::To && direction != tok::DownTo) {
        ReportError(34);
        return;
    }
    double step = direction == tok::To ? 1.0 : -1.0;
    double limit = 0;
    if (!EvaluateNumeric(limit))
        return;
    // STEP replaces the 1 or -1 that the direction word gave, sign included. Counting down with a
    // STEP therefore takes a negative value.
    if (PeekToken() == tok::Step) {
        NextToken();
        if (!EvaluateNumeric(step))
            return;
    }
    if (PeekToken() == tok::Do)
        NextToken();
    // Opened after the limit and the step are evaluated. They are thus read once and stay fixed,
    // and a routine called in them cannot disturb this row.
    TLoopRow &row = openLoop(tok::For);
    // The counter is kept by name and scope and not by address, and it is looked up again at each
    // test and step.
    row.CounterName = m_nameIds.Intern(counter.VarName);
    row.CounterScope = counter.Scope;
    row.Limit = limit;
    row.Step = step;
    forTest();
}

// The limit is inclusive: from 1 to 3 the body runs with 1, 2 and 3, and the counter is 4 when the
// loop ends. A step of 0 is tested like a downward one. If the start is already past the limit,
// the body is skipped as in whileTest.
bool TBasicParser::forTest()
{
    if (Events.OnLoopCallback)
        Events.OnLoopCallback();
    const TLoopRow *row = loopAt(m_loopDepth);
    if (!row)
        return false;
    const TVariable *counter = variableAt(row->CounterScope, row->CounterName);
    if (!counter) {
        ReportError(26);
        return false;
    }
    const double value = readNumber(counter->TypeId, counter->Data);
    if ((row->Step > 0 && value <= row->Limit) || (row->Step <= 0 && value >= row->Limit))
        return true;
    if (row->ExitLine != 0) {
        moveTo(row->ExitLine, row->ExitPos);
    } else {
        skip({}, setOf({tok::For}), setOf({tok::EndFor}));
        if (Token() != tok::EndFor) {
            ReportError(36);
            return false;
        }
    }
    leaveLoop();
    return false;
}

// Reads the counter from memory again, so a change made by the body counts. The sum is formed as a
// double and stored in the counter's own type.
void TBasicParser::stepCounter(const TLoopRow &row)
{
    const TVariable *counter = variableAt(row.CounterScope, row.CounterName);
    if (!counter) {
        ReportError(26);
        return;
    }
    storeNumber(
        counter->TypeId, counter->Data, readNumber(counter->TypeId, counter->Data) + row.Step);
}

void TBasicParser::endForStatement()
{
    TLoopRow *row = loopRow(tok::For, 35);
    if (!row)
        return;
    recordExit(*row);
    stepCounter(*row);
    // A failed step stops here, before the scanner is moved back to the head.
    if (ErrorFlag())
        return;
    moveTo(row->HeadLine, row->HeadPos);
    if (forTest())
        runKeptLoop();
}

// Nothing is tested, so the body runs at least once. The head is recorded and the block that is
// already running goes on into the body.
void TBasicParser::repeatStatement()
{
    if (!loopRoom())
        return;
    openLoop(tok::Repeat);
}

void TBasicParser::untilStatement()
{
    if (Events.OnLoopCallback)
        Events.OnLoopCallback();
    if (!loopRow(tok::Repeat, 37))
        return;
    uint8_t condition = 0;
    if (!EvaluateBoolean(condition))
        return;
    // Fetched again after the condition: a routine called there may open loops of its own and move
    // the rows. Only now is the scanner behind the condition, where the exit lies.
    TLoopRow *row = loopAt(m_loopDepth);
    if (!row)
        return;
    recordExit(*row);
    if (condition) {
        leaveLoop();
    } else {
        moveTo(row->HeadLine, row->HeadPos);
        runKeptLoop();
    }
}

// Goes on with the next pass of the innermost loop, which must be a FOR or a WHILE. The exit is
// not recorded, because the end has not been reached. The scanner returns to the head first, so a
// failed test with no known exit skips the whole body with its nesting intact.
void TBasicParser::continueStatement()
{
    const TLoopRow *row = loopAt(m_loopDepth);
    if (!row) {
        ReportError(41);
        return;
    }
    // A copy, since the test can close the loop and with it the row that the pointer refers to.
    const TLoopRow found = *row;
    if (found.Kind == tok::For) {
        stepCounter(found);
        if (ErrorFlag())
            return;
        moveTo(found.HeadLine, found.HeadPos);
        forTest();
    } else if (found.Kind == tok::While) {
        moveTo(found.HeadLine, found.HeadPos);
        whileTest();
    } else {
        ReportError(41);
    }
}

// Evaluates the selector once and compares it with the CASE labels in order until one matches. The
// selector's kind decides how the labels are read, so text labels cannot follow a number. Numbers
// must be exactly equal, and a missing text equals an empty one.
void TBasicParser::switchStatement()
{
    bool numeric = false;
    double number = 0;
    TText text;
    if (IsNumericExpression()) {
        numeric = true;
        if (!EvaluateNumeric(number))
            return;
    } else if (IsStringExpression()) {
        if (!EvaluateString(text))
            return;
    } else {
        ReportError(42);
        return;
    }
    if (PeekToken() == tok::Of)
        NextToken();
    const int32_t level = m_scopeLevel;
    for (;;) {
        const int next = PeekToken();
        if (next == tok::EndSwitch || ErrorFlag())
            break;
        if (next == tok::EndOfSource) {
            ReportError(22, "ENDSWITCH");
            return;
        }
        if (next == tok::Else) {
            NextToken();
            statementBlock(setOf({tok::Return, tok::EndCase, tok::EndSwitch}));
            if (m_scopeLevel < level)
                return;
            break;
        }
        if (!ExpectToken(tok::Case, "CASE"))
            return;
        bool equal = false;
        if (numeric) {
            double value = 0;
            if (!EvaluateNumeric(value))
                return;
            equal = value == number;
        } else {
            TText value;
            if (!EvaluateString(value)) {
                ReportError(18);
                return;
            }
            equal = value.value_or("") == text.value_or("");
        }
        if (!ExpectToken(tok::Colon, ":"))
            return;
        if (!equal) {
            // Leads to the ENDCASE of this CASE; those of a nested SWITCH are counted and passed
            // over.
            skip({}, setOf({tok::Case}), setOf({tok::EndCase}));
            continue;
        }
        statementBlock(setOf({tok::Return, tok::EndCase}));
        // The routine was left from inside the case, so the scanner stands in its caller and must
        // not look for this ENDSWITCH.
        if (m_scopeLevel < level)
            return;
        break;
    }
    if (PeekToken() == tok::EndSwitch)
        NextToken();
    else if (!ErrorFlag())
        skip({}, setOf({tok::Switch}), setOf({tok::EndSwitch}));
}

void TBasicParser::returnStatement()
{
    if (m_scopes.empty())
        return;
    const uint16_t type = m_scopes.back().ResultType;
    // The value is stored before routineEnd removes the scope from which the result type comes. A
    // routine without a result has no expression to read.
    if (type != ty::None && !evaluateInto(type, ResultSlot(type), false))
        return;
    routineEnd();
    // Return ends the blocks around this statement, whose stop sets contain it. An end of source
    // set by routineEnd is left alone, as it must end the whole run.
    if (Token() != tok::EndOfSource)
        m_scanner.SetToken(tok::Return);
}

// Leaves the running routine. With a caller the scanner goes back to the saved position, and
// EndProc tells the block that ran the routine that it is over. For the outermost routine the
// level falls from 0 to -1 and the end of the source is set instead, which ends the blocks one
// after another.
void TBasicParser::routineEnd()
{
    // A statement run on its own has no routine of its own to end: it would end the one that
    // runs it and go on in that routine's caller.
    if (m_scopes.size() <= m_statementScopes) {
        ReportError(10);
        return;
    }
    PopScope();
    --m_scopeLevel;
    if (m_scopeLevel < 0 || m_positions.empty()) {
        m_scanner.SetToken(tok::EndOfSource);
        return;
    }
    popPosition();
    --m_scopeLevel;
    m_scanner.SetToken(tok::EndProc);
}

// Without a colon the width stays as it was, and -1 means that none has been given yet. The value
// is clamped to its limits while still 64 bits wide, before it becomes an int.
bool TBasicParser::writeWidth(int &width)
{
    if (PeekToken() != tok::Colon)
        return true;
    NextToken();
    double value = 0;
    if (!EvaluateNumeric(value))
        return false;
    // A width once given holds for the items after it; FormatReal's room bounds it.
    width = int(std::clamp<int64_t>(TruncInt64(value), -1, int64_t(maxShortString)));
    return true;
}

void TBasicParser::writeStatement(bool newLine)
{
    // WRITELN without brackets just ends the line; this form goes to the host or to standard
    // output.
    if (newLine && PeekToken() == tok::Semicolon) {
        NextToken();
        if (Events.OnAdvanceLine)
            Events.OnAdvanceLine();
        else
            std::cout << '\n' << std::flush;
        return;
    }
    if (!ExpectToken(tok::OpenParen, "("))
        return;
    uint32_t file = 0;
    bool discard = false;
    bool toFile = false;
    if (IsFileVariable()) {
        NextToken();
        toFile = true;
        file = m_current.Data;
        // Discarded items are still evaluated, so the routines they call run and errors in them
        // are reported.
        discard = m_current.TypeId == 15 || !TextFiles();
        if (PeekToken() != tok::CloseParen && !ExpectToken(tok::Comma, ","))
            return;
    }
    int width = -1;
    bool first = true;
    // The first pass is made without a check, so that an item of the wrong kind or an unknown name
    // is reported below. Empty brackets leave the loop there.
    while (first || IsExpressionStart()) {
        first = false;
        std::string text;
        if (IsNumericExpression()) {
            double value = 0;
            if (!EvaluateNumeric(value) || !writeWidth(width))
                return;
            text = FormatReal(width, 0, value);
        } else if (IsStringExpression()) {
            TText value;
            if (!EvaluateString(value)) {
                ReportError(18);
                return;
            }
            text = value.value_or("");
            if (!writeWidth(width))
                return;
            // Texts are padded on the left here just for standard output: "ab" with width 5 gets
            // three spaces. The host and files receive the text without padding.
            if (!toFile && !Events.OnWrite && width > int(text.size()))
                text.insert(0, size_t(width) - text.size(), ' ');
        } else {
            if (PeekToken() == tok::CloseParen)
                break;
            const int token = NextToken();
            ReportError(token == tok::UnknownName ? 8 : 47);
            return;
        }
        if (toFile) {
            if (!discard)
                TextFiles()->Write(file, text);
        } else if (Events.OnWrite) {
            Events.OnWrite(text);
        } else {
            std::cout << text;
        }
        // The comma is taken if it is there; the next item is recognised by its own first token.
        if (PeekToken() == tok::Comma)
            NextToken();
    }
    if (newLine) {
        if (toFile) {
            if (!discard)
                TextFiles()->EndLine(file);
        } else if (Events.OnAdvanceLine) {
            Events.OnAdvanceLine();
        } else {
            std::cout << '\n';
        }
    }
    if (!toFile && !Events.OnWrite)
        std::cout << std::flush;
    if (!ExpectToken(tok::CloseParen, ")"))
        return;
    if (PeekToken() == tok::Semicolon)
        NextToken();
}

// Stores a line of input according to the target's type, cut to what is allowed: a short string's
// length for texts and one character for Char. Numbers use up to 120 characters, and strtod stops
// at the first one that does not fit, so "12abc" reads as 12.
bool TBasicParser::storeInputText(
    const TVariable &target, uint32_t address, const std::string &text)
{
    switch (target.TypeId) {
    case ty::String:
    case ty::PChar:
    case ty::PCharAlias:
        return storeText(target.TypeId, address, text.substr(0, maxShortString), target.Slot);
    case ty::Char:
        return storeText(target.TypeId, address, text.substr(0, 1), false);
    case ty::Real:
    case ty::Integer:
    case ty::LongInt:
    case ty::Word:
    case ty::Byte:
        // A text that is no number reads as 0, as a failed conversion leaves it.
        storeNumber(target.TypeId, address, std::strtod(text.substr(0, 120).c_str(), nullptr));
        return true;
    default:
        ReportError(40);
        return false;
    }
}

void TBasicParser::readStatement(bool line)
{
    if (!ExpectToken(tok::OpenParen, "("))
        return;
    uint32_t file = 0;
    bool fromFile = false;
    if (line && IsFileVariable()) {
        NextToken();
        file = m_current.Data;
        fromFile = true;
        if (PeekToken() == tok::Comma)
            NextToken();
    }
    if (!isVariable(NextToken())) {
        ReportError(26);
        return;
    }
    TVariable target = m_current;
    uint32_t address = 0;
    // The target is located before any input is taken, so a wrong index does not use up a line.
    if (!locate(target, address))
        return;
    if (ty::IsPChar(target.TypeId) && address == 0) {
        address = allocate(4);
        target.Data = address;
        // As in assignment, the entry must learn the new cell, or the text read would be lost to
        // later statements.
        postVariable(target);
    }
    std::string text;
    if (fromFile) {
        if (!TextFiles()) {
            ReportError(38);
            return;
        }
        text = TextFiles()->ReadLine(file, target.TypeId == ty::PChar ? 16384 : maxShortString);
    } else if (!Events.OnRead || !Events.OnRead(text)) {
        // Standard input is no place to wait for a line in a program with windows.
        ReportError(noInputError);
        return;
    }
    if (!storeInputText(target, address, text))
        return;
    if (!ExpectToken(tok::CloseParen, ")"))
        return;
    if (PeekToken() == tok::Semicolon)
        NextToken();
}

// Starts a run from the outside. The scope level begins at 0, so the end of this routine takes it
// to -1 and ends the source, which is why the block needs no stop tokens. A stop arrives as an
// exception and ends the run here; the exit event is still raised.
void TBasicParser::RunProcedure(std::string_view name, uint8_t mode)
{
    const std::string upper = UpperAscii(name.substr(0, 32));
    m_runMode = mode;
    if (m_loadFailed) {
        // The script did not load: the run fails with the load's own first error.
        ShowError(m_errorMessage);
        return;
    }
    // A run starts clean, so neither an earlier run's error nor its header reading is lost.
    resetErrors();
    TProc proc;
    if (!findProc(upper, proc) || proc.Kind != TPROCS::ScriptRoutine) {
        ReportError(1, upper);
        return;
    }
    m_stackLimit = nullptr;
    m_loopDepth = 0;
    const uint8_t runState = m_runState;
    // Declared before the run scope and therefore destroyed after it: the scope closes its open
    // loops while their rows still exist, and then the rows are cleared and the stop request is
    // withdrawn.
    struct TEndRun
    {
        TBasicParser &engine;
        uint8_t runState;
        ~TEndRun()
        {
            engine.m_runState = runState;
            engine.m_stopping = false;
            engine.m_stopRequest.store(false, std::memory_order_relaxed);
            engine.m_loopRows.clear();
            engine.m_loopDepth = 0;
        }
    } endRun {*this, runState};
    TRunScope runScope(*this);
    PushScope(proc.Name);
    m_scopeLevel = 0;
    if (!ensureHeader(proc))
        return;
    moveTo(proc.StartLine, proc.StartPos);
    // Set once the header is read; returnStatement and functionResult take the type from the
    // scope.
    m_scopes.back().ResultType = proc.ResultType;
    if (Events.OnEnterProc)
        Events.OnEnterProc(upper);
    try {
        statementBlock({});
    } catch (const EAbortTerp &) {
    }
    if (Events.OnExitProc)
        Events.OnExitProc(upper);
}

void TBasicParser::stopCaught(bool idle)
{
    // Idle means that the level was -1, so no run is under way whose end would withdraw the stop,
    // and it must be done here.
    if (idle) {
        m_stopping = false;
    } else {
        // The stop holds until the run ends: the host routine that called back sees it, and
        // the run's next statement ends the run.
        m_runState = Stopped;
    }
}

// Lets the host call a script routine, also while another one is running. What the caller was
// doing is saved here and put back at the end, because TRunScope restores the scopes, positions
// and loops but not the scanner.
void TBasicParser::CallProcedure(std::string_view name)
{
    const std::string upper = UpperAscii(name.substr(0, 32));
    TProc proc;
    if (!findProc(upper, proc) || proc.Kind != TPROCS::ScriptRoutine) {
        ReportError(1, upper);
        return;
    }
    const TProc current = m_currentProc;
    const TPosition caller {CurrentLine(), Token(), TokenText(), m_scopeLevel, CurrentColumn()};
    const int32_t level = m_scopeLevel;
    {
        TRunScope runScope(*this);
        if (!ensureHeader(proc))
            return;
        PushScope(proc.Name);
        m_scopes.back().ResultType = proc.ResultType;
        // Raising the level and saving a position make this look like a call from the script.
        // During a run routineEnd then finds a position to return to and sets EndProc, which ends
        // the block below; from idle the level falls back to -1 and the source ends.
        ++m_scopeLevel;
        pushPosition();
        moveTo(proc.StartLine, proc.StartPos);
        if (Events.OnEnterProc)
            Events.OnEnterProc(upper);
        try {
            statementBlock(setOf({tok::Return, tok::EndProc}));
        } catch (const EAbortTerp &) {
            stopCaught(level == -1);
        }
        if (Events.OnExitProc)
            Events.OnExitProc(upper);
    }
    // Done after the inner braces, when the run scope has finished unwinding, so nothing changes
    // the scanner or the current routine afterwards.
    m_currentProc = current;
    m_scanner.MoveTo(caller.Line, caller.Column);
    m_scanner.SetToken(caller.Token);
    m_scanner.SetTokenText(caller.TokenText);
}

// Runs a piece of text as statements, within the current run or with none under way. The error
// flag is set aside so that an earlier error does not hinder the text, and it is put back
// afterwards whether or not the text failed.
void TBasicParser::ExecuteStatement(std::string_view text)
{
    const bool errorFlag = ErrorFlag();
    m_errors.SetErrorFlag(false);
    const bool idle = m_scopeLevel == -1;
    const TPosition caller {CurrentLine(), Token(), TokenText(), m_scopeLevel, CurrentColumn()};
    struct TStatementBase
    {
        size_t &base;
        const size_t saved;
        ~TStatementBase() { base = saved; }
    } statementBase {m_statementScopes, m_statementScopes};
    // routineEnd compares the number of scopes with this base to refuse an end of routine in the
    // text. The old base comes back through the guard, so one such text can run inside another's
    // call.
    m_statementScopes = m_scopes.size();
    {
        TRunScope runScope(*this);
        // With no run under way there is no scope for the statement, so one without a name is
        // pushed and the level raised to 0. The run scope takes both back.
        if (idle) {
            PushScope({});
            m_scopeLevel = 0;
            m_stackLimit = nullptr;
        }
        // Two characters are kept free for the comment sign added below. It gives the Comment
        // token that ends the block at the end of the text.
        std::string line(text.substr(0, std::min(text.size(), maxShortString - 2)));
        line += "//";
        // The scanner reads stored lines, so the text gets a line number set aside for it and is
        // removed once it has run.
        m_lines.Store(TSourceLines::statementLine, line);
        moveTo(TSourceLines::statementLine, 1);
        try {
            statementBlock(setOf({tok::Comment}));
        } catch (const EAbortTerp &) {
            stopCaught(idle);
        }
        m_lines.Remove(TSourceLines::statementLine);
    }
    // Inside a run the scanner must return to the statement that was interrupted; when idle there
    // is no such place.
    if (!idle) {
        m_scanner.MoveTo(caller.Line, caller.Column);
        m_scanner.SetToken(caller.Token);
        m_scanner.SetTokenText(caller.TokenText);
    }
    m_errors.SetErrorFlag(errorFlag);
}

} // namespace interp
