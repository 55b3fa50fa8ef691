// Device settings against the stand-in server: every device's settings arrive after the map,
// changes and overrides come back as notifications, and the server's lists fill.
#include "StandInFixture.h"

#include "client/settings/DeviceSettings.h"
#include "client/settings/SettingsStream.h"

#include <QDir>

namespace {

// The tests change a setting, wait for the notification in the log and only then read the getter.
// Reading earlier could still give the old value, because the getters answer from what the server
// last reported.
class DeviceSettingsTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        settings.OnMapSettings = [this](QObject *) { log.append("map settings"); };
        // The flag is written as a number: 0 is a notification of the device's own settings, 1 one
        // of settings under an override.
        settings.OnDeviceSettings = [this](QObject *, const QString &device, bool overridden) {
            log.append(QStringLiteral("settings %1 %2").arg(device).arg(overridden));
        };
        settings.OnSettingsError = [this](QObject *, const QString &device, const QString &setting,
                                       const QString &text, int id, int code) {
            // The three texts go in with one call, so a percent sign in the first cannot be taken
            // as the place for the next.
            log.append(QStringLiteral("settings error %1 %2 %3 %4 %5")
                           .arg(device, setting, text)
                           .arg(id)
                           .arg(code));
        };
        settings.OnOverrideStopped = [this](QObject *, const QString &device) {
            log.append("override stopped " + device);
        };
        settings.OnError = [this](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("error %1 %2").arg(code).arg(text));
        };
        settings.OnComPortsAvailable = [this](QObject *) { log.append("ports"); };
        settings.OnCountriesAvailable = [this](QObject *) { log.append("countries"); };
        settings.OnDialingStringTranslated
            = [this](QObject *, const QString &dial) { log.append("dial " + dial); };
        settings.SetServerConnection(&*connection);
        connection->Connect();
        // The settings, ports and countries arrive as separate answers. All three are awaited
        // before the log is cleared, so that none of them turns up in the log of a test.
        ASSERT_TRUE(waitForLog("map settings"));
        ASSERT_TRUE(waitForLog("ports"));
        ASSERT_TRUE(waitForLog("countries"));
        log.clear();
    }
    void TearDown() override
    {
        // The component outlives TearDown, so it lets go of the connection before the base class
        // ends.
        settings.SetServerConnection(nullptr);
        StandInFixture::TearDown();
    }

    TDeviceSettings settings;
};

TEST_F(DeviceSettingsTest, EveryDeviceOfTheMapHasItsSettings)
{
    // Ports and bases have settings too, so the list is longer than that of the stations, and it
    // follows the map's order.
    EXPECT_EQ(settings.DeviceNames(),
        (QStringList {"IPPort_1", "QL95_Field", "QL7XTD_Pump", "ComPort_1", "QL5_Weir",
            "ZorvikBase_1", "QL60_Ridge", "ComPort_2", "ZorvikPort", "QL40_Meadow", "ComPort_3",
            "QL1_Orchard"}));
    for (const QString &device : settings.DeviceNames())
        EXPECT_TRUE(settings.IsUpToDate(device)) << device.toStdString();
    EXPECT_EQ(settings.GetDevType("ql95_field"), ldiQL95);
    EXPECT_EQ(settings.GetMaxTimeOnLine("QL95_Field"), 600000u);
    EXPECT_EQ(settings.GetComPortID("ComPort_1"), "ttyS0");
    EXPECT_EQ(settings.GetFileName("QL95_Field"), "");
    EXPECT_EQ(settings.GetSettings("QL95_Field")->FCurrentProgramName, "CPU:Default.dld");
    EXPECT_TRUE(settings.GetCommEnabled("QL95_Field"));

    // What the getters answer for a device that is not there.
    EXPECT_TRUE(settings.GetCommEnabled("Nowhere"));
    // Each getter has its own answer for an unknown device, and some look like real settings:
    // communication counts as enabled. A caller who must know whether the device exists cannot
    // tell from these values.
    EXPECT_EQ(settings.GetMaxTimeOnLine("Nowhere"), 999999u);
    EXPECT_EQ(settings.GetComPortID("Nowhere"), "Device not found.");
    EXPECT_EQ(settings.GetTapiAreaCode("Nowhere"), "");
    EXPECT_EQ(settings.GetRW7AttentionChar("Nowhere"), ' ');
    // A setter does show that the device is missing, by returning false.
    EXPECT_FALSE(settings.SetTimeZoneDiff("Nowhere", 1));
}

TEST_F(DeviceSettingsTest, AChangeComesBackAsANotification)
{
    // The true result only means that the change was sent. The new value is read after the
    // notification.
    ASSERT_TRUE(settings.SetTimeZoneDiff("QL95_Field", -3600000));
    ASSERT_TRUE(waitForLog("settings QL95_Field 0"));
    EXPECT_EQ(settings.GetTimeZoneDiff("QL95_Field"), -3600000);
    ASSERT_TRUE(settings.SetSwitchId("ComPort_1", 300));
    ASSERT_TRUE(waitForLog("settings ComPort_1 0"));
    // Only the low byte of the switch id is kept: 300 - 256 = 44.
    EXPECT_EQ(settings.GetSwitchId("ComPort_1"), 44u);
    EXPECT_FALSE(log.join(' ').contains("error")) << log.join(", ").toStdString();
}

TEST_F(DeviceSettingsTest, RefusedSettingsAreReportedByName)
{
    TVmrStream program;
    program.appendInt4(0);
    ASSERT_TRUE(
        settings.SetDeviceSetting("QL95_Field", SettingsStream::single(13, program), false));
    ASSERT_TRUE(waitForLog("settings error QL95_Field Logger program The setting is read only or "
                           "locked 13 1"));
    // This refusal ends in code 1 like the one before it, so only the text tells a locked setting
    // from an unknown one.
    ASSERT_TRUE(settings.SetDeviceSetting("QL95_Field", SettingsStream::single(14, {}), false));
    ASSERT_TRUE(waitForLog("settings error QL95_Field Low level poll Unknown setting id number "
                           "was specified 14 1"));
}

TEST_F(DeviceSettingsTest, AnOverrideStandsOverTheSettingUntilStopped)
{
    // The last argument makes this an override and not a change of the setting itself.
    ASSERT_TRUE(settings.SetMaxTimeOnLine("QL95_Field", 0, true));
    ASSERT_TRUE(waitForLog("settings QL95_Field 1"));
    EXPECT_EQ(settings.GetOverriddenSettings("QL95_Field")->maxTimeOnline, 0u);
    // The two getters are kept apart: the override is 0 while the setting beneath it still reads
    // 600000.
    EXPECT_EQ(settings.GetMaxTimeOnLine("QL95_Field"), 600000u);
    // The value is built in place as one four-byte number. Sent as an override, setting 4 is
    // refused with code 2, where the refused changes above gave 1.
    ASSERT_TRUE(settings.SetDeviceSetting("QL95_Field",
        SettingsStream::single(4,
            [] {
                TVmrStream v;
                v.appendUInt4(5);
                return v;
            }()),
        true));
    ASSERT_TRUE(waitForLog("settings error QL95_Field Extra response time The setting cannot be "
                           "overridden 4 2"));
    ASSERT_TRUE(settings.StopSettingsOverride("QL95_Field"));
    ASSERT_TRUE(waitForLog("override stopped QL95_Field"));
    // Without an override this getter still returns settings, now with the device's own value in
    // them.
    EXPECT_EQ(settings.GetOverriddenSettings("QL95_Field")->maxTimeOnline, 600000u);
}

// A client that goes (or is killed) leaves no station held by its override.
TEST_F(DeviceSettingsTest, AnOverrideEndsWithTheSessionThatMadeIt)
{
    // A second component on the same connection plays the other client. It is held by a pointer so
    // that the test decides when it goes.
    auto other = std::make_unique<TDeviceSettings>();
    other->SetServerConnection(&*connection);
    // The other component must have the device's settings before it can change them.
    ASSERT_TRUE(waitFor([&] { return other->IsUpToDate("QL95_Field"); }));
    ASSERT_TRUE(other->SetMaxTimeOnLine("QL95_Field", 0, true));
    // The fixture's own component is told of an override that another one made.
    ASSERT_TRUE(waitForLog("settings QL95_Field 1"));
    EXPECT_EQ(settings.GetOverriddenSettings("QL95_Field")->maxTimeOnline, 0u);

    // The override is never stopped by a call here; destroying the component has to be enough to
    // end it.
    other.reset();
    ASSERT_TRUE(waitForLog("override stopped QL95_Field"));
    EXPECT_EQ(settings.GetOverriddenSettings("QL95_Field")->maxTimeOnline, 600000u);
}

TEST_F(DeviceSettingsTest, TheServersListsAndRules)
{
    EXPECT_EQ(settings.TapiLines(), "Standard 56000 bps Modem\r\nField Radio Modem");
    EXPECT_EQ(settings.CountryCount(), 5);
    EXPECT_EQ(settings.GetCountry(settings.GetCountryIndex("Germany")).countryCode, 49u);
    // A country that is not listed gives -1, so an index should be checked before it is passed on
    // to GetCountry.
    EXPECT_EQ(settings.GetCountryIndex("Atlantis"), -1);
    // The computer's serial ports, then those the network's paths use that it lacks.
    QStringList ports = QDir("/dev").entryList(
        {"ttyS*", "ttyUSB*", "ttyACM*"}, QDir::System | QDir::Files, QDir::Name);
    // The expected list depends on the computer that runs the test. On one that has only ttyS0,
    // the names ttyS1 and ttyS2 are added behind it; on one with all three nothing is added.
    for (const QString used : {"ttyS0", "ttyS1", "ttyS2"})
        if (!ports.contains(used))
            ports.append(used);
    EXPECT_EQ(settings.GetComPorts(), ports);

    settings.TranslateDialingString("Standard 56000 bps Modem", 49, "30", "5550100");
    // The translated text is 011, then country 49, area 30 and the number 5550100.
    ASSERT_TRUE(waitForLog("dial 01149305550100"));
    log.clear();
    settings.TranslateDialingString("Standard 56000 bps Modem", 49, "30", "");
    // Without a number to dial the callback comes during the call itself, so nothing is waited
    // for.
    EXPECT_EQ(log, QStringList {"dial "});

    TDeviceTypeId defaultsType = ldiNull;
    // Zero stands for no answer yet, which is what the wait below goes by.
    quint32 defaultsOutcome = 0;
    settings.OnDefaultSettings = [&](QObject *, TDeviceTypeId type, quint32 outcome, TVmrMsg *) {
        defaultsType = type;
        defaultsOutcome = outcome;
    };
    // Two types are asked for, and the first report is for the first of them.
    settings.listDefaultSettings({ldiComPort, ldiQL95});
    ASSERT_TRUE(waitFor([&] { return defaultsOutcome != 0; }));
    EXPECT_EQ(defaultsType, ldiComPort);
    EXPECT_EQ(defaultsOutcome, 1u);
}

TEST_F(DeviceSettingsTest, IdentifiesTheProtocolOfALogger)
{
    settings.OnIdentifyProtocolStopped = [this](QObject *, const QString &device, quint32 outcome,
                                             quint32 protocol, quint32, quint32) {
        log.append(QStringLiteral("identified %1 %2 %3").arg(device).arg(outcome).arg(protocol));
    };
    // The call only starts the identification. Its result comes through the callback: outcome 1
    // with protocol 4.
    ASSERT_TRUE(settings.identifyLoggerProtocol("QL60_Ridge"));
    ASSERT_TRUE(waitForLog("identified QL60_Ridge 1 4"));
    EXPECT_FALSE(settings.identifyLoggerProtocol("Nowhere"));
}

} // namespace
