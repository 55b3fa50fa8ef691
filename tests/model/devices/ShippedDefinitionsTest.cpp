// The definition files that ship beside the generator, read as the generator reads them.
#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/DeviceModel.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "platform/IniFile.h"
#include "tests/model/DeviceFixture.h"

#include <QDir>

namespace {

// "name:count first-last" per connection type, in type order.
QStringList channelSummary(const TDevice &device)
{
    QStringList summary;
    for (const TChannel &type : device.Channels) {
        const QList<TChannelAttribute> &channels = type.ChannelAttributes;
        // Each arg call fills the lowest marker left, so the calls must keep this order. For a
        // type without channels, value(0) yields a default attribute, whereas last() may not be
        // called on an empty list, hence the test for emptiness.
        summary << QStringLiteral("%1:%2 %3-%4")
                       .arg(type.ChannelName)
                       .arg(channels.size())
                       .arg(channels.value(0).ChannelNumber)
                       .arg(channels.isEmpty() ? 0 : channels.last().ChannelNumber);
    }
    return summary;
}

QList<int> flagNumbers(const TDatalogger &logger)
{
    // The numbers keep the order in which the datalogger holds its flags, so a comparison with the
    // expected list checks the order as well as the contents.
    QList<int> numbers;
    for (const auto &flag : logger.Flags)
        numbers << flag->FlagNumber;
    return numbers;
}

} // namespace

// Points the fixture at the real definition files instead of ones written by the test. The
// expected values below therefore mirror those files, and a change to a shipped definition has to
// be matched here.
class ShippedDefinitions : public DeviceFixture
{
protected:
    void SetUp() override
    {
        TKzSession::TSetup shipped = setup();
        // The folder comes from the environment and needs its closing slash because file names are
        // appended to it directly. If ORVANE_BIN_DIR is not set, the folder becomes "/" and the
        // definitions are not found.
        shipped.programFolder = qEnvironmentVariable("ORVANE_BIN_DIR") + QLatin1Char('/');
        // The new session replaces the one the fixture held, so the window has to be attached
        // again for messages to reach window.messages, which the tests below inspect.
        session = std::make_unique<TKzSession>(shipped);
        session->SetWindow(&window);
    }
};

TEST_F(ShippedDefinitions, DataloggersLoadTheirKeysTerminalsAndChannels)
{
    // Channel types are listed in the order the definition gives them, which matters because code
    // reaches them by position in Channels. scanUnitsIndex counts from 0 within scanUnits: index 1
    // of "Milliseconds,Seconds,Minutes" is Seconds, so the QL1 starts with a scan rate of 5
    // seconds.
    const struct
    {
        const char *file;
        const char *name;
        const char *displayName;
        int terminals;
        QStringList channels;
        bool tarbasic;
        bool tableDriven;
        bool star4;
        bool seconds;
        double scanRate;
        const char *scanUnits;
        int scanUnitsIndex;
        QList<int> flags;
    } cases[] = {
        {"QL7X.DLF", "QL7X", "QL7X", 24,
            {"SE:8 1-8", "DIFF:4 1-4", "EXCITE:2 1-2", "BRIDGE:2 1-2", "PULSE:2 1-2",
                "CONTROL:2 1-2", "POWER:2 1-2"},
            false, false, true, true, 1.0, "Seconds", 0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"QL5TD.DLF", "QL5TD/QL5ZV", "QL5TD/QL5ZV", 12,
            {"SE:4 1-4", "DIFF:2 1-2", "EXCITE:1 1-1", "PULSE:1 1-1", "CONTROL:1 1-1",
                "POWER:1 1-1"},
            false, true, false, true, 1.0, "Seconds", 0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"QL1.DLF", "QL1 Series", "QL1 Series", 13,
            {"SE:4 1-4", "DIFF:2 1-2", "EXCITE:1 1-1", "PULSE:1 1-1", "CONTROL:2 1-2",
                "POWER:1 1-1"},
            true, false, false, true, 5.0, "Milliseconds,Seconds,Minutes", 1,
            {1, 2, 3, 4, 5, 6, 7, 8}},
        {"QL95X.DLF", "QL95X", "QL95X Modular", 8, {"SE:1 1-1", "POWER:2 1-2", "SERIAL:1 1-1"},
            true, false, false, true, 1.0, "Milliseconds,Seconds,Minutes", 1, {}},
        {"QL2X.DLF", "QL2X", "QL2X", 12,
            {"SE:4 1-4", "DIFF:2 1-2", "EXCITE:1 1-1", "PULSE:1 1-1", "CONTROL:1 1-1",
                "POWER:1 1-1"},
            false, false, false, false, 10.0, "Seconds", 0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"QL3.DLF", "QL3", "QL3", 12,
            {"SE:4 1-4", "DIFF:2 1-2", "EXCITE:1 1-1", "PULSE:1 1-1", "CONTROL:1 1-1",
                "POWER:1 1-1"},
            false, false, false, false, 10.0, "Seconds", 0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"QLW1.DLF", "QLW1", "QLW1 Wireless", 6, {"SE:2 1-2", "PULSE:1 1-1", "POWER:1 1-1"}, true,
            false, false, true, 5.0, "Milliseconds,Seconds,Minutes", 1, {1, 2, 3, 4}},
    };
    for (const auto &c : cases) {
        auto logger = TDatalogger::CreateFromFile(QLatin1String(c.file));
        EXPECT_EQ(logger->Name, c.name) << c.file;
        EXPECT_EQ(logger->DisplayName, c.displayName) << c.file;
        EXPECT_EQ(logger->Extension, ".DLD") << c.file;
        EXPECT_EQ(logger->ConnectorCount(), c.terminals) << c.file;
        EXPECT_EQ(channelSummary(*logger), c.channels) << c.file;
        EXPECT_EQ(logger->SupportsTarbasic, c.tarbasic) << c.file;
        EXPECT_EQ(logger->TableDriven, c.tableDriven) << c.file;
        EXPECT_EQ(logger->SupportsStar4, c.star4) << c.file;
        EXPECT_EQ(logger->SupportsSeconds, c.seconds) << c.file;
        EXPECT_EQ(logger->ScanRate, c.scanRate) << c.file;
        EXPECT_EQ(logger->ScanUnits, c.scanUnits) << c.file;
        EXPECT_EQ(logger->ScanUnitsIndex, c.scanUnitsIndex) << c.file;
        EXPECT_EQ(flagNumbers(*logger), c.flags) << c.file;
        // The download message follows the program language: message 100 for models that support
        // Tarbasic, 61 for the others.
        EXPECT_EQ(logger->DownloadMsg, kzmsg::LoadMessage(c.tarbasic ? 100 : 61)) << c.file;
    }

    auto ql7x = TDatalogger::CreateFromFile(QStringLiteral("QL7X.DLF"));
    EXPECT_EQ(ql7x->PelmicName, "QL7X");
    EXPECT_EQ(ql7x->HighResolutionLabel, "High Resolution");
    // Position 3 is BRIDGE in the QL7X summary above. Indexes holds positions in Connectors,
    // counted from 0 over all strips, so 12 leads to terminal E1.
    const TChannelAttribute &bridge = ql7x->Channels[3].ChannelAttributes[0];
    EXPECT_EQ(bridge.Indexes, QList<int>({12, 0, 1}));
    EXPECT_EQ(ql7x->Connectors[bridge.Indexes[0]].TerminalName, "E1");
    EXPECT_EQ(ql7x->Connectors[23].StripNumber, 2);
    // Single-ended channel 7, at position 6. Two such channels share one numbered terminal pair,
    // so the seventh is the H side of pair 4.
    const TChannelAttribute &seventh = ql7x->Channels[0].ChannelAttributes[6];
    EXPECT_EQ(ql7x->Connectors[seventh.Indexes[0]].TerminalName, "4H");
    // A sensor asking for power gets the 12 V output, the first power output on every model.
    const TChannelAttribute &power = ql7x->Channels[6].ChannelAttributes[0];
    EXPECT_EQ(ql7x->Connectors[power.Indexes[0]].TerminalName, "12V");
    auto ql1 = TDatalogger::CreateFromFile(QStringLiteral("QL1.DLF"));
    EXPECT_EQ(ql1->TarbasicPreComp, "QL1COMP1.EXE");
    // Every Tarbasic model names its precompiler; only the wireless one scans without options.
    for (const char *file : {"QL95X.DLF", "QLW1.DLF"}) {
        auto tarbasic = TDatalogger::CreateFromFile(QLatin1String(file));
        EXPECT_EQ(tarbasic->TarbasicPreComp, "QL1COMP1.EXE") << file;
        EXPECT_EQ(tarbasic->Wireless, QLatin1String(file) == QLatin1String("QLW1.DLF")) << file;
    }
    EXPECT_EQ(ql1->ValidScanIntervals, "10|60000,0.01|3600,1|60");
    QString lowest;
    QString highest;
    // Index 2 selects the third pair, 1|60, which belongs to Minutes. Half a minute lies below 1,
    // hence result 144 together with both bounds.
    EXPECT_EQ(Kzmisc::ValidateScanInterval(QStringLiteral("0.5"), 2, *ql1, lowest, highest), 144);
    EXPECT_EQ(lowest + "-" + highest, "1-60");
}

TEST_F(ShippedDefinitions, TheModularDataloggerContinuesItsChannelsOnItsCards)
{
    auto logger = TDatalogger::CreateFromFile(QStringLiteral("QL95X.DLF"));
    session->CurrentDatalogger = logger.get();
    // Cards go into slots 4, 5 and 6, and the order of the calls decides the numbering: each
    // card's channels and terminals continue after those already present.
    logger->AddCard(
        QStringLiteral("QL7423"), QStringLiteral("QL7423"), 4, QStringLiteral("QL7423.CRD"));
    logger->AddCard(
        QStringLiteral("QL7428"), QStringLiteral("QL7428"), 5, QStringLiteral("QL7428.CRD"));
    logger->AddCard(
        QStringLiteral("QL8463"), QStringLiteral("QL8463"), 6, QStringLiteral("QL8463.CRD"));
    EXPECT_TRUE(window.messages.isEmpty());
    // Types the datalogger already has are extended in place, while new ones are appended. SE
    // grows from 1 to 17, its own channel plus 8 from each of two cards, and DIFF, EXCITE and
    // BRIDGE follow behind SERIAL.
    EXPECT_EQ(channelSummary(*logger),
        QStringList({"SE:17 1-17", "POWER:2 1-2", "SERIAL:1 1-1", "DIFF:10 1-10", "EXCITE:2 1-2",
            "BRIDGE:2 1-2"}));
    EXPECT_EQ(logger->ConnectorCount(), 8 + 10 + 10 + 8);
    for (const int slot : {4, 5, 6}) {
        // The datalogger's own 8 terminals come first and the first two cards bring 10 each, so
        // the cards start at 8, 18 and 28. The formula holds only while the cards before a slot
        // have 10 terminals.
        const int first = 8 + 10 * (slot - 4);
        EXPECT_EQ(logger->Connectors[first].UsedFor, slot);
        EXPECT_EQ(logger->Connectors[first].StripNumber, 10);
        EXPECT_EQ(logger->Connectors[first + 5].StripNumber, 11);
    }
    // The second card's first channel sits on its own first terminal.
    const TChannelAttribute &tenth = logger->Channels[0].ChannelAttributes[9];
    // Channel 1 is the datalogger's own and 2 to 9 lie on the first card, so channel 10 opens the
    // second card. Its terminal position is shifted as well, to 8 + 10 = 18.
    EXPECT_EQ(tenth.ChannelNumber, 10);
    EXPECT_EQ(tenth.Indexes, QList<int>({18}));
    EXPECT_EQ(logger->Connectors[18].UsedFor, 5);
    // Both measurement cards hold one run of single-ended channels.
    EXPECT_EQ(logger->ModularRoomCount(QStringLiteral("SE"), true, 1), 16);
    // Without leave to span cards, the best single card decides: 8 channels instead of the 16 that
    // the two neighbours offer together.
    EXPECT_EQ(logger->ModularRoomCount(QStringLiteral("SE"), false, 1), 8);

    // The pulse and control card brings the types no other card has, and runs with no other.
    logger->AddCard(
        QStringLiteral("QL7447"), QStringLiteral("QL7447"), 7, QStringLiteral("QL7447.CRD"));
    EXPECT_TRUE(window.messages.isEmpty());
    // Skips the six types checked above; what remains shows that the new card only appended types
    // and that their numbering starts at 1.
    EXPECT_EQ(channelSummary(*logger).mid(6), QStringList({"PULSE:4 1-4", "CONTROL:4 1-4"}));
    EXPECT_EQ(logger->ConnectorCount(), 8 + 10 + 10 + 8 + 12);
    EXPECT_EQ(logger->Connectors.last().UsedFor, 7);
    for (const char *other : {"QL7423", "QL7428", "QL8463", "QL8462"})
        EXPECT_FALSE(Kzmisc::SameCardModel(QStringLiteral("QL7447"), QLatin1String(other)));
    EXPECT_EQ(logger->ModularRoomCount(QStringLiteral("PULSE"), true, 1), 4);
    // ModularRunStart answers from the runs found by the ModularRoomCount call just before it, so
    // the two must stay in this order. A needed number of 0 asks for the start of the longest run.
    EXPECT_EQ(logger->ModularRunStart(0), 1);
}

TEST_F(ShippedDefinitions, TheDeviceAndTheModelList)
{
    TMultiplexer device {QString()};
    device.LoadDefinition(QStringLiteral("RX16.MUX"));
    EXPECT_EQ(device.Name, "RX16");
    EXPECT_EQ(device.Connectors.size(), 22);
    EXPECT_EQ(channelSummary(device), QStringList({"SE:16 1-16", "DIFF:8 1-8"}));
    // The device names the dataloggers it may be attached to.
    auto ql7x = TDatalogger::CreateFromFile(QStringLiteral("QL7X.DLF"));
    EXPECT_EQ(session->ValidateDefinitionFile(*ql7x, QStringLiteral("RX16.MUX")), 0);
    // Only the name changes, and the same file is now refused with 14, so the check compares the
    // datalogger's name with the list in the definition. A device in place of a datalogger is not
    // held to that list, and a file that does not exist gives 17.
    ql7x->Name = QStringLiteral("QL4");
    EXPECT_EQ(session->ValidateDefinitionFile(*ql7x, QStringLiteral("RX16.MUX")), 14);
    EXPECT_EQ(session->ValidateDefinitionFile(device, QStringLiteral("RX16.MUX")), 0);
    EXPECT_EQ(session->ValidateDefinitionFile(device, QStringLiteral("Gone.MUX")), 17);

    TDeviceModel models(TDeviceModel::Dataloggers);
    // These are model names, not display names, sorted by file: QL5TD.DLF appears as QL5TD/QL5ZV
    // and QL1.DLF as QL1 Series.
    EXPECT_EQ(models.Names,
        QStringList({"QL1 Series", "QL2X", "QL3", "QL5TD/QL5ZV", "QL7X", "QL95X", "QLW1"}));
    ASSERT_EQ(models.Images.size(), 7);
    for (const QImage &image : models.Images) {
        EXPECT_EQ(image.size(), QSize(75, 50));
        // A transparent corner with an opaque centre shows that a picture was found and placed;
        // the blank image used for a missing picture would fail at the centre.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(image.pixelColor(37, 25).alpha(), 255);
    }
    TDeviceModel devices(TDeviceModel::Devices);
    EXPECT_EQ(devices.DisplayNames, QStringList({"RX16 Relay Multiplexer"}));
    EXPECT_TRUE(window.messages.isEmpty());
}

TEST_F(ShippedDefinitions, SensorOutputAndTableFilesOfferedAsTheirHeadersSay)
{
    const QDir folder(session->ProgramFolder());
    // QDir matches these patterns without regard to case unless told otherwise, and a file that
    // fits two of them is listed once. The count below has to change whenever such a file is added
    // or removed.
    const QStringList files
        = folder.entryList({QStringLiteral("*.KZS"), QStringLiteral("*.kzs"),
                               QStringLiteral("*.OUT"), QStringLiteral("*.plt")},
            QDir::Files);
    EXPECT_EQ(files.size(), 27);
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        TIniFile file(folder.filePath(name));
        // The section holding the header depends on the file, as with CalcFile for usrentrd.kzs
        // below, so it has to be worked out from the name before any key is read.
        const QString section = Kzmisc::HeaderSectionOf(name);
        bool isNumber = false;
        file.readString(section, QStringLiteral("BriskletVersion")).toDouble(&isNumber);
        EXPECT_TRUE(isNumber);
        for (const char *key : {"DataLoggers", "Device", "Supports"})
            EXPECT_FALSE(file.readString(section, QLatin1String(key)).contains(", "));
    }
    QString tree;
    // Result 0 means the file is offered; the reasons for a refusal are not told apart here. The
    // kind matters: RX16THRM.KZS is refused as kind 1 and offered as kind 2 for the same
    // datalogger and device.
    const auto offered = [&](const char *file, int kind) {
        return session->FilterDefinitionFile(QStringLiteral("QL7X"), QStringLiteral("RX16"),
                   QLatin1String(file), kind, QStringLiteral("RX16.MUX"), tree)
            == 0;
    };
    EXPECT_TRUE(offered("SEVOLT.KZS", 1));
    EXPECT_TRUE(offered("THERMPRB.KZS", 1));
    EXPECT_FALSE(offered("RX16THRM.KZS", 1));
    EXPECT_TRUE(offered("RX16THRM.KZS", 2));
    // The choice stays on the session and affects later filtering, so it is set only after the
    // checks that run without it.
    session->SupportsChoice = QStringLiteral("Irrigation");
    EXPECT_TRUE(offered("FLOWPULS.KZS", 1));

    // Read through TSensor whatever their header section, so a calculation file and a .plt file
    // stand beside ordinary sensors. HEATCTRL.KZS is the one entry that must report itself as a
    // control.
    const struct
    {
        const char *file;
        const char *shortName;
        int reps;
        bool exclusive, control, userReps;
    } sensors[] = {
        {"SEVOLT.KZS", "SEVolt", 1, false, false, true},
        {"THERMPRB.KZS", "Therm", 1, false, false, true},
        {"WINDDIR.KZS", "WindDir", 1, false, false, true},
        {"HEATCTRL.KZS", "Heater", 1, false, true, true},
        {"usrentrd.kzs", "UsrCalc", 1, false, false, true},
        {"default.plt", "Default", 1, false, false, true},
    };
    for (const auto &test : sensors) {
        SCOPED_TRACE(test.file);
        TSensor sensor(QLatin1String(test.file), 1);
        EXPECT_EQ(sensor.ShortName, QLatin1String(test.shortName));
        EXPECT_EQ(sensor.Reps, test.reps);
        EXPECT_EQ(sensor.Exclusive, test.exclusive);
        EXPECT_EQ(sensor.IsControl(), test.control);
        EXPECT_EQ(sensor.UserRepsEnabled, test.userReps);
    }
    EXPECT_EQ(Kzmisc::HeaderSectionOf("usrentrd.kzs"), "CalcFile");
    // Outputs can be built without a sensor or table behind them, as the null pointers show, and
    // their header values are still filled in.
    TOutput table(QStringLiteral("table.plt"), nullptr, nullptr, 0);
    EXPECT_EQ(table.ShortName, "n/a");
    TOutput maximum(QStringLiteral("MAX.OUT"), nullptr, nullptr, 0);
    EXPECT_TRUE(maximum.CanEdit);
    EXPECT_EQ(maximum.OutputFileVersion, "1.1");
}
