// Loading a script: its lines are stored, routine headers found, TYPE and GLOBAL blocks
// outside routines declared; headers are read when a routine is first called or looked at.
#include "interp/parse/BasicParser.h"

#include "interp/run/NumericOps.h"
#include "interp/scan/SourceLines.h"
#include "interp/scan/Tokens.h"
#include "interp/tables/TypeIds.h"

#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace interp {

namespace {

// The name the tables of marked lines carry when the lines come from a list or a reader; those
// of a file's lines go unnamed.
constexpr std::string_view linesMarksName = "Look";

// The first word of a line up to one of the delimiters, in capitals, and where it ended.
std::string firstWord(const std::string &line, std::string_view delimiters, size_t &end)
{
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) {
        end = line.size();
        return {};
    }
    // The search begins at the word's first character, so a line that opens with a delimiter such
    // as ";" gives an empty word with end on that delimiter. A blank line gives an empty word too,
    // but with end at the line's size.
    end = line.find_first_of(delimiters, start);
    if (end == std::string::npos)
        end = line.size();
    return UpperAscii(std::string_view(line).substr(start, end - start));
}

// Follows the remark state through a line: only braces outside strings and outside a "//"
// remark open a remark, and only a closing brace ends one.
bool remarkAfter(const std::string &line, bool inRemark)
{
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inRemark) {
            inRemark = c != '}';
            continue;
        }
        if (c == '{') {
            inRemark = true;
        } else if (c == '"' || c == '\'') {
            // Skips to the matching quote, so braces and slashes inside a string count for
            // nothing. A quote left open takes the rest of the line with it, and no remark can
            // start there.
            const size_t close = line.find(c, i + 1);
            if (close == std::string::npos)
                return false;
            i = close;
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            return false;
        }
    }
    return inRemark;
}

// A library is named by its file name alone: scripts travel with definition files, so a path
// in one could load and run any library on the machine.
QString libraryInProgramFolder(const std::string &module)
{
    if (module.empty() || module == "." || module == ".."
        || module.find_first_of("/\\:") != std::string::npos)
        return {};
    const QString folder = Paths::programFolder();
    if (folder.isEmpty())
        return {};
    const QString file = Paths::programFile(QString::fromLatin1(module), folder);
    // An empty result stands for every refusal alike: a path in the name, no program folder, or no
    // such file. readHeader tests for it and reports the module with error 3.
    return QFileInfo(file).isFile() ? file : QString();
}

} // namespace

// The rows of m_libraries hold indexes into m_libraryHandles, so both are emptied together; a row
// that outlived its handle would point at a wrong library or past the end.
void TBasicParser::unloadLibraries()
{
    for (void *handle : m_libraryHandles)
        delete static_cast<QLibrary *>(handle);
    m_libraryHandles.clear();
    m_libraries.Clear();
}

// Takes back what the previous script added, while routines of the host and built-in types stay.
// The tables that name the script's routines and types are walked before their rows go, since they
// are the only lists of what has to be removed here.
void TBasicParser::resetScript()
{
    m_positions.clear();
    m_lines.Clear();
    m_labels.Clear();
    releaseScriptVariables();
    for (int i = 0; m_scriptRoutines.ReadRow(i); ++i) {
        const std::string name(m_scriptRoutines.Row().get(TMODULES::ModuleName));
        TProc proc;
        // A host may have registered the name since; its routine stays.
        if (findProc(name, proc) && isScriptKind(proc.Kind))
            removeProc(name);
    }
    m_scriptRoutines.Clear();
    m_loopRows.clear();
    m_loopDepth = 0;
    // Programs, conditions and kept loops were made from the old script's lines and have no
    // meaning for the next one.
    m_numericPrograms.clear();
    m_conditions.clear();
    m_keptLoops.clear();
    m_keptSkips.clear();
    unloadLibraries();
    // The type ids are gathered first and removed afterwards, because removing rows during a walk
    // by row index could shift the rows still to be visited.
    std::vector<uint16_t> declared;
    for (int i = 0; m_types.ReadRow(i); ++i) {
        if (m_types.Row().get(TTYPES::TypeId) >= ty::FirstUserType)
            declared.push_back(m_types.Row().get(TTYPES::TypeId));
    }
    for (uint16_t typeId : declared) {
        // Members are numbered from 1 without gaps by readMembers, so the first number not found
        // means that the type has no more.
        for (int32_t no = 1; m_members.FindMember(typeId, 0, no); ++no)
            m_members.Remove();
        m_types.RemoveType(typeId);
    }
    // typeBlock raises both counters before it uses them, so the first type of a script gets id
    // 101 and token code 301.
    m_nextTypeId = 100;
    m_nextTypeToken = 300;
}

// Common start of the three Compile methods. The old script goes first, then plug-ins and host
// register their routines; these must be known before the first line is loaded, because
// postRoutine in preprocessLine refuses a script routine that bears a host routine's name. The two
// mark tables live from here until finishLoad.
void TBasicParser::startLoad(std::string_view marksName)
{
    resetErrors();
    m_loadFailed = false;
    m_routineLoading.clear();
    m_lineCounter = 0;
    m_inRemark = false;
    m_lastLine = 0;
    m_stackLimit = nullptr;
    resetScript();
    RegisterPlugIns();
    if (Events.OnRegisterProcs)
        Events.OnRegisterProcs();
    releaseStaleConstants();
    m_typeMarks = std::make_unique<TLABELS>(marksName);
    m_globalMarks = std::make_unique<TLABELS>(marksName);
}

// Reads the file byte by byte, passes each line to loadLine with remarks followed, and declares
// the marked blocks at the end. Host types are registered at the first load alone and are kept
// through later ones. An empty file name loads no lines but still does the registering; a file
// that cannot be opened leaves m_loadFailed set and m_fileName as it was.
void TBasicParser::CompileFile(const QString &fileName)
{
    startLoad({});
    if (Events.OnRegisterTypes && !m_typesRegistered) {
        m_typesRegistered = true;
        Events.OnRegisterTypes();
    }
    if (!fileName.isEmpty()) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            ReportErrorText("Error Reading File : " + fileName.toStdString());
            m_typeMarks.reset();
            m_globalMarks.reset();
            m_loadFailed = true;
            return;
        }
        // Lines are read in pieces no longer than a source line; the rest of a line is dropped.
        std::string line;
        bool dropping = false;
        char c = 0;
        bool any = false;
        while (file.getChar(&c)) {
            any = true;
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                loadLine(line, true);
                line.clear();
                dropping = false;
                any = false;
            } else if (!dropping) {
                line += c;
                // One character beyond a line's room tells a CR before the line end apart.
                if (line.size() > maxLine + 1) {
                    // With room for maxLine characters, a full line plus its CR holds maxLine + 1
                    // and is kept whole until the CR is taken off. The character after that proves
                    // the line too long: it is cut to maxLine and the rest is skipped up to the
                    // line end.
                    line.resize(maxLine);
                    dropping = true;
                }
            }
        }
        // A last line without a line end still counts. "a\nb" and "a\nb\n" both load two lines,
        // because any is false again right after a line end.
        if (any) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            loadLine(line, true);
        }
    }
    finishLoad();
    m_fileName = fileName;
}

// Lines from a list are not followed for remarks: a header or block word inside a remark that
// spans several lines is looked at like any other. Text becomes Latin-1, one byte per character,
// which the byte-wise line scan relies on.
void TBasicParser::CompileStrings(const QStringList &lines)
{
    startLoad(linesMarksName);
    for (const QString &line : lines)
        loadLine(line.toLatin1().toStdString(), false);
    finishLoad();
}

// The reader returns true together with its last line, and that line is still loaded. So the
// reader is called at least once, and even an empty source adds one line.
void TBasicParser::CompileFromReader(const std::function<bool(std::string &line)> &reader)
{
    startLoad(linesMarksName);
    bool last = false;
    while (!last) {
        std::string line;
        last = reader(line);
        loadLine(line, false);
    }
    finishLoad();
}

// Takes one line through the load: cut to size, shown to the host, searched for a label or header,
// stored. Line numbers start at 1 and follow the order of the calls, so each line of the source
// must come through here exactly once.
void TBasicParser::loadLine(std::string line, bool followRemarks)
{
    // Errors found while the lines are read name the line being read.
    const TFlagRaised reading(m_readingLine);
    if (line.size() > maxLine)
        line.resize(maxLine);
    if (Events.OnSrcLineRead) {
        // The host's handler may change the line, so its length is checked again, and everything
        // below works on the changed text.
        Events.OnSrcLineRead(line);
        if (line.size() > maxLine)
            line.resize(maxLine);
    }
    ++m_lineCounter;
    // The state at the start of the line decides. A line that begins inside a remark is not
    // searched, even if the remark closes halfway and a header follows the brace.
    if (!(followRemarks && m_inRemark)) {
        size_t end = 0;
        const std::string word = firstWord(line, " \t", end);
        // A label is a first word that ends in a colon before a blank or the line end: "again: x"
        // posts AGAIN, while "again:x" posts nothing and a lone ":" is no label. It is filed under
        // the routine being loaded, or under an empty name outside routines.
        if (word.size() > 1 && word.back() == ':') {
            m_labels.Row().set(TLABELS::LineNo, m_lineCounter);
            m_labels.PostLabel(word.substr(0, word.size() - 1), m_routineLoading);
        }
        preprocessLine(line);
    }
    // Lines inside remarks are stored as well, so that stored numbers stay those of the source.
    m_lines.Store(m_lineCounter, line);
    if (followRemarks)
        m_inRemark = remarkAfter(line, m_inRemark);
}

// Looks at the first word alone, without the scanner, and notes where things are. Routines are
// posted with their header unread, blocks are just marked, and m_routineLoading tells the
// following lines whose body they belong to until the end word empties it.
void TBasicParser::preprocessLine(const std::string &line)
{
    size_t end = 0;
    const std::string word = firstWord(line, " \t;", end);
    // For "procedure Add(a: Integer)" the first word ends at 9, and the search from there gives
    // ADD: blanks before the name are skipped, and the parenthesis ends it.
    const auto nameAfter = [&line](size_t from) {
        size_t nameEnd = 0;
        return firstWord(line.substr(std::min(from, line.size())), " \t(:;", nameEnd);
    };
    // Posts a routine under its name cut to the table's width and returns that name, or an empty
    // one when a host routine already has it. The caller stores the result in m_routineLoading, so
    // a refused routine does not count as open.
    const auto postRoutine = [this](const std::string &name, uint8_t kind) {
        TProc proc;
        proc.Name = std::string(cutTo(name, TPROCS::ProcName.capacity));
        TProc host;
        if (findProc(proc.Name, host) && !isScriptKind(host.Kind)) {
            // Host routines win: the script's routine would hide the host's for good.
            ReportError(15, proc.Name);
            return std::string();
        }
        proc.StartLine = m_lineCounter;
        proc.StartPos = 1;
        // A count of -1 means that the header has not been read. ensureHeader looks for it, and
        // until then StartLine is the line of the header, not of the body.
        proc.ParamCount = -1;
        proc.Kind = kind;
        postProc(proc);
        // The name is also listed here so that resetScript can find and remove the routine before
        // the next load.
        m_scriptRoutines.Row().set(TMODULES::ModuleHandle, 0);
        m_scriptRoutines.PostName(proc.Name);
        return proc.Name;
    };
    if (word == "ENDPROC" || word == "ENDFUNC" || word == "ENDROUTINE") {
        if (m_routineLoading.empty())
            ReportErrorText("Routine End, with no routine defined !");
        m_routineLoading.clear();
    } else if (word == "PROCEDURE" || word == "FUNCTION" || word == "ROUTINE") {
        if (!m_routineLoading.empty()) {
            ReportErrorText("Can not nest routines !");
            return;
        }
        const std::string name = nameAfter(end);
        if (name.empty())
            return;
        m_routineLoading = postRoutine(name, TPROCS::ScriptRoutine);
    } else if (word == "EXTERNAL") {
        size_t kindEnd = 0;
        const std::string rest = line.substr(end);
        const std::string kind = firstWord(rest, " \t(:;", kindEnd);
        if (kind != "PROCEDURE" && kind != "FUNCTION") {
            ReportErrorText("Procedure/Function expected");
            return;
        }
        if (!m_routineLoading.empty()) {
            ReportErrorText("Can not nest routines !");
            return;
        }
        // kindEnd counts from the start of rest, so end is added back. In "external function
        // Beep(" the values are 8 and 9, and the name is searched from 17.
        const std::string name = nameAfter(end + kindEnd);
        // An external routine has no body or end word in the script, so m_routineLoading stays
        // empty and the next routine may follow directly.
        if (!name.empty())
            postRoutine(name, TPROCS::ExternalRoutine);
    } else if (m_routineLoading.empty() && word == "TYPE") {
        // The block is declared only in finishLoad, once all its lines are stored and the scanner
        // can read across them. The line number serves as the label's text, which keeps each mark
        // distinct.
        m_typeMarks->Row().set(TLABELS::LineNo, m_lineCounter);
        m_typeMarks->PostLabel(std::to_string(m_lineCounter), {});
    } else if (m_routineLoading.empty() && (word == "GLOBAL" || word == "VAR")) {
        m_globalMarks->Row().set(TLABELS::LineNo, m_lineCounter);
        m_globalMarks->PostLabel(std::to_string(m_lineCounter), {});
    }
}

// Types are declared before variables over the whole script, so a global may use a type whose
// block stands further down. Any error raised since startLoad, in lines or blocks, makes the load
// count as failed.
void TBasicParser::finishLoad()
{
    m_lastLine = m_lineCounter;
    declareMarked(*m_typeMarks, true);
    declareMarked(*m_globalMarks, false);
    m_typeMarks.reset();
    m_globalMarks.reset();
    m_loadFailed = ErrorFlag();
}

void TBasicParser::declareMarked(TLABELS &marks, bool types)
{
    // In the order of the lines, so a block may use the types declared above it.
    std::vector<int32_t> lines;
    for (int i = 0; marks.ReadRow(i); ++i)
        lines.push_back(marks.Row().get(TLABELS::LineNo));
    // The sort is by number, since labels are texts and in text order "10" would come before "9".
    std::sort(lines.begin(), lines.end());
    for (int32_t line : lines) {
        moveTo(line, 1);
        // The mark came from the bare first word; the scanner now decides. If it reads another
        // token here, the line is passed over without an error.
        const int token = NextToken();
        if (types && token == tok::Type)
            typeBlock();
        else if (!types && (token == tok::Global || token == tok::Local))
            variableBlock(TVARIABLE::globalScope);
    }
}

// Covers the types a parameter or result may have. Text and the script's own types are not among
// them; typeOfDeclaration adds those for variables and members.
uint16_t TBasicParser::typeOfToken(int token) const
{
    switch (token) {
    case tok::LongInt:
        return ty::LongInt;
    case tok::Integer:
        return ty::Integer;
    case tok::Byte:
        return ty::Byte;
    case tok::Real:
        return ty::Real;
    case tok::Word:
        return ty::Word;
    case tok::String:
        return ty::String;
    case tok::PChar:
        return ty::PChar;
    case tok::Boolean:
        return ty::Boolean;
    case tok::Char:
        return ty::Char;
    case tok::Pointer:
        return ty::Pointer;
    case tok::Bool:
        return ty::Bool;
    default:
        return ty::None;
    }
}

// Reads the header at the first need and keeps the result, so later calls return at once. The
// scanner's position is saved around it, because the caller may be in the middle of an expression.
bool TBasicParser::ensureHeader(TProc &proc)
{
    if (proc.ParamCount != -1)
        return true;
    pushPosition();
    moveTo(proc.StartLine, 1);
    readHeader(proc);
    popPosition();
    // Fetches the posted row back into the caller's copy. After a failed read nothing was posted,
    // so the routine still has -1 and its header is read again the next time.
    findProc(proc.Name, proc);
    return !ErrorFlag();
}

// Expects the scanner at the start of the header line. Reads the signature, binds an external
// routine to its library, then moves the routine's start behind the header. The row is posted at
// the very end, so each early return leaves the routine marked as unread.
void TBasicParser::readHeader(TProc &proc)
{
    if (PeekToken() == tok::External) {
        NextToken();
        const int order = PeekToken();
        if (order == tok::Pascal || order == tok::CDecl)
            NextToken();
        proc.PascalOrder = order == tok::CDecl ? 0 : 1;
    }
    const int keyword = NextToken();
    NextToken();
    // At this point any nonzero value merely tells readSignature to expect a result type; it puts
    // the real type in its place.
    proc.ResultType = keyword == tok::Procedure ? 0 : 1;
    std::vector<TParam> params;
    readSignature(proc, params);
    if (ErrorFlag())
        return;
    postParams(proc.Name, params);
    if (proc.Kind == TPROCS::ExternalRoutine) {
        if (NextToken() != tok::Module) {
            ReportError(2);
            return;
        }
        if (NextToken() != tok::StringLiteral) {
            ReportError(2);
            return;
        }
        proc.ModuleName = std::string(cutTo(TokenText(), TMODULES::ModuleName.capacity));
        QLibrary *library = nullptr;
        // Each library is loaded once and shared by all routines that name it. FindName leaves the
        // found row current, and its handle is an index into m_libraryHandles.
        if (m_libraries.FindName(proc.ModuleName)) {
            library = static_cast<QLibrary *>(
                m_libraryHandles[size_t(m_libraries.Row().get(TMODULES::ModuleHandle))]);
        } else {
            const QString file = libraryInProgramFolder(proc.ModuleName);
            auto loaded = std::make_unique<QLibrary>(file);
            if (file.isEmpty() || !loaded->load()) {
                ReportError(3, proc.ModuleName);
                return;
            }
            library = loaded.release();
            // The index is the list's size before the library is added, so the first library gets
            // 0. The two statements must stay in this order.
            m_libraries.Row().set(TMODULES::ModuleHandle, int32_t(m_libraryHandles.size()));
            m_libraryHandles.push_back(library);
            m_libraries.PostName(proc.ModuleName);
        }
        // The entry point is known to exist; the engine never calls it.
        if (!library->resolve(proc.Name.c_str())) {
            ReportError(4, proc.Name);
            return;
        }
        proc.EntryPoint = 1;
        if (PeekToken() == tok::Semicolon)
            NextToken();
    }
    if (PeekToken() == tok::Begin)
        NextToken();
    // From here on the start means the first place after the header and its BEGIN, where the body
    // is run from. The header line is no longer known, which is why it may not be read a second
    // time.
    proc.StartLine = CurrentLine();
    proc.StartPos = CurrentColumn();
    postProc(proc);
}

// Parameters are numbered from 1, the same numbers by which postedAs asks for them.
void TBasicParser::postParams(const std::string &routine, const std::vector<TParam> &params)
{
    for (size_t i = 0; i < params.size(); ++i)
        postParam(routine, int(i) + 1, params[i]);
}

// Reads "(name: type; ...)" and, for a function, ": type". It is used for script headers and host
// prototypes alike. Failures show in the error flag alone, so callers must test it before they use
// the parameters. Every parameter needs its own colon and type: "(a, b: Integer)" fails at the
// comma, and "()" fails as well, since an open parenthesis must be followed by a parameter.
void TBasicParser::readSignature(TProc &proc, std::vector<TParam> &params)
{
    const bool isFunction = proc.ResultType != 0;
    proc.ParamCount = 0;
    if (PeekToken() == tok::OpenParen) {
        NextToken();
        TParam param;
        do {
            // Checked before counting, so exactly maxParameters are accepted and the next one is
            // refused.
            if (proc.ParamCount == maxParameters) {
                ReportError(48);
                return;
            }
            ++proc.ParamCount;
            const int separator = PeekToken();
            if (separator == tok::Comma || separator == tok::Semicolon)
                NextToken();
            int token = NextToken();
            param.ByRef = token == tok::Local;
            if (param.ByRef)
                NextToken();
            param.Name = std::string(cutTo(TokenText(), TPROCPARM::ParamName.capacity));
            if (!ExpectToken(tok::Colon, ":"))
                return;
            param.IsOpenArray = PeekToken() == tok::Array;
            if (param.IsOpenArray) {
                NextToken();
                if (!ExpectToken(tok::Of, "OF"))
                    return;
            }
            // A type word that is none of the types keeps the type of the parameter before.
            const uint16_t type = typeOfToken(NextToken());
            if (type != ty::None)
                param.TypeId = type;
            params.push_back(param);
            // The separator is only looked at here; the next round takes it.
            token = PeekToken();
            if (token != tok::Comma && token != tok::Semicolon)
                break;
        } while (!ErrorFlag());
        if (!ExpectToken(tok::CloseParen, ")"))
            return;
    }
    if (isFunction) {
        if (!ExpectToken(tok::Colon, ":"))
            return;
        proc.ResultType = typeOfToken(NextToken());
    } else {
        proc.ResultType = 0;
    }
    if (PeekToken() == tok::Semicolon)
        NextToken();
}

// Adds a host routine or renews it. Prototypes are kept by their text, so one that is registered
// at every load is scanned once; one that cannot be read is not kept and returns false. The
// routine's row is found through its interned name id, which is also its index in m_procsByName.
bool TBasicParser::RegisterProc(std::string_view prototype, THostHandler handler)
{
    auto found = m_prototypes.find(prototype);
    if (found == m_prototypes.end()) {
        TPrototype read;
        if (!readPrototype(prototype, read))
            return false;
        read.Proc.Kind = TPROCS::HostRoutine;
        read.Proc.NameId = int32_t(m_nameIds.Intern(read.Proc.Name));
        found = m_prototypes.emplace(std::string(prototype), std::move(read)).first;
    }
    const TPrototype &declared = found->second;
    const auto nameId = size_t(declared.Proc.NameId);
    const TProc *known = nameId < m_procsByName.size() ? m_procsByName[nameId].get() : nullptr;
    if (known && hostKeeps(*known))
        return true;
    // A routine registered again (libraries register at every load) keeps its handler's place,
    // and its rows when it is declared as it was.
    uint32_t entryPoint = 0;
    if (known && known->Kind == TPROCS::HostRoutine) {
        m_hostHandlers[known->EntryPoint - 1] = std::move(handler);
        if (postedAs(*known, declared))
            return true;
        entryPoint = known->EntryPoint;
    } else {
        m_hostHandlers.push_back(std::move(handler));
        // Entry points count from 1, leaving 0 for none: the third handler gets 3 and stands at
        // index 2. That is why the renewal above subtracts 1.
        entryPoint = uint32_t(m_hostHandlers.size());
    }
    // Works on a copy, because plug-in mark and entry point belong to this registration and must
    // not get into the kept prototype.
    TProc proc = declared.Proc;
    proc.PlugIn = m_registeringPlugIns;
    proc.EntryPoint = entryPoint;
    postProc(proc);
    postParams(proc.Name, declared.Params);
    return true;
}

// Tells whether posting the prototype again would change nothing. The plug-in mark is compared
// with the current state of registering, as a prototype does not carry one. The counts are
// compared before the loop, so every parameter asked for exists in the known routine.
bool TBasicParser::postedAs(const TProc &known, const TPrototype &prototype) const
{
    const TProc &p = prototype.Proc;
    if (known.Name != p.Name || known.ParamCount != p.ParamCount || known.ResultType != p.ResultType
        || known.PlugIn != uint32_t(m_registeringPlugIns) || known.StartLine != p.StartLine
        || known.StartPos != p.StartPos || known.ModuleName != p.ModuleName
        || known.PascalOrder != p.PascalOrder || known.CommandNo != p.CommandNo
        || size_t(known.ParamCount) != prototype.Params.size())
        return false;
    for (size_t i = 0; i < prototype.Params.size(); ++i) {
        if (!paramOf(known, int(i) + 1).SameDeclaration(prototype.Params[i]))
            return false;
    }
    return true;
}

// Lets the ordinary scanner read a prototype by storing it as a special source line. Position,
// scope level and error flag are put back afterwards, so this can happen in the middle of a load
// or a run without disturbing it.
bool TBasicParser::readPrototype(std::string_view prototype, TPrototype &read)
{
    const bool errorFlag = ErrorFlag();
    // An earlier error must not make this prototype look bad, and a bad prototype must not mark
    // the script as failed; hence the flag is cleared here and restored at the end.
    m_errors.SetErrorFlag(false);
    const int32_t scopeLevel = m_scopeLevel;
    const bool pushed = m_scopeLevel == -1;
    // At level -1 there is no scope to hold a scanning position, so one is pushed for the time of
    // the read; otherwise the current position is saved.
    if (pushed)
        PushScope({});
    else
        pushPosition();
    // Two characters are held back for the "//" added below, which ends the text for the scanner,
    // so the stored line still fits into maxLine.
    std::string text(prototype.substr(0, std::min(prototype.size(), maxLine - 2)));
    text += "//";
    m_lines.Store(TSourceLines::prototypeLine, text);
    moveTo(TSourceLines::prototypeLine, 1);
    TProc &proc = read.Proc;
    const int keyword = NextToken();
    NextToken();
    proc.Name = std::string(cutTo(TokenText(), TPROCS::ProcName.capacity));
    proc.ResultType = keyword == tok::Procedure ? 0 : 1;
    readSignature(proc, read.Params);
    // Must be taken before the error flag is restored, or it would report the old state.
    const bool ok = !ErrorFlag() && !proc.Name.empty();
    m_lines.Remove(TSourceLines::prototypeLine);
    if (pushed)
        m_scopes.pop_back();
    else
        popPosition();
    m_scopeLevel = scopeLevel;
    m_errors.SetErrorFlag(errorFlag);
    return ok;
}

// Accepts what typeOfToken knows, then Text, then the names of declared records and classes. The
// name is cut as typeBlock cuts it, so a long name is found again. On failure typeId is ty::None.
bool TBasicParser::typeOfDeclaration(int token, uint16_t &typeId)
{
    typeId = typeOfToken(token);
    if (typeId == ty::None && token == tok::Text)
        typeId = ty::Text;
    if (typeId != ty::None)
        return true;
    if (token != tok::RecordTypeName && token != tok::ClassTypeName)
        return false;
    if (!m_typeNames.FindName(cutTo(TokenText(), TTYPES::TypeName.capacity)))
        return false;
    typeId = m_typeNames.Row().get(TTYPES::TypeId);
    return true;
}

// Declares variables up to the end of the block. It stops at the first failure and leaves the end
// unread; callers learn of it from the error flag.
void TBasicParser::variableBlock(int32_t scope)
{
    while (PeekToken() != tok::EndVar) {
        if (ErrorFlag() || !declareVariable(scope))
            return;
    }
    NextToken();
}

// Reads one "name: type" with an optional initial value and posts the variable. Storage is taken
// last, after everything that can be refused; the initial value is the one later step that can
// fail, and it releases the storage again. A remark counts as a declaration read, so the block
// goes on.
bool TBasicParser::declareVariable(int32_t scope)
{
    int token = NextToken();
    if (token == tok::Comment)
        return true;
    if (token == tok::EndOfSource) {
        ReportError(16);
        return false;
    }
    // Just a name of the same scope is a duplicate. A local may bear the name of a global, which
    // is why known variables pass the next test.
    if ((token == tok::LocalVariable || token == tok::GlobalVariable) && m_current.Scope == scope) {
        ReportError(15, m_current.VarName);
        return false;
    }
    if (token != tok::UnknownName && token != tok::LocalVariable && token != tok::GlobalVariable) {
        ReportError(16);
        return false;
    }
    TVariable variable;
    variable.Scope = scope;
    variable.VarName = std::string(cutTo(TokenText(), TVARIABLE::VarName.capacity));
    if (!ExpectToken(tok::Colon, ":"))
        return false;
    token = NextToken();
    if (token == tok::Array) {
        variable.IsArray = true;
        if (PeekToken() == tok::OpenBracket) {
            NextToken();
            double low = 0;
            double high = 0;
            if (!IsNumericExpression()) {
                ReportError(13);
                return false;
            }
            if (!EvaluateNumeric(low) || !ExpectToken(tok::DotDot, ".."))
                return false;
            if (!IsNumericExpression()) {
                ReportError(13);
                return false;
            }
            if (!EvaluateNumeric(high) || !ExpectToken(tok::CloseBracket, "]"))
                return false;
            // Fractions are cut off, so 2.9 becomes 2. Both bounds are included and must fit 32
            // bits; testing the lower end of one and the upper end of the other is enough, because
            // high may not be below low.
            const int64_t lowBound = TruncInt64(low);
            const int64_t highBound = TruncInt64(high);
            if (lowBound < INT32_MIN || highBound > INT32_MAX || highBound < lowBound) {
                ReportError(46);
                return false;
            }
            variable.LowBound = int32_t(lowBound);
            variable.HighBound = int32_t(highBound);
        } else {
            variable.IsOpenArray = true;
        }
        if (!ExpectToken(tok::Of, "OF"))
            return false;
        if (!typeOfDeclaration(NextToken(), variable.TypeId)) {
            ReportError(21);
            return false;
        }
        if (variable.IsOpenArray) {
            variable.Data = newOpenArray();
        } else {
            // Counted in 64 bits: bounds of 1 and 10 give 10 elements, but the widest bounds give
            // 4294967296, which 32 bits cannot hold. A type of size 0 still takes one byte per
            // element. The size is narrowed only after the limit check.
            const uint64_t bytes = uint64_t(int64_t(variable.HighBound) - variable.LowBound + 1)
                * std::max<uint32_t>(TypeSize(variable.TypeId), 1);
            if (bytes > TScriptMemory::maxLiveBytes) {
                ReportError(46);
                return false;
            }
            variable.Data = allocate(uint32_t(bytes));
        }
    } else if (token == tok::Table) {
        variable.IsTable = true;
        if (!ExpectToken(tok::Of, "OF"))
            return false;
        token = NextToken();
        if ((token != tok::RecordTypeName && token != tok::ClassTypeName)
            || !typeOfDeclaration(token, variable.TypeId)) {
            ReportError(54);
            return false;
        }
        if (!m_tableVariables) {
            ReportError(21);
            return false;
        }
        variable.Data = m_tableVariables->CreateTable(variable.TypeId);
    } else {
        if (!typeOfDeclaration(token, variable.TypeId)) {
            ReportError(21);
            return false;
        }
        // A PChar gets no storage here; initialValue allocates it if a value follows.
        const bool pchar = variable.TypeId == ty::PChar;
        if (!pchar)
            variable.Data = newValue(variable.TypeId);
        if (variable.TypeId < ty::FirstUserType && PeekToken() == tok::Equal) {
            NextToken();
            if (!initialValue(variable)) {
                releaseVariable(variable);
                return false;
            }
        }
    }
    // Globals are found by their name id alone; a local is also noted in the open scope.
    const uint32_t nameId = postVariable(variable);
    if (scope != TVARIABLE::globalScope && !m_scopes.empty())
        addLocal(nameId);
    if (PeekToken() == tok::Semicolon)
        NextToken();
    return true;
}

// Evaluates the expression after "=" straight into the variable's storage, except for Text. On
// false the caller releases the variable, including what was allocated here.
bool TBasicParser::initialValue(TVariable &variable)
{
    switch (variable.TypeId) {
    case ty::Text: {
        TText name;
        if (!EvaluateString(name)) {
            ReportError(18);
            return false;
        }
        return true;
    }
    case ty::PChar:
        variable.Data = allocate(4);
        return evaluateInto(variable.TypeId, variable.Data, false);
    default:
        return evaluateInto(variable.TypeId, variable.Data, false);
    }
}

// Reads the types of one block. The id is taken before the members are read, since they are posted
// under it, but the type's own row follows them; a record therefore cannot contain itself.
void TBasicParser::typeBlock()
{
    while (PeekToken() != tok::EndType) {
        if (ErrorFlag())
            return;
        int token = NextToken();
        if (token == tok::Comment)
            continue;
        if (token == tok::RecordTypeName || token == tok::ClassTypeName) {
            ReportError(15, TokenText());
            return;
        }
        if (token != tok::UnknownName) {
            ReportError(50);
            return;
        }
        const uint16_t typeId = ++m_nextTypeId;
        const uint16_t tokenCode = ++m_nextTypeToken;
        const std::string name(cutTo(TokenText(), TTYPES::TypeName.capacity));
        if (!ExpectToken(tok::Equal, "="))
            return;
        uint16_t size = 0;
        int32_t count = 0;
        uint8_t structured = 0;
        uint8_t isClass = 0;
        token = PeekToken();
        if (token == tok::Record || token == tok::Class) {
            structured = 1;
            isClass = token == tok::Class;
            if (!readMembers(typeId, size, count))
                return;
        }
        TRowView row = m_types.Row();
        // Clears the row first, so that columns not set below hold zero and nothing from a row
        // used before.
        std::memset(row.data(), 0, size_t(m_types.RowSize()));
        row.set(TTYPES::TypeName, name);
        row.set(TTYPES::TypeSize, size);
        row.set(TTYPES::IsStructured, structured);
        row.set(TTYPES::IsClass, isClass);
        row.set(TTYPES::MemberCount, count);
        row.set(TTYPES::TokenCode, tokenCode);
        row.set(TTYPES::IsUserType, 1);
        m_types.PostType(typeId);
        if (PeekToken() == tok::Semicolon)
            NextToken();
    }
    NextToken();
}

// Posts the members of a record or class up to its end and adds up size and count for the caller's
// type row. Members lie one behind the other without gaps: sizes of 2 and 4 give offsets 0 and 2
// and a record of 6 bytes.
bool TBasicParser::readMembers(uint16_t typeId, uint16_t &size, int32_t &count)
{
    NextToken();
    for (;;) {
        int token = NextToken();
        if (token == tok::EndRecord)
            return true;
        if (token == tok::Comment || token == tok::Semicolon)
            continue;
        const bool isKey = token == tok::Key;
        if (isKey)
            token = NextToken();
        // Names of variables are welcome as member names, since the type's id is made part of the
        // posted name.
        if (token != tok::UnknownName && token != tok::LocalVariable
            && token != tok::GlobalVariable) {
            ReportError(51);
            return false;
        }
        const std::string name = TokenText();
        if (!ExpectToken(tok::Colon, ":"))
            return false;
        // The sum is formed in 32 bits: 65530 + 8 gives 65538 and is refused, where 16 bits would
        // wrap around to 2.
        uint16_t memberType = 0;
        // Sizes are 16-bit: a record that would outgrow them is refused.
        if (!typeOfDeclaration(NextToken(), memberType)
            || uint32_t(size) + TypeSize(memberType) > UINT16_MAX) {
            ReportError(21);
            return false;
        }
        TRowView member = m_members.Row();
        std::memset(member.data(), 0, size_t(m_members.RowSize()));
        member.set(TTYPEMEMBERS::OwnerType, typeId);
        member.set(TTYPEMEMBERS::MemberKind, 0);
        member.set(TTYPEMEMBERS::MemberNo, ++count);
        member.set(TTYPEMEMBERS::IsKey, isKey);
        member.set(TTYPEMEMBERS::MemberFlags, 2);
        member.set(TTYPEMEMBERS::MemberName, TTYPEMEMBERS::QualifiedName(typeId, name));
        member.set(TTYPEMEMBERS::MemberType, memberType);
        // The size so far is the new member's offset, so it must be stored before the member's own
        // size is added.
        member.set(TTYPEMEMBERS::MemberOffset, size);
        m_members.Post();
        size = uint16_t(size + TypeSize(memberType));
        if (PeekToken() == tok::Semicolon)
            NextToken();
        if (ErrorFlag())
            return false;
    }
}

} // namespace interp
