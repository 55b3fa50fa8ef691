// Device settings when the server refuses or ends an enumeration, or answers a change with an
// outcome it does not define: answers the stand-in does not give.
#include "FakeServerFixture.h"

#include "client/settings/DeviceSettings.h"

#include <atomic>

namespace {

// The settings error line leaves out the setting's name and the text, so these tests depend on the
// device, the setting's id and the code alone.
class DeviceSettingsRefusalTest : public FakeServerFixture
{
protected:
    void SetUp() override
    {
        // Three devices lead to three enumerations, one for every branch of the script in the
        // first test.
        serveMap({{ldiComPort, 1, "COM1", 0}, {ldiQL95, 2, "L1", 1}, {ldiQL40, 3, "L2", 1}});
        settings.OnMapSettings = [this](QObject *) { log.append("map settings"); };
        settings.OnError = [this](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("error %1 %2").arg(code).arg(text));
        };
        settings.OnSettingsError = [this](QObject *, const QString &device, const QString &,
                                       const QString &, int id, int code) {
            log.append(QStringLiteral("settings error %1 %2 %3").arg(device).arg(id).arg(code));
        };
    }

    // As a member of the derived class it is destroyed before the base class's connection, to
    // which it is attached.
    TDeviceSettings settings;
};

// The first enumeration is answered, the second ends at once, the third is rejected.
TEST_F(DeviceSettingsRefusalTest, TheMapsSettingsAreReportedWhenEnumerationsEndWithout)
{
    // The handler holds a copy of the pointer, so the count lasts as long as the handler does and
    // copies of it share one count.
    auto requests = std::make_shared<std::atomic<int>>(0);
    server.on(304, [requests](const FakeFrame &request) {
        switch ((*requests)++) {
        case 0:
            return std::vector<FakeFrame> {answer(request, 305, FakeServer::uint4(0))};
        case 1:
            return std::vector<FakeFrame> {answer(request, 309, FakeServer::uint4(1))};
        }
        // The rejected message is sent back whole. Its length counts the body and the two
        // four-byte words in front of it, session and type, so a body of 8 bytes gives 16.
        const QByteArray rejected = FakeServer::uint4(quint32(request.body.size()) + 8)
            + FakeServer::uint4(request.session) + FakeServer::uint4(304) + request.body;
        return std::vector<FakeFrame> {{request.session, 4, FakeServer::uint4(1) + rejected}};
    });
    connectComponent(settings);
    ASSERT_TRUE(waitFor([&] { return log.contains("map settings"); }));
    // A second report would come late, so events run on a little before the entries are counted.
    runEventsFor(50);
    EXPECT_EQ(log.count("map settings"), 1);
    EXPECT_EQ(log.filter("Msg Type: 304").size(), 1) << log.join(", ").toStdString();
}

TEST_F(DeviceSettingsRefusalTest, AnUndefinedOutcomeIsAnInternalError)
{
    server.on(304, [](const FakeFrame &request) {
        return std::vector<FakeFrame> {answer(request, 305, FakeServer::uint4(0))};
    });
    // The answer ends with setting 4, the extra response time, and 7 as its outcome. The component
    // does not know a 7: it logs an internal error and reports the setting with code 1.
    server.on(203, [](const FakeFrame &request) {
        return std::vector<FakeFrame> {answer(request, 231,
            FakeServer::uint4(2) + FakeServer::uint4(20) + FakeServer::uint4(0)
                + FakeServer::uint4(4) + FakeServer::uint4(7))};
    });
    connectComponent(settings);
    ASSERT_TRUE(waitFor([&] { return log.contains("map settings"); }));
    // logHas compares the entire log, so the line of the start-up has to go first.
    log.clear();
    ASSERT_TRUE(settings.SetExtraRespTime("L1", 5));
    EXPECT_TRUE(logHas({"error 4 Internal error! Invalid response code", "settings error L1 4 1"}));
}

} // namespace
