#pragma once
// Finding texts that have no translation: with ORVANE_STRING_LOOKUPS naming a folder, every
// (group, key) the process looks up, and every form component text that fillForm could translate,
// is written to a file of the process's own in that folder, one "group<TAB>key<TAB>text" line each
// (the text shown without a translation, line breaks as "\n"), the first time it is seen. The test
// runs of the application and the tools set it, and a check after them compares the lines with the
// shipped language files. Without the variable nothing is written.
#include <QString>

namespace StringLookupRecorder {

inline constexpr char folderVariable[] = "ORVANE_STRING_LOOKUPS";

bool enabled();
void record(const QString &group, const QString &key, const QString &shown);

} // namespace StringLookupRecorder
