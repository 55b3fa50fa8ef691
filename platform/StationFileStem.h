#pragma once
// Both programs name files after a station: its settings file, the data files offered for it,
// the server's files of its collect areas. A station's name may come from a stored network map
// that anybody edited, so it may hold what a file name cannot: a separator that leads into
// another folder, a leading full stop that makes "." or "..", a control character.
#include <QString>

// The part of a file name that stands for the station. A name as Add and Rename accept it is its
// own stem, so that the files of such stations keep their names. In any other name each '/',
// '\', '.', control character and the escape mark '^' itself becomes '^' and two hexadecimal
// digits ("../x" becomes "^2E^2E^2Fx"). Typed names never hold '^', so no two names share a stem
// (apart from letter case, in which names never differ). Never empty: "" becomes "^".
QString stationFileStem(const QString &station);
