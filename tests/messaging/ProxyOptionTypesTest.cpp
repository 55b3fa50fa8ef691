/*
 * Pins down the default CSV options, and checks that the dial list keeps each string paired with
 * its delay and refuses bad indexes.
 */
#include "messaging/core/VmrException.h"
#include "messaging/proxies/CustomCSVOptions.h"
#include "messaging/proxies/GXDdialStrList.h"

#include <gtest/gtest.h>

TEST(CustomCSVOptions, DefaultsWriteEveryColumnExceptTheTwoAlternatives)
{
    const TCustomCSVOptions options;
    EXPECT_TRUE(options.timestamp_seconds);
    EXPECT_TRUE(options.timestamp_hour_min);
    EXPECT_TRUE(options.timestamp_julian_day);
    EXPECT_TRUE(options.timestamp_year);
    // These two are the alternatives of the test's name, and the only flags that start out false.
    EXPECT_FALSE(options.midnight_is_2400);
    EXPECT_FALSE(options.embedded_as_string);
    EXPECT_TRUE(options.embedded_seconds);
    EXPECT_TRUE(options.embedded_hour_min);
    EXPECT_TRUE(options.include_array_id);
    EXPECT_EQ(options.array_id_mask, 101u);
}

TEST(GXDdialStrList, EachDialStringKeepsItsOwnDelay)
{
    TGXDdialStrList list;
    EXPECT_EQ(list.Add(QStringLiteral("ATDT5551234")), 0);
    EXPECT_EQ(list.Add(QStringLiteral("P"), 3), 1);

    list.SetDelay(0, 15);
    EXPECT_EQ(list.GetDelay(0), 15);
    EXPECT_EQ(list.Delays(0), 15);
    EXPECT_EQ(list.Strings(0), QStringLiteral("ATDT5551234"));
    // Setting the delay at index 0 must not touch its neighbour.
    EXPECT_EQ(list.Delays(1), 3);

    // "P" moves from index 1 to 0, and its delay of 3 has to move with it.
    list.Delete(0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Strings(0), QStringLiteral("P"));
    EXPECT_EQ(list.Delays(0), 3);
}

TEST(GXDdialStrList, AnIndexOutsideTheListRaisesAndChangesNothing)
{
    TGXDdialStrList list;
    list.Add(QStringLiteral("A"), 1);
    // With one entry only index 0 is valid, so these are the nearest misses on either side.
    for (const int index : {-1, 1}) {
        SCOPED_TRACE(index);
        try {
            list.SetDelay(index, 9);
            ADD_FAILURE() << "no exception";
        } catch (const EVmrException &e) {
            EXPECT_TRUE(
                e.message().startsWith(QStringLiteral("List index out of bounds (%1)").arg(index)));
        }
        EXPECT_THROW(list.Delete(index), EVmrException);
    }
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Delays(0), 1);
}
