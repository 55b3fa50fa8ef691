// The summary of stations built on the stand-in server, one per connection type, checked line by
// line, and the explanations of the connection types.
#include "ComPathFixture.h"

#include "client/summary/PathSummary.h"
#include "messaging/wire/VmrTypes.h"

#include <QTextBlock>
#include <QTextEdit>

namespace {

// Blank parts are kept, so the separator lines of four spaces take part in every comparison, and
// an empty edit gives a list of one empty string rather than an empty list.
QStringList linesOf(const QTextEdit &edit)
{
    return edit.toPlainText().split(QLatin1Char('\n'));
}

// A QSet has no order, so the order of the settings lines the tests expect is the summary's own.
const QSet<int> kAllSettings
    = {siMaxBaudRate, siZorvikNodeIdentifier, siSecurityCode, siExtraRespTime, siMaxTimeOnLine};

class PathSummaryTest : public ComPathFixture
{
protected:
    // Asks for the datalogger information, all five settings and the schedule, with no connection
    // type excluded and no reported name. The result is false when the path was not written, as
    // for a station that cannot be edited, though the edit may hold some lines by then.
    bool summarize(const QString &station, bool newSummary = true)
    {
        return manipulator.summarizePath(
            &edit, station, kAllSettings, true, true, newSummary, {}, QString(), false, true);
    }

    // Shared by all summaries of one test: a new summary replaces what it holds, any other adds
    // below it.
    QTextEdit edit;
};

// The expected connection lines are put together from shared lists: a path that ends in an RF
// modem shows the lines of the connection before it, then the radio line, so ctPhoneToRW2 is phone
// + radio.
TEST_F(PathSummaryTest, EachConnectionTypeWithItsLines)
{
    const QStringList comPort = {"    COM Port: ttyS2", "    COM Port Communication Delay: 100"};
    const QStringList radio = {"    RF Modem Path: 5, 7"};
    const QStringList phone = {"    Phone Modem: Hayes 56000", "    COM Port: ttyS2",
        "    Phone Number: 5550100", "    Modem Extra Response Time: 2s"};
    // The line of four spaces and the one on Windows dialing properties, indented by only two,
    // belong to the connection block itself.
    const QStringList tapi = {"    Phone Modem: Line A", "    Phone Number: 5550190",
        "    Modem Extra Response Time: 1s", "    ", "  Windows dialing properties will be used.",
        "    Country Code: Germany= 49", "    Area Code: 080"};
    const QList<std::pair<TComType, QStringList>> cases = {
        {ctDirect, comPort},
        {ctIP, {"    IP Address: 198.51.100.7:6785"}},
        {ctRW2, comPort + radio},
        {ctRW7, {"    COM Port: ttyS2", "    Network Address: 3", "    Radio Address: 300"}},
        {ctPhoneModem, phone},
        {ctPhoneToRW2, phone + radio},
        {ctTAPI, tapi},
        {ctTAPIToRW2, tapi + radio},
        {ctMx4, {"    COM Port: ttyS2", "    MX4 Address: 12"}},
    };
    // Each type gets a station named after its number, so the stations built in the one network do
    // not share a name.
    for (const auto &[type, connection] : cases) {
        SCOPED_TRACE(int(type));
        const QString station = QStringLiteral("Station%1").arg(int(type));
        // A failed build or summary ends the test here, since the edit would still hold the lines
        // of the type before.
        ASSERT_TRUE(build(station, type, Packet::None));
        ASSERT_TRUE(summarize(station));
        const QStringList expected
            = QStringList {"Datalogger Information", "    Datalogger Name: " + station,
                  "    Datalogger Type: QL95", "    ", ComTypeToStr(type) + " Connection"}
            + connection
            + QStringList {"    ", "Datalogger Settings", "    Baud Rate: 38400",
                "    Zorvik Address: 0", "    Security Code: 1234",
                "    Extra Response Time: 2s 500ms", "    Max Time Online: 0d 0h 10m", "    ",
                "Collection Schedule", "    Scheduled Collection is OFF"};
        EXPECT_EQ(linesOf(edit), expected);
    }
    // Headings are 10-point bold, text 8-point regular.
    const QTextCharFormat heading = edit.document()->firstBlock().begin().fragment().charFormat();
    // The edit holds the summary of the last type only; its first block is the heading "Datalogger
    // Information" and the block after it is the name line.
    EXPECT_EQ(heading.fontPointSize(), 10);
    EXPECT_EQ(heading.fontWeight(), QFont::Bold);
    const QTextCharFormat line
        = edit.document()->firstBlock().next().begin().fragment().charFormat();
    EXPECT_EQ(line.fontPointSize(), 8);
    EXPECT_EQ(line.fontWeight(), QFont::Normal);
}

TEST_F(PathSummaryTest, ScheduleSettingsChoiceAndAppending)
{
    // The times are in milliseconds. 90061000 is 1 day, 1 hour, 1 minute and 1 second, and the
    // summary shows it without the second, as "1d 1h 1m".
    ASSERT_TRUE(build("Station", ctDirect, Packet::Port, [](TComPath &path) {
        path.ExtraResponseTime = 3000;
        path.MaxTimeOnline = 90061000;
    }));
    // The intervals are chosen to fill different units: 3723000 ms is 1h 2m 3s, 600500 ms is 10
    // minutes and a half second that the text drops, and 86400000 ms is exactly one day.
    TGXDPollSched schedule;
    schedule.pollOn = true;
    schedule.pollBase = DateTimeToVmrTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));
    schedule.pollInt = 3723000;
    schedule.primPollInt = 600500;
    schedule.primMaxRetryCnt = 3;
    schedule.secPollInt = 86400000;
    ASSERT_TRUE(settings.SetCollectSchedule("Station", schedule, false));
    ASSERT_TRUE(settings.SetSecondaryCollectEnabled("Station", true));
    // The summary is made only once both changes can be read back through the client's settings.
    ASSERT_TRUE(waitFor([&] {
        return settings.GetCollectSchedule("Station") == schedule
            && settings.GetSecondaryCollectEnabled("Station");
    }));

    // The dates are written in the default locale, so it is fixed while the text is compared. The
    // checks up to the reset are EXPECTs because a failed ASSERT would return before it and leave
    // the C locale to later tests.
    QLocale::setDefault(QLocale::c());
    const QDateTime base = VmrTimetoDateTime(schedule.pollBase);
    // With the first flag false the datalogger information is left out, and the reported name with
    // it. Only the two settings asked for appear, under "Station Settings".
    EXPECT_TRUE(manipulator.summarizePath(&edit, "Station", {siExtraRespTime, siMaxTimeOnLine},
        false, true, true, {}, "Reported", true, true));
    EXPECT_EQ(linesOf(edit),
        (QStringList {"Direct Connect Connection", "    COM Port: ttyS2",
            "    COM Port Communication Delay: 100", "    ", "Station Settings",
            "    Extra Response Time: 3s", "    Max Time Online: 1d 1h 1m", "    ",
            "Collection Schedule",
            "    Base Date: " + QLocale::c().toString(base.date(), QLocale::ShortFormat) + " "
                + QLocale::c().toString(base.time(), QLocale::LongFormat),
            "    Normal Schedule: 0d 1h 2m 3s", "    Primary Retry Schedule:  0d 0h 10m 0s",
            "    Primary Retry Count: 3", "    Secondary Retry Schedule:  1d 0h 0m 0s"}));
    QLocale::setDefault(QLocale::system());

    // Without a new summary the second is written below the first; an excluded type writes
    // nothing of its path.
    const QStringList first = linesOf(edit);
    // The result is false because ctDirect is excluded. The information is still written, now with
    // the reported name.
    EXPECT_FALSE(manipulator.summarizePath(
        &edit, "Station", {}, true, false, false, {ctDirect}, "Reported", true, false));
    EXPECT_EQ(linesOf(edit),
        first
            + QStringList({"Datalogger Information", "    Datalogger Name: Station",
                "    Datalogger Type: QL60", "    Reported StationName: Reported", "    "}));
}

TEST_F(PathSummaryTest, AStationThatCannotBeEditedGetsItsInformationOnly)
{
    ASSERT_TRUE(build("Station", ctDirect, Packet::None));
    // One setting: the count 1, the id, the value's size of 1 byte and the value false.
    TVmrStream disabled;
    disabled.appendUInt4(1);
    disabled.appendUInt4(siCommEnabled);
    disabled.appendUInt4(1);
    disabled.appendBool(false);
    ASSERT_TRUE(settings.SetDeviceSetting("Station", disabled, false));
    // The change must have come back to the client first, or the summary could still find the
    // station enabled.
    ASSERT_TRUE(waitFor([&] { return !settings.GetCommEnabled("Station"); }));
    EXPECT_FALSE(summarize("Station"));
    EXPECT_EQ(linesOf(edit),
        (QStringList {"Datalogger Information", "    Datalogger Name: Station",
            "    Datalogger Type: QL95", "    "}));
    // A new summary for an unknown station still clears the edit, so nothing of the station before
    // remains.
    EXPECT_FALSE(summarize("Nowhere"));
    EXPECT_EQ(edit.toPlainText(), QString());
}

TEST(PathSummaryTexts, ExplanationsAndIntervals)
{
    EXPECT_TRUE(ComTypeToExplain(ctDirect).startsWith(
        "A direct connection consists of a datalogger with an RS-232 port connected to the serial "
        "port on the computer. If the datalogger has only a VM I/O port"));
    EXPECT_EQ(ComTypeToExplain(ctTAPI), ComTypeToExplain(ctPhoneModem));
    EXPECT_EQ(ComTypeToExplain(ctTAPIToRW2), ComTypeToExplain(ctPhoneToRW2));
    EXPECT_TRUE(ComTypeToExplain(ctMx4).startsWith("An MX4 connection"));
    // A type without an explanation gives an empty string, not a text of another type.
    for (TComType type : {ctShortHaul, ctPhoneToRW7, ctTAPIToRW7, ctUndefined, ctUSChildren})
        EXPECT_EQ(ComTypeToExplain(type), QString()) << int(type);

    // 90061999 ms is 1d 1h 1m 1s and 999 ms; the seconds stay 1, so the rest is cut off and not
    // rounded up.
    const TIntervalParts parts = TPathSummary::parseinterval(90061999);
    EXPECT_EQ(parts.days, 1u);
    EXPECT_EQ(parts.hours, 1u);
    EXPECT_EQ(parts.minutes, 1u);
    EXPECT_EQ(parts.seconds, 1u);
    // Zero still shows all three units.
    EXPECT_EQ(TPathSummary::getMaxTimeOnlineText(0), QStringLiteral("Max Time Online: 0d 0h 0m"));
}

} // namespace
