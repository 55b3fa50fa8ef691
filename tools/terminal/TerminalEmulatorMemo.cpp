#include "tools/terminal/TerminalEmulatorMemo.h"

#include "controls/VmrBaudRatePicker.h"
#include "tools/terminal/Emulator.h"
#include "tools/terminal/ReceivedText.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>

namespace {

const QList<int> ListedRates {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
const QString LineEnd = QStringLiteral("\r\n");

} // namespace

TTerminalEmulatorMemo::TTerminalEmulatorMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setBold(true);
    setFont(font);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    setAcceptDrops(false);
}

void TTerminalEmulatorMemo::SetEmulator(TEmulator *emulator)
{
    FEmulator = emulator;
    if (!emulator)
        return;
    emulator->OnServerSend = [this](QObject *, const QString &device, const QString &text,
                                 bool more) { ShowReceived(device, text, more); };
    emulator->OnEmulationStarted = [this](QObject *, const QString &device) {
        if (device.compare(FSelectedDevice, Qt::CaseInsensitive) != 0)
            return;
        running = true;
        OnEmulationStarted(this);
    };
    // Only the selected device's own answers end its terminal.
    emulator->OnEmulationStopped = [this](QObject *, const QString &device) {
        if (device.compare(FSelectedDevice, Qt::CaseInsensitive) != 0)
            return;
        running = false;
        OnEmulationStopped(this);
    };
    emulator->OnEmulationFailed = [this](QObject *, const QString &device, quint32 code) {
        if (device.compare(FSelectedDevice, Qt::CaseInsensitive) != 0)
            return;
        running = false;
        OnEmulationFailed(this, code);
    };
    emulator->OnMapChanged = [this](QObject *, quint32) { mapChanged(); };
}

void TTerminalEmulatorMemo::SetPortComboBox(QComboBox *box)
{
    FDeviceComboBox = box;
    if (box)
        connect(box, &QComboBox::activated, this, [this] { deviceChanged(); });
}

void TTerminalEmulatorMemo::SetBaudRatePicker(TVmrBaudRatePicker *picker)
{
    FBaudRatePicker = picker;
    if (!picker)
        return;
    picker->OnChange = [this](QObject *) { FBaudRate = quint32(FBaudRatePicker->GetBaudRate()); };
    if (!FSelectedDevice.isEmpty()) {
        picker->SetBaudRate(9600);
        FBaudRate = 9600;
    }
}

void TTerminalEmulatorMemo::SetSelectedDevice(const QString &device)
{
    FSelectedDevice = device;
}

void TTerminalEmulatorMemo::SetBaudRate(quint32 rate)
{
    FBaudRate = rate;
    if (FBaudRatePicker && ListedRates.contains(int(rate)))
        FBaudRatePicker->SetBaudRate(int(rate));
}

bool TTerminalEmulatorMemo::StartTerminalEmulation()
{
    return FEmulator && FEmulator->StartTerminalEmulation(FSelectedDevice, int(FBaudRate));
}

bool TTerminalEmulatorMemo::StopTerminalEmulation()
{
    running = false;
    return FEmulator && !FSelectedDevice.isEmpty()
        && FEmulator->StopTerminalEmulation(FSelectedDevice);
}

void TTerminalEmulatorMemo::mapChanged()
{
    const QStringList devices = FEmulator->GetDeviceList();
    qsizetype listed = -1;
    for (qsizetype i = 0; i < devices.size() && listed < 0; ++i)
        if (devices[i].compare(FSelectedDevice, Qt::CaseInsensitive) == 0)
            listed = i;
    if (FDeviceComboBox) {
        FDeviceComboBox->clear();
        FDeviceComboBox->addItems(devices);
        FDeviceComboBox->setCurrentIndex(int(listed));
    }
    // A device that is still listed keeps its terminal; one that went ends it.
    if (listed < 0 || !running)
        deviceChanged();
    OnMapChanged(this);
}

void TTerminalEmulatorMemo::deviceChanged()
{
    const QString chosen = FDeviceComboBox ? FDeviceComboBox->currentText() : FSelectedDevice;
    if (!FSelectedDevice.isEmpty()) {
        FEmulator->StopTerminalEmulation(FSelectedDevice);
        if (running) {
            running = false;
            OnEmulationStopped(this);
        }
    }
    FSelectedDevice = chosen;
    if (FBaudRatePicker) {
        const int rate = FEmulator->GetBaudRate(FSelectedDevice);
        if (ListedRates.contains(rate)) {
            FBaudRatePicker->SetBaudRate(rate);
            FBaudRate = quint32(rate);
        }
    }
}

void TTerminalEmulatorMemo::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    const QString text = event->text();
    if (text.isEmpty()) {
        // Moving around and scrolling stay with the area.
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    for (QChar character : text)
        typed(character);
}

void TTerminalEmulatorMemo::typed(QChar character)
{
    if (FUpperCase && character >= QLatin1Char('a') && character <= QLatin1Char('z'))
        character = character.toUpper();
    if (!isReadOnly() && FEmulator)
        FEmulator->SendToLogger(character, FSelectedDevice);
}

void TTerminalEmulatorMemo::SendData(const QString &text)
{
    for (QChar character : text)
        typed(character == QLatin1Char('\n') ? QLatin1Char('\r') : character);
}

bool TTerminalEmulatorMemo::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void TTerminalEmulatorMemo::insertFromMimeData(const QMimeData *source)
{
    // A paste goes to the device like typing; the device's echo shows it.
    QString text = source->text();
    text.replace(LineEnd, QStringLiteral("\r"));
    SendData(text);
}

void TTerminalEmulatorMemo::ShowReceived(const QString &device, const QString &text, bool more)
{
    if (device.compare(FSelectedDevice, Qt::CaseInsensitive) != 0)
        return;
    if (!more) {
        running = false;
        setEnabled(false);
        OnEmulationFailed(this, 0);
        return;
    }
    trimLines();
    const qsizetype erase = ReceivedText::LeadingBackspaces(text);
    eraseLast(erase);
    const QString rest = text.mid(erase);
    if (rest.isEmpty())
        return;
    if (isReadOnly())
        FLoggedData.append(rest);
    else
        append(rest);
}

void TTerminalEmulatorMemo::trimLines()
{
    QTextDocument *doc = document();
    if (doc->blockCount() <= MaxLines)
        return;
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(
        QTextCursor::NextBlock, QTextCursor::KeepAnchor, doc->blockCount() - KeptLines);
    cursor.removeSelectedText();
}

void TTerminalEmulatorMemo::eraseLast(qsizetype count)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    for (qsizetype i = 0; i < count && !cursor.atBlockStart(); ++i)
        cursor.deletePreviousChar();
}

void TTerminalEmulatorMemo::append(const QString &text)
{
    QString shown = text;
    shown.replace(LineEnd, QStringLiteral("\n"));
    shown.remove(QLatin1Char('\r'));
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(shown);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TTerminalEmulatorMemo::ShowLoggedData()
{
    const bool wasEnabled = isEnabled();
    setEnabled(true);
    setReadOnly(false);
    for (QString text : std::as_const(FLoggedData)) {
        if (text.endsWith(LineEnd))
            text.chop(LineEnd.size());
        append(QStringLiteral("\r\n") + text);
    }
    if (!FLoggedData.isEmpty())
        append(QStringLiteral("\r\n"));
    FLoggedData.clear();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    setEnabled(wasEnabled);
}
