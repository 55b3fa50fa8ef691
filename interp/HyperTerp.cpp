/*
 * Keeps a routine's name, cut to 32 characters, before running it.
 */
#include "interp/HyperTerp.h"

namespace interp {

void TWinParser::RunProcedure(std::string_view name, uint8_t mode)
{
    m_currentProcName = std::string(name.substr(0, 32));
    TBasicParser::RunProcedure(name, mode);
}

} // namespace interp
