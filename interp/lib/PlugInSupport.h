#pragma once
// What the built-in libraries share as plug-ins of an engine: their routines registered with
// failures turned into the run's error, and the reading of command arguments.
#include "interp/lib/HostRoutine.h"
#include "interp/parse/BasicParser.h"

#include <functional>

namespace interp {

// A command whose run-time errors end the run the same way.
TCommandHandler Guarded(std::function<void(TBasicParser &engine)> command);
// Runs the work; a run-time error it raises becomes the run's error. False when one did.
bool RunGuarded(TBasicParser &engine, const std::function<void()> &work);

// Reads a text argument; error 18 when there is none.
bool ReadText(TBasicParser &engine, std::string &text);
// Reads a numeric argument; error 13 when there is none.
bool ReadNumber(TBasicParser &engine, double &value);
// Reads the next token as a variable; reports the error number when it is none.
bool ReadVariable(TBasicParser &engine, TVariable &variable, int error);
// A parameter over the value of a variable, or over the result slot of a type.
TParameter VariableValue(TBasicParser &engine, const TVariable &variable);
TParameter ResultSlot(TBasicParser &engine, uint16_t type);
// Stores a text into a STRING variable, as much as its storage holds (254 characters in a
// record or array slot).
void StoreString(TBasicParser &engine, const TVariable &variable, std::string_view text);

} // namespace interp
