/*
 * Links library code to the engine: routines and commands run inside RunGuarded, which turns
 * run-time errors into script errors, and helpers read a command's arguments and store results.
 * The Read helpers report their own error and return false, so a caller only has to stop.
 */
#include "interp/lib/PlugInSupport.h"

#include "interp/engine/ErrorTexts.h"
#include "interp/lib/RunTimeError.h"
#include "interp/scan/Tokens.h"

#include <cstring>

namespace interp {

bool RunGuarded(TBasicParser &engine, const std::function<void()> &work)
{
    // Only ERunTimeError becomes a script error; other exceptions pass on to the caller.
    try {
        work();
        return true;
    } catch (const ERunTimeError &e) {
        engine.ReportError(runTimeError, e.text().toStdString());
        return false;
    }
}

void TLibraryHandler::operator()(TBasicParser &engine, TProcParms &parms) const
{
    RunGuarded(engine, [&] {
        (*handler)(parms);
        // Thrown inside the guard, so a call failed through FailCall is reported the same way as
        // one that threw.
        if (!parms.Ok)
            throw ERunTimeError(QString::fromStdString(parms.ErrorText));
    });
}

void TLibraryRoutines::registerAll(TBasicParser &engine) const
{
    // Taken by reference because the registered handler keeps a pointer to the list's own element;
    // a copy's address would dangle.
    for (const THostRoutine &routine : m_routines) {
        const bool registered
            = engine.RegisterProc(routine.prototype, TLibraryHandler {&routine.handler});
        if (!registered)
            throw EInterpreterError(QStringLiteral("A library routine does not register: %1")
                                        .arg(QLatin1String(routine.prototype)));
    }
}

TCommandHandler Guarded(std::function<void(TBasicParser &engine)> command)
{
    return [command = std::move(command)](
               TBasicParser &engine) { RunGuarded(engine, [&] { command(engine); }); };
}

bool ReadText(TBasicParser &engine, std::string &text)
{
    TText value;
    if (!engine.EvaluateString(value)) {
        engine.ReportError(18);
        return false;
    }
    // A value holding nothing reads as an empty string.
    text = value.value_or(std::string());
    return true;
}

bool ReadNumber(TBasicParser &engine, double &value)
{
    if (!engine.EvaluateNumeric(value)) {
        engine.ReportError(13);
        return false;
    }
    return true;
}

bool ReadVariable(TBasicParser &engine, TVariable &variable, int error)
{
    const int token = engine.NextToken();
    if (token != tok::LocalVariable && token != tok::GlobalVariable) {
        engine.ReportError(error);
        return false;
    }
    variable = engine.CurrentVariable();
    return true;
}

TParameter VariableValue(TBasicParser &engine, const TVariable &variable)
{
    return TParameter(
        engine.Memory(), variable.Data, variable.TypeId, true, false, false, variable.Slot);
}

TParameter ResultSlot(TBasicParser &engine, uint16_t type)
{
    return TParameter(engine.Memory(), engine.ResultSlot(type), type, false, false, false);
}

void StoreString(TBasicParser &engine, const TVariable &variable, std::string_view text)
{
    // One byte of the room goes to the length: 11 bytes available hold 10 characters, and longer
    // text is cut without an error. The upper limit keeps the length within one byte.
    const uint32_t room
        = std::min<uint32_t>(engine.Memory().Available(variable.Data), variable.Slot ? 255 : 256);
    const size_t length = std::min<size_t>(text.size(), room == 0 ? 0 : room - 1);
    // With no room at all one byte is still asked for, so an address that misses gives null and
    // raises the exception.
    uint8_t *bytes = engine.Memory().Bytes(variable.Data, uint32_t(length) + 1);
    if (!bytes)
        throw EScriptMemory(QStringLiteral("Variable %1 lies outside the script's storage")
                                .arg(QString::fromStdString(variable.VarName)));
    bytes[0] = uint8_t(length);
    if (length > 0)
        std::memcpy(bytes + 1, text.data(), length);
}

} // namespace interp
