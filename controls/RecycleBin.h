#pragma once
#include <QString>

class QWidget;

// Moves a file or folder to the desktop's trash so the user can still get it back. False when it
// cannot go there (it is on another disk than the user's trash, the trash could not name it), the
// file then staying where it was; the call always ends. On failure the reason goes to errorText
// (when given) in words a user understands; the owner is the window on whose behalf the file is
// deleted.
bool SendFileToRecycleBin(const QString &path, QWidget *owner, QString *errorText = nullptr);
