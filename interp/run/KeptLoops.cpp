// FOR, WHILE and REPEAT loops run from their kept bodies. The body is kept once from the tokens the
// scanner holds (so keeping it reports nothing), read the statements' own way; its names are named
// each time the loop starts to run, as the scanner would name them, and its passes then run on the
// variables' storage. A body is kept only where nothing it does can be seen pass by pass, and
// only where every statement inside an IF runs for sure, so that handing the loop back at the
// start of an outermost statement leaves it as the statements would have left it. Library
// routines see only their arguments: a kept body calls them as the statements would, and
// hands nothing back once a statement has called one, so that no call is made twice.
#include "interp/parse/ExpressionPrograms.h"

#include "interp/lib/HostRoutine.h"
#include "interp/tables/TypeIds.h"

namespace interp {

namespace {

constexpr size_t maxKeptLoops = 1 << 12;
constexpr size_t maxKeptLoopStatements = 64;
constexpr int32_t maxKeptLines = 256;
// A STRING's room holds its length byte and 254 characters at least: a byte below this index
// is always there.
constexpr int64_t alwaysIndexable = 255;

bool isStringOrChar(uint16_t type)
{
    return type == ty::String || type == ty::Char;
}

// The remainder is the one numeric operator that can fail.
template<typename TSteps> bool canFail(const TSteps &steps)
{
    return std::any_of(steps.begin(), steps.end(), [](const auto &step) {
        return step.Kind == std::decay_t<decltype(step)>::Operator && step.Token == tok::Percent;
    });
}

} // namespace

// Reads a loop's body from the scanner's cached tokens as the statements read it, and refuses
// whatever it cannot keep.
class TBasicParser::TKeptLoopMaker
{
public:
    TKeptLoopMaker(TBasicParser &engine, TKeptLoop &loop)
        : m_engine(engine)
        , m_scanner(engine.m_scanner)
        , m_loop(loop)
    {
    }

    bool Make()
    {
        switch (m_loop.Kind) {
        case tok::For:
            return block(true, tok::EndFor);
        case tok::While:
            return test() && block(true, tok::Wend);
        case tok::Repeat:
            return block(true, tok::Until) && test();
        default:
            return false;
        }
    }

private:
    int next()
    {
        m_token = m_scanner.NextCachedToken(m_nameId);
        return m_token;
    }
    int peek(int32_t &nameId, std::string *text = nullptr)
    {
        const int32_t line = m_scanner.Line();
        const int column = m_scanner.Column();
        const int token = m_scanner.NextCachedToken(nameId);
        if (text)
            *text = m_scanner.TokenText();
        m_scanner.Reposition(line, column);
        return token;
    }
    int peek()
    {
        int32_t nameId = -1;
        return peek(nameId);
    }
    // The slot of a name that names a numeric or STRING variable now; -1 for another name.
    int32_t slot(int32_t nameId, const std::string &text)
    {
        // Dotted names can report while they are named: the statements keep them.
        if (nameId < 0 || text.find('.') != std::string::npos)
            return -1;
        const auto found = std::find(m_loop.Names.begin(), m_loop.Names.end(), uint32_t(nameId));
        if (found != m_loop.Names.end())
            return int32_t(found - m_loop.Names.begin());
        TBoundName bound;
        if (!m_engine.bindName(uint32_t(nameId), bound))
            return -1;
        m_loop.Names.push_back(uint32_t(nameId));
        m_loop.TextNames.push_back(bound.IsText);
        return int32_t(m_loop.Names.size() - 1);
    }
    // A name just read, as the last token so far.
    int32_t name()
    {
        const int32_t at = slot(m_nameId, m_scanner.TokenText());
        if (at >= 0)
            last(tok::UnknownName, at);
        return at;
    }
    void last(int token, int32_t slot = -1)
    {
        m_lastToken = token;
        m_lastSlot = slot;
        m_lastText = m_scanner.TokenText();
        if (slot >= 0)
            m_named = slot;
    }
    void endHere(TKeptStatement &statement)
    {
        statement.EndLine = m_scanner.Line();
        statement.EndColumn = m_scanner.Column();
        statement.LastToken = m_lastToken;
        statement.LastSlot = m_lastSlot;
        statement.LastText = m_lastText;
        statement.Named = m_named;
    }

    // The library routine a word just read names, whose calls can be kept.
    const TProc *libraryRoutine(int token) const
    {
        return token == tok::UnknownName && m_nameId >= 0
            ? m_engine.libraryRoutine(uint32_t(m_nameId))
            : nullptr;
    }

    // A numeric expression's word: a variable, or a library routine's call, whose arguments
    // are read here.
    bool numericCall(TNumericStep &step, TNumericProgram &program, int32_t line, bool outermost)
    {
        const TProc *routine = m_engine.libraryRoutine(uint32_t(step.NameId));
        if (!routine)
            return true;
        if (numberSize(routine->ResultType) == 0)
            return false;
        // The expression's reader has read on past the routine's name.
        m_scanner.Reposition(line, program.EndColumn);
        if (!call(*routine, step.Slot, outermost) || m_scanner.Line() != line)
            return false;
        step.Kind = TNumericStep::Call;
        step.Count = 0;
        program.LastToken = tok::CloseParen;
        program.LastText = m_lastText;
        program.EndColumn = m_scanner.Column();
        return true;
    }

    // A call's arguments in parentheses, behind the routine's name.
    bool call(const TProc &routine, int32_t &index, bool outermost)
    {
        TKeptCall made;
        made.NameId = uint32_t(routine.NameId);
        made.EntryPoint = routine.EntryPoint;
        made.ResultType = routine.ResultType;
        const int32_t named = m_named;
        m_named = -1;
        if (next() != tok::OpenParen)
            return false;
        for (int at = 1; at <= routine.ParamCount; ++at) {
            if (at > 1 && next() != tok::Comma)
                return false;
            TKeptArgument argument;
            argument.TypeId = m_engine.paramOf(routine, at).TypeId;
            if (!argumentOf(argument, outermost))
                return false;
            made.Arguments.push_back(std::move(argument));
        }
        // The statements call the routine with its last argument read.
        made.Line = m_scanner.Line();
        made.Column = m_scanner.Column();
        made.Named = m_named;
        if (m_named < 0)
            m_named = named;
        if (next() != tok::CloseParen)
            return false;
        last(tok::CloseParen);
        ++m_calls;
        index = int32_t(m_loop.Calls.size());
        m_loop.Calls.push_back(std::move(made));
        return true;
    }

    bool argumentOf(TKeptArgument &argument, bool outermost)
    {
        if (!isStringOrChar(argument.TypeId))
            return number(argument.Number, outermost);
        return text(argument.Text, outermost)
            && (argument.TypeId != ty::Char || oneCharacter(argument.Text));
    }

    // A CHAR parameter takes a text of one character, and nothing else: such a text for sure.
    bool oneCharacter(const std::vector<TKeptText> &parts) const
    {
        if (parts.size() != 1)
            return false;
        const TKeptText &part = parts.front();
        if (part.Call >= 0)
            return m_loop.Calls[size_t(part.Call)].ResultType == ty::Char;
        return part.Slot >= 0 ? part.Indexed : part.Literal.size() == 1;
    }

    static bool alwaysThere(const TNumericProgram &index)
    {
        return index.Steps.size() == 1 && index.Steps[0].Kind == TNumericStep::Number
            && TruncInt64(index.Steps[0].Value) >= 0
            && TruncInt64(index.Steps[0].Value) < alwaysIndexable;
    }

    bool block(bool outermost, int end)
    {
        for (;;) {
            const int token = next();
            if (token == end)
                return true;
            if (m_loop.Statements.size() == maxKeptLoopStatements)
                return false;
            if (token == tok::If ? !ifStatement(outermost)
                                 : token != tok::UnknownName || !assignment(outermost))
                return false;
        }
    }

    bool assignment(bool outermost)
    {
        m_calls = 0;
        TKeptStatement statement;
        statement.Outermost = outermost;
        statement.Target = name();
        if (statement.Target < 0 || next() != tok::Assign)
            return false;
        statement.Kind = m_loop.TextNames[size_t(statement.Target)] ? TKeptStatement::Text
                                                                    : TKeptStatement::Number;
        if (statement.Kind == TKeptStatement::Text ? !text(statement.LeftText, outermost)
                                                   : !number(statement.Left, outermost))
            return false;
        endHere(statement);
        if (peek() == tok::Semicolon) {
            next();
            last(tok::Semicolon);
            endHere(statement);
        }
        m_loop.Statements.push_back(std::move(statement));
        return true;
    }

    // A WHILE's or UNTIL's test: the statements go on behind it.
    bool test()
    {
        TKeptStatement &test = m_loop.Test;
        test.Kind = TKeptStatement::If;
        m_calls = 0;
        if (!comparison(test, true))
            return false;
        endHere(test);
        return true;
    }

    bool ifStatement(bool outermost)
    {
        TKeptStatement statement;
        statement.Kind = TKeptStatement::If;
        statement.Outermost = outermost;
        m_calls = 0;
        if (!comparison(statement, outermost))
            return false;
        if (peek() == tok::Then)
            next();
        if (peek() == tok::Begin)
            return false;
        const size_t at = m_loop.Statements.size();
        m_loop.Statements.push_back(std::move(statement));
        if (!block(false, tok::EndIf))
            return false;
        TKeptStatement &made = m_loop.Statements[at];
        made.BlockEnd = m_loop.Statements.size();
        // An IF ends on no token, so that its ENDIF ends no enclosing block.
        last(noToken);
        endHere(made);
        return true;
    }

    // One comparison, of texts or of numbers as its first operand tells, that nothing joins to
    // another.
    bool comparison(TKeptStatement &statement, bool outermost)
    {
        int32_t nameId = -1;
        std::string word;
        const int first = peek(nameId, &word);
        bool isText = first == tok::StringLiteral;
        const TProc *routine = first == tok::UnknownName && nameId >= 0
            ? m_engine.libraryRoutine(uint32_t(nameId))
            : nullptr;
        if (routine) {
            isText = isStringOrChar(routine->ResultType);
        } else if (first == tok::UnknownName) {
            const int32_t at = slot(nameId, word);
            if (at < 0)
                return false;
            isText = m_loop.TextNames[size_t(at)];
        } else if (!isText && first != tok::IntegerLiteral && first != tok::RealLiteral
            && first != tok::Plus && first != tok::Minus && first != tok::Tilde) {
            return false;
        }
        if (isText ? !text(statement.LeftText, outermost) : !number(statement.Left, outermost))
            return false;
        statement.Relation = next();
        if (!IsRelation(statement.Relation)
            || (isText ? !text(statement.RightText, outermost)
                       : !number(statement.Right, outermost)))
            return false;
        statement.NamedCondition = m_named;
        return endsCondition(peek());
    }

    bool number(TNumericProgram &program, bool outermost)
    {
        const int32_t line = m_scanner.Line();
        bool called = m_calls > 0;
        const auto resolve = [this, &program, line, outermost](TNumericStep &step) {
            return numericCall(step, program, line, outermost);
        };
        if (!TNumericCompiler(m_scanner, program, resolve).Make()
            || (!outermost && canFail(program.Steps)))
            return false;
        for (TNumericStep &step : program.Steps) {
            if (step.Kind == TNumericStep::Call) {
                called = true;
                if (m_loop.Calls[size_t(step.Slot)].Named >= 0)
                    m_named = m_loop.Calls[size_t(step.Slot)].Named;
                continue;
            }
            // A remainder that fails after a call would hand back a statement that called.
            if (called && step.Kind == TNumericStep::Operator && step.Token == tok::Percent)
                return false;
            if (step.Kind != TNumericStep::Variable)
                continue;
            step.Slot = slot(step.NameId, step.Name);
            if (step.Slot < 0 || m_loop.TextNames[size_t(step.Slot)])
                return false;
            m_named = step.Slot;
        }
        // The compiler read on to the token after the expression.
        m_scanner.Reposition(line, program.EndColumn);
        m_lastToken = program.LastToken;
        m_lastSlot = program.LastToken == tok::UnknownName ? m_named : -1;
        m_lastText = program.LastText;
        return true;
    }

    bool text(std::vector<TKeptText> &parts, bool outermost)
    {
        for (;;) {
            TKeptText part;
            const int token = next();
            if (token == tok::StringLiteral) {
                part.Literal = m_scanner.TokenText();
                last(token);
            } else if (const TProc *routine = libraryRoutine(token)) {
                if (!isStringOrChar(routine->ResultType) || !call(*routine, part.Call, outermost))
                    return false;
            } else if (token == tok::UnknownName) {
                part.Slot = name();
                if (part.Slot < 0 || !m_loop.TextNames[size_t(part.Slot)])
                    return false;
                if (peek() == tok::OpenBracket) {
                    // One byte of the text: an index that is not a small constant can fall
                    // outside it, which only an outermost statement that has called nothing yet
                    // can hand back.
                    part.Indexed = true;
                    next();
                    if (!number(part.Index, true) || next() != tok::CloseBracket
                        || (!alwaysThere(part.Index) && (!outermost || m_calls > 0)))
                        return false;
                    last(tok::CloseBracket);
                }
            } else {
                return false;
            }
            parts.push_back(std::move(part));
            if (peek() != tok::Plus)
                return true;
            next();
        }
    }

    TBasicParser &m_engine;
    TScanner &m_scanner;
    TKeptLoop &m_loop;
    int m_token = 0;
    int32_t m_nameId = -1;
    int m_lastToken = 0;
    int32_t m_lastSlot = -1;
    std::string m_lastText;
    int32_t m_named = -1;
    // The calls the statement being read makes before the point read.
    size_t m_calls = 0;
};

bool TBasicParser::bindName(uint32_t nameId, TBoundName &bound)
{
    // In the scanner's order: a routine of the name first, then the routine's locals, then
    // the globals.
    if (nameId < m_procsByName.size() && m_procsByName[nameId])
        return false;
    bound.Token = tok::LocalVariable;
    bound.Variable = m_scopeLevel >= 0 ? variableAt(m_scopeLevel, nameId) : nullptr;
    if (!bound.Variable) {
        bound.Token = tok::GlobalVariable;
        bound.Variable = variableAt(TVARIABLE::globalScope, nameId);
    }
    const TVariable *variable = bound.Variable;
    if (!variable || variable->IsArray || variable->IsTable)
        return false;
    bound.TypeId = variable->TypeId;
    bound.IsText = variable->TypeId == ty::String;
    bound.Room = bound.IsText
        ? std::min<uint32_t>(m_memory.Available(variable->Data), variable->Slot ? 255 : 256)
        : numberSize(variable->TypeId);
    bound.Bytes = bound.Room == 0 ? nullptr : m_memory.Bytes(variable->Data, bound.Room);
    return bound.Bytes != nullptr;
}

const TBasicParser::TProc *TBasicParser::libraryRoutine(uint32_t nameId) const
{
    if (nameId >= m_procsByName.size() || !m_procsByName[nameId])
        return nullptr;
    const TProc &routine = *m_procsByName[nameId];
    const auto kept = [](uint16_t type) { return isStringOrChar(type) || numberSize(type) != 0; };
    if (routine.Kind != TPROCS::HostRoutine || routine.ParamCount < 1
        || routine.ParamCount > maxParameters || routine.EntryPoint == 0
        || routine.EntryPoint > m_hostHandlers.size()
        || !m_hostHandlers[routine.EntryPoint - 1].target<TLibraryHandler>()
        || !kept(routine.ResultType))
        return nullptr;
    for (int number = 1; number <= routine.ParamCount; ++number) {
        const TParam &param = paramOf(routine, number);
        if (param.ByRef || param.IsOpenArray || !kept(param.TypeId))
            return nullptr;
    }
    return &routine;
}

bool TBasicParser::bindKeptCalls(const TKeptLoop &loop)
{
    m_boundCalls.resize(loop.Calls.size());
    for (size_t i = 0; i < loop.Calls.size(); ++i) {
        // The name may have come to name another routine since the loop was kept.
        const TKeptCall &call = loop.Calls[i];
        const TProc *routine = libraryRoutine(call.NameId);
        if (!routine || routine->EntryPoint != call.EntryPoint
            || routine->ResultType != call.ResultType
            || size_t(routine->ParamCount) != call.Arguments.size())
            return false;
        TBoundCall &bound = m_boundCalls[i];
        const uint32_t result = ResultSlot(call.ResultType);
        bound.ResultRoom = call.ResultType == ty::String
            ? std::min(m_memory.Available(result), ty::stringStorage)
            : std::max<uint32_t>(numberSize(call.ResultType), 1);
        bound.Result = result == 0 ? nullptr : m_memory.Bytes(result, bound.ResultRoom);
        if (!bound.Result)
            return false;
        bound.FirstArgument = m_argumentsBound;
        for (size_t j = 0; j < call.Arguments.size(); ++j) {
            const uint16_t type = call.Arguments[j].TypeId;
            if (paramOf(*routine, int(j) + 1).TypeId != type)
                return false;
            if (m_argumentsBound == m_boundArguments.size())
                m_boundArguments.emplace_back();
            TBoundArgument &argument = m_boundArguments[m_argumentsBound];
            argument.Data = newValue(type);
            ++m_argumentsBound;
            argument.Bytes = m_memory.Bytes(argument.Data,
                type == ty::String ? ty::stringStorage : std::max<uint32_t>(numberSize(type), 1));
        }
    }
    return true;
}

void TBasicParser::releaseKeptCalls()
{
    for (size_t i = 0; i < m_argumentsBound; ++i)
        m_memory.Free(m_boundArguments[i].Data);
    m_argumentsBound = 0;
    m_runningLoop = nullptr;
}

void TBasicParser::standAtCall(const TKeptCall &call)
{
    m_scanner.MoveTo(call.Line, call.Column);
}

bool TBasicParser::runKeptCall(const TKeptLoop &loop, int32_t index)
{
    const TKeptCall &call = loop.Calls[size_t(index)];
    const TBoundCall &bound = m_boundCalls[size_t(index)];
    for (size_t i = 0; i < call.Arguments.size(); ++i) {
        const TKeptArgument &argument = call.Arguments[i];
        TBoundArgument &cell = m_boundArguments[bound.FirstArgument + i];
        if (!isStringOrChar(argument.TypeId)) {
            double value = 0;
            if (!keptNumber(argument.Number, value))
                return false;
            storeNumberAt(argument.TypeId, cell.Bytes, value);
        } else if (!keptText(argument.Text, cell.Text)) {
            return false;
        } else if (argument.TypeId == ty::Char) {
            // Kept only where the text is one character for sure.
            cell.Bytes[0] = uint8_t(cell.Text[0]);
        } else {
            const size_t length = std::min<size_t>(cell.Text.size(), ty::stringStorage - 1);
            cell.Bytes[0] = uint8_t(length);
            std::memcpy(cell.Bytes + 1, cell.Text.data(), length);
        }
    }
    TProcParms parms(m_memory, m_slots);
    for (size_t i = 0; i < call.Arguments.size(); ++i)
        parms.AddParameter(m_boundArguments[bound.FirstArgument + i].Data, call.Arguments[i].TypeId,
            false, false, false);
    parms.SetResultType(call.ResultType);
    CallSucceeded = true;
    m_keptCall = &call;
    try {
        m_hostHandlers[call.EntryPoint - 1](*this, parms);
    } catch (...) {
        m_keptCall = nullptr;
        standAtCall(call);
        throw;
    }
    m_keptCall = nullptr;
    if (!CallSucceeded) {
        standAtCall(call);
        ReportError(27);
    }
    return !ErrorFlag();
}

TBasicParser::TKeptLoop *TBasicParser::keptLoop(const TLoopRow &row)
{
    const uint64_t key = (uint64_t(uint32_t(row.HeadLine)) << 32) | uint32_t(row.HeadPos);
    if (m_keptLoops.size() >= maxKeptLoops && m_keptLoops.count(key) == 0)
        m_keptLoops.clear();
    TKeptLoop &loop = m_keptLoops[key];
    if (loop.State != TNumericProgram::Unmade && loop.Kind != row.Kind)
        loop = TKeptLoop();
    if (loop.State == TNumericProgram::Made) {
        for (size_t i = 0; i < loop.Stamps.size(); ++i) {
            if (m_lines.Stamp(row.HeadLine + int32_t(i)) != loop.Stamps[i]) {
                loop = TKeptLoop();
                break;
            }
        }
    }
    if (loop.State != TNumericProgram::Unmade)
        return loop.State == TNumericProgram::Made ? &loop : nullptr;
    const uint8_t tries = loop.Tries;
    loop = TKeptLoop();
    loop.Tries = tries;
    loop.Kind = row.Kind;
    const bool made = lookAhead([this, &loop, &row] {
        m_scanner.Reposition(row.HeadLine, row.HeadPos);
        if (!TKeptLoopMaker(*this, loop).Make())
            return false;
        const int32_t lines = m_scanner.Line() - row.HeadLine + 1;
        if (lines < 1 || lines > maxKeptLines)
            return false;
        for (int32_t i = 0; i < lines; ++i) {
            const uint64_t stamp = m_lines.Stamp(row.HeadLine + i);
            if (stamp == 0)
                return false;
            loop.Stamps.push_back(stamp);
        }
        return true;
    });
    if (made) {
        loop.State = TNumericProgram::Made;
        return &loop;
    }
    loop.State = ++loop.Tries < maxTries ? TNumericProgram::Unmade : TNumericProgram::Unusable;
    return nullptr;
}

bool TBasicParser::bindKeptLoop(const TKeptLoop &loop)
{
    m_boundNames.resize(loop.Names.size());
    for (size_t i = 0; i < loop.Names.size(); ++i) {
        const TBoundName &bound = m_boundNames[i];
        if (!bindName(loop.Names[i], m_boundNames[i]) || bound.IsText != loop.TextNames[i]
            || (bound.IsText && bound.Room < alwaysIndexable))
            return false;
    }
    return std::none_of(
        loop.Statements.begin(), loop.Statements.end(), [this](const TKeptStatement &statement) {
            return statement.Target >= 0
                && m_boundNames[size_t(statement.Target)].Variable->IsConstant;
        });
}

bool TBasicParser::keptNumber(const TNumericProgram &program, double &value)
{
    return evaluateSteps(
        program.Steps, value,
        [this](const TNumericStep &step, double &operand) {
            const TBoundName &bound = m_boundNames[size_t(step.Slot)];
            operand = numberAt(bound.TypeId, bound.Bytes);
            return true;
        },
        [this](const TNumericStep &step, const double *, double &result) {
            if (!runKeptCall(*m_runningLoop, step.Slot))
                return false;
            const TKeptCall &call = m_runningLoop->Calls[size_t(step.Slot)];
            result = numberAt(call.ResultType, m_boundCalls[size_t(step.Slot)].Result);
            return true;
        });
}

bool TBasicParser::keptText(const std::vector<TKeptText> &parts, std::string &text)
{
    text.clear();
    for (const TKeptText &part : parts) {
        if (part.Call >= 0) {
            if (!runKeptCall(*m_runningLoop, part.Call))
                return false;
            const TBoundCall &bound = m_boundCalls[size_t(part.Call)];
            if (m_runningLoop->Calls[size_t(part.Call)].ResultType == ty::Char)
                text += char(bound.Result[0]);
            else
                text.append(reinterpret_cast<const char *>(bound.Result) + 1,
                    std::min<size_t>(bound.Result[0], bound.ResultRoom - 1));
            continue;
        }
        if (part.Slot < 0) {
            text += part.Literal;
            continue;
        }
        const TBoundName &bound = m_boundNames[size_t(part.Slot)];
        if (!part.Indexed) {
            text.append(reinterpret_cast<const char *>(bound.Bytes) + 1,
                std::min<size_t>(bound.Bytes[0], bound.Room - 1));
            continue;
        }
        double index = 0;
        if (!keptNumber(part.Index, index))
            return false;
        const int64_t at = TruncInt64(index);
        if (at < 0 || at >= bound.Room)
            return false;
        text += char(bound.Bytes[at]);
    }
    return true;
}

bool TBasicParser::keptComparison(const TKeptStatement &statement, uint8_t &truth)
{
    if (statement.LeftText.empty()) {
        double left = 0;
        double right = 0;
        if (!keptNumber(statement.Left, left) || !keptNumber(statement.Right, right))
            return false;
        truth = compared(statement.Relation, left, right);
        return true;
    }
    if (!keptText(statement.LeftText, m_keptLeft) || !keptText(statement.RightText, m_keptRight))
        return false;
    truth = compared(statement.Relation, compareTextBytes(m_keptLeft, m_keptRight), 0);
    return true;
}

bool TBasicParser::runKeptStatements(const TKeptLoop &loop, size_t &next, int32_t &named)
{
    while (next < loop.Statements.size()) {
        const TKeptStatement &statement = loop.Statements[next];
        if (statement.Kind == TKeptStatement::Number) {
            double value = 0;
            if (!keptNumber(statement.Left, value))
                return false;
            const TBoundName &target = m_boundNames[size_t(statement.Target)];
            storeNumberAt(target.TypeId, target.Bytes, value);
        } else if (statement.Kind == TKeptStatement::Text) {
            if (!keptText(statement.LeftText, m_keptLeft))
                return false;
            const TBoundName &target = m_boundNames[size_t(statement.Target)];
            const size_t length = std::min<size_t>(m_keptLeft.size(), target.Room - 1);
            target.Bytes[0] = uint8_t(length);
            std::memcpy(target.Bytes + 1, m_keptLeft.data(), length);
        } else {
            uint8_t truth = 0;
            if (!keptComparison(statement, truth))
                return false;
            if (truth) {
                named = statement.NamedCondition;
                ++next;
            } else {
                // The block is read past, and its names named, to its ENDIF.
                named = statement.Named;
                next = statement.BlockEnd;
            }
            continue;
        }
        named = statement.Named;
        ++next;
    }
    return true;
}

void TBasicParser::runKeptLoop()
{
    // Nothing may watch the passes one by one: no callback, no stepping, no stop pending.
    TLoopRow *row = loopAt(m_loopDepth);
    if (!row || row->ExitLine == 0 || Events.OnLoopCallback || Events.OnSrcLineEnter
        || m_runState == SingleStep || m_runState == StepOver || m_runState == Stopped || m_stopping
        || m_lookAhead > 0 || ErrorFlag())
        return;
    const TKeptLoop *loop = keptLoop(*row);
    if (!loop)
        return;
    // The calls' argument cells live for as long as the loop runs.
    struct TRelease
    {
        TBasicParser &engine;
        ~TRelease() { engine.releaseKeptCalls(); }
    } release {*this};
    m_runningLoop = loop;
    if (!bindKeptLoop(*loop) || !bindKeptCalls(*loop))
        return;
    switch (row->Kind) {
    case tok::For:
        runKeptFor(*loop, *row);
        break;
    case tok::While:
        runKeptWhile(*loop, *row);
        break;
    default:
        runKeptRepeat(*loop);
        break;
    }
}

bool TBasicParser::keptTest(const TKeptLoop &loop, int32_t &named, bool &failed)
{
    uint8_t truth = 0;
    failed = !keptComparison(loop.Test, truth);
    if (failed)
        return false;
    if (loop.Test.Named >= 0)
        named = loop.Test.Named;
    return truth != 0;
}

void TBasicParser::runKeptFor(const TKeptLoop &loop, TLoopRow &row)
{
    const TVariable *counter = variableAt(row.CounterScope, row.CounterName);
    const uint16_t counterType = counter ? counter->TypeId : ty::None;
    uint8_t *counterBytes = numberSize(counterType) == 0
        ? nullptr
        : m_memory.Bytes(counter->Data, numberSize(counterType));
    if (!counterBytes)
        return;
    const double limit = row.Limit;
    const double step = row.Step;
    int32_t named = -1;
    size_t next = 0;
    while (!m_stopRequest.load(std::memory_order_relaxed) && runKeptStatements(loop, next, named)) {
        next = 0;
        storeNumberAt(counterType, counterBytes, numberAt(counterType, counterBytes) + step);
        const double value = numberAt(counterType, counterBytes);
        if ((step > 0 && value <= limit) || (step <= 0 && value >= limit))
            continue;
        // Done: the loop ends as its test ends it, behind its ENDFOR.
        if (named >= 0)
            m_current = *m_boundNames[size_t(named)].Variable;
        moveTo(row.ExitLine, row.ExitPos);
        leaveLoop();
        return;
    }
    handBack(loop, next, named);
}

void TBasicParser::runKeptWhile(const TKeptLoop &loop, TLoopRow &row)
{
    // The test has just held: the scanner stands behind it, and stays there while the passes
    // run, as the test leaves it each time.
    int32_t named = loop.Test.Named;
    size_t next = 0;
    while (!m_stopRequest.load(std::memory_order_relaxed) && runKeptStatements(loop, next, named)) {
        next = 0;
        bool failed = false;
        if (keptTest(loop, named, failed))
            continue;
        // A call that failed has reported its error where the statements would have.
        if (ErrorFlag())
            return;
        if (named >= 0)
            m_current = *m_boundNames[size_t(named)].Variable;
        if (failed) {
            // The statements' own test reports what failed, on its line.
            moveTo(row.HeadLine, row.HeadPos);
            whileTest();
            return;
        }
        moveTo(row.ExitLine, row.ExitPos);
        leaveLoop();
        return;
    }
    handBack(loop, next, named);
}

void TBasicParser::runKeptRepeat(const TKeptLoop &loop)
{
    // The scanner stands at the head, where UNTIL sent it back.
    int32_t named = -1;
    size_t next = 0;
    while (!m_stopRequest.load(std::memory_order_relaxed) && runKeptStatements(loop, next, named)) {
        bool failed = false;
        if (keptTest(loop, named, failed)) {
            // Done: the loop ends behind its test.
            if (named >= 0)
                m_current = *m_boundNames[size_t(named)].Variable;
            standAfter(loop.Test);
            leaveLoop();
            return;
        }
        if (failed)
            break;
        next = 0;
    }
    // A failed test is handed back with its UNTIL as the statement at the body's end.
    handBack(loop, next, named);
}

void TBasicParser::standAfter(const TKeptStatement &ended)
{
    m_scanner.MoveTo(ended.EndLine, ended.EndColumn);
    m_scanner.SetToken(
        ended.LastSlot >= 0 ? m_boundNames[size_t(ended.LastSlot)].Token : ended.LastToken);
    m_scanner.SetTokenText(ended.LastText);
}

void TBasicParser::handBack(const TKeptLoop &loop, size_t next, int32_t named)
{
    // A call that failed has reported its error where the statements would have: the run ends.
    if (ErrorFlag())
        return;
    // Handed back at the start of an outermost statement: the scanner stands where the one
    // before it ended (at the start of the body, it already does).
    if (named >= 0)
        m_current = *m_boundNames[size_t(named)].Variable;
    for (size_t before = next; before-- > 0;) {
        const TKeptStatement &ended = loop.Statements[before];
        if (ended.Outermost) {
            standAfter(ended);
            return;
        }
    }
}

} // namespace interp
