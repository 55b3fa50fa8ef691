#pragma once
// Both programs name files after a station: its settings file, the data files offered for it,
// the server's files of its collect areas ("<station>_<area>.dat", the one a poll writes beside
// it, "<station>_<area>.dat.part", and those of the areas' clones, "<area>_Cloned"). A station's
// name may come from a stored network map that anybody edited, so it may hold what a file name
// cannot: a separator that leads into another folder, a leading full stop that makes "." or "..",
// a control character, more bytes than a file name may have. Area names come from stored files
// as well.
#include <QString>

// No file name may be longer than this many bytes.
constexpr qsizetype FileNameBytes = 255;
// The part of a file name that stands for a station, and the part that stands for an area, are
// at most this long: with what the server adds ("_", ".dat", ".part") both fit in one file name.
constexpr qsizetype StationStemBytes = 180;
constexpr qsizetype AreaStemBytes = 64;
constexpr qsizetype AreaFileAddedBytes = 10;
static_assert(StationStemBytes + AreaStemBytes + AreaFileAddedBytes <= FileNameBytes);

// The longest name Add, Edit and Rename take, in the characters a user sees (stationNameLength).
// One such character may take many bytes (an emoji four, a flag eight, a letter with marks more),
// so a name taken may be longer than its stem's room: its stem is then shortened (below), and its
// files are still named after it alone.
constexpr qsizetype MaxStationNameLength = 60;

// The length of a name in the characters a user sees: an emoji, a flag or a letter with its
// accents counts once, however many code points or UTF-16 units it takes.
qsizetype stationNameLength(const QString &name);

// The part of a file name that stands for the station. A name as Add and Rename accept it is its
// own stem when it fits the stem's room. In any other name each '/',
// '\', '.', control character and the escape mark '^' itself becomes '^' and two hexadecimal
// digits ("../x" becomes "^2E^2E^2Fx"). A stem longer than maxBytes (UTF-8) keeps as much of its
// start as leaves room for "^~" and a digest of the whole name, so it still is one station's and
// no name of a stem short enough to keep has it. Typed names never hold '^', so no two names
// share a stem (apart from letter case, in which names never differ; the digest ignores it too).
// Never empty: "" becomes "^".
QString fileStem(const QString &name, qsizetype maxBytes);

inline QString stationFileStem(const QString &station)
{
    return fileStem(station, StationStemBytes);
}

inline QString areaFileStem(const QString &area)
{
    return fileStem(area, AreaStemBytes);
}
