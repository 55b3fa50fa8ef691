/*
 * Checks that a network map read from a stream fills the list of devices, and that a map whose
 * count does not match its contents is refused as a whole.
 */
#include "app/DataloggerList.h"
#include "messaging/wire/VmrStream.h"

#include <gtest/gtest.h>

namespace {

void appendDevice(
    TVmrStream &body, TDeviceTypeId type, quint32 id, const QString &name, quint32 level)
{
    body.appendUInt4(TTessaroDevice::DevTypeToInt(type));
    body.appendUInt4(id);
    body.appendUnicodeString(name);
    body.appendUInt4(level);
}

TVmrStream networkMap(quint32 count)
{
    TVmrStream body;
    body.appendUInt4(7); // version
    body.appendUInt4(1); // agent transaction
    body.appendUInt4(count);
    appendDevice(body, TTessaroDevice::IntToDevType(23), 1, "IPPort_1", 0);
    appendDevice(body, TTessaroDevice::IntToDevType(7), 2, "QL95_Field", 1);
    return body;
}

} // namespace

TEST(DataloggerList, KeepsTheLoggersOfTheMap)
{
    TDataloggerList list;
    TVmrStream body = networkMap(2);
    body.rewind();
    ASSERT_TRUE(list.ReadNetworkMap(body));
    // Both devices are kept, but only the one of type 7 counts as a logger; each name ends with a
    // line break.
    EXPECT_EQ(list.Devices().GetLoggerNames(), "QL95_Field\r\n");
}

TEST(DataloggerList, MalformedMapsLeaveTheListAsItWas)
{
    TDataloggerList list;
    TVmrStream good = networkMap(2);
    good.rewind();
    ASSERT_TRUE(list.ReadNetworkMap(good));

    TVmrStream trailing = networkMap(2);
    trailing.appendUInt4(0);
    // Two devices are written whatever the count says: counts of 3 and 0x7FFFFFFF run out of data,
    // while a count of 1 and the trailing number leave some unread.
    for (TVmrStream body : {networkMap(3), networkMap(0x7FFFFFFF), networkMap(1), trailing}) {
        body.rewind();
        EXPECT_FALSE(list.ReadNetworkMap(body));
        EXPECT_EQ(list.Devices().Count(), 2);
    }
}
