#pragma once
// The state of the generator that the model reads: its folders and settings file, the open
// program, the interpreter, the user's options and the services that need no window. The main
// window owns the one session and lends it a TKzWindow for what the model asks of the screen; the
// model reaches the session through Instance().
#include "model/generate/KeyWords.h"
#include "model/scriptapi/KzHyperTerp.h"
#include "model/scriptapi/ScriptApiState.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <deque>
#include <memory>

class TDatalogger;
class TDevice;
class TDeviceModel;
class TIniFile;
class TKzInLocCollection;
class TKzSensorEditor;
class TKzWindow;
class TOutput;
class TProgram;

class TKzSession
{
public:
    struct TSetup
    {
        // The executable's folder: definition files and their pictures.
        QString programFolder;
        // The generator's work folder: user sensors, pictures, login file.
        QString userDataFolder;
        QString iniFileName;
        // The "ProductVersion" of the program.
        QString productVersion;
        QStringList arguments;
        // The script API's routines.
        std::vector<TKzHyperTerp::TRoutine> scriptApi;
    };

    // The setup of the running program: its own version, folders and arguments. The folders are
    // named "OrvaneKZWin" whatever the executable's file is called.
    static TSetup ProgramSetup(const QStringList &arguments);

    // One session at a time; it reads the settings file.
    explicit TKzSession(TSetup setup);
    ~TKzSession();
    TKzSession(const TKzSession &) = delete;
    TKzSession &operator=(const TKzSession &) = delete;

    static TKzSession &Instance();

    static constexpr const char *ApplicationTitle = "Brisklet for Orvane";
    static constexpr int maxMruEntries = 4;

    // Command line: "debug" after one leading "--", "/", "-" or "\" switches debug mode on; the
    // program file is the first argument that is neither that switch nor the option "workdir".
    static bool IsDebugSwitch(const QString &argument);
    static QString ProgramFileArgument(const QStringList &arguments);

    void SetWindow(TKzWindow *window) { m_window = window; }
    TKzWindow *Window() const { return m_window; }
    // A message box through the window, titled with the application title.
    int ShowMessage(const QString &text, unsigned flags);

    // Folders, each with a trailing '/'.
    QString ProgramFolder() const { return m_setup.programFolder; }
    QString UserDataFolder() const { return m_setup.userDataFolder; }
    QString WorkingDirectory() const { return m_workingDirectory; }
    // Stores the folder in the settings file as well; an empty folder is ignored.
    void SetWorkDir(const QString &folder);
    QString GetIniFileName() const { return m_setup.iniFileName; }
    TIniFile &IniFile() { return *m_ini; }

    // Options kept in the settings file.
    QString LastModel;
    QString FontName = QStringLiteral("Verdana");
    bool SendProgramOnFinish = true;
    bool AllowSensorEditing = false;
    // Program files used last, most recent first.
    const QStringList &MruList() const { return m_mru; }
    void AddToMru(const QString &file);
    // False when the settings file could not be written.
    bool WriteSettings();

    // The current model's chosen "Integration" and "Supports" menu entries (captions without
    // "&"), and their keys.
    QString IntegrationChoice;
    QString SupportsChoice;
    QString IntegrationKey;
    QString SupportsKey;

    bool DebugMode() const { return m_debugMode; }
    QString ProgramFile() const { return m_programFile; }

    // The open program: a program is open while both are set.
    TDatalogger *CurrentDatalogger = nullptr;
    TProgram *CurrentProgram = nullptr;
    bool IsProgramOpen() const { return CurrentDatalogger && CurrentProgram; }
    // The attached device whose scripts the code generator runs; none at any other time. Not
    // the interpreter's device, which is the one requests are made on.
    TDevice *CurrentDevice = nullptr;
    // The open program's input locations; its program object owns them.
    TKzInLocCollection *InLocs = nullptr;
    // An older program file is being imported: results keep the locations they name.
    bool ImportingOldProgram = false;
    // The current datalogger's language; all false without a datalogger.
    bool LoggerSupportsTarbasic() const;
    bool LoggerIsTableDriven() const;
    bool LoggerIsArrayBased() const;
    // Definition files a generation step did not find.
    QStringList MissingFiles;
    TKeyWords KeyWords;
    // Partial connections may bridge channels, except while a script asks for one that may not.
    bool Bridging = true;
    // Set while an attached device reads its definition after being wired: its terminal indexes
    // then take no connector offset.
    bool DefinitionLoading = false;

    // The status and messages of the script run under way.
    TScriptApiState ScriptApi;
    // The slots of the star-4 table of array-based programs that sensors took.
    std::array<bool, 100> Star4Slots {};
    // The sensor editor while it shows a sensor; none at any other time.
    TKzSensorEditor *SensorEditor = nullptr;
    // The default outputs that the run of an added sensor or output queued; none outside such an
    // addition.
    std::deque<std::unique_ptr<TOutput>> *OutputQueue = nullptr;
    // A script that runs longer is stopped and fails.
    std::chrono::milliseconds ScriptTimeLimit {10000};
    // While the generator waits for the precompiler; the user may stop one that runs longer than
    // the limit.
    bool PrecompilerRunning = false;
    std::chrono::milliseconds PrecompilerTimeLimit {60000};

    TKzHyperTerp &Interpreter() { return *m_interpreter; }
    // The datalogger models beside the program; its current one is the open program's. Read the
    // first time it is asked for.
    TDeviceModel &DeviceModels();
    // The first error of the last compile or run.
    QString LastScriptError() const { return m_lastScriptError; }

    // Versions.
    QString GetProductVersion() const;
    QString GetVersionNumber() const;
    double GetVersionValue() const { return m_versionValue; }
    bool IsVersionSupported(const QString &version) const;

    // Definition files. 0 when the file may be used with the device, 17 when it does not exist,
    // 15 for a newer generator version, 14 when the file does not name the device.
    int ValidateDefinitionFile(
        const QString &deviceName, bool isMultiplexer, const QString &fileName) const;
    int ValidateDefinitionFile(const TDevice &device, const QString &fileName) const;
    // 0 with the file's tree name when the sensor lists may show the file, else -1. Kinds: 1 a
    // sensor on the datalogger, 2 a sensor on a device, 3 the device's own sensor files.
    int FilterDefinitionFile(const QString &dataloggerName, const QString &deviceName,
        const QString &fileName, int kind, const QString &deviceFileName, QString &treeName) const;
    // 16 when the file's own version differs from the one recorded in the program, else 0.
    int CompareFileVersion(
        const QString &fileName, const QString &recordedVersion, QString &fileVersion) const;
    // The two steps of the comparison: the version the file states (empty for a file without
    // one), and 16 when it differs from the recorded one, else 0.
    QString FileVersionOf(const QString &fileName) const;
    static int CompareVersions(const QString &recordedVersion, const QString &fileVersion);
    // The lines between "COMMENTS" and "ENDCOMMENTS" of the definition file.
    QStringList ReadFileComments(const QString &fileName) const;

    // An id no device (kind 0: the datalogger and its devices), attached device (1) or jumper on
    // the datalogger's terminals (2) uses yet.
    quint16 NewUniqueID(int kind);
    // The ids of that kind in use.
    QList<quint16> UsedIds(int kind) const;
    // From the generator, avoiding the used ids: 1 to 65534 for kind 2, else 0 to 65534.
    static quint16 DrawUniqueID(
        QRandomGenerator &generator, int kind, const QList<quint16> &usedIds);

    // The window's caption: without a program the application title alone; the subtitle joins
    // it with the program.
    QString CaptionText(const QString &subtitle) const;
    // The caption's subtitle for a device: the datalogger's display name, for an attached device
    // with "\" and the device's name; empty without a device or datalogger.
    QString DeviceSubtitle(const TDevice *device) const;

private:
    void ReadSettings();

    TSetup m_setup;
    std::unique_ptr<TIniFile> m_ini;
    std::unique_ptr<TKzHyperTerp> m_interpreter;
    std::unique_ptr<TDeviceModel> m_deviceModels;
    TKzWindow *m_window = nullptr;
    QString m_workingDirectory;
    QStringList m_mru;
    bool m_debugMode = false;
    QString m_programFile;
    double m_versionValue = 0;
    QString m_lastScriptError;
    QRandomGenerator m_random;
};
