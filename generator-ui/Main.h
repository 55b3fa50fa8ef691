#pragma once
// The program generator's main window: a wizard shell with the step panel on the left, one page
// at a time in the client panel, the bottom bar with Help, Previous, Next and Finish, the menus
// with the recently used programs, and the status bar. It owns the session (model/KzSession.h)
// and answers what the model asks of the screen. Started by the main application with
// "ToolbarPort" set, it registers there as "KZWin" and obeys hide, show, restore and close.
#include "controls/VmrForm.h"
#include "model/KzSession.h"
#include "model/KzWindow.h"

#include <QList>
#include <memory>

class QAction;
class TDevice;
class TDeviceChoices;
class THome;
class QMenu;
class QMenuBar;
class QStackedWidget;
class QStatusBar;
class TStepPanel;
class TVmrSocketIPCClient;
class TWizardBar;

class TMain : public TVmrForm, public TKzWindow
{
    Q_OBJECT
public:
    enum Page { HomePage, SensorsPage, OutputsPage, ResultsPage, DiagramPage, TextPage, MathPage };
    static constexpr int minimumWidth = 800;
    static constexpr int minimumHeight = 600;

    explicit TMain(TKzSession::TSetup setup, QWidget *parent = nullptr);
    ~TMain() override;

    TKzSession &Session() { return *m_session; }
    TVmrSocketIPCClient *IPCClient() const { return VmrSocketIPCClient; }

    void UpdateCaption(const QString &subtitle = {});
    // The device's names as the caption's subtitle (model/KzSession.h).
    void ShowDeviceCaption(const TDevice *device);
    void UpdateMenus();
    void ShowPage(int page);
    int CurrentPage() const { return m_currentPage; }
    // A new program begins with the choice of its datalogger model.
    void NewProgram();
    // Whether the open program may be closed (the user may be asked to save it).
    bool CanCloseProgram();

    // What the model asks of the window.
    void ShowStatus(const QString &text) override;
    int MessageBox(const QString &text, const QString &caption, unsigned flags) override;
    void SetHourglass(bool busy) override;
    void Beep() override;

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
    TDeviceChoices *DeviceChoices;
    TWizardBar *PnlWizard;
    QStatusBar *StatusBar;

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
    void BindIPCClient();
    void UpdateMruMenu();
    void ChangeFont();
    void ApplyFont(const QFont &font);
    void FormClose();

    std::unique_ptr<TKzSession> m_session;
    TVmrSocketIPCClient *VmrSocketIPCClient;
    QList<QAction *> m_mruActions;
    QAction *m_mruSeparator = nullptr;
    int m_currentPage = HomePage;
    bool m_closing = false;
};
