#pragma once
// The terminal window: the device and baud rate chosen at the bottom, the device's text above,
// a button that opens and closes the terminal, All Caps and Pause.
#include "controls/VmrForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenuBar;
class QPushButton;
class TEmulator;
class TTerminalEmulatorMemo;
class TVmrBaudRatePicker;

class TTerminalForm : public TVmrForm
{
    Q_OBJECT
public:
    explicit TTerminalForm(QWidget *parent = nullptr);

    bool EmulatorActive() const { return FEmulatorActive; }
    void OpenTerminalClick();
    void ClearClick();
    void AllCapsClick();
    void PauseClick();
    void Copy();
    void Paste();

    TEmulator *Emulator;
    QMenuBar *MainMenu;
    QGroupBox *GroupBox1;
    QLabel *ActiveLabel;
    TTerminalEmulatorMemo *TerminalMemo;
    QComboBox *DeviceComboBox;
    TVmrBaudRatePicker *BaudRatePicker;
    QCheckBox *AllCapsCheckBox;
    QCheckBox *PauseCheckBox;
    QPushButton *OpenTerminalButton;
    QPushButton *ClearButton;
    QPushButton *HelpButton;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void started();
    void stopped();
    void stop();
    void mapChanged();
    void setActiveLabel(bool active);

    bool FEmulatorActive = false;
};
