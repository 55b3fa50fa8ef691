#pragma once
// File names as scripts write them (Windows-1252, either separator) and as this system uses them.
#include <QString>
#include <string>
#include <string_view>

namespace interp {

QString HostPath(std::string_view scriptPath);
// Texts of scripts are Windows-1252 bytes.
QString HostText(std::string_view scriptText);
std::string ScriptText(const QString &text);

} // namespace interp
