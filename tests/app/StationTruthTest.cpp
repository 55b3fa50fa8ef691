// Every window reads the same simulated station: over the dataloggers of the stand-in's own
// network, the settings summary, the status summary, file control and the terminal's STATUS
// answer show one program, one free-bytes figure per drive, one baud rate and one site note.
#include "StatusFixture.h"

#include "client/compath/NetMapManipulator.h"
#include "client/netmap/VmrNetworkMap.h"
#include "client/settings/DeviceSettingValues.h"
#include "client/settings/DeviceSettings.h"
#include "controls/LabelTextBox.h"
#include "messaging/wire/TessaroDevice.h"
#include "tools/filecontrol/FileControlDialog.h"
#include "tools/filecontrol/FileControlForm.h"
#include "tools/terminal/TerminalEmulatorDialog.h"
#include "tools/terminal/TerminalEmulatorMemo.h"
#include "tools/terminal/TerminalForm.h"

#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <map>

namespace {

// What a station is, as the stand-in keeps it.
struct TTruth
{
    QString program;
    // Keyed by drive name. It stays empty for a type without a file system, and the test takes an
    // empty map as the sign to expect "No card present."
    std::map<QString, qint64> freeBytes;
    qint64 baudRate = 0;
    // Stays empty when the Public table yields no SiteNote values; the test then expects the
    // terminal to leave the line out.
    QString siteNote;
};

// The value after "label" on its line, with digit group separators dropped from numbers.
QString after(const QString &text, const QString &label)
{
    // Escaping makes characters such as "." in a label match literally. The search is
    // case-sensitive and takes the first hit in the text, so "Baud Rate: " and "Baud rate: " are
    // different labels.
    const QRegularExpression line(QRegularExpression::escape(label) + QStringLiteral("([^\\n]*)"));
    const QRegularExpressionMatch match = line.match(text);
    // The marker makes a failed comparison name the missing label, where an empty string would
    // look like an empty value.
    if (!match.hasMatch())
        return QStringLiteral("<no %1>").arg(label);
    QString value = match.captured(1).trimmed();
    // The pattern needs a digit at the start and another before a space or the end: "1,234,567
    // bytes" loses its commas and yields "1234567", while "CPU:a.b" keeps its dot. It suits whole
    // numbers only, since 12.5 would become 125.
    static const QRegularExpression grouped(QStringLiteral("^-?[0-9][0-9,. ]*[0-9]( |$)"));
    if (grouped.match(value).hasMatch())
        value.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    return value.section(QLatin1Char(' '), 0, 0);
}

class StationTruthTest : public StatusFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to run first, because the lines below already use its server and
        // connection.
        StatusFixture::SetUp();
        // The status table gets its records as the stand-in's clock moves on.
        server.state().startClockAt(server.state().clock().now());
        // The manipulator works through the map and the settings reader, and both of those work
        // through the connection, so all four links are needed before a settings summary can be
        // made.
        manipulator.SetVmrNetworkMap(&map);
        manipulator.SetDeviceSettings(&settingsReader);
        map.SetServerConnection(&*connection);
        settingsReader.SetServerConnection(&*connection);
        ASSERT_TRUE(waitFor([&] { return connection->GetConnected(); }));
    }
    // Takes things down in the reverse direction: first the windows, then the manipulator's links,
    // then the connection links. The members live until the fixture is destroyed, so they must let
    // go of the connection before the base fixture's TearDown.
    void TearDown() override
    {
        delete fileControl.form();
        terminal.reset();
        manipulator.SetVmrNetworkMap(nullptr);
        manipulator.SetDeviceSettings(nullptr);
        map.SetServerConnection(nullptr);
        settingsReader.SetServerConnection(nullptr);
        StatusFixture::TearDown();
    }

    TTruth truth(const commserver::TSimDevice &device)
    {
        TTruth kept;
        commserver::TSimProgram program;
        server.state().station(
            device.name, [&](commserver::TSimStation &station, const commserver::TSimDevice &) {
                // The program is copied out because its name and text are needed again after this
                // callback has ended, for the call on the file system below.
                program = station.program;
                kept.baudRate = commserver::TSimStations::baudRate(station.settings);
                return false;
            });
        kept.program = program.name;
        if (TTessaroDevice::supportsFileSystem(device.type))
            server.state().files().change(device.id, program.name, program.text,
                server.state().clock().now(), [&](commserver::TSimFileSystem &files) {
                    for (const commserver::TSimStorageDevice &drive : files.devices())
                        kept.freeBytes[drive.name] = drive.freeBytes();
                    return false;
                });
        const auto logger = server.state().logger(device.name);
        // The note is stored as one character code per value, and zero codes are skipped: 72, 105,
        // 0 gives "Hi".
        for (const QVariant &c : logger->read("Public", "SiteNote", {}, 1, now()).values)
            if (c.toLongLong())
                kept.siteNote += QChar(char(c.toLongLong()));
        return kept;
    }

    qint64 now() { return server.state().clock().now(); }

    // The main window's summary of the station's settings.
    QString settingsSummary(const QString &station)
    {
        QTextEdit edit;
        // The maximum baud rate is polled first, and && keeps summarizePath from running while it
        // is still 0. If the wait runs out, the failure is recorded and the text is returned as it
        // stands, so after() reports the missing label.
        EXPECT_TRUE(waitFor([&] {
            return settingsReader.GetMaxBaudRate(station) != 0
                && manipulator.summarizePath(
                    &edit, station, {siMaxBaudRate}, true, true, true, {}, QString(), false, true);
        }));
        return edit.toPlainText();
    }

    QString statusSummary(const QString &station)
    {
        open(station);
        // Each poll moves the simulated clock on by one second, since new status records depend on
        // it; waiting in real time alone would not bring them.
        EXPECT_TRUE(waitFor(
            [&] {
                server.state().advanceClock(commserver::TSimClock::Second);
                return summary().contains("baud rate: ");
            },
            15000))
            << summary().toStdString();
        // One line per label of the summary.
        QStringList shown;
        // Joining with line feeds lets after() find the end of a value. No line feed follows the
        // last label, so a check for text ending in "\n" also needs another label behind it.
        for (const TTextLabel *line :
            form()->FormStatusSummary->ltbsummary->findChildren<TTextLabel *>())
            shown << line->text();
        // The label texts are already copied, so the window can go; the next logger then opens a
        // new one.
        dialog.reset();
        return shown.join('\n');
    }

    // File control's free bytes per drive, once the status agrees with the files list.
    std::map<QString, QString> fileControlDrives(
        const QString &station, int type, const TTruth &expected)
    {
        fileControl.SetServerConnection(&*connection);
        fileControl.Execute(station, type);
        TFormFileControl &form = *fileControl.form();
        std::map<QString, QString> shown;
        // Rebuilds the map on every poll, so a drive that has left the list does not linger from
        // an earlier reading.
        const auto read = [&] {
            shown.clear();
            for (int i = 0; i < form.DeviceList->topLevelItemCount(); ++i)
                shown[form.DeviceList->topLevelItem(i)->text(0)]
                    = form.DeviceList->topLevelItem(i)->text(1);
            // For a drive that is not listed, shown[drive] inserts an empty string, which equals
            // no number, so the wait goes on. With no expected drives the first reading is
            // accepted.
            for (const auto &[drive, bytes] : expected.freeBytes)
                if (shown[drive] != QString::number(bytes))
                    return false;
            return true;
        };
        EXPECT_TRUE(waitFor(
            [&] {
                server.state().advanceClock(commserver::TSimClock::Second);
                return read();
            },
            10000));
        // Cleared so that the program found for the previous logger cannot pass for this one. If
        // several files have run options starting with "Run", the last in the list is kept.
        running.clear();
        for (int i = 0; i < form.FileList->topLevelItemCount(); ++i)
            if (form.FileList->topLevelItem(i)
                    ->text(TFormFileControl::colRunOptions)
                    .startsWith("Run"))
                running = form.FileList->topLevelItem(i)->text(0);
        return shown;
    }

    QString terminalStatus(const QString &station)
    {
        // emplace destroys the previous logger's terminal and builds a new one, so the prompt
        // count below starts from an empty memo.
        terminal.emplace();
        terminal->SetServerConnection(&*connection);
        TTerminalForm *form = terminal->TerminalEmulator();
        // The station must be in the list before it is chosen: on a combo box that is not
        // editable, setCurrentText does nothing for a text it does not hold.
        EXPECT_TRUE(waitFor([&] { return form->DeviceComboBox->findText(station) >= 0; }));
        form->show();
        form->DeviceComboBox->setCurrentText(station);
        form->OpenTerminalButton->click();
        const auto shown = [&] { return form->TerminalMemo->toPlainText(); };
        EXPECT_TRUE(waitFor([&] { return shown().endsWith(station + "> "); }));
        QTest::keyClicks(form->TerminalMemo, "status\r");
        // The first prompt came when the terminal opened; the second shows that the whole answer
        // to "status" has arrived.
        EXPECT_TRUE(waitFor([&] { return shown().count(station + "> ") == 2; }))
            << shown().toStdString();
        return shown();
    }

    // Declared before the manipulator, which points to the map and the settings reader; members
    // are destroyed in reverse order, so it goes before them.
    TVmrNetworkMap map;
    TDeviceSettings settingsReader;
    TNetMapManipulator manipulator;
    TFileControlDialog fileControl;
    std::optional<TTerminalEmulatorDialog> terminal;
    // A second result of fileControlDrives, the name of the file marked to run; valid only after
    // that call.
    QString running;
};

// Takes the truth of each logger once and then compares the windows with it. The settings summary
// and the terminal are checked for every logger, the status summary only for table-based ones, and
// file control only for those that also have a file system.
TEST_F(StationTruthTest, EveryWindowShowsTheStationAsItIs)
{
    int loggers = 0;
    const commserver::TSimNetwork network = server.state().network();
    for (const commserver::TSimDevice &device : network.devices()) {
        if (!TTessaroDevice::IsALogger(device.type))
            continue;
        ++loggers;
        const QString station = device.name;
        SCOPED_TRACE(station.toStdString());
        const TTruth expected = truth(device);
        EXPECT_FALSE(expected.program.isEmpty());
        EXPECT_GT(expected.baudRate, 0);
        const QString baud = QString::number(expected.baudRate);

        EXPECT_EQ(after(settingsSummary(station), "Baud Rate: "), baud);

        const QString terminalText = terminalStatus(station);
        EXPECT_EQ(after(terminalText, "Program: "), "CPU:" + expected.program);
        EXPECT_EQ(after(terminalText, "Baud rate: "), baud);
        // A logger without a public table keeps no site note.
        EXPECT_EQ(terminalText.contains("Site note: "), !expected.siteNote.isEmpty());
        if (!expected.siteNote.isEmpty()) {
            // The whole note is looked for here because after() would return only its first word;
            // the closing line feed rules out a longer note.
            EXPECT_TRUE(terminalText.contains("Site note: " + expected.siteNote + "\n"))
                << terminalText.toStdString();
        }
        for (const auto &[drive, bytes] : expected.freeBytes)
            EXPECT_EQ(after(terminalText, drive + " bytes free: "), QString::number(bytes));

        if (!TTessaroDevice::IsTableBased(device.type))
            continue;
        const QString status = statusSummary(station);
        EXPECT_EQ(after(status, "Program: "), "CPU:" + expected.program);
        EXPECT_EQ(after(status, "RS-232 baud rate: "), baud);
        if (expected.freeBytes.empty()) {
            EXPECT_TRUE(status.contains("Card status: No card present.\n")) << status.toStdString();
            EXPECT_FALSE(status.contains("Card bytes free: ")) << status.toStdString();
        } else {
            EXPECT_TRUE(status.contains("Card status: Card OK.\n")) << status.toStdString();
            // at() throws for an unknown drive, so a table-based logger with any drives must have
            // CRD, CPU and USR.
            EXPECT_EQ(
                after(status, "Card bytes free: "), QString::number(expected.freeBytes.at("CRD")));
            EXPECT_EQ(after(status, "CPU drive bytes free: "),
                QString::number(expected.freeBytes.at("CPU")));
            EXPECT_EQ(after(status, "USR drive bytes free: "),
                QString::number(expected.freeBytes.at("USR")));
        }

        if (!TTessaroDevice::supportsFileSystem(device.type))
            continue;
        const std::map<QString, QString> drives
            = fileControlDrives(station, int(device.type), expected);
        for (const auto &[drive, bytes] : expected.freeBytes)
            EXPECT_EQ(drives.count(drive) ? drives.at(drive) : QString(), QString::number(bytes))
                << drive.toStdString();
        EXPECT_EQ(running, expected.program);
    }
    // Keeps the test from passing on a network where the loop found few loggers or none.
    EXPECT_GE(loggers, 4);
}

} // namespace
