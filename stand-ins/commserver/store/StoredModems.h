#pragma once
// How the user's own modem types are written into the working folder: a line per modem with its
// name, reset and initialisation strings in hexadecimal. The built-in ones come with the server
// and are not written.
#include "stand-ins/commserver/world/SimModems.h"

#include <QByteArray>
#include <QIODevice>

#include <optional>

namespace commserver::StoredModems {

QByteArray write(const TSimModems &modems);
// None for a text that is not a well-formed list of modems.
std::optional<TSimModems> read(QIODevice &file);

} // namespace commserver::StoredModems
