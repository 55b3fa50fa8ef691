#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/MuxToLoggerConnections.h"
#include "model/measurements/Attribute.h"
#include "tests/model/DeviceFixture.h"

#include <QDir>

class Datalogger : public DeviceFixture
{
protected:
    std::unique_ptr<TDatalogger> load(const QStringList &lines)
    {
        writeDefinition(QStringLiteral("QT9.DLF"), lines);
        return TDatalogger::CreateFromFile(QStringLiteral("QT9.DLF"));
    }
};

TEST_F(Datalogger, ReadsTheModelKeys)
{
    auto logger
        = load({"QT9", "2.5", "Compiler=qc9", "PelmicName=QT9 Pelmic", "HighResolution=High",
            "LowResolution=Low", "OutputUnits=Min,Hr", "Tarbasic=true", "Seconds= true",
            "Star4=TRUE", "OutputRange=1|60,1|24", "ScanUnits=Milliseconds,&Seconds,Minutes",
            "ScanRange=100|900,1|60,1|5", "Flags=1,2,x,4", "PhysicalsBegin", "A,B", "PHYSICALSEND",
            "SE,1,1,0,1", "[main]", "DisplayName=The QT9", "Wireless=false"});
    EXPECT_EQ(logger->Name, "QT9");
    EXPECT_EQ(logger->ScanRate, 2.5);
    EXPECT_EQ(logger->TarbasicPreComp, "qc9");
    EXPECT_EQ(logger->PelmicName, "QT9 Pelmic");
    EXPECT_EQ(logger->HighResolutionLabel, "High");
    EXPECT_EQ(logger->LowResolutionLabel, "Low");
    EXPECT_EQ(logger->OutputIntervalUnits, "Min,Hr");
    EXPECT_TRUE(logger->SupportsTarbasic);
    // A blank after "=" makes the yes/no value the default.
    EXPECT_FALSE(logger->SupportsSeconds);
    EXPECT_TRUE(logger->SupportsStar4);
    EXPECT_FALSE(logger->TableDriven);
    EXPECT_FALSE(logger->Wireless);
    EXPECT_EQ(logger->ValidOutputIntervals, "1|60,1|24");
    EXPECT_EQ(logger->ValidScanIntervals, "100|900,1|60,1|5");
    EXPECT_EQ(logger->ScanUnits, "Milliseconds,Seconds,Minutes");
    EXPECT_EQ(logger->ScanUnitsIndex, 1);
    EXPECT_EQ(logger->DisplayName, "The QT9");
    EXPECT_EQ(logger->DownloadMsg, kzmsg::LoadMessage(100));
    QList<int> flags;
    for (const auto &flag : logger->Flags)
        flags << flag->FlagNumber;
    EXPECT_EQ(flags, QList<int>({1, 2, 4}));
    EXPECT_EQ(logger->ConnectorCount(), 2);
}

TEST_F(Datalogger, DefaultsOfAPlainFile)
{
    auto logger
        = load({"QT2", "fast", "DownLoad=Send %s yourself", "PhysicalsBegin", "A", "PHYSICALSEND"});
    EXPECT_EQ(logger->ScanRate, 10.0);
    EXPECT_EQ(logger->ScanUnits, "Seconds");
    EXPECT_EQ(logger->ScanUnitsIndex, 0);
    EXPECT_EQ(logger->DisplayName, "QT2");
    EXPECT_EQ(logger->DownloadMsg, "Send %s yourself");
    EXPECT_TRUE(logger->Flags.empty());
    EXPECT_EQ(load({"QT1"})->DownloadMsg, kzmsg::LoadMessage(61));
    EXPECT_EQ(load({"QT1"})->ScanRate, 10.0);

    // A missing file leaves the datalogger as it was.
    auto logger2 = load({"QT3", "3", "Flags=1"});
    logger2->LoadDefinition(QStringLiteral("Gone.DLF"));
    EXPECT_EQ(logger2->Name, "QT3");
    EXPECT_EQ(logger2->ScanRate, 3.0);
    EXPECT_EQ(logger2->Flags.size(), 1u);
}

TEST_F(Datalogger, FlagsAreTakenGivenBackAndPruned)
{
    auto logger = load({"QT9", "1", "Tarbasic=True", "Flags=1,2,3,4,5,6,7,8"});
    for (const auto &flag : logger->Flags)
        flag->SetUsed(true);
    TFlag *ninth = logger->GetFreeFlag();
    ASSERT_NE(ninth, nullptr);
    EXPECT_EQ(ninth->FlagNumber, 9);
    EXPECT_FALSE(ninth->Used());
    auto plain = load({"QT2", "1", "Flags=1,2"});
    for (const auto &flag : plain->Flags)
        flag->SetUsed(true);
    EXPECT_EQ(plain->GetFreeFlag(), nullptr);
    plain->PruneFlags();
    EXPECT_EQ(plain->Flags.size(), 2u);

    const struct
    {
        QList<int> used;
        QList<int> kept;
    } cases[] = {
        {{10, 12}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {{3}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {{9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const auto &c : cases) {
        auto tarbasic = load({"QT9", "1", "Tarbasic=True"});
        while (tarbasic->Flags.size() < 12)
            tarbasic->AddFlag();
        for (const int number : c.used)
            tarbasic->FindFlag(number)->SetUsed(true);
        tarbasic->PruneFlags();
        QList<int> kept;
        for (const auto &flag : tarbasic->Flags)
            kept << flag->FlagNumber;
        EXPECT_EQ(kept, c.kept);
    }

    TFlag *flag = logger->FindFlag(3);
    flag->SensorID = 7;
    flag->Enabled = false;
    logger->FindFlag(5)->SensorID = 7;
    EXPECT_TRUE(logger->AnyFlagActive());
    logger->ReleaseSensorFlags(7);
    EXPECT_FALSE(flag->Used());
    EXPECT_TRUE(flag->Enabled);
    EXPECT_EQ(flag->SensorID, 0);
    EXPECT_FALSE(logger->FindFlag(5)->Used());
    logger->ReleaseFlag(1);
    EXPECT_EQ(logger->GetFreeFlag(), logger->FindFlag(1));
    EXPECT_EQ(logger->FindFlag(42), nullptr);
}

TEST_F(Datalogger, CardsContinueTheNumberingOfTheirTypes)
{
    writeDefinition(QStringLiteral("QT4.CRD"),
        {QStringLiteral("QT4"), QStringLiteral("PhysicalsBegin"), QStringLiteral("C1,C2"),
            QStringLiteral("C3"), QStringLiteral("PHYSICALSEND"),
            QStringLiteral("SE,1,1,0,1|2,1,1,2"), QStringLiteral("EX,1,1,2,1"),
            QStringLiteral("[CardFile]"), QStringLiteral("ShortName=Four")});
    auto logger
        = load({"QT95", "1", "PhysicalsBegin", "G1,G2", "PHYSICALSEND", "SE,1,1,0,1|2,1,1,2"});
    session->CurrentDatalogger = logger.get();
    int modified = 0;
    TDatalogger::OnModified = [&] { ++modified; };
    logger->AddCard(QStringLiteral("QT4"), QStringLiteral("Four"), 1, QStringLiteral("QT4.CRD"));
    logger->AddCard(
        QStringLiteral("QT4"), QStringLiteral("Four"), 2, QStringLiteral("c:\\x\\QT4.CRD"));
    logger->AddCard(QStringLiteral("QT4"), QStringLiteral("Four"), 3, QStringLiteral("qt4.crd"));
    TDatalogger::OnModified = nullptr;
    EXPECT_EQ(modified, 3);
    EXPECT_EQ(logger->Cards,
        QStringList({"QT4,Four,1,QT4.CRD", "QT4,Four,2,QT4.CRD", "QT4,Four,3,qt4.crd"}));
    EXPECT_EQ(logger->GetCardModel(3), "QT4");
    EXPECT_EQ(logger->GetCardModel(0), "");
    EXPECT_EQ(logger->GetCardModel(7), "");
    EXPECT_EQ(logger->ConnectorCount(), 2 + 3 * 3);
    EXPECT_EQ(logger->ConnectorOffset(), 8);

    const TConnector &third = logger->Connectors[8];
    EXPECT_EQ(third.TerminalName, "C1");
    EXPECT_EQ(third.UsedFor, 3);
    EXPECT_EQ(third.StripNumber, 10);
    EXPECT_EQ(logger->Connectors[10].StripNumber, 11);
    ASSERT_EQ(logger->Channels.size(), 2);
    const TChannel &se = logger->Channels[0];
    ASSERT_EQ(se.ChannelAttributes.size(), 8);
    const TChannelAttribute &seventh = se.ChannelAttributes[6];
    EXPECT_EQ(seventh.ChannelNumber, 7);
    EXPECT_EQ(seventh.SequentialNumber, 7);
    EXPECT_EQ(seventh.ChannelOffset, 6);
    EXPECT_EQ(seventh.Indexes, QList<int>({8}));
    const TChannel &ex = logger->Channels[1];
    EXPECT_EQ(ex.ChannelType, 1);
    ASSERT_EQ(ex.ChannelAttributes.size(), 3);
    EXPECT_EQ(ex.ChannelAttributes[2].ChannelNumber, 3);
    EXPECT_EQ(ex.ChannelAttributes[2].Indexes, QList<int>({10}));
    // A script reads the seventh single-ended channel, the first of the card in slot 3, as 7:
    // the program's instructions name no card.
    TAttribute seventhUse(
        QStringLiteral("Signal"), QStringLiteral("se"), QStringLiteral("7"), {}, 1, {}, 0);
    EXPECT_EQ(seventhUse.GetProperty(QStringLiteral("VALUE")), "7");

    // A device read now points past the cards' terminals; while a wired device's definition
    // loads, or without a datalogger, it does not.
    writeDefinition(QStringLiteral("Box.MUX"),
        {QStringLiteral("Box"), QStringLiteral("PhysicalsBegin"), QStringLiteral("B1"),
            QStringLiteral("PHYSICALSEND"), QStringLiteral("SE,1,1,0,1")});
    const auto firstIndex = [] {
        TMultiplexer device {QString()};
        device.LoadDefinition(QStringLiteral("Box.MUX"));
        return device.Channels[0].ChannelAttributes[0].Indexes[0];
    };
    EXPECT_EQ(firstIndex(), 8);
    session->DefinitionLoading = true;
    EXPECT_EQ(firstIndex(), 0);
    session->DefinitionLoading = false;
    session->CurrentDatalogger = nullptr;
    EXPECT_EQ(firstIndex(), 0);
}

TEST_F(Datalogger, AnUnreadableCardIsReportedAndKeepsItsEntry)
{
    auto logger = load({"QT95", "1", "PhysicalsBegin", "G1", "PHYSICALSEND", "SE,1,1,0,1"});
    ASSERT_TRUE(QDir().mkpath(programFolder() + "Broken.CRD"));
    logger->AddCard(QStringLiteral("QT4"), QStringLiteral("Four"), 2, QStringLiteral("Broken.CRD"));
    EXPECT_EQ(window.messages, QStringList({"Error reading:  " + programFolder() + "Broken.CRD"}));
    EXPECT_EQ(logger->Cards, QStringList({"QT4,Four,2,Broken.CRD"}));
    EXPECT_EQ(logger->ConnectorCount(), 1);
    // A card file that is not there adds nothing.
    logger->AddCard(QStringLiteral("QT5"), QStringLiteral("Five"), 3, QStringLiteral("Gone.CRD"));
    EXPECT_EQ(logger->Cards.size(), 1);
    EXPECT_EQ(window.messages.size(), 1);
}

TEST_F(Datalogger, AttachedDevicesTakeASensorIdAndIdsStayUnique)
{
    auto logger = load({"QT9", "1"});
    session->CurrentDatalogger = logger.get();
    logger->NextSensorID = 4;
    logger->Multiplexers.push_back(std::make_unique<TMultiplexer>(QStringLiteral("Box")));
    logger->Multiplexers.push_back(std::make_unique<TMultiplexer>(QStringLiteral("Box")));
    EXPECT_EQ(logger->Multiplexers[0]->PlaceHolder, 5);
    EXPECT_EQ(logger->Multiplexers[1]->PlaceHolder, 6);
    EXPECT_EQ(logger->NextSensorID, 6);
    EXPECT_EQ(logger->Multiplexers[1]->Name, "Box");

    TConnector terminal;
    terminal.ConnectorAttributes.append(TConnectorAttribute());
    terminal.ConnectorAttributes.last().JumperID = 812;
    logger->Connectors.append(terminal);
    const quint16 first = logger->Multiplexers[0]->DeviceID;
    const quint16 second = logger->Multiplexers[1]->DeviceID;
    EXPECT_EQ(session->UsedIds(0), QList<quint16>({logger->DeviceID, first, second}));
    EXPECT_EQ(session->UsedIds(1), QList<quint16>({first, second}));
    EXPECT_EQ(session->UsedIds(2), QList<quint16>({812}));
    EXPECT_EQ(session->UsedIds(3), QList<quint16>());

    EXPECT_EQ(session->DeviceSubtitle(logger.get()), "QT9");
    EXPECT_EQ(session->DeviceSubtitle(logger->Multiplexers[0].get()), "QT9\\Box");
    EXPECT_EQ(session->DeviceSubtitle(nullptr), "");
    session->CurrentDatalogger = nullptr;
    EXPECT_TRUE(session->UsedIds(0).isEmpty());
    EXPECT_EQ(session->DeviceSubtitle(logger.get()), "");
}

TEST_F(Datalogger, CardHelpersOfTheCurrentDatalogger)
{
    auto logger = load({"QL95X", "1"});
    logger->Cards = QStringList({"QL7423,A,4,QL7423.CRD", "QL8463,C,6,QL8463.CRD"});
    session->CurrentDatalogger = logger.get();
    EXPECT_EQ(Kzmisc::CardModelOfSlot(6), "QL8463");
    EXPECT_EQ(Kzmisc::CardModelOfSlot(5), "");
    const struct
    {
        const char *list;
        bool met;
    } cases[] = {
        {"", true},
        {"QL7423", true},
        {"ql8463", true},
        {"QL7428", false},
        {"QL7428|QL7423,QL8463", true},
        {"QL7423,QL9999", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Kzmisc::HasNeededCards(QLatin1String(c.list)), c.met) << c.list;
    logger->Name = QStringLiteral("QL9X");
    EXPECT_EQ(Kzmisc::CardModelOfSlot(6), "");
}

TEST(KzmiscFamilies, ModelNamesAndCardPairs)
{
    EXPECT_TRUE(Kzmisc::IsQL1Series(QStringLiteral("ql1 series")));
    EXPECT_FALSE(Kzmisc::IsQL1Series(QStringLiteral("QL1")));
    for (const char *modular : {"QL95", "ql95x"})
        EXPECT_TRUE(Kzmisc::IsQL95Family(QLatin1String(modular)));
    EXPECT_FALSE(Kzmisc::IsQL95Family(QStringLiteral("QL950")));
    const struct
    {
        const char *first;
        const char *second;
        bool same;
    } cases[] = {
        {"QL7423", "ql7423", true},
        {"QL7423", "QL7428", true},
        {"QL7428", "QL7423", true},
        {"QL8462", "QL8463", true},
        {"QL8463", "QL8462", true},
        {"QL7423", "QL8463", false},
        {"", "", true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Kzmisc::SameCardModel(QLatin1String(c.first), QLatin1String(c.second)), c.same)
            << c.first << " " << c.second;
    }
}

TEST_F(Datalogger, DeviceWiresFindTheirDataloggerTerminalOnce)
{
    auto logger = load({"QT9", "1", "PhysicalsBegin", "1H,1L,G", "PHYSICALSEND",
        "SE,1,1,0,1|2,1,1,2", "GND,1,1,2,1"});
    session->ScriptApi.CurrentShortName = QStringLiteral("RX16(2) wiring");
    logger->NextSensorID = 3;
    ASSERT_TRUE(
        logger->Connect(0, 1, QString(), {QStringLiteral("Signal,Red")}, 100, QString(), 0, 1));
    ASSERT_TRUE(logger->Connect(0, 2, QString(), {QStringLiteral("Red")}, 100, QString(), 0, 1));
    ASSERT_TRUE(logger->Connect(1, 1, QString(), {QStringLiteral("Black")}, 104, QString(), 0, 1));
    TMuxToLoggerConnections wires;
    wires.LoadFromDatalogger(logger.get());
    EXPECT_EQ(wires.Entries, QStringList({"RX16~Red~1H~Signal", "RX16~Red~1L~"}));
    EXPECT_EQ(wires.TakeTerminal(QStringLiteral("rx16 device"), QStringLiteral("RED")), "1H");
    EXPECT_EQ(wires.TakeTerminal(QStringLiteral("RX16"), QStringLiteral("Red")), "1L");
    EXPECT_EQ(wires.TakeTerminal(QStringLiteral("RX16"), QStringLiteral("Red")), "");
    EXPECT_EQ(wires.TakeTerminal(QStringLiteral("RX16"), QStringLiteral("Black")), "");
    wires.LoadFromDatalogger(nullptr);
    EXPECT_EQ(wires.Entries.size(), 2);
    // A device's wiring names the device's terminal as the wire's caption.
    wires.LoadFromDatalogger(logger.get());
    EXPECT_EQ(wires.TakeTerminal(QStringLiteral("RX16"), QStringLiteral("signal")), "1H");
}

TEST_F(Datalogger, LanguageOfTheCurrentDatalogger)
{
    const struct
    {
        bool tarbasic;
        bool tableDriven;
        bool isTarbasic;
        bool isTableDriven;
        bool isArrayBased;
    } cases[] = {
        {false, false, false, false, true},
        {true, false, true, false, false},
        {false, true, false, true, false},
    };
    TDatalogger logger;
    for (const auto &c : cases) {
        logger.SupportsTarbasic = c.tarbasic;
        logger.TableDriven = c.tableDriven;
        session->CurrentDatalogger = &logger;
        EXPECT_EQ(session->LoggerSupportsTarbasic(), c.isTarbasic);
        EXPECT_EQ(session->LoggerIsTableDriven(), c.isTableDriven);
        EXPECT_EQ(session->LoggerIsArrayBased(), c.isArrayBased);
    }
    session->CurrentDatalogger = nullptr;
    EXPECT_FALSE(session->LoggerSupportsTarbasic());
    EXPECT_FALSE(session->LoggerIsTableDriven());
    EXPECT_FALSE(session->LoggerIsArrayBased());
}
