#pragma once
// The base of what extends the script language: a plug-in registers host routines, commands,
// constants and types on its engine at fixed moments, and may claim the texts of error numbers.
#include "interp/engine/ErrorReporter.h"

#include <functional>
#include <string>

namespace interp {

class TBasicParser;
class TProcParms;

// A host routine's body: it reads its arguments from the list and writes its result there.
using THostHandler = std::function<void(TBasicParser &engine, TProcParms &parms)>;
// A command's body: it reads its own arguments through the engine's services.
using TCommandHandler = std::function<void(TBasicParser &engine)>;

class THyperTerpPlugIn : public TErrorTextSource
{
public:
    ~THyperTerpPlugIn() override = default;

    std::string LibName;
    // Set by the engine that adds the plug-in, unless it had one already.
    TBasicParser *ScriptEngine = nullptr;

    // Called during every compile, in this order after RegisterTypes and RegisterConstants.
    virtual void RegisterProcs() { }
    // Called once, when the plug-in is added.
    virtual void RegisterCommands() { }
    virtual void RegisterConstants() { }
    virtual void RegisterTypes() { }
    // Called once after RegisterCommands; a library takes its error numbers here.
    virtual void Added() { }
    void GetErrorText(int, std::string_view, std::string &) override { }
};

} // namespace interp
