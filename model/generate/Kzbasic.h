#pragma once
// The precompilers of Tarbasic dataloggers: where they are found, which are there, and the one the
// user chose for new programs.
#include <QString>
#include <QStringList>

namespace kzbasic {

// Stored in the generator's settings file without its folder.
void SavePrecompilerChoice(const QString &fileName);
// Empty when none was stored.
QString LoadPrecompilerChoice();

// The folder of the precompilers, with a trailing '/': the machine's registry value for the
// current datalogger's family, else the generator's own folder.
QString CompilerFolder();
// The precompiler of that name in the folder; "X.EXE" stands for our program "X", matched without
// regard to case. When the folder does not exist, the bare name.
QString GetCompilerPath(const QString &fileName);
// The precompilers in the folder ("QL1COMP*.EXE"), by their listed names, sorted.
QStringList CompilerNames();
// How a precompiler's name is listed: in lower case, without ".exe" ("QL1COMP1.EXE" names our
// "ql1comp1").
QString ListedName(const QString &fileName);

} // namespace kzbasic
