#pragma once
// The registry of the maker's programs: two stores, per machine and per user, each an INI file
// (UTF-8) in one folder: "machine.ini" and "user.ini". A registry key is a section named with the
// key's path as the programs write it ("SOFTWARE\Velmorr\Orvane\1.0"), its values are the keys of
// that section. As in the registry, key paths and value names are compared without regard to
// letter case, and leading, trailing or doubled backslashes do not matter.
//
// The folder is, in this order: the one given to setRootFolder, the environment variable
// ORVANE_REGISTRY_DIR, or "Velmorr/registry" in the user's configuration folder. Tests point it at
// a temporary folder with setRootFolder.
//
// A key exists while it holds a value or a subkey. Writing a value creates its key; writes take a
// lock file beside the store, so two programs writing at once do not lose each other's values.
// Writes return false when the value cannot be stored (an empty key or value name, a name with
// '=' or a line break, a value with a line break, or a store that cannot be saved).
#include <QString>

namespace Registry {

enum Root { LocalMachine, CurrentUser };

// An empty folder returns to the default.
void setRootFolder(const QString &folder);
QString rootFolder();
QString storeFile(Root root);

bool keyExists(Root root, const QString &key);
bool valueExists(Root root, const QString &key, const QString &name);

QString readString(
    Root root, const QString &key, const QString &name, const QString &defaultValue = {});
// A missing value, or one that is not a decimal number, gives the default.
int readInteger(Root root, const QString &key, const QString &name, int defaultValue = 0);

bool writeString(Root root, const QString &key, const QString &name, const QString &value);
bool writeInteger(Root root, const QString &key, const QString &name, int value);
// True when the value is gone afterwards.
bool deleteValue(Root root, const QString &key, const QString &name);

} // namespace Registry
