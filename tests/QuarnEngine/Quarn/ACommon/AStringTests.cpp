/*
 * Checks the shared-buffer strings, the growing arrays and the hash table of the common library.
 * The string tests compare buffer pointers, reference counts and capacities, because sharing and
 * reuse do not show in the text alone. The container tests pin the exact growth steps and check
 * that the contents survive growth.
 */
#include <gtest/gtest.h>

#include <string>

#include "QuarnEngine/Quarn/ACommon/AArray.h"
#include "QuarnEngine/Quarn/ACommon/AString.h"
#include "QuarnEngine/Quarn/ACommon/HashTable.h"
#include "QuarnEngine/Quarn/ACommon/PointerVector.h"

TEST(AString, CapacityClassesFollowTheLength)
{
    struct Case
    {
        int length;
        int capacity;
    };
    // Up to 511 characters the capacity is the next of 63, 127, 255 and 511, so a length of 300
    // gets 511. From 512 on it equals the length.
    const Case cases[] = {{1, 63}, {63, 63}, {64, 127}, {127, 127}, {128, 255}, {300, 511}, {511, 511}, {512, 512},
                          {900, 900}};
    for (const Case& c : cases)
    {
        std::string text(static_cast<size_t>(c.length), 'x');
        AString s(text.c_str());
        EXPECT_EQ(s.GetLength(), c.length);
        EXPECT_EQ(s.GetCapacity(), c.capacity) << "length " << c.length;
    }
    AString empty("");
    // An empty string reports a count of 0 rather than 1, and a null pointer is taken as empty
    // text.
    EXPECT_EQ(empty.GetRefCount(), 0);
    EXPECT_EQ(AString(nullptr).GetLength(), 0);
}

TEST(AString, CopySharesAndAssignmentSeparates)
{
    AString a("first text");
    AString b(a);
    EXPECT_EQ(static_cast<const char*>(a), static_cast<const char*>(b));
    EXPECT_EQ(a.GetRefCount(), 2);
    // The new text must not be written into the shared buffer, or a would change with b. b leaves
    // it instead, and a's count falls from 2 to 1.
    b = "second";
    EXPECT_STREQ(a, "first text");
    EXPECT_STREQ(b, "second");
    EXPECT_EQ(a.GetRefCount(), 1);
}

TEST(AString, AssignmentReusesAnUnsharedBuffer)
{
    AString s("short");
    const char* before = s;
    s = "0123456789";
    // The text fits the 63 characters already there and nobody else shares them, so the buffer
    // address must not change.
    EXPECT_EQ(static_cast<const char*>(s), before);
    EXPECT_EQ(s.GetLength(), 10);
    s = "";
    EXPECT_EQ(s.GetRefCount(), 0);
}

TEST(AString, FormatGrowsIntoTheNextClass)
{
    AString s("abc");
    ASSERT_EQ(s.GetCapacity(), 63);
    // 100 characters do not fit the capacity of 63, so the buffer is replaced by one of 127 and
    // the whole text is formatted, not a cut one.
    s.Format("%s", std::string(100, 'q').c_str());
    EXPECT_EQ(s.GetLength(), 100);
    EXPECT_EQ(s.GetCapacity(), 127);
    s.Format("%d-%s", 42, "x");
    EXPECT_STREQ(s, "42-x");
    s.Format("%s", std::string(5000, 'z').c_str());
    EXPECT_EQ(s.GetLength(), 5000);
}

TEST(AString, ConcatenationLowerAndEquality)
{
    AString a("Hello");
    AString shared(a);
    AString b = a + ", World";
    EXPECT_STREQ(b, "Hello, World");
    EXPECT_STREQ(a + AString(), "Hello");
    // The buffer is shared at this point, so lowering has to work on a separate copy; otherwise
    // shared would turn to "hello" as well.
    a.MakeLower();
    EXPECT_STREQ(a, "hello");
    EXPECT_STREQ(shared, "Hello");
    EXPECT_TRUE(AString("abc") == AString("abc"));
    EXPECT_FALSE(AString("abc") == AString("abd"));
    EXPECT_FALSE(AString("abc") == AString("abcd"));
}

TEST(AWideString, SharesAndCompares)
{
    AWideString a(L"wide text");
    AWideString b(a);
    EXPECT_EQ(a.GetRefCount(), 2);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(AWideString(L"abc", 0).GetLength(), 0);
    EXPECT_EQ(AWideString(L"abcdef", 3).GetLength(), 3);
    b = L"other";
    EXPECT_TRUE(a == AWideString(L"wide text"));
    // The classes count characters, not bytes: 64 wide characters get 127 just as 64 narrow ones
    // do.
    EXPECT_EQ(AWideString(std::wstring(64, L'w').c_str()).GetCapacity(), 127);
}

TEST(AArray, SetSizeWithinCapacityKeepsItems)
{
    AArray<int> a(0, 4);
    a.SetSize(5, 0);
    for (int i = 0; i < 5; i++)
        a[i] = i + 10;
    // Shrinking only lowers the size. The items 13 and 14 keep their slots and reappear when the
    // size returns to 5, whereas a slot not used before, such as index 7, reads 0.
    a.SetSize(3, 0);
    EXPECT_EQ(a.GetSize(), 3);
    a.SetSize(5, 0);
    EXPECT_EQ(a[3], 13);
    EXPECT_EQ(a[4], 14);
    a.SetSize(8, 0);
    EXPECT_EQ(a[7], 0);
    EXPECT_EQ(a[4], 14);
}

TEST(AArray, AddGrowsByTheStepAndRemoveAtShifts)
{
    AArray<int> a(0, 3);
    for (int i = 0; i < 7; i++)
        a.Add(i);
    // Capacity grows by the step of 3, so seven items take it through 3 and 6 to 9.
    EXPECT_EQ(a.GetCapacity(), 9);
    // The arguments are index and count: items 1 and 2 go, and 3 to 6 move down to indexes 1 to 4.
    // A count of zero removes nothing.
    a.RemoveAt(1, 2);
    ASSERT_EQ(a.GetSize(), 5);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 3);
    EXPECT_EQ(a[4], 6);
    a.RemoveAt(0, 0);
    EXPECT_EQ(a.GetSize(), 5);
}

TEST(PointerVector, GrowsThroughTheCapacitySteps)
{
    PointerVector<int*> v;
    std::vector<int> seen;
    int dummy = 0;
    for (int i = 0; i < 30; i++)
    {
        v.push_back(&dummy);
        // A capacity is noted only when it changes, so 30 insertions leave just the list of growth
        // steps.
        if (seen.empty() || seen.back() != v.capacity())
            seen.push_back(v.capacity());
    }
    EXPECT_EQ(seen, (std::vector<int>{5, 10, 18, 30}));
}

TEST(PointerVector, InsertAndErase)
{
    PointerVector<int> v;
    v.push_back(1);
    v.push_back(3);
    // The index comes first, then the value. The list goes from 1, 3 to 1, 2, 3 and then 0, 1, 2,
    // 3, so each value equals its index.
    v.insert(1, 2);
    v.insert(0, 0);
    ASSERT_EQ(v.size(), 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(v[i], i);
    v.erase(0);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v.end() - v.begin(), 3);
    v.Assign(4, 7);
    EXPECT_EQ(v.size(), 4);
    EXPECT_EQ(v[3], 7);
}

TEST(HashTable, BucketCountsAndRehash)
{
    { HashTable<AString, int> h100(100); EXPECT_EQ(h100.BucketCount(), 193u); }
    { HashTable<AString, int> h128(128); EXPECT_EQ(h128.BucketCount(), 193u); }
    // A request for 100 gives 193 buckets. 193 entries still fit, one per bucket on average, and
    // the 194th makes the table grow to 389.
    HashTable<AString, int> t(100);
    for (int i = 0; i < 193; i++)
        t.FindOrAdd(AString(("key" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(t.BucketCount(), 193u);
    t.FindOrAdd(AString("one more"), 999);
    EXPECT_EQ(t.BucketCount(), 389u);
    EXPECT_EQ(t.size(), 194u);
    // Growing changes the bucket count, so old entries must be placed anew; a key left in its
    // former bucket would no longer be found here.
    for (int i = 0; i < 193; i++)
    {
        int* v = t.Find(AString(("key" + std::to_string(i)).c_str()));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(*v, i);
    }
    size_t walked = 0;
    for (auto it = t.begin(); it != t.end(); ++it)
        walked++;
    EXPECT_EQ(walked, 194u);
}

TEST(HashTable, FindOrAddKeepsTheFirstValueAndClearEmpties)
{
    HashTable<AString, int> t(10);
    bool added = false;
    EXPECT_EQ(t.FindOrAdd(AString("a"), 1, &added), 1);
    EXPECT_TRUE(added);
    // The key exists, so the stored 1 is answered, the offered 2 is ignored and added turns false.
    EXPECT_EQ(t.FindOrAdd(AString("a"), 2, &added), 1);
    EXPECT_FALSE(added);
    t.Clear();
    EXPECT_EQ(t.size(), 0u);
    EXPECT_EQ(t.Find(AString("a")), nullptr);
}

TEST(HashTable, StringHashIsTimes31)
{
    EXPECT_EQ(a_HashString("ab"), 97u * 31u + 98u);
    // Characters count as unsigned: 0xff adds 255, where a signed char would add -1.
    EXPECT_EQ(a_HashString("\xff"), 255u);
    EXPECT_EQ(a_HashWideString(L"ab"), 97u * 31u + 98u);
}

TEST(HashTable, WideTextKeysCompareByContent)
{
    HashTable<const wchar_t*, int, AWideTextHash, AWideTextEqual> t(10);
    wchar_t key[] = L"sword";
    t.FindOrAdd(key, 7);
    // A second array with the same letters has another address, so the lookup succeeds only if
    // hash and comparison both follow the text.
    wchar_t other[] = L"sword";
    int* v = t.Find(other);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, 7);
    EXPECT_EQ(t.Find(L"shield"), nullptr);
}
