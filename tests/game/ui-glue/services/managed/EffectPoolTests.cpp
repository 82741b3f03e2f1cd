// Pooled effects on managed game objects (the run time set up by the scene tests of this
// program): the active limit, lifetimes by delayed call, prefabs that arrive late, the budget.
#include <gtest/gtest.h>

#include <gc/gc_allocator.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/systems/behaviours/EffectComponents.h"
#include "game/ui-glue/services/EffectPool.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/GCHandle.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace EffectPoolTests
{
using Game::EffectPoolManager;
using Game::PooledEffect;
using MovraEngine::GameObject;

// Sets up one manager, a "spark" prefab and a hand-driven clock for each test. Spawn hands out an
// instance, Play gives it a copy of the prefab, and time passes only through the time manager, so
// lifetimes end exactly when a test says so.
class EffectPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game::LinkEffectComponents();
        Game::LinkEffectPool();
        // The instance, the budget and the effect level are static and would otherwise carry over
        // from the test before.
        EffectPoolManager::ResetStatics();
        now = 100.0;
        GetTimeManager().SetTime(now);
        spark = MakePrefab("spark", 1, 1.0f);
        // Answers at once, or with `deferLoads` keeps the callback so that a test can answer later
        // through `loads`, indexed by the order of the requests. The prefabs are read through
        // `this` at call time, so `endless` may be made after SetUp.
        EffectPoolManager::SetPrefabSource([this](const std::string& name, std::function<void(tressel::Object*)> done) {
            if (deferLoads)
                loads.push_back(done);
            else
                done(name == "spark" ? spark : name == "endless" ? endless : nullptr);
        });
        manager = EffectPoolManager::get_Instance();
        made.push_back(manager->get_gameObject());
    }
    void TearDown() override
    {
        // The source captures this fixture, so it is taken out before anything is torn down.
        // Objects then go in reverse order of making, and the statics are cleared last.
        EffectPoolManager::SetPrefabSource(nullptr);
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            MovraEngine::Object::DestroyImmediate(*it);
        EffectPoolManager::ResetStatics();
    }
    // An effect prefab: an EffectLevelSwitch of the category over three children shown from
    // levels 0, 5 and 10, and a lifetime when `seconds` is not negative.
    GameObject* MakePrefab(const char* name, int32_t category, float seconds)
    {
        GameObject* prefab = GameObject::New(name);
        made.push_back(prefab);
        auto* level = prefab->AddComponent<Game::EffectLevelSwitch>();
        level->category = category;
        level->minimumLevels = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), 3);
        for (int32_t i = 0; i < 3; ++i)
        {
            // Minimum levels 0, 5 and 10, so the number of active children tells at which level an
            // effect is shown.
            level->minimumLevels->Items()[i] = i * 5;
            GameObject::New(("part" + std::to_string(i)).c_str())->get_transform()->SetParent(prefab->get_transform(),
                                                                                                false);
        }
        if (seconds >= 0.0f)
            prefab->AddComponent<Game::EffectLifetime>()->lifetime = seconds;
        return prefab;
    }
    PooledEffect* Spawn(const char* name, int32_t priority)
    {
        return manager->Spawn(tressel::NewString(name), priority);
    }
    // Game time moves on and the delayed calls due by then run.
    void Advance(double seconds)
    {
        // The time is set before the calls run, since they are judged by it. A test that wants
        // time to pass without expiring anything sets the time manager directly instead.
        now += seconds;
        GetTimeManager().SetTime(now);
        GetDelayedCallManager().Update(kRunDynamicFrameRate);
    }
    static int32_t ShownParts(PooledEffect* e)
    {
        // -1 tells an instance without an effect object from one whose parts are all switched off.
        if (e->effectObject == nullptr)
            return -1;
        int32_t shown = 0;
        MovraEngine::Transform* t = e->effectObject->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
            shown += t->GetChild(i)->get_gameObject()->get_activeSelf() ? 1 : 0;
        return shown;
    }
    // Reads the list through the static instance, so a manager must exist.
    static int32_t ActiveCount() { return tressel::ListCount(EffectPoolManager::instance->active); }

    EffectPoolManager* manager = nullptr;
    GameObject* spark = nullptr;
    GameObject* endless = nullptr;
    bool deferLoads = false;
    std::vector<std::function<void(tressel::Object*)>> loads;
    double now = 0.0;
    // The collector does not scan ordinary heap memory, so a plain vector would not keep these
    // managed objects alive; the traceable allocator makes its storage visible to the collector.
    std::vector<GameObject*, traceable_allocator<GameObject*>> made;
};

// Destroying the manager's object also clears the static instance. The next get_Instance then
// adopts a manager that is already in the scene, and further calls return the same one.
TEST_F(EffectPoolTest, TheInstanceIsAManagerAlreadyInTheSceneBeforeANewOne)
{
    MovraEngine::Object::DestroyImmediate(manager->get_gameObject());
    made.erase(made.begin());
    EXPECT_EQ(EffectPoolManager::instance, nullptr);
    GameObject* holder = GameObject::New("SceneEffects");
    made.push_back(holder);
    EffectPoolManager* placed = holder->AddComponent<EffectPoolManager>();
    manager = EffectPoolManager::get_Instance();
    EXPECT_EQ(manager, placed);
    EXPECT_EQ(EffectPoolManager::get_Instance(), placed);
    // It spawns like a manager made on first use.
    PooledEffect* e = Spawn("spark", 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ActiveCount(), 1);
}

TEST_F(EffectPoolTest, SpawningActivatesNothing)
{
    // A new instance keeps the state a new object has; a reused one stays as recycling left it.
    PooledEffect* fresh = Spawn("spark", 0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->get_gameObject()->get_activeSelf());
    fresh->Play(false, -1.0f);
    fresh->Stop();
    EXPECT_FALSE(fresh->get_gameObject()->get_activeSelf());
    // Stop gave the instance back to its pool, so the next spawn of the name returns the same
    // object, still inactive: Spawn itself does not switch it on.
    PooledEffect* reused = Spawn("spark", 0);
    EXPECT_EQ(reused, fresh);
    EXPECT_FALSE(reused->get_gameObject()->get_activeSelf());
}

TEST_F(EffectPoolTest, HiddenEffectsPlayWithTheirRenderersSwitchedOff)
{
    std::string error;
    ::GameObject* part = ScriptApi::ObjectFromManaged<::GameObject>(spark->get_transform()->GetChild(0)->get_gameObject());
    ASSERT_NE(part, nullptr);
    // Added to the prefab before the first spawn, so that the copy made for the effect has a
    // renderer too. Only the first child gets one, hence the single renderer expected below.
    ASSERT_NE(AddComponentToGameObject(*part, ClassNameToId("MeshRenderer"), nullptr, &error), nullptr) << error;
    // The renderers of the effect's copy of the prefab.
    auto renderersOf = [](PooledEffect* e)
    {
        std::vector<::Renderer*> out;
        MovraEngine::Transform* t = e->effectObject->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
        {
            ::GameObject* go = ScriptApi::ObjectFromManaged<::GameObject>(t->GetChild(i)->get_gameObject());
            for (int c = 0; c < go->GetComponentCount(); ++c)
                if (auto* renderer = dynamic_cast<::Renderer*>(go->GetComponentAtIndex(c)))
                    out.push_back(renderer);
        }
        return out;
    };
    manager->set_hideEffects(true);
    PooledEffect* e = Spawn("spark", 0);
    ASSERT_NE(e, nullptr);
    e->Play(false, -1.0f);
    ASSERT_NE(e->effectObject, nullptr);
    std::vector<::Renderer*> renderers = renderersOf(e);
    ASSERT_EQ(renderers.size(), 1u);
    EXPECT_FALSE(renderers[0]->GetEnabled());
    // The prefab's own renderer is left as it was.
    auto* own = dynamic_cast<::Renderer*>(part->GetComponentAtIndex(part->GetComponentCount() - 1));
    // Relies on the new renderer being the last component of the part; the cast gives null if it
    // is not.
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->GetEnabled());
}

// A larger number gives way to a smaller one. Priorities 5 to 25 fill the list with 21 entries
// although the limit is 20, so a spawn is still let in when exactly 20 are active.
TEST_F(EffectPoolTest, TheActiveLimitRefusesOrEvictsByPriority)
{
    std::vector<PooledEffect*, traceable_allocator<PooledEffect*>> spawned;
    for (int32_t p = 5; p <= 25; ++p)
    {
        PooledEffect* e = Spawn("spark", p);
        ASSERT_NE(e, nullptr) << p;
        spawned.push_back(e);
    }
    EXPECT_EQ(ActiveCount(), 21);
    struct Case
    {
        int32_t priority;
        bool spawned;
        int32_t evictedPriority; // -1: none
    };
    // With 5 to 25 active, 30 and 25 are refused, because no active entry has a larger number. 10
    // pushes out the old 10 and 4 pushes out the 5, so the count stays at 21.
    const Case cases[] = {{30, false, -1}, {25, false, -1}, {10, true, 10}, {4, true, 5}};
    for (const Case& c : cases)
    {
        // Copied before the spawn, because an eviction changes the list that the check below
        // needs.
        std::vector<int32_t> before;
        for (int32_t i = 0; i < ActiveCount(); ++i)
            before.push_back(tressel::ListAt(manager->active, i)->priority);
        PooledEffect* e = Spawn("spark", c.priority);
        EXPECT_EQ(e != nullptr, c.spawned) << c.priority;
        EXPECT_EQ(ActiveCount(), 21) << c.priority;
        if (c.evictedPriority >= 0)
        {
            // The first entry with a priority not below the spawn's went.
            size_t at = 0;
            // Needs no bound, since an evicting row has an entry that stops it: for 10 the walk
            // passes 5 to 9 and stops at index 5.
            while (before[at] < c.priority)
                ++at;
            EXPECT_EQ(before[at], c.evictedPriority);
            EXPECT_EQ(tressel::ListAt(manager->active, ActiveCount() - 1), e);
        }
    }
    // Replayable instances neither count nor go.
    for (int32_t i = 0; i < ActiveCount(); ++i)
        tressel::ListAt(manager->active, i)->replayable = true;
    // 99 would have been refused a moment ago. With the whole list replayable nothing counts
    // towards the limit, so it is added and the list grows to 22.
    EXPECT_NE(Spawn("spark", 99), nullptr);
    EXPECT_EQ(ActiveCount(), 22);
    // Setters ignore values below 1.
    manager->set_maxActive(0);
    manager->set_maxIdle(-3);
    EXPECT_EQ(manager->get_maxActive(), 20);
    EXPECT_EQ(manager->get_maxIdle(), 20);
}

// A lifetime of zero ends at the next pass of delayed calls, a positive one after that many
// seconds, and a negative one falls back to the prefab's own. A prefab without a lifetime then
// plays until stopped.
TEST_F(EffectPoolTest, LifetimesStopByDelayedCall)
{
    struct Case
    {
        const char* name;
        float lifetime;
        double after;
        bool playing;
    };
    endless = MakePrefab("endless", 1, -1.0f);
    const Case cases[] = {
        {"spark", 0.0f, 0.01, false},    // zero: the next pass
        {"spark", 2.0f, 1.5, true},      // its own lifetime
        {"spark", 2.0f, 2.5, false},
        {"spark", -1.0f, 0.5, true},     // the prefab's lifetime of 1 s
        {"spark", -1.0f, 1.5, false},
        {"endless", -1.0f, 100.0, true}, // no default: until stopped
    };
    for (const Case& c : cases)
    {
        PooledEffect* e = Spawn(c.name, 0);
        ASSERT_NE(e, nullptr) << c.name;
        e->Play(c.lifetime);
        EXPECT_TRUE(e->get_playing());
        EXPECT_NE(e->effectObject, nullptr);
        Advance(c.after);
        EXPECT_EQ(e->get_playing(), c.playing) << c.name << " " << c.lifetime << " after " << c.after;
        if (!c.playing)
        {
            EXPECT_EQ(e->effectObject, nullptr);
            EXPECT_EQ(e->userTag, 0);
        }
        // Ends the rows that are still playing, such as the endless one, so that the next row
        // starts with nothing running.
        e->Stop();
    }
    // Play on a playing instance that is not replayable changes nothing.
    PooledEffect* e = Spawn("spark", 0);
    e->Play(5.0f);
    const float started = e->startTime;
    // Moves the clock so that a restart would show as a different start time; the lifetime of 5 s
    // keeps the instance playing meanwhile.
    Advance(1.0);
    e->Play(0.0f);
    EXPECT_EQ(e->startTime, started);
    EXPECT_EQ(e->lifetime, 5.0f);
    e->replayable = true;
    e->Play(0.0f); // replayable: stopped and played again (released back to the idle root)
    EXPECT_NE(e->startTime, started);
}

// Instances can be spawned and played before their prefab exists; they wait in the pool's pending
// list. When the prefab arrives, those with time left get their effect object and the others stop.
TEST_F(EffectPoolTest, InstancesPlayedWhileThePrefabLoadsAttachOrStopWhenItArrives)
{
    deferLoads = true;
    PooledEffect* keeps = Spawn("spark", 0);
    PooledEffect* expires = Spawn("spark", 0);
    ASSERT_EQ(loads.size(), 1u); // one load per pool
    keeps->Play(3.0f);
    expires->Play(0.5f);
    EXPECT_EQ(keeps->effectObject, nullptr);
    EXPECT_EQ(tressel::ListCount(manager->FindPool(tressel::NewString("spark"))->pending), 2);
    // Only the clock moves and no delayed call runs, so the expired instance is still pending when
    // the load answers. After 1 s, its 0.5 s are over while the other has 2 s left.
    now += 1.0;
    GetTimeManager().SetTime(now);
    loads[0](spark);
    EXPECT_TRUE(keeps->get_playing());
    EXPECT_NE(keeps->effectObject, nullptr);
    EXPECT_FALSE(expires->get_playing());
    // A name that loads nothing: pending instances stop and later spawns fail.
    PooledEffect* lost = Spawn("missing", 0);
    lost->Play(1.0f);
    // The second request was for "missing", so its callback is at index 1. The null answer is
    // remembered by the pool, and the next spawn fails at once.
    loads[1](nullptr);
    EXPECT_FALSE(lost->get_playing());
    EXPECT_EQ(Spawn("missing", 0), nullptr);
}

TEST_F(EffectPoolTest, APrefabArrivingAfterItsPoolWentReachesNothing)
{
    deferLoads = true;
    PooledEffect* waiting = Spawn("spark", 0);
    ASSERT_NE(waiting, nullptr);
    waiting->Play(3.0f);
    ASSERT_EQ(loads.size(), 1u);
    Game::EffectPool* pool = manager->FindPool(tressel::NewString("spark"));
    ASSERT_NE(pool, nullptr);
    // Held here so that its fields can be read; the load itself keeps nothing of it alive.
    const tressel::GCHandle held = tressel::NewGCHandle(pool);
    // The scene goes (a restart) before the load answers.
    MovraEngine::GameObject* poolObject = pool->get_gameObject();
    // Taken off the list, if it is there, so that TearDown does not destroy it a second time.
    made.erase(std::remove(made.begin(), made.end(), poolObject), made.end());
    MovraEngine::Object::DestroyImmediate(poolObject);
    loads[0](spark);
    // The late answer left the pool untouched: no prefab was stored, and `loading` still holds the
    // value from before the scene went.
    EXPECT_EQ(pool->prefab, nullptr);
    EXPECT_TRUE(pool->loading);
    tressel::FreeGCHandle(held);
}

TEST_F(EffectPoolTest, TheBudgetShowsEffectsPastItsLimitAtLevelZero)
{
    EXPECT_EQ(EffectPoolManager::get_budgetTier(), 1);
    // Row 1 is the current tier, and column 0 is where the effects of spark's category are
    // counted.
    EffectPoolManager::SetBudgetLimit(1, 0, 2);
    std::vector<PooledEffect*, traceable_allocator<PooledEffect*>> shown;
    for (int i = 0; i < 3; ++i)
    {
        shown.push_back(Spawn("spark", 0));
        shown.back()->Play(-1.0f);
    }
    // The third effect went past the limit, so it plays at level 0 and is not counted. A forced
    // one is shown in full and counted even past the limit.
    EXPECT_EQ(EffectPoolManager::GetBudgetCount(1, 0), 2);
    EXPECT_EQ(ShownParts(shown[0]), 3);
    EXPECT_EQ(ShownParts(shown[2]), 1); // only what level 0 shows
    PooledEffect* forced = Spawn("spark", 0);
    forced->Play(true, -1.0f);
    EXPECT_EQ(EffectPoolManager::GetBudgetCount(1, 0), 3);
    EXPECT_EQ(ShownParts(forced), 3);
    shown[0]->Stop();
    EXPECT_EQ(EffectPoolManager::GetBudgetCount(1, 0), 2);

    struct Level
    {
        int32_t level, tier, shownParts;
    };
    // Level 7 reaches the minimums 0 and 5, so two parts show. Below 5 the tier is -1, which has
    // no row in the budget table, yet effects still play; a level of -1 shows the same single part
    // as level 4.
    const Level levels[] = {{7, 0, 2}, {4, -1, 1}, {-1, -1, 1}, {10, 1, 3}};
    for (const Level& l : levels)
    {
        EffectPoolManager::set_effectLevel(l.level);
        EXPECT_EQ(EffectPoolManager::get_budgetTier(), l.tier) << l.level;
        PooledEffect* e = Spawn("spark", 0);
        // Forced, so that the limit of 2 set above cannot reduce the parts shown.
        e->Play(true, -1.0f);
        EXPECT_EQ(ShownParts(e), l.shownParts) << l.level;
        EXPECT_EQ(e->budgetRow, l.tier) << l.level;
    }
    // Cells outside the two rows of three raise the index error.
    EXPECT_THROW(EffectPoolManager::GetBudgetCount(5, 0), tressel::ManagedException);
    EXPECT_THROW(EffectPoolManager::SetBudgetLimit(0, 3, 1), tressel::ManagedException);
    EXPECT_THROW(EffectPoolManager::GetBudgetLimit(-1, 0), tressel::ManagedException);
    EXPECT_THROW(EffectPoolManager::SetBudgetCount(1, -1, 1), tressel::ManagedException);
}
// A pool goes only when no instance is in use and its last use is more than ten seconds back: it
// stays after 5 s and is gone after 5 + 6 = 11 s.
TEST_F(EffectPoolTest, APoolUnusedForTenSecondsIsTrimmed)
{
    // TrimPools works only on certain frames. The test never advances the frame, so this one check
    // covers the calls below.
    ASSERT_EQ(MovraEngine::Time::get_frameCount() % 60, 0); // the frame of a trim pass
    PooledEffect* e = Spawn("spark", 0);
    e->Play(-1.0f);
    manager->TrimPools();
    EXPECT_NE(manager->FindPool(tressel::NewString("spark")), nullptr); // bound
    e->Stop();
    Advance(5.0);
    manager->TrimPools();
    EXPECT_NE(manager->FindPool(tressel::NewString("spark")), nullptr); // used 5 s ago
    Advance(6.0);
    // Fetched before the trim, because the name can no longer be looked up afterwards.
    Game::EffectPool* pool = manager->FindPool(tressel::NewString("spark"));
    manager->TrimPools();
    EXPECT_EQ(manager->FindPool(tressel::NewString("spark")), nullptr);
    EXPECT_TRUE(pool->closed);
    // A later spawn of the name starts a new pool.
    EXPECT_NE(Spawn("spark", 0), nullptr);
    EXPECT_NE(manager->FindPool(tressel::NewString("spark")), pool);
}
} // namespace EffectPoolTests

namespace EffectPoolTests
{
// Without a prefab source the pool loads through the loader's target form, which lets the
// loader's entry go after delivery; the static form would keep every effect prefab held.
TEST_F(EffectPoolTest, APoolLoadsItsPrefabThroughTheLoadersTargetForm)
{
    EffectPoolManager::SetPrefabSource(nullptr);
    const Game::GameLibHooks::AssetServices saved = Game::GameLibHooks::Assets();
    std::vector<std::string> target, statics;
    Game::GameLibHooks::AssetServices services = saved;
    services.loadAsyncWithTarget = [&](const std::string& name, bool, bool, const std::function<void(void*)>& done) {
        target.push_back(name);
        done(name == "spark" ? spark : nullptr);
    };
    // Records its use and answers with nothing, so a pool that took this form would fail both the
    // list check and the effect check.
    services.loadAsyncStatic = [&](const std::string& name, bool, bool, const std::function<void(void*)>& done) {
        statics.push_back(name);
        done(nullptr);
    };
    // The loader above passes the managed object itself as the asset, so a cast is all the
    // conversion needed.
    services.toManaged = [](void* asset) { return static_cast<tressel::Object*>(asset); };
    Game::GameLibHooks::SetAssetServices(services);
    PooledEffect* e = Spawn("spark", 0);
    // Put back right after the spawn and before the ASSERT, which may leave the test early: the
    // replaced services capture local variables by reference. The prefab has already arrived by
    // then, because the loader answers inside Spawn.
    Game::GameLibHooks::SetAssetServices(saved);
    ASSERT_NE(e, nullptr);
    e->Play(1.0f);
    EXPECT_EQ(target, std::vector<std::string>{"spark"});
    EXPECT_TRUE(statics.empty());
    EXPECT_NE(e->effectObject, nullptr);
}
} // namespace EffectPoolTests
