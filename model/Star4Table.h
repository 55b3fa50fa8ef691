#pragma once
// The star-4 table of array-based programs: slots 1 to 99, each taken by at most one request of a
// sensor script. Slots are only given back all at once, when a program is made or generated.
namespace kzPlugin {

void ClearStar4Slots();
// The lowest free slot from 1 to 99, -1 when all are taken.
int FindFreeStar4Slot();
void TakeStar4Slot(int slot);

} // namespace kzPlugin
