#pragma once
// A name that came from outside (a station's listing of its files, the server) may be used as a
// local file name in a folder the user chose only when it stays in that folder: a separator
// would lead into another folder, "." and ".." name the folder itself or its parent.
#include <QChar>
#include <QString>

// A character that no name in a folder may hold: a separator of either kind of path, or a
// control character.
bool breaksAFileName(QChar c);

// One plain file name: not empty, not "." or "..", and none of the characters above. A file
// name's own full stops ("prog.dld", ".profile") are plain.
bool isPlainFileName(const QString &name);
