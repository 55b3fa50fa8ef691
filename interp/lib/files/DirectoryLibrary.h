#pragma once
// The folder routines of scripts: the current folder, creating and removing folders, and a
// walk that calls a script function for every file matching a mask. Folders that cannot be
// used end the run with an I/O error.
#include "interp/engine/PlugIn.h"
#include "interp/lib/HostRoutine.h"

#include <string>

namespace interp {

class TDirectoryLibrary : public THyperTerpPlugIn
{
public:
    // Runs one statement of the script; answers whether the walk is to go on.
    using TStatementRunner = std::function<bool(const std::string &statement)>;

    // Without a runner, the function runs as a statement of the engine's script; it goes on
    // while the function answers TRUE and the run was not stopped.
    explicit TDirectoryLibrary(TStatementRunner runner = {})
        : m_runner(std::move(runner))
    {
    }

    void RegisterProcs() override;
    THostRoutines Routines();

    // Calls the function for every file matching the mask, breadth first through the
    // subfolders when asked, as FuncName("path",attributes,timeStamp,size).
    void ForEachFile(std::string_view mask, std::string_view function, bool recurse);

private:
    TStatementRunner m_runner;
    TLibraryRoutines m_routines;
};

} // namespace interp
