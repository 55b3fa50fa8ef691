// Routine calls: script routines run from their source in a scope of their own; host routines,
// commands and library routines get their arguments evaluated into temporaries.
#include "interp/parse/BasicParser.h"

#include "interp/parse/ProcParms.h"
#include "interp/scan/Tokens.h"
#include "interp/tables/TypeIds.h"

#include <utility>
#include <vector>

namespace interp {

namespace {

// Releases what a call pushed on a list kept for all calls, however the call ends. The calls in
// its arguments push above it on the same list and take theirs off before it ends.
template<typename TItem, typename TRelease> class TReleaseAbove
{
public:
    TReleaseAbove(std::vector<TItem> &list, TRelease release)
        : m_list(list)
        , m_base(list.size())
        , m_release(std::move(release))
    {
    }
    TReleaseAbove(const TReleaseAbove &) = delete;
    TReleaseAbove &operator=(const TReleaseAbove &) = delete;
    ~TReleaseAbove()
    {
        for (size_t i = m_base; i < m_list.size(); ++i)
            m_release(m_list[i]);
        m_list.resize(m_base);
    }

private:
    std::vector<TItem> &m_list;
    const size_t m_base;
    TRelease m_release;
};

} // namespace

void TBasicParser::callRoutine(TProc proc)
{
    if (deepEnough() || !ensureHeader(proc))
        return;
    if (proc.ParamCount > 0 && !ExpectToken(tok::OpenParen, "("))
        return;
    switch (proc.Kind) {
    case TPROCS::ScriptRoutine:
        callScriptRoutine(proc);
        break;
    case TPROCS::Command:
        if (proc.CommandNo == 0xFFFF && proc.EntryPoint > 0
            && proc.EntryPoint <= m_commandHandlers.size())
            m_commandHandlers[proc.EntryPoint - 1](*this);
        else
            ReportError(39);
        if (proc.ParamCount > 0 && !ErrorFlag())
            ExpectToken(tok::CloseParen, ")");
        break;
    default:
        callHostRoutine(proc);
        break;
    }
    m_currentProc = proc;
}

bool TBasicParser::readOpenArray(uint16_t type, uint32_t &handle, int32_t &count)
{
    handle = newOpenArray();
    count = 0;
    TOPENARRAY *elements = OpenArray(handle);
    for (;;) {
        const int next = PeekToken();
        if (next == tok::CloseBracket || next == tok::EndOfSource || next == tok::Abort)
            break;
        const uint32_t data = newValue(type);
        bool evaluated = false;
        try {
            evaluated = evaluateInto(type, data, false);
        } catch (...) {
            freeValue(type, data);
            freeOpenArray(handle, type);
            throw;
        }
        if (!evaluated) {
            freeValue(type, data);
            freeOpenArray(handle, type);
            return false;
        }
        elements->Row().set(TOPENARRAY::ElementData, data);
        elements->PostElement(count++);
        if (PeekToken() == tok::CloseBracket)
            break;
        if (!ExpectToken(tok::Comma, ",")) {
            freeOpenArray(handle, type);
            return false;
        }
    }
    NextToken();
    return true;
}

bool TBasicParser::readArgument(const TParam &param, TArgument &argument)
{
    argument.TypeId = param.TypeId;
    if (param.ByRef) {
        if (!isVariable(NextToken())) {
            ReportError(26);
            return false;
        }
        TVariable variable = m_current;
        if (ty::IsPChar(variable.TypeId) && !variable.IsArray && variable.Data == 0) {
            // A PCHAR that never had a value gets its cell, so the callee can give it one.
            variable.Data = allocate(4);
            postVariable(variable);
        }
        argument.ByRef = true;
        argument.TypeId = variable.TypeId;
        argument.Data = variable.Data;
        // A fixed array's first element is a slot, as a record's STRING member is.
        argument.Slot = variable.Slot || (variable.IsArray && !variable.IsOpenArray);
        if (variable.IsOpenArray) {
            TOPENARRAY *elements = OpenArray(variable.Data);
            argument.Data = elements && elements->FindElement(0)
                ? elements->Row().get(TOPENARRAY::ElementData)
                : 0;
        }
        return true;
    }
    if (param.IsOpenArray) {
        int32_t count = 0;
        argument.IsOpenArray = true;
        return ExpectToken(tok::OpenBracket, "[")
            && readOpenArray(param.TypeId, argument.Data, count);
    }
    argument.Data = newValue(param.TypeId);
    bool evaluated = false;
    try {
        evaluated = evaluateInto(param.TypeId, argument.Data, false);
    } catch (...) {
        freeValue(param.TypeId, argument.Data);
        throw;
    }
    if (evaluated)
        return true;
    freeValue(param.TypeId, argument.Data);
    argument.Data = 0;
    return false;
}

void TBasicParser::releaseArgument(const TArgument &argument)
{
    if (argument.ByRef)
        return;
    if (argument.IsOpenArray)
        freeOpenArray(argument.Data, argument.TypeId);
    else
        freeValue(argument.TypeId, argument.Data);
}

void TBasicParser::callScriptRoutine(const TProc &proc)
{
    // Parameters the routine's scope does not own yet: on one list for all calls, above those
    // of the calls whose arguments are being read, so that a call allocates none.
    std::vector<TVariable> &pending = m_pendingParameters;
    const size_t base = pending.size();
    const TReleaseAbove release(
        pending, [this](const TVariable &parameter) { releaseVariable(parameter); });
    // Arguments are all evaluated before any parameter exists, so a call in an argument
    // never meets the parameters of this one.
    for (int number = 1; number <= proc.ParamCount; ++number) {
        if (PeekToken() == tok::CloseParen) {
            ReportError(48);
            return;
        }
        // A copy: an argument's call may post parameters.
        const TParam param = paramOf(proc, number);
        TArgument argument;
        if (!readArgument(param, argument))
            return;
        TVariable parameter;
        parameter.Scope = m_scopeLevel + 1;
        parameter.VarName = param.Name;
        parameter.TypeId = param.TypeId;
        parameter.Data = argument.Data;
        parameter.IsParam = param.ByRef;
        parameter.Slot = argument.Slot;
        if (param.IsOpenArray) {
            TOPENARRAY *elements = OpenArray(argument.Data);
            parameter.IsArray = true;
            parameter.IsOpenArray = true;
            parameter.LowBound = 1;
            parameter.HighBound = elements ? elements->RowCount() : 0;
        }
        pending.push_back(std::move(parameter));
        if (PeekToken() == tok::Comma)
            NextToken();
    }
    if (ErrorFlag() || (proc.ParamCount > 0 && !ExpectToken(tok::CloseParen, ")"))
        || callKeptRoutine(proc, base))
        return;
    const size_t scopes = m_scopes.size();
    const size_t positions = m_positions.size();
    const int32_t level = m_scopeLevel;
    PushScope(proc.Name);
    m_scopes.back().ResultType = proc.ResultType;
    ++m_scopeLevel;
    for (size_t i = base; i < pending.size(); ++i) {
        // The list's own name comes with its number.
        const TParam &param = paramOf(proc, int(i - base) + 1);
        if (!param.Name.empty() && param.Name == pending[i].VarName) {
            postVariable(pending[i], param.NameId);
            addLocal(param.NameId);
        } else {
            addLocal(postVariable(pending[i]));
        }
    }
    pending.resize(base);
    pushPosition();
    const TPosition caller = m_positions.back();
    // Drops what a routine that ended by an error or a stop has not released itself; resuming
    // puts the caller back where it stood.
    const auto unwind = [&](bool resume) {
        while (m_scopes.size() > scopes) {
            PopScope();
            --m_scopeLevel;
        }
        if (m_positions.size() > positions) {
            m_positions.resize(positions + 1);
            if (resume)
                popPosition();
            else
                m_positions.pop_back();
        }
        m_scopeLevel = level;
        // The caller goes on with the token it stood on, not the callee's end.
        if (resume) {
            m_scanner.SetToken(caller.Token);
            m_scanner.SetTokenText(caller.TokenText);
        }
    };
    moveTo(proc.StartLine, proc.StartPos);
    if (Events.OnEnterProc)
        Events.OnEnterProc(proc.Name);
    TStopSet stop;
    stop.set(tok::Return);
    stop.set(tok::EndProc);
    try {
        statementBlock(stop);
    } catch (...) {
        // The run ends: the scanner stays on the line that failed, for the host to read.
        unwind(false);
        throw;
    }
    if (Events.OnExitProc)
        Events.OnExitProc(proc.Name);
    unwind(true);
}

void TBasicParser::callHostRoutine(const TProc &proc)
{
    // Arguments go on one list for all calls, above those of the calls whose arguments are
    // being read, so that a call allocates none.
    std::vector<TArgument> &arguments = m_hostArguments;
    const size_t base = arguments.size();
    const TReleaseAbove release(
        arguments, [this](const TArgument &argument) { releaseArgument(argument); });
    for (int number = 1; number <= proc.ParamCount; ++number) {
        if (PeekToken() == tok::CloseParen) {
            ReportError(48);
            return;
        }
        // A copy: an argument's call may post parameters.
        const TParam &posted = paramOf(proc, number);
        const uint16_t type = posted.TypeId;
        const bool byRef = posted.ByRef;
        const bool isOpenArray = posted.IsOpenArray;
        TArgument argument;
        if (!readArgument({{}, 0, type, byRef, isOpenArray}, argument))
            return;
        arguments.push_back(argument);
        if (PeekToken() == tok::Comma)
            NextToken();
    }
    if (ErrorFlag())
        return;
    CallSucceeded = true;
    if (proc.Kind == TPROCS::HostRoutine && proc.EntryPoint > 0
        && proc.EntryPoint <= m_hostHandlers.size()) {
        TProcParms parms(m_memory, m_slots);
        for (size_t i = base; i < arguments.size(); ++i) {
            const TArgument &argument = arguments[i];
            parms.AddParameter(argument.Data, argument.TypeId, argument.ByRef, false,
                argument.IsOpenArray, argument.Slot);
        }
        parms.SetResultType(proc.ResultType);
        m_hostHandlers[proc.EntryPoint - 1](*this, parms);
    }
    if (!CallSucceeded) {
        ReportError(27);
        return;
    }
    if (proc.ParamCount > 0)
        ExpectToken(tok::CloseParen, ")");
}

} // namespace interp
