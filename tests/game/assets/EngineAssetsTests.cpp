#include <thread>

#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/Web/AssetBundle.h"
#include "Runtime/Player/Web/AssetBundleWriter.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "game/app/assets/EngineAssets.h"
#include "tests/game/assets/AssetTestSupport.h"

namespace EngineAssetsTests
{
using Game::Assets::ObjectRef;

// The engine's classes and persistent manager, once per process.
void EnsureEngine()
{
    static bool ready = false;
    if (ready)
        return;
    RegisterAssetBundleModule();
    InitializeEngine();
    CreatePersistentManager();
    ready = true;
}

class EngineAssetsTest : public AssetTest::Fixture
{
protected:
    void SetUp() override
    {
        AssetTest::Fixture::SetUp();
        EnsureEngine();
        Game::Assets::AssetEngine::Set(Game::Assets::MakeEngineAssets());
    }
    void TearDown() override
    {
        if (Game::Assets::AssetLoader::HasInstance())
            Loader().UnloadAll();
        AssetTest::Fixture::TearDown();
    }
    // A bundle file as the packages hold it: the header, then an engine bundle.
    void EngineBundle(const std::string& name, const std::string& cab, const Game::BundleHeader& header,
                      bool raw = false)
    {
        AssetBundleWriterOptions options;
        options.mainFileName = cab;
        options.container.compressed = !raw; // bundle files on disk are opened only raw
        std::vector<uint8_t> bundle;
        std::string error;
        ASSERT_TRUE(BuildAssetBundle(options, bundle, error)) << error;
        std::vector<uint8_t> bytes = header.Write();
        bytes.insert(bytes.end(), bundle.begin(), bundle.end());
        AddRawFile(name, bytes);
    }
};

TEST_F(EngineAssetsTest, LoadsEngineBundlesWithTheirDependencies)
{
    EngineBundle("assets/base", "CAB-test-base", AssetTest::Header());
    EngineBundle("assets/dep", "CAB-test-dep", AssetTest::Header(2, {{"", "assets/base"}}));
    EngineBundle("assets/cached", "CAB-test-cached", AssetTest::Header(4), true);
    Mount();
    ObjectRef dep = Loader().LoadNow("assets/dep");
    ASSERT_TRUE(Game::Assets::IsAlive(dep));
    EXPECT_EQ(dep->Kind(), AssetTest::AssetKind::GameObject);
    EXPECT_EQ(dep->Name(), "Cube");
    EXPECT_NE(Game::Assets::NativeObjectOf(dep.get()), nullptr);
    EXPECT_TRUE(Entry("assets/base")->BundleLoaded());
    EXPECT_TRUE(Loader().CheckBundle("assets/dep", "engine"));

    // The disk-cache route: the second load comes from the cache files.
    ObjectRef cached;
    bool called = false;
    Loader().LoadAsyncWithTarget("assets/cached", false, false, [&](ObjectRef a) {
        cached = a;
        called = true;
    });
    for (int i = 0; i < 1000000 && !called; ++i)
    {
        Frame();
        std::this_thread::yield();
    }
    ASSERT_TRUE(called);
    ASSERT_TRUE(Game::Assets::IsAlive(cached));
    EXPECT_FALSE(Entry("assets/cached")->BundleLoaded()); // delivered after its bundle was unloaded
    const int opens = Game::Assets::BundleSources::PackageOpenCount();
    cached.reset();
    Loader().UnloadAll();
    ObjectRef again = Loader().LoadNow("assets/cached");
    EXPECT_TRUE(Game::Assets::IsAlive(again));
    EXPECT_EQ(Game::Assets::BundleSources::PackageOpenCount(), opens);
}
} // namespace EngineAssetsTests
