/*
 * Saves a datalogger to XML and loads it back, then feeds the loader hand-written XML with odd and
 * missing parts. The round trip compares the text of two saves, so a value that is lost or altered
 * on the way shows up as a difference between them. The second test separates what the loader
 * tolerates, such as unreadable single values, from what makes it fail, a missing group element.
 * The session's CurrentDatalogger is moved to the object in use before loading.
 */
#include "model/program/ProgramSaver.h"
#include "tests/model/DeviceFixture.h"

#include <QDomDocument>
#include <QLocale>

namespace {

// Returns the logger as indented XML text. SaveToXml adds its element below the root it is given,
// so the document and root have to exist first.
QString written(const TDatalogger &logger)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("kzwin_program"));
    document.appendChild(root);
    logger.SaveToXml(root);
    return document.toString(1);
}

// The caller supplies the document because the returned element belongs to it. Without a
// datalogger element the result is a null element.
QDomElement parsed(QDomDocument &document, const QString &text)
{
    // The explicit cast accepts a plain bool as well as a result object that converts to bool only
    // on request.
    EXPECT_TRUE(bool(document.setContent(text)));
    return document.documentElement().firstChildElement(QStringLiteral("datalogger"));
}

} // namespace

class DeviceXml : public DeviceFixture
{
};

// Fills as many parts of a datalogger as possible with values that differ from their neighbours,
// so that a mixed-up field would show in the text.
TEST_F(DeviceXml, ADataloggerWithCardsFlagsDevicesAndWiresComesBackEqual)
{
    writeDefinition(QStringLiteral("QT95.DLF"),
        {QStringLiteral("QT95"), QStringLiteral("2.5"), QStringLiteral("Tarbasic=True"),
            QStringLiteral("Flags=1,2,3"), QStringLiteral("ScanUnits=mSec,&Sec"),
            QStringLiteral("PhysicalsBegin"), QStringLiteral("G1,G2"),
            QStringLiteral("PHYSICALSEND"), QStringLiteral("SE,1,1,0,1|2,1,1,2")});
    // The second record's channel number is "x" and reads -1, a value that must survive saving
    // too.
    writeDefinition(QStringLiteral("QT4.CRD"),
        {QStringLiteral("QT4"), QStringLiteral("PhysicalsBegin"), QStringLiteral("C1,C2"),
            QStringLiteral("PHYSICALSEND"), QStringLiteral("SE,1,1,0,1|2,1,1,x")});
    auto logger = TDatalogger::CreateFromFile(QStringLiteral("QT95.DLF"));
    session->CurrentDatalogger = logger.get();
    // The card's terminals and channels follow the logger's own: C1 becomes Connectors[2], and its
    // two SE channels become numbers 3 and 4 of the existing type.
    logger->AddCard(QStringLiteral("QT4"), QStringLiteral("Four"), 4, QStringLiteral("QT4.CRD"));
    logger->FindFlag(2)->SetUsed(true);
    logger->FindFlag(2)->SensorID = 7;
    logger->FindFlag(3)->Enabled = false;
    logger->AddFlag()->Undoable = true;
    logger->NextSensorID = 7;
    logger->SetConnectionNameSpace(QStringLiteral("Pair"));
    double free = 0;
    // Needed for its effect as well as its answer: the check claims C1 for "Pair", and the connect
    // that follows keeps the claim alive.
    ASSERT_TRUE(logger->ChannelHasRoom(0, 3, 1.0 / 3, free));
    ASSERT_TRUE(logger->Connect(0, 3, QStringLiteral("Temp"), {QStringLiteral("Sig,Red")},
        TConnectorAttribute::Jumper, QStringLiteral("GP1"), 812, 1.0 / 3));
    logger->ClearConnectionNameSpace();
    logger->Multiplexers.push_back(std::make_unique<TMultiplexer>(QStringLiteral("Box")));
    logger->Multiplexers.back()->Connected = true;
    logger->Multiplexers.back()->InstanceNumber = 2;
    auto strip = singleEnded(2);
    // The box is built without a definition file, so it borrows the terminals and channels of a
    // ready strip to have something to save.
    logger->Multiplexers.back()->Channels = strip->Channels;
    logger->Multiplexers.back()->Connectors = strip->Connectors;
    // Holds characters with a meaning in XML, so they must be escaped on saving and restored on
    // loading.
    logger->DisplayName = QStringLiteral("QT95 <&> \"modular\"");
    logger->ScanRate = 0.125;

    const int nextSensorId = logger->NextSensorID;
    const QString text = written(*logger);
    TDatalogger loaded;
    session->CurrentDatalogger = &loaded;
    QDomDocument document;
    ASSERT_TRUE(loaded.LoadFromXml(parsed(document, text)));
    // Each attached device read reserves a sensor id, as a new one does.
    EXPECT_EQ(loaded.NextSensorID, nextSensorId + 1);
    // Set back before saving again, otherwise the two texts would differ in this one number.
    loaded.NextSensorID = nextSensorId;
    EXPECT_EQ(written(loaded), text);
    EXPECT_TRUE(loaded.FindFlag(2)->Used());
    EXPECT_FALSE(loaded.FindFlag(3)->Enabled);
    EXPECT_EQ(loaded.Channels[0].ChannelAttributes[3].ChannelNumber, -1);
    const TConnectorAttribute &use = loaded.Connectors[2].ConnectorAttributes[0];
    EXPECT_EQ(use.JumperID, 812);
    EXPECT_EQ(use.WireColor, "Red");
    EXPECT_EQ(loaded.Connectors[2].NameSpace, "Pair");
    // What a use read from the file gives back is its percent.
    loaded.DisconnectSensor(7);
    // Its only use is gone, so the terminal must be at exactly 0 although a third is kept as 33
    // percent.
    EXPECT_EQ(loaded.Connectors[2].Consumed, 0);
    EXPECT_TRUE(text.contains("<string>QT4,Four,4,QT4.CRD</string>")) << text.toStdString();
    EXPECT_TRUE(text.contains("<ScanRate>0.125</ScanRate>"));
    EXPECT_TRUE(text.contains("<muxtologgerwiringid>0</muxtologgerwiringid>"));
}

TEST_F(DeviceXml, PropertiesAreReadLooselyAndGroupsStrictly)
{
    // Each odd value has its own outcome below: tag case is ignored, an empty display name gives
    // way to the name, "abc" and the number too large for an int read 0, an empty DeviceID keeps
    // the logger's own, and an unknown element is passed over. Inside cards each child counts,
    // whatever its tag, even an empty one.
    const QString base = QStringLiteral(
        "<kzwin_program><datalogger>"
        "<name>QT9</name><DISPLAYNAME></DISPLAYNAME><supportstarbasic>TRUE</supportstarbasic>"
        "<ScanUnitsIndex>abc</ScanUnitsIndex><DeviceID></DeviceID><Unknown>x</Unknown>"
        "<ScanRate>%1</ScanRate><Extension>%2</Extension><NextSensorID>99999999999</NextSensorID>"
        "<cards><string>A</string><string/><line>%2</line></cards>"
        "<channels><channel><ChannelName>SE</ChannelName><channelattributes><channelattribute>"
        "<indexes><index>4</index><index>abc</index></indexes></channelattribute>"
        "</channelattributes></channel></channels>"
        "<connectors/><sensors/><flags><flag><Used>maybe</Used><FlagNumber>5</FlagNumber></flag>"
        "</flags><multiplexers/></datalogger></kzwin_program>");
    const QString longText(300, QLatin1Char('x'));
    // A default-constructed QLocale copies the current default, so this has to come before the
    // default is changed.
    const QLocale previous;
    // "2,5" uses the German decimal comma and must read as 2.5.
    QLocale::setDefault(QLocale(QLocale::German));
    TDatalogger logger;
    const quint16 id = logger.DeviceID;
    QDomDocument document;
    ASSERT_TRUE(logger.LoadFromXml(parsed(document, base.arg(QStringLiteral("2,5"), longText))));
    // The default locale is shared by the whole process, so it is restored before other tests run.
    QLocale::setDefault(previous);
    EXPECT_EQ(logger.Name, "QT9");
    EXPECT_EQ(logger.DisplayName, "QT9");
    EXPECT_TRUE(logger.SupportsTarbasic);
    EXPECT_EQ(logger.ScanUnitsIndex, 0);
    EXPECT_EQ(logger.DeviceID, id);
    EXPECT_EQ(logger.NextSensorID, 0);
    EXPECT_EQ(logger.ScanRate, 2.5);
    // Texts are cut at 255 characters: 45 of the 300 are dropped, for a property and for a card
    // alike.
    EXPECT_EQ(logger.Extension, longText.left(255));
    EXPECT_EQ(logger.Cards, QStringList({"A", "", longText.left(255)}));
    EXPECT_EQ(logger.Channels[0].ChannelAttributes[0].Indexes, QList<int>({4, -1}));
    ASSERT_EQ(logger.Flags.size(), 1u);
    EXPECT_EQ(logger.Flags[0]->FlagNumber, 5);
    EXPECT_FALSE(logger.Flags[0]->Used());

    // Takes away one group at a time from otherwise loadable XML, so each failure can be put down
    // to that group.
    for (const char *missing : {"<connectors/>", "<sensors/>", "<flags>", "<multiplexers/>",
             "<channelattributes>", "<indexes>"}) {
        QString damaged = base.arg(QStringLiteral("1"), QStringLiteral("x"));
        damaged.replace(QLatin1String(missing), QStringLiteral("<other>"));
        // A self-closing tag is replaced in one step. For a pair the closing tag must be renamed
        // too, "<flags>" giving "</flags>", or the XML would not parse and the loader would not be
        // what is tested.
        if (QLatin1String(missing).endsWith(QLatin1String("/>")))
            damaged.replace(QStringLiteral("<other>"), QStringLiteral("<other/>"));
        else
            damaged.replace(QStringLiteral("</") + QString(QLatin1String(missing)).mid(1),
                QStringLiteral("</other>"));
        TDatalogger broken;
        QDomDocument brokenDocument;
        EXPECT_FALSE(broken.LoadFromXml(parsed(brokenDocument, damaged))) << missing;
    }
}
