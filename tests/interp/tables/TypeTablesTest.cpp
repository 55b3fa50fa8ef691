// The type tables with the indexes the interpreter attaches: by token code and by name for
// types, by qualified name for members.
#include "interp/tables/TypeTables.h"

#include <gtest/gtest.h>

namespace {

using namespace interp;

class TypeTablesTest : public ::testing::Test
{
protected:
    TypeTablesTest()
    {
        // The indexes are attached before the first type is posted, so their entries come from
        // following the posts. Filling an index from rows already present is tested separately
        // with a table of its own.
        tokens.AttachTo(types);
        names.AttachTo(types);
        memberNames.AttachTo(members);
        PostBuiltInTypes(types);
    }
    void postType(uint16_t typeId, const char *name, uint16_t token)
    {
        // Clears what an earlier lookup left in Row, so the new type carries just the fields set
        // here and the number given to PostType.
        std::memset(types.Row().data(), 0, size_t(types.RowSize()));
        types.Row().set(TTYPES::TypeName, name);
        types.Row().set(TTYPES::TokenCode, token);
        types.Row().set(TTYPES::IsUserType, 1);
        types.PostType(typeId);
    }

    TTYPES types;
    TTOKINDEX tokens;
    TNAMEINDEX names;
    TTYPEMEMBERS members;
    TMEMBERNAME memberNames;
};

TEST_F(TypeTablesTest, BuiltInTypesAreFoundByNameAndToken)
{
    EXPECT_EQ(types.RowCount(), 12);
    // As many names as types: no two built-in types share a name, since a shared one would have a
    // single entry.
    EXPECT_EQ(names.RowCount(), 12);
    ASSERT_TRUE(names.FindName("INTEGER"));
    EXPECT_EQ(names.Row().get(TTYPES::TypeId), 8);
    ASSERT_TRUE(tokens.FindToken(88));
    EXPECT_EQ(tokens.Row().get(TTYPES::TypeName), "BOOL");
    EXPECT_EQ(tokens.Row().get(TTYPES::TypeSize), 2);
    ASSERT_TRUE(types.FindType(2));
    EXPECT_EQ(types.Row().get(TTYPES::TypeSize), 255);
    EXPECT_FALSE(names.FindName("integer"));
    EXPECT_FALSE(tokens.FindToken(301));
}

TEST_F(TypeTablesTest, IndexesFollowRepostsAndRemovals)
{
    postType(101, "POINT", 301);
    // The same type number under a new name. The index must drop the entry for POINT as well as
    // add SPOT, or a lookup would still find a name that no type has.
    postType(101, "SPOT", 301);
    EXPECT_FALSE(names.FindName("POINT"));
    ASSERT_TRUE(names.FindName("SPOT"));
    EXPECT_EQ(names.Row().get(TTYPES::TypeId), 101);
    ASSERT_TRUE(tokens.FindToken(301));
    EXPECT_EQ(tokens.Row().get(TTYPES::TypeName), "SPOT");

    // One name for two types: the entry points at the one posted last, and goes with either.
    postType(102, "SPOT", 302);
    ASSERT_TRUE(names.FindName("SPOT"));
    EXPECT_EQ(names.Row().get(TTYPES::TypeId), 102);
    // Type 101 gives up the name SPOT although the entry pointed at 102. Type 102 still exists but
    // can no longer be found by name, only by its number or token 302.
    EXPECT_TRUE(types.RemoveType(101));
    EXPECT_FALSE(names.FindName("SPOT"));
    EXPECT_FALSE(tokens.FindToken(301));
    EXPECT_TRUE(tokens.FindToken(302));

    // Clearing the base table empties the attached indexes too.
    types.Clear();
    EXPECT_EQ(tokens.RowCount(), 0);
    EXPECT_EQ(names.RowCount(), 0);
}

TEST_F(TypeTablesTest, AnIndexAttachedLaterEntersTheRowsThere)
{
    // A separate table filled before an index is attached, so AttachTo itself has to enter the
    // three rows.
    TTYPES others;
    for (uint16_t id : {101, 102, 103}) {
        others.Row().set(TTYPES::TypeName, "T" + std::to_string(id));
        others.Row().set(TTYPES::TokenCode, uint16_t(id + 200));
        others.PostType(id);
    }
    TNAMEINDEX late;
    late.AttachTo(others);
    EXPECT_EQ(late.RowCount(), 3);
    ASSERT_TRUE(late.FindName("T102"));
    EXPECT_EQ(late.Row().get(TTYPES::TokenCode), 302);

    // The index walks like any table, each entry with a copy of its base row.
    late.Reset();
    // Reads ahead without filling Row; the loop then collects T101 and T102, and the Shift after
    // it brings in T103, which AtEnd keeps out of the loop.
    late.Advance();
    std::vector<std::string> walked;
    while (!late.AtEnd()) {
        late.Advance();
        walked.emplace_back(late.Row().get(TTYPES::TypeName));
    }
    late.Shift();
    walked.emplace_back(late.Row().get(TTYPES::TypeName));
    EXPECT_EQ(walked, (std::vector<std::string> {"T101", "T102", "T103"}));
}

TEST_F(TypeTablesTest, MembersAreFoundByTheirQualifiedName)
{
    const struct
    {
        const char *name;
        uint16_t type;
        int32_t offset;
    } declared[] = {{"A", 8, 0}, {"B", 5, 4}, {"C", 2, 12}};
    int32_t number = 0;
    for (const auto &member : declared) {
        // The owner's number is part of the stored name, so "A" of type 101 is kept as "101A" and
        // cannot clash with an "A" in another type.
        members.Row().set(TTYPEMEMBERS::MemberName, TTYPEMEMBERS::QualifiedName(101, member.name));
        members.Row().set(TTYPEMEMBERS::MemberType, member.type);
        members.Row().set(TTYPEMEMBERS::MemberOffset, member.offset);
        members.Row().set(TTYPEMEMBERS::MemberFlags, 2);
        members.Row().set(TTYPEMEMBERS::OwnerType, 101);
        members.Row().set(TTYPEMEMBERS::MemberKind, 0);
        // Member numbers start at 1, so A, B and C get 1, 2 and 3; the lookup of number 2 below
        // must give B.
        members.Row().set(TTYPEMEMBERS::MemberNo, ++number);
        members.Post();
    }
    ASSERT_TRUE(memberNames.FindName("101A"));
    EXPECT_EQ(memberNames.Row().get(TTYPEMEMBERS::MemberType), 8);
    EXPECT_EQ(memberNames.Row().get(TTYPEMEMBERS::MemberOffset), 0);
    ASSERT_TRUE(memberNames.FindName("101C"));
    EXPECT_EQ(memberNames.Row().get(TTYPEMEMBERS::MemberOffset), 12);
    // The member name exists, but under owner 101, so asking with 102 finds nothing.
    EXPECT_FALSE(memberNames.FindName("102A"));
    ASSERT_TRUE(members.FindMember(101, 0, 2));
    EXPECT_EQ(members.Row().get(TTYPEMEMBERS::MemberName), "101B");
}

} // namespace
