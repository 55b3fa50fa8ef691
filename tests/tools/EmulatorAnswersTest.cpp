// The terminal's client against a scripted server, for answers the stand-in never sends: a
// device's fastest rate among settings it does not know, and malformed answers, each reported
// with the handler's name while what follows them still arrives.
#include "tests/client/FakeServerFixture.h"

#include "tools/terminal/Emulator.h"

namespace {

// Plays a scripted server against a real TEmulator. The handlers write what they are told as lines
// in a shared log, so a test compares text instead of keeping a flag for each event.
class EmulatorAnswersTest : public FakeServerFixture
{
protected:
    void SetUp() override
    {
        serveMap({{ldiQL95, 1, "L", 0}});
        // The list holds two settings, each an identifier, a length in bytes and a value. Setting
        // 99 has length 2 and comes first, so the client must step over it by its length to reach
        // setting 70, whose four bytes hold 57600.
        server.on(304, [](const FakeFrame &request) {
            TVmrStream settings;
            settings.appendUInt4(2);
            settings.appendUInt4(99);
            settings.appendUInt4(2);
            settings.appendUint2(7);
            settings.appendUInt4(70);
            settings.appendUInt4(4);
            settings.appendUInt4(57600);
            return std::vector<FakeFrame> {answer(request, 305, settings.data())};
        });
        // The first text announces 5 characters and carries only "ab"; the second announces 2 and
        // carries "ok". Both follow the start answer, so the broken one arrives while the
        // emulation is running.
        server.on(268, [](const FakeFrame &request) {
            TVmrStream cut;
            cut.appendBool(true);
            cut.appendInt4(5);
            cut.appendRaw("ab", 2);
            TVmrStream text;
            text.appendBool(true);
            text.appendInt4(2);
            text.appendRaw("ok", 2);
            return std::vector<FakeFrame> {answer(request, 269, FakeServer::uint4(1)),
                answer(request, 271, cut.data()), answer(request, 271, text.data())};
        });
        emulator.OnMapChanged = [this](QObject *, quint32) { log.append("map"); };
        emulator.OnError = [this](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("error %1 %2").arg(code).arg(text));
        };
        emulator.OnEmulationStarted
            = [this](QObject *, const QString &device) { log.append("started " + device); };
        emulator.OnServerSend
            = [this](QObject *, const QString &device, const QString &text, bool more) {
                  log.append(QStringLiteral("%1 sent %2 %3").arg(device, text).arg(more));
              };
        // The handlers are in place before connecting, so the first map event is not missed.
        // Clearing the log after it lets the test start from an empty one.
        connectComponent(emulator);
        ASSERT_TRUE(logHas({"map"}));
        log.clear();
    }
    void TearDown() override
    {
        emulator.SetServerConnection(nullptr);
        FakeServerFixture::TearDown();
    }

    TEmulator emulator;
};

TEST_F(EmulatorAnswersTest, ReadsTheFastestRateAndReportsACutText)
{
    // The rate arrives in an answer of its own, so it is waited for.
    ASSERT_TRUE(waitFor([&] { return emulator.GetBaudRate("L") == 57600; }));
    EXPECT_EQ(emulator.Devices(), "L");
    EXPECT_EQ(emulator.GetBaudRate("nowhere"), 0);
    ASSERT_TRUE(emulator.StartTerminalEmulation("L", 9600));
    EXPECT_TRUE(logHas({"started L",
        "error 3 Internal Error! Not at end of message in "
        "\"TerminalEmulationReceiveNotification\"",
        "L sent ok 1"}));
}

} // namespace
