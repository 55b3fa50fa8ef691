// The terminal against the stand-in server: what the device echoes is all the window shows,
// typed letters go in capitals in All Caps mode, pause keeps what arrives until it ends, and a
// failing link or a refused start leaves the terminal closed. The received-text rules and the
// line limit are checked on their own.
#include "tests/client/StandInFixture.h"

#include "controls/VmrBaudRatePicker.h"
#include "platform/IniFile.h"
#include "tools/terminal/Emulator.h"
#include "tools/terminal/ReceivedText.h"
#include "tools/terminal/TerminalDeviceProxy.h"
#include "tools/terminal/TerminalEmulatorDialog.h"
#include "tools/terminal/TerminalEmulatorMemo.h"
#include "tools/terminal/TerminalForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Each case is one arrival of bytes and the text made from it. A backspace takes off a character
// before it in the same arrival; with none left it stays in the text, for the window to apply to
// what already shows. So in "a\b\bz" the first backspace removes the a, the second stays, and the
// result is "\bz". A lone LF becomes CR LF, while a CR LF is not doubled.
TEST(ReceivedTextTest, BackspacesAndLineEnds)
{
    const struct
    {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"ab\bc", "ac"},
        {"\b", "\b"},
        {"\b\bxy", "\b\bxy"},
        {"a\b\bz", "\bz"},
        {"one\r\ntwo", "one\r\ntwo"},
        {"one\ntwo", "one\r\ntwo"},
        {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ReceivedText::FromBytes(c.bytes), c.text) << c.bytes.toStdString();
        // The backspaces that stay are all at the front of the text, so counting every one gives
        // the leading count: 2 for "\b\bxy", 0 for "ac".
        EXPECT_EQ(ReceivedText::LeadingBackspaces(c.text), c.text.count(QChar(8)));
    }
}

// The trimming comes with a later arrival, not with the one that goes over the limit: the first
// text stands one line over, and the next one cuts the memo down to KeptLines.
TEST(TerminalMemoTest, KeepsAtMostTheLineLimit)
{
    TTerminalEmulatorMemo memo;
    memo.SetSelectedDevice("Dev");
    QString lines;
    for (int i = 0; i < TTerminalEmulatorMemo::MaxLines + 1; ++i)
        lines += QStringLiteral("line %1\r\n").arg(i);
    // Without the last CR LF there is no empty block at the end, so the count is exactly MaxLines
    // + 1 and " end" joins the last line instead of starting one.
    lines.chop(2);
    memo.ShowReceived("Dev", lines, true);
    ASSERT_EQ(memo.document()->blockCount(), TTerminalEmulatorMemo::MaxLines + 1);
    memo.ShowReceived("Dev", " end", true);
    EXPECT_EQ(memo.document()->blockCount(), TTerminalEmulatorMemo::KeptLines);
    EXPECT_TRUE(memo.toPlainText().endsWith("line 525 end"));
    // Another device's text is not this terminal's.
    memo.ShowReceived("Other", "x", true);
    EXPECT_TRUE(memo.toPlainText().endsWith("line 525 end"));
}

// Each test gets a connected terminal window with its device list filled. The tests work the
// window's own controls, and change the server's state directly where the other side has to act.
class TerminalTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        connection->Connect();
        ASSERT_TRUE(waitFor([&] { return connection->GetConnected(); }));
        dialog.emplace();
        dialog->SetServerConnection(&*connection);
        form = dialog->TerminalEmulator();
        // The device list fills only after the network map has come in, and the tests choose
        // devices by name, so none may begin before the entries are there.
        ASSERT_TRUE(waitFor([&] { return form->DeviceComboBox->count() >= 7; }));
    }
    void TearDown() override
    {
        // The dialog was given the address of the base fixture's connection, so it goes before the
        // base is torn down. From here on form points at nothing.
        dialog.reset();
        StandInFixture::TearDown();
    }

    QString shown() const { return form->TerminalMemo->toPlainText(); }

    // Leaves a running session with the device's prompt as the last text, so that a caller can
    // take shown() as the base to compare later echoes with. A fatal assertion in here ends only
    // this helper, not the test that called it.
    void openTerminal(const QString &device)
    {
        form->show();
        form->DeviceComboBox->setCurrentText(device);
        // The same button opens and closes the terminal; its caption tells which of the two the
        // next click does.
        form->OpenTerminalButton->click();
        ASSERT_TRUE(waitFor([&] { return form->EmulatorActive(); }));
        // The session counts as active before the device has written anything, so the prompt is
        // waited for separately. Text typed before it would mix with it.
        ASSERT_TRUE(waitFor([&] { return shown().endsWith(device + "> "); }));
        EXPECT_EQ(form->ActiveLabel->text(), "Active");
        EXPECT_EQ(form->OpenTerminalButton->text(), "Close Terminal");
    }

    // The keys only send; the window changes when the device's echo is back. A check after this
    // therefore waits and does not compare at once.
    void type(const QString &keys) { QTest::keyClicks(form->TerminalMemo, keys); }

    // An optional, so that a test can destroy the window and build another one while the
    // connection stays.
    std::optional<TTerminalEmulatorDialog> dialog;
    // Owned by the dialog and valid only as long as it; after a new emplace it has to be fetched
    // again.
    TTerminalForm *form = nullptr;
};

TEST_F(TerminalTest, ControlsKeepApartAtTheSmallestSize)
{
    form->show();
    form->resize(form->minimumSize());
    // Lets the layout act on the new size before the positions are read.
    QApplication::processEvents();
    const QList<QWidget *> row {form->DeviceComboBox, form->AllCapsCheckBox,
        form->OpenTerminalButton, form->BaudRatePicker, form->PauseCheckBox, form->ClearButton,
        form->HelpButton};
    // geometry() is relative to a widget's parent, so the comparison holds only for controls that
    // share one. A widget always overlaps itself, hence the test for a different one.
    for (QWidget *a : row) {
        for (QWidget *b : row) {
            if (a != b) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->objectName().toStdString() << " overlaps "
                    << b->objectName().toStdString();
            }
        }
    }
}

TEST_F(TerminalTest, ShowsWhatTheDeviceEchoes)
{
    openTerminal("QL95_Field");
    const QString prompt = shown();
    type("ab");
    QTest::keyClick(form->TerminalMemo, Qt::Key_Backspace);
    type("c");
    // All Caps is on from the start, so the line grows as A, AB, back to A, then AC. The backspace
    // too shows only through what the device sends back.
    ASSERT_TRUE(waitFor([&] { return shown() == prompt + "AC"; })) << shown().toStdString();
    QTest::keyClick(form->TerminalMemo, Qt::Key_Return);
    // The new prompt comes after the answer, so once it is there the whole answer can be looked
    // for.
    ASSERT_TRUE(waitFor([&] { return shown().endsWith("\nQL95_Field> "); }));
    EXPECT_TRUE(shown().contains("Unknown command: AC\n"));

    // One command, a block of lines back.
    type("help\r");
    // Waiting for a prompt at the end would succeed at once, as the one from before is still
    // there. The count tells them apart: one from opening, one after AC, the third after help.
    ASSERT_TRUE(waitFor([&] { return shown().count("QL95_Field> ") == 3; }));
    EXPECT_TRUE(shown().contains("HELP\nCommands:\n  HELP     this list\n"));
}

// A datalogger's terminal speaks Windows-1252: a key beyond ASCII leaves as its one byte there,
// the device's echo shows the letter typed, and the station's own texts show with their letters.
TEST_F(TerminalTest, LettersBeyondAsciiGoAndShowAsTyped)
{
    openTerminal("QL95_Field");
    const QString prompt = shown();
    // In Windows-1252 these are the bytes E9, B0, 80 and 8A. The last two lie where that code page
    // differs from Latin-1, so a mix-up of the two would show. All Caps is still on, yet the small
    // é is expected back unchanged.
    const QString letters = u"\u00E9\u00B0\u20AC\u0160"_qs;
    for (const QChar letter : letters) {
        // The events are built by hand with the letter as their text, because QTest::keyClicks
        // takes its characters through Latin-1, which has neither the euro sign nor the S with
        // caron.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(form->TerminalMemo, &press);
    }
    ASSERT_TRUE(waitFor([&] { return shown() == prompt + letters; })) << shown().toStdString();
    QTest::keyClick(form->TerminalMemo, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return shown().endsWith("\nQL95_Field> "); }));
    EXPECT_TRUE(shown().contains("Unknown command: " + letters + "\n")) << shown().toStdString();

    // A text the station keeps as a client wrote it shows in the terminal's code page too.
    const qint64 now = server.state().clock().now();
    ASSERT_EQ(server.state().changeLogger<commserver::TSimVariableOutcome>("QL95_Field",
                  [&](commserver::TSimLogger &logger) {
                      // The value is stored as UTF-8, where é is the two bytes C3 A9. Passed on
                      // unchanged they would read as two characters in Windows-1252, so the
                      // expected text shows that they were converted.
                      return logger.write(
                          "Public", "SiteNote", {}, QByteArray("Caf\xC3\xA9 M\xC3\xBCller"), now);
                  }),
        commserver::TSimVariableOutcome::Done);
    type("status\r");
    ASSERT_TRUE(waitFor([&] { return shown().contains("Site note: "); }));
    EXPECT_TRUE(shown().contains(u"Site note: Caf\u00E9 M\u00FCller\n"_qs))
        << shown().toStdString();
}

TEST_F(TerminalTest, AllCapsPasteAndPause)
{
    openTerminal("QL95_Field");
    const QString prompt = shown();
    // All Caps starts out on, so one click turns it off and "id" below comes back in small
    // letters.
    form->AllCapsCheckBox->click();
    EXPECT_FALSE(form->TerminalMemo->UpperCase());
    type("id");
    ASSERT_TRUE(waitFor([&] { return shown() == prompt + "id"; }));
    QApplication::clipboard()->setText("\r\nver\r\n");
    form->Paste();
    ASSERT_TRUE(waitFor([&] { return shown().contains("OS 3.07"); })) << shown().toStdString();

    form->PauseCheckBox->click();
    EXPECT_TRUE(form->TerminalMemo->isReadOnly());
    const QString before = shown();
    type("x");
    // Nothing signals that an echo did not come, so a fixed time is given for one to arrive.
    runEventsFor(200);
    EXPECT_EQ(shown(), before);
    // What arrives meanwhile waits; a backspace still takes a character off what shows.
    form->TerminalMemo->ShowReceived("QL95_Field", "kept\r\n", true);
    form->TerminalMemo->ShowReceived("QL95_Field", "\b", true);
    // A text without a line end keeps all of its characters.
    form->TerminalMemo->ShowReceived("QL95_Field", "xy", true);
    // The backspace works at once on the text that shows, taking one character off its end, while
    // the other two arrivals stay hidden.
    EXPECT_EQ(shown(), before.chopped(1));
    // Each arrival is held as its own entry, in order. The x typed during the pause is not among
    // them, so no echo of it came back: the key was not sent.
    EXPECT_EQ(form->TerminalMemo->LoggedData(), QStringList({"kept\r\n", "xy"}));
    form->PauseCheckBox->click();
    EXPECT_FALSE(form->TerminalMemo->isReadOnly());
    // The held entries start on a new line and each ends with one line end. "kept" already had its
    // own and gets no second, while "xy" is given one.
    EXPECT_EQ(shown(), before.chopped(1) + "\nkept\nxy\n");
    EXPECT_TRUE(form->TerminalMemo->LoggedData().isEmpty());
}

TEST_F(TerminalTest, AFailingLinkClosesTheTerminal)
{
    openTerminal("QL5_Weir");
    // The link is made to fail only once the session runs, so this covers a running terminal
    // breaking off and not a start that fails.
    failStation("QL5_Weir", commserver::TSimFailure::Unreachable);
    type("a");
    // No button is clicked here: the window has to go back to its closed state by itself.
    ASSERT_TRUE(waitFor([&] { return !form->EmulatorActive(); }));
    EXPECT_EQ(form->ActiveLabel->text(), "Not Active");
    EXPECT_EQ(form->OpenTerminalButton->text(), "Open Terminal");
    EXPECT_FALSE(form->TerminalMemo->isEnabled());
}

TEST_F(TerminalTest, ARateAboveTheDevicesIsRefused)
{
    // The logger's serial port now runs at 9600.
    server.state().station("QL7XTD_Pump", [](commserver::TSimStation &station, const auto &) {
        commserver::TSimStations::setBaudRate(station, 9600);
        return true;
    });
    // The rate tried below, 19200, is under the 115200 read for ComPort_1 but over the logger's
    // 9600, so it is the logger's rate that decides.
    ASSERT_TRUE(waitFor([&] { return form->Emulator->GetBaudRate("ComPort_1") == 115200; }));
    form->show();
    form->DeviceComboBox->setCurrentText("QL7XTD_Pump");
    form->TerminalMemo->SetBaudRate(19200);
    form->OpenTerminalButton->click();
    // The button is off while the start is pending and comes back with the outcome. Waiting for
    // that matters, as the terminal is also not active before any answer.
    EXPECT_FALSE(form->OpenTerminalButton->isEnabled());
    ASSERT_TRUE(waitFor([&] { return form->OpenTerminalButton->isEnabled(); }));
    EXPECT_FALSE(form->EmulatorActive());
    EXPECT_EQ(form->ActiveLabel->text(), "Not Active");

    form->TerminalMemo->SetBaudRate(9600);
    // The refusal leaves the window usable, and the same button starts a session at a rate the
    // logger can take.
    form->OpenTerminalButton->click();
    ASSERT_TRUE(waitFor([&] { return form->EmulatorActive(); }));
    // Starting, sending and stopping each answer false for a device name the emulator does not
    // know.
    EXPECT_FALSE(form->Emulator->StartTerminalEmulation("nowhere", 9600));
    EXPECT_FALSE(form->Emulator->SendToLogger('a', "nowhere"));
    EXPECT_FALSE(form->Emulator->StopTerminalEmulation("nowhere"));
}

TEST_F(TerminalTest, ARunningTerminalOutlivesMapChangesAndOtherDevicesStopping)
{
    openTerminal("QL95_Field");
    const TTerminalDeviceProxy *device = form->Emulator->GetDevice("QL95_Field");
    ASSERT_TRUE(device);
    // One device object carries a settings transaction and a terminal transaction, and they have
    // to run under different numbers.
    EXPECT_NE(device->SettingsTransNum(), device->TerminalTransNum());

    // The edit names the network version it is based on, which is why the version is read right
    // before it.
    ASSERT_EQ(server.state().editNetwork(server.state().network().version(),
                  [](commserver::TSimNetwork &network) {
                      return network.renameDevice(9, "QL5_Weir", "QL5_Creek");
                  }),
        commserver::TSimNetwork::Done);
    // The new name in the list shows that the changed map has reached the window. Without this
    // wait the checks below could run before the change and prove nothing.
    ASSERT_TRUE(waitFor([&] { return form->DeviceComboBox->findText("QL5_Creek") >= 0; }));
    // Another device's session ending is not this terminal's.
    form->Emulator->OnEmulationStopped(form->Emulator, "ComPort_1");
    EXPECT_TRUE(form->EmulatorActive());
    EXPECT_EQ(form->DeviceComboBox->currentText(), "QL95_Field");
    const QString prompt = shown();
    type("v");
    // The echo shows that the session still carries keys both ways, which the active flag alone
    // would not tell.
    ASSERT_TRUE(waitFor([&] { return shown() == prompt + "V"; }));

    // The terminal's device going from the map ends it.
    ASSERT_EQ(server.state().editNetwork(server.state().network().version(),
                  [](commserver::TSimNetwork &network) {
                      return network.deleteBranch(10, "QL95_Field");
                  }),
        commserver::TSimNetwork::Done);
    ASSERT_TRUE(waitFor([&] { return !form->EmulatorActive(); }));
    EXPECT_EQ(form->ActiveLabel->text(), "Not Active");
    EXPECT_TRUE(form->TerminalMemo->SelectedDevice().isEmpty());
}

TEST_F(TerminalTest, ATerminalClosedAndOpenedAgainWorks)
{
    openTerminal("QL95_Field");
    // The closed window's device sessions hear the end of their settings after it has gone.
    dialog.reset();
    dialog.emplace();
    dialog->SetServerConnection(&*connection);
    form = dialog->TerminalEmulator();
    // The new window starts with its own list, which has to fill again before a device can be
    // chosen.
    ASSERT_TRUE(waitFor([&] { return form->DeviceComboBox->count() >= 7; }));
    openTerminal("QL95_Field");
    const QString prompt = shown();
    type("v");
    ASSERT_TRUE(waitFor([&] { return shown() == prompt + "V"; }));
}

TEST_F(TerminalTest, TheSettingsSectionIsReadAndWritten)
{
    TempDir folder;
    TIniFile ini(folder.file("orvane.ini"));
    ini.writeBool("TerminalEmulator", "AllCaps", false);
    ini.writeString("TerminalEmulator", "SelectedDevice", "QL5_Weir");
    ini.writeInteger("TerminalEmulator", "BaudRate", 19200);
    ini.writeInteger("TerminalEmulator", "Width", 700);
    // The settings are taken over at once: the controls are checked below before the window is
    // first opened.
    dialog->SetIniFile(&ini);
    EXPECT_FALSE(form->AllCapsCheckBox->isChecked());
    EXPECT_EQ(dialog->SelectedDevice(), "QL5_Weir");
    EXPECT_EQ(form->BaudRatePicker->GetBaudRate(), 19200);
    EXPECT_EQ(form->width(), 700);
    // The call returns with the window still open, so the test can go on working it.
    EXPECT_TRUE(dialog->Execute(false));
    EXPECT_TRUE(dialog->Showing());
    form->AllCapsCheckBox->click();
    form->close();
    // Only All Caps was changed, by the click; after the close it is stored as true, and the other
    // three values come back as they were read.
    EXPECT_TRUE(ini.readBool("TerminalEmulator", "AllCaps"));
    EXPECT_EQ(ini.readString("TerminalEmulator", "SelectedDevice"), "QL5_Weir");
    EXPECT_EQ(ini.readInteger("TerminalEmulator", "BaudRate"), 19200);
    EXPECT_EQ(ini.readInteger("TerminalEmulator", "Width"), 700);
}

} // namespace
