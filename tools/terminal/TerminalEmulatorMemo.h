#pragma once
// The terminal's text area: every key typed goes to the device (in capitals in All Caps mode)
// and is never inserted here, so the area shows only what the device sends back. While read-only
// (paused) nothing is sent and received text waits in LoggedData.
#include "controls/VmrBaudRatePicker.h"
#include "messaging/proxies/VmrEvent.h"
#include "tools/terminal/Emulator.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>

class TTerminalEmulatorMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    // The area keeps at most MaxLines lines; past that the oldest go until KeptLines remain.
    static constexpr int MaxLines = 525;
    static constexpr int KeptLines = 475;

    explicit TTerminalEmulatorMemo(QWidget *parent = nullptr);

    TEmulator *Emulator() const { return FEmulator; }
    void SetEmulator(TEmulator *emulator);
    QComboBox *PortComboBox() const { return FDeviceComboBox; }
    void SetPortComboBox(QComboBox *box);
    TVmrBaudRatePicker *BaudRatePicker() const { return FBaudRatePicker; }
    void SetBaudRatePicker(TVmrBaudRatePicker *picker);
    bool UpperCase() const { return FUpperCase; }
    void SetUpperCase(bool value) { FUpperCase = value; }
    QString SelectedDevice() const { return FSelectedDevice; }
    void SetSelectedDevice(const QString &device);
    quint32 BaudRate() const { return FBaudRate; }
    void SetBaudRate(quint32 rate);
    const QStringList &LoggedData() const { return FLoggedData; }
    // Whether a terminal runs on the selected device.
    bool Running() const { return running; }

    bool StartTerminalEmulation();
    bool StopTerminalEmulation();
    // Each character as if typed.
    void SendData(const QString &text);
    // Shows the device's text (or keeps it while paused); more false ends the terminal.
    void ShowReceived(const QString &device, const QString &text, bool more);
    // Leaves pause: what was kept is shown, one buffered text per line.
    void ShowLoggedData();

    TVmrEvent<QObject *> OnEmulationStarted;
    TVmrEvent<QObject *> OnEmulationStopped;
    TVmrEvent<QObject *, quint32> OnEmulationFailed;
    TVmrEvent<QObject *> OnMapChanged;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void typed(QChar character);
    void mapChanged();
    // The user or the map chose another device.
    void deviceChanged();
    void append(const QString &text);
    void eraseLast(qsizetype count);
    void trimLines();

    QPointer<TEmulator> FEmulator;
    QPointer<QComboBox> FDeviceComboBox;
    QPointer<TVmrBaudRatePicker> FBaudRatePicker;
    bool FUpperCase = false;
    QString FSelectedDevice;
    quint32 FBaudRate = 9600;
    QStringList FLoggedData;
    bool running = false;
};
