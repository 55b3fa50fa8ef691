/*
 * Pins down what the messaging containers promise about duplicate keys, iteration order, missing
 * entries and ownership. Objects that write their id to a vector when destroyed show which side
 * freed them and in what order. Where a container must not free anything, the objects live on the
 * stack, and most of those have no vector to write to.
 */
#include "messaging/core/RBTree.h"
#include "messaging/core/VmrLists.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Records its own destruction in a shared log.
class TLogged : public TVmrObject
{
public:
    TLogged(int id, std::vector<int> *freed)
        : id(id)
        , m_freed(freed)
    {
    }
    ~TLogged() override
    {
        if (m_freed)
            m_freed->push_back(id);
    }
    const int id;

private:
    std::vector<int> *m_freed;
};

// Takes a non-const tree because the iteration position is kept in the tree itself. Reset is
// therefore needed before each walk, and asking once more past the end must give null.
std::vector<int> idsInOrder(TRBTree<TLogged> &tree)
{
    std::vector<int> ids;
    tree.Reset();
    while (tree.HasNext())
        ids.push_back(tree.Next()->id);
    EXPECT_EQ(tree.Next(), nullptr);
    return ids;
}

} // namespace

TEST(RBTree, KeepsTheFirstObjectOfAKeyAndIteratesInKeyOrder)
{
    TLogged a(5, nullptr), b(6, nullptr), one(1, nullptr), two(2, nullptr), three(3, nullptr);
    TRBTree<TLogged> tree;
    EXPECT_TRUE(idsInOrder(tree).empty());
    tree.Add(5, &a);
    // The second object under key 5 is dropped, not swapped in: Find still gives a and the count
    // stays 1.
    tree.Add(5, &b);
    TLogged *found = nullptr;
    EXPECT_TRUE(tree.Find(5, found));
    EXPECT_EQ(found, &a);
    EXPECT_EQ(tree.Count(), 1);
    // Remove hands the object back to the caller; freeing it here would be an error, as it lives
    // on the stack.
    EXPECT_EQ(tree.Remove(5), &a);

    tree.Add(3, &three);
    tree.Add(1, &one);
    tree.Add(2, &two);
    EXPECT_EQ(idsInOrder(tree), (std::vector<int> {1, 2, 3}));
    EXPECT_EQ(tree.Remove(7), nullptr);
    EXPECT_EQ(tree.Count(), 3);
    EXPECT_FALSE(tree.Find(7, found));
    // found still pointed to a from the earlier search, so null here shows that a failed Find
    // clears its output.
    EXPECT_EQ(found, nullptr);
}

TEST(RBTree, RemovingTheCurrentNodeWhileIteratingIsSafe)
{
    TLogged one(1, nullptr), two(2, nullptr), three(3, nullptr);
    TRBTree<TLogged> tree;
    for (TLogged *o : {&one, &two, &three})
        tree.Add(o->id, o);
    tree.Reset();
    std::vector<int> seen;
    while (tree.HasNext()) {
        TLogged *o = tree.Next();
        seen.push_back(o->id);
        // Removes the node that Next has just returned. The iteration must carry on without it,
        // visiting 1, 2 and 3 once each while the tree shrinks to nothing.
        tree.Remove(o->id);
    }
    EXPECT_EQ(seen, (std::vector<int> {1, 2, 3}));
    EXPECT_EQ(tree.Count(), 0);
}

TEST(RBTree, ClearFreesObjectsOnlyWhenOwning)
{
    std::vector<int> freed;
    TLogged kept(1, &freed);
    {
        TRBTree64<TLogged> tree;
        tree.Add(INT64_MAX, &kept);
        // The tree does not own its objects yet, so this must leave kept alive; otherwise a 1
        // would stand first in freed.
        tree.Clear();
        EXPECT_EQ(tree.Count(), 0);
        tree.setOwnsObjects(true);
        // The low 32 bits of INT64_MIN are all zero, so a key cut to 32 bits would collide with
        // the 0 added next. The tree's destructor then frees both objects in key order, 2 before
        // 3.
        tree.Add(INT64_MIN, new TLogged(2, &freed));
        tree.Add(0, new TLogged(3, &freed));
    }
    EXPECT_EQ(freed, (std::vector<int> {2, 3}));
}

TEST(VmrInt64List, KeepsInsertionOrderAndItsIndex)
{
    std::vector<int> freed;
    // Both settings of the flag must give the same results.
    for (const bool simple : {false, true}) {
        freed.clear();
        {
            TvmrInt64List<TLogged> list(simple);
            list.setOwnsObjects(true);
            auto *first = new TLogged(1, &freed);
            auto *second = new TLogged(2, &freed);
            list.AddObject(30, first);
            list.AddObject(10, second);
            // Adds a second entry for 30, without an object. The list now holds 30, 10, 30, and
            // key 30 still leads to the first entry.
            list.Add(30);
            EXPECT_EQ(list.Count(), 3);
            EXPECT_EQ(list.Get(1), 10);
            EXPECT_EQ(list.GetObject(2), nullptr);
            EXPECT_EQ(list.IndexOf(30), 0);
            EXPECT_EQ(list.remove(99), -1);

            TLogged *found = nullptr;
            EXPECT_TRUE(list.Find(30, found));
            EXPECT_EQ(found, first) << "a key indexed twice keeps its first object";
            // Takes out the entry at index 0 without freeing its object, even though the list owns
            // its objects. The test becomes the owner of first and deletes it below.
            EXPECT_EQ(list.remove(30), 0);
            EXPECT_TRUE(list.Find(30, found));
            EXPECT_EQ(found, nullptr) << "the index moves to the remaining entry";
            // The list is now 10, 30, so this deletes index 1, the last entry for 30.
            list.Delete(list.IndexOf(30));
            EXPECT_FALSE(list.Find(30, found));
            delete first;
        }
        // The 1 comes from the test's own delete, the 2 from the list's destructor.
        EXPECT_EQ(freed, (std::vector<int> {1, 2})) << simple;
    }
}

TEST(VmrMethodIntList, KeepsPairsInOrder)
{
    TvmrMethodIntList<std::function<int()>> list;
    list.AddMethod(7, [] { return 70; });
    list.AddMethod(3, [] { return 30; });
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(0), 7);
    EXPECT_EQ(list.GetMethod(1)(), 30);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(VmrObjectList, TypedListOperations)
{
    TLogged a(1, nullptr), b(2, nullptr), c(3, nullptr);
    TvmrObjectList<TLogged> list;
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.add(&a), 0);
    list.add(&c);
    // Goes between a and c, moving c to index 2.
    list.insert(1, &b);
    EXPECT_EQ(list.first(), &a);
    EXPECT_EQ(list.Get(1), &b);
    EXPECT_EQ(list.remove(&b), 1);
    // An object that is no longer in the list gives -1 and leaves the count at 2.
    EXPECT_EQ(list.remove(&b), -1);
    EXPECT_EQ(list.Count(), 2);
}
