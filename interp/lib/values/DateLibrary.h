#pragma once
// The clock and calendar routines of scripts. The clock is injected so tests choose the time;
// scripts may read it but never set it.
#include "interp/engine/PlugIn.h"
#include "interp/lib/HostRoutine.h"

#include <QDateTime>

namespace interp {

class TDateLibrary : public THyperTerpPlugIn
{
public:
    using TClock = std::function<QDateTime()>;

    // The local time of the machine unless another clock is given.
    explicit TDateLibrary(TClock clock = {});

    void RegisterProcs() override;
    THostRoutines Routines();

private:
    TClock m_clock;
    TLibraryRoutines m_routines;
};

} // namespace interp
