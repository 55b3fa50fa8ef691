/*
 * Keeps the one running generator session: its settings, its script interpreter, the checks on
 * definition files, the drawing of ids and the window caption. ProgramSetup gathers folders,
 * version and routine table into a TSetup, from which the constructor builds the settings file and
 * interpreter before it publishes the session for Instance. Settings are read once at construction
 * and written back by WriteSettings, except the working folder, which SetWorkDir stores at once.
 * The definition file checks read header keys from the file on each call and answer with a number,
 * where 0 means accepted.
 */
#include "model/scriptapi/KzSession.h"

#include "model/devices/Datalogger.h"
#include "model/devices/DeviceModel.h"
#include "model/devices/Multiplexer.h"
#include "model/program/Program.h"

#include "controls/VmrAppInfo.h"
#include "messaging/core/VmrException.h"
#include "model/Kzmisc.h"
#include "model/scriptapi/KzPlugin.h"
#include "model/scriptapi/KzWindow.h"
#include "model/scriptapi/Kzscript.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// Not an owner: the constructor sets it as its last step and the destructor clears it.
TKzSession *instance = nullptr;

const QString mainSection = QStringLiteral("TMain");
const QString mruSection = QStringLiteral("Last4");
// Part of the folder lookups and of the INI file's name, so a change here makes the program look
// for its settings elsewhere.
const QString product = QStringLiteral("OrvaneKZWin");
// Older builds wrote settings files in Windows-1252 and kept a text with characters outside it as
// escaped UTF-8 behind this mark. Settings files now hold any text as it is; one that starts with
// the mark is still escaped, so that it reads back as itself.
const QString unicodeMark = QStringLiteral("utf8:");
// A definition file's comment block is short; a longer one is cut here.
constexpr int maxCommentLines = 10000;
// Counted in bytes. A longer line comes back in pieces, and each piece then counts as a line of
// its own.
constexpr qint64 maxLineLength = 4096;

// Only a text that itself begins with the mark is changed: "utf8:x" is stored as "utf8:utf8%3Ax".
// Without this, textOfStored would take the user's own prefix for the mark and drop it.
QString storedText(const QString &text)
{
    if (!text.startsWith(unicodeMark))
        return text;
    return unicodeMark + QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The inverse of storedText, which also reads the escaped entries of older settings files:
// "utf8:utf8%3Ax" gives "utf8:x", and a text without the mark comes back unchanged.
QString textOfStored(const QString &stored)
{
    if (!stored.startsWith(unicodeMark))
        return stored;
    return QString::fromUtf8(
        QByteArray::fromPercentEncoding(stored.mid(unicodeMark.size()).toLatin1()));
}

// The index is 0-based and the key 1-based: index 0 gives "N11", index 1 gives "N12".
QString mruKey(int index)
{
    return QStringLiteral("N1%1").arg(index + 1);
}

// Whether ",NAME," stands in ",LIST,", without regard to case.
bool listNames(const QString &list, const QString &name)
{
    // The added commas make only whole entries match: "AB" is not found in "ABC,D". Blanks are not
    // trimmed, so "D" is not found in "ABC, D" either.
    return (QLatin1Char(',') + list.toUpper() + QLatin1Char(','))
        .contains(QLatin1Char(',') + name.toUpper() + QLatin1Char(','));
}

// An empty text or a number too large for 64 bits does not count.
bool isWholeNumber(const QString &text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

// "3.2.1" gives "3"; a text without a dot comes back whole.
QString beforeFirstDot(const QString &text)
{
    return text.section(QLatin1Char('.'), 0, 0);
}

} // namespace

// Uses no session state, so it can run before a session exists. The constructor takes the result
// as plain values.
TKzSession::TSetup TKzSession::ProgramSetup(const QStringList &arguments)
{
    TVmrAppInfo info;
    info.setArguments(arguments);
    const QString version = info.getFileVersionShort();
    TSetup setup;
    setup.programFolder = Paths::programFolder();
    setup.userDataFolder = info.getWorkDir(product, version);
    setup.iniFileName = info.getIniDir(product, version) + product + QStringLiteral(".INI");
    setup.productVersion = info.ReadInfo(TVmrAppInfo::InfoProductVersion);
    setup.arguments = arguments;
    setup.scriptApi = kzPlugin::ScriptApiRoutines();
    return setup;
}

// The member initialisers for the settings file read m_setup, which therefore has to be declared
// before m_ini in the class.
TKzSession::TKzSession(TSetup setup)
    : m_setup(std::move(setup))
    , m_ini(std::make_unique<TIniFile>(m_setup.iniFileName))
    , m_random(QRandomGenerator::securelySeeded())
{
    // A constructor that throws runs no destructor, so the session that already exists stays
    // registered.
    if (instance)
        throw EVmrException(QStringLiteral("A generator session exists already"));
    m_setup.programFolder = Paths::withTrailingDelimiter(m_setup.programFolder);
    m_setup.userDataFolder = Paths::withTrailingDelimiter(m_setup.userDataFolder);
    for (const QString &argument : std::as_const(m_setup.arguments))
        m_debugMode = m_debugMode || IsDebugSwitch(argument);
    m_programFile = ProgramFileArgument(m_setup.arguments);
    m_interpreter = std::make_unique<TKzHyperTerp>(m_setup.scriptApi);
    // The text is kept before the handler runs, so that it is already recorded if the handler ends
    // the run by an exception.
    m_interpreter->Events.OnError = [this](const std::string &text) {
        m_lastScriptError = QString::fromStdString(text);
        Kzscript::ScriptErrorHandler(m_lastScriptError);
    };
    // IsVersionSupported compares against this value. A version text that is no number gives 0.
    m_versionValue = GetVersionNumber().toDouble();
    ReadSettings();
    // Last, because a throw in any step above would otherwise leave the pointer on a destroyed
    // object.
    instance = this;
}

TKzSession::~TKzSession()
{
    instance = nullptr;
}

bool TKzSession::LoggerSupportsTarbasic() const
{
    return CurrentDatalogger && CurrentDatalogger->SupportsTarbasic;
}

bool TKzSession::LoggerIsTableDriven() const
{
    return CurrentDatalogger && CurrentDatalogger->TableDriven;
}

// Array-based is what remains when a datalogger is neither of the other two kinds. Without a
// datalogger all three questions answer false.
bool TKzSession::LoggerIsArrayBased() const
{
    return CurrentDatalogger && !LoggerSupportsTarbasic() && !LoggerIsTableDriven();
}

// Built at the first request and kept for the rest of the session.
TDeviceModel &TKzSession::DeviceModels()
{
    if (!m_deviceModels)
        m_deviceModels = std::make_unique<TDeviceModel>(TDeviceModel::Dataloggers);
    return *m_deviceModels;
}

// Throws rather than returning null, so callers need no test but must not call it before the
// constructor has finished.
TKzSession &TKzSession::Instance()
{
    if (!instance)
        throw EVmrException(QStringLiteral("No generator session"));
    return *instance;
}

bool TKzSession::IsDebugSwitch(const QString &argument)
{
    QString name = argument;
    // "--" has to come before "-", or "--debug" would lose one dash and no longer match. One
    // prefix at most is removed, and "debug" without a prefix matches too.
    for (const char *prefix : {"--", "/", "-", "\\"}) {
        if (name.startsWith(QLatin1String(prefix))) {
            name.remove(0, qsizetype(qstrlen(prefix)));
            break;
        }
    }
    return name.compare(QLatin1String("debug"), Qt::CaseInsensitive) == 0;
}

// The first argument that is neither the debug switch nor a workdir option with a value. Any other
// switch would be taken for the file.
QString TKzSession::ProgramFileArgument(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (!IsDebugSwitch(argument)
            && getCommandLineOptionValue(QStringLiteral("workdir"), {argument}).isEmpty())
            return argument;
    }
    return {};
}

int TKzSession::ShowMessage(const QString &text, unsigned flags)
{
    const QString title = QString::fromLatin1(ApplicationTitle);
    if (m_window)
        return m_window->MessageBox(text, title, flags);
    return TMessageBox::messageBox(nullptr, text, title, flags);
}

// An empty folder changes nothing. The INI file gets the folder as given, while the member gets
// the trailing delimiter that ReadSettings would also add.
void TKzSession::SetWorkDir(const QString &folder)
{
    if (folder.isEmpty())
        return;
    m_ini->writeString(mainSection, QStringLiteral("WorkDir"), storedText(folder));
    m_workingDirectory = Paths::withTrailingDelimiter(folder);
}

void TKzSession::ReadSettings()
{
    const QString workDir = textOfStored(m_ini->readString(mainSection, QStringLiteral("WorkDir")));
    m_workingDirectory
        = Paths::withTrailingDelimiter(workDir.isEmpty() ? m_setup.userDataFolder : workDir);
    LastModel = textOfStored(m_ini->readString(mainSection, QStringLiteral("Logger")));
    // The present FontName serves as the default, so a missing key leaves it as it is.
    FontName = textOfStored(m_ini->readString(mainSection, QStringLiteral("Font Name"), FontName));
    SendProgramOnFinish
        = m_ini->readBool(mainSection, QStringLiteral("send_program_on_finish"), true);
    AllowSensorEditing
        = m_ini->readBool(mainSection, QStringLiteral("allow_sensor_editing"), false);
    // Runs from the oldest entry to the newest because AddToMru puts each file in front: stored A,
    // B, C are added as C, B, A and end up as A, B, C.
    for (int index = maxMruEntries - 1; index >= 0; --index) {
        const QString file = textOfStored(m_ini->readString(mruSection, mruKey(index)));
        if (!file.isEmpty())
            AddToMru(file);
    }
}

void TKzSession::AddToMru(const QString &file)
{
    // Removing the file first moves a known one to the front instead of listing it twice. The
    // comparison is case-sensitive.
    m_mru.removeAll(file);
    m_mru.prepend(file);
    while (m_mru.size() > maxMruEntries)
        m_mru.removeLast();
}

// Stops at the first write that fails and returns false; what was written before it stays written.
bool TKzSession::WriteSettings()
{
    bool written = m_ini->writeString(mainSection, QStringLiteral("Logger"), storedText(LastModel))
        && m_ini->writeString(mainSection, QStringLiteral("Font Name"), storedText(FontName))
        && m_ini->writeBool(
            mainSection, QStringLiteral("send_program_on_finish"), SendProgramOnFinish)
        && m_ini->writeBool(
            mainSection, QStringLiteral("allow_sensor_editing"), AllowSensorEditing);
    for (int index = 0; written && index < maxMruEntries; ++index) {
        // Keys past the end of the list are deleted, or entries from an earlier, longer list would
        // return at the next start.
        written = index < m_mru.size()
            ? m_ini->writeString(mruSection, mruKey(index), storedText(m_mru[index]))
            : m_ini->deleteKey(mruSection, mruKey(index));
    }
    return written;
}

QString TKzSession::GetProductVersion() const
{
    return m_setup.productVersion.trimmed();
}

QString TKzSession::GetVersionNumber() const
{
    return Kzmisc::ExtractVersionNumber(GetProductVersion());
}

// Compares as decimal numbers, so "4.10" counts as 4.1 and lies below 4.9. An empty or non-numeric
// version is not supported, which makes the version key compulsory in definition files.
bool TKzSession::IsVersionSupported(const QString &version) const
{
    bool ok = false;
    const double value = version.trimmed().toDouble(&ok);
    return ok && value <= m_versionValue;
}

// Returns 0 when the device may use the file, 17 when there is no such file, 15 when its version
// is not supported and 14 when its list leaves the device out. The first failing check decides.
int TKzSession::ValidateDefinitionFile(
    const QString &deviceName, bool isMultiplexer, const QString &fileName) const
{
    const QString path = Kzmisc::DataFilePath(fileName);
    if (!QFileInfo(path).isFile())
        return 17;
    const QString section = Kzmisc::HeaderSectionOf(fileName);
    const TIniFile file(path);
    if (!IsVersionSupported(file.readString(section, QStringLiteral("BriskletVersion"))))
        return 15;
    const QString allowed = file.readString(
        section, isMultiplexer ? QStringLiteral("Device") : QStringLiteral("DataLoggers"));
    // A missing or empty list admits every device.
    return allowed.isEmpty() || listNames(allowed, deviceName) ? 0 : 14;
}

int TKzSession::ValidateDefinitionFile(const TDevice &device, const QString &fileName) const
{
    return ValidateDefinitionFile(
        device.Name, dynamic_cast<const TMultiplexer *>(&device) != nullptr, fileName);
}

// Decides whether a file is offered in the selection tree: 0 and its tree name, or -1 and an empty
// name. The kind picks the extra tests below, while version, datalogger and Supports are tested
// for every kind.
int TKzSession::FilterDefinitionFile(const QString &dataloggerName, const QString &deviceName,
    const QString &fileName, int kind, const QString &deviceFileName, QString &treeName) const
{
    treeName.clear();
    const QString path = Kzmisc::DataFilePath(fileName);
    if (!QFileInfo(path).isFile())
        return -1;
    const QString section = Kzmisc::HeaderSectionOf(fileName);
    const TIniFile file(path);
    const auto key
        = [&](const char *name) { return file.readString(section, QLatin1String(name)); };
    if (!IsVersionSupported(key("BriskletVersion")))
        return -1;
    const QString dataloggers = key("DataLoggers");
    if (!dataloggers.isEmpty() && !listNames(dataloggers, dataloggerName))
        return -1;
    const QString supports = key("Supports");
    if (!SupportsChoice.isEmpty() && !supports.isEmpty()
        && !supports.split(QLatin1Char(',')).contains(SupportsChoice, Qt::CaseInsensitive))
        return -1;
    if (kind == 1 && key("MuxOnly").compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        return -1;
    // Unlike the DataLoggers test above, a missing Device list does not admit a named device here.
    if (kind == 2 && !listNames(key("Device"), deviceName))
        return -1;
    // Both names are resolved to absolute paths first, so different spellings of the same relative
    // location can still match.
    if (kind == 3
        && QFileInfo(Kzmisc::DataFilePath(key("MuxFile")))
                .absoluteFilePath()
                .compare(QFileInfo(Kzmisc::DataFilePath(deviceFileName)).absoluteFilePath(),
                    Qt::CaseInsensitive)
            != 0)
        return -1;
    if (kind == 1 && Kzmisc::IsQL95Family(dataloggerName)
        && !Kzmisc::HasNeededCards(key("CardsNeeded")))
        return -1;
    const QString longName = key("LongName");
    if (section == QLatin1String("SensorFile"))
        treeName = QStringLiteral("Sensors\\") + longName;
    else if (section == QLatin1String("CalcFile"))
        treeName = QStringLiteral("Calculations & Control\\") + longName;
    else
        treeName = longName;
    return 0;
}

// The header section decides which key holds the version; a file with any other section has an
// empty version.
QString TKzSession::FileVersionOf(const QString &fileName) const
{
    const QString section = Kzmisc::HeaderSectionOf(fileName);
    QString key;
    if (section == QLatin1String("SensorFile") || section == QLatin1String("CalcFile"))
        key = QStringLiteral("SensorFileVersion");
    else if (section == QLatin1String("OutputFile"))
        key = QStringLiteral("OutputFileVersion");
    return key.isEmpty() ? QString()
                         : TIniFile(Kzmisc::DataFilePath(fileName)).readString(section, key);
}

// Returns 0 for a match and 16 for a difference. With whole-number major parts only those count:
// "3.2" matches "3.9" but not "4.0". Otherwise the full texts must be equal, so "A.1" and "A.2"
// differ.
int TKzSession::CompareVersions(const QString &recordedVersion, const QString &fileVersion)
{
    // A program that recorded no version is accepted against any file version.
    if (recordedVersion.isEmpty() && !fileVersion.isEmpty())
        return 0;
    const QString recordedMajor = beforeFirstDot(recordedVersion);
    const QString fileMajor = beforeFirstDot(fileVersion);
    const bool same = isWholeNumber(recordedMajor) && isWholeNumber(fileMajor)
        ? recordedMajor.toLongLong() == fileMajor.toLongLong()
        : recordedVersion == fileVersion;
    return same ? 0 : 16;
}

int TKzSession::CompareFileVersion(
    const QString &fileName, const QString &recordedVersion, QString &fileVersion) const
{
    fileVersion = FileVersionOf(fileName);
    return CompareVersions(recordedVersion, fileVersion);
}

// Returns the lines between COMMENTS and ENDCOMMENTS, without the markers. The list is empty when
// the file cannot be opened or has no such block; a block without an end marker runs to the end of
// the file or the line limit.
QStringList TKzSession::ReadFileComments(const QString &fileName) const
{
    QStringList comments;
    QFile file(Kzmisc::DataFilePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return comments;
    bool inside = false;
    while (!file.atEnd() && comments.size() < maxCommentLines) {
        QString line = Windows1252::toUnicode(file.readLine(maxLineLength));
        // The file is opened in binary mode, so a line can still carry both "\r" and "\n".
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Only the marker test uses the trimmed text; the comment keeps its indentation.
        const QString upper = line.trimmed().toUpper();
        if (inside && upper == QLatin1String("ENDCOMMENTS"))
            break;
        if (inside)
            comments.append(line);
        else
            inside = upper == QLatin1String("COMMENTS");
    }
    return comments;
}

quint16 TKzSession::NewUniqueID(int kind)
{
    return DrawUniqueID(m_random, kind, UsedIds(kind));
}

// Kind 0 must differ from the datalogger and its multiplexers, kind 1 from the multiplexers, and
// kind 2 from the jumper ids on the datalogger's terminals. Any other kind, or no datalogger,
// gives an empty list.
QList<quint16> TKzSession::UsedIds(int kind) const
{
    QList<quint16> used;
    if (!CurrentDatalogger)
        return used;
    if (kind == 0)
        used.append(CurrentDatalogger->DeviceID);
    if (kind == 0 || kind == 1) {
        for (const auto &device : CurrentDatalogger->Multiplexers)
            used.append(device->DeviceID);
    }
    if (kind == 2) {
        for (const TConnector &terminal : CurrentDatalogger->Connectors) {
            for (const TConnectorAttribute &use : terminal.ConnectorAttributes) {
                // The range test comes before the narrowing cast, which would otherwise wrap 65537
                // to 1 and block an unrelated id.
                if (use.JumperID > 0 && use.JumperID <= 65534)
                    used.append(quint16(use.JumperID));
            }
        }
    }
    return used;
}

quint16 TKzSession::DrawUniqueID(
    QRandomGenerator &generator, int kind, const QList<quint16> &usedIds)
{
    // Jumper ids start at 1, since UsedIds does not count a jumper id of 0 as taken.
    const quint32 lowest = kind == 2 ? 1 : 0;
    constexpr quint32 highest = 65534;
    QList<bool> used(qsizetype(highest + 1), false);
    for (const quint16 id : usedIds) {
        // The table ends at 65534, so an id of 65535 has no entry and must be skipped.
        if (id <= highest)
            used[id] = true;
    }
    // Counted from the table rather than from the size of usedIds, where duplicates and ids out of
    // range would distort the result. The draw below would never end without a free id.
    qsizetype free = 0;
    for (quint32 id = lowest; id <= highest; ++id)
        free += used[id] ? 0 : 1;
    if (free == 0)
        throw EVmrException(QStringLiteral("No free id left"));
    for (;;) {
        // The upper bound of bounded is exclusive, hence the + 1 that lets 65534 be drawn.
        const quint32 id = generator.bounded(lowest, highest + 1);
        if (!used[id])
            return quint16(id);
    }
}

QString TKzSession::DeviceSubtitle(const TDevice *device) const
{
    if (!device || !CurrentDatalogger)
        return {};
    if (dynamic_cast<const TMultiplexer *>(device))
        return CurrentDatalogger->DisplayName + QLatin1Char('\\') + device->Name;
    return CurrentDatalogger->DisplayName;
}

// Builds title, subtitle, path and scan interval in that order and cuts the end, so a very long
// path pushes the scan interval out.
QString TKzSession::CaptionText(const QString &subtitle) const
{
    // Each part of the caption keeps to the length the window title always had.
    constexpr int maxTextLength = 255;
    QString caption = QString::fromLatin1(ApplicationTitle);
    // Below this point the program and the datalogger are used without a null test, so
    // IsProgramOpen may hold only when both are set.
    if (!IsProgramOpen())
        return caption;
    // A blank stands between the title and the path when there is no subtitle to part them.
    caption += subtitle.isEmpty() ? QStringLiteral(" ")
                                  : QStringLiteral(" (%1) ").arg(subtitle.left(maxTextLength));
    caption = (caption + CurrentProgram->Filename).left(maxTextLength);
    // ScanUnits is a comma-separated list and the index is 0-based: "a,b" with index 1 gives "b",
    // and an index past the end gives an empty text.
    const QString units = CurrentDatalogger->ScanUnits.section(
        QLatin1Char(','), CurrentDatalogger->ScanUnitsIndex, CurrentDatalogger->ScanUnitsIndex);
    // Four decimals are shown: a rate of 10 reads "10.0000", followed by a blank and the unit.
    return (caption + QStringLiteral("          Scan Interval = ")
        + QString::asprintf("%6.4f ", CurrentDatalogger->ScanRate) + units)
        .left(maxTextLength);
}
