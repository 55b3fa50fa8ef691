/*
 * Connects the script's file commands to a table of text files, in which the Data value of a file
 * variable selects the entry. Commands parse their own arguments from the engine and then call the
 * table, while the Write, EndLine, ReadLine and Release overrides receive that value directly. The
 * table is created in Added, which therefore has to run before any command or override.
 */
#include "interp/lib/files/FileLibrary.h"

#include "interp/lib/PlugInSupport.h"
#include "interp/scan/Tokens.h"
#include "interp/tables/TypeIds.h"

namespace interp {

namespace {

constexpr int fileExpected = 38;
// A second kind of file variable, on which the commands do nothing.
constexpr uint16_t otherFileKind = 15;

// Reads the file variable a command works on; false (error 38 reported) for anything else.
bool readFile(TBasicParser &engine, TVariable &file)
{
    // The token is consumed and file is filled in even when the check below fails, so callers use
    // file only after true.
    const int token = engine.NextToken();
    file = engine.CurrentVariable();
    if ((token != tok::LocalVariable && token != tok::GlobalVariable)
        || (file.TypeId != ty::Text && file.TypeId != otherFileKind)) {
        engine.ReportError(fileExpected);
        return false;
    }
    return true;
}

} // namespace

void TFileLibrary::Added()
{
    m_files = std::make_unique<TTextFileTable>(ScriptEngine->Memory());
    ScriptEngine->SetTextFiles(this);
}

void TFileLibrary::RegisterCommands()
{
    TBasicParser &engine = *ScriptEngine;
    // The lambda's engine parameter hides the outer reference, so the handler works on the engine
    // it is called with.
    const TCommandHandler assign = Guarded([this](TBasicParser &engine) {
        TVariable file;
        if (!readFile(engine, file))
            return;
        // The comma is optional: the name may follow the variable directly.
        if (engine.PeekToken() == tok::Comma)
            engine.NextToken();
        TText name;
        // The name is evaluated before the type is tested, so for the second file kind its
        // expression is still read past and only the binding is left out.
        if (!engine.EvaluateString(name) || file.TypeId != ty::Text)
            return;
        // A string result without a value binds the variable to an empty name.
        m_files->Assign(file.Data, name.value_or(std::string()));
    });
    for (const char *name : {"assign", "assignFile"})
        engine.RegisterCommand(name, ty::None, true, assign);

    // The commands that open or close a file answer the I/O result: 0, as failures raise.
    const auto fileCommand = [this](void (TTextFile::*operation)()) {
        // The member pointer is captured by value, so one body serves reset, rewrite, append and
        // close.
        return Guarded([this, operation](TBasicParser &engine) {
            TVariable file;
            if (!readFile(engine, file) || file.TypeId != ty::Text)
                return;
            (m_files->File(file.Data).*operation)();
            // Reached only when the operation did not throw.
            ResultSlot(engine, ty::Byte).SetAsByte(0);
        });
    };
    engine.RegisterCommand("reset", ty::Byte, true, fileCommand(&TTextFile::Reset));
    engine.RegisterCommand("rewrite", ty::Byte, true, fileCommand(&TTextFile::Rewrite));
    engine.RegisterCommand("append", ty::Byte, true, fileCommand(&TTextFile::Append));
    for (const char *name : {"close", "closeFile"})
        engine.RegisterCommand(name, ty::Byte, true, fileCommand(&TTextFile::Close));
    engine.RegisterCommand("eof", ty::Boolean, true, Guarded([this](TBasicParser &engine) {
        TVariable file;
        if (!readFile(engine, file) || file.TypeId != ty::Text)
            return;
        ResultSlot(engine, ty::Boolean).SetAsBoolean(m_files->File(file.Data).Eof());
    }));
}

void TFileLibrary::Write(uint32_t file, std::string_view text)
{
    // These calls do not come through a registered command handler, so they apply the guard
    // themselves.
    RunGuarded(*ScriptEngine, [&] { m_files->File(file).Write(text); });
}

void TFileLibrary::EndLine(uint32_t file)
{
    RunGuarded(*ScriptEngine, [&] { m_files->File(file).WriteLine(); });
}

std::string TFileLibrary::ReadLine(uint32_t file, size_t maxLength)
{
    std::string line;
    RunGuarded(*ScriptEngine, [&] { line = m_files->File(file).ReadLine(maxLength); });
    return line;
}

void TFileLibrary::Release(uint32_t file)
{
    m_files->Release(file);
}

} // namespace interp
