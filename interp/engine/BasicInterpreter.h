#pragma once
// The state of one script engine: its tables, the script's storage and result slots, the scope,
// position and loop state of a run, the plug-ins, and the one path by which errors reach the
// host. The language itself (loading, statements, expressions, calls) is TBasicParser's.
#include "interp/engine/ErrorReporter.h"
#include "interp/engine/ErrorTexts.h"
#include "interp/engine/PlugIn.h"
#include "interp/engine/ScriptMemory.h"
#include "interp/run/NumericOps.h"
#include "interp/run/ResultSlots.h"
#include "interp/scan/SourceLines.h"
#include "interp/scan/SourceTables.h"
#include "interp/tables/NameIds.h"
#include "interp/tables/TypeIds.h"
#include "interp/tables/TypeTables.h"
#include "interp/tables/VariableTables.h"

#include "messaging/core/VmrException.h"

#include <QtEndian>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace interp {

// Unwinds a run when the script is stopped; the run operations catch it.
class EAbortTerp : public EVmrException
{
public:
    EAbortTerp();
};

// A host's misuse of the engine, such as stopping it while idle.
class EInterpreterError : public EVmrException
{
public:
    using EVmrException::EVmrException;
};

// Holds a flag up for as long as it lives, however the work in between ends.
class TFlagRaised
{
public:
    explicit TFlagRaised(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~TFlagRaised() { m_flag = false; }
    TFlagRaised(const TFlagRaised &) = delete;
    TFlagRaised &operator=(const TFlagRaised &) = delete;

private:
    bool &m_flag;
};

// A text value of the language: a PCHAR or NIL may have no text at all.
using TText = std::optional<std::string>;

// One TVARIABLE row, decoded. Slot marks a STRING that lives inside a record or fixed array,
// whose 255 bytes hold at most 254 characters.
struct TVariable
{
    int32_t Scope = TVARIABLE::globalScope;
    std::string VarName;
    uint16_t TypeId = 0;
    uint32_t Data = 0;
    bool IsArray = false;
    int32_t LowBound = 0;
    int32_t HighBound = 0;
    bool IsOpenArray = false;
    bool IsConstant = false;
    bool IsTable = false;
    bool IsParam = false;
    bool Slot = false;

    static TVariable FromRow(TRowView row);
    void ToRow(TRowView row) const;
};

// Where TABLE variables come from: the table library makes one per declaration.
class TTableVariables
{
public:
    virtual ~TTableVariables() = default;
    // A handle of a new table whose rows are records of the type.
    virtual uint32_t CreateTable(uint16_t recordType) = 0;
    virtual void ReleaseTable(uint32_t handle) = 0;
};

// How WRITE, WRITELN and READLN reach the file of a TEXT variable (the file library's).
class TTextFiles
{
public:
    virtual ~TTextFiles() = default;
    // The TEXT variable's storage address is the file's identity.
    virtual void Write(uint32_t file, std::string_view text) = 0;
    virtual void EndLine(uint32_t file) = 0;
    // The next line of the file, at most maxLength characters of it.
    virtual std::string ReadLine(uint32_t file, size_t maxLength) = 0;
    // The variable's storage goes away: the file it is bound to closes.
    virtual void Release(uint32_t file) = 0;
};

class TBasicInterpreter
{
public:
    // Run states.
    enum : uint8_t { Idle = 0, Running = 1, SingleStep = 2, StepOver = 3, Stopped = 5 };

    struct TEvents
    {
        std::function<void(const std::string &text)> OnError;
        // Fills the buffer with the line read; true when it did.
        std::function<bool(std::string &buffer)> OnRead;
        std::function<void(const std::string &text)> OnWrite;
        std::function<void()> OnAdvanceLine;
        std::function<void(std::string &line)> OnSrcLineRead;
        std::function<void()> OnLoopCallback;
        std::function<void()> OnRegisterProcs;
        std::function<void()> OnRegisterTypes;
        std::function<void()> OnSrcLineEnter;
        std::function<void()> OnBreakPoint;
        std::function<void(const std::string &name)> OnEnterProc;
        std::function<void(const std::string &name)> OnExitProc;
    };

    TBasicInterpreter();
    virtual ~TBasicInterpreter();
    TBasicInterpreter(const TBasicInterpreter &) = delete;
    TBasicInterpreter &operator=(const TBasicInterpreter &) = delete;

    TEvents Events;

    uint8_t RunState() const { return m_runState; }
    int32_t ScopeLevel() const { return m_scopeLevel; }
    bool ErrorFlag() const { return m_errors.ErrorFlag(); }
    // The number of the first error reported (0 for a text without a number).
    int ErrorNumber() const { return m_errors.ErrorNumber(); }
    const std::string &ErrorMessage() const { return m_errorMessage; }

    TScriptMemory &Memory() { return m_memory; }
    const TResultSlots &ResultSlots() const { return m_slots; }
    uint32_t ResultSlot(uint16_t type) const { return m_slots.SlotOf(type); }
    TTYPES &Types() { return m_types; }
    TTYPEMEMBERS &TypeMembers() { return m_members; }
    TVARIABLE &Variables()
    {
        syncVariableTable();
        return m_variables;
    }
    TPROCS &Procs() { return m_procs; }
    // The elements of an open array by its handle; null for a stale one.
    TOPENARRAY *OpenArray(uint32_t handle);

    void SetTableVariables(TTableVariables *tables) { m_tableVariables = tables; }
    void SetTextFiles(TTextFiles *files) { m_textFiles = files; }
    TTextFiles *TextFiles() const { return m_textFiles; }

    // A new error number for a plug-in's own text, clear of the engine's numbers.
    int NewErrorNumber() { return ++m_errorSerial; }

    // The numbered error path; the first error of a load, run or statement only.
    void ReportError(int number, std::string_view detail = {});
    void ReportErrorText(const std::string &text);

    // The size the engine registers for a type (0 for an unknown one).
    uint32_t TypeSize(uint16_t typeId);

protected:
    // Without an OnError handler an error is fatal: a warning box, then exit code 100.
    virtual void ShowError(const std::string &text);
    // The text error 8 shows.
    virtual std::string currentTokenText() const { return {}; }
    void RegisterPlugIns();
    // A load or run starts with no error.
    void resetErrors()
    {
        m_errors.Reset();
        m_errorMessage.clear();
    }

    // Variables, found through a lookup cache that every post and removal keeps in step.
    bool findVariable(int32_t scope, std::string_view name, TVariable &found);
    // The same by the name's number (TNameIds).
    bool findVariable(int32_t scope, uint32_t nameId, TVariable &found) const;
    // The variable itself, good until the next post or removal; null for none.
    const TVariable *variableAt(int32_t scope, uint32_t nameId) const;
    // Answers the name's number.
    uint32_t postVariable(const TVariable &variable);
    // The same for a variable whose name is known by its number.
    void postVariable(const TVariable &variable, uint32_t nameId);
    void removeVariable(int32_t scope, std::string_view name);
    void removeVariable(int32_t scope, uint32_t nameId);
    void clearVariables();
    // What a load starts with: every variable released but the constants hosts registered,
    // which the load's registration stores again; those it leaves out go when it ends
    // (releaseStaleConstants). Making them anew at every load cost most of a short script's.
    void releaseScriptVariables();
    void releaseStaleConstants();
    // The global of the name a host's registration meets, null for none. A constant the load
    // before registered and this one has not yet stays for a constant of its type (constantType)
    // and is released for anything else.
    const TVariable *registeredGlobal(std::string_view upperName, uint16_t constantType);

    // Storage of values by type at an address of the script's storage.
    uint8_t *bytesAt(uint32_t address, uint32_t size);
    uint32_t allocate(uint32_t size) { return m_memory.Allocate(size); }
    double readNumber(uint16_t type, uint32_t address);
    void storeNumber(uint16_t type, uint32_t address, double value);
    // The bytes a number of the type takes in storage; 0 for a type that holds none.
    static uint32_t numberSize(uint16_t type);
    // A number of such a type at its bytes. Inline: kept loops and routines run on them.
    static double numberAt(uint16_t type, const uint8_t *bytes)
    {
        switch (type) {
        case ty::Real:
            return qFromLittleEndian<double>(bytes);
        case ty::Integer:
        case ty::LongInt:
            return qFromLittleEndian<int32_t>(bytes);
        case ty::Word:
            return qFromLittleEndian<uint16_t>(bytes);
        default:
            return *bytes;
        }
    }
    static void storeNumberAt(uint16_t type, uint8_t *bytes, double value)
    {
        switch (type) {
        case ty::Real:
            qToLittleEndian(value, bytes);
            break;
        case ty::Integer:
        case ty::LongInt:
            qToLittleEndian(StoredInt32(value), bytes);
            break;
        case ty::Word:
            qToLittleEndian(StoredWord(value), bytes);
            break;
        default:
            *bytes = StoredByte(value);
            break;
        }
    }
    // A STRING, PCHAR (the cell at the address) or CHAR value as text.
    TText readText(uint16_t type, uint32_t address, bool slot);
    // False when a CHAR is given a text of another length than one.
    bool storeText(uint16_t type, uint32_t address, const TText &text, bool slot);
    uint8_t readTruth(uint16_t type, uint32_t address);
    void storeTruth(uint16_t type, uint32_t address, uint8_t truth);
    uint32_t readPointer(uint32_t address);
    void storePointer(uint32_t address, uint32_t value);
    // New storage for one value of a type: STRING 256 bytes, PCHAR a cell.
    uint32_t newValue(uint16_t type);
    // Releases the storage of a value made by newValue (a PCHAR's text with its cell).
    void freeValue(uint16_t type, uint32_t address);
    void closeFile(uint32_t address);
    // Releases what a variable holds: open-array elements, a table, a class value's storage.
    void releaseVariable(const TVariable &variable);
    uint32_t newOpenArray();
    void freeOpenArray(uint32_t handle, uint16_t elementType);

    // A loop being run, by its nesting depth: where its head and (once seen) its exit are, and
    // a FOR loop's limit, step and counter (by its name's number, TNameIds).
    struct TLoopRow
    {
        bool Open = false;
        int Kind = 0;
        int32_t HeadLine = 0;
        int HeadPos = 0;
        int32_t ExitLine = 0;
        int ExitPos = 0;
        double Limit = 0;
        double Step = 0;
        uint32_t CounterName = 0;
        int32_t CounterScope = 0;
    };
    // The open row at a depth; null for none.
    TLoopRow *loopAt(uint16_t depth)
    {
        return depth < m_loopRows.size() && m_loopRows[depth].Open ? &m_loopRows[depth] : nullptr;
    }
    void removeLoop(uint16_t depth)
    {
        if (depth < m_loopRows.size())
            m_loopRows[depth].Open = false;
    }

    struct TScope
    {
        // Where the scope's locals start among m_localIds.
        size_t FirstLocal = 0;
        uint16_t ResultType = 0;
        std::string Name;
        // What the caller had open, so that a routine left from inside a loop leaves no rows.
        uint16_t LoopDepth = 0;
    };
    void PushScope(const std::string &name);
    // Releases the innermost scope's locals and drops it.
    void PopScope();
    // The innermost scope owns the variable of the name's number from now on.
    void addLocal(uint32_t nameId) { m_localIds.push_back(nameId); }

    TScriptMemory m_memory;
    TResultSlots m_slots;
    TErrorReporter m_errors;
    std::string m_errorMessage;

    TCODE m_code;
    TSourceLines m_lines;
    TLABELS m_labels;
    TPROCS m_procs;
    TMODULES m_scriptRoutines;
    TMODULES m_libraries;
    TCOMMAND m_commands;
    TPROCPARM m_procParms;
    std::vector<TLoopRow> m_loopRows;
    TTYPES m_types;
    TTOKINDEX m_typeTokens;
    TNAMEINDEX m_typeNames;
    TTYPEMEMBERS m_members;
    TMEMBERNAME m_memberNames;
    TVARIABLE m_variables;

    std::vector<THyperTerpPlugIn *> m_plugIns;
    std::vector<std::unique_ptr<THyperTerpPlugIn>> m_ownedPlugIns;
    std::vector<THostHandler> m_hostHandlers;
    std::vector<TCommandHandler> m_commandHandlers;
    // Set while plug-ins register, so that what the host registered itself wins over them.
    bool m_registeringPlugIns = false;
    TTableVariables *m_tableVariables = nullptr;
    TTextFiles *m_textFiles = nullptr;

    uint8_t m_runState = Idle;
    uint8_t m_runMode = Running;
    int32_t m_scopeLevel = -1;
    uint16_t m_loopDepth = 0;
    std::vector<TScope> m_scopes;
    // The name numbers of the open scopes' locals, innermost last; one list for all scopes, so
    // that a call allocates none.
    std::vector<uint32_t> m_localIds;
    int m_errorSerial = firstPlugInErrorNumber;
    TNameIds m_nameIds;

private:
    // Brings the variable table up to the variables' changes since it was last read.
    void syncVariableTable();

    // By name number, the variables of that name in their scopes.
    std::vector<std::vector<TVariable>> m_variablesByName;
    // The variable table follows the variables only when it is read: a routine's parameters
    // and locals come and go with every call, and most never meet a reader of the table. By
    // scope and name number, the last change of each variable (posted or removed).
    struct TPendingRow
    {
        bool Posted = false;
        TVariable Variable;
    };
    std::unordered_map<uint64_t, TPendingRow> m_pendingRows;
    // In ascending order.
    std::vector<uint32_t> m_staleConstants;
    std::vector<std::unique_ptr<TOPENARRAY>> m_openArrays;
    std::vector<uint32_t> m_freeOpenArrays;
};

} // namespace interp
