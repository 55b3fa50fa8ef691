#pragma once
// The file commands of scripts: ASSIGN binds a TEXT variable to a file name, RESET, REWRITE
// and APPEND open it, CLOSE closes it and EOF tells whether it was read to its end. WRITE,
// WRITELN and READLN reach the files through this library too. A file that cannot be used ends
// the run with its I/O error.
#include "interp/engine/BasicInterpreter.h"
#include "interp/lib/tables/TextFileTable.h"

#include <memory>

namespace interp {

class TFileLibrary : public THyperTerpPlugIn, public TTextFiles
{
public:
    void RegisterCommands() override;
    // Becomes the engine's text files.
    void Added() override;

    void Write(uint32_t file, std::string_view text) override;
    void EndLine(uint32_t file) override;
    std::string ReadLine(uint32_t file, size_t maxLength) override;
    void Release(uint32_t file) override;

private:
    std::unique_ptr<TTextFileTable> m_files;
};

} // namespace interp
