/*
 * Runs the asset loader against the real engine: bundle files are built in process or by the
 * command-line tools, added as raw files, mounted, and loaded by name. Results are checked twice,
 * through the loader's face objects and on the native engine objects behind them. The engine is
 * started once and shared by the tests, while SetUp sets a new engine asset layer for each one.
 * Within a test the order is fixed: add the raw files, then Mount, then load. The tests that use
 * the tools write a text script into a temporary directory, turn it into engine files, and wrap
 * those into bundles.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/GarbageCollector.h"
#include "Runtime/Player/Web/AssetBundle.h"
#include "Runtime/Player/Web/AssetBundleWriter.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "game/app/assets/EngineAssets.h"
#include "tests/TestTempDir.h"
#include "tests/game/assets/AssetTestSupport.h"

namespace EngineAssetsTests
{
using Game::Assets::ObjectRef;

// The engine's classes and persistent manager, once per process.
void EnsureEngine()
{
    // Static, so it outlasts the fixture: SetUp calls this for each test, and from the second test
    // on the function returns before it registers any class again.
    static bool ready = false;
    if (ready)
        return;
    RegisterAssetBundleModule();
    // Shaders, materials and textures, for the material bundles.
    RegisterShaderAssetClasses();
    RegisterMaterialClass();
    RegisterTextureClasses();
    RegisterMeshRendererClass();
    InitializeEngine();
    CreatePersistentManager();
    // Set last: if a step above throws, ready stays false and the next SetUp goes through the
    // whole list again.
    ready = true;
}

// Puts the engine's own implementation behind the loader, where the base fixture supplies the
// packages, the mounting and the frame stepping.
class EngineAssetsTest : public AssetTest::Fixture
{
protected:
    void SetUp() override
    {
        AssetTest::Fixture::SetUp();
        EnsureEngine();
        // Set after the base fixture's SetUp, so that nothing done there can replace the engine
        // layer.
        Game::Assets::AssetEngine::Set(Game::Assets::MakeEngineAssets());
    }
    void TearDown() override
    {
        // The loader is asked for only if an instance exists, so tear-down does not call on one
        // that a test never had. Its assets go before the base fixture takes down what it set up.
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
        // A failed build ends only this helper: ASSERT_TRUE marks the test as failed and returns
        // from here, so the file is not added, but the calling test goes on.
        ASSERT_TRUE(BuildAssetBundle(options, bundle, error)) << error;
        // The engine bundle follows the header's last byte directly. WithHeader below relies on
        // the same layout when it cuts a file at the count of bytes the header's Read consumed.
        std::vector<uint8_t> bytes = header.Write();
        bytes.insert(bytes.end(), bundle.begin(), bundle.end());
        AddRawFile(name, bytes);
    }
};

TEST_F(EngineAssetsTest, LoadsEngineBundlesWithTheirDependencies)
{
    EngineBundle("assets/base", "CAB-test-base", AssetTest::Header());
    // The empty marker before the path means that the base only has to be loaded first; nothing
    // from it is set into the dependent object.
    EngineBundle("assets/dep", "CAB-test-dep", AssetTest::Header(2, {{"", "assets/base"}}));
    // Built raw because this bundle is later opened from the cache files on disk.
    EngineBundle("assets/cached", "CAB-test-cached", AssetTest::Header(4), true);
    Mount();
    ObjectRef dep = Loader().LoadNow("assets/dep");
    ASSERT_TRUE(Game::Assets::IsAlive(dep));
    EXPECT_EQ(dep->Kind(), AssetTest::AssetKind::GameObject);
    // EngineBundle names no asset, so the object called Cube is what BuildAssetBundle puts in by
    // itself when only the file name and compression are set.
    EXPECT_EQ(dep->Name(), "Cube");
    EXPECT_NE(Game::Assets::NativeObjectOf(dep.get()), nullptr);
    // The base was not asked for by name, so it can only have been loaded as a dependency.
    EXPECT_TRUE(Entry("assets/base")->BundleLoaded());
    EXPECT_TRUE(Loader().CheckBundle("assets/dep", "engine"));

    // The disk-cache route: the second load comes from the cache files.
    ObjectRef cached;
    // Kept apart from the result, so that a callback that delivers null is told from one that has
    // not come yet.
    bool called = false;
    Loader().LoadAsyncWithTarget("assets/cached", false, false, [&](ObjectRef a) {
        cached = a;
        called = true;
    });
    // The load moves on as frames are run, and the yield gives other threads a turn between them.
    // The bound makes a load that never finishes fail at the assertion below instead of hanging
    // the test run.
    for (int i = 0; i < 1000000 && !called; ++i)
    {
        Frame();
        std::this_thread::yield();
    }
    ASSERT_TRUE(called);
    ASSERT_TRUE(Game::Assets::IsAlive(cached));
    EXPECT_FALSE(Entry("assets/cached")->BundleLoaded()); // delivered after its bundle was unloaded
    // Taken after the first load, so that any package opened from here on shows as a difference.
    const int opens = Game::Assets::BundleSources::PackageOpenCount();
    // Both the test's reference and the loader's own assets are let go, so the next load cannot be
    // answered with the object still in memory and has to go back to the stored bundle.
    cached.reset();
    Loader().UnloadAll();
    ObjectRef again = Loader().LoadNow("assets/cached");
    EXPECT_TRUE(Game::Assets::IsAlive(again));
    // An unchanged count shows that the bytes did not come from a package again.
    EXPECT_EQ(Game::Assets::BundleSources::PackageOpenCount(), opens);
}

namespace fs = std::filesystem;

// Reads the whole file unformatted, so whitespace and line ends stay as they are. A file that
// cannot be opened gives an empty vector and no error, which is why callers check the tool's
// result before reading its output.
std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the command through the shell and is true only for exit status zero. Callers put the paths
// in single quotes themselves. The variable in front applies to this one command and turns off
// leak checking there, so a leak report cannot make a tool that did its work look failed. Output
// is discarded, so a failing test shows only which command's assertion failed.
bool RunTool(const std::string& command)
{
    return std::system(("ASAN_OPTIONS=detect_leaks=0 " + command + " > /dev/null 2>&1").c_str()) == 0;
}

// A material bundle as the tools write it: the data builder makes a lone shader, texture and
// material file each, the bundle tool bundles each, and the material's header names the shader
// and its main texture (with a bundle that only has to be loaded first). The loader sets them into
// the material, pins the shader, and the engine's unload of unused assets keeps the pinned shader
// after every bundle has gone.
TEST_F(EngineAssetsTest, MaterialBundlesTakeTheirShaderAndTextureFromTheirDependencies)
{
    TestTempDir tools("engine-assets-material");
    ASSERT_FALSE(tools.Path().empty());
    const fs::path dir = tools.Path();
    // Copied next to bind.txt, because the script names the shader source by its bare file name,
    // as it does bind.tex.
    fs::copy_file(fs::path(MOVRA_SOURCE_DIR) / "data/demo/shaders/DemoTint.shader", dir / "BindTint.shader");
    ASSERT_TRUE(RunTool(std::string("'") + MOVRA_TEXTURE_TOOL + "' build '" + MOVRA_SOURCE_DIR +
                        "/data/demo/textures/white.png' '" + (dir / "bind.tex").string() + "' --name BindWhite"));
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete on disk before the tool reads it. Both textures use the one bind.tex record, but as
    // separate files with separate names they become two engine objects, and a mix-up of the bound
    // and the load-only one would show.
    std::ofstream(dir / "bind.txt") << "file bind_shader.asset\n"
                                       "Shader name=BindTint source=BindTint.shader id=2\n"
                                       "file bind_texture.asset\n"
                                       "Texture2D name=BindWhite record=bind.tex id=2\n"
                                       "file bind_material.asset\n"
                                       "Material name=BindMaterial colors=_TintColor:0.5,0.25,1,1 id=2\n"
                                       "file bind_plain.asset\n"
                                       "Texture2D name=BindPlain record=bind.tex id=2\n";
    ASSERT_TRUE(RunTool(std::string("'") + MOVRA_DEMODATA_TOOL + "' '" + (dir / "bind.txt").string() + "' '" +
                        (dir / "Data").string() + "'"));
    // One name gives all the others: bind_shader is written to the file bind_shader, from
    // Data/bind_shader.asset, with the cab name CAB-bind_shader, and is mounted as
    // assets/bind_shader.
    struct Bundle
    {
        const char* name;
        std::string options;
    };
    // Each --dep is a marker, an equals sign and a bundle path. No marker only loads the bundle,
    // __shader__ makes its shader the material's, and any other marker here is the texture
    // property to set. The paths must match the names given to AddRawFile in the loop.
    const Bundle bundles[] = {
        {"bind_shader", ""},
        {"bind_texture", ""},
        {"bind_plain", ""},
        {"bind_material", " --kind 1 --dep =assets/bind_plain --dep __shader__=assets/bind_shader"
                          " --dep _MainTex=assets/bind_texture"},
    };
    for (const Bundle& b : bundles)
    {
        const fs::path out = dir / b.name;
        ASSERT_TRUE(RunTool(std::string("'") + MOVRA_BUNDLEFILE_TOOL + "' '" + out.string() + "' --cab CAB-" + b.name +
                            " --asset-file '" + (dir / "Data" / (std::string(b.name) + ".asset")).string() +
                            "' --asset main" + b.options))
            << b.name;
        AddRawFile(std::string("assets/") + b.name, ReadBytes(out));
    }
    Mount();

    // Only the material is asked for; what is checked on it below must come from the dependencies
    // its header lists.
    ObjectRef material = Loader().LoadNow("assets/bind_material");
    ASSERT_TRUE(Game::Assets::IsKind(material, AssetTest::AssetKind::Material));
    // The leading colons pick the engine's Material class. The cast gives null if the object
    // behind the face is of another class, which the next line catches before the pointer is used.
    auto* native = dynamic_cast<::Material*>(Game::Assets::NativeObjectOf(material.get()));
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(Entry("assets/bind_plain")->BundleLoaded()) << "the load-only dependency";
    // Loaded by name only to get faces to compare with; the material was already bound when its
    // own load returned.
    ObjectRef shader = Loader().LoadNow("assets/bind_shader");
    ObjectRef texture = Loader().LoadNow("assets/bind_texture");
    ASSERT_TRUE(Game::Assets::IsKind(shader, AssetTest::AssetKind::Shader));
    ASSERT_TRUE(Game::Assets::IsKind(texture, AssetTest::AssetKind::Texture));
    // Pointers are compared, so the material has to hold the very object from the dependency's
    // bundle, not another one with the same content.
    EXPECT_EQ(native->GetShader(), Game::Assets::NativeObjectOf(shader.get()));
    EXPECT_EQ(native->GetTexture(FastPropertyName("_MainTex").index), Game::Assets::NativeObjectOf(texture.get()));
    EXPECT_EQ(material->get_shader().get(), shader.get()) << "one face per engine object";
    // One pin in all: the two textures and the material itself do not count.
    EXPECT_EQ(Loader().CountPinnedAssets(), 1);
    EXPECT_EQ(Loader().pinnedAssets.count(shader.get()), 1u) << "the shader is the pinned asset";
    EXPECT_TRUE(Loader().MaterialBindingsIntact(*Entry("assets/bind_material")));
    EXPECT_EQ(Loader().LoadNow("assets/bind_material").get(), material.get()) << "the intact material is served cached";

    // Every bundle let go with its objects left loaded, and nothing of the scripts' holding them:
    // the unload of unused assets frees the material and the textures, not the pinned shader.
    const int32_t shaderId = shader ? Game::Assets::NativeObjectOf(shader.get())->GetInstanceID() : 0;
    // The ids are taken while the objects are alive. After the collection the native pointers may
    // dangle, so the objects are looked up by id and never through the old pointers.
    const int32_t textureId = Game::Assets::NativeObjectOf(texture.get())->GetInstanceID();
    const int32_t materialId = native->GetInstanceID();
    material.reset();
    shader.reset();
    texture.reset();
    // This one call also lets the dependencies' bundles go, even though the shader and the texture
    // were loaded by name above.
    Loader().Unload("assets/bind_material");
    EXPECT_FALSE(Entry("assets/bind_shader")->BundleLoaded());
    CollectUnusedAssets(false);
    EXPECT_EQ(FindObjectByInstanceId(materialId), nullptr);
    EXPECT_EQ(FindObjectByInstanceId(textureId), nullptr);
    EXPECT_NE(FindObjectByInstanceId(shaderId), nullptr) << "the pinned shader stays";
}

// A prefab bundle as the tools write it, seen through the loader's face: the prefab's children by
// index (what binding paths walk), a child's renderers and their material slots in order.
TEST_F(EngineAssetsTest, PrefabFacesReachChildrenRenderersAndTheirMaterialSlots)
{
    TestTempDir tools("engine-assets-prefab");
    ASSERT_FALSE(tools.Path().empty());
    const fs::path dir = tools.Path();
    // The hierarchy is a single chain, BindRoot, BindHolder, BindBody, so BindBody is reached by
    // the path 0, 0. The order in materials= is the order of the renderer's slots: BindFirst is
    // slot 0 and BindSecond slot 1.
    std::ofstream(dir / "prefab.txt") << "file bind_prefab.prefab\n"
                                         "Material name=BindFirst\n"
                                         "Material name=BindSecond\n"
                                         "gameobject BindRoot\n"
                                         "gameobject BindHolder parent=BindRoot\n"
                                         "gameobject BindBody parent=BindHolder components=MeshRenderer "
                                         "materials=BindFirst,BindSecond\n"
                                         "prefab root=BindRoot alone=1\n";
    ASSERT_TRUE(RunTool(std::string("'") + MOVRA_DEMODATA_TOOL + "' '" + (dir / "prefab.txt").string() + "' '" +
                        (dir / "Data").string() + "'"));
    const fs::path out = dir / "bind_prefab";
    ASSERT_TRUE(RunTool(std::string("'") + MOVRA_BUNDLEFILE_TOOL + "' '" + out.string() +
                        "' --cab CAB-bind-prefab --prefab '" + (dir / "Data" / "bind_prefab.prefab").string() +
                        "' --asset main"));
    AddRawFile("assets/bind_prefab", ReadBytes(out));
    Mount();

    ObjectRef root = Loader().LoadNow("assets/bind_prefab");
    ASSERT_TRUE(Game::Assets::IsKind(root, AssetTest::AssetKind::GameObject));
    // BindHolder is child 0, so index 1 is past the end, which gives null and not a failure.
    EXPECT_EQ(root->GetChild(1), nullptr) << "one child";
    // A path has one child index for each level: the first 0 steps to BindHolder, the second to
    // BindBody.
    ObjectRef body = Game::Assets::AssetLoader::FindByChildPath(root, {0, 0});
    ASSERT_TRUE(Game::Assets::IsAlive(body));
    EXPECT_EQ(body->Name(), "BindBody");
    // The first step finds BindHolder, but it has no child 1, so the whole walk gives null and not
    // the last object reached.
    EXPECT_EQ(Game::Assets::AssetLoader::FindByChildPath(root, {0, 1}), nullptr);
    // GetRenderers looks at the object's own components only: the renderer on BindBody, two levels
    // down, is not seen from the root.
    EXPECT_TRUE(root->GetRenderers().empty());
    const std::vector<ObjectRef> renderers = body->GetRenderers();
    ASSERT_EQ(renderers.size(), 1u);
    EXPECT_EQ(renderers[0]->Kind(), AssetTest::AssetKind::Renderer);
    const std::vector<ObjectRef> materials = renderers[0]->get_sharedMaterials();
    ASSERT_EQ(materials.size(), 2u);
    ASSERT_TRUE(Game::Assets::IsKind(materials[0], AssetTest::AssetKind::Material));
    EXPECT_EQ(materials[0]->Name(), "BindFirst");
    EXPECT_EQ(materials[1]->Name(), "BindSecond");
    // A second call makes a new list, but its entries must be the faces already handed out, since
    // callers tell objects apart by these pointers.
    EXPECT_EQ(renderers[0]->get_sharedMaterials()[1].get(), materials[1].get()) << "one face per engine object";
}

// The bundle tool's file with its header replaced: the prefab's binding records are the
// header's, which the tool does not write.
std::vector<uint8_t> WithHeader(const std::vector<uint8_t>& file, const Game::BundleHeader& header)
{
    Game::BundleHeader old;
    // Read sets this to the length of the old header, which is where the engine bundle starts.
    size_t consumed = 0;
    std::string error;
    // An unreadable header gives an empty result, which the caller asserts against before adding
    // the file.
    if (!old.Read(file.data(), file.size(), consumed, error))
        return {};
    // The new header may be longer or shorter than the old one, so the file is put together again
    // and not overwritten in place. The engine bundle's bytes are carried over unchanged.
    std::vector<uint8_t> bytes = header.Write();
    bytes.insert(bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(consumed), file.end());
    return bytes;
}

// A prefab bundle whose header binds a renderer's second material slot to a shader and a texture
// from its dependencies: the loader sets them into the prefab's own material and pins the shader,
// skips a record whose path leads nowhere, leaves the other slot alone, and learns the shader a
// load-only dependency holds (that bundle stays resident, its shader pinned).
TEST_F(EngineAssetsTest, PrefabBundlesBindTheirRenderersMaterialsToTheirDependencies)
{
    TestTempDir tools("engine-assets-prefab-bind");
    ASSERT_FALSE(tools.Path().empty());
    const fs::path dir = tools.Path();
    fs::copy_file(fs::path(MOVRA_SOURCE_DIR) / "data/demo/shaders/DemoTint.shader", dir / "BindTint.shader");
    ASSERT_TRUE(RunTool(std::string("'") + MOVRA_TEXTURE_TOOL + "' build '" + MOVRA_SOURCE_DIR +
                        "/data/demo/textures/white.png' '" + (dir / "bind.tex").string() + "' --name BindWhite"));
    // BindLearned uses the same source as BindTint under its own name and file, so the two shaders
    // are separate objects and each pin can be checked by itself.
    std::ofstream(dir / "bind.txt") << "file bind_shader.asset\n"
                                       "Shader name=BindTint source=BindTint.shader id=2\n"
                                       "file bind_learned.asset\n"
                                       "Shader name=BindLearned source=BindTint.shader id=2\n"
                                       "file bind_texture.asset\n"
                                       "Texture2D name=BindWhite record=bind.tex id=2\n"
                                       "file bind_prefab.prefab\n"
                                       "Material name=BindFirst\n"
                                       "Material name=BindSecond\n"
                                       "gameobject BindRoot\n"
                                       "gameobject BindHolder parent=BindRoot\n"
                                       "gameobject BindBody parent=BindHolder components=MeshRenderer "
                                       "materials=BindFirst,BindSecond\n"
                                       "prefab root=BindRoot alone=1\n";
    ASSERT_TRUE(RunTool(std::string("'") + MOVRA_DEMODATA_TOOL + "' '" + (dir / "bind.txt").string() + "' '" +
                        (dir / "Data").string() + "'"));
    // These three keep the header the tool writes. The prefab needs its own and is built apart
    // below.
    for (const char* name : {"bind_shader", "bind_learned", "bind_texture"})
    {
        const fs::path out = dir / name;
        ASSERT_TRUE(RunTool(std::string("'") + MOVRA_BUNDLEFILE_TOOL + "' '" + out.string() + "' --cab CAB-" + name +
                            " --asset-file '" + (dir / "Data" / (std::string(name) + ".asset")).string() +
                            "' --asset main"))
            << name;
        AddRawFile(std::string("assets/") + name, ReadBytes(out));
    }
    const fs::path out = dir / "bind_prefab";
    ASSERT_TRUE(RunTool(std::string("'") + MOVRA_BUNDLEFILE_TOOL + "' '" + out.string() +
                        "' --cab CAB-bind-prefab --prefab '" + (dir / "Data" / "bind_prefab.prefab").string() +
                        "' --asset main"));
    // The order of this list matters, because the binding records name dependencies by their index
    // in it: 0 is the shader, 1 the texture and 2 the load-only bundle, which no record refers to.
    Game::BundleHeader header = AssetTest::Header(
        0, {{Game::Assets::AssetLoader::kShaderMarker, "assets/bind_shader"},
            {Game::Assets::AssetLoader::kBindMarker, "assets/bind_texture"},
            {"", "assets/bind_learned"}});
    // Slot 1 is BindSecond. It takes its shader from dependency 0, bind_shader, and its _MainTex
    // from dependency 1, bind_texture.
    Game::BundleHeader::MaterialEntry second;
    second.materialIndex = 1;
    second.shaderIndex = 0;
    second.textures = {{"_MainTex", 1}};
    Game::BundleHeader::RendererEntry renderer;
    // BindBody has a single renderer, so 0 is its only valid index.
    renderer.rendererIndex = 0;
    renderer.materials = {second};
    Game::BundleHeader::BindingRecord missing;
    // BindHolder has one child, so the step to child 3 finds nothing.
    missing.path = {0, 3};
    missing.renderers = {renderer};
    Game::BundleHeader::BindingRecord body;
    body.path = {0, 0};
    body.renderers = {renderer};
    // The record that leads nowhere comes first: a loader that gave up at it would leave BindBody
    // unbound, and the checks on the second slot would fail.
    header.bindings = {missing, body};
    const std::vector<uint8_t> prefab = WithHeader(ReadBytes(out), header);
    ASSERT_FALSE(prefab.empty());
    AddRawFile("assets/bind_prefab", prefab);
    Mount();

    ObjectRef root = Loader().LoadNow("assets/bind_prefab");
    ASSERT_TRUE(Game::Assets::IsKind(root, AssetTest::AssetKind::GameObject));
    // The prefab's load has done the binding by now; these loads only supply the faces that the
    // results are compared with.
    ObjectRef shader = Loader().LoadNow("assets/bind_shader");
    ObjectRef texture = Loader().LoadNow("assets/bind_texture");
    ObjectRef learned = Loader().LoadNow("assets/bind_learned");
    ASSERT_TRUE(Game::Assets::IsKind(shader, AssetTest::AssetKind::Shader));
    ASSERT_TRUE(Game::Assets::IsKind(texture, AssetTest::AssetKind::Texture));
    ASSERT_TRUE(Game::Assets::IsKind(learned, AssetTest::AssetKind::Shader));

    ObjectRef bodyObject = Game::Assets::AssetLoader::FindByChildPath(root, {0, 0});
    ASSERT_TRUE(Game::Assets::IsAlive(bodyObject));
    const std::vector<ObjectRef> renderers = bodyObject->GetRenderers();
    ASSERT_EQ(renderers.size(), 1u);
    const std::vector<ObjectRef> materials = renderers[0]->get_sharedMaterials();
    ASSERT_EQ(materials.size(), 2u);
    auto* first = dynamic_cast<::Material*>(Game::Assets::NativeObjectOf(materials[0].get()));
    auto* bound = dynamic_cast<::Material*>(Game::Assets::NativeObjectOf(materials[1].get()));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(bound, nullptr);
    // The engine's material looks textures up by the index of the property name, not by its text.
    const int mainTex = FastPropertyName("_MainTex").index;
    EXPECT_EQ(bound->GetShader(), Game::Assets::NativeObjectOf(shader.get()));
    EXPECT_EQ(bound->GetTexture(mainTex), Game::Assets::NativeObjectOf(texture.get()));
    EXPECT_NE(first->GetShader(), Game::Assets::NativeObjectOf(shader.get())) << "the slot no record names";
    // BindFirst was written without a texture, so null shows that the binding did not spill over
    // into slot 0.
    EXPECT_EQ(first->GetTexture(mainTex), nullptr);

    EXPECT_EQ(Loader().pinnedAssets.count(shader.get()), 1u);
    EXPECT_EQ(Loader().pinnedAssets.count(learned.get()), 1u) << "the load-only dependency's shader is learned";
    // Textures are set into the material but not pinned; only shaders are.
    EXPECT_EQ(Loader().pinnedAssets.count(texture.get()), 0u);
    EXPECT_EQ(Loader().residentBundles.count("assets/bind_learned"), 1u);
    EXPECT_EQ(Loader().residentBundles.count("assets/bind_shader"), 0u) << "bound, not learned";
    EXPECT_EQ(Count("not loaded for prefab bundle"), 0);
}
} // namespace EngineAssetsTests
