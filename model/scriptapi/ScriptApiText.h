#pragma once
// The Tarbasic lines that output-table scripts add to the open program. A line that ends in a
// line feed is complete: the next text starts a new line; any other text continues the last
// line. Without an open program nothing is added.
#include <QString>

namespace kzPlugin {

// A program line is at most this long; a longer one would be cut and so be a wrong program.
constexpr int maxProgramLine = 255;
// The status of a run that would have made a longer one: it fails rather than emit it cut.
constexpr int programLineTooLong = 19;

// False, adding nothing, when the continued line would be longer than a program line.
bool AppendMainText(const QString &text);
bool AppendMainBeforeScanText(const QString &text);
bool AppendTableSectionText(const QString &text);

} // namespace kzPlugin
