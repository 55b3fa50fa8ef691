#pragma once
// The three small windows in which the user chooses what happens to a datalogger program: how it
// runs once sent or changed, how a stopped one restarts, and how the running one stops. Each
// turns the choices into one file-control action code that file control sends.
#include "controls/VmrForm.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

// File-control action codes the windows choose.
enum TRunAction : int {
    raNone = -1,
    raRunAlways = 1,
    raPowerUpOnly = 2,
    raRunNow = 10,
    raRestart = 12,
    raRunAlwaysEraseCard = 13,
    raRunNowEraseCard = 14,
};

class TFormRunOptions : public TVmrForm
{
    Q_OBJECT
public:
    explicit TFormRunOptions(QWidget *parent = nullptr);

    // Sets the window up for the file and shows it modally; the modal result (QDialog::Accepted
    // for OK).
    int Execute(const QString &fileName, const QString &currentProgram, bool runNow,
        bool runOnPowerUp, bool cardOptions, bool newProgram, int deviceType);
    // What Execute does before it shows the window.
    void prepare(const QString &fileName, const QString &currentProgram, bool runNow,
        bool runOnPowerUp, bool cardOptions, bool newProgram, int deviceType);

    // The action for the choices; erase counts only while the card choice is offered.
    static int actionFor(bool cardChoiceEnabled, bool powerUp, bool runNow, bool erase);
    // The warning the user confirms before the action is sent, empty for none; its text is
    // looked up in the group.
    static QString warningFor(int action, const QString &group = QStringLiteral("RunOptionsForm"));

    bool RunOnPowerUp() const { return FRunOnPowerUp; }
    int Action() const { return FAction; }
    QString FileName() const { return FFileName; }
    QString MsgStr() const { return FMsgStr; }

    QLabel *lblFileName;
    QCheckBox *cbRunNow;
    QRadioButton *rbKeepData;
    QRadioButton *rbEraseData;
    QLabel *lblCurrentProgram;
    QCheckBox *cbRunOnPowerUp;
    QPushButton *BtnOK;
    QPushButton *BtnCancel;
    QPushButton *BtnHelp;

public slots:
    void accept() override;

private:
    void runNowToggled();

    bool FRunOnPowerUp = false;
    int FAction = raNone;
    QString FFileName;
    QString FMsgStr;
    bool cardOptions = false;
};

class TFormRestartOptions : public TVmrForm
{
    Q_OBJECT
public:
    explicit TFormRestartOptions(QWidget *parent = nullptr);

    int Execute(const QString &programName, bool runOnPowerUp);
    void prepare(const QString &programName, bool runOnPowerUp);

    // The action, and whether the program keeps its name in the command.
    static int actionFor(bool restart, bool erase, bool powerUp, bool &keepName);

    bool RunOnStart() const { return FRunOnStart; }
    bool RunNow() const { return FRunNow; }
    int Action() const { return FAction; }
    QString ProgramName() const { return FProgramName; }

    QLabel *lblProgram;
    QCheckBox *cbRestart;
    QRadioButton *rbKeepData;
    QRadioButton *rbEraseData;
    QCheckBox *cbRunOnPowerUp;
    QPushButton *BtnOK;
    QPushButton *BtnCancel;
    QPushButton *BtnHelp;

public slots:
    void accept() override;

private:
    void restartToggled();

    bool eraseFiles = false;
    bool FRunOnStart = false;
    bool FRunNow = false;
    int FAction = raNone;
    QString FProgramName;
};

class TFormStopOptions : public TVmrForm
{
    Q_OBJECT
public:
    explicit TFormStopOptions(QWidget *parent = nullptr);

    void SetFileName(const QString &name);
    QString FileName() const { return FFileName; }
    bool EraseFiles() const { return FEraseFiles; }

    QLabel *lblProgram;
    QRadioButton *rbStop;
    QRadioButton *rbClear;
    QPushButton *BtnOK;
    QPushButton *BtnCancel;
    QPushButton *BtnHelp;

public slots:
    void accept() override;

private:
    bool FEraseFiles = false;
    QString FFileName;
};
