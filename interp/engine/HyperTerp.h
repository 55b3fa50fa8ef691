#pragma once
// The script engine as hosts use it: the run remembers the routine's name, and the engine comes
// with the built-in libraries.
#include "interp/parse/BasicParser.h"

namespace interp {

class TWinParser : public TBasicParser
{
public:
    // The routine running last, up to 60 characters.
    const std::string &CurrentProcName() const { return m_currentProcName; }
    void RunProcedure(std::string_view name, uint8_t mode = Running) override;

private:
    std::string m_currentProcName = "<Initialization Code>";
};

// Comes with the math, string, file, variable, table, date, directory, system-call and
// interactive libraries.
class THyperTerp : public TWinParser
{
public:
    THyperTerp();
};

} // namespace interp
