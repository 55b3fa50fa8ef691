// Linked into the test executables of the application and the tools: their runs, and the programs
// they start, record every text they look up (controls/StringLookupRecorder.h), so that the check
// after them finds the texts without a German translation. A folder given from outside wins.
#include "controls/StringLookupRecorder.h"

#include <cstdlib>

namespace {

__attribute__((constructor(102))) void recordStringLookups()
{
    setenv(StringLookupRecorder::folderVariable, ORVANE_STRING_LOOKUPS_DIR, 0);
}

} // namespace
