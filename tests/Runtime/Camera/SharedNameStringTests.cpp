/*
 * Checks name strings that either point at an entry of a common table or share a reference-counted
 * block. Comparing text addresses shows which storage is shared, and the counts show when a block
 * gains or loses an owner. The table has to be initialized before a common name is set, which the
 * fixture does around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/SharedNameString.h"

namespace
{
class CommonStringsTest : public testing::Test
{
protected:
    void SetUp() override { InitializeCommonStrings(); }
    void TearDown() override { CleanupCommonStrings(); }
};
}

TEST_F(CommonStringsTest, TableHoldsTheTwoCommonStrings)
{
    ASSERT_EQ(GetCommonStringCount(), 2);
    EXPECT_STREQ(GetCommonString(0), "");
    EXPECT_STREQ(GetCommonString(1), "TextMesh");
    EXPECT_EQ(GetCommonString(2), nullptr);
}

TEST_F(CommonStringsTest, CommonNamesAreNotCounted)
{
    SharedNameString a, b, empty1, empty2;
    a.Set("TextMesh", 40);
    b.Set("TextMesh", 40);
    EXPECT_FALSE(a.IsCounted());
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.c_str(), GetCommonString(1));
    empty1.Set("", 40);
    empty2.SetEmpty();
    EXPECT_EQ(empty1.c_str(), empty2.c_str());
    EXPECT_EQ(a.GetReferenceCount(), 0);
    // Releasing a name leaves it pointing at the common empty text, not at null.
    a.Release();
    EXPECT_EQ(a.c_str(), empty1.c_str());

    // Without the table only "" stays common.
    CleanupCommonStrings();
    SharedNameString later;
    later.Set("TextMesh", 40);
    EXPECT_TRUE(later.IsCounted());
    // Puts the table back so that TearDown has one to clean up.
    InitializeCommonStrings();
}

TEST_F(CommonStringsTest, OtherTextsAllocateOncePerSetAndCopiesShare)
{
    SharedNameString a, b, c;
    a.Set("Player", 40);
    b.Set("Player", 40);
    EXPECT_TRUE(a.IsCounted());
    EXPECT_NE(a.c_str(), b.c_str());
    c.Copy(a);
    EXPECT_EQ(c.c_str(), a.c_str());
    EXPECT_EQ(a.GetReferenceCount(), 2);
    a.Release();
    EXPECT_STREQ(c.c_str(), "Player");
    EXPECT_EQ(c.GetReferenceCount(), 1);
    // Setting a name from its own text is safe.
    c.Set(c.c_str(), 40);
    EXPECT_STREQ(c.c_str(), "Player");
}

TEST_F(CommonStringsTest, SeventyThousandCopiesKeepTheBlockAlive)
{
    SharedNameString original;
    original.Set("Cloned Tree", 40);
    std::vector<std::unique_ptr<SharedNameString>> copies;
    copies.reserve(70000);
    for (int i = 0; i < 70000; ++i)
    {
        copies.push_back(std::make_unique<SharedNameString>());
        copies.back()->Copy(original);
    }
    // One reference for the original and one for each of the 70000 copies.
    EXPECT_EQ(original.GetReferenceCount(), 70001);
    original.Release();
    // Past 65,536 references the count does not wrap: the block is still there.
    EXPECT_STREQ(copies.back()->c_str(), "Cloned Tree");
    EXPECT_EQ(copies.front()->GetReferenceCount(), 70000);
    // Destroys 69999 copies, and each destructor gives back its reference.
    copies.resize(1);
    EXPECT_EQ(copies.front()->GetReferenceCount(), 1);
    EXPECT_STREQ(copies.front()->c_str(), "Cloned Tree");
}
