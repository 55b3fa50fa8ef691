// The terminal with a megabyte each way: received (the device's text, in blocks as notifications
// bring it, through the received-text rules into the text area) and pasted (every character sent
// to a device of the in-process stand-in server, until the device's echo of the last one shows).
// Both report characters per second.
#include "tools/terminal/Emulator.h"
#include "tools/terminal/ReceivedText.h"
#include "tools/terminal/TerminalEmulatorMemo.h"
#include "tools/terminal/TerminalForm.h"

#include "Brief.h"
#include "HostedStandIn.h"
#include "Summary.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>

#include <cmath>

namespace {

constexpr qsizetype Megabyte = 1024 * 1024;
// A megabyte pasted takes half a minute: a brief run pastes a little.
const qsizetype Pasted = briefOr(Megabyte, qsizetype(16 * 1024));
constexpr qsizetype BlockSize = 256;

QByteArray lines(qsizetype size)
{
    QByteArray text;
    text.reserve(size + 80);
    for (int line = 0; text.size() < size; ++line)
        text += "line " + QByteArray::number(line) + ": 12.5 13.1 88.0 QL95_Field\r\n";
    text.truncate(size);
    return text;
}

void BM_TerminalReceived(benchmark::State &state)
{
    const QByteArray text = lines(Megabyte);
    TTerminalEmulatorMemo memo;
    memo.SetSelectedDevice(QStringLiteral("D"));
    for (auto _ : state) {
        memo.clear();
        for (qsizetype at = 0; at < text.size(); at += BlockSize)
            memo.ShowReceived(
                QStringLiteral("D"), ReceivedText::FromBytes(text.mid(at, BlockSize)), true);
    }
    state.SetItemsProcessed(state.iterations() * Megabyte);
}
BENCHMARK(BM_TerminalReceived)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TerminalPasted(benchmark::State &state)
{
    QTemporaryDir work;
    commserver::TCommServer server;
    if (!startStandIn(server, work.path(), work.path())) {
        state.SkipWithError("the stand-in server did not start");
        return;
    }
    TServerConnection connection;
    pointAtStandIn(connection, server);
    connection.Connect();
    runUntil([&] { return connection.GetConnected(); }, 10000);
    TTerminalForm form;
    form.Emulator->SetServerConnection(&connection);
    form.Emulator->Connect();
    runUntil([&] { return form.DeviceComboBox->count() > 0; }, 10000);
    form.show();
    form.DeviceComboBox->setCurrentText(QStringLiteral("QL95_Field"));
    form.OpenTerminalButton->click();
    if (!runUntil([&] { return form.EmulatorActive(); }, 10000)) {
        state.SkipWithError("the terminal did not open");
        return;
    }
    // Short lines: the device echoes every character and answers every line.
    QString text;
    for (int line = 0; text.size() < Pasted; ++line)
        text += QStringLiteral("id %1\r").arg(line % 1000, 3, 10, QLatin1Char('0'));
    text.truncate(Pasted - 1);
    text += QLatin1Char('#');
    form.AllCapsCheckBox->setChecked(false);
    form.TerminalMemo->SetUpperCase(false);
    for (auto _ : state) {
        form.TerminalMemo->clear();
        form.TerminalMemo->SendData(text);
        // The last line alone: the whole text is a megabyte to copy at every look.
        if (!runUntil(
                [&] {
                    return form.TerminalMemo->document()->lastBlock().text().endsWith(
                        QLatin1Char('#'));
                },
                120000)) {
            state.SkipWithError("the last echo did not arrive");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * Pasted);
    form.close();
    connection.Disconnect();
    server.stop();
}
BENCHMARK(BM_TerminalPasted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runWithSummary(argc, argv, [](const TBenchFigures &figures) {
        printSummary("terminal, 1 MB received",
            figures.get("BM_TerminalReceived", "items_per_second"), std::nan(""), "characters/s",
            "at least 1M characters/s");
        printSummary("terminal, 1 MB pasted", figures.get("BM_TerminalPasted", "items_per_second"),
            std::nan(""), "characters/s", "at least 20k characters/s");
    });
}
