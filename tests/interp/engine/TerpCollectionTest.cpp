/*
 * Checks a sorted collection that finds items by key, refuses equal keys and grows in steps. The
 * small subclass supplies the comparison and stores plain numbers, so positions can be read off
 * directly. NewItem makes a block, Add places it in order, and DisposeAt removes it.
 */
#include "interp/engine/TerpCollection.h"

#include "messaging/core/VmrException.h"

#include <gtest/gtest.h>

namespace {

using namespace interp;

// Items are the numbers themselves, stored in plain blocks as every collection's items are.
class TNumbers : public wtCollection
{
public:
    TNumbers()
        : wtCollection(50, 10)
    {
    }
    int CompareKeys(const void *a, const void *b) const override
    {
        return *static_cast<const int *>(a) - *static_cast<const int *>(b);
    }
    int add(int n)
    {
        auto *item = static_cast<int *>(NewItem(sizeof(int)));
        *item = n;
        // A negative position means the item was refused, so it still belongs to this method and
        // has to be disposed of here.
        const int position = Add(item);
        if (position < 0)
            DisposeItem(item);
        return position;
    }
    int at(int i) const { return *static_cast<const int *>(ItemAt(i)); }
    bool find(int n, int &position) const { return FindKey(&n, position); }
};

TEST(TerpCollectionTest, FindKeyGivesTheInsertionPositionOfAMissingKey)
{
    TNumbers numbers;
    int position = -1;
    EXPECT_FALSE(numbers.find(4, position));
    EXPECT_EQ(position, 0);

    for (int n : {5, 1, 3})
        numbers.add(n);
    EXPECT_EQ(numbers.at(0), 1);
    EXPECT_EQ(numbers.at(1), 3);
    EXPECT_EQ(numbers.at(2), 5);
    // A missing key gives the place where it would be inserted: 4 belongs between 3 and 5, at
    // position 2, and 9 after the last item, at 3.
    const struct
    {
        int key;
        bool found;
        int position;
    } cases[] = {{0, false, 0}, {1, true, 0}, {2, false, 1}, {3, true, 1}, {4, false, 2},
        {5, true, 2}, {9, false, 3}};
    for (const auto &c : cases) {
        EXPECT_EQ(numbers.find(c.key, position), c.found) << c.key;
        EXPECT_EQ(position, c.position) << c.key;
    }
}

TEST(TerpCollectionTest, AnEqualKeyIsNotAddedTwice)
{
    TNumbers numbers;
    numbers.add(1);
    numbers.add(3);
    EXPECT_EQ(numbers.add(3), -2);
    EXPECT_EQ(numbers.Count(), 2);
    EXPECT_EQ(numbers.IndexOfItem(numbers.ItemAt(1)), 1);
}

TEST(TerpCollectionTest, GrowsByItsStepKeepingASpareSlot)
{
    TNumbers numbers;
    for (int i = 0; i < 49; ++i)
        numbers.add(i);
    // With 49 items one slot of the 50 is still spare. The next item would use it up, so the
    // capacity grows, to 59 and not 60.
    EXPECT_EQ(numbers.Capacity(), 50);
    numbers.add(49);
    EXPECT_EQ(numbers.Capacity(), 59);
    EXPECT_EQ(numbers.Count(), 50);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(numbers.at(i), i);
}

TEST(TerpCollectionTest, RemovingMovesLaterItemsDownAndClearsTheFreedSlot)
{
    TNumbers numbers;
    for (int n : {1, 2, 3})
        numbers.add(n);
    numbers.DisposeAt(0);
    EXPECT_EQ(numbers.Count(), 2);
    EXPECT_EQ(numbers.at(0), 2);
    EXPECT_EQ(numbers.at(1), 3);
    // The slot behind the last item must read as null, not as a second pointer to the item moved
    // down.
    EXPECT_EQ(numbers.ItemAt(2), nullptr);
}

TEST(TerpCollectionTest, AnInitialCapacityOfZeroIsRefused)
{
    class TEmpty : public wtCollection
    {
    public:
        TEmpty()
            : wtCollection(0, 10)
        {
        }
        int CompareKeys(const void *, const void *) const override { return 0; }
    };
    // The constructor itself has to throw, so reaching FAIL means that an object was made.
    try {
        TEmpty empty;
        FAIL() << "a collection without an item array was made";
    } catch (const EVmrException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Can not allocate item array")));
    }
}

} // namespace
