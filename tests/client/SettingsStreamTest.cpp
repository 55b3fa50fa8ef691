/*
 * Checks how device settings are read from and written to a byte stream that holds a count, then
 * an id, a size and a value for each setting. The reader hands each value to a visitor, here
 * mostly TDeviceSettingValues::apply, which stores it in a field. The tests build streams by hand,
 * some with wrong sizes or counts, and look at the result, the number of visits and whether the
 * stream was read to its end. No server is needed.
 */
#include "client/settings/SettingsStream.h"
#include "client/settings/DeviceSettingValues.h"

#include <gtest/gtest.h>

namespace {

// A settings stream of (id, value) pairs, each value's size as declared.
TVmrStream stream(const QList<QPair<quint32, QByteArray>> &settings, qint32 count = -1)
{
    // A count of -1 writes the true number of settings; any other can claim more than follow. The
    // stream is rewound so that reading starts at the count.
    TVmrStream s;
    s.appendInt4(count < 0 ? qint32(settings.size()) : count);
    for (const auto &[id, value] : settings) {
        s.appendUInt4(id);
        s.appendInt4(qint32(value.size()));
        s.appendRaw(value);
    }
    s.rewind();
    return s;
}

// A negative number wraps and keeps its bit pattern, so -3600000 reads back unchanged as a signed
// value.
QByteArray uint4(quint32 v)
{
    TVmrStream s;
    s.appendUInt4(v);
    return s.data();
}

TEST(SettingsStream, EverySettingAdvancesByItsDeclaredSize)
{
    // An unknown id, a known id whose value is longer than what it reads, then one more.
    TVmrStream settings = stream(
        {{14, "abc"}, {siMaxTimeOnLine, uint4(600) + "extra"}, {siTimeZoneDiff, uint4(-3600000)}});
    TDeviceSettingValues values;
    // The second value has 9 bytes, of which 4 are read. Unless the other 5 are skipped, "extr"
    // would be taken for the next id.
    ASSERT_TRUE(SettingsStream::read(
        settings, [&](quint32 id, TVmrStream &value) { values.apply(id, value); }));
    EXPECT_TRUE(settings.allRead());
    EXPECT_EQ(values.FmaxTime, 600u);
    EXPECT_EQ(values.FtimeZoneDiff, -3600000);
}

TEST(SettingsStream, AShortStreamIsReported)
{
    TVmrStream cut = stream({{siMaxTimeOnLine, uint4(600)}});
    // One byte is missing: the value declares 4 bytes and 3 are left, so the visitor is not
    // called.
    TVmrStream shortStream(cut.data().left(cut.size() - 1));
    int visited = 0;
    EXPECT_FALSE(SettingsStream::read(shortStream, [&](quint32, TVmrStream &) { ++visited; }));
    EXPECT_EQ(visited, 0);
    EXPECT_FALSE(shortStream.allRead());

    // A negative size must end the reading before any visit; the final count of 1 covers this case
    // too.
    TVmrStream negative;
    negative.appendInt4(1);
    negative.appendUInt4(2);
    negative.appendInt4(-4);
    negative.rewind();
    EXPECT_FALSE(SettingsStream::read(negative, [&](quint32, TVmrStream &) { ++visited; }));
    EXPECT_FALSE(negative.allRead());

    // The count claims 2147483647 settings but one follows: it is visited, then the reading fails
    // at the end of the data.
    TVmrStream hostile = stream({{2, uint4(1)}}, 0x7FFFFFFF);
    EXPECT_FALSE(SettingsStream::read(hostile, [&](quint32, TVmrStream &) { ++visited; }));
    EXPECT_EQ(visited, 1);
}

TEST(SettingsStream, OneSettingCarriesItsSize)
{
    const TVmrStream one = SettingsStream::single(
        siCollectSchedule, SettingValue::collectSchedule({true, 5, 60000, 1000, 3, 2000}));
    TVmrStream read(one.data());
    EXPECT_EQ(read.readInt4(), 1);
    EXPECT_EQ(read.readUInt4(), quint32(siCollectSchedule));
    // The schedule takes 25 bytes: one for the flag and 24 for its five numbers.
    EXPECT_EQ(read.readInt4(), 25);
    const TGXDPollSched schedule = SettingValue::readCollectSchedule(read);
    EXPECT_EQ(schedule, (TGXDPollSched {true, 5, 60000, 1000, 3, 2000}));
    EXPECT_TRUE(read.allRead());
    EXPECT_EQ(SettingsStream::SettingName(22), "Communcation enabled");
    EXPECT_EQ(SettingsStream::SettingName(99), "Unsupported setting id.");
}

TEST(DeviceSettingValues, ListsAndProgramTexts)
{
    TVmrStream dial = SettingValue::dialStrList([] {
        TGXDdialStrList list;
        list.Add("ATDT555", 2);
        list.Add("9", 0);
        return list;
    }());
    TVmrStream program;
    program.appendInt4(0);
    program.appendAsciiString("CPU:field.dld");
    program.appendInt8(1);
    program.appendAsciiString(QString(300, 'r'));
    TVmrStream settings = stream({{siDialStrList, dial.data()}, {siLoggerProgram, program.data()}});
    TDeviceSettingValues values;
    SettingsStream::read(settings, [&](quint32 id, TVmrStream &value) { values.apply(id, value); });
    ASSERT_EQ(values.FDialStrList.Count(), 2);
    EXPECT_EQ(values.FDialStrList.Strings(0), "ATDT555");
    EXPECT_EQ(values.FDialStrList.GetDelay(0), 2);
    EXPECT_EQ(values.FloggerProgram.progName, "CPU:field.dld");
    // The result text was sent with 300 characters and is cut to 255.
    EXPECT_EQ(values.FloggerProgram.resultText.size(), 255);
}

} // namespace
