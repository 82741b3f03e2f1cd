/*
 * Pins down how a pool grows, in which order it hands objects out and what happens to an object on
 * its way out and back. CountedItem records constructions for the whole program and acquires and
 * releases per object. Tests with a pool of their own dispose what they took before the pool goes
 * out of scope, except the one that wants the warning. The last two use the shared pools, whose
 * contents depend on what ran earlier, so they compare counts or search for an object.
 */
#include <gtest/gtest.h>

#include "game/rich-text/core/MarkupChunks.h"
#include "game/rich-text/core/ObjectPool.h"
#include "tests/game/rich-text/core/RichTextDoubles.h"

namespace
{
using namespace MarkupEngine;

struct CountedItem : PoolableObject
{
    // Shared by all items and never reset, so tests compare it with a value read beforehand.
    static inline int created = 0;
    int serial = created++;
    int acquires = 0;
    int releases = 0;
    void OnAcquire() override { ++acquires; }
    void OnRelease() override { ++releases; }
};
using CountedPool = TypedPool<CountedItem>;

class ObjectPoolTest : public richtest::RichTextTest
{
};

TEST_F(ObjectPoolTest, ACountBelowOneMakesOneItemAndAGrowthStepOfOne)
{
    // Zero and negative counts are raised to one. The second Get finds the pool empty, creates one
    // more item and doubles the step from 1 to 2.
    for (int32_t count : {0, -1, 1})
    {
        SCOPED_TRACE(count);
        const int before = CountedItem::created;
        CountedPool pool(count);
        EXPECT_EQ(CountedItem::created - before, 1);
        EXPECT_EQ(pool.FreeCount(), 1);
        EXPECT_EQ(pool.GrowthStep(), 1);
        PoolableObject* a = pool.Get();
        PoolableObject* b = pool.Get();
        EXPECT_EQ(CountedItem::created - before, 2);
        EXPECT_EQ(pool.GrowthStep(), 2);
        a->Dispose();
        b->Dispose();
    }
}

TEST_F(ObjectPoolTest, TheSeventeenthRequestCreatesSixteenMoreAndDoublesTheStep)
{
    CountedPool pool(16);
    std::vector<PoolableObject*> taken;
    // Read after the pool is built, so its first 16 items are not counted.
    const int before = CountedItem::created;
    for (int i = 0; i < 16; ++i)
        taken.push_back(pool.Get());
    EXPECT_EQ(CountedItem::created, before);
    EXPECT_EQ(pool.FreeCount(), 0);
    // The pool is empty here, so it creates a full step of 16, hands one out and keeps 15. The
    // next step is then 32.
    taken.push_back(pool.Get());
    EXPECT_EQ(CountedItem::created - before, 16);
    EXPECT_EQ(pool.FreeCount(), 15);
    EXPECT_EQ(pool.GrowthStep(), 32);
    for (PoolableObject* item : taken)
        item->Dispose();
    EXPECT_EQ(pool.FreeCount(), 32);
}

TEST_F(ObjectPoolTest, ADisposedObjectComesBackOnlyAfterTheOlderFreeOnes)
{
    CountedPool pool(3);
    auto* first = static_cast<CountedItem*>(pool.Get());
    first->Dispose();
    // Free objects wait in a queue: after the dispose it holds the two untouched items and then
    // the first one, which therefore comes third.
    std::vector<CountedItem*> order;
    for (int i = 0; i < 3; ++i)
        order.push_back(static_cast<CountedItem*>(pool.Get()));
    EXPECT_NE(order[0], first);
    EXPECT_NE(order[1], first);
    EXPECT_EQ(order[2], first);
    EXPECT_EQ(first->acquires, 2);
    for (CountedItem* item : order)
        item->Dispose();
}

TEST_F(ObjectPoolTest, ASecondDisposeDoesNothing)
{
    CountedPool pool(2);
    auto* item = static_cast<CountedItem*>(pool.Get());
    EXPECT_TRUE(item->IsTaken());
    item->Dispose();
    // Were the second call to count, the object would stand in the queue twice and could go to two
    // takers at once.
    item->Dispose();
    EXPECT_FALSE(item->IsTaken());
    EXPECT_EQ(item->releases, 1);
    EXPECT_EQ(pool.FreeCount(), 2);
}

TEST_F(ObjectPoolTest, AnObjectDestroyedWhileTakenLogsAWarningWithItsClass)
{
    {
        // The inner scope destroys the pool with one item taken and one given back; only the taken
        // one may cause a message.
        CountedPool pool(2);
        pool.Get();
        pool.Get()->Dispose();
    }
    ASSERT_EQ(logger->messages.size(), 1u);
    EXPECT_EQ(logger->messages[0].first, kLogWarning);
    EXPECT_NE(logger->messages[0].second.find("CountedItem"), std::string::npos) << logger->messages[0].second;
}

TEST_F(ObjectPoolTest, APooledStringBuilderIsEmptyWhenTakenAgain)
{
    PooledStringBuilder* builder = PooledStringBuilderPool::Take();
    builder->Append(u"abc");
    builder->Append(u'd');
    EXPECT_EQ(builder->ToString(), u"abcd");
    builder->Dispose();
    // The pool hands out every other free builder first.
    for (int32_t i = 0; i < PooledStringBuilderPool::Instance().FreeCount() + 1; ++i)
    {
        // Each builder goes back at the end of the pass, so the free count holds steady and the
        // loop gets round to the one that was filled.
        PooledStringBuilder* again = PooledStringBuilderPool::Take();
        EXPECT_TRUE(PooledStringBuilder::Builder(*again).empty());
        again->Dispose();
    }
}

TEST_F(ObjectPoolTest, AChunkListGoesBackEmptyAndReturnsItsChunks)
{
    MarkupChunkList* list = MarkupChunkListPool::Take();
    // The address is kept to show below that the list empties and reuses its container and does
    // not replace it.
    auto* inner = &list->get_List();
    const int32_t freeTexts = MarkupTextPool::Instance().FreeCount();
    MarkupText* text = MarkupTextPool::Take();
    text->text = u"word";
    list->Add(text);
    EXPECT_EQ(list->ToString(), "[text: word]");
    list->Dispose();
    EXPECT_EQ(MarkupTextPool::Instance().FreeCount(), freeTexts);
    EXPECT_FALSE(text->IsTaken());
    MarkupChunkList* again = nullptr;
    std::vector<MarkupChunkList*> taken;
    // Older free lists come out first, so this takes lists until the same one returns. They are
    // held meanwhile and given back together at the end.
    while (again != list)
        taken.push_back(again = MarkupChunkListPool::Take());
    EXPECT_EQ(again->get_Count(), 0);
    EXPECT_EQ(&again->get_List(), inner);
    for (MarkupChunkList* l : taken)
        l->Dispose();
}
} // namespace
