/*
 * Gives scripts a message box, a beep, temporary files and INI profiles, together with the
 * constants those calls take. Routines() pairs each script declaration with a lambda that reads
 * the parameters by position and hands them to the platform or to the static profile methods. Each
 * profile call builds its own TIniFile through profileFile, so nothing is carried from one call to
 * the next here. Texts over a limit are cut silently, not refused.
 */
#include "interp/lib/WinSDKLibrary.h"

#include "interp/lib/PlugInSupport.h"
#include "interp/lib/dialogs/UserInterface.h"
#include "interp/lib/files/HostPath.h"
#include "interp/tables/TypeIds.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryFile>

namespace interp {

namespace {

// The longest texts the system's buffers take.
constexpr size_t maxBoxText = 80;
constexpr size_t maxProfileName = 79;
constexpr size_t maxProfileValue = 254;
// Shorter than the limit for writing: of a 254-character value a script wrote, at most the first
// 249 come back.
constexpr size_t maxProfileAnswer = 249;

// Cuts before converting, so the length counts characters of the script's text and not of the
// QString.
QString cut(std::string_view text, size_t length)
{
    return HostText(text.substr(0, std::min(text.size(), length)));
}

// A script name and its value. The array an entry stands in decides the type it is registered
// with.
struct TConstant
{
    const char *name;
    int value;
};

// In the order they are registered; the WORD ones first.
constexpr TConstant wordConstants[] = {{"mb_ok", 0}, {"mb_abortRetryIgnore", 2},
    {"mb_iconAsterisk", 64}, {"mb_iconExclamation", 48}, {"mb_iconHand", 16},
    {"mb_iconInformation", 64}, {"mb_iconQuestion", 32}, {"mb_iconStop", 16}, {"mb_okCancel", 1},
    {"mb_retryCancel", 5}, {"mb_yesNo", 4}, {"mb_yesNoCancel", 3}, {"help_context", 1},
    {"help_quit", 2}, {"help_index", 3}, {"help_helpOnHelp", 4}, {"help_setIndex", 5},
    {"help_key", 257}, {"help_multikey", 513}, {"help_contents", 3}, {"help_setContents", 5},
    {"help_contextPopup", 8}, {"help_forceFile", 9}, {"help_command", 258},
    {"help_partialKey", 261}, {"help_setWinPos", 515}};
// Registered as INTEGER, the result type messageBox declares, so that a script can compare its
// answer with these names.
constexpr TConstant integerConstants[] = {{"IDABORT", TMessageBox::IDABORT},
    {"IDCANCEL", TMessageBox::IDCANCEL}, {"IDIGNORE", TMessageBox::IDIGNORE},
    {"IDOK", TMessageBox::IDOK}, {"IDNO", TMessageBox::IDNO}, {"IDRETRY", TMessageBox::IDRETRY},
    {"IDYES", TMessageBox::IDYES}};

// The profile file a script names; none for an empty name.
std::optional<TIniFile> profileFile(std::string_view fileName)
{
    // The limit applies to the name as the script wrote it; the path that HostPath makes of it may
    // be longer.
    const QString path = HostPath(fileName.substr(0, std::min(fileName.size(), maxProfileName)));
    if (path.isEmpty())
        return std::nullopt;
    // Builds the TIniFile inside the optional, so that it need not be copied or moved.
    return std::optional<TIniFile>(std::in_place, path);
}

// A new empty file in the temporary folder that stays after the run, as its name says.
std::string createTempFile()
{
    // QTemporaryFile replaces the XXXXXX with characters that make the name unique, and open()
    // creates the file.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/orvane-XXXXXX.tmp"));
    // Without this the destructor would delete the file on return, and the script would get the
    // name of a file that is gone.
    file.setAutoRemove(false);
    // An empty name is how the script learns that no file could be made.
    if (!file.open())
        return std::string();
    return ScriptText(file.fileName()).substr(0, 255);
}

} // namespace

void TWinSDKLibrary::RegisterConstants()
{
    for (const TConstant &constant : wordConstants)
        ScriptEngine->RegisterConstant(constant.name, ty::Word, constant.value);
    for (const TConstant &constant : integerConstants)
        ScriptEngine->RegisterConstant(constant.name, ty::Integer, constant.value);
}

void TWinSDKLibrary::RegisterProcs()
{
    // Hands over the function itself, not the list it returns.
    m_routines.Register(*ScriptEngine, Routines);
}

int32_t TWinSDKLibrary::GetProfileInt(
    std::string_view section, std::string_view key, int32_t defaultValue, std::string_view fileName)
{
    const std::optional<TIniFile> file = profileFile(fileName);
    if (!file)
        return defaultValue;
    return file->readInteger(cut(section, maxProfileName), cut(key, maxProfileName), defaultValue);
}

std::string TWinSDKLibrary::GetProfileString(std::string_view section, std::string_view key,
    std::string_view defaultValue, std::string_view fileName)
{
    // The default is cut even when no file is read, so one of more than 79 characters does not
    // come back whole.
    const QString fallback = cut(defaultValue, maxProfileName);
    const std::optional<TIniFile> file = profileFile(fileName);
    const QString value = file
        ? file->readString(cut(section, maxProfileName), cut(key, maxProfileName), fallback)
        : fallback;
    // Applied after the conversion back, so the limit counts what the script receives.
    return ScriptText(value).substr(0, maxProfileAnswer);
}

void TWinSDKLibrary::WriteProfileString(std::string_view section, std::string_view key,
    std::string_view value, std::string_view fileName)
{
    // The optional is both the test and the owner of the file: without a usable name the write is
    // skipped.
    if (std::optional<TIniFile> file = profileFile(fileName))
        file->writeString(
            cut(section, maxProfileName), cut(key, maxProfileName), cut(value, maxProfileValue));
}

THostRoutines TWinSDKLibrary::Routines()
{
    // Parameters count from 1 in the order of the declaration. The lambdas below capture this
    // helper by copy because they are used after Routines() has returned.
    const auto text
        = [](TProcParms &parms, int index) { return parms.GetParameter(index).GetAsString(); };
    // A change to a declaration's parameters needs the same change in the indexes and getters of
    // its lambda.
    return {
        {"function messageBox(textMsg : string; titleMsg : string; flags : word) : integer",
            [text](TProcParms &parms) {
                // Asked for before any window is touched.
                RequireUserInterface();
                // Flags are sums of the mb_ constants: mb_yesNo + mb_iconQuestion is 4 + 32 = 36.
                parms.Result().SetAsInteger(
                    TMessageBox::messageBox(ActiveWindow(), cut(text(parms, 1), maxBoxText),
                        cut(text(parms, 2), maxBoxText), parms.GetParameter(3).GetAsWord()));
            }},
        {"procedure beep",
            [](TProcParms &) {
                // Beeping needs a QApplication. With a plain QCoreApplication, or none, the cast
                // gives null and the procedure does nothing.
                if (qobject_cast<QApplication *>(QCoreApplication::instance()))
                    QApplication::beep();
            }},
        // There is no multimedia device here: every command fails, and a failed command
        // answers the empty text.
        {"function mciString(cmd : string) : string",
            [](TProcParms &parms) { parms.Result().SetAsString(std::string()); }},
        {"function createTempFile : string",
            [](TProcParms &parms) { parms.Result().SetAsString(createTempFile()); }},
        {"function getPrivateProfileInt(appName : string; keyName : string; default : integer; "
         "fileName : string) : integer",
            [text](TProcParms &parms) {
                parms.Result().SetAsInteger(GetProfileInt(text(parms, 1), text(parms, 2),
                    parms.GetParameter(3).GetAsInteger(), text(parms, 4)));
            }},
        {"function GetPrivateProfileString(appName : string; keyName : string; default :  "
         "string; fileName : string) : string",
            [text](TProcParms &parms) {
                parms.Result().SetAsString(GetProfileString(
                    text(parms, 1), text(parms, 2), text(parms, 3), text(parms, 4)));
            }},
        {"procedure writePrivateProfileString(appName : string, keyName : string, str :  "
         "string, fileName : string)",
            [text](TProcParms &parms) {
                WriteProfileString(text(parms, 1), text(parms, 2), text(parms, 3), text(parms, 4));
            }},
    };
}

} // namespace interp
