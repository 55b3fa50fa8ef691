#pragma once
// Small routines the whole generator shares: where definition files, user sensors and pictures
// are found, time-unit names, name rules, short texts, definition-file keys and the integration
// settings of the generator's settings file. The folders and the settings file are the session's
// (model/KzSession.h).
#include <QString>
#include <QStringList>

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

// Short texts.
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
// Month/day/year without leading zeros, and hh:mm:ss.
QString DateText();
QString TimeText();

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

// The chosen "Integration" and "Supports" entries of a datalogger model's section.
void ReadIntegrationSettings(const QString &section, QString &integration, QString &supports);
void WriteIntegrationSettings(
    const QString &section, const QString &integration, const QString &supports);

} // namespace Kzmisc
