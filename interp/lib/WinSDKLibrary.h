#pragma once
// The system calls scripts make directly: a message box, a beep, multimedia command strings and
// profile (INI) files, with the message-box and help constants under their script names. Texts
// longer than the system's buffers are cut to them.
#include "interp/engine/PlugIn.h"
#include "interp/lib/HostRoutine.h"

namespace interp {

class TWinSDKLibrary : public THyperTerpPlugIn
{
public:
    void RegisterConstants() override;
    void RegisterProcs() override;
    static THostRoutines Routines();

    // The profile routines over INI files: sections and keys without regard to case; a file,
    // section or key that is missing gives the default; writing makes the file and section.
    static int32_t GetProfileInt(std::string_view section, std::string_view key,
        int32_t defaultValue, std::string_view fileName);
    static std::string GetProfileString(std::string_view section, std::string_view key,
        std::string_view defaultValue, std::string_view fileName);
    // A write that fails changes nothing and is not reported.
    static void WriteProfileString(std::string_view section, std::string_view key,
        std::string_view value, std::string_view fileName);

private:
    TLibraryRoutines m_routines;
};

} // namespace interp
