// The modem list against the stand-in server: adding, changing and deleting the user's own
// modems, each refusal with its error, and listings matched to their answers.
#include "StandInFixture.h"

#include "client/modem/ModemSettings.h"
#include "messaging/wire/VmrStream.h"

namespace {

// Every event of the modem list becomes a log line. SetUp returns only after the first
// "available", so each test starts with a filled list and an empty log.
class ModemSettingsTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        modems.OnModemListAvailable = [this](QObject *) { log.append("available"); };
        modems.OnModemAdded = [this](QObject *, const QString &n) { log.append("added " + n); };
        modems.OnModemChanged = [this](QObject *, const QString &n) { log.append("changed " + n); };
        modems.OnModemDeleted = [this](QObject *, const QString &n) { log.append("deleted " + n); };
        modems.OnError = [this](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("error %1 %2").arg(code).arg(text));
        };
        modems.SetServerConnection(&*connection);
        connection->Connect();
        ASSERT_TRUE(waitForLog("available"));
        log.clear();
    }
    void TearDown() override
    {
        modems.SetServerConnection(nullptr);
        StandInFixture::TearDown();
    }
    // The position of a name is also its index for GetModemInfo, and -1 means it is absent. The
    // list ends in a line break, so the split yields one empty entry more than there are modems.
    int indexOf(const QString &name) const
    {
        return int(modems.GetModemList().split("\r\n").indexOf(name));
    }

    TModemSettings modems;
};

TEST_F(ModemSettingsTest, ListsTheBuiltInModems)
{
    EXPECT_EQ(modems.GetModemList(), "<default modem>\r\nStandard 56000 bps Modem\r\n");
    const TModemInfo &builtIn = modems.GetModemInfo(0);
    EXPECT_EQ(builtIn.TypeName(), "<default modem>");
    EXPECT_EQ(builtIn.Reset(), "ATZ");
    EXPECT_FALSE(builtIn.Custom());
    // Two modems make 0 and 1 the valid indexes, so -1 and 2 are the nearest ones outside on
    // either side.
    EXPECT_THROW(modems.GetModemInfo(-1), ERangeError);
    EXPECT_THROW(modems.GetModemInfo(2), ERangeError);
}

TEST_F(ModemSettingsTest, AddsChangesAndDeletesTheUsersModems)
{
    modems.AddModem("Field modem", "ATZ", "AT&F");
    ASSERT_TRUE(waitForLog("added Field modem"));
    // An edit brings two events: its own confirmation and then the refreshed list. The list is
    // read only after the second one.
    ASSERT_TRUE(waitForLog("available"));
    const int at = indexOf("Field modem");
    ASSERT_GE(at, 0);
    EXPECT_TRUE(modems.GetModemInfo(at).Custom());
    EXPECT_EQ(modems.GetModemInfo(at).Init(), "AT&F");

    // Without the clear, the "available" left from the previous step would end the next wait too
    // early.
    log.clear();
    modems.ChangeModem("Field modem", "ATZ0", "AT&F S0=1");
    ASSERT_TRUE(waitForLog("changed Field modem"));
    ASSERT_TRUE(waitForLog("available"));
    EXPECT_EQ(modems.GetModemInfo(indexOf("Field modem")).Init(), "AT&F S0=1");

    log.clear();
    modems.DeleteModem("Field modem");
    ASSERT_TRUE(waitForLog("deleted Field modem"));
    ASSERT_TRUE(waitForLog("available"));
    EXPECT_EQ(indexOf("Field modem"), -1);
}

TEST_F(ModemSettingsTest, RefusalsReachTheErrorEvent)
{
    // The user's own modem is needed below: the built-in ones are refused as read only before
    // other reasons can show.
    modems.AddModem("Spare", "ATZ", "AT");
    ASSERT_TRUE(waitForLog("added Spare"));
    // A phone modem of the network uses the modem type.
    ASSERT_EQ(server.state().editNetwork(server.state().network().version(),
                  [](commserver::TSimNetwork &network) {
                      return network.addDevice(20, "ComPort_1",
                          commserver::TSimNetwork::LastChildOfAnchor, ldiPHModem, "Phone_1");
                  }),
        commserver::TSimNetwork::Done);
    // The phone modem's setting 25 names its modem type. With "Spare" written there, the server
    // counts that modem as in use and refuses to delete it with error 8.
    server.state().station(
        "Phone_1", [](commserver::TSimStation &station, const commserver::TSimDevice &) {
            TVmrStream type;
            type.appendUnicodeString("Spare");
            station.settings[25] = type.data();
            return false;
        });

    struct Case
    {
        std::function<void()> action;
        QString error;
    };
    // The cases share one server and run in order. As all of them are refused, "Spare" is still
    // there for the later ones. A missing modem gives error 4 when changed but 7 when deleted, and
    // QChar(7) is a control character.
    const Case cases[] = {
        {[&] { modems.AddModem("<default modem>", "ATZ", "AT"); },
            "error 3 The modem is already defined."},
        {[&] { modems.ChangeModem("<default modem>", "ATZ", "AT"); },
            "error 5 The modem is read only and cannot be changed."},
        {[&] { modems.ChangeModem("Spare", "ATZ", QString("AT") + QChar(7)); },
            "error 6 Invalid characters found in the modem settings."},
        {[&] { modems.ChangeModem("Nowhere", "ATZ", "AT"); }, "error 4 The modem was not found."},
        {[&] { modems.DeleteModem("Spare"); },
            "error 8 The modem is in use and cannot be deleted."},
        {[&] { modems.DeleteModem("<default modem>"); },
            "error 9 The specified modem cannot be deleted."},
        {[&] { modems.DeleteModem("Nowhere"); }, "error 7 The modem does not exist."},
    };
    for (const Case &c : cases) {
        // Names the expected error in a failure message, since all cases fail on the same line.
        SCOPED_TRACE(c.error.toStdString());
        log.clear();
        c.action();
        ASSERT_TRUE(waitForLog(c.error));
    }
}

} // namespace
