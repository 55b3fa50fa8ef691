#pragma once
// Small routines the whole generator shares: where definition files, user sensors and pictures
// are found, time-unit names, name rules, short texts, definition-file keys and the integration
// settings of the generator's settings file. The folders and the settings file are the session's
// (model/scriptapi/KzSession.h).
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TDatalogger;
class TOutput;

namespace Kzmisc {

// Paths. A file name given is reduced to its name part: any folder in it is replaced.
QString DataFilePath(const QString &fileName);
bool IsUserSensorFile(const QString &fileName);
QString WorkDirFilePath(const QString &fileName);
QString UserDataFilePath(const QString &fileName);
QString UserSensorFolder();
QString UserImageFolder();
QString DefaultImageFolder();
// A user sensor's picture from the user image folder when it is there, else the default one.
QString ImageFilePath(const QString &sensorFile, const QString &pictureFile);
// Makes the folder the working directory and stores it; an empty folder is ignored.
void SetWorkDir(const QString &folder);

// Time units: the long name of a code ("SEC" -> "Seconds") and the short name of a long one
// ("Seconds" -> "Sec"), without regard to case; any other text comes back unchanged.
QString UnitsLongName(const QString &code);
QString UnitsShortName(const QString &name);

// Names: letters A-Z and a-z, digits and "_", not starting with a digit.
bool IsValidHandle(const QString &text);
bool IsValidName(const QString &text, int maximumLength);
bool IsValidName9(const QString &text);
bool IsValidName16(const QString &text);
// The integer after the last "_"; 0 when there is none.
int RepNumberOf(const QString &name);

// The three comment lines that begin a Pelmic program file: the model, the program's name with
// the extension ".DLD" and the generator that made it, each ended by CR LF.
QString PelmicHeader(const QString &programFile);

// Short texts.
// Names, keys and file names compare without regard to case, as Windows compared them.
inline bool SameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString CommaPrefix(const QString &text);
QString ListItemText(const QString &listText, const QString &item);
QString CountText(int n, int total);
// "2.1.4 Beta" and "Version 2.1.4 Beta" give "2.1.4".
QString ExtractVersionNumber(const QString &text);
QString StripLeadingZeros(const QString &text);
QString RemoveBlanks(const QString &text, int maximumLength);
QString StripAt(const QString &text);
QString CleanLine(const QString &text);
QString InstructionCode(const QString &text);
// The time that generated files carry; tests fix it.
inline std::function<QDateTime()> Clock = &QDateTime::currentDateTime;
// Month/day/year without leading zeros, and hh:mm:ss, of the clock.
QString DateText();
QString TimeText();

// The lines of a definition file (Windows-1252, line ends removed); none when the file is
// missing, unreadable or larger than any definition file can be, with the input/output error
// code (model/Kzioerr.h) when asked for.
std::optional<QStringList> ReadDefinitionLines(const QString &path, int *ioError = nullptr);

// Definition files. Keys of a file's lines: the text key ("Key=" at the start of a line, quotes
// removed from the value) and the yes/no key (the first line holding the key, "true" or "false"
// after its "=").
QString ReadKeyValue(const QStringList &lines, const QString &key, const QString &defaultValue);
bool ReadYesNoKey(const QStringList &lines, const QString &key, bool defaultValue);
// The INI section of a definition file's header ("SensorFile", "CalcFile", "OutputFile",
// "MuxFile"), empty for other files.
QString HeaderSectionOf(const QString &fileName);
// "Reps" of the file's header (never below 0); enabled from "UserRepsEnabled". Without the
// file or its header: 0, enabled untouched.
int ReadRepsSettings(const QString &fileName, bool &enabled);
bool IsExclusiveFile(const QString &fileName);
// The name of the first output definition file of the program folder with that short name.
QString FindOutputFile(const QString &shortName);

// Families of datalogger models, by model name without case.
bool IsQL1Series(const QString &modelName);
bool IsQL95Family(const QString &modelName);
// The same card, or one of the pairs that stand in for each other.
bool SameCardModel(const QString &first, const QString &second);

// The cards of the current datalogger: the model in a slot (only for the modular family), whether
// one is present and whether a list of needed cards ("A|B,C": A or B, and C) is met.
QString CardModelOfSlot(int slot);
bool HasCard(const QString &cardModel);
bool HasNeededCards(const QString &list);

// A number as the datalogger program shows it: at most 8 characters (7 for the models that
// show 7), trailing zeros dropped but one kept after the point.
QString FormatLoggerNumber(double value);
// 0 when the scan interval suits the datalogger, else the number of the message to show; for
// message 144 the range's ends come back as the model's definition writes them.
int ValidateScanInterval(const QString &interval, int unitsIndex, const TDatalogger &datalogger,
    QString &lowest, QString &highest);

// Devices of one model are numbered from 1, with their wiring sensors, when there are two or
// more of them.
void NumberMultiplexerInstances(TDatalogger &datalogger);

// The open program's working output list: the outputs of one table on the datalogger and then on
// each attached device, sensor by sensor; and that list sorted by OutputID.
void CollectTableOutputs(int tableNumber);
void SortTableOutputs();

// The chosen "Integration" and "Supports" entries of a datalogger model's section; an empty
// choice is stored as none.
void ReadIntegrationSettings(const QString &section, QString &integration, QString &supports);
void WriteIntegrationSettings(
    const QString &section, const QString &integration, const QString &supports);

} // namespace Kzmisc
