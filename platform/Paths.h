#pragma once
// Where the programs keep their files, with Windows path conventions mapped to this system.
#include <QString>

namespace Paths {

// The folder with exactly one trailing '/'; an empty folder stays empty.
QString withTrailingDelimiter(const QString &folder);

// A relative path written the Windows way ("sys\inifiles\") with '/' separators.
QString fromWindows(const QString &relativePath);

// "C:\Velmorrtek\<product>\<version>\" becomes "~/Velmorrtek/<product>/<version>/".
QString defaultWorkDir(const QString &product, const QString &version);

// The settings folder "sys\inifiles\" under a work folder.
QString settingsDir(const QString &workDir);

// Creates the folder and its parents when missing, each the user's alone (0700) whatever the
// umask: the folders the programs make hold their own state. A folder that exists stays as it is.
// False when the folder still does not exist.
bool ensureFolder(const QString &folder);

// The same for a folder of the programs' own stored state ("sys/bin", "sys/inifiles", the
// registry's), which is made the user's alone even when it existed with more access.
bool ensurePrivateFolder(const QString &folder);

// The existing file or folder whose relative name matches without regard to letter case, each
// part of the name in turn ('/' or '\' separate them); an exact match is preferred. Empty when
// there is none.
QString findNoCase(const QString &folder, const QString &name);

// A file named without an extension, with the extension given ("kzw"): the existing file of that
// name whose extension is it in any letter case (the case given first), else the case given. A
// name that has an extension, or names a folder, stays as it is.
QString withExtension(const QString &path, const QString &extension);

// The folder of the running program, with a trailing '/'.
QString programFolder();

// The file in the folder (the program folder by default) that a Windows program or library name
// stands for: "X.exe" is the program "X", "X.dll" the shared library "libX.so" (or "X.so"); any
// other name is itself. Names are matched without regard to letter case. When no such file
// exists, the path it would have, so that callers can name it in their error.
QString programFile(const QString &windowsName, const QString &folder = {});

} // namespace Paths
