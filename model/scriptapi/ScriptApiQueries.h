#pragma once
// The advanced storage settings of the output tables as the output-table scripts read them.
#include <QString>

namespace kzPlugin {

// The Tarbasic dataloggers other than the QL1 series take advanced table options.
bool HasTableOptions();
// The table number of a text: 1 to the number of output tables, else 0.
int CheckTableNumber(const QString &text);
// The setting named by the selector of the table whose number is given as text, empty for an
// unknown selector. An invalid table number gives status 82 and an empty text; any other clears
// the status.
QString AdvancedOutputText(int selector, const QString &tableNumber);

} // namespace kzPlugin
