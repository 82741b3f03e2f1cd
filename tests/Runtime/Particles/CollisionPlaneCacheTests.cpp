/*
 * Checks a hash table that keeps one plane record and two integers for a grid cell and a direction
 * of travel. Store and Find reduce the position to an integer cell and the direction to one of six
 * faces, so nearby queries heading the same way meet in one entry. The first tests pin the hash,
 * the key and the face choice; the later ones rely on them and check sharing, overwriting, growth
 * and extreme coordinates through Store and Find.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Particles/CollisionPlaneCache.h"

namespace
{
// Builds four consecutive floats from v, so data[0] alone tells which record came back.
CollisionPlaneCacheRecord Record(float v)
{
    return CollisionPlaneCacheRecord{{v, v + 1, v + 2, v + 3}};
}
}

TEST(MurmurHash64ATest, MatchesReferenceValues)
{
    // Values of the published algorithm, computed independently.
    EXPECT_EQ(0x0ull, MurmurHash64A("", 0, 0));
    // MurmurHash64A works on 8-byte blocks: this input is exactly one block, while the next has a
    // block and a 3-byte tail.
    EXPECT_EQ(0xafdb0257ff41aa98ull, MurmurHash64A("abcdefgh", 8, 0));
    EXPECT_EQ(0x1de184f1bff87d0bull, MurmurHash64A("hello world", 11, 12345));
    // The cell is hashed as three little-endian 32-bit integers, so -2 becomes FE FF FF FF.
    const unsigned char cell[12] = {1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0}; // (1, -2, 3)
    EXPECT_EQ(0xd2ad8be2b102975aull, MurmurHash64A(cell, 12, CollisionPlaneCache::kSeed));
    EXPECT_EQ(0x3555cd51212c1f9cull, CollisionPlaneCache::EmptyKey());
}

TEST(CollisionPlaneCacheTest, KeyIsCellHashWithFaceInLowestByte)
{
    // Cell (1, -2, 3) at voxel size 2: y cells are four times as tall.
    const uint64_t key = CollisionPlaneCache::ComputeKey(Vector3f(2.5f, -9.0f, 7.9f), Vector3f(0, 0, -1), 2.0f);
    // At voxel size 2, x gives 2.5 / 2 = 1.25 and cell 1, y gives -9 / 8 = -1.125 and cell -2, z
    // gives 7.9 / 2 = 3.95 and cell 3. Coordinates are rounded down, as truncation would put y in
    // cell -1. The direction along -z is face 5, which is XORed into the hash.
    EXPECT_EQ(0xd2ad8be2b102975aull ^ 5u, key);
}

// The dominant axis selects a pair of faces and the sign selects within it: even for positive, odd
// otherwise. Ties go to the earlier axis.
TEST(CollisionPlaneCacheTest, DirectionFaces)
{
    struct Case
    {
        Vector3f direction;
        int face;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {Vector3f(1, 0, 0), 0},     {Vector3f(-1, 0.5f, 0.5f), 1}, {Vector3f(0.2f, 1, 0), 2},
        {Vector3f(0, -1, 0.5f), 3}, {Vector3f(0, 0.5f, 1), 4},     {Vector3f(0, 0, -1), 5},
        {Vector3f(1, 1, 0.5f), 0},  // |dx| == |dy| > |dz| is an x face
        {Vector3f(0, 1, 1), 2},     // |dy| == |dz| is a y face
        {Vector3f(0, 0, 0), 1},     // zero counts as not greater than 0
        {Vector3f(nan, 0, 0), 3},   // NaN fails every comparison
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.face, CollisionPlaneCache::DirectionFace(c.direction))
            << c.direction.x << "," << c.direction.y << "," << c.direction.z;
}

TEST(CollisionPlaneCacheTest, SameCellAndDirectionShareOneEntry)
{
    CollisionPlaneCache cache;
    EXPECT_EQ(32u, cache.bucket_count());
    EXPECT_TRUE(cache.Store(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(1, 0, 0), Record(1), 7, 8, 1.0f));

    // The outputs start with values that differ from the stored ones, so the checks below fail if
    // Find leaves them untouched.
    CollisionPlaneCacheRecord record = Record(0);
    int32_t first = 0;
    int32_t second = 0;
    // Cells are four times as tall in y, so 3.9 / 4 still falls in cell 0, and (2, 0.5, 0) is face
    // 0 just like (1, 0, 0). Neither input equals the stored one, yet the key is the same.
    ASSERT_TRUE(cache.Find(Vector3f(0.9f, 3.9f, 0.5f), Vector3f(2, 0.5f, 0), 1.0f, record, first, second));
    const CollisionPlaneCacheRecord stored = Record(1);
    EXPECT_EQ(0, std::memcmp(&record, &stored, sizeof(record)));
    EXPECT_EQ(7, first);
    EXPECT_EQ(8, second);

    // The same cell moving along -x, or the next cell, has nothing stored; nothing is written.
    first = second = -1;
    EXPECT_FALSE(cache.Find(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(-1, 0, 0), 1.0f, record, first, second));
    EXPECT_FALSE(cache.Find(Vector3f(1.5f, 0.5f, 0.5f), Vector3f(1, 0, 0), 1.0f, record, first, second));
    EXPECT_EQ(-1, first);
    EXPECT_EQ(-1, second);
    EXPECT_EQ(1u, cache.size());
}

TEST(CollisionPlaneCacheTest, StoringTwiceKeepsSecondValueAndCountsOnce)
{
    CollisionPlaneCache cache;
    cache.Store(Vector3f(5, 5, 5), Vector3f(0, 1, 0), Record(1), 1, 2, 1.0f);
    // 5.5 and 5 share cell 5 in x, so this replaces the first entry instead of adding one.
    cache.Store(Vector3f(5.5f, 5, 5), Vector3f(0, 1, 0), Record(9), 3, 4, 1.0f);
    EXPECT_EQ(1u, cache.size());
    CollisionPlaneCacheRecord record;
    int32_t first = 0;
    int32_t second = 0;
    ASSERT_TRUE(cache.Find(Vector3f(5, 5, 5), Vector3f(0, 1, 0), 1.0f, record, first, second));
    EXPECT_EQ(9.0f, record.data[0]);
    EXPECT_EQ(3, first);
    EXPECT_EQ(4, second);
}

TEST(CollisionPlaneCacheTest, SeventeenthKeyGrowsTheTable)
{
    CollisionPlaneCache cache;
    // Sixteen different x cells fill half of the 32 buckets without growth; the next new key
    // doubles the table to 64.
    for (int i = 0; i < 16; ++i)
        cache.Store(Vector3f((float)i, 0, 0), Vector3f(1, 0, 0), Record((float)i), i, -i, 1.0f);
    EXPECT_EQ(32u, cache.bucket_count());
    cache.Store(Vector3f(100, 0, 0), Vector3f(1, 0, 0), Record(100), 100, -100, 1.0f);
    EXPECT_EQ(64u, cache.bucket_count());
    EXPECT_EQ(17u, cache.size());
    for (int i = 0; i < 16; ++i)
    {
        CollisionPlaneCacheRecord record;
        int32_t first = 0;
        int32_t second = 0;
        // Looking up at i + 0.5 hits the same cell as i, and shows that the entries stored before
        // the growth can still be found.
        ASSERT_TRUE(cache.Find(Vector3f((float)i + 0.5f, 0, 0), Vector3f(1, 0, 0), 1.0f, record, first, second));
        EXPECT_EQ(i, first);
        EXPECT_EQ((float)i, record.data[0]);
    }
}

TEST(CollisionPlaneCacheTest, NonFiniteCellsShareTheLowestCell)
{
    // NaN, infinite and out-of-range cell coordinates (a zero voxel size included) all
    // become the lowest integer instead of undefined conversions.
    CollisionPlaneCache cache;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(cache.Store(Vector3f(nan, inf, -inf), Vector3f(1, 0, 0), Record(1), 1, 1, 1.0f));
    // Dividing by a zero voxel size gives infinity in all three axes.
    EXPECT_TRUE(cache.Store(Vector3f(1, 2, 3), Vector3f(1, 0, 0), Record(2), 2, 2, 0.0f));
    // The division overflows to infinity, so this too lands in the shared cell and, as the last
    // write, leaves 3 as the stored value.
    EXPECT_TRUE(cache.Store(Vector3f(3e38f, -3e38f, 3e38f), Vector3f(1, 0, 0), Record(3), 3, 3, 1e-30f));
    EXPECT_EQ(1u, cache.size());
    // -3e9 lies below the lowest 32-bit integer, -2147483648. The y value carries a factor of 4 to
    // cancel the taller cells.
    const uint64_t lowest = CollisionPlaneCache::ComputeKey(Vector3f(-3e9f, -3e9f * 4, -3e9f), Vector3f(1, 0, 0), 1.0f);
    EXPECT_EQ(lowest, CollisionPlaneCache::ComputeKey(Vector3f(nan, nan, nan), Vector3f(1, 0, 0), 1.0f));
    CollisionPlaneCacheRecord record;
    int32_t first = 0;
    int32_t second = 0;
    EXPECT_TRUE(cache.Find(Vector3f(1, 2, 3), Vector3f(1, 0, 0), 0.0f, record, first, second));
    EXPECT_EQ(3, first);
    // At voxel size 1 the same position has the ordinary cell (1, 0, 3), where nothing was stored.
    EXPECT_FALSE(cache.Find(Vector3f(1, 2, 3), Vector3f(1, 0, 0), 1.0f, record, first, second));
}

TEST(CollisionPlaneCacheTest, TheBucketsAreChargedToTheStandardContainersLabel)
{
    CollisionPlaneCache cache;
    EXPECT_TRUE(cache.Store(Vector3f(1, 2, 3), Vector3f(0, 1, 0), Record(1), 4, 5, 0.5f));
    EXPECT_EQ(cache.StorageLabel(), 55);
}
