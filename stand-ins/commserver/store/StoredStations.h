#pragma once
// How the stations of the simulated world are written into the working folder. One text file
// holds a line per station with its clock, then a line per setting and one naming its program,
// values and names in hexadecimal so that any value survives; each program's text is a file of
// its own (a program may be megabytes, more than any line of a stored file may hold).
#include "stand-ins/commserver/store/StateStore.h"
#include "stand-ins/commserver/world/SimStations.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <optional>

namespace commserver::StoredStations {

QByteArray write(const TSimStations &stations);
// The stations stored in the text, but none of whose lines one could not be read (told in
// damage). Programs keep their names here; their texts come from their own files.
TSimStations read(QIODevice &file, TStateStore::TDamage &damage);

// The file that holds the text of a device's program.
QByteArray programFile(quint32 deviceId);
// The devices whose program files the folder holds.
QList<quint32> programIds(const QString &folder);
std::optional<QByteArray> readProgram(QIODevice &file);
QByteArray writeProgram(const QByteArray &text);

} // namespace commserver::StoredStations
