// The stand-in's packet network on the wire: router names, a router's links with a search's
// nodes among them, searches stopped or refused, and the global router the settings ask for.
#include "ProtocolFixture.h"

using namespace commserver;

namespace {

// Builds a message body by handing a fresh stream to the caller's function, so a test spells out
// just the fields, in wire order.
QByteArray fields(const std::function<void(TVmrStream &)> &write)
{
    TVmrStream stream;
    write(stream);
    return stream.data();
}

QByteArray tran(quint32 transaction)
{
    return fields([&](TVmrStream &s) { s.appendUInt4(transaction); });
}

// A frame's type and session, and what it says in short.
QString describe(const Frame &frame)
{
    TVmrStream body(frame.body);
    QString text = QStringLiteral("%1@%2").arg(frame.type).arg(frame.session);
    switch (frame.type) {
    case 194:
        // The two reads are chained in separate calls, so the transaction is taken first and the
        // number after it second. Passing both reads to one call would leave their order open.
        text += QStringLiteral(" %1 %2").arg(body.readUInt4()).arg(body.readUInt4());
        text += QLatin1Char(' ') + body.readUnicodeString();
        break;
    case 508:
    case 509: {
        body.readUInt4();
        qint32 count = 1;
        if (frame.type == 508)
            count = body.readUInt31();
        else
            text += QStringLiteral(" kind %1").arg(body.readInt2());
        // A 508 lists as many links as its count says, a 509 tells of one link after its kind.
        // Both print alike: "4094:6r-107:7" is address 4094 on device 6, a router, linked to
        // address 107 on device 7.
        for (qint32 i = 0; i < count; ++i) {
            QStringList nodes;
            for (int n = 0; n < 2; ++n) {
                const quint16 address = body.readUint2();
                const quint32 device = body.readUInt4();
                const bool router = body.readBool();
                nodes << QStringLiteral("%1:%2%3").arg(address).arg(device).arg(router ? "r" : "");
            }
            // Each link ends in a number the tests don't compare, but it must be read or the next
            // link would start four bytes early.
            body.readUInt4();
            text += QLatin1Char(' ') + nodes.join('-');
        }
        break;
    }
    case 1015:
        body.readUInt4();
        text += QStringLiteral(" outcome %1").arg(body.readUInt4());
        break;
    case 4:
        text += QStringLiteral(" reason %1").arg(body.readUInt4());
        break;
    default:
        break;
    }
    return text;
}

class PacketNetworkTest : public ProtocolFixture
{
protected:
    void SetUp() override
    {
        openAndLogOn();
        received();
    }

    // Takes the frames that came since the last look and leaves out four types, so the expected
    // lists hold just the answers these tests are about.
    QStringList answers()
    {
        QStringList texts;
        for (const Frame &frame : received())
            if (frame.type != 189 && frame.type != 392 && frame.type != 520 && frame.type != 521)
                texts << describe(frame);
        return texts;
    }

    void openRouter(const QString &name, quint32 session)
    {
        send(1, 197, fields([&](TVmrStream &s) {
            s.appendUInt4(1);
            s.appendUnicodeString(name);
            s.appendUInt4(session);
        }));
    }
    void openDevice(const QString &name, quint32 session)
    {
        send(1, 114, fields([&](TVmrStream &s) {
            s.appendUnicodeString(name);
            s.appendUInt4(session);
        }));
    }
};

} // namespace

TEST_F(PacketNetworkTest, RoutersLinksAndSearches)
{
    send(1, 192, tran(5));
    EXPECT_EQ(answers(), QStringList({"193@1", "194@1 5 1 ZorvikBase_1", "194@1 5 1 ZorvikPort"}));
    openRouter("ZorvikBase_1", 10);
    send(10, 507, tran(6));
    EXPECT_EQ(answers(), QStringList({"198@1", "508@10 4094:6r-107:7"}));

    // A search hears the line at once: its nodes reach the router before the search ends.
    state.setPacketNodesOnLine("ZorvikBase_1", {3, 107});
    state.setPacketSearchTime(3600 * TSimClock::Second);
    openDevice("ZorvikBase_1", 11);
    send(11, 1012, tran(7));
    // Two nodes were put on the line, but 107 is already among the router's links, so 3 alone is
    // announced. It comes on the router's session 10, with device 0.
    EXPECT_EQ(answers(), QStringList({"1013@11", "509@10 kind 1 4094:6r-3:0"}));
    // A stop must carry the transaction of the search it ends: 8 matches none and gets no answer,
    // 7 ends the search with outcome 4.
    send(11, 1014, tran(8));
    EXPECT_EQ(answers(), QStringList()) << "another search's stop";
    send(11, 1014, tran(7));
    EXPECT_EQ(answers(), QStringList({"1015@11 outcome 4"}));

    // Listened long enough, a search ends by itself.
    state.setPacketSearchTime(0);
    send(11, 1012, tran(9));
    EXPECT_EQ(answers(), QStringList({"1013@11", "1015@11 outcome 1"}));

    // Only a packet-network port searches.
    openDevice("QL5_Weir", 12);
    send(12, 1012, tran(10));
    EXPECT_EQ(answers(), QStringList({"4@12 reason 1"}));
}

TEST_F(PacketNetworkTest, OneGlobalRouterWhenTheSettingsSaySo)
{
    send(1, 192, tran(5));
    received();
    openRouter("__global__", 10);
    EXPECT_EQ(answers(), QStringList({"3@10", "198@1"})) << "no global router yet";

    state.applySettings({{12, QByteArray(1, char(0xFF))}});
    protocol.refresh();
    // The enumeration with transaction 5 is still open, so it hears of the change: code 2 for the
    // two routers that go, code 1 for the one that is now listed.
    EXPECT_EQ(answers(),
        QStringList({"194@1 5 2 ZorvikBase_1", "194@1 5 2 ZorvikPort", "194@1 5 1 __global__"}));
    openRouter("__global__", 11);
    send(11, 507, tran(6));
    // The global router gathers the links of the separate ones: 107:7 is the link ZorvikBase_1
    // shows in the test above.
    EXPECT_EQ(answers(), QStringList({"198@1", "508@11 4094:12r-1:9 4094:6r-107:7"}));

    // A second enumeration ends the first and lists the routers anew.
    send(1, 192, tran(7));
    EXPECT_EQ(answers(), QStringList({"196@1", "193@1", "194@1 7 1 __global__"}));
}
