#include "tools/terminal/TerminalEmulatorDialog.h"

#include "controls/VmrBaudRatePicker.h"
#include "messaging/server/ServerConnection.h"
#include "platform/IniFile.h"
#include "tools/terminal/Emulator.h"
#include "tools/terminal/TerminalEmulatorMemo.h"
#include "tools/terminal/TerminalForm.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>

namespace {

const QString TerminalSection = QStringLiteral("TerminalEmulator");

} // namespace

TTerminalEmulatorDialog::TTerminalEmulatorDialog(QObject *owner)
    : QObject(owner)
    , FTerminalEmulator(new TTerminalForm)
{
    connect(FTerminalEmulator, &QDialog::finished, this, &TTerminalEmulatorDialog::windowClosed);
}

TTerminalEmulatorDialog::~TTerminalEmulatorDialog()
{
    delete FTerminalEmulator;
}

void TTerminalEmulatorDialog::SetServerConnection(TServerConnection *connection)
{
    FServerConnection = connection;
    FTerminalEmulator->Emulator->SetServerConnection(connection);
    if (connection && connection->GetConnected())
        FTerminalEmulator->Emulator->Connect();
}

void TTerminalEmulatorDialog::SetIniFile(TIniFile *file)
{
    FIniFile = file;
    if (!file)
        return;
    TTerminalForm &form = *FTerminalEmulator;
    const QRect screen = QGuiApplication::primaryScreen()
        ? QGuiApplication::primaryScreen()->availableGeometry()
        : QRect(0, 0, 1024, 768);
    const int width = file->readInteger(TerminalSection, QStringLiteral("Width"), form.width());
    const int height = file->readInteger(TerminalSection, QStringLiteral("Height"), form.height());
    const int top = file->readInteger(
        TerminalSection, QStringLiteral("Top"), (screen.height() - form.height()) / 2);
    const int left = file->readInteger(
        TerminalSection, QStringLiteral("Left"), (screen.width() - form.width()) / 2);
    form.setGeometry(left, top, width, height);
    form.forceWindowOnMonitor();
    form.AllCapsCheckBox->setChecked(
        file->readBool(TerminalSection, QStringLiteral("AllCaps"), true));
    form.TerminalMemo->SetUpperCase(form.AllCapsCheckBox->isChecked());
    SetSelectedDevice(
        file->readString(TerminalSection, QStringLiteral("SelectedDevice"), QString()));
    SetBaudRate(file->readInteger(TerminalSection, QStringLiteral("BaudRate"), 9600));
}

void TTerminalEmulatorDialog::SetSelectedDevice(const QString &device)
{
    FTerminalEmulator->TerminalMemo->SetSelectedDevice(device);
    const int index = FTerminalEmulator->DeviceComboBox->findText(device, Qt::MatchFixedString);
    if (index >= 0)
        FTerminalEmulator->DeviceComboBox->setCurrentIndex(index);
}

QString TTerminalEmulatorDialog::SelectedDevice() const
{
    return FTerminalEmulator->TerminalMemo->SelectedDevice();
}

void TTerminalEmulatorDialog::SetBaudRate(int rate)
{
    FTerminalEmulator->TerminalMemo->SetBaudRate(quint32(rate));
}

int TTerminalEmulatorDialog::BaudRate() const
{
    return int(FTerminalEmulator->TerminalMemo->BaudRate());
}

bool TTerminalEmulatorDialog::Showing() const
{
    return FTerminalEmulator->isVisible();
}

bool TTerminalEmulatorDialog::Execute(bool modal)
{
    FTerminalEmulator->TerminalMemo->clear();
    if (modal)
        return FTerminalEmulator->exec() == QDialog::Accepted;
    FTerminalEmulator->show();
    return FTerminalEmulator->isVisible();
}

void TTerminalEmulatorDialog::windowClosed()
{
    if (!FIniFile)
        return;
    const TTerminalForm &form = *FTerminalEmulator;
    const QRect frame = form.geometry();
    FIniFile->writeInteger(TerminalSection, QStringLiteral("Top"), frame.top());
    FIniFile->writeInteger(TerminalSection, QStringLiteral("Left"), frame.left());
    FIniFile->writeInteger(TerminalSection, QStringLiteral("Width"), frame.width());
    FIniFile->writeInteger(TerminalSection, QStringLiteral("Height"), frame.height());
    FIniFile->writeBool(
        TerminalSection, QStringLiteral("AllCaps"), form.AllCapsCheckBox->isChecked());
    FIniFile->writeString(
        TerminalSection, QStringLiteral("SelectedDevice"), form.TerminalMemo->SelectedDevice());
    FIniFile->writeInteger(
        TerminalSection, QStringLiteral("BaudRate"), int(form.TerminalMemo->BaudRate()));
}
