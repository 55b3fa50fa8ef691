// Script routines run from their kept statements. Recursive numeric routines spend nearly all
// their time in calls, and a call read from the source posts its parameters, pushes a scope
// and a position and reads the body's tokens again. A routine is kept only where none of that
// can be seen: its body names nothing but its own by-value numeric parameters and routines kept
// the same way, no event watches routines or lines, and the run is not stepped. Results still
// pass through the result slots, so a routine that ends without a result gives what the slot
// holds, as the statements give it. A routine that cannot be kept is left to the statements.
#include "interp/parse/ExpressionPrograms.h"

#include "interp/engine/ErrorTexts.h"
#include "interp/tables/TypeIds.h"

namespace interp {

namespace {

// A routine whose tokens were not all read before is tried again after 2, 4, 8 ... calls.
constexpr uint8_t maxFailures = 12;
constexpr size_t maxKeptRoutineStatements = 256;

} // namespace

// Reads a routine's body from the scanner's cached tokens as the statements read it, and
// refuses whatever it cannot keep.
class TBasicParser::TKeptRoutineMaker
{
public:
    TKeptRoutineMaker(TBasicParser &engine, const TProc &proc, TKeptRoutine &routine)
        : m_engine(engine)
        , m_scanner(engine.m_scanner)
        , m_proc(proc)
        , m_routine(routine)
    {
    }

    bool Make()
    {
        if (!frame())
            return false;
        m_scanner.Reposition(m_proc.StartLine, m_proc.StartPos);
        return block(true);
    }

private:
    bool frame()
    {
        const uint16_t result = m_proc.ResultType;
        if (result != ty::None && (numberSize(result) == 0 || m_engine.ResultSlot(result) == 0))
            return false;
        m_routine.ResultType = result;
        m_routine.ParamCount = m_proc.ParamCount;
        if (m_proc.ParamCount < 0 || m_proc.ParamCount > maxParameters)
            return false;
        for (int number = 1; number <= m_proc.ParamCount; ++number) {
            const TParam &param = m_engine.paramOf(m_proc, number);
            // A later parameter of a name hides an earlier one: not kept.
            if (param.Name.empty() || param.ByRef || param.IsOpenArray
                || numberSize(param.TypeId) == 0 || slotOf(param.NameId) >= 0)
                return false;
            m_routine.SlotTypes.push_back(param.TypeId);
            m_routine.SlotNames.push_back(param.NameId);
        }
        return true;
    }

    int32_t slotOf(uint32_t nameId) const
    {
        const auto &names = m_routine.SlotNames;
        const auto found = std::find(names.begin(), names.end(), nameId);
        return found == names.end() ? -1 : int32_t(found - names.begin());
    }

    // A word as the scanner names it: a routine's name first, then the routine's own names.
    bool resolve(TNumericStep &step)
    {
        if (step.NameId < 0 || step.Name.find('.') != std::string::npos)
            return false;
        const auto nameId = uint32_t(step.NameId);
        if (nameId < m_engine.m_procsByName.size() && m_engine.m_procsByName[nameId]) {
            const TProc &callee = *m_engine.m_procsByName[nameId];
            if (callee.Kind != TPROCS::ScriptRoutine || callee.ParamCount < 0
                || !ty::IsNumeric(callee.ResultType))
                return false;
            const TKeptRoutine *kept = m_engine.keptRoutine(nameId);
            // A routine being made calls itself, or one that calls it.
            if (!kept
                && !(nameId < m_engine.m_keptRoutines.size() && m_engine.m_keptRoutines[nameId]
                    && m_engine.m_keptRoutines[nameId]->State == TKeptRoutine::Making))
                return false;
            step.Kind = TNumericStep::Call;
            step.Count = callee.ParamCount;
            return true;
        }
        step.Slot = slotOf(nameId);
        return step.Slot >= 0;
    }

    bool expression(TNumericProgram &program, TRoutineStatement &statement)
    {
        const int32_t line = m_scanner.Line();
        const int column = m_scanner.Column();
        if (!TNumericCompiler(m_scanner, program, [this](TNumericStep &step) {
                return resolve(step);
            }).Make())
            return false;
        m_scanner.Reposition(line, program.EndColumn);
        // Errors of the first expression are reported where it starts.
        if (&program == &statement.Left) {
            statement.Line = line;
            statement.Column = column;
        }
        return true;
    }

    // A statement of the kind where the scanner stands.
    TRoutineStatement here(TRoutineStatement::TKind kind) const
    {
        TRoutineStatement statement;
        statement.Kind = kind;
        statement.Line = m_scanner.Line();
        statement.Column = m_scanner.Column();
        return statement;
    }

    int next()
    {
        int32_t nameId = -1;
        return next(nameId);
    }
    int next(int32_t &nameId) { return m_scanner.NextCachedToken(nameId); }
    int peek()
    {
        const int32_t line = m_scanner.Line();
        const int column = m_scanner.Column();
        const int token = next();
        m_scanner.Reposition(line, column);
        return token;
    }

    // Statements up to the routine's end (outermost) or an IF block's ELSE or ENDIF, which is
    // then the last token read.
    bool block(bool outermost)
    {
        for (;;) {
            if (m_routine.Statements.size() >= maxKeptRoutineStatements)
                return false;
            int32_t nameId = -1;
            const int token = next(nameId);
            switch (token) {
            case tok::Semicolon:
            case tok::Comment:
                break;
            case tok::EndProc:
                if (!outermost)
                    return false;
                m_routine.Statements.push_back(here(TRoutineStatement::End));
                return true;
            case tok::Else:
            case tok::EndIf:
                m_last = token;
                return !outermost;
            case tok::Return:
                if (!returnStatement())
                    return false;
                break;
            case tok::If:
                if (!ifStatement())
                    return false;
                break;
            case tok::UnknownName:
                if (!assignment(nameId))
                    return false;
                break;
            default:
                return false;
            }
        }
    }

    bool returnStatement()
    {
        TRoutineStatement statement = here(TRoutineStatement::Return);
        if (m_routine.ResultType != ty::None && !expression(statement.Left, statement))
            return false;
        m_routine.Statements.push_back(std::move(statement));
        return true;
    }

    // To a parameter, or the routine's own name for its result.
    bool assignment(int32_t nameId)
    {
        if (nameId < 0 || m_scanner.TokenText().find('.') != std::string::npos)
            return false;
        TRoutineStatement statement = here(TRoutineStatement::Assign);
        if (nameId == m_proc.NameId) {
            if (m_routine.ResultType == ty::None)
                return false;
            statement.Kind = TRoutineStatement::Result;
        } else {
            const auto id = uint32_t(nameId);
            if (id < m_engine.m_procsByName.size() && m_engine.m_procsByName[id])
                return false;
            statement.Target = slotOf(id);
            if (statement.Target < 0)
                return false;
        }
        if (next() != tok::Assign || !expression(statement.Left, statement))
            return false;
        m_routine.Statements.push_back(std::move(statement));
        return true;
    }

    // One comparison of numbers, as the statements read a condition whose first operand is one.
    bool ifStatement()
    {
        TRoutineStatement statement = here(TRoutineStatement::If);
        const int first = peek();
        if (first != tok::IntegerLiteral && first != tok::RealLiteral && first != tok::Plus
            && first != tok::Minus && first != tok::Tilde && first != tok::UnknownName)
            return false;
        if (!expression(statement.Left, statement))
            return false;
        const int32_t line = m_scanner.Line();
        statement.Relation = next();
        if (!IsRelation(statement.Relation) || m_scanner.Line() != line
            || !expression(statement.Right, statement))
            return false;
        const int after = peek();
        if (!endsCondition(after))
            return false;
        if (after == tok::Then)
            next();
        if (peek() == tok::Begin)
            return false;
        const size_t at = m_routine.Statements.size();
        m_routine.Statements.push_back(std::move(statement));
        if (!block(false))
            return false;
        if (m_last == tok::Else) {
            const size_t jump = m_routine.Statements.size();
            m_routine.Statements.push_back(here(TRoutineStatement::Jump));
            m_routine.Statements[at].Next = jump + 1;
            if (!block(false) || m_last != tok::EndIf)
                return false;
            m_routine.Statements[jump].Next = m_routine.Statements.size();
        } else {
            m_routine.Statements[at].Next = m_routine.Statements.size();
        }
        return true;
    }

    TBasicParser &m_engine;
    TScanner &m_scanner;
    const TProc &m_proc;
    TKeptRoutine &m_routine;
    // The token that ended the last block.
    int m_last = 0;
};

TBasicParser::TKeptRoutine *TBasicParser::keptRoutine(uint32_t nameId)
{
    if (nameId >= m_procsByName.size() || !m_procsByName[nameId])
        return nullptr;
    if (nameId >= m_keptRoutines.size())
        m_keptRoutines.resize(size_t(nameId) + 1);
    std::unique_ptr<TKeptRoutine> &entry = m_keptRoutines[nameId];
    if (!entry)
        entry = std::make_unique<TKeptRoutine>();
    TKeptRoutine &routine = *entry;
    if (routine.State == TKeptRoutine::Made)
        return &routine;
    if (routine.State != TKeptRoutine::Unmade)
        return nullptr;
    if (routine.Countdown > 0) {
        --routine.Countdown;
        return nullptr;
    }
    // A copy: making a callee may add routines' entries.
    const TProc proc = *m_procsByName[nameId];
    const uint8_t failures = routine.Failures;
    routine = TKeptRoutine();
    routine.State = TKeptRoutine::Making;
    ++m_keptMaking;
    const bool made = lookAhead(
        [this, &proc, &routine] { return TKeptRoutineMaker(*this, proc, routine).Make(); });
    --m_keptMaking;
    if (made) {
        routine.State = TKeptRoutine::Made;
        m_keptMadeNow.push_back(nameId);
    } else {
        routine = TKeptRoutine();
        routine.Failures = uint8_t(failures + 1);
        routine.State
            = routine.Failures < maxFailures ? TKeptRoutine::Unmade : TKeptRoutine::Unusable;
        routine.Countdown = 1u << routine.Failures;
    }
    if (m_keptMaking == 0) {
        // Routines made while this one was being made may call it: they go with it.
        if (!made) {
            for (const uint32_t id : m_keptMadeNow)
                *m_keptRoutines[id] = TKeptRoutine();
        }
        m_keptMadeNow.clear();
    }
    return made ? &routine : nullptr;
}

bool TBasicParser::callKeptRoutine(const TProc &proc, size_t firstArgument)
{
    // Nothing may watch the call from inside: no routine or line events, no stepping.
    if (proc.NameId < 0 || Events.OnEnterProc || Events.OnExitProc || Events.OnSrcLineEnter
        || m_runState != Running || m_stopping || m_lookAhead > 0 || ErrorFlag())
        return false;
    const TKeptRoutine *routine = keptRoutine(uint32_t(proc.NameId));
    if (!routine)
        return false;
    double arguments[maxParameters];
    for (int32_t i = 0; i < routine->ParamCount; ++i) {
        const TVariable &argument = m_pendingParameters[firstArgument + size_t(i)];
        arguments[i] = readNumber(argument.TypeId, argument.Data);
    }
    // The caller goes on where it stands; after an error, the scanner comes back there too.
    const int32_t line = m_scanner.Line();
    const int column = m_scanner.Column();
    const int token = m_scanner.Token();
    const size_t frames = m_keptSlots.size();
    m_keptResults.fill(nullptr);
    bool ran = false;
    try {
        ran = runKeptRoutine(*routine, arguments);
    } catch (...) {
        m_keptSlots.resize(frames);
        throw;
    }
    m_keptSlots.resize(frames);
    if (!ran) {
        std::string text = m_scanner.TakeTokenText();
        m_scanner.MoveTo(line, column);
        m_scanner.SetToken(token);
        m_scanner.SetTokenText(std::move(text));
    }
    return true;
}

uint8_t *TBasicParser::keptResult(uint16_t type)
{
    uint8_t *&bytes = m_keptResults[type];
    if (!bytes)
        bytes = bytesAt(ResultSlot(type), numberSize(type));
    return bytes;
}

void TBasicParser::keptError(int number)
{
    m_scanner.MoveTo(m_keptStatement->Line, m_keptStatement->Column);
    ReportError(number);
}

bool TBasicParser::keptValue(const TNumericProgram &program, size_t frame, double &value)
{
    const bool evaluated = evaluateSteps(
        program.Steps, value,
        [this, frame](const TNumericStep &step, double &operand) {
            operand = m_keptSlots[frame + size_t(step.Slot)];
            return true;
        },
        [this](const TNumericStep &step, const double *arguments, double &result) {
            return keptCall(step, arguments, result);
        });
    // A remainder by zero is the one operator that fails; a call reported its own error.
    if (!evaluated && !ErrorFlag())
        keptError(divisionByZeroError);
    return evaluated;
}

bool TBasicParser::keptCall(const TNumericStep &call, const double *arguments, double &result)
{
    if (stackNearlyFull()) {
        keptError(nestingTooDeepError);
        return false;
    }
    const TKeptRoutine &callee = *m_keptRoutines[size_t(call.NameId)];
    const TRoutineStatement *caller = m_keptStatement;
    const bool ran = runKeptRoutine(callee, arguments);
    m_keptStatement = caller;
    if (!ran)
        return false;
    result = numberAt(callee.ResultType, keptResult(callee.ResultType));
    return true;
}

bool TBasicParser::runKeptRoutine(const TKeptRoutine &routine, const double *arguments)
{
    const size_t frame = m_keptSlots.size();
    m_keptSlots.resize(frame + routine.SlotTypes.size());
    for (int32_t i = 0; i < routine.ParamCount; ++i) {
        // As a parameter's storage holds the argument.
        uint8_t stored[8];
        const uint16_t type = routine.SlotTypes[size_t(i)];
        storeNumberAt(type, stored, arguments[i]);
        m_keptSlots[frame + size_t(i)] = numberAt(type, stored);
    }
    size_t next = 0;
    bool ended = false;
    while (!ended) {
        const TRoutineStatement &statement = routine.Statements[next];
        m_keptStatement = &statement;
        if (m_stopRequest.load(std::memory_order_relaxed) || m_runState == Stopped) {
            m_scanner.MoveTo(statement.Line, statement.Column);
            checkStop();
        }
        ++next;
        double value = 0;
        switch (statement.Kind) {
        case TRoutineStatement::Assign: {
            if (!keptValue(statement.Left, frame, value))
                return false;
            uint8_t stored[8];
            const uint16_t type = routine.SlotTypes[size_t(statement.Target)];
            storeNumberAt(type, stored, value);
            m_keptSlots[frame + size_t(statement.Target)] = numberAt(type, stored);
            break;
        }
        case TRoutineStatement::Result:
        case TRoutineStatement::Return:
            if (!statement.Left.Steps.empty()) {
                if (!keptValue(statement.Left, frame, value))
                    return false;
                storeNumberAt(routine.ResultType, keptResult(routine.ResultType), value);
            }
            ended = statement.Kind == TRoutineStatement::Return;
            break;
        case TRoutineStatement::If: {
            double right = 0;
            if (!keptValue(statement.Left, frame, value)
                || !keptValue(statement.Right, frame, right))
                return false;
            if (!compared(statement.Relation, value, right))
                next = statement.Next;
            break;
        }
        case TRoutineStatement::Jump:
            next = statement.Next;
            break;
        case TRoutineStatement::End:
            ended = true;
            break;
        }
    }
    m_keptSlots.resize(frame);
    return true;
}

} // namespace interp
