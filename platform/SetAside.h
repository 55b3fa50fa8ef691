#pragma once
// A stored file found damaged is never deleted or overwritten: it is renamed beside itself as
// "<name>.damaged-<yyyyMMdd-HHmmss>" (with "-2", "-3", ... when that name is taken), where the
// user finds it and can put it back.
#include <QString>

namespace StoredFile {

// The name (without its folder) the file has now; empty when it could not be renamed, with the
// system's reason in error.
QString SetAside(const QString &path, QString *error = nullptr);

} // namespace StoredFile
