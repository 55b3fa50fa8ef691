#pragma once
// The program generator's main window: a wizard shell with the step panel on the left, one page
// at a time in the client panel, the bottom bar with Help, Previous, Next and Finish, the menus
// with the recently used programs, and the status bar. It owns the session
// (model/scriptapi/KzSession.h) and answers what the model asks of the screen. Started by the main
// application with "ToolbarPort" set, it registers there as "KZWin" and obeys hide, show, restore
// and close.
#include "controls/VmrForm.h"
#include "generator-ui/sensors/QL95Config.h"
#include "model/program/ProgramSaver.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/KzWindow.h"

#include <QList>
#include <QMargins>
#include <QSize>
#include <memory>

class QAction;
class QEventLoop;
class QLabel;
class TDatalogger;
class TDevice;
class TDeviceChoices;
class TDLDForm;
class TFormWiring;
class TDynamicMenuArbitrator;
class TFormOptions;
class Tfonts;
class TMathScreen;
class TScanRateDialog;
class THome;
class TNoOpen;
class TPSQL3;
class TPSQL7;
class TDataloggerID;
class TPowerUpdlg;
class TProgram;
class TProgramFileWriter;
class TVersionConflict;
class TGenericInputs;
class TSensorsScreen;
class TOutputScreen;
class QMenu;
class QMenuBar;
class QStackedWidget;
class QStatusBar;
class QTableWidget;
class TStepPanel;
class TVmrSocketIPCClient;
class TWizardBar;

class TMain : public TVmrForm, public TKzWindow
{
    Q_OBJECT
public:
    enum Page { HomePage, SensorsPage, OutputsPage, ResultsPage, DiagramPage, TextPage, MathPage };
    // The least size of the window with its frame, as an 800 by 600 screen shows it whole.
    static constexpr int minimumWidth = 800;
    static constexpr int minimumHeight = 600;
    // The window manager draws the frame only once the window shows: this leaves room for a
    // usual title bar and bottom edge (side edges of a pixel or two may go past a screen that
    // is just as wide as the window).
    static constexpr QMargins usualFrame {0, 30, 0, 8};
    // The least size of the inside: the least size less a usual frame.
    static QSize MinimumInside() { return QSize(minimumWidth, minimumHeight).shrunkBy(usualFrame); }

    explicit TMain(TKzSession::TSetup setup, QWidget *parent = nullptr);
    ~TMain() override;

    TKzSession &Session() { return *m_session; }
    TVmrSocketIPCClient *IPCClient() const { return VmrSocketIPCClient; }

    // Shows the subtitle in the caption, and keeps it there when the caption is refreshed.
    void UpdateCaption(const QString &subtitle);
    // The caption with the program's file and scan interval of now, under the same subtitle.
    void RefreshCaption();
    // The device's names as the caption's subtitle (model/scriptapi/KzSession.h).
    void ShowDeviceCaption(const TDevice *device);
    void UpdateMenus();

    // The name of a program that was never saved under a name of its own.
    static constexpr const char *untitledName = "untitled.kzw";
    static bool IsUntitled(const QString &fileName);

    // Pages and steps. The history is what Previous walks back through.
    void ShowPage(int page);
    // The history becomes the steps that lead to the page.
    void GoToPage(int page);
    static int NextStep(int page);
    int CurrentPage() const { return m_currentPage; }
    const QList<int> &PageHistory() const { return m_history; }
    bool CanLeavePage();
    // Save, Save As and Finish: the page may be left and no calculation writes over a
    // measurement; false after the refusal was shown.
    bool CanSaveProgram();
    // The measurement names of the sensors page's grid: false, with the first fault shown at its
    // cell, when one may not stand. Other pages have nothing to check.
    bool ValidateNameGrid(QTableWidget *grid);
    void RefreshPages();
    void ShowSensorsPage();
    // The generated program is out of date; Finish may run again.
    void ClearGenerated();
    bool Generated() const { return m_generated; }

    // Commands on programs. A new program begins with the choice of its datalogger model; true
    // when one was made (the file name is taken into the working directory).
    bool NewProgram(const QString &fileName = QLatin1String(untitledName));
    // File Open: true when a program was opened and may be shown.
    bool SelectProgramFile();
    void MruListClick(const QString &file);
    // The program file named on the command line, opened once the window shows.
    void OpenCommandLineProgram();
    // True when the program is open. A missing file may be created instead.
    bool OpenProgramFile(const QString &path);
    // An older binary program file into loaded; what stops it is shown.
    void ImportOldProgramFile(const QString &path, TProgramSaver::TLoadedProgram &loaded);
    // True when the program was handed to the writer, which saves it aside: a failure there is
    // shown once it comes, and leaves the program modified. To generate, the window waits (live)
    // for the file to reach the disk and generates only then; true when it did.
    bool SaveProgram(const QString &path, bool generate);
    // IDYES saved, IDNO not overwritten, IDCANCEL cancelled. A failed save gives the program its
    // old name back.
    int SaveProgramAs(bool generate);
    // Returns once every save handed to the writer is on disk or its failure shown; meanwhile
    // the window stays live but takes no input, however long the disk takes.
    void WaitForSaves();
    // Whether the open program may be dropped; the user may be asked to save it first, and a
    // program saved then is generated. The offer to send it has its place only where the window
    // stays.
    enum class TWindowAfter { Stays, Goes };
    bool CanCloseProgram(TWindowAfter window = TWindowAfter::Stays);
    void CloseProgram();
    void FinishStep();
    bool SaveAndGenerate();
    // A new output table, unless the model's limit of tables is reached.
    void AddOutputTable(const QString &name, const QString &interval, const QString &units);
    // A table named by the outputs page, every 60 minutes (every hour on table-driven models),
    // selected on the page.
    void AddOutputTableFromPage();
    // The model's "Integration" and "Supports" menus in the Program menu, with their choices.
    void BuildIntegrationMenus();
    void IntegrationItemClick(QAction *item);
    // The cards newly placed in the configuration go onto the datalogger in slot order; true
    // when any did. The settings file keeps the datalogger's cards for the next new program.
    bool ApplyCardConfig(const TQL95Configuration &configuration);
    QList<QMenu *> IntegrationMenus() const { return m_integrationMenus; }

    // What the model asks of the window.
    void ShowStatus(const QString &text) override;
    int MessageBox(const QString &text, const QString &caption, unsigned flags) override;
    void SetHourglass(bool busy) override;
    void Beep() override;
    bool ExecuteSecurityDialog(TSecurityRequest &request) override;
    bool ExecutePowerUpDialog(int &value) override;
    bool ExecuteLoggerIDDialog(int &id) override;
    void ShowVersionConflict(const QStringList &lines) override;

    // Controls the tests and the pages reach.
    QMenuBar *MainMenu;
    QMenu *MnuFile;
    QMenu *MnuProgram;
    QMenu *MnuTools;
    QMenu *MnuHelp;
    QAction *ItmNew;
    QAction *ItmOpen;
    QAction *ItmSave;
    QAction *ItmSaveAs;
    QAction *ItmClose;
    QAction *ItmPrint;
    QAction *ItmExit;
    QAction *ItmScanInterval;
    QAction *ItmSecurity;
    QAction *ItmDataloggerID;
    QAction *ItmPowerUp;
    QAction *ItmQL1Compiler;
    QAction *ItmQL95Config;
    QAction *ItmIntegration;
    QAction *ItmOptions;
    QAction *ItmFont;
    QAction *ItmHelpContents;
    QAction *ItmAbout;
    TStepPanel *PnlLeft;
    QWidget *PnlChild;
    QStackedWidget *Pages;
    THome *Home;
    TSensorsScreen *SensorsScreen;
    TGenericInputs *GenericInputs;
    TOutputScreen *OutputScreen;
    TDeviceChoices *DeviceChoices;
    TFormWiring *FormWiring;
    TWizardBar *PnlWizard;
    QStatusBar *StatusBar;
    TDLDForm *DLDForm;
    TPSQL7 *PSQL7;
    TPSQL3 *PSQL3;
    TDataloggerID *DataloggerID;
    TPowerUpdlg *PowerUpdlg;
    TVersionConflict *VersionConflict;
    TNoOpen *NoOpen;
    Tfonts *Fonts;
    TScanRateDialog *ScanRateDialog;
    TMathScreen *MathScreen;
    TDynamicMenuArbitrator *MenuArbitrator;
    TFormOptions *FormOptions;
    TQL95Config *QL95Config;

    // The recently used programs as the File menu lists them, most recent first.
    QList<QAction *> MruActions() const { return m_mruActions; }

    // The fixed panel colour that stands for the system's inactive caption gradient.
    static QColor PanelColour();

    void reject() override { }

    // The help file beside the program; none ships, so the help command says so.
    QString HelpFile() const;
    void ShowHelp();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Hints of the controls under the mouse go to the status bar's first panel.
    bool event(QEvent *event) override;

private:
    void CreateMenus();
    void CreateDialogs();
    // The results page's print: what to print, the printer, then the parts as one job.
    void PrintResults(TDLDForm &page);
    void BindIPCClient();
    void BindCommands();
    void UpdateMruMenu();
    void AddToMru(const QString &file);
    void ChangeFont();
    void ApplyFont(const QFont &font);
    // Whether the window may go: a name typed on the page and not yet taken is the program's
    // before the question about its changes, and a name the page refuses keeps the window.
    bool CanQuit();
    void FormClose();
    void ShowModelCaption();
    // The frame inside the screen's free area, or the whole screen where there is no room for it.
    void PlaceOnScreen();
    void UpdateHelpButton();
    void SetMenusEnabled(bool enabled);
    void PreviousClick();
    void NextClick();
    void StepLabelClick(int page);
    void SaveClick();
    void CloseClick();
    void ConfigureCards();
    // Both menus of the model have a choice.
    bool IntegrationPasses(const TDatalogger &datalogger);
    void AddIntegrationMenu(const QString &menuName, const QString &description,
        const QString &storedChoice, QString &key);
    void RemoveIntegrationMenus();
    // The user's precompiler choice belongs to the QL1 Series: a program of it takes the stored
    // one when created or opened and stores its own when closed.
    bool ChoosesPrecompiler() const;
    void ApplyPrecompilerChoice();
    void StorePrecompilerChoice();
    // Saves the program, waits for its file and generates it; true when the file was written.
    bool SaveAndGenerate(bool offerSend);
    // A Save As gives the name the program had, which a failure of the writer brings back.
    bool SaveProgram(const QString &path, bool generate, const QString &nameBefore);
    // Waits, with the window live but taking no input, until every save handed to the writer
    // has come to its outcome; true when the last one reached the disk.
    bool AwaitSaves();
    void ProgramFileWritten(const QString &path, bool written);
    void ShowSaveFailures();
    void ShowSaveError(const QString &path);

    std::unique_ptr<TKzSession> m_session;
    TVmrSocketIPCClient *VmrSocketIPCClient;
    QList<QAction *> m_mruActions;
    QAction *m_mruSeparator = nullptr;
    QList<QMenu *> m_integrationMenus;
    int m_currentPage = HomePage;
    QList<int> m_history;
    bool m_generated = false;
    QString m_captionSubtitle;
    bool m_closing = false;
    // The open dialog starts where the last program was opened.
    QString m_openFolder;
    // The open program; the session points at them.
    std::unique_ptr<TDatalogger> m_datalogger;
    std::unique_ptr<TProgram> m_program;
    std::unique_ptr<TProgramFileWriter> m_programWriter;
    // Which program each save handed to the writer was of, first handed over first; a Save As
    // keeps the name it took the place of.
    struct TSaveOnItsWay
    {
        quint64 program;
        QString nameBefore;
    };
    QList<TSaveOnItsWay> m_savesOnTheirWay;
    bool m_lastSaveWritten = true;
    // The files of the saves that failed and are still to be shown.
    QStringList m_unshownSaveFailures;
    QEventLoop *m_saveWait = nullptr;
    quint64 m_programSerial = 0;
};
