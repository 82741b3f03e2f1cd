/*
 * Exercises DenseHashMap through its public calls: growing and shrinking, the two reserved marker
 * keys, probing past erased buckets, copying and running out of memory. Helper functors and
 * allocators let a test place keys in chosen buckets, count hash calls or make an allocation fail.
 * Their counters are globals, which a test sets before it relies on them. The fixture captures
 * console messages, so refused operations can be checked by text as well as by return value. A
 * last randomised run compares the map with std::unordered_map.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/DenseHashMap.h"
#include "base/Logging.h"

namespace
{
// Messages in the order they were printed. The hook's signature carries no user pointer, so they
// have to go to a global.
std::vector<std::string> g_Console;

int CaptureConsole(int, const char* format, va_list args)
{
    // Formatted at once, since args is valid only during this call.
    g_Console.push_back(VFormatString(format, args));
    return 0;
}

// Puts every key at its own value's bucket so that tests can steer collisions.
struct IdentityHash
{
    size_t operator()(int key) const { return static_cast<size_t>(key); }
};

// Global, so that copies of the hasher add to one count.
int g_HashCalls = 0;
struct CountingHash
{
    size_t operator()(int key) const
    {
        ++g_HashCalls;
        return DenseHashMapIntHash()(key);
    }
};

// Buckets handed out and not yet returned, summed over all instances because the allocator itself
// has no state.
size_t g_LiveBuckets = 0;
size_t g_Allocations = 0;
template <class T>
struct CountingAllocator
{
    typedef T value_type;
    CountingAllocator() = default;
    template <class U>
    CountingAllocator(const CountingAllocator<U>&)
    {
    }
    T* allocate(size_t n)
    {
        g_LiveBuckets += n;
        ++g_Allocations;
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n)
    {
        g_LiveBuckets -= n;
        std::allocator<T>().deallocate(p, n);
    }
    // Any instance may free what another one allocated, so all of them compare equal.
    template <class U>
    bool operator==(const CountingAllocator<U>&) const
    {
        return true;
    }
};

// Serves a set number of allocations, then answers null as the engine's allocators do.
int g_AllocationBudget = 0;
template <class T>
struct FailingAllocator
{
    typedef T value_type;
    FailingAllocator() = default;
    template <class U>
    FailingAllocator(const FailingAllocator<U>&)
    {
    }
    T* allocate(size_t n)
    {
        // Answers null where std::allocator would throw. Freeing memory does not give budget back.
        if (g_AllocationBudget == 0)
            return nullptr;
        --g_AllocationBudget;
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) { std::allocator<T>().deallocate(p, n); }
    template <class U>
    bool operator==(const FailingAllocator<U>&) const
    {
        return true;
    }
};

typedef DenseHashMap<int, void*> IdMap;

// Turns a number into a distinct pointer value that is only compared, never dereferenced.
void* Ptr(intptr_t v) { return reinterpret_cast<void*>(v); }

class DenseHashMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests count messages from zero, so none may be left over from the test before.
        g_Console.clear();
        SetConsoleOutputHook(CaptureConsole);
    }
    void TearDown() override { SetConsoleOutputHook(nullptr); }

    // Reserves -1 for empty buckets and -2 for erased ones. Inserting needs the first and erasing
    // needs the second, and neither can be used as an ordinary key.
    static IdMap MakeMap()
    {
        IdMap map;
        map.set_empty_key(-1);
        map.set_deleted_key(-2);
        return map;
    }
};
}

TEST_F(DenseHashMapTest, FreshMapHasMinimumSizeAndThresholds)
{
    IdMap map = MakeMap();
    EXPECT_EQ(32u, map.bucket_count());
    // Growth starts past half of the 32 buckets. The shrink limit is a fifth, 6.4, cut to 6.
    EXPECT_EQ(16u, map.grow_threshold());
    EXPECT_EQ(6u, map.shrink_threshold());
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(map.find(5) == map.end());
    EXPECT_TRUE(map.begin() == map.end());
}

TEST_F(DenseHashMapTest, SeventeenthEntryGrowsToSixtyFourBuckets)
{
    IdMap map = MakeMap();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(map.insert(i * 2, Ptr(i + 1)).second);
    EXPECT_EQ(32u, map.bucket_count());
    // Sixteen entries reach the limit of 32 buckets without passing it. This one passes it, and
    // the limits become 32 and 12 (64 / 5 = 12.8).
    map.insert(100, Ptr(100));
    EXPECT_EQ(64u, map.bucket_count());
    EXPECT_EQ(32u, map.grow_threshold());
    EXPECT_EQ(12u, map.shrink_threshold());
    EXPECT_EQ(17u, map.size());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Ptr(i + 1), map.find(i * 2)->second);
}

TEST_F(DenseHashMapTest, ExpectedEntriesSizeTheTableSoHalfExceedsThem)
{
    // The instance-identifier map is created for 131,072 objects; half of 262,144 would not exceed that.
    IdMap map(131072);
    map.set_empty_key(-1);
    EXPECT_EQ(524288u, map.bucket_count());
    // Half of 32 is exactly 16, which does not exceed the 16 expected entries, so the next size is
    // taken.
    IdMap small(16);
    small.set_empty_key(-1);
    EXPECT_EQ(64u, small.bucket_count());
}

TEST_F(DenseHashMapTest, InsertingPresentKeyKeepsStoredValue)
{
    IdMap map = MakeMap();
    // Negative but different from both markers, so it must pass as an ordinary key.
    EXPECT_TRUE(map.insert(-12, Ptr(1)).second);
    std::pair<IdMap::iterator, bool> again = map.insert(-12, Ptr(2));
    EXPECT_FALSE(again.second);
    EXPECT_EQ(Ptr(1), again.first->second);
    EXPECT_EQ(1u, map.size());
}

TEST_F(DenseHashMapTest, ReservedKeysAreRefusedWithAnError)
{
    IdMap unset;
    // Without an empty key a lookup quietly finds nothing, while an insert is refused with a
    // message.
    EXPECT_TRUE(unset.find(3) == unset.end());
    EXPECT_FALSE(unset.insert(3, Ptr(3)).second);
    EXPECT_EQ(0u, unset.size());

    IdMap map = MakeMap();
    EXPECT_TRUE(map.insert(-1, Ptr(1)).first == map.end());
    EXPECT_TRUE(map.insert(-2, Ptr(1)).first == map.end());
    // The empty key cannot be changed once set, and the deleted key may not equal it. The getters
    // below confirm that the refused calls changed nothing.
    EXPECT_FALSE(map.set_empty_key(-3));
    EXPECT_FALSE(map.set_deleted_key(-1));
    EXPECT_EQ(0u, map.size());
    EXPECT_EQ(-1, map.empty_key());
    EXPECT_EQ(-2, map.deleted_key());

    IdMap noDelete;
    noDelete.set_empty_key(-1);
    noDelete.insert(4, Ptr(4));
    EXPECT_EQ(0u, noDelete.erase(4));
    EXPECT_EQ(1u, noDelete.size());

    // One message for each refused call, in call order. The lookup in the unset map and the
    // accepted insert of 4 print nothing.
    ASSERT_EQ(6u, g_Console.size());
    EXPECT_NE(std::string::npos, g_Console[0].find("inserting needs an empty key"));
    EXPECT_NE(std::string::npos, g_Console[1].find("the empty key cannot be inserted"));
    EXPECT_NE(std::string::npos, g_Console[2].find("the deleted key cannot be inserted"));
    EXPECT_NE(std::string::npos, g_Console[3].find("the empty key is already set"));
    EXPECT_NE(std::string::npos, g_Console[4].find("must differ from the empty key"));
    EXPECT_NE(std::string::npos, g_Console[5].find("erasing needs a deleted key"));
}

TEST_F(DenseHashMapTest, InsertAfterEraseReusesFirstDeletedBucketOnProbePath)
{
    DenseHashMap<int, int, IdentityHash> map;
    map.set_empty_key(-1);
    map.set_deleted_key(-2);
    // 1, 33 and 65 share home bucket 1; triangular probing puts them at 1, 2 and 4.
    map.insert(1, 10);
    map.insert(33, 330);
    map.insert(65, 650);
    // Remembers the bucket by its address, which holds as long as the table is not rebuilt.
    const int* slotOf33 = &map.find(33)->second;
    EXPECT_EQ(1u, map.erase(33));
    EXPECT_EQ(1u, map.num_deleted());
    EXPECT_TRUE(map.find(33) == map.end());
    EXPECT_EQ(650, map.find(65)->second); // still reached past the erased bucket
    // The marker keys themselves are never found, though buckets hold them.
    EXPECT_TRUE(map.find(-2) == map.end());
    EXPECT_TRUE(map.find(-1) == map.end());

    // 97 & 31 is 1, so the probe path is 1, 2, 4, 7. Bucket 2, erased above, comes first and takes
    // the entry, although 7 is the first empty one. Reusing it also lowers the erased count to
    // zero.
    map.insert(97, 970);
    EXPECT_EQ(slotOf33, &map.find(97)->second);
    EXPECT_EQ(0u, map.num_deleted());
    EXPECT_EQ(3u, map.size());
}

TEST_F(DenseHashMapTest, FindInFullyErasedMapReturnsEndWithoutHashing)
{
    DenseHashMap<int, int, CountingHash> map;
    map.set_empty_key(-1);
    map.set_deleted_key(-2);
    for (int i = 0; i < 10; ++i)
        map.insert(i, i);
    for (int i = 0; i < 10; ++i)
        map.erase(i);
    // Inserting and erasing hash their keys too, so the count restarts here. With no live entry
    // left, find has to answer before it computes a hash.
    g_HashCalls = 0;
    EXPECT_TRUE(map.find(3) == map.end());
    EXPECT_EQ(0, g_HashCalls);
    EXPECT_TRUE(map.begin() == map.end());
}

TEST_F(DenseHashMapTest, ErasuresShrinkTheTableOnTheNextInsert)
{
    IdMap map = MakeMap();
    for (int i = 0; i < 100; ++i)
        map.insert(i * 2, Ptr(i + 1));
    // The table doubled at the 17th, 33rd and 65th insert: 32, 64, 128, 256.
    EXPECT_EQ(256u, map.bucket_count());
    for (int i = 5; i < 100; ++i)
        map.erase(i * 2);
    EXPECT_EQ(256u, map.bucket_count()); // erasing alone never rebuilds

    // Halving stops at 64 in one go; the next erase lets it reach the minimum.
    map.insert(1000, Ptr(1000));
    EXPECT_EQ(64u, map.bucket_count());
    EXPECT_EQ(0u, map.num_deleted());
    // Leaves 5 live entries in 64 buckets, below the shrink limit of 12, so the next insert
    // rebuilds the table.
    map.erase(1000);
    map.insert(1002, Ptr(1002));
    EXPECT_EQ(32u, map.bucket_count());
    EXPECT_EQ(6u, map.size());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Ptr(i + 1), map.find(i * 2)->second);
}

TEST_F(DenseHashMapTest, ShrinkComparesLiveEntriesWithAnExactFifth)
{
    // 25 live entries in 256 buckets: a fifth of 128 is 25.6, so halving goes on to 64
    // (a fifth truncated to 25 would stop at 128).
    IdMap map = MakeMap();
    for (int i = 0; i < 100; ++i)
        map.insert(i, Ptr(i + 1));
    ASSERT_EQ(256u, map.bucket_count());
    for (int i = 25; i < 100; ++i)
        map.erase(i);
    // 25 entries are below a fifth of 256 (51.2) and of 128 (25.6) but not of 64 (12.8), so
    // halving ends there. The new key then makes 26.
    map.insert(1000, Ptr(1000));
    EXPECT_EQ(64u, map.bucket_count());
    EXPECT_EQ(26u, map.size());
}

TEST_F(DenseHashMapTest, GrowthDropsErasedBuckets)
{
    IdMap map = MakeMap();
    for (int i = 0; i < 16; ++i)
        map.insert(i, Ptr(i + 1));
    for (int i = 0; i < 8; ++i)
        map.erase(i);
    // Erased buckets still count against the threshold until the table is rebuilt.
    map.insert(100, Ptr(100));
    // 8 live, 8 erased and 1 new entry make 17, over the limit of 16, so the table is rebuilt. Its
    // 9 real entries still fit in 32 buckets, and the size stays.
    EXPECT_EQ(0u, map.num_deleted());
    EXPECT_EQ(9u, map.size());
    EXPECT_EQ(32u, map.bucket_count());
}

TEST_F(DenseHashMapTest, ClearResetsToMinimumTable)
{
    IdMap map = MakeMap();
    for (int i = 0; i < 1000; ++i)
        map.insert(i, Ptr(i + 1));
    // Gives up the grown table but keeps the empty key, which the insert below depends on.
    map.clear();
    EXPECT_EQ(32u, map.bucket_count());
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(map.insert(7, Ptr(7)).second);
}

TEST_F(DenseHashMapTest, SixtyFourBitKeysCompareInFull)
{
    DenseHashMap<uint64_t, int> map;
    map.set_empty_key(~0ull);
    const uint64_t low = 5;
    const uint64_t high = 5 | (1ull << 40); // same low half, same hash
    map.insert(low, 1);
    map.insert(high, 2);
    // Comparing only hashes, or keys cut to 32 bits, would merge the two entries into one.
    EXPECT_EQ(2u, map.size());
    EXPECT_EQ(1, map.find(low)->second);
    EXPECT_EQ(2, map.find(high)->second);
}

TEST_F(DenseHashMapTest, CopySwapAndMoveKeepEntriesAndKeys)
{
    IdMap a = MakeMap();
    for (int i = 0; i < 40; ++i)
        a.insert(i, Ptr(i + 1));
    // Leaves one erased bucket behind, to show that a copy takes over live entries only.
    a.erase(3);

    IdMap copy(a);
    EXPECT_EQ(39u, copy.size());
    EXPECT_EQ(0u, copy.num_deleted());
    EXPECT_TRUE(copy.find(3) == copy.end());
    EXPECT_EQ(Ptr(40), copy.find(39)->second);
    EXPECT_EQ(1u, copy.erase(39)); // the deleted key came along

    IdMap b = MakeMap();
    b.insert(500, Ptr(500));
    a.swap(b);
    EXPECT_EQ(1u, a.size());
    EXPECT_EQ(32u, a.bucket_count());
    EXPECT_EQ(16u, a.grow_threshold());
    // Still 39, although key 39 was erased from the copy: the two maps do not share a table.
    EXPECT_EQ(39u, b.size());
    EXPECT_EQ(128u, b.bucket_count());
    EXPECT_EQ(64u, b.grow_threshold());

    IdMap moved(std::move(b));
    EXPECT_EQ(39u, moved.size());
    EXPECT_EQ(Ptr(1), moved.find(0)->second);
}

TEST_F(DenseHashMapTest, ResizeReservesRoomForEntries)
{
    IdMap map = MakeMap();
    // Half of 1024 is 512, too few for 1000 entries, while half of 2048 is 1024. The inserts below
    // therefore cause no rebuild.
    map.resize(1000);
    EXPECT_EQ(2048u, map.bucket_count());
    for (int i = 0; i < 1000; ++i)
        map.insert(i, Ptr(i + 1));
    EXPECT_EQ(2048u, map.bucket_count());
}

TEST_F(DenseHashMapTest, TablesComeFromTheGivenAllocator)
{
    g_LiveBuckets = 0;
    g_Allocations = 0;
    {
        // Lives in an inner block so that its table has been returned before the last check.
        DenseHashMap<int, int, DenseHashMapIntHash, std::equal_to<int>, CountingAllocator<std::pair<const int, int>>> map;
        map.set_empty_key(-1);
        EXPECT_EQ(32u, g_LiveBuckets);
        for (int i = 0; i < 100; ++i)
            map.insert(i, i);
        // Equal only if each outgrown table was given back after its entries had moved.
        EXPECT_EQ(map.bucket_count(), g_LiveBuckets);
        EXPECT_GT(g_Allocations, 1u);
    }
    EXPECT_EQ(0u, g_LiveBuckets);
}

TEST_F(DenseHashMapTest, FailedGrowthKeepsEntriesAndAFreeBucket)
{
    // Pays for the first 32 buckets; later requests get null.
    g_AllocationBudget = 1;
    DenseHashMap<int, int, DenseHashMapIntHash, std::equal_to<int>, FailingAllocator<std::pair<const int, int>>> map;
    ASSERT_TRUE(map.set_empty_key(-1));
    // The 17th insert wants 64 buckets and cannot have them, yet the map goes on past its limit
    // until 31 buckets are used. One must stay empty, because a probe for an absent key ends at an
    // empty bucket.
    for (int i = 0; i < 31; ++i)
        EXPECT_TRUE(map.insert(i, i * 3).second) << i;
    EXPECT_EQ(32u, map.bucket_count());
    EXPECT_FALSE(map.insert(31, 93).second);
    ASSERT_FALSE(g_Console.empty());
    EXPECT_NE(std::string::npos, g_Console.front().find("could not allocate 64 buckets"));
    EXPECT_NE(std::string::npos, g_Console.back().find("no room to insert"));
    EXPECT_TRUE(map.find(31) == map.end());
    EXPECT_EQ(0, map.insert(0, 1).first->second); // a present key is still answered
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(i * 3, map.find(i)->second);

    g_AllocationBudget = 0;
    DenseHashMap<int, int, DenseHashMapIntHash, std::equal_to<int>, FailingAllocator<std::pair<const int, int>>> none;
    // With no table at all, setting the key reports the failure, and later calls must cope with
    // the missing table.
    EXPECT_FALSE(none.set_empty_key(-1));
    EXPECT_FALSE(none.insert(1, 1).second);
    EXPECT_TRUE(none.find(1) == none.end());
}

TEST_F(DenseHashMapTest, RandomOperationsAgreeWithStandardMap)
{
    IdMap map = MakeMap();
    std::unordered_map<int, void*> reference;
    std::mt19937 random(12345);
    // The range never meets the markers -1 and -2, and is small enough for 60,000 steps to hit the
    // same keys again and again.
    std::uniform_int_distribution<int> keys(0, 3000);
    std::uniform_int_distribution<int> ops(0, 9);
    for (int step = 0; step < 60000; ++step)
    {
        const int key = keys(random);
        const int op = ops(random);
        if (op < 5)
        {
            // The step number makes each stored value unique, so one left over from an earlier
            // insert would differ from the reference.
            const bool inserted = map.insert(key, Ptr(step + 1)).second;
            EXPECT_EQ(reference.emplace(key, Ptr(step + 1)).second, inserted);
        }
        else if (op < 8)
        {
            EXPECT_EQ(reference.erase(key), map.erase(key));
        }
        else
        {
            IdMap::iterator it = map.find(key);
            auto ref = reference.find(key);
            ASSERT_EQ(ref == reference.end(), it == map.end());
            if (ref != reference.end())
            {
                EXPECT_EQ(ref->second, it->second);
            }
        }
        ASSERT_EQ(reference.size(), map.size());
        // Erased buckets count as used, so at least half the table stays empty after each step and
        // probes can end.
        ASSERT_LE(map.size() + map.num_deleted(), map.grow_threshold());
    }
    // Counting catches an entry that is visited twice or left out, which the comparison by key
    // would miss.
    size_t walked = 0;
    for (const auto& entry : map)
    {
        EXPECT_EQ(reference.at(entry.first), entry.second);
        ++walked;
    }
    EXPECT_EQ(reference.size(), walked);
}
