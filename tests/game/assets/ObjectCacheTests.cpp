/*
 * Tests the cache that keeps objects under string keys and hands them out again, using fake
 * objects and a host clock that the tests set. The fixture gives the cache its root object and
 * records what Go creates, so a test can see which objects the cache destroyed. The cases cover
 * parenting under the root, the limit of 30 entries, the order of reuse and trimming by age.
 */
#include "game/app/assets/ObjectCache.h"
#include "tests/game/assets/AssetTestSupport.h"

namespace ObjectCacheTests
{
using AssetTest::AssetKind;
using AssetTest::FakeObject;
using AssetTest::MakeObject;
using Game::Assets::ObjectCache;

class ObjectCacheTest : public AssetTest::Fixture
{
protected:
    void SetUp() override
    {
        AssetTest::Fixture::SetUp();
        cache.CreateRoot([this](const std::string& name) {
            root = MakeObject(AssetKind::GameObject, name);
            return root;
        });
    }
    std::shared_ptr<FakeObject> Go(const std::string& name)
    {
        auto go = MakeObject(AssetKind::GameObject, name);
        // This extra reference keeps a destroyed object readable, so alive can still be checked,
        // and the index in made is the order of creation.
        made.push_back(go);
        return go;
    }
    ObjectCache cache;
    std::shared_ptr<FakeObject> root;
    std::vector<std::shared_ptr<FakeObject>> made;
};

TEST_F(ObjectCacheTest, RootIsHiddenAndObjectsGoUnderIt)
{
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->active);
    auto a = Go("a");
    cache.Put("fx", a, nullptr);
    EXPECT_EQ(a->parent, root);
    auto component = MakeObject(AssetKind::Other, "component");
    cache.Put("fx", component, nullptr); // not a game object: stored, never re-parented
    EXPECT_EQ(component->parent, nullptr);
}

TEST_F(ObjectCacheTest, CapacityDestroysTheGloballyOrPerKeyOldest)
{
    // Fills the cache to its limit of 30: objects 0 to 14 under a, 15 to 29 under b.
    for (int i = 0; i < 30; ++i)
        cache.Put(i < 15 ? "a" : "b", Go("o" + std::to_string(i)), nullptr);
    cache.Put("new", Go("new"), nullptr); // new key: the globally oldest goes
    EXPECT_FALSE(made[0]->alive);
    EXPECT_EQ(cache.get_Count(), 30);
    cache.Put("b", Go("b2"), nullptr); // existing key: that key's oldest goes
    // Object 15 is the oldest under b. Object 1, under a, is older still but survives, because
    // only the key being added to is searched.
    EXPECT_FALSE(made[15]->alive);
    EXPECT_TRUE(made[1]->alive);
    EXPECT_EQ(cache.get_Count(), 30);
}

TEST_F(ObjectCacheTest, TakesBackOldestFirstAndDropsEmptyKeys)
{
    auto first = Go("first");
    auto second = Go("second");
    cache.Put("k", first, nullptr);
    cache.Put("k", second, nullptr);
    ObjectCache::entry e;
    ASSERT_TRUE(cache.TryGet("k", e));
    EXPECT_EQ(e.res, first);
    ASSERT_TRUE(cache.TryGet("k", e));
    EXPECT_EQ(e.res, second);
    EXPECT_FALSE(cache.TryGet("k", e));
    EXPECT_EQ(cache.get_Count(), 0);
}

TEST_F(ObjectCacheTest, TrimTable)
{
    struct Case
    {
        int expired, fresh, n, destroyed;
    };
    // Entries put at 100 are 11 seconds old at the trim and count as expired; those put at 111 do
    // not. The third number caps the work: of 8 expired entries a trim of 5 destroys 5 and leaves
    // 3.
    const Case cases[] = {{3, 1, 5, 3}, {8, 0, 5, 5}, {2, 0, 0, 0}, {0, 2, 3, 0}};
    for (const Case& c : cases)
    {
        // Drops what the previous case left, such as those 3, so each count starts from zero.
        cache.Clear();
        m_Host->time = 100.0;
        for (int i = 0; i < c.expired; ++i)
            cache.Put("old", Go("old"), nullptr);
        m_Host->time = 111.0;
        for (int i = 0; i < c.fresh; ++i)
            cache.Put("new", Go("new"), nullptr);
        EXPECT_EQ(cache.Trim(c.n), c.destroyed);
        EXPECT_EQ(cache.get_Count(), c.expired + c.fresh - c.destroyed);
    }
}
} // namespace ObjectCacheTests
