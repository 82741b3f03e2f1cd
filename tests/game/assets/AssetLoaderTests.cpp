/*
 * Runs the asset loader against fake bundles, a fake engine and a fake host whose frame number and
 * clock the tests move by hand. A test describes bundles with flags and dependencies, mounts them,
 * requests assets and calls Frame to let pending work proceed. It then checks what was delivered,
 * the reference counts, the logged text and m_Engine->immediate, which counts the loads. Requests
 * with a false first flag may be read in the background, so those tests poll with a bounded loop;
 * the others need at most a few frames.
 */
#include <filesystem>
#include <thread>

#include "game/app/assets/AssetLoader.h"
#include "game/app/services/AppServices.h"
#include "tests/game/assets/AssetTestSupport.h"

namespace AssetLoaderTests
{
using AssetTest::AssetKind;
using AssetTest::Header;
using AssetTest::MakeObject;
using Game::Assets::AssetLoader;
using Game::Assets::ObjectRef;

// The loader does not keep a delivered asset alive by itself. m_Keep holds a strong reference to
// what Plain's bundles create, so a later request can be a cache hit; a test that wants the asset
// gone has to clear it.
class LoaderTest : public AssetTest::Fixture
{
protected:
    // A plain bundle whose main asset is a named object (kept by the test so it stays alive).
    void Plain(const std::string& id, int32_t flags = 0, std::vector<Game::BundleHeader::Dependency> deps = {},
               AssetKind kind = AssetKind::Other)
    {
        // The lambda runs when the bundle is loaded, not when it is added, so a second load of the
        // same bundle makes a second object.
        AddBundle(id, Header(flags, std::move(deps)), [this, id, kind] {
            auto object = MakeObject(kind, id);
            m_Keep.push_back(object);
            return object;
        });
    }
    std::vector<ObjectRef> m_Keep;
};

TEST_F(LoaderTest, TwoRequestsInOneFrameMakeOneLoad)
{
    Plain("assets/dep");
    Plain("assets/main", 0, {{"", "assets/dep"}});
    Mount();
    std::vector<std::string> order;
    ObjectRef first, second;
    // Read in the background: the second request joins the load in flight.
    Loader().LoadAsync("assets/main", false, true, 0, [&](ObjectRef a) {
        order.push_back("first");
        first = a;
    });
    // Names are normalised before the lookup: backslashes become slashes and capitals become small
    // letters, so this is the same entry as "assets/main".
    Loader().LoadAsync("Assets\\Main", false, true, 0, [&](ObjectRef a) {
        order.push_back("second");
        second = a;
    });
    // The request that started the load is not counted; the one that joined it is.
    EXPECT_EQ(Entry("assets/main")->waiters, 1);
    // The reading thread needs real time, hence the yield. The upper limit turns a load that never
    // completes into a failed check instead of a hang.
    for (int i = 0; i < 1000000 && order.size() < 2; ++i)
    {
        Frame();
        std::this_thread::yield();
    }
    ASSERT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(first, second);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Name(), "assets/main");
    EXPECT_EQ(m_Engine->immediate, 2); // main and its dependency, once each
    // Delivery leaves no reference behind, neither on the bundle nor on its dependency.
    EXPECT_EQ(Refs("assets/main"), 0);
    EXPECT_EQ(Refs("assets/dep"), 0);
    EXPECT_FALSE(AssetLoader::IsBusy());
}

TEST_F(LoaderTest, CachedAssetIsDeliveredBeforeLoadAsyncReturns)
{
    Plain("assets/a");
    Mount();
    ObjectRef loaded = Loader().LoadNow("assets/a");
    ASSERT_TRUE(loaded);
    const int32_t refs = Refs("assets/a");
    ObjectRef hit;
    // On a cache hit the callback runs inside LoadAsync even though the first flag is false, so
    // hit is already set on the next line. Callers must be ready for that.
    Loader().LoadAsync("assets/a", false, false, 0, [&](ObjectRef a) { hit = a; });
    EXPECT_EQ(hit, loaded);
    EXPECT_EQ(Refs("assets/a"), refs);
}

TEST_F(LoaderTest, LoadNowJoiningAnAsynchronousLoadReturnsNull)
{
    Plain("assets/a");
    Mount();
    ObjectRef later;
    Loader().LoadAsync("assets/a", false, false, 0, [&](ObjectRef a) { later = a; });
    // LoadNow finds the load in flight and answers null at once; it does not wait for it. The
    // earlier request still completes, and the count of 0 at the end shows that the refused call
    // left no reference.
    EXPECT_FALSE(Loader().LoadNow("assets/a"));
    for (int i = 0; i < 1000000 && !later; ++i)
    {
        Frame();
        std::this_thread::yield();
    }
    EXPECT_TRUE(later);
    EXPECT_EQ(Refs("assets/a"), 0);
}

TEST_F(LoaderTest, LoadAsyncWithTargetDeliversAfterTheBundleWasUnloaded)
{
    Plain("assets/a");
    Mount();
    // Starts as true so that the check below fails if the callback does not run.
    bool bundleLoadedAtDelivery = true;
    ObjectRef got;
    // The bundle state is sampled inside the callback, because by the time the call returns it
    // could no longer prove the order of unloading and delivery.
    Loader().LoadAsyncWithTarget("Assets/A", true, true, [&](ObjectRef a) {
        got = a;
        bundleLoadedAtDelivery = Entry("assets/a")->BundleLoaded();
    });
    EXPECT_TRUE(got);
    EXPECT_FALSE(bundleLoadedAtDelivery);
    // The weak asset is still alive: the next request is served from it.
    const int created = m_Engine->immediate;
    Loader().LoadAsync("assets/a", true, true, 0, [](ObjectRef) {});
    EXPECT_EQ(m_Engine->immediate, created);
    // Once it is gone, the bundle loads again.
    m_Keep.clear();
    // Marks the fake as destroyed on the engine side. Together with the cleared m_Keep and the
    // reset below nothing keeps the asset, so LoadNow has to load the bundle a second time.
    static_cast<AssetTest::FakeObject*>(got.get())->alive = false;
    got.reset();
    ObjectRef again = Loader().LoadNow("assets/a");
    EXPECT_EQ(m_Engine->immediate, created + 1);
}

TEST_F(LoaderTest, LoadAsyncManyFillsTheArrayInOrder)
{
    Plain("assets/a");
    Plain("assets/b");
    Mount();
    std::vector<ObjectRef> results;
    int calls = 0;
    // A result's place follows the request, not the order of completion, and a missing bundle
    // leaves a null in its slot without shifting the others.
    Loader().LoadAsyncMany({"assets/b", "assets/missing", "assets/a"}, true, true, [&](std::vector<ObjectRef> r) {
        results = r;
        ++calls;
    });
    Frames(3);
    ASSERT_EQ(calls, 1);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0]->Name(), "assets/b");
    EXPECT_FALSE(results[1]);
    EXPECT_EQ(results[2]->Name(), "assets/a");
    // An empty list produces no callback at all, so a caller must not wait for one.
    Loader().LoadAsyncMany({}, true, true, [&](std::vector<ObjectRef>) { ++calls; });
    Frames(2);
    EXPECT_EQ(calls, 1);
}

TEST_F(LoaderTest, UnloadKeepsProtectedBundlesAndVisitsDependencies)
{
    Plain("assets/dep");
    // Flag 2 keeps the bundle itself loaded when Unload is called, but its dependencies are still
    // visited. Flag 8 on the next bundle pins it, and a resident name protects a bundle that has
    // no flags.
    Plain("assets/idle", 2, {{"", "assets/dep"}});
    Plain("assets/pinned", 8);
    Plain("assets/resident");
    Plain("assets/plain");
    Mount();
    Game::AssetLoader::ResidentBundles().insert("assets/resident");
    for (const char* n : {"assets/idle", "assets/pinned", "assets/resident", "assets/plain"})
        ASSERT_TRUE(Loader().LoadNow(n)) << n;
    for (const char* n : {"assets/idle", "assets/pinned", "assets/resident", "assets/plain"})
        Loader().Unload(n);
    EXPECT_TRUE(Entry("assets/idle")->BundleLoaded());
    EXPECT_FALSE(Entry("assets/dep")->BundleLoaded()); // visited through the flag-2 bundle
    EXPECT_TRUE(Entry("assets/pinned")->BundleLoaded());
    EXPECT_TRUE(Entry("assets/resident")->BundleLoaded());
    EXPECT_FALSE(Entry("assets/plain")->BundleLoaded());
    EXPECT_EQ(Loader().CountPinnedAssets(), 2); // flag 8 and the resident name
    // Unloading an unregistered name throws; it is not ignored.
    EXPECT_THROW(Loader().Unload("assets/never"), std::out_of_range);

    // UnloadAll does not spare the protected bundles: the entries and the idle list end up empty.
    Loader().UnloadAll();
    EXPECT_TRUE(Loader().entries.empty());
    EXPECT_EQ(Loader().CountPinnedAssets(), 0);
    EXPECT_EQ(Loader().LruCount(), 0);
}

TEST_F(LoaderTest, IdleSweepFormula)
{
    AssetLoader& loader = Loader();
    struct Case
    {
        int32_t idle, listed;
        bool unload;
    };
    // The longer the idle list, the sooner a bundle goes: with 31 listed it must be idle for more
    // than 44145 frames, with 60 more than 1490 and with 90 more than 755. The pairs sit on both
    // sides of these limits. With 29 or 30 listed even 10000 idle frames do not suffice, and with
    // 100 listed 19 frames are too few.
    const Case cases[] = {
        {19, 100, false}, {10000, 29, false}, {10000, 30, false}, {1491, 60, true}, {1490, 60, false},
        {756, 90, true},  {755, 90, false},   {44146, 31, true},  {44145, 31, false},
    };
    for (const Case& c : cases)
    {
        // Fill the idle list to the wanted length with entries of this test.
        loader.UnloadAll();
        for (int i = 0; i < c.listed; ++i)
            AddBundle("assets/idle" + std::to_string(i), Header(2), [] { return MakeObject(AssetKind::Other, "x"); });
        Mount();
        for (int i = 0; i < c.listed; ++i)
            loader.LoadNow("assets/idle" + std::to_string(i));
        ASSERT_EQ(loader.LruCount(), c.listed);
        Game::Assets::BundleEntry& e = *loader.Find("assets/idle0");
        // The current frame is passed in as last use plus idle time, so the host's frame counter
        // need not move.
        EXPECT_EQ(loader.ShouldUnloadIdle(e, e.lastUsedFrame + c.idle), c.unload)
            << "idle " << c.idle << " listed " << c.listed;
        // The next case adds bundles under the same names, so the files and open packages of this
        // one are dropped first.
        m_Files.clear();
        Game::NativeFiles::CloseAllPackages();
    }
}

TEST_F(LoaderTest, IdleSweepUnlinksGoneBundlesButUnloadsNothingWhenTheListIsShort)
{
    for (int i = 0; i < 3; ++i)
        AddBundle("assets/i" + std::to_string(i), Header(2), [] { return MakeObject(AssetKind::Other, "x"); });
    Mount();
    for (int i = 0; i < 3; ++i)
        Loader().LoadNow("assets/i" + std::to_string(i));
    // The list is in order of loading, with the oldest at the front.
    EXPECT_EQ(Loader().IdleListNames(), (std::vector<std::string>{"assets/i0", "assets/i1", "assets/i2"}));
    Loader().Find("assets/i0")->UnloadBundle(); // already gone: unlinked by the pass
    // Far more idle time than the limits of the longer lists ask for. The two remaining bundles
    // stay because so short a list is not swept.
    m_Host->frame += 100000;
    Loader().IdleSweepPass();
    EXPECT_EQ(Loader().IdleListNames(), (std::vector<std::string>{"assets/i1", "assets/i2"}));
    EXPECT_TRUE(Loader().Find("assets/i1")->BundleLoaded());
}

TEST_F(LoaderTest, RaisedPauseCountHoldsNewRequestsBack)
{
    Plain("assets/a");
    Mount();
    AssetLoader::Pause();
    ObjectRef got;
    Loader().LoadAsync("assets/a", true, true, 0, [&](ObjectRef a) { got = a; });
    // The request waits unstarted while the count is above zero, and waiting alone does not make
    // the loader busy.
    Frames(3);
    EXPECT_FALSE(got);
    EXPECT_FALSE(AssetLoader::IsBusy());
    AssetLoader::Resume();
    Frames(2);
    EXPECT_TRUE(got);
    AssetLoader::Resume();
    EXPECT_EQ(AssetLoader::pauseCount, -1); // no lower bound
}

TEST_F(LoaderTest, TimeBudgetSpreadsRequestsOverFrames)
{
    for (int i = 0; i < 4; ++i)
        Plain("assets/b" + std::to_string(i));
    Mount();
    Game::Assets::BundleSources::set_TimeBudget(0.010f);
    // Only the first bundle costs time: its creation moves the fake clock by 0.02 s, twice the
    // budget of 0.010 s.
    m_Engine->contents["assets/b0"].makeMain = [this] {
        m_Host->time += 0.02; // the first creation uses the frame's budget
        return MakeObject(AssetKind::Other, "slow");
    };
    int delivered = 0;
    for (int i = 0; i < 4; ++i)
        Loader().LoadAsync("assets/b" + std::to_string(i), true, true, 0, [&](ObjectRef) { ++delivered; });
    // The first request is served inside its call. The other three find the budget used up and are
    // queued.
    EXPECT_EQ(delivered, 1);
    Frame(0.0); // this frame's drain is refused too
    EXPECT_EQ(delivered, 1);
    Frame(0.0);
    // The remaining creations take no time on the fake clock, so all three fit into one frame.
    EXPECT_EQ(delivered, 4);
}

TEST_F(LoaderTest, DependencyCycleCompletesWithNull)
{
    // x needs y and y needs x. Waiting for each other would never end, so the inner request for x
    // is answered with null and logged once.
    Plain("assets/x", 0, {{"", "assets/y"}});
    Plain("assets/y", 0, {{"", "assets/x"}});
    Mount();
    bool called = false;
    ObjectRef got;
    Loader().LoadAsync("assets/x", true, true, 0, [&](ObjectRef a) {
        called = true;
        got = a;
    });
    Frames(3);
    EXPECT_TRUE(called);
    EXPECT_TRUE(got); // x itself loads; its cyclic dependency answers null
    EXPECT_EQ(Count("Bundle dependency cycle"), 1);
    EXPECT_EQ(Refs("assets/x"), 0);
    EXPECT_EQ(Refs("assets/y"), 0);
    // The recursive walks stop at an entry already on their path.
    EXPECT_TRUE(Loader().CheckBundle("assets/x", "ctx"));
    // Unloading follows the same cycle and must release both bundles.
    Loader().Unload("assets/x");
    EXPECT_FALSE(Entry("assets/x")->BundleLoaded());
    EXPECT_FALSE(Entry("assets/y")->BundleLoaded());
}

TEST_F(LoaderTest, MissingBundleDeliversNullToEveryWaiter)
{
    Mount();
    int nulls = 0;
    // Both requests have to be answered with null; a waiter that was forgotten would leave the
    // count at 1 and the loop would run out.
    for (int i = 0; i < 2; ++i)
        Loader().LoadAsync("assets/nothing", false, false, 0, [&](ObjectRef a) { nulls += a ? 0 : 1; });
    for (int i = 0; i < 1000000 && nulls < 2; ++i)
    {
        Frame();
        std::this_thread::yield();
    }
    EXPECT_EQ(nulls, 2);
    int null = 0;
    // An empty name is answered with null inside the call, without a frame in between.
    Loader().LoadAsync("", true, true, 0, [&](ObjectRef a) { null += a ? 0 : 1; });
    EXPECT_EQ(null, 1);
}

TEST_F(LoaderTest, ThrowingCallbackIsLoggedWithTheName)
{
    Plain("assets/a");
    Plain("assets/b");
    Mount();
    // For a std::exception the log has the asset's name and also the text from what(). The
    // reference must be released although the callback threw.
    Loader().LoadAsync("assets/a", true, true, 0, [](ObjectRef) { throw std::runtime_error("callback boom"); });
    EXPECT_EQ(Count("Asset callback failed: assets/a"), 1);
    EXPECT_EQ(Count("callback boom"), 1);
    EXPECT_EQ(Refs("assets/a"), 0);
    // Whatever a callback throws stays inside the loader, on the load path and on a cache hit.
    EXPECT_NO_THROW(Loader().LoadAsync("assets/b", true, true, 0, [](ObjectRef) { throw 7; }));
    EXPECT_NO_THROW(Loader().LoadAsync("assets/b", true, true, 0, [](ObjectRef) { throw 7; }));
    EXPECT_EQ(Count("Asset callback failed: assets/b"), 2);
    EXPECT_EQ(Refs("assets/b"), 0);
    EXPECT_FALSE(AssetLoader::IsBusy());
}

TEST_F(LoaderTest, CheckCachedTypeNamesTheType)
{
    Plain("assets/m", 0, {}, AssetKind::Material);
    Mount();
    ASSERT_TRUE(Loader().LoadNow("assets/m"));
    // The check logs when the cached asset has the given type, not when it differs, so asking a
    // material for Texture stays quiet.
    Loader().CheckCachedType("assets/m", AssetKind::Texture, 3);
    EXPECT_EQ(Count("Cached asset assets/m"), 0);
    Loader().CheckCachedType("Assets/M", AssetKind::Material, 3); // looked up as given
    EXPECT_EQ(Count("Cached asset assets/m"), 0);
    Loader().CheckCachedType("assets/m", AssetKind::Material, 3);
    EXPECT_EQ(Count("Cached asset assets/m has type Material (3)"), 1);
}

TEST_F(LoaderTest, StatisticsAndChecks)
{
    Plain("assets/dep");
    Plain("assets/top", 0, {{"", "assets/dep"}});
    Plain("assets/res", 0, {{"", "assets/gone"}});
    Mount();
    Loader().LoadNow("assets/top");
    Loader().LoadNow("assets/res");
    Game::AssetLoader::ResidentBundles().insert("assets/res");
    EXPECT_TRUE(Loader().CheckBundle("assets/top", "ctx"));
    EXPECT_TRUE(Loader().CheckBundle("assets/res", "ctx")); // resident: dependencies not checked
    // The context is put into the message as given, which is why the colon is part of the
    // argument.
    EXPECT_FALSE(Loader().CheckBundle("assets/unknown", "ctx:"));
    EXPECT_EQ(Count("CheckBundle ctx: bundle not registered: assets/unknown"), 1);
    Loader().Find("assets/dep")->UnloadBundle();
    EXPECT_FALSE(Loader().CheckBundle("assets/top", "ctx"));
    // Three bundles were loaded and one was unloaded. The live assets still number three, because
    // m_Keep holds the dependency's object after its bundle is gone.
    EXPECT_EQ(Loader().CountLoadedBundles(), 2);
    EXPECT_EQ(Loader().CountLiveAssets(), 3);
    EXPECT_EQ(Loader().CountMatchingAssets([](const ObjectRef& a) { return a->Name() == "assets/top"; }), 1);
    AssetLoader::AddDiskCacheName("Assets/Big");
    EXPECT_TRUE(AssetLoader::ShouldCacheToDisk("assets/big"));

    AssetLoader::SetProfiling(true, false);
    Loader().LoadNow("assets/top");
    AssetLoader::SetProfiling(true, false); // twice keeps the first profile
    AssetLoader::SetProfiling(false, false);
    AssetLoader::SetProfiling(false, false);
    const std::string log = AssetLoader::GetProfileLog();
    EXPECT_NE(log.find("load now assets/top"), std::string::npos);
    size_t totals = 0;
    // The search resumes one character after the last match, so one "total:" is not counted twice.
    for (size_t at = log.find("total:"); at != std::string::npos; at = log.find("total:", at + 1))
        ++totals;
    EXPECT_EQ(totals, 3u);
}

TEST_F(LoaderTest, RegisteredLoaderServesGameMainsCalls)
{
    Plain("assets/phase1");
    Mount();
    // Connects the static Game::AssetLoader functions to this loader. The calls below go through
    // them and must act on the same entries, with the asset handed over as a plain pointer.
    Game::Assets::RegisterAssetLoader();
    void* got = nullptr;
    Game::AssetLoader::LoadAsyncWithTarget("Assets/Phase1", true, true, [&](void* a) { got = a; });
    EXPECT_TRUE(got);
    Game::AssetLoader::UnloadAll();
    EXPECT_TRUE(Loader().entries.empty());
    // Installs an empty set of functions, so that later calls do not reach the loader of this
    // test.
    Game::AssetLoader::Install({});
}
} // namespace AssetLoaderTests
