/*
 * Gives scripts their TABLE variables and the commands that work on them. The engine asks for a
 * table by record type and gets a handle, under which the library owns the table until the handle
 * is released. A command reads its arguments through TTableCommand, which turns the handle back
 * into a table, and then moves bytes between the script's record variable and the table's current
 * row. That row outlasts a command, so a key set by one command serves the next.
 */
#include "interp/lib/tables/TableLibrary.h"

#include "interp/engine/ErrorTexts.h"
#include "interp/lib/PlugInSupport.h"
#include "interp/lib/files/HostPath.h"
#include "interp/parse/BasicParser.h"
#include "interp/scan/Tokens.h"
#include "interp/tables/TypeIds.h"

#include <QFileInfo>
#include <cstring>

namespace interp {

namespace {

constexpr int tableExpected = 55;
constexpr int typeMismatch = 56;
constexpr size_t maxRoutineName = 32;

// The arguments of one table command, as far as it takes them.
struct TTableArguments
{
    // Owned by the library and valid until the variable's handle is released.
    TDynaTable *table = nullptr;
    TVariable record;
    std::string name;
};

class TTableCommand
{
public:
    TTableCommand(TTableLibrary &library, TBasicParser &engine)
        : m_library(library)
        , m_engine(engine)
    {
    }

    // Reads the table, then the record and the name where the command has them; false (error
    // reported) on a fault.
    bool read(TTableArguments &arguments, bool withRecord, bool withName)
    {
        TVariable table;
        if (!ReadVariable(m_engine, table, variableExpectedError))
            return false;
        // The flag is tested first, so the data of some other variable is not taken for a handle.
        // A variable that is no table and a handle that is unknown end in the same error.
        arguments.table = table.IsTable ? m_library.Table(table.Data) : nullptr;
        if (!arguments.table) {
            m_engine.ReportError(tableExpected);
            return false;
        }
        if (withRecord) {
            if (!m_engine.ExpectToken(tok::Comma, ",")
                || !ReadVariable(m_engine, arguments.record, variableExpectedError))
                return false;
            // Equal type ids mean equal layouts, which the whole-record copies depend on. A table
            // or an array can carry the same type id, hence the two flags.
            if (arguments.record.TypeId != table.TypeId || arguments.record.IsTable
                || arguments.record.IsArray) {
                m_engine.ReportError(typeMismatch);
                return false;
            }
        }
        if (withName) {
            TText name;
            if (!m_engine.ExpectToken(tok::Comma, ","))
                return false;
            if (!m_engine.IsStringExpression()) {
                m_engine.ReportError(stringExpectedError);
                return false;
            }
            if (!m_engine.EvaluateString(name))
                return false;
            arguments.name = name.value_or(std::string());
        }
        return true;
    }

    // The record variable's bytes, as many as a row has.
    uint8_t *record(const TTableArguments &arguments)
    {
        // Asks for the full record size, so the storage check covers each byte the copies touch,
        // not just the first.
        uint8_t *bytes = m_engine.Memory().Bytes(
            arguments.record.Data, uint32_t(arguments.table->RecordSize()));
        if (!bytes)
            throw EScriptMemory(QStringLiteral("Record %1 lies outside the script's storage")
                                    .arg(QString::fromStdString(arguments.record.VarName)));
        return bytes;
    }
    void answer(bool value) { ResultSlot(m_engine, ty::Boolean).SetAsBoolean(value); }

private:
    TTableLibrary &m_library;
    TBasicParser &m_engine;
};

void copyRow(TDynaTable &table, uint8_t *to)
{
    std::memcpy(to, table.Row(), size_t(table.RecordSize()));
}

void copyRecord(TDynaTable &table, const uint8_t *from)
{
    std::memcpy(table.Row(), from, size_t(table.RecordSize()));
}

} // namespace

void TTableLibrary::Added()
{
    // From here on the engine's TABLE variables are created and released through this object.
    ScriptEngine->SetTableVariables(this);
}

uint32_t TTableLibrary::CreateTable(uint16_t recordType)
{
    TBasicParser &engine = *ScriptEngine;
    auto table = std::make_unique<TDynaTable>();
    table->SetTypes(engine.Types());
    // The count is taken before the loop because AddField searches the same types table and moves
    // its current row. An unknown record type leaves it at 0 and yields a table without fields.
    int32_t members = 0;
    if (engine.Types().FindType(recordType))
        members = engine.Types().Row().get(TTYPES::MemberCount);
    TTYPEMEMBERS &memberRows = engine.TypeMembers();
    // Member names are stored behind their owner's type id.
    const size_t ownerPrefix = std::to_string(recordType).size();
    for (int32_t n = 1; n <= members; ++n) {
        if (!memberRows.FindMember(recordType, 0, n))
            continue;
        const TRowView member = memberRows.Row();
        const std::string_view name = member.get(TTYPEMEMBERS::MemberName);
        // For type 312 a member stored as "312Name" loses its first 3 characters and becomes
        // "Name". The minimum keeps substr from throwing on a name shorter than the prefix.
        table->AddField(name.substr(std::min(ownerPrefix, name.size())),
            member.get(TTYPEMEMBERS::MemberType), member.get(TTYPEMEMBERS::IsKey) != 0);
    }
    table->AllocateBuffers();
    // Counting up before use makes 1 the first handle.
    m_tables.emplace(++m_lastHandle, std::move(table));
    return m_lastHandle;
}

void TTableLibrary::ReleaseTable(uint32_t handle)
{
    // Destroys the table with its rows, so pointers obtained from Table end here. An unknown
    // handle is ignored.
    m_tables.erase(handle);
}

TDynaTable *TTableLibrary::Table(uint32_t handle)
{
    const auto found = m_tables.find(handle);
    return found == m_tables.end() ? nullptr : found->second.get();
}

void TTableLibrary::RegisterCommands()
{
    TBasicParser &engine = *ScriptEngine;
    // Wraps a command body so that each call gets a fresh TTableCommand for the engine it runs in.
    const auto command = [this](auto body) {
        return Guarded([this, body](TBasicParser &engine) {
            TTableCommand command(*this, engine);
            body(engine, command);
        });
    };
    engine.RegisterCommand(
        "writeRecord", ty::None, true, command([](TBasicParser &, TTableCommand &command) {
            TTableArguments a;
            if (!command.read(a, true, false))
                return;
            copyRecord(*a.table, command.record(a));
            a.table->Post();
        }));
    engine.RegisterCommand(
        "setKeysFromRecord", ty::None, true, command([](TBasicParser &, TTableCommand &command) {
            TTableArguments a;
            // Touches only the current row, not the stored ones. It supplies the key for
            // deleteRecord and recordExists, which take no record argument.
            if (command.read(a, true, false))
                copyRecord(*a.table, command.record(a));
        }));
    engine.RegisterCommand(
        "readRecord", ty::Boolean, true, command([](TBasicParser &, TTableCommand &command) {
            TTableArguments a;
            if (!command.read(a, true, false))
                return;
            // On a miss the script's record keeps its contents, and only the answer tells the
            // script.
            const bool found = a.table->Find();
            if (found)
                copyRow(*a.table, command.record(a));
            command.answer(found);
        }));
    engine.RegisterCommand(
        "deleteRecord", ty::Boolean, true, command([](TBasicParser &, TTableCommand &command) {
            TTableArguments a;
            if (command.read(a, false, false))
                command.answer(a.table->Remove());
        }));
    engine.RegisterCommand(
        "recordExists", ty::Boolean, true, command([](TBasicParser &, TTableCommand &command) {
            TTableArguments a;
            // A hit also loads the stored row into the table's current row, though the script sees
            // just the answer.
            if (command.read(a, false, false))
                command.answer(a.table->Find());
        }));
    engine.RegisterCommand(
        "forEachRecord", ty::None, true, command([](TBasicParser &engine, TTableCommand &command) {
            TTableArguments a;
            if (!command.read(a, true, true))
                return;
            // The shortened name is used for the check, the message and the call alike, so all
            // three mean the same routine.
            const std::string routine = a.name.substr(0, maxRoutineName);
            if (!engine.ProcedureExists(routine)) {
                engine.ReportError(1, UpperAscii(routine));
                return;
            }
            // By position, so a routine that changes the table ends the walk at its new end.
            for (int i = 0; a.table->ReadRow(i); ++i) {
                // Each row reaches the routine through the record variable, whose address is
                // looked up again on every pass because script code has run in between.
                copyRow(*a.table, command.record(a));
                engine.CallProcedure(routine);
                if (engine.ErrorFlag() || engine.RunState() == TBasicInterpreter::Stopped)
                    break;
            }
        }));
    engine.RegisterCommand(
        "loadTable", ty::Boolean, true, command([](TBasicParser &, TTableCommand &command) {
            // Set first, so that the result is false when the arguments are refused or there is no
            // such file. A file that exists but is damaged raises an error instead.
            command.answer(false);
            TTableArguments a;
            if (!command.read(a, false, true))
                return;
            const QString file = HostPath(a.name);
            if (QFileInfo(file).isFile())
                command.answer(a.table->LoadTable(file));
        }));
    engine.RegisterCommand(
        "saveTable", ty::None, true, command([](TBasicParser &, TTableCommand &command) {
            TTableArguments a;
            if (command.read(a, false, true))
                a.table->SaveTable(HostPath(a.name));
        }));
}

} // namespace interp
