/*
 * Checks how ASmallMemoryPool sorts requests into size classes, keeps freed blocks for reuse up to
 * a byte limit, moves data on reallocation and behaves under several threads. The constructor
 * takes the smallest class size, the size the classes must reach, and the cache limit. The last
 * test checks the exclusion that RecursiveMutex gives between threads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "QuarnEngine/Quarn/ACommon/ASmallMemoryPool.h"
#include "QuarnEngine/Quarn/ACommon/RecursiveMutex.h"

TEST(ASmallMemoryPool, ClassSizesOfTheTwoPools)
{
    ASmallMemoryPool file(8192, 131072, 0x200000);
    std::vector<size_t> sizes;
    for (int i = 0; i < file.GetClassCount(); i++)
        sizes.push_back(file.GetClassSize(i));
    // Each class is one and a half times the one before, until the second argument is covered, so
    // the last may exceed it: 93312 is below 131072, and the next step gives 139968.
    EXPECT_EQ(sizes, (std::vector<size_t>{8192, 12288, 18432, 27648, 41472, 62208, 93312, 139968}));

    ASmallMemoryPool common(64, 10240, 0x100000);
    sizes.clear();
    for (int i = 0; i < common.GetClassCount(); i++)
        sizes.push_back(common.GetClassSize(i));
    // The fraction is carried along and dropped only in the reported size. 729 grows to 1093.5,
    // shown as 1093, and the next class is 1640.25, shown as 1640; growing from the cut 1093 would
    // give 1639.
    EXPECT_EQ(sizes, (std::vector<size_t>{64, 96, 144, 216, 324, 486, 729, 1093, 1640, 2460, 3690, 5535, 8303, 12455}));

    ASmallMemoryPool one(100, 100, 1000);
    EXPECT_EQ(one.GetClassCount(), 1);
}

TEST(ASmallMemoryPool, RequestsTakeTheSmallestFittingClass)
{
    ASmallMemoryPool pool(8192, 131072, 0x200000);
    struct Case
    {
        size_t size;
        int cls;
    };
    // A size equal to a class stays in it and one byte more takes the next. Above the largest
    // class the block is marked -1, but the request still succeeds.
    const Case cases[] = {{0, 0}, {8192, 0}, {8193, 1}, {139968, 7}, {139969, -1}};
    for (const Case& c : cases)
    {
        void* p = pool.Allocate(c.size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(ASmallMemoryPool::GetBlockClass(p), c.cls) << c.size;
        std::memset(p, 0xAB, c.size);
        pool.Free(p);
    }
    pool.Free(nullptr);
}

TEST(ASmallMemoryPool, FreedBlocksAreReusedUpToTheCacheLimit)
{
    ASmallMemoryPool pool(8192, 131072, 0x200000);
    void* a = pool.Allocate(9000);
    pool.Free(a);
    // The cache counts whole class sizes, not requested ones: 9000 bytes occupy a 12288 block. The
    // request for 12000 falls in the same class and therefore gets the same block back.
    EXPECT_EQ(pool.GetCachedBytes(), 12288u);
    void* b = pool.Allocate(12000);
    EXPECT_EQ(a, b);
    EXPECT_EQ(pool.GetCachedBytes(), 0u);
    pool.Free(b);

    // Fill the cache to the limit; the block freed after that goes back to the heap.
    ASmallMemoryPool small(8192, 8192, 8192 * 2);
    void* x = small.Allocate(100);
    void* y = small.Allocate(100);
    void* z = small.Allocate(100);
    small.Free(x);
    small.Free(y);
    // The limit is inclusive: two blocks of 8192 fill the 16384 bytes exactly and both stay
    // cached.
    EXPECT_EQ(small.GetCachedBytes(), 8192u * 2);
    small.Free(z);
    EXPECT_EQ(small.GetCachedBytes(), 8192u * 2);
}

TEST(ASmallMemoryPool, ReallocateStaysInClassOrMovesTheData)
{
    ASmallMemoryPool pool(8192, 131072, 0x200000);
    unsigned char* p = static_cast<unsigned char*>(pool.Allocate(9000));
    for (int i = 0; i < 9000; i++)
        p[i] = static_cast<unsigned char>(i);
    // 9000 and 12000 share the 12288 class, so the pointer stays. 13000 needs the 18432 class,
    // which forces a new block and a copy of the old contents.
    EXPECT_EQ(pool.Reallocate(p, 12000), p);
    unsigned char* q = static_cast<unsigned char*>(pool.Reallocate(p, 13000));
    ASSERT_NE(q, p);
    for (int i = 0; i < 9000; i++)
        ASSERT_EQ(q[i], static_cast<unsigned char>(i));
    EXPECT_EQ(pool.Reallocate(q, 0), nullptr);
    void* r = pool.Reallocate(nullptr, 10);
    EXPECT_NE(r, nullptr);
    pool.Free(r);
}

TEST(ASmallMemoryPool, FreeingAForeignBlockStopsTheProcess)
{
    ASmallMemoryPool pool(64, 1024, 4096);
    void* p = pool.Allocate(10);
    pool.Free(p);
    // The block has already been given back once, so this second Free must end the process. The
    // death test runs it in a child process, and the test program itself goes on.
    EXPECT_DEATH(pool.Free(p), "");
}

TEST(ASmallMemoryPool, ManyThreadsShareOnePool)
{
    ASmallMemoryPool pool(64, 10240, 0x100000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
    {
        threads.emplace_back([&pool, t] {
            for (int i = 0; i < 2000; i++)
            {
                // Sizes run from 64 to 9063, so the threads meet in many classes. Writing the
                // first and last byte touches both ends of the requested range.
                size_t size = static_cast<size_t>(64 + (i * 37 + t) % 9000);
                unsigned char* p = static_cast<unsigned char*>(pool.Allocate(size));
                p[0] = p[size - 1] = static_cast<unsigned char>(t);
                pool.Free(p);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    // The bound leaves room for one block of the largest class, 12455 bytes, above the limit.
    EXPECT_LE(pool.GetCachedBytes(), pool.GetCacheLimit() + 12455);
}

TEST(RecursiveMutex, LocksAgainOnTheOwningThreadAndExcludesOthers)
{
    RecursiveMutex m;
    m.Lock();
    m.Lock();
    int counter = 0;
    std::thread other([&] {
        RecursiveMutexLocker l(m);
        counter++;
    });
    // Written while both locks are held, so the increment must come afterwards and give 101. If
    // the other thread got in earlier, its increment would be overwritten and the result would be
    // 100.
    counter = 100;
    m.Unlock();
    m.Unlock();
    other.join();
    EXPECT_EQ(counter, 101);
}
