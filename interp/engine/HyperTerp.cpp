/*
 * Assembles the engine for hosts: the constructor adds the built-in libraries as plug-ins, and
 * RunProcedure notes the routine's name before the base class runs it.
 */
#include "interp/engine/HyperTerp.h"

#include "interp/lib/WinSDKLibrary.h"
#include "interp/lib/dialogs/InteractiveLibrary.h"
#include "interp/lib/files/DirectoryLibrary.h"
#include "interp/lib/files/FileLibrary.h"
#include "interp/lib/tables/TableLibrary.h"
#include "interp/lib/values/DateLibrary.h"
#include "interp/lib/values/MathLibrary.h"
#include "interp/lib/values/StringLibrary.h"
#include "interp/lib/values/VarLibrary.h"

namespace interp {

void TWinParser::RunProcedure(std::string_view name, uint8_t mode)
{
    // Stored before the run, so code called during it already sees this name. Nothing here puts
    // the former name back afterwards.
    m_currentProcName = std::string(name.substr(0, 32));
    TBasicParser::RunProcedure(name, mode);
}

THyperTerp::THyperTerp()
{
    AddPlugIn(std::make_unique<TMathLibrary>());
    AddPlugIn(std::make_unique<TStringLibrary>());
    AddPlugIn(std::make_unique<TFileLibrary>());
    AddPlugIn(std::make_unique<TVarLibrary>());
    AddPlugIn(std::make_unique<TTableLibrary>());
    AddPlugIn(std::make_unique<TDateLibrary>());
    AddPlugIn(std::make_unique<TDirectoryLibrary>());
    AddPlugIn(std::make_unique<TWinSDKLibrary>());
    AddPlugIn(std::make_unique<TInteractiveLibrary>());
}

} // namespace interp
