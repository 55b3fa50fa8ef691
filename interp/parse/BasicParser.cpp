/*
 * Decides what a word of script text means, moves the scanner about, stops a run, and takes in
 * what plug-ins and the host register. Names are interned to ids that index m_procsByName and
 * m_paramsByName; these mirror the rows of m_procs and m_procParms, so postProc, removeProc and
 * postParam change both together and drop the kept routines. Classifying a word leaves its finding
 * in m_currentProc or m_current, which the next classification may overwrite. A stop unwinds the
 * whole run by throwing EAbortTerp.
 */
#include "interp/parse/BasicParser.h"

#include "interp/run/NumericOps.h"
#include "interp/scan/Keywords.h"
#include "interp/scan/Tokens.h"
#include "interp/tables/TypeIds.h"

#include <pthread.h>

namespace interp {

namespace {

// Room the deepest statement, expression and call below the limit still need.
constexpr size_t stackMargin = 256 * 1024;

// Works out, once per thread, the address below which too little stack is left.
// pthread_attr_getstack gives the lowest address and the stack grows down toward it, so the limit
// lies one margin above the base: with 8 MB, the last 256 KB are held back. A failed query leaves
// the size 0 and, like a stack of 512 KB or less, gives null, which switches the check off.
const char *stackLimitOfThread()
{
    static thread_local const char *limit = [] {
        pthread_attr_t attr;
        void *base = nullptr;
        size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstack(&attr, &base, &size);
            pthread_attr_destroy(&attr);
        }
        return size > 2 * stackMargin ? static_cast<const char *>(base) + stackMargin : nullptr;
    }();
    return limit;
}

// The map is built on the first call and shared by all parsers. The lookup is exact, so the word
// must already have the spelling of the keyword table; -1 means it is no keyword.
int keywordCode(const std::string &word)
{
    static const std::unordered_map<std::string, int> codes = [] {
        std::unordered_map<std::string, int> map;
        for (const TKeyword &keyword : Keywords())
            map.emplace(keyword.text, keyword.code);
        return map;
    }();
    const auto found = codes.find(word);
    return found == codes.end() ? -1 : found->second;
}

} // namespace

// The name's id is not a column, so it stays unset here and postProc fills it in.
TBasicParser::TProc TBasicParser::TProc::FromRow(TRowView row)
{
    TProc p;
    p.Name = row.get(TPROCS::ProcName);
    p.ParamCount = row.get(TPROCS::ParamCount);
    p.StartLine = row.get(TPROCS::StartLine);
    p.StartPos = row.get(TPROCS::StartPos);
    p.ResultType = row.get(TPROCS::ResultType);
    p.Kind = row.get(TPROCS::ProcKind);
    p.ModuleName = row.get(TPROCS::ModuleName);
    p.EntryPoint = row.get(TPROCS::EntryPoint);
    p.PlugIn = row.get(TPROCS::PlugIn);
    p.CommandNo = row.get(TPROCS::CommandNo);
    p.PascalOrder = row.get(TPROCS::PascalOrder);
    return p;
}

void TBasicParser::TProc::ToRow(TRowView row) const
{
    row.set(TPROCS::ProcName, Name);
    row.set(TPROCS::ParamCount, ParamCount);
    row.set(TPROCS::StartLine, StartLine);
    row.set(TPROCS::StartPos, uint16_t(StartPos));
    row.set(TPROCS::ResultType, ResultType);
    row.set(TPROCS::ProcKind, Kind);
    row.set(TPROCS::ModuleName, ModuleName);
    row.set(TPROCS::EntryPoint, EntryPoint);
    row.set(TPROCS::PlugIn, PlugIn);
    row.set(TPROCS::CommandNo, CommandNo);
    row.set(TPROCS::PascalOrder, PascalOrder);
}

TBasicParser::TBasicParser()
    : m_scanner(*this)
{
}

TBasicParser::~TBasicParser()
{
    clearVariables();
    unloadLibraries();
}

// The engine pointer must be set before RegisterCommands, which uses it, and a pointer already set
// is left alone. While the flag is raised, RegisterCommand marks what it posts as coming from a
// plug-in; the flag drops again even if registration throws. Only the address is kept, so the
// caller's object must live as long as the parser uses it.
void TBasicParser::AddPlugIn(THyperTerpPlugIn &plugIn)
{
    if (!plugIn.ScriptEngine)
        plugIn.ScriptEngine = this;
    m_plugIns.push_back(&plugIn);
    m_errors.AddSource(&plugIn);
    const TFlagRaised registering(m_registeringPlugIns);
    plugIn.RegisterCommands();
    plugIn.Added();
}

// Ownership is taken before registration, so the object stays alive if that throws. The vector may
// move its pointers as it grows, but the plug-in stays in place and the reference holds.
THyperTerpPlugIn &TBasicParser::AddPlugIn(std::unique_ptr<THyperTerpPlugIn> plugIn)
{
    m_ownedPlugIns.push_back(std::move(plugIn));
    AddPlugIn(*m_ownedPlugIns.back());
    return *m_ownedPlugIns.back();
}

void TBasicParser::ReportError(int number, std::string_view detail)
{
    // A kept loop's call reports where the statements would have stood to make it.
    if (m_keptCall)
        standAtCall(*m_keptCall);
    TBasicInterpreter::ReportError(number, detail);
}

bool TBasicParser::SourceLine(int32_t lineNo, std::string &text)
{
    return m_lines.Text(lineNo, text);
}

void TBasicParser::LineEntered()
{
    // Single stepping breaks on every line, stepping over only while the scope level is 0 or less,
    // so lines of deeper routines pass without a break.
    if (m_runState == SingleStep || (m_runState == StepOver && m_scopeLevel <= 0)) {
        if (Events.OnBreakPoint)
            Events.OnBreakPoint();
    }
    if (Events.OnSrcLineEnter)
        Events.OnSrcLineEnter();
}

bool TBasicParser::findProc(std::string_view name, TProc &proc)
{
    // Find does not add the name, so asking for unknown words does not make the table of ids grow.
    const int32_t id = m_nameIds.Find(name);
    return id >= 0 && findProc(uint32_t(id), proc);
}

bool TBasicParser::findProc(uint32_t nameId, TProc &proc) const
{
    if (nameId >= m_procsByName.size() || !m_procsByName[nameId])
        return false;
    proc = *m_procsByName[nameId];
    return true;
}

void TBasicParser::postProc(const TProc &proc)
{
    proc.ToRow(m_procs.Row());
    m_procs.Post();
    const uint32_t id = m_nameIds.Intern(proc.Name);
    if (id >= m_procsByName.size())
        m_procsByName.resize(size_t(id) + 1);
    // The copy is read back from the row, not taken from the argument, so lookups see exactly what
    // the columns could hold, such as StartPos cut to 16 bits.
    m_procsByName[id] = std::make_unique<TProc>(TProc::FromRow(m_procs.Row()));
    m_procsByName[id]->NameId = int32_t(id);
    dropKeptRoutines();
}

void TBasicParser::removeProc(std::string_view name)
{
    m_procs.RemoveProc(cutTo(name, TPROCS::ProcName.capacity));
    const int32_t id = m_nameIds.Find(name);
    // Only the entry is emptied. The id stays with the name, because other tables index by it.
    if (id >= 0 && size_t(id) < m_procsByName.size())
        m_procsByName[size_t(id)].reset();
    dropKeptRoutines();
}

// Parameters count from 1, and a missing routine or number gives a shared empty TParam instead of
// an error. The reference points into a vector that postParam may enlarge, so it should not be
// held across such a call.
const TBasicParser::TParam &TBasicParser::paramOf(const TProc &routine, int number) const
{
    static const TParam none;
    const int32_t id = routine.NameId >= 0 ? routine.NameId : m_nameIds.Find(routine.Name);
    if (id < 0 || size_t(id) >= m_paramsByName.size() || number < 1
        || size_t(number) > m_paramsByName[size_t(id)].size())
        return none;
    return m_paramsByName[size_t(id)][size_t(number) - 1];
}

void TBasicParser::postParam(const std::string &routine, int number, const TParam &param)
{
    TRowView row = m_procParms.Row();
    row.set(TPROCPARM::RoutineName, routine);
    row.set(TPROCPARM::ParamNo, uint8_t(number));
    row.set(TPROCPARM::ParamName, param.Name);
    row.set(TPROCPARM::TypeId, param.TypeId);
    row.set(TPROCPARM::ByRef, param.ByRef);
    row.set(TPROCPARM::IsOpenArray, param.IsOpenArray);
    m_procParms.Post();
    // The row keeps what its fields hold, and so does the list.
    const uint32_t id = m_nameIds.Intern(row.get(TPROCPARM::RoutineName));
    if (id >= m_paramsByName.size())
        m_paramsByName.resize(size_t(id) + 1);
    std::vector<TParam> &params = m_paramsByName[id];
    // Parameters may arrive in any order: posting number 3 first makes room for 1 and 2 as empty
    // entries. The number must be at least 1, since it is lowered by one to index the list.
    if (size_t(number) > params.size())
        params.resize(size_t(number));
    TParam &kept = params[size_t(number) - 1];
    kept.Name = row.get(TPROCPARM::ParamName);
    kept.NameId = m_nameIds.Intern(kept.Name);
    kept.TypeId = row.get(TPROCPARM::TypeId);
    kept.ByRef = row.get(TPROCPARM::ByRef) != 0;
    kept.IsOpenArray = row.get(TPROCPARM::IsOpenArray) != 0;
    dropKeptRoutines();
}

int TBasicParser::KeywordCode(const std::string &word) const
{
    return keywordCode(word);
}

int TBasicParser::ClassifyWord(const std::string &word)
{
    const int keyword = keywordCode(word);
    // Keywords are looked up first, so no routine or variable can take over a keyword's meaning.
    return keyword >= 0 ? keyword : ClassifyName(word, m_nameIds.Find(word));
}

// The order of the searches is the rule for hiding: a routine comes before a local variable, a
// local before a global, and all of them before a type name. The dotted split is tried last, so a
// name registered with a dot in it is found whole.
int TBasicParser::ClassifyName(const std::string &word, int32_t nameId)
{
    if (nameId < 0)
        nameId = m_nameIds.Find(word);
    if (nameId >= 0) {
        const auto id = uint32_t(nameId);
        if (findProc(id, m_currentProc))
            return tok::RoutineName;
        if (m_scopeLevel >= 0 && findVariable(m_scopeLevel, id, m_current))
            return tok::LocalVariable;
        if (findVariable(TVARIABLE::globalScope, id, m_current))
            return tok::GlobalVariable;
    }
    if (m_typeNames.FindName(cutTo(word, TTYPES::TypeName.capacity)))
        return m_typeNames.Row().get(TTYPES::IsClass) ? tok::ClassTypeName : tok::RecordTypeName;
    if (word.find('.') != std::string::npos)
        return classifyDotted(word);
    return tok::UnknownName;
}

// Resolves a path such as REC.POS.X by starting at the variable and moving m_current to each
// member in turn. If REC lies at 100, POS at offset 4 and X at offset 2 within it, the result is
// 106 with the type of X. The token returned is that of the head, so a member of a local is itself
// a local variable.
int TBasicParser::classifyDotted(const std::string &word)
{
    size_t at = word.find('.');
    const std::string head = word.substr(0, at);
    int token = tok::UnknownName;
    if (m_scopeLevel >= 0 && findVariable(m_scopeLevel, head, m_current))
        token = tok::LocalVariable;
    else if (findVariable(TVARIABLE::globalScope, head, m_current))
        token = tok::GlobalVariable;
    else
        return tok::UnknownName;
    while (at != std::string::npos) {
        const size_t next = word.find('.', at + 1);
        // For REC.POS.X the dots are at 3 and 7, so the first part is 7 - 3 - 1 = 3 characters
        // from index 4; for the last part npos takes the rest.
        const std::string part
            = word.substr(at + 1, next == std::string::npos ? next : next - at - 1);
        at = next;
        if (!m_types.FindType(m_current.TypeId)) {
            ReportError(52);
            return tok::Abort;
        }
        const bool isClass = m_types.Row().get(TTYPES::IsClass) != 0;
        if (m_memberNames.FindName(TTYPEMEMBERS::QualifiedName(m_current.TypeId, part))) {
            const TRowView member = m_memberNames.Row();
            m_current.Data += uint32_t(member.get(TTYPEMEMBERS::MemberOffset));
            m_current.TypeId = member.get(TTYPEMEMBERS::MemberType);
            m_current.IsArray = false;
            m_current.Slot = true;
            continue;
        }
        if (!isClass) {
            ReportError(53, part);
            return tok::Abort;
        }
        // Methods are stored as routines under the type number and the member name, for example
        // "_40DRAW" for DRAW of type 40. A name found neither as a member nor as a method is an
        // error for a class; a record, having no methods, fails earlier.
        if (!findProc("_" + std::to_string(m_current.TypeId) + part, m_currentProc)) {
            ReportError(52);
            return tok::Abort;
        }
        // The object is noted for the call that follows, since m_currentProc tells only which
        // routine was found. The path ends at a method.
        m_pendingObjectType = m_current.TypeId;
        m_pendingObject = m_current.Data;
        return tok::RoutineName;
    }
    return token;
}

int TBasicParser::NextToken()
{
    return m_scanner.NextToken();
}

int TBasicParser::PeekToken()
{
    // A negative answer means that no token is cached, and only then is the text scanned ahead.
    const int known = m_scanner.PeekCachedToken();
    return known >= 0 ? known : lookAhead([this] { return m_scanner.NextToken(); });
}

bool TBasicParser::ExpectToken(int code, std::string_view text)
{
    // The token is consumed whether it matches or not, so after an error the scanner stands behind
    // the unexpected one.
    if (NextToken() == code)
        return true;
    ReportError(22, text);
    return false;
}

void TBasicParser::pushPosition()
{
    // The scope level is saved with the place in the text, since the same word can name another
    // variable in another scope. Positions form a stack, so each push needs its own pop in reverse
    // order.
    m_positions.push_back({m_scanner.Line(), m_scanner.Token(), m_scanner.TokenText(), m_scopeLevel,
        m_scanner.Column()});
}

void TBasicParser::popPosition()
{
    if (m_positions.empty()) {
        ReportError(10);
        return;
    }
    TPosition &saved = m_positions.back();
    m_scanner.MoveTo(saved.Line, saved.Column);
    // The token and its text are put back after the move, so they are the saved ones whatever the
    // move did to them.
    m_scanner.SetToken(saved.Token);
    m_scanner.SetTokenText(saved.TokenText);
    m_scopeLevel = saved.ScopeLevel;
    m_positions.pop_back();
}

void TBasicParser::moveTo(int32_t line, int column)
{
    m_scanner.MoveTo(line, column);
}

void TBasicParser::checkStop()
{
    // The plain load keeps the usual case cheap; the exchange runs only when a request is seen and
    // clears it, so one request is taken once. From then on m_stopping carries it, and each
    // further check throws again.
    if (m_stopRequest.load(std::memory_order_relaxed)
        && m_stopRequest.exchange(false, std::memory_order_relaxed))
        m_stopping = true;
    if (m_stopping || m_runState == Stopped) {
        m_stopping = true;
        m_runState = Stopped;
        throw EAbortTerp();
    }
}

bool TBasicParser::stackNearlyFull()
{
    if (!m_stackLimit)
        m_stackLimit = stackLimitOfThread();
    const char *here = static_cast<const char *>(__builtin_frame_address(0));
    // The address of this frame stands for the depth reached. As the stack grows down, an address
    // below the limit means the margin is being used up.
    return m_stackLimit && here < m_stackLimit;
}

// True means the error has been reported and the caller must not descend any further.
bool TBasicParser::deepEnough()
{
    if (!stackNearlyFull())
        return false;
    ReportError(nestingTooDeepError);
    return true;
}

// Never returns normally. It must be called from within the run, for instance from an event
// handler, so that the exception unwinds through the interpreter.
void TBasicParser::Stop()
{
    if (m_runState == Idle || m_runState == Stopped)
        throw EInterpreterError(QStringLiteral("Interpreter already stopped"));
    m_runState = Stopped;
    m_stopping = true;
    throw EAbortTerp();
}

bool TBasicParser::ProcedureExists(std::string_view name)
{
    TProc proc;
    return findProc(UpperAscii(name.substr(0, 32)), proc);
}

void TBasicParser::RegisterCommand(std::string_view name, uint16_t resultType, bool hasArguments,
    TCommandHandler handler, int number)
{
    TProc proc;
    proc.Name = std::string(cutTo(UpperAscii(name), TPROCS::ProcName.capacity));
    TProc known;
    const bool exists = findProc(proc.Name, known);
    // A command the host keeps wins over a later registration, which is dropped silently.
    if (exists && hostKeeps(known))
        return;
    proc.Kind = TPROCS::Command;
    proc.ResultType = resultType;
    proc.ParamCount = hasArguments ? 1 : 0;
    proc.PlugIn = m_registeringPlugIns;
    // EntryPoint is the handler's place counted from 1, so the first handler is number 1 at index
    // 0. CommandNo 0xFFFF marks such commands; without a handler CommandNo carries the caller's
    // number instead. Reusing the place on a second registration leaves the other handlers'
    // numbers unchanged.
    if (handler) {
        // A command registered again keeps its handler's place.
        if (exists && known.Kind == TPROCS::Command && known.CommandNo == 0xFFFF) {
            proc.EntryPoint = known.EntryPoint;
            m_commandHandlers[proc.EntryPoint - 1] = std::move(handler);
        } else {
            m_commandHandlers.push_back(std::move(handler));
            proc.EntryPoint = uint32_t(m_commandHandlers.size());
        }
        proc.CommandNo = 0xFFFF;
    } else {
        proc.CommandNo = uint16_t(number);
    }
    postProc(proc);
}

// Gives the address where the constant's value belongs, creating it if the name is free.
// Registering the same name and type again gives the same address, so the new value replaces the
// old. A name held by a variable or by a constant of another type gives 0, which callers take as
// refusal.
uint32_t TBasicParser::constantFor(std::string_view name, uint16_t typeId)
{
    const std::string upper(cutTo(UpperAscii(name), TVARIABLE::VarName.capacity));
    if (const TVariable *known = registeredGlobal(upper, typeId))
        return known->IsConstant && known->TypeId == typeId ? known->Data : 0;
    TVariable constant;
    constant.VarName = upper;
    constant.TypeId = typeId;
    constant.IsConstant = true;
    constant.Data = newValue(typeId);
    postVariable(constant);
    return constant.Data;
}

bool TBasicParser::RegisterConstant(std::string_view name, uint16_t typeId, double value)
{
    const uint32_t data = constantFor(name, typeId);
    if (data == 0)
        return false;
    if (typeId == ty::Boolean)
        *bytesAt(data, 1) = value != 0;
    else if (typeId == ty::Bool)
        storeTruth(ty::Bool, data, value != 0);
    else if (typeId == ty::Pointer)
        storePointer(data, uint32_t(TruncInt64(value)));
    else
        storeNumber(typeId, data, value);
    return true;
}

bool TBasicParser::RegisterConstant(std::string_view name, uint16_t typeId, std::string_view text)
{
    const uint32_t data = constantFor(name, typeId);
    if (data == 0)
        return false;
    // A CHAR takes only the first character, and an empty text stays empty.
    storeText(
        typeId, data, std::string(text.substr(0, typeId == ty::Char ? 1 : text.size())), false);
    return true;
}

bool TBasicParser::SetVariable(std::string_view name, uint16_t typeId, std::string_view text)
{
    // Other types are turned away before the name is looked up, so a refused call creates nothing.
    if (typeId != ty::String && !ty::IsPChar(typeId) && typeId != ty::Char)
        return false;
    const std::string upper(cutTo(UpperAscii(name), TVARIABLE::VarName.capacity));
    TVariable variable;
    if (const TVariable *known = registeredGlobal(upper, ty::None)) {
        variable = *known;
        // An existing variable must match in type and be neither an array nor a constant;
        // otherwise its value is left as it was.
        if (variable.TypeId != typeId || variable.IsArray || variable.IsConstant)
            return false;
    } else {
        variable.VarName = upper;
        variable.TypeId = typeId;
        variable.Data = newValue(typeId);
        postVariable(variable);
    }
    storeText(typeId, variable.Data,
        std::string(text.substr(0, typeId == ty::Char ? 1 : text.size())), false);
    return true;
}

bool TBasicParser::SetBooleanVariable(std::string_view name, bool value)
{
    const std::string upper(cutTo(UpperAscii(name), TVARIABLE::VarName.capacity));
    TVariable variable;
    if (const TVariable *known = registeredGlobal(upper, ty::None)) {
        variable = *known;
        // Only BOOLEAN is accepted here, while GetBooleanVariable also reads the separate type
        // Bool.
        if (variable.TypeId != ty::Boolean || variable.IsArray || variable.IsConstant)
            return false;
    } else {
        variable.VarName = upper;
        variable.TypeId = ty::Boolean;
        variable.Data = newValue(ty::Boolean);
        postVariable(variable);
    }
    storeTruth(ty::Boolean, variable.Data, value);
    return true;
}

bool TBasicParser::GetVariableText(std::string_view name, std::string &text, size_t maxLength)
{
    // Classifying the word, unlike FindVariable, also resolves dotted members, but it overwrites
    // m_current and can report an error for a bad path.
    const int token = ClassifyWord(UpperAscii(name));
    if (token != tok::LocalVariable && token != tok::GlobalVariable)
        return false;
    const TVariable &v = m_current;
    // A value without an address is refused, except for the PCHAR types, whose missing text is
    // returned as an empty string below.
    if (v.IsArray || v.IsTable || (v.Data == 0 && !ty::IsPChar(v.TypeId)))
        return false;
    switch (v.TypeId) {
    case ty::String:
    case ty::PChar:
    case ty::PCharAlias:
    case ty::Char:
        text = readText(v.TypeId, v.Data, v.Slot).value_or(std::string());
        break;
    case ty::Real:
        text = FormatReal(-1, 0, readNumber(v.TypeId, v.Data));
        break;
    case ty::Integer:
    case ty::LongInt:
    case ty::Word:
    case ty::Byte:
        // The number passes through a double, which holds every 32-bit integer exactly.
        text = std::to_string(int64_t(readNumber(v.TypeId, v.Data)));
        break;
    default:
        return false;
    }
    if (text.size() > maxLength)
        text.resize(maxLength);
    return true;
}

bool TBasicParser::FindVariable(std::string_view name, TVariable &found)
{
    const std::string upper(cutTo(UpperAscii(name), TVARIABLE::VarName.capacity));
    // A negative scope level means no routine's locals are in view, so only globals are searched.
    // The result goes to the caller's own variable, and m_current is not assigned here.
    return (m_scopeLevel >= 0 && findVariable(m_scopeLevel, upper, found))
        || findVariable(TVARIABLE::globalScope, upper, found);
}

bool TBasicParser::GetBooleanVariable(std::string_view name, bool &value)
{
    TVariable v;
    if (!FindVariable(name, v))
        return false;
    if ((v.TypeId != ty::Boolean && v.TypeId != ty::Bool) || v.IsArray)
        return false;
    value = readTruth(v.TypeId, v.Data) != 0;
    return true;
}

} // namespace interp
