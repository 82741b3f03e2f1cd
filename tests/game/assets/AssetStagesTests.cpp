/*
 * Checks what the asset loader leaves behind after a load (bindings, pinned shaders, resident
 * bundles, log lines) and how the timed asset cache ages its entries. A loader test registers its
 * bundles, calls Mount to pack them and only then loads, since a bundle added after Mount would
 * not be in the package. The fake objects stay shared with the test, so comparing pointers shows
 * that the very same object was bound. The cache test needs no bundles and moves the host clock by
 * hand.
 */
#include "game/app/GameMain.h"
#include "game/app/assets/AssetLoader.h"
#include "game/app/assets/TimedAssetCache.h"
#include "game/app/services/AppServices.h"
#include "tests/game/assets/AssetTestSupport.h"

namespace AssetStagesTests
{
using AssetTest::AssetKind;
using AssetTest::FakeObject;
using AssetTest::Header;
using AssetTest::MakeObject;
using Game::Assets::AssetLoader;
using Game::Assets::ObjectRef;

class StagesTest : public AssetTest::Fixture
{
protected:
    // A bundle whose main asset is made once and kept by the test.
    std::shared_ptr<FakeObject> Asset(const std::string& id, AssetKind kind, const Game::BundleHeader& header)
    {
        // The lambda shares ownership of one object, so each bundle instance made for this id
        // hands out the same pointer, and the test can compare against it or clear its alive flag
        // later.
        auto object = MakeObject(kind, id);
        AddBundle(id, header, [object] { return object; });
        return object;
    }
};

TEST_F(StagesTest, MaterialBundleGetsItsShaderAndTexture)
{
    Asset("assets/a", AssetKind::Other, Header());
    auto shader = Asset("assets/s", AssetKind::Shader, Header());
    auto texture = Asset("assets/t", AssetKind::Texture, Header());
    auto material = Asset("assets/m", AssetKind::Material,
                          Header(0, {{"", "assets/a"}, {AssetLoader::kShaderMarker, "assets/s"}, {"_MainTex", "assets/t"}},
                                 Game::BundleHeader::kMaterialKind));
    Mount();
    ObjectRef got = Loader().LoadNow("assets/m");
    ASSERT_EQ(got, material);
    EXPECT_EQ(material->shader, shader);
    EXPECT_EQ(material->textures["_MainTex"], texture);
    EXPECT_GE(material->reapplied, 1);
    EXPECT_EQ(Loader().pinnedAssets.count(shader.get()), 1u);
    // Modes 2, 0, 0: only A's bundle had to be loaded; S and T were served as assets.
    EXPECT_FALSE(Loader().IsResident("assets/s"));
    auto* entry = Entry("assets/m");
    EXPECT_TRUE(Loader().MaterialBindingsIntact(*entry));
    // A cached material is served while intact...
    ObjectRef hit;
    // No frame runs between this call and the check, so a cached hit must reach the callback
    // before LoadAsync returns.
    Loader().LoadAsync("assets/m", true, true, 0, [&](ObjectRef a) { hit = a; });
    EXPECT_EQ(hit, material);
    // ...and not once its texture is destroyed.
    texture->alive = false;
    // The material still holds the same texture pointer and only the alive flag has changed, so
    // the check must ask the object itself; a test for null would still pass.
    EXPECT_FALSE(Loader().MaterialBindingsIntact(*entry));
    EXPECT_FALSE(Loader().TryGetCached("assets/m", 0, nullptr));
}

TEST_F(StagesTest, PinnedShadersAreKeyedByIdentityEvenOnceDestroyed)
{
    auto first = Asset("assets/s1", AssetKind::Shader, Header());
    auto second = Asset("assets/s2", AssetKind::Shader, Header());
    Asset("assets/m1", AssetKind::Material,
          Header(0, {{AssetLoader::kShaderMarker, "assets/s1"}}, Game::BundleHeader::kMaterialKind));
    Asset("assets/m2", AssetKind::Material,
          Header(0, {{AssetLoader::kShaderMarker, "assets/s2"}}, Game::BundleHeader::kMaterialKind));
    Mount();
    ASSERT_NE(Loader().LoadNow("assets/m1"), nullptr);
    ASSERT_NE(Loader().LoadNow("assets/m2"), nullptr);
    // The test keeps both pointers, so the two addresses stay valid and distinct after the objects
    // are marked destroyed.
    first->alive = false;
    second->alive = false;
    // Two destroyed objects stay two keys: the table compares identities, not engine equality.
    const auto& pinned = Loader().pinnedAssets;
    EXPECT_TRUE((std::is_same_v<std::remove_cvref_t<decltype(pinned)>::key_equal,
                                XUI::IdentityComparer<Game::Assets::EngineObject>>));
    EXPECT_FALSE(pinned.key_eq()(first.get(), second.get()));
    EXPECT_TRUE(pinned.key_eq()(first.get(), first.get()));
    EXPECT_EQ(pinned.size(), 2u);
    EXPECT_EQ(pinned.count(first.get()), 1u);
    EXPECT_EQ(pinned.count(second.get()), 1u);
}

TEST_F(StagesTest, DependencyModesOfAMaterialBundle)
{
    Asset("assets/a", AssetKind::Other, Header());
    auto shader = Asset("assets/s", AssetKind::Shader, Header());
    Asset("assets/t", AssetKind::Texture, Header());
    Asset("assets/m", AssetKind::Material,
          Header(0, {{"", "assets/a"}, {AssetLoader::kShaderMarker, "assets/s"}, {"_MainTex", "assets/t"}},
                 Game::BundleHeader::kMaterialKind));
    Mount();
    // S's asset is already cached and its bundle unloaded: mode 0 serves it without a load.
    ASSERT_TRUE(Loader().LoadNowAndUnload("assets/s"));
    ASSERT_TRUE(Loader().LoadNowAndUnload("assets/a"));
    // Taken after S and A were created, so the difference counts only what loading m adds.
    const int created = m_Engine->immediate;
    ASSERT_TRUE(Loader().LoadNow("assets/m"));
    // m itself, A again (mode 2 needs the bundle) and T, but not S.
    EXPECT_EQ(m_Engine->immediate, created + 3);
    EXPECT_FALSE(Entry("assets/s")->BundleLoaded());
    EXPECT_TRUE(Entry("assets/a")->BundleLoaded());
}

TEST_F(StagesTest, PrefabBindingsFollowChildPathsAndSkipMissingChildren)
{
    auto shader = Asset("assets/s", AssetKind::Shader, Header());
    auto texture = Asset("assets/t", AssetKind::Texture, Header());
    auto root = MakeObject(AssetKind::GameObject, "root");
    auto child = MakeObject(AssetKind::GameObject, "child");
    auto renderer = MakeObject(AssetKind::Renderer, "r");
    auto material = MakeObject(AssetKind::Material, "mat");
    renderer->materials = {material};
    child->renderers = {renderer};
    root->children = {child};
    // Binding records name dependencies by their position in this list: 0 is the shader, 1 the
    // texture.
    Game::BundleHeader h = Header(0, {{AssetLoader::kShaderMarker, "assets/s"}, {AssetLoader::kBindMarker, "assets/t"}});
    h.version = 2;
    Game::BundleHeader::MaterialEntry m;
    m.materialIndex = 0;
    m.shaderIndex = 0;
    // Index 7 lies past the two dependencies, so _Broken has nothing to bind.
    m.textures = {{"_MainTex", 1}, {"_Broken", 7}};
    Game::BundleHeader::BindingRecord missing;
    // The root has one child, at index 0, so GetChild(5) returns null. This record comes first in
    // the list, which shows that skipping it does not end the walk before the good one.
    missing.path = {5};
    missing.renderers = {{0, {m}}};
    Game::BundleHeader::BindingRecord good;
    good.path = {0};
    // Renderer 0 exists; 3 is past the child's single renderer and has to be passed over.
    good.renderers = {{0, {m}}, {3, {m}}};
    h.bindings = {missing, good};
    AddBundle("assets/prefab", h, [root] { return root; });
    Mount();
    ObjectRef got = Loader().LoadNow("assets/prefab");
    EXPECT_EQ(got, root);
    EXPECT_EQ(material->shader, shader);
    EXPECT_EQ(material->textures["_MainTex"], texture);
    // FakeObject::SetTexture stores even a null, so a count of 0 proves that it was not called for
    // _Broken at all.
    EXPECT_EQ(material->textures.count("_Broken"), 0u);
    EXPECT_EQ(Loader().pinnedAssets.count(shader.get()), 1u);
}

TEST_F(StagesTest, PlainDependencyHoldingAShaderBecomesResident)
{
    auto shader = Asset("assets/shaders/lit", AssetKind::Shader, Header());
    // The dependency is spelled in mixed case while the bundle is registered in lower case, so the
    // checks below hold only if the spelling is folded on the way.
    Asset("assets/plain", AssetKind::Other, Header(0, {{"x", "Assets/Shaders/Lit"}}));
    Mount();
    ASSERT_TRUE(Loader().LoadNow("assets/plain"));
    EXPECT_TRUE(Loader().IsResident("assets/shaders/lit"));
    EXPECT_EQ(Loader().pinnedAssets.count(shader.get()), 1u);
}

TEST_F(StagesTest, SpecialLoadGate)
{
    Asset("assets/world_scene", AssetKind::Other, Header());
    Asset("assets/plain", AssetKind::Other, Header());
    Mount();
    AssetLoader::serializeSpecialLoads = true;
    ObjectRef plain, special;
    // Through the routine, but no gate for a name without a special suffix.
    EXPECT_FALSE(Loader().LoadNow("assets/plain"));
    Loader().LoadAsync("assets/plain", true, true, 0, [&](ObjectRef a) { plain = a; });
    Loader().LoadAsync("assets/world_scene", true, true, 0, [&](ObjectRef a) { special = a; });
    Frames(5);
    EXPECT_TRUE(plain);
    EXPECT_FALSE(special); // the gate starts taken
    AssetLoader::specialLoadBusy = false; // GameMain releases it
    Frames(3);
    EXPECT_TRUE(special);
    // The waiting load took the gate for itself and still holds it after completing.
    EXPECT_TRUE(AssetLoader::specialLoadBusy);
    EXPECT_EQ(Game::GameMain::statusMessage, std::optional<std::string>("assets/world_scene"));
    // The message is static state of GameMain, so it is emptied here instead of staying set for
    // later tests.
    Game::GameMain::statusMessage.reset();
}

TEST_F(StagesTest, MissingMainAssetCompletesWithNull)
{
    // With a null maker the bundle itself can be created, but FakeBundle::Load returns null for
    // its main asset. That is a different failure from a missing bundle.
    AddBundle("assets/empty", Header(), nullptr);
    Mount();
    EXPECT_FALSE(Loader().LoadNow("assets/empty"));
    EXPECT_EQ(Count("Main asset missing from bundle: assets/empty"), 1);
    EXPECT_EQ(Count("Asset could not be loaded: assets/empty"), 1);
}

// ---- Timed asset cache ----

class TimedCacheTest : public AssetTest::Fixture
{
};

TEST_F(TimedCacheTest, CountLimitRefreshAndPurge)
{
    Game::Assets::TimedAssetCache cache;
    // The limit is 20, so the 21st add pushes out one entry. Steps of 0.1 give every key its own
    // store time, which makes k0 the oldest.
    for (int i = 0; i < 21; ++i)
    {
        m_Host->time += 0.1;
        cache.Add("k" + std::to_string(i), MakeObject(AssetKind::Other, "a"));
    }
    EXPECT_EQ(cache.get_Count(), 20);
    EXPECT_FALSE(cache.Remove("k0")); // evicted first
    EXPECT_TRUE(cache.Remove("k1"));
    EXPECT_EQ(cache.get_Count(), 19);

    cache.Clear();
    auto first = MakeObject(AssetKind::Other, "first");
    m_Host->time = 100.0;
    cache.Add("a", first);
    cache.Add("b", first);
    cache.Purge();
    EXPECT_EQ(cache.get_Count(), 2); // nothing old yet
    m_Host->time = 120.0;
    cache.Add("a", MakeObject(AssetKind::Other, "second")); // refresh only
    m_Host->time = 130.0;
    cache.Purge(); // b stored at exactly now - keepTime survives
    EXPECT_EQ(cache.get_Count(), 2);
    // b, stored at 100, is now 30.5 old, past the keep time of 30, and goes; a was refreshed at
    // 120, is only 10.5 old and stays.
    m_Host->time = 130.5;
    cache.Purge();
    EXPECT_EQ(cache.get_Count(), 1);
    EXPECT_TRUE(cache.Remove("a"));

    cache.capacity = 1; // lowering the limit never shrinks the cache by itself
    cache.Add("x", first);
    cache.Add("y", first);
    EXPECT_EQ(cache.get_Count(), 1);
}
} // namespace AssetStagesTests
