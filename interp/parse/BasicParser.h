#pragma once
// The script engine's language: it loads a script's lines, declares its types and globals,
// and runs routines straight from their source, token by token, with the scanner's position as
// the program counter. Plug-ins register their routines here and read their own arguments
// through the services below.
#include "interp/engine/BasicInterpreter.h"
#include "interp/scan/Scanner.h"

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <bitset>
#include <deque>

namespace interp {

class TProcParms;

class TBasicParser : public TBasicInterpreter, private TScanner::TEngine
{
public:
    // The current token when IF has ended, so that its end keyword ends no enclosing block.
    static constexpr int noToken = -1;
    // A routine has at most this many parameters.
    static constexpr int maxParameters = 32;

    TBasicParser();
    ~TBasicParser() override;

    // Adds a plug-in the caller keeps, or one the engine keeps from now on.
    void AddPlugIn(THyperTerpPlugIn &plugIn);
    THyperTerpPlugIn &AddPlugIn(std::unique_ptr<THyperTerpPlugIn> plugIn);

    // Loading. Each load replaces the script and keeps what hosts registered.
    void CompileFile(const QString &fileName);
    void CompileStrings(const QStringList &lines);
    // The reader fills a line and answers true with the last one.
    void CompileFromReader(const std::function<bool(std::string &line)> &reader);

    // Registration by hosts and plug-ins.
    bool RegisterProc(std::string_view prototype, THostHandler handler);
    // A command without a handler reports "SysProc Not Implemented Yet." when called.
    void RegisterCommand(std::string_view name, uint16_t resultType, bool hasArguments,
        TCommandHandler handler, int number = -1);
    // Numbers (and truth values, POINTER addresses) and texts; false when the name is a
    // variable, or a constant of another type.
    bool RegisterConstant(std::string_view name, uint16_t typeId, double value);
    bool RegisterConstant(std::string_view name, uint16_t typeId, std::string_view text);
    bool SetVariable(std::string_view name, uint16_t typeId, std::string_view text);
    bool SetBooleanVariable(std::string_view name, bool value);
    bool GetVariableText(std::string_view name, std::string &text, size_t maxLength);
    bool GetBooleanVariable(std::string_view name, bool &value);
    // The variable of the name among the running routine's locals, else among the globals.
    bool FindVariable(std::string_view name, TVariable &found);

    // Running. Whether a routine of the name is known, of whatever kind: the script's own, an
    // external one, or one the host or a library registered.
    bool ProcedureExists(std::string_view name);
    virtual void RunProcedure(std::string_view name, uint8_t mode = Running);
    void CallProcedure(std::string_view name);
    void ExecuteStatement(std::string_view text);
    // On the engine's thread, from a host routine or event: ends the run.
    void Stop();
    // From any thread: the run ends before its next statement, as Stop ends it.
    void RequestStop() { m_stopRequest.store(true, std::memory_order_relaxed); }
    // Once the run has ended: a request that came too late to end it must not end the next run.
    void ClearStopRequest() { m_stopRequest.store(false, std::memory_order_relaxed); }

    // Services for plug-ins that read their own arguments.
    int NextToken();
    int PeekToken();
    int Token() const { return m_scanner.Token(); }
    const std::string &TokenText() const { return m_scanner.TokenText(); }
    bool ExpectToken(int code, std::string_view text);
    bool EvaluateNumeric(double &value);
    bool EvaluateString(TText &value);
    bool EvaluateBoolean(uint8_t &value);
    bool EvaluatePointer(uint32_t &value);
    bool IsNumericExpression();
    bool IsStringExpression();
    bool IsPointerExpression();
    bool IsExpressionStart();
    bool IsFileVariable();
    // The variable (or record member) the last variable token named.
    const TVariable &CurrentVariable() const { return m_current; }
    // Where a call stands: cleared by a host routine that failed.
    bool CallSucceeded = true;

    // Reports a numbered error (number 8 shows the current token's text).
    void ReportError(int number, std::string_view detail = {}) override;

    // The line being run, or read while a script loads.
    int32_t CurrentLine() const { return m_readingLine ? m_lineCounter : m_scanner.Line(); }
    int CurrentColumn() const { return m_scanner.Column(); }
    int32_t LastLine() const override { return m_lastLine; }
    // The lines that open TYPE and GLOBAL blocks outside routines, marked while a load reads its
    // lines and declared once all are read; none between loads.
    const TLABELS *TypeMarks() const { return m_typeMarks.get(); }
    const TLABELS *GlobalMarks() const { return m_globalMarks.get(); }

protected:
    std::string currentTokenText() const override { return m_scanner.TokenText(); }

private:
    using TStopSet = std::bitset<256>;

    struct TProc
    {
        std::string Name;
        int32_t ParamCount = -1;
        int32_t StartLine = 0;
        int StartPos = 1;
        uint16_t ResultType = 0;
        uint8_t Kind = 0;
        std::string ModuleName;
        uint32_t EntryPoint = 0;
        uint32_t PlugIn = 0;
        uint16_t CommandNo = 0;
        uint8_t PascalOrder = 0;
        // The name's number (TNameIds) once the routine is posted; -1 before.
        int32_t NameId = -1;

        static TProc FromRow(TRowView row);
        void ToRow(TRowView row) const;
    };

    struct TPosition
    {
        int32_t Line;
        int Token;
        std::string TokenText;
        int32_t ScopeLevel;
        int Column;
    };

    struct TParam
    {
        std::string Name;
        // The name's number (TNameIds), so a call posts the parameter without hashing it.
        uint32_t NameId = 0;
        uint16_t TypeId = 0;
        bool ByRef = false;
        bool IsOpenArray = false;

        bool SameDeclaration(const TParam &other) const
        {
            return Name == other.Name && TypeId == other.TypeId && ByRef == other.ByRef
                && IsOpenArray == other.IsOpenArray;
        }
    };

    // A host routine's prototype as read once (its name numbered): libraries register theirs
    // again at every load.
    struct TPrototype
    {
        TProc Proc;
        std::vector<TParam> Params;
    };
    struct TTextHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const
        {
            return std::hash<std::string_view> {}(text);
        }
    };

    // A value evaluated for a parameter, released after a host call.
    struct TArgument
    {
        uint32_t Data = 0;
        uint16_t TypeId = 0;
        bool ByRef = false;
        bool IsOpenArray = false;
        // A STRING in a record or fixed array: 254 characters at most.
        bool Slot = false;
    };

    // A numeric expression read before from the same place of an unchanged line, kept as its
    // operands and operators in the order the evaluator meets them, so that evaluating it
    // again reads no tokens; its words are named anew each time.
    struct TNumericStep
    {
        enum TKind : uint8_t { Number, Variable, Operator, Raise, Negate, Complement, Call };
        TKind Kind = Number;
        int Token = 0;
        double Value = 0;
        int32_t NameId = -1;
        std::string Name;
        // In a kept loop, the variable's place among the loop's names; in a kept routine, its
        // place in the routine's frame.
        int32_t Slot = -1;
        // A call's arguments, the operands before it.
        int32_t Count = 0;
    };
    struct TNumericProgram
    {
        enum TState : uint8_t { Unmade, Made, Unusable };
        uint64_t Stamp = 0;
        TState State = Unmade;
        uint8_t Tries = 0;
        std::vector<TNumericStep> Steps;
        // Where the expression ends, with its last token as the evaluator leaves it.
        int EndColumn = 0;
        int LastToken = 0;
        std::string LastText;
    };
    class TNumericCompiler;
    // A condition of one comparison of two numeric expressions on one line, kept as its two
    // programs, so that evaluating it again reads no tokens.
    struct TKeptCondition
    {
        uint64_t Stamp = 0;
        TNumericProgram::TState State = TNumericProgram::Unmade;
        uint8_t Tries = 0;
        TNumericProgram Left;
        TNumericProgram Right;
        int Relation = 0;
    };

    // A FOR, WHILE or REPEAT loop whose body holds only assignments to numeric and STRING
    // variables and IF blocks around them (and whose WHILE or UNTIL test is one comparison),
    // with calls of library routines in their expressions, kept from the tokens its first pass
    // left in the scanner, so that its further passes run without reading a token. Its names
    // are named each time it starts to run. A statement of the body that cannot run hands the
    // loop back to the statements at its start; only the body's outermost statements can fail,
    // and only before they call a routine. A call that fails ends the run with its error, as
    // the statements would.
    struct TKeptText
    {
        // A literal, a STRING variable's slot, or one byte of it; or a call's result.
        int32_t Slot = -1;
        std::string Literal;
        bool Indexed = false;
        TNumericProgram Index;
        int32_t Call = -1;
    };
    // A library routine's argument: a number, or a text for a STRING or CHAR parameter.
    struct TKeptArgument
    {
        uint16_t TypeId = 0;
        TNumericProgram Number;
        std::vector<TKeptText> Text;
    };
    struct TKeptCall
    {
        uint32_t NameId = 0;
        uint32_t EntryPoint = 0;
        uint16_t ResultType = 0;
        std::vector<TKeptArgument> Arguments;
        // Where the statements stand when they call it: its errors are reported there.
        int32_t Line = 0;
        int Column = 0;
        // The slot of the last name its arguments name; -1 for none.
        int32_t Named = -1;
    };
    struct TKeptStatement
    {
        // A loop's test is an IF that ends where its comparison ends.
        enum TKind : uint8_t { Number, Text, If };
        TKind Kind = Number;
        // An assignment's target and value; an IF's two sides with the relation between them.
        int32_t Target = -1;
        TNumericProgram Left;
        TNumericProgram Right;
        std::vector<TKeptText> LeftText;
        std::vector<TKeptText> RightText;
        int Relation = 0;
        // An IF's block is the statements after it up to this one.
        size_t BlockEnd = 0;
        bool Outermost = true;
        // Where the statement ends, with its last token (a name's token is its slot's).
        int32_t EndLine = 0;
        int EndColumn = 0;
        int LastToken = 0;
        int32_t LastSlot = -1;
        std::string LastText;
        // The slot of the last name the statement's reading names (an IF's condition's apart).
        int32_t Named = -1;
        int32_t NamedCondition = -1;
    };
    struct TKeptLoop
    {
        TNumericProgram::TState State = TNumericProgram::Unmade;
        uint8_t Tries = 0;
        int Kind = 0;
        // The stamps of the lines from the head to the loop's end.
        std::vector<uint64_t> Stamps;
        // The names, each with whether it held a text when the loop was kept.
        std::vector<uint32_t> Names;
        std::vector<bool> TextNames;
        std::vector<TKeptStatement> Statements;
        // A WHILE's or UNTIL's comparison.
        TKeptStatement Test;
        std::vector<TKeptCall> Calls;
    };
    // A kept loop's name as it was named for one run: a numeric or STRING variable.
    struct TBoundName
    {
        const TVariable *Variable = nullptr;
        // The variable's type, read on every pass.
        uint16_t TypeId = 0;
        uint8_t *Bytes = nullptr;
        // A STRING's bytes, its length among them.
        uint32_t Room = 0;
        bool IsText = false;
        int Token = 0;
    };
    // A kept call's storage for one run: its arguments' cells, and its result's slot.
    struct TBoundArgument
    {
        uint32_t Data = 0;
        uint8_t *Bytes = nullptr;
        std::string Text;
    };
    struct TBoundCall
    {
        size_t FirstArgument = 0;
        const uint8_t *Result = nullptr;
        uint32_t ResultRoom = 0;
    };
    class TKeptLoopMaker;

    // A script routine whose body does only numeric work on its own by-value parameters (IF
    // blocks of one comparison, assignments, RETURN, and calls of routines kept the same way),
    // decoded once into statements. It runs on a frame of its parameters' values without
    // reading a token, posting a variable or pushing a scope; results pass through the result
    // slots as the statements leave them there.
    struct TRoutineStatement
    {
        enum TKind : uint8_t { Assign, Result, If, Jump, Return, End };
        TKind Kind = End;
        // An assignment's frame slot.
        int32_t Target = -1;
        // The value assigned or returned (a RETURN without one has no steps); an IF's sides
        // with the relation between them.
        TNumericProgram Left;
        TNumericProgram Right;
        int Relation = 0;
        // Where an IF goes when its condition fails, and where a jump goes.
        size_t Next = 0;
        // Where the statement's expressions start: errors and stops are reported there.
        int32_t Line = 0;
        int Column = 0;
    };
    struct TKeptRoutine
    {
        enum TState : uint8_t { Unmade, Making, Made, Unusable };
        TState State = Unmade;
        // Tokens not read yet make a routine wait this many calls before it is tried again.
        uint8_t Failures = 0;
        uint32_t Countdown = 0;
        uint16_t ResultType = 0;
        int32_t ParamCount = 0;
        // The frame: the parameters' types and name numbers.
        std::vector<uint16_t> SlotTypes;
        std::vector<uint32_t> SlotNames;
        std::vector<TRoutineStatement> Statements;
    };
    class TKeptRoutineMaker;

    class TDepth;
    class TRunScope;

    // TScanner::TEngine
    bool SourceLine(int32_t lineNo, std::string &text) override;
    uint64_t LineStamp(int32_t lineNo) const override { return m_lines.Stamp(lineNo); }
    bool ErrorPending() const override { return ErrorFlag(); }
    int ClassifyWord(const std::string &word) override;
    int32_t NameId(const std::string &word) const override { return m_nameIds.Find(word); }
    int ClassifyName(const std::string &word, int32_t nameId) override;
    int KeywordCode(const std::string &word) const override;
    void LineEntered() override;

    // Routine rows through a lookup cache that every post and removal keeps in step.
    bool findProc(std::string_view name, TProc &proc);
    bool findProc(uint32_t nameId, TProc &proc) const;
    void postProc(const TProc &proc);
    void removeProc(std::string_view name);
    // A routine's parameters as last posted, found without reading the table.
    const TParam &paramOf(const TProc &routine, int number) const;
    void postParam(const std::string &routine, int number, const TParam &param);
    void postParams(const std::string &routine, const std::vector<TParam> &params);
    static bool isScriptKind(uint8_t kind)
    {
        return kind == TPROCS::ScriptRoutine || kind == TPROCS::ExternalRoutine;
    }
    // A name the host registered itself stays its own when a library registers it again.
    bool hostKeeps(const TProc &known) const
    {
        return m_registeringPlugIns && !isScriptKind(known.Kind) && known.PlugIn == 0;
    }
    bool readPrototype(std::string_view prototype, TPrototype &read);
    // Whether the host routine's rows are those the prototype would post.
    bool postedAs(const TProc &known, const TPrototype &prototype) const;
    int classifyDotted(const std::string &word);

    // Reads ahead and comes back: the position, the current token and its text are kept and
    // no line read is announced.
    template<typename TRead> auto lookAhead(TRead read)
    {
        const int32_t line = m_scanner.Line();
        const int column = m_scanner.Column();
        const int current = m_scanner.Token();
        std::string text = m_scanner.TakeTokenText();
        ++m_lookAhead;
        m_scanner.SetLookAhead(true);
        const auto result = read();
        --m_lookAhead;
        m_scanner.SetLookAhead(m_lookAhead > 0);
        m_scanner.Reposition(line, column);
        m_scanner.SetToken(current);
        m_scanner.SetTokenText(std::move(text));
        return result;
    }

    // Positions.
    void pushPosition();
    void popPosition();
    void moveTo(int32_t line, int column);
    void checkStop();
    // After a call back or a statement caught the stop unwinding it.
    void stopCaught(bool idle);
    bool deepEnough();

    // Loading.
    // The tables of the load's marked lines get the name, empty for none.
    void startLoad(std::string_view marksName);
    void loadLine(std::string line, bool followRemarks);
    void preprocessLine(const std::string &line);
    void finishLoad();
    void declareMarked(TLABELS &marks, bool types);
    void resetScript();
    void unloadLibraries();
    // Reads a routine's header when it has not been read; the position is kept.
    bool ensureHeader(TProc &proc);
    void readHeader(TProc &proc);
    // Parameters and result type, behind the routine's name.
    void readSignature(TProc &proc, std::vector<TParam> &params);
    uint16_t typeOfToken(int token) const;
    void variableBlock(int32_t scope);
    bool declareVariable(int32_t scope);
    bool initialValue(TVariable &variable);
    void typeBlock();
    bool readMembers(uint16_t typeId, uint16_t &size, int32_t &count);
    bool typeOfDeclaration(int token, uint16_t &typeId);
    // The storage of the global constant of the name, made when there is none; 0 when the name
    // is another variable's.
    uint32_t constantFor(std::string_view name, uint16_t typeId);

    // Statements.
    void statementBlock(const TStopSet &stop);
    void skip(const TStopSet &stop, const TStopSet &open, const TStopSet &close);
    // Where a passage over code not run ended, from where it started with its first token.
    struct TKeptSkip
    {
        int First = 0;
        TStopSet Stop;
        TStopSet Open;
        TStopSet Close;
        int32_t EndLine = 0;
        int EndColumn = 0;
        int EndToken = 0;
        std::string EndText;
        // The stamps of the lines from the start to the end.
        std::vector<uint64_t> Stamps;
    };
    // The passage kept from the place, when its lines are unchanged; else null.
    TKeptSkip *keptSkip(int32_t line, int column, int first, const TStopSet &stop,
        const TStopSet &open, const TStopSet &close);
    void keepSkip(int32_t line, int column, int first, const TStopSet &stop, const TStopSet &open,
        const TStopSet &close);
    void assignment();
    void functionResult();
    void ifStatement();
    void whileStatement();
    bool whileTest();
    void wendStatement();
    void forStatement();
    bool forTest();
    void stepCounter(const TLoopRow &row);
    void endForStatement();
    void repeatStatement();
    void untilStatement();
    void continueStatement();
    void switchStatement();
    void returnStatement();
    void routineEnd();
    void writeStatement(bool newLine);
    void readStatement(bool line);
    // The open row of the current depth when it is of the kind; else the error is reported.
    TLoopRow *loopRow(int kind, int error);
    // A new loop row at the next depth with its head here; the caller fills the rest.
    TLoopRow &openLoop(int kind);
    bool loopRoom();
    bool writeWidth(int &width);
    void recordExit(TLoopRow &row);
    void leaveLoop();
    // Evaluates by a type and stores at an address; false (error reported) when it failed.
    bool evaluateInto(uint16_t type, uint32_t address, bool slot);
    bool storeInputText(const TVariable &target, uint32_t address, const std::string &text);

    // Expressions.
    // Evaluates from the kept program of the expression here; done is false when there is
    // none (or it could not run), and the evaluator reads the expression itself.
    bool cachedNumeric(double &value, bool &done);
    // The kept entry of the place the scanner stands on, made when it is not yet; null where
    // the place has none that can run.
    template<typename TKept, typename TMake>
    TKept *keptHere(std::unordered_map<uint64_t, TKept> &kept, TMake make);
    // Leaves the scanner as the evaluator leaves it after the kept expression.
    void endKept(int32_t line, const TNumericProgram &ended, int lastName);
    // The same for a condition (done false: the evaluator reads it).
    bool cachedCondition(uint8_t &value, bool &done);
    bool makeCondition(TKeptCondition &condition);
    bool runNumeric(const TNumericProgram &program, double &value, int &lastName);
    // Runs the current loop's further passes from its kept body, when it has one; the loop's
    // end has just found that it goes on.
    void runKeptLoop();
    void runKeptFor(const TKeptLoop &loop, TLoopRow &row);
    void runKeptWhile(const TKeptLoop &loop, TLoopRow &row);
    void runKeptRepeat(const TKeptLoop &loop);
    // Whether a loop's test holds; false in failed where it cannot run.
    bool keptTest(const TKeptLoop &loop, int32_t &named, bool &failed);
    // Leaves the scanner where the statement ended, as its reading left it.
    void standAfter(const TKeptStatement &ended);
    // Hands a loop whose statement at next cannot run back to the statements.
    void handBack(const TKeptLoop &loop, size_t next, int32_t named);
    TKeptLoop *keptLoop(const TLoopRow &row);
    bool bindKeptLoop(const TKeptLoop &loop);
    // Runs the statements from the one at next; false where an outermost one cannot run.
    bool runKeptStatements(const TKeptLoop &loop, size_t &next, int32_t &named);
    bool keptComparison(const TKeptStatement &statement, uint8_t &truth);
    bool keptNumber(const TNumericProgram &program, double &value);
    bool keptText(const std::vector<TKeptText> &parts, std::string &text);
    // The library routine of the name whose calls a kept loop can make; null for another name.
    const TProc *libraryRoutine(uint32_t nameId) const;
    bool bindKeptCalls(const TKeptLoop &loop);
    void releaseKeptCalls();
    // Evaluates a kept call's arguments and makes it; false where it cannot run or it failed.
    bool runKeptCall(const TKeptLoop &loop, int32_t index);
    // Leaves the scanner where the statements stand when they make the call.
    void standAtCall(const TKeptCall &call);
    // Names a word as the scanner would, when it names a numeric or STRING variable.
    bool bindName(uint32_t nameId, TBoundName &bound);
    bool sum(double &value);
    bool term(double &value);
    bool power(double &value);
    bool unary(double &value);
    bool primary(double &value);
    // A text to evaluate into, lent for as long as this lives: the texts keep their room from
    // one evaluation to the next, one per nesting level, so that evaluating allocates nothing
    // once the room is there.
    class TLentText
    {
    public:
        explicit TLentText(TBasicParser &engine)
            : m_engine(engine)
        {
            if (engine.m_textsLent == engine.m_texts.size())
                engine.m_texts.emplace_back();
            m_text = &engine.m_texts[engine.m_textsLent++];
            if (*m_text)
                (*m_text)->clear();
            else
                m_text->emplace();
        }
        ~TLentText() { --m_engine.m_textsLent; }
        TLentText(const TLentText &) = delete;
        TLentText &operator=(const TLentText &) = delete;
        TText &operator*() const { return *m_text; }

    private:
        TBasicParser &m_engine;
        TText *m_text;
    };
    // A part of a text expression, made the value or added to it.
    bool stringPart(TText &value, bool append);
    static void putText(TText &value, std::string_view part, bool append);
    void partOf(uint16_t type, uint32_t address, bool slot, TText &value, bool append);
    bool orLevel(uint8_t &value);
    bool xorLevel(uint8_t &value);
    bool andLevel(uint8_t &value);
    bool notLevel(uint8_t &value);
    bool factor(uint8_t &value);
    bool compareNumbers(uint8_t &value);
    bool compareTexts(uint8_t &value);
    bool comparePointers(uint8_t &value);
    bool relation(int &op);
    // The storage of the variable just read: the element for an array ("[" index "]").
    bool locate(TVariable &variable, uint32_t &address);
    bool arrayIndex(int64_t &index);
    // Peeks past any "(" when asked; the token then stands on what follows.
    int peekOperand(bool skipParens, TVariable &variable, TProc &proc);

    // Calls.
    void callRoutine(TProc proc);
    void callScriptRoutine(const TProc &proc);
    void callHostRoutine(const TProc &proc);
    bool readArgument(const TParam &param, TArgument &argument);
    bool readOpenArray(uint16_t type, uint32_t &handle, int32_t &count);
    void releaseArgument(const TArgument &argument);
    bool readResult(uint16_t type, double &value);
    // Runs a script routine's call, its arguments read, from its kept statements; false where
    // it has none and the statements run it.
    bool callKeptRoutine(const TProc &proc, size_t firstArgument);
    // The kept routine of the name, made when it can be; null where there is none (yet).
    TKeptRoutine *keptRoutine(uint32_t nameId);
    bool runKeptRoutine(const TKeptRoutine &routine, const double *arguments);
    bool keptValue(const TNumericProgram &program, size_t frame, double &value);
    bool keptCall(const TNumericStep &call, const double *arguments, double &result);
    uint8_t *keptResult(uint16_t type);
    // Reports an error where the running kept statement stands, as the statements would.
    void keptError(int number);
    // Routines were posted or removed: what was kept of them may name others now.
    void dropKeptRoutines() { m_keptRoutines.clear(); }
    bool stackNearlyFull();

    TScanner m_scanner;
    int32_t m_lastLine = 0;
    std::vector<TPosition> m_positions;
    // Parameters evaluated for calls that have not started yet, the innermost call's last.
    std::vector<TVariable> m_pendingParameters;
    // The same for the arguments of host routines.
    std::vector<TArgument> m_hostArguments;
    // The texts lent to evaluations, the first m_textsLent of them in use.
    std::deque<TText> m_texts;
    size_t m_textsLent = 0;
    TVariable m_current;
    TProc m_currentProc;
    uint16_t m_pendingObjectType = 0;
    uint32_t m_pendingObject = 0;
    int m_lookAhead = 0;
    int m_blockNesting = 0;
    // Scopes that were open when the innermost immediate statement started.
    size_t m_statementScopes = 0;
    bool m_stopping = false;
    std::atomic<bool> m_stopRequest {false};
    // Where the thread's stack ends, less a margin: nesting stops there with an error.
    const char *m_stackLimit = nullptr;
    bool m_loadFailed = false;
    bool m_typesRegistered = false;
    std::string m_routineLoading;
    int32_t m_lineCounter = 0;
    bool m_readingLine = false;
    bool m_inRemark = false;
    std::unique_ptr<TLABELS> m_typeMarks;
    std::unique_ptr<TLABELS> m_globalMarks;
    uint16_t m_nextTypeId = 100;
    uint16_t m_nextTypeToken = 300;
    QString m_fileName;
    // By name number (TNameIds), the routine of that name, and the parameters posted for it.
    std::vector<std::unique_ptr<TProc>> m_procsByName;
    std::vector<std::vector<TParam>> m_paramsByName;
    // By prototype text, as many as the host routines registered.
    std::unordered_map<std::string, TPrototype, TTextHash, std::equal_to<>> m_prototypes;
    // By line and column.
    std::unordered_map<uint64_t, TNumericProgram> m_numericPrograms;
    std::unordered_map<uint64_t, TKeptCondition> m_conditions;
    // By the head's line and column.
    std::unordered_map<uint64_t, TKeptLoop> m_keptLoops;
    // By the line and column where the passage started.
    std::unordered_map<uint64_t, TKeptSkip> m_keptSkips;
    // The running kept loop's names, calls and texts.
    std::vector<TBoundName> m_boundNames;
    std::vector<TBoundCall> m_boundCalls;
    // The first m_argumentsBound of these are in use; the others keep their texts' room.
    std::vector<TBoundArgument> m_boundArguments;
    size_t m_argumentsBound = 0;
    // The running kept loop, and the call it is making.
    const TKeptLoop *m_runningLoop = nullptr;
    const TKeptCall *m_keptCall = nullptr;
    std::string m_keptLeft;
    std::string m_keptRight;
    // By name number, what was kept of the routines so far.
    std::vector<std::unique_ptr<TKeptRoutine>> m_keptRoutines;
    // The frames of the kept routines running, innermost last.
    std::vector<double> m_keptSlots;
    // By type, the bytes of the result slot, found once per kept call from the statements.
    std::array<uint8_t *, 17> m_keptResults {};
    const TRoutineStatement *m_keptStatement = nullptr;
    // Routines being made, and those made since the outermost started: they go with it when
    // it cannot be kept, since they may call it.
    int m_keptMaking = 0;
    std::vector<uint32_t> m_keptMadeNow;
    std::vector<void *> m_libraryHandles;
};

} // namespace interp
