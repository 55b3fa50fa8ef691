/*
 * Gathers the generator's helpers for file locations, names and texts, definition files, cards and
 * table outputs. Most of them take their folders, current datalogger and open program from the one
 * TKzSession, so the session must be set up before they are called. File lookups reduce a name to
 * its last part, choose a folder by extension and search it without regard to case; the readers of
 * definition settings build on that path. CollectTableOutputs fills the program's output list and
 * SortTableOutputs then orders that same list.
 */
#include "model/Kzmisc.h"

#include "model/Kzioerr.h"
#include "model/devices/Datalogger.h"
#include "model/devices/DeviceModel.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzSession.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Windows1252.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <algorithm>
#include <cerrno>

namespace Kzmisc {

namespace {

constexpr int maxTextLength = 255;

// Backslashes become slashes first, since QFileInfo splits on them only under Windows:
// "C:\Lib\a.kzs" gives "a.kzs" on any platform.
QString namePart(const QString &fileName)
{
    QString name = fileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(name).fileName();
}

// The file of that name in the folder, matched without regard to case as Windows did.
QString fileIn(const QString &folder, const QString &name)
{
    const QString found = Paths::findNoCase(folder, name);
    // When nothing matches, the plain path is returned, so the caller still has a name to report
    // or to fail on when opening.
    return found.isEmpty() ? folder + name : found;
}

QString upperExtensionOfNamePart(const QString &fileName)
{
    return QFileInfo(namePart(fileName)).suffix().toUpper();
}

// Letters are A to Z without accents; QChar's own test would let other alphabets into handles.
bool isLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString firstLineOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 1024 bytes are read, so a file without line ends is not loaded whole. A file that
    // cannot be opened gives an empty line, which matches no section header.
    return QString::fromLatin1(file.readLine(1024)).trimmed();
}

struct TUnit
{
    const char *code;
    const char *longName;
    const char *shortName;
};

constexpr TUnit units[] = {
    {"USEC", "Microseconds", "uSec"},
    {"MSEC", "Milliseconds", "mSec"},
    {"SEC", "Seconds", "Sec"},
    {"MIN", "Minutes", "Min"},
    {"HR", "Hours", "Hr"},
};

} // namespace

// A KZU file is looked for in the user's sensor folder and any other in the program folder; a
// folder given with the name is ignored.
QString DataFilePath(const QString &fileName)
{
    const QString name = namePart(fileName);
    return fileIn(
        IsUserSensorFile(name) ? UserSensorFolder() : TKzSession::Instance().ProgramFolder(), name);
}

bool IsUserSensorFile(const QString &fileName)
{
    return upperExtensionOfNamePart(fileName) == QLatin1String("KZU");
}

QString WorkDirFilePath(const QString &fileName)
{
    // The folder and the name are joined without a separator, so the session's folder must end in
    // one. The same holds for the other folders here.
    return TKzSession::Instance().WorkingDirectory() + namePart(fileName);
}

QString UserDataFilePath(const QString &fileName)
{
    return TKzSession::Instance().UserDataFolder() + namePart(fileName);
}

QString UserSensorFolder()
{
    return TKzSession::Instance().UserDataFolder() + QStringLiteral("SENSORS/");
}

QString UserImageFolder()
{
    return TKzSession::Instance().UserDataFolder() + QStringLiteral("Images/");
}

QString DefaultImageFolder()
{
    return TKzSession::Instance().ProgramFolder() + QStringLiteral("Images/");
}

// A user sensor's picture is taken from the user's image folder when it is there, otherwise from
// the shipped images. If neither has it, the path it would have in the shipped folder is returned,
// so the result is not empty.
QString ImageFilePath(const QString &sensorFile, const QString &pictureFile)
{
    const QString picture = namePart(pictureFile);
    if (IsUserSensorFile(sensorFile)) {
        const QString user = Paths::findNoCase(UserImageFolder(), picture);
        if (!user.isEmpty())
            return user;
    }
    // The shipped folder's own spelling may differ ("images"): it is found without case too.
    const QString shipped = Paths::findNoCase(
        TKzSession::Instance().ProgramFolder(), QStringLiteral("Images/") + picture);
    return shipped.isEmpty() ? DefaultImageFolder() + picture : shipped;
}

void SetWorkDir(const QString &folder)
{
    TKzSession::Instance().SetWorkDir(folder);
}

QString UnitsLongName(const QString &code)
{
    for (const TUnit &unit : units) {
        if (code.compare(QLatin1String(unit.code), Qt::CaseInsensitive) == 0)
            return QLatin1String(unit.longName);
    }
    return code;
}

// Expects the long name, not the code, so it follows UnitsLongName: "SEC" gives "Seconds", and
// that gives "Sec". Both return an unknown text unchanged.
QString UnitsShortName(const QString &name)
{
    for (const TUnit &unit : units) {
        if (name.compare(QLatin1String(unit.longName), Qt::CaseInsensitive) == 0)
            return QLatin1String(unit.shortName);
    }
    return name;
}

bool IsValidHandle(const QString &text)
{
    // The loop below accepts digits anywhere, so the first character is tested here; the empty
    // test must come before text[0] is read.
    if (text.isEmpty() || !(isLetter(text[0]) || text[0] == QLatin1Char('_')))
        return false;
    for (const QChar c : text) {
        if (!isLetter(c) && !isDigit(c) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

bool IsValidName(const QString &text, int maximumLength)
{
    return text.size() <= maximumLength && IsValidHandle(text);
}

bool IsValidName9(const QString &text)
{
    return IsValidName(text, 9);
}

bool IsValidName16(const QString &text)
{
    return IsValidName(text, 16);
}

// The number is what follows the last underscore: "Temp_1_12" gives 12, while "Temp" and "Temp_C"
// give 0. So 0 also stands for a name without a number.
int RepNumberOf(const QString &name)
{
    const qsizetype underscore = name.lastIndexOf(QLatin1Char('_'));
    if (underscore < 0)
        return 0;
    bool ok = false;
    const int number = name.mid(underscore + 1).toInt(&ok);
    return ok ? number : 0;
}

QString CommaPrefix(const QString &text)
{
    return text.isEmpty() ? QString() : QStringLiteral(", ") + text;
}

// Returns the piece to append to the list, not the joined list; listText serves only to tell
// whether a separator is needed.
QString ListItemText(const QString &listText, const QString &item)
{
    return listText.isEmpty() ? item : QStringLiteral(", ") + item;
}

QString CountText(int n, int total)
{
    if (n <= 0 || total <= 0)
        return {};
    return QStringLiteral(" (%1 of %2)").arg(n).arg(total);
}

QString ExtractVersionNumber(const QString &text)
{
    QString version = text.trimmed();
    // With the prefix in place, both forms lose their first word below: "2.1 beta" becomes
    // "Version 2.1 beta", then "2.1 beta", and the cut at the next blank leaves "2.1".
    if (!version.startsWith(QLatin1String("Version"), Qt::CaseInsensitive))
        version.prepend(QStringLiteral("Version "));
    version.remove(0, version.indexOf(QLatin1Char(' ')) + 1);
    const qsizetype blank = version.indexOf(QLatin1Char(' '));
    return blank < 0 ? version : version.left(blank);
}

QString StripLeadingZeros(const QString &text)
{
    qsizetype zeros = 0;
    // Stopping one short of the end keeps the last digit, so "000" gives "0". For an empty text
    // the bound is -1, which is sound because qsizetype is signed.
    while (zeros < text.size() - 1 && text[zeros] == QLatin1Char('0'))
        ++zeros;
    return text.mid(zeros);
}

QString RemoveBlanks(const QString &text, int maximumLength)
{
    // Blanks go before the cut, so they do not use up the length: "A B C" limited to 2 gives "AB".
    return QString(text).remove(QLatin1Char(' ')).left(maximumLength);
}

QString StripAt(const QString &text)
{
    return text.startsWith(QLatin1Char('@')) ? text.mid(1) : text;
}

// Blanks and control characters are trimmed at both ends. Inside the text, control characters are
// dropped without a replacement but blanks stay: "A", a tab, then "B C" gives "AB C".
QString CleanLine(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size() - 1;
    while (first <= last && text[first] <= QLatin1Char(' '))
        ++first;
    while (last >= first && text[last] <= QLatin1Char(' '))
        --last;
    QString clean;
    for (qsizetype at = first; at <= last; ++at) {
        if (text[at] >= QLatin1Char(' '))
            clean += text[at];
    }
    return clean;
}

// Drops everything up to the first tilde and then one leading P of either case: "3~P92" and "p92"
// both give "92".
QString InstructionCode(const QString &text)
{
    const qsizetype tilde = text.indexOf(QLatin1Char('~'));
    QString code = tilde < 0 ? text : text.mid(tilde + 1);
    if (code.startsWith(QLatin1Char('P'), Qt::CaseInsensitive))
        code.remove(0, 1);
    return code;
}

QString PelmicHeader(const QString &programFile)
{
    TKzSession &session = TKzSession::Instance();
    // The datalogger's own PelmicName goes before the current device model's name, which serves
    // when there is no datalogger or its name is empty.
    const TDatalogger *datalogger = session.CurrentDatalogger;
    const QString model = datalogger && !datalogger->PelmicName.isEmpty()
        ? datalogger->PelmicName
        : session.DeviceModels().CurrentName;
    // completeBaseName drops only the last extension, so "site.north.abc" appears as
    // "site.north.DLD" in the header.
    const QFileInfo file(QString(programFile).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return QStringLiteral("};") + model + QStringLiteral("\r\n;") + file.completeBaseName()
        + QStringLiteral(".DLD\r\n;Created by ") + QString::fromLatin1(TKzSession::ApplicationTitle)
        + QStringLiteral(" (") + session.GetProductVersion() + QStringLiteral(")\r\n");
}

QString DateText()
{
    const QDate today = Clock().date();
    return QStringLiteral("%1/%2/%3").arg(today.month()).arg(today.day()).arg(today.year());
}

QString TimeText()
{
    return Clock().time().toString(QStringLiteral("hh:mm:ss"));
}

// A failure gives no list and sets ioError, while an empty file gives an empty list and code 0, so
// callers can tell the two apart. The ioError pointer may be null.
std::optional<QStringList> ReadDefinitionLines(const QString &path, int *ioError)
{
    constexpr qint64 maxDefinitionSize = 4 * 1024 * 1024;
    const auto failed = [ioError](int code) {
        if (ioError)
            *ioError = code;
        return std::nullopt;
    };
    QFile file(path);
    // Cleared first, so that a failed open cannot report a code left over from an earlier call. If
    // the open fails without setting it, the code is 2.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return failed(errno ? kzioerr::IOErrorCodeOf(errno, false) : 2);
    // Asking for one byte above the limit reveals a file that is too large without reading all of
    // it.
    const QByteArray bytes = file.read(maxDefinitionSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maxDefinitionSize)
        return failed(100);
    QStringList lines = Windows1252::toUnicode(bytes).split(QLatin1Char('\n'));
    // A final line end starts no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (ioError)
        *ioError = 0;
    return lines;
}

// The key is given with its equals sign, because the comparison includes the line's own. Blanks
// are removed from the key but not from the line: the key "Units =" finds units="mV" and gives mV,
// but not a line with a blank before the sign. The first match decides.
QString ReadKeyValue(const QStringList &lines, const QString &key, const QString &defaultValue)
{
    const QString wanted = QString(key).remove(QLatin1Char(' '));
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0 || line.left(equals + 1).compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        QString value = line;
        value.remove(QLatin1Char('"')).remove(QLatin1Char('\''));
        // The sign is searched for again because removing quotes may have moved it.
        return value.mid(value.indexOf(QLatin1Char('=')) + 1);
    }
    return defaultValue;
}

// The first line that contains the key anywhere decides, even when its value is neither word;
// later lines are then not looked at. The value is compared without trimming, so a blank after the
// equals sign leads to the default.
bool ReadYesNoKey(const QStringList &lines, const QString &key, bool defaultValue)
{
    for (const QString &line : lines) {
        if (!line.contains(key, Qt::CaseInsensitive))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString value = equals < 0 ? QString() : line.mid(equals + 1);
        if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        return defaultValue;
    }
    return defaultValue;
}

// KZS and KZU files are opened, as their first line tells a calculation from a sensor; the other
// kinds are known by name alone. An empty result means the file has no known header section.
QString HeaderSectionOf(const QString &fileName)
{
    const QString name = namePart(fileName);
    const QString extension = upperExtensionOfNamePart(name);
    if (extension == QLatin1String("KZS") || extension == QLatin1String("KZU")) {
        return firstLineOf(DataFilePath(name))
                    .compare(QLatin1String("[CalcFile]"), Qt::CaseInsensitive)
                == 0
            ? QStringLiteral("CalcFile")
            : QStringLiteral("SensorFile");
    }
    if (extension == QLatin1String("OUT"))
        return QStringLiteral("OutputFile");
    if (extension == QLatin1String("MUX"))
        return QStringLiteral("MuxFile");
    if (name.compare(QLatin1String("default.plt"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("SensorFile");
    if (name.compare(QLatin1String("table.plt"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("OutputFile");
    return {};
}

// When the file or its section is absent, 0 is returned and enabled is left as it was, so the
// caller must give it a value beforehand. A negative stored count is raised to 0.
int ReadRepsSettings(const QString &fileName, bool &enabled)
{
    const QString path = DataFilePath(fileName);
    const QString section = HeaderSectionOf(fileName);
    if (!QFileInfo(path).isFile() || section.isEmpty())
        return 0;
    const TIniFile file(path);
    if (!file.sectionExists(section))
        return 0;
    enabled = file.readBool(section, QStringLiteral("UserRepsEnabled"), true);
    return std::max(0, file.readInteger(section, QStringLiteral("Reps"), 0));
}

bool IsExclusiveFile(const QString &fileName)
{
    const QString extension = upperExtensionOfNamePart(fileName);
    QString section;
    if (extension == QLatin1String("KZS"))
        section = QStringLiteral("SensorFile");
    else if (extension == QLatin1String("OUT"))
        section = QStringLiteral("OutputFile");
    const QString path = DataFilePath(fileName);
    // The order matters: the settings file is read only once a section is known and the file
    // exists. A KZU file has no section here and is therefore not exclusive.
    return !section.isEmpty() && QFileInfo(path).isFile()
        && TIniFile(path)
               .readString(section, QStringLiteral("Exclusive"))
               .compare(QLatin1String("true"), Qt::CaseInsensitive)
        == 0;
}

QString FindOutputFile(const QString &shortName)
{
    const QString wanted = shortName.trimmed();
    const QDir folder(TKzSession::Instance().ProgramFolder());
    // Sorting by name makes the choice repeatable when two files carry the same short name: the
    // first in the order wins.
    const QStringList files = folder.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : files) {
        if (upperExtensionOfNamePart(name) != QLatin1String("OUT"))
            continue;
        const QString candidate
            = TIniFile(folder.filePath(name))
                  .readString(QStringLiteral("OutputFile"), QStringLiteral("ShortName"));
        if (candidate.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

bool IsQL1Series(const QString &modelName)
{
    return modelName.compare(QLatin1String("QL1 Series"), Qt::CaseInsensitive) == 0;
}

bool IsQL95Family(const QString &modelName)
{
    return modelName.compare(QLatin1String("QL95"), Qt::CaseInsensitive) == 0
        || modelName.compare(QLatin1String("QL95X"), Qt::CaseInsensitive) == 0;
}

bool SameCardModel(const QString &first, const QString &second)
{
    if (first.compare(second, Qt::CaseInsensitive) == 0)
        return true;
    // The pair is built in the order of the arguments, so the table lists each pair both ways
    // round. Upper case is needed because the comparison below is exact.
    const QString pair = first.toUpper() + QLatin1Char('/') + second.toUpper();
    for (const char *interchangeable :
        {"QL7423/QL7428", "QL7428/QL7423", "QL8463/QL8462", "QL8462/QL8463"}) {
        if (pair == QLatin1String(interchangeable))
            return true;
    }
    return false;
}

// Slots are looked up only on a QL95 family datalogger; for another one, or none, the text is
// empty.
QString CardModelOfSlot(int slot)
{
    const TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    return datalogger && IsQL95Family(datalogger->Name) ? datalogger->GetCardModel(slot)
                                                        : QString();
}

bool HasCard(const QString &cardModel)
{
    const TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    if (!datalogger)
        return false;
    for (const QString &card : datalogger->Cards) {
        // A card entry is itself comma-separated, with the model as its first field.
        if (card.section(QLatin1Char(','), 0, 0).compare(cardModel, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Commas join needs and bars separate alternatives: "A|B,C" requires A or B, and also C. Empty
// parts are skipped, so an empty list is satisfied even without a datalogger.
bool HasNeededCards(const QString &list)
{
    for (const QString &item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList alternatives = item.split(QLatin1Char('|'));
        if (std::none_of(alternatives.begin(), alternatives.end(), HasCard))
            return false;
    }
    return true;
}

// Numbers multiplexers that share a model name, in list order: models A, B, A get 1, 0, 2.
// Everything is reset first, so it can be called again after each change to the list; with fewer
// than two devices the zeros stand.
void NumberMultiplexerInstances(TDatalogger &datalogger)
{
    for (const auto &sensor : datalogger.Sensors) {
        if (sensor->MuxToLogger)
            sensor->InstanceNumber = 0;
    }
    auto &devices = datalogger.Multiplexers;
    for (const auto &device : devices)
        device->InstanceNumber = 0;
    if (devices.size() < 2)
        return;
    const auto number = [](TMultiplexer &device, int value) {
        device.InstanceNumber = value;
        if (device.MuxToLoggerWiring)
            device.MuxToLoggerWiring->InstanceNumber = value;
    };
    for (auto first = devices.begin(); first != devices.end(); ++first) {
        // A device that already has a number was counted as a repeat of an earlier one and must
        // not start a count of its own.
        if ((*first)->InstanceNumber != 0)
            continue;
        number(**first, 1);
        int counter = 2;
        for (auto later = std::next(first); later != devices.end(); ++later) {
            if ((*later)->InstanceNumber == 0
                && (*later)->Name.compare((*first)->Name, Qt::CaseInsensitive) == 0)
                number(**later, counter++);
        }
        // A model met once goes unnumbered; its wiring sensor keeps its 1.
        if (counter == 2)
            (*first)->InstanceNumber = 0;
    }
}

// Rebuilds the list in order of device, sensor and output. The pointers in it do not own the
// outputs, so the list must be collected again once any of those has been freed.
void CollectTableOutputs(int tableNumber)
{
    TKzSession &session = TKzSession::Instance();
    if (!session.CurrentProgram)
        return;
    std::vector<TOutput *> &list = session.CurrentProgram->OutputList;
    list.clear();
    for (const TDevice *device : Kzmain::DevicesOfOpenProgram()) {
        for (const auto &sensor : device->Sensors) {
            for (const auto &output : sensor->Outputs) {
                if (output->TableNumber == tableNumber)
                    list.push_back(output.get());
            }
        }
    }
}

void SortTableOutputs()
{
    if (TProgram *program = TKzSession::Instance().CurrentProgram) {
        // A stable sort keeps outputs with equal OutputID in the order they were collected.
        std::stable_sort(program->OutputList.begin(), program->OutputList.end(),
            [](const TOutput *a, const TOutput *b) { return a->OutputID < b->OutputID; });
    }
}

void ReadIntegrationSettings(const QString &section, QString &integration, QString &supports)
{
    TIniFile &file = TKzSession::Instance().IniFile();
    integration = file.readString(section, QStringLiteral("Integration")).left(maxTextLength);
    supports = file.readString(section, QStringLiteral("Supports")).left(maxTextLength);
}

void WriteIntegrationSettings(
    const QString &section, const QString &integration, const QString &supports)
{
    TIniFile &file = TKzSession::Instance().IniFile();
    // An empty choice clears the stored one, which reads back as no choice.
    const auto store = [&file, &section](const QString &key, const QString &value) {
        if (value.isEmpty())
            file.deleteKey(section, key);
        else
            file.writeString(section, key, value);
    };
    store(QStringLiteral("Integration"), integration);
    store(QStringLiteral("Supports"), supports);
}

} // namespace Kzmisc
