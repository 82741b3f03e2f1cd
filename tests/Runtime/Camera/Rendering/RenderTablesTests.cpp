// Tables of the camera-rendering rules on a Mesa device: render queue building, forward
// light selection, light culling, lightmap keywords, render settings, image filter order and
// the blit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderTrace.h"
#include "Runtime/Camera/Culling.h"
#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderObjectCallbacks.h"
#include "Runtime/Textures/Objects/Cubemap.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Textures/Objects/RenderTexturePool.h"
#include "Runtime/Camera/Rendering/Flare.h"
#include "Runtime/Camera/Rendering/ForwardLights.h"
#include "Runtime/Camera/Rendering/Halo.h"
#include "Runtime/Camera/Rendering/ImageFilters.h"
#include "Runtime/Camera/Rendering/RenderLoop.h"
#include "Runtime/Camera/Rendering/RenderLoopServices.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/Prismel/ShaderTags.h"
#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Core/FastPropertyName.h"
#include "base/Logging.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GLES30/RenderSurfacesGLES30.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"

using rendering_test::Scene;

namespace
{
// Everything printed while the hook is installed. The hook is a plain function with no user data,
// so the text has to live in a global; tests clear it right before the action whose output they
// check.
std::string g_Console;

// Formats into a fixed buffer, so a message longer than 2047 characters is cut there before it is
// appended. The first argument is ignored, which mixes all kinds of messages in one string.
int CaptureConsole(int, const char* format, va_list args)
{
    char buffer[2048];
    vsnprintf(buffer, sizeof buffer, format, args);
    g_Console += buffer;
    return 0;
}

// Gives each test a fresh scene on a real device and captures the console. Device capabilities,
// hooks, managers and keywords are global and outlive the scene, so tests that change them put
// them back themselves.
class RenderTablesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Scene = std::make_unique<Scene>(3);
        // A fatal failure here ends SetUp before the hook is installed, and the test body does not
        // run. TearDown still does, and copes with both states.
        ASSERT_TRUE(m_Scene->Started()) << "OpenGL ES 3 on Mesa: " << m_Scene->Error();
        g_Console.clear();
        SetConsoleOutputHook(&CaptureConsole);
    }
    void TearDown() override
    {
        // Removed before the scene goes, so that whatever the scene prints while it is destroyed
        // is not captured.
        SetConsoleOutputHook(nullptr);
        m_Scene.reset();
    }

    // The culled camera's queue lists.
    RenderLoopContext& BuildQueues(Camera& camera, CullResults& results)
    {
        // The steps depend on each other: renderers are brought up to date before the cull looks
        // at them, and the queues are built from the cull's results in a context already prepared
        // for this camera.
        RenderManager::UpdateAllRenderers();
        camera.CullForRendering(results);
        RenderLoopContext& context = GetRenderLoopContext(camera);
        // The last argument is true in the replacement shader test, which therefore repeats these
        // steps by hand instead of calling this helper.
        PrepareRenderLoopContext(context, false, false);
        BuildRenderQueues(context, results);
        return context;
    }

    std::unique_ptr<Scene> m_Scene;
};

// Fills a light list entry by hand, so the selection tests control type, mode, cookie and
// visibility without running the light cull. The entry accepts all layers and is at full fade; it
// only points at the light, which must outlive it.
VisibleLight MakeVisible(Light* light, int type, int renderMode, bool offScreen = false, bool cookie = false)
{
    VisibleLight v;
    v.light = light;
    v.type = type;
    v.renderMode = renderMode;
    v.offScreen = offScreen ? 1 : 0;
    v.hasCookie = cookie ? 1 : 0;
    v.cullingMask = 0xFFFFFFFFu;
    v.fade = 1.0f;
    return v;
}
}

TEST_F(RenderTablesTest, QueuesSplitAt2500AndItemsFollowNodesAndSlots)
{
    Scene& scene = *m_Scene;
    Shader* shader = scene.LoadShader("Diffuse.shader");
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -5), kRenderPathForward);
    // 2500 is the last opaque queue and 2501 the first transparent one. The lowest queue sits in
    // the last slot, so sorting by queue at this stage would show.
    const int queues[3] = {2500, 2501, 2000};
    Material* materials[3];
    for (int i = 0; i < 3; ++i)
    {
        materials[i] = scene.MakeMaterial(shader, ColorRGBAf(1, 1, 1, 1));
        materials[i]->SetCustomRenderQueue(queues[i]);
    }
    MeshRenderer* renderer = scene.AddMesh("Three", kPrimitiveCube, Vector3f(0, 0, 0), Vector3f(1, 1, 1), materials[0]);
    // The slots must exist before they are filled. One renderer with three materials gives three
    // queue items, one for each slot.
    renderer->SetMaterialCount(3);
    for (int i = 0; i < 3; ++i)
        renderer->SetMaterial(i, materials[i]->GetInstanceID());
    CullResults results;
    RenderLoopContext& context = BuildQueues(*camera, results);
    ASSERT_EQ(context.opaque.size(), 2u);
    ASSERT_EQ(context.transparent.size(), 1u);
    // Building the queues does not sort them: slot 0 with queue 2500 stays ahead of slot 2 with
    // queue 2000.
    EXPECT_EQ(context.opaque[0].materialIndex, 0);
    EXPECT_EQ(context.opaque[0].renderQueue, 2500);
    EXPECT_EQ(context.opaque[1].materialIndex, 2);
    EXPECT_EQ(context.transparent[0].materialIndex, 1);
    EXPECT_EQ(context.transparent[0].renderQueue, 2501);
    // No replacement shader is in use, so no sub-shader is chosen here; the replacement test gets
    // 0 or 1 in this field.
    EXPECT_EQ(context.opaque[0].subShaderIndex, -1);
    // Nearer is larger: the sort base is minus the squared distance to the bounds centre.
    EXPECT_FLOAT_EQ(context.opaque[0].distance, -25.0f);
    // Unlike the sort distance, the view depth is the plain distance along the view, 5 and not 25.
    EXPECT_FLOAT_EQ(context.opaque[0].viewDepth, 5.0f);
}

TEST_F(RenderTablesTest, SortOrdersOfTheForwardAndVertexLitLoops)
{
    RenderQueueItem a, b;
    a.renderQueue = b.renderQueue = 2000;
    a.distance = -4.0f;  // nearer
    b.distance = -9.0f;
    // A key is item, item index, pass index and first-pass flag. It points at its item, so the
    // edits to a and b further down change how these same keys compare.
    ForwardSortKey ka{&a, 0, 0, true};
    ForwardSortKey kb{&b, 1, 0, true};
    // Opaque: front to back; transparent: back to front.
    EXPECT_TRUE(ForwardOpaqueLess(ka, kb));
    EXPECT_TRUE(ForwardTransparentLess(kb, ka));
    // The queue decides before the distance; the sorting layer before the queue.
    b.renderQueue = 1000;
    // b is the farther one, but queue 1000 comes before 2000.
    EXPECT_TRUE(ForwardOpaqueLess(kb, ka));
    a.sortingData = 0xFFFFu;  // layer -1
    // The layer is the low half read as a signed value, so 0xFFFF is -1 and goes before layer 0.
    // It wins although a still has the higher queue.
    EXPECT_TRUE(ForwardOpaqueLess(ka, kb));
    // Layer and queue are made equal again, so that the batch index is the first field that
    // differs.
    a.sortingData = 0;
    b.renderQueue = 2000;
    // Static batch index: the forward loop puts the larger first, the vertex-lit loop the smaller.
    a.staticBatchIndex = 1;
    b.staticBatchIndex = 2;
    EXPECT_TRUE(ForwardOpaqueLess(kb, ka));
    EXPECT_TRUE(VertexLitOpaqueLess(ka, kb));
    // First passes before later ones of equal state.
    a.staticBatchIndex = b.staticBatchIndex = 0;
    // A second pass of the nearer item. The first pass of the farther one still goes ahead of it,
    // which shows that the pass flag is compared before the distance.
    ForwardSortKey later{&a, 0, 1, false};
    EXPECT_TRUE(ForwardOpaqueLess(kb, later));
}

// Where the two loops' rules coincide (no static batches, one shader) their orders agree: the
// forward one reads its keys' fields once, the vertex-lit one reads the items at each compare.
TEST_F(RenderTablesTest, ForwardOrderAgreesWithTheItemOrderOverManyKeys)
{
    // The field values are drawn from very small ranges, so that many pairs tie on the early
    // fields and the later tie-breakers get exercised too.
    std::vector<RenderQueueItem> items(64);
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so each run sees the same keys and a
    // failing pair can be found again. The low 8 bits are dropped because they repeat after short
    // periods.
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    for (RenderQueueItem& item : items)
    {
        // One of the queues 2000, 2500 and 3000.
        item.renderQueue = static_cast<int16_t>(2000 + 500 * static_cast<int>(next(3)));
        // About one item in four gets a sorting value, with the order in the high half and the
        // layer in the low half; the others stay on layer 0, order 0.
        item.sortingData = next(4) == 0 ? (next(2) << 16) | next(2) : 0;
        item.lightmapIndex = next(3) == 0 ? static_cast<uint16_t>(next(2)) : 0xFFFF;
        item.materialIndex = static_cast<uint16_t>(next(3));
        item.distance = -static_cast<float>(next(5));
        item.distanceSortingOrder = static_cast<uint16_t>(next(2));
    }
    std::vector<ForwardSortKey> keys;
    for (size_t i = 0; i < items.size(); ++i)
        keys.push_back({&items[i], static_cast<uint32_t>(i), static_cast<int>(next(2)), next(2) == 0});
    // Every ordered pair is compared, each key with itself included, so both directions and the
    // equal case must agree.
    for (const ForwardSortKey& a : keys)
        for (const ForwardSortKey& b : keys)
        {
            ASSERT_EQ(ForwardOpaqueLess(a, b), VertexLitOpaqueLess(a, b)) << a.itemIndex << " " << b.itemIndex;
            ASSERT_EQ(ForwardTransparentLess(a, b), VertexLitTransparentLess(a, b)) << a.itemIndex << " " << b.itemIndex;
        }
}

// The forward orders over every field they read, with the rules spelled out one comparison
// at a time: signed layers, orders, queues and identifiers, the static batch rule (larger
// first, material slots only between two items without one), first passes, lightmaps.
TEST_F(RenderTablesTest, ForwardOrdersFollowEachFieldRuleOverManyKeys)
{
    Scene& scene = *m_Scene;
    Shader* shaders[2] = {scene.LoadShader("Diffuse.shader"), scene.LoadShader("Diffuse.shader")};
    Material* materials[3];
    for (int i = 0; i < 3; ++i)
        materials[i] = scene.MakeMaterial(shaders[i % 2], ColorRGBAf(1, 1, 1, 1));
    // A missing shader or material compares as identifier 0, which puts it after negative
    // identifiers and before positive ones.
    auto idOf = [](const Object* object) { return object != nullptr ? object->GetInstanceID() : 0; };

    std::vector<RenderQueueItem> items(96);
    uint32_t seed = 777;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    // Zero appears twice, so about a third of the items have no static batch. The others include a
    // negative index and one that does not fit in 16 bits.
    const int32_t batches[] = {0, 0, 1, 2, -3, 70000};
    // Zero, its neighbours and both ends of the 16-bit range, where an unsigned comparison would
    // give another order.
    const int16_t small[] = {0, 1, -1, -32768, 32767};
    for (RenderQueueItem& item : items)
    {
        item.renderQueue = static_cast<int16_t>(next(2) == 0 ? 2000 : small[next(5)]);
        // Each half is cast to unsigned 16 bits before the two are joined. Without that a layer of
        // -1 would widen to 0xFFFFFFFF and overwrite the order in the high half.
        item.sortingData = static_cast<uint16_t>(small[next(5)]) | static_cast<uint32_t>(static_cast<uint16_t>(small[next(5)])) << 16;
        // Half of the items fall back to layer 0 and order 0, otherwise few pairs would tie here
        // and reach the later rules.
        if (next(2) == 0)
            item.sortingData = 0;
        item.lightmapIndex = next(2) == 0 ? 0xFFFF : static_cast<uint16_t>(next(3));
        item.staticBatchIndex = batches[next(6)];
        item.materialIndex = static_cast<uint16_t>(next(3));
        item.shader = next(3) == 0 ? nullptr : shaders[next(2)];
        item.material = next(4) == 0 ? nullptr : materials[next(3)];
        item.distance = -static_cast<float>(next(4));
        item.distanceSortingOrder = static_cast<uint16_t>(next(2));
    }
    std::vector<ForwardSortKey> keys;
    // Pass indices run from -1 to 1, so a negative one is compared as well.
    for (size_t i = 0; i < items.size(); ++i)
        keys.push_back({&items[i], static_cast<uint32_t>(i), static_cast<int>(next(3)) - 1, next(2) == 0});

    // Three-way comparison of the fields both orders look at first: negative when x goes first, 0
    // on a tie. A sorting value of 0x0001FFFF, for example, is layer -1 with order 1, and goes
    // before any item of layer 0.
    auto layerOrderQueue = [](const RenderQueueItem& x, const RenderQueueItem& y) {
        const int16_t layers[2] = {static_cast<int16_t>(x.sortingData & 0xFFFF), static_cast<int16_t>(y.sortingData & 0xFFFF)};
        const int16_t orders[2] = {static_cast<int16_t>(x.sortingData >> 16), static_cast<int16_t>(y.sortingData >> 16)};
        if (layers[0] != layers[1])
            return layers[0] < layers[1] ? -1 : 1;
        if (orders[0] != orders[1])
            return orders[0] < orders[1] ? -1 : 1;
        if (x.renderQueue != y.renderQueue)
            return x.renderQueue < y.renderQueue ? -1 : 1;
        return 0;
    };
    // Three-way comparison of the fields that group draws of equal state. Both orders use it
    // unchanged and differ only in whether it comes before or after the distance.
    auto stateGroup = [&](const ForwardSortKey& a, const ForwardSortKey& b) {
        const RenderQueueItem& x = *a.item;
        const RenderQueueItem& y = *b.item;
        if (a.firstPass != b.firstPass)
            return a.firstPass ? -1 : 1;
        if (x.lightmapIndex != y.lightmapIndex)
            return x.lightmapIndex < y.lightmapIndex ? -1 : 1;
        // Material slots count only when neither item is in a static batch. If the batch indices
        // differ the larger goes first, so 2 beats 0 and 0 beats -3. If they are equal and not
        // zero, the slots are skipped and the shader decides next.
        if (x.staticBatchIndex == 0 && y.staticBatchIndex == 0)
        {
            if (x.materialIndex != y.materialIndex)
                return x.materialIndex < y.materialIndex ? -1 : 1;
        }
        else if (x.staticBatchIndex != y.staticBatchIndex)
            return x.staticBatchIndex > y.staticBatchIndex ? -1 : 1;
        if (idOf(x.shader) != idOf(y.shader))
            return idOf(x.shader) < idOf(y.shader) ? -1 : 1;
        if (idOf(x.material) != idOf(y.material))
            return idOf(x.material) < idOf(y.material) ? -1 : 1;
        if (a.passIndex != b.passIndex)
            return a.passIndex < b.passIndex ? -1 : 1;
        return 0;
    };
    // State comes before distance, so equal state stays together and only within it are items
    // drawn front to back. Distances are negative, so the larger one is the nearer.
    auto opaqueLess = [&](const ForwardSortKey& a, const ForwardSortKey& b) {
        if (const int c = layerOrderQueue(*a.item, *b.item))
            return c < 0;
        if (const int c = stateGroup(a, b))
            return c < 0;
        if (a.item->distance != b.item->distance)
            return a.item->distance > b.item->distance;
        if (a.item->distanceSortingOrder != b.item->distanceSortingOrder)
            return a.item->distanceSortingOrder > b.item->distanceSortingOrder;
        // Item indices are unique in this list, so two different keys never tie and the order is
        // total.
        return a.itemIndex < b.itemIndex;
    };
    // Distance comes before state, because blending needs back to front; the smaller value is the
    // farther item. State only decides between items at equal distance.
    auto transparentLess = [&](const ForwardSortKey& a, const ForwardSortKey& b) {
        if (const int c = layerOrderQueue(*a.item, *b.item))
            return c < 0;
        if (a.item->distance != b.item->distance)
            return a.item->distance < b.item->distance;
        if (a.item->distanceSortingOrder != b.item->distanceSortingOrder)
            return a.item->distanceSortingOrder < b.item->distanceSortingOrder;
        if (const int c = stateGroup(a, b))
            return c < 0;
        return a.itemIndex < b.itemIndex;
    };
    // The pairs are checked one by one instead of comparing two sorted lists, so a failure names
    // the two keys that disagree.
    for (const ForwardSortKey& a : keys)
        for (const ForwardSortKey& b : keys)
        {
            ASSERT_EQ(ForwardOpaqueLess(a, b), opaqueLess(a, b)) << a.itemIndex << " " << b.itemIndex;
            ASSERT_EQ(ForwardTransparentLess(a, b), transparentLess(a, b)) << a.itemIndex << " " << b.itemIndex;
        }
}

TEST_F(RenderTablesTest, PassAcceptanceTables)
{
    // One call of the acceptance function and its answer. The comments beside the rows name the
    // pass kinds that the mode numbers stand for.
    struct Case
    {
        uint32_t available, required;
        int mode;
        bool lightmapped, rgbm, vertexLit, lights;
        bool forward;
    };
    const Case cases[] = {
        {0, 0, 4, false, false, false, false, true},  // base
        {0, 0, 5, false, false, false, false, false}, // add without lights
        {0, 0, 5, false, false, false, true, true},   // add with lights
        {0, 0, 0, false, false, false, false, true},  // always
        {0, 0, 1, false, false, false, true, false},  // vertex pass in a forward sub-shader
        {0, 0, 1, false, false, true, false, true},   // vertex, not lightmapped
        {0, 0, 1, true, false, true, false, false},   // vertex, lightmapped
        {0, 0, 2, true, false, true, false, true},    // vertexlm
        {0, 0, 2, true, true, true, false, false},    // vertexlm with rgbm
        {0, 0, 3, true, true, true, false, true},     // vertexlmrgbm
        {0, 1, 4, false, false, false, false, false}, // needs soft vegetation, off
        {1, 1, 4, false, false, false, false, true},  // needs soft vegetation, on
    };
    // A pass is taken when its required bits are available and its mode suits the object. The last
    // two rows differ only in the available bits: required 1 against 0 is refused, against 1
    // accepted.
    for (const Case& c : cases)
        EXPECT_EQ(PassAcceptedForForward(c.available, c.required, c.mode, c.lightmapped, c.rgbm, c.vertexLit, c.lights),
                  c.forward)
            << c.mode << " lm " << c.lightmapped << " vl " << c.vertexLit;
    // The vertex-lit version takes only the lightmapped and rgbm flags. The plain vertex mode is
    // refused once the object is lightmapped, the forward base mode even without a lightmap, and
    // mode 0 passes with both flags set.
    EXPECT_TRUE(PassAcceptedForVertexLit(0, 0, 1, false, false));
    EXPECT_FALSE(PassAcceptedForVertexLit(0, 0, 1, true, false));
    EXPECT_FALSE(PassAcceptedForVertexLit(0, 0, 4, false, false));
    EXPECT_TRUE(PassAcceptedForVertexLit(0, 0, 0, true, true));
}

TEST_F(RenderTablesTest, ForwardLightSelection)
{
    Scene& scene = *m_Scene;
    // The node is filled in by hand, with its box around the origin, so the selection runs without
    // a cull.
    VisibleNode node;
    node.transformInfo.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    node.transformInfo.localAABB = node.transformInfo.worldAABB;
    node.transformInfo.invScale = 1.0f;
    Material* material = scene.MakeMaterial(scene.LoadShader("Diffuse.shader"), ColorRGBAf(1, 1, 1, 1));
    node.renderer = scene.AddMesh("Object", kPrimitiveCube, Vector3f(0, 0, 0), Vector3f(1, 1, 1), material);
    // Six equal lights at distances 1 to 6 along z, all with a range of 20. Only the distance
    // differs, so the importance falls with the index and the expected order is known.
    std::vector<Light*> points;
    for (int i = 0; i < 6; ++i)
        points.push_back(scene.AddLight(("P" + std::to_string(i)).c_str(), kLightPoint, Vector3f(0, 0, 1.0f + i),
                                        Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 1.0f, 20.0f));
    const ColorRGBAf ambient(0, 0, 0, 0);

    // Selects among the first count lights of a list, then turns the returned offset into a
    // record. The pointer leads into the byte buffer, so it holds only until that buffer grows or
    // is cleared; the caller owns the buffer for this reason.
    auto select = [&](VisibleLightList& list, int count, int limit, std::vector<uint8_t>& records) {
        std::vector<int32_t> indices;
        for (int i = 0; i < count; ++i)
            indices.push_back(i);
        const size_t offset = ForwardLights::ComputeForObject(records, indices.data(), count, list, node, false, false,
                                                              false, limit, false, ambient);
        return ForwardLightRecordAt(records, offset);
    };

    // Five automatic point lights of distinct importance, pixel light limit 2.
    {
        VisibleLightList list;
        for (int i = 0; i < 5; ++i)
            list.lights.push_back(MakeVisible(points[static_cast<size_t>(i)], kLightPoint, 0));
        std::vector<uint8_t> records;
        const ForwardLightRecord* r = select(list, 5, 2, records);
        EXPECT_EQ(r->mainLight, nullptr);
        // The light array holds the per-pixel lights first and the vertex lights after them: here
        // entries 0 and 1, then 2 to 5.
        ASSERT_EQ(r->perPixelLightCount, 2);
        ASSERT_EQ(r->vertexLightCount, 4);
        EXPECT_EQ(r->GetLights()[0], &list.lights[0]);
        EXPECT_EQ(r->GetLights()[1], &list.lights[1]);
        // The second light again as the first vertex light, then the third, fourth and fifth.
        EXPECT_EQ(r->GetLights()[2], &list.lights[1]);
        EXPECT_EQ(r->GetLights()[3], &list.lights[2]);
        EXPECT_EQ(r->GetLights()[5], &list.lights[4]);
        // The last per-pixel light is partly faded, which goes with its second appearance among
        // the vertex lights.
        EXPECT_LT(r->lastPixelLightFade, 1.0f);
        // The repeated light and the three after it fill the four vertex places exactly. Nothing
        // is dropped, so the last one does not fade.
        EXPECT_FLOAT_EQ(r->lastVertexLightFade, 1.0f);
    }
    // Six: the sixth is dropped by the cap of four and the last vertex light fades.
    {
        VisibleLightList list;
        for (int i = 0; i < 6; ++i)
            list.lights.push_back(MakeVisible(points[static_cast<size_t>(i)], kLightPoint, 0));
        std::vector<uint8_t> records;
        const ForwardLightRecord* r = select(list, 6, 2, records);
        // The repeated light and the four after it would make five vertex lights, one more than
        // the cap.
        EXPECT_EQ(r->vertexLightCount, 4);
        EXPECT_LT(r->lastVertexLightFade, 1.0f);
    }
    // Render mode 1 is per pixel even with limit 0; mode 2 never is.
    {
        VisibleLightList list;
        list.lights.push_back(MakeVisible(points[0], kLightPoint, 1));
        list.lights.push_back(MakeVisible(points[1], kLightPoint, 2));
        // The mode is set on the lights as well as on the list entries, so that both places agree.
        // It goes back to 0 at the end of the block because later blocks use the same lights.
        points[0]->SetRenderMode(1);
        points[1]->SetRenderMode(2);
        std::vector<uint8_t> records;
        const ForwardLightRecord* r = select(list, 2, 0, records);
        EXPECT_EQ(r->perPixelLightCount, 1);
        EXPECT_EQ(r->GetLights()[0], &list.lights[0]);
        EXPECT_EQ(r->vertexLightCount, 1);
        EXPECT_EQ(r->GetLights()[1], &list.lights[1]);
        points[0]->SetRenderMode(0);
        points[1]->SetRenderMode(0);
    }
    // A directional light with a cookie is never the main light; it becomes per pixel.
    {
        Light* sun = scene.AddLight("Sun", kLightDirectional, Vector3f(0, 5, 0), Vector3f(90, 0, 0),
                                    ColorRGBAf(1, 1, 1, 1), 1.0f, 10.0f);
        VisibleLightList list;
        list.lights.push_back(MakeVisible(sun, kLightDirectional, 0, false, true));
        std::vector<uint8_t> records;
        const ForwardLightRecord* r = select(list, 1, 1, records);
        EXPECT_EQ(r->mainLight, nullptr);
        EXPECT_EQ(r->perPixelLightCount, 1);
        // Without the cookie the first directional light of a list with a main light is main.
        list.lights[0].hasCookie = 0;
        // Set by hand because this list did not come from the light cull, which otherwise decides
        // whether there is a main light.
        list.hasMainLight = 1;
        // Clearing the buffer makes the old record pointer invalid; r is assigned again before it
        // is read.
        records.clear();
        r = select(list, 1, 1, records);
        EXPECT_EQ(r->mainLight, &list.lights[0]);
        EXPECT_EQ(r->perPixelLightCount, 0);
    }
    // Forward sub-shaders stop at the first off-screen light.
    {
        VisibleLightList list;
        list.lights.push_back(MakeVisible(points[0], kLightPoint, 0, true));
        list.lights.push_back(MakeVisible(points[1], kLightPoint, 0));
        std::vector<uint8_t> records;
        // With a limit of 4 there is room for both lights, yet the visible second one is lost too:
        // the scan stops at the off-screen entry before it. A list must therefore hold its visible
        // lights first.
        const ForwardLightRecord* r = select(list, 2, 4, records);
        EXPECT_EQ(r->perPixelLightCount + r->vertexLightCount, 0);
    }
}

TEST_F(RenderTablesTest, LightCullingDistancesFadesAndIntensities)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -30), kRenderPathForward);
    CameraCullingParameters parameters;
    SetupCameraCullingParameters(*camera, camera->GetPosition(), nullptr, parameters);
    // One plane: x >= 0 is inside.
    const Plane plane(Vector3f(1, 0, 0), 0.0f);
    struct Case
    {
        float x;
        float intensity;
        int expectedInView;
        int expectedOffScreen;
        float fade;
    };
    // All lights have a range of 10. At x = -9 the sphere still crosses the plane. At -15 it
    // misses by 5, half its range, and fades to 0.5. At -25 it misses by more than a whole range
    // and is dropped. An intensity of 0.009 is too weak to list, while 0.01 is just enough.
    const Case cases[] = {
        {-9.0f, 1.0f, 1, 0, 1.0f},
        {-15.0f, 1.0f, 0, 1, 0.5f},
        {-25.0f, 1.0f, 0, 0, 0.0f},
        {5.0f, 0.009f, 0, 0, 0.0f},
        {5.0f, 0.01f, 1, 0, 1.0f},
    };
    for (const Case& c : cases)
    {
        Light* light = scene.AddLight("P", kLightPoint, Vector3f(c.x, 0, 0), Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1),
                                      c.intensity, 10.0f);
        VisibleLightList list;
        // A single plane stands in for the frustum, so the signed distance of each light is simply
        // its x.
        CullLights(&plane, 1, parameters, list);
        EXPECT_EQ(static_cast<int>(list.pointCount), c.expectedInView) << c.x << " " << c.intensity;
        EXPECT_EQ(static_cast<int>(list.offScreenPointCount), c.expectedOffScreen) << c.x;
        // Only this row is sure to have an off-screen entry to read. For the dropped lights the
        // list is empty and element 0 does not exist.
        if (c.expectedOffScreen == 1)
        {
            EXPECT_NEAR(list.lights[0].fade, c.fade, 1e-5f);
        }
        // The lights stay in the scene, so each is switched off before the next row counts its
        // own.
        light->SetEnabled(false);
    }
}

TEST_F(RenderTablesTest, MainLightScores)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -10), kRenderPathForward);
    CameraCullingParameters parameters;
    SetupCameraCullingParameters(*camera, camera->GetPosition(), nullptr, parameters);
    Light* bright = scene.AddLight("Bright", kLightDirectional, Vector3f(0, 0, 0), Vector3f(50, 0, 0),
                                   ColorRGBAf(1, 1, 1, 1), 3.0f, 10.0f);
    Light* shadowed = scene.AddLight("Shadowed", kLightDirectional, Vector3f(0, 0, 0), Vector3f(50, 0, 0),
                                     ColorRGBAf(1, 1, 1, 1), 0.2f, 10.0f);
    // The shadow multiplies the score by 16, enough for an intensity of 0.2 to overtake one of 3.
    shadowed->SetShadowType(1);
    VisibleLightList list;
    // With no planes nothing is rejected for its position, so only the scoring is tested.
    CullLights(nullptr, 0, parameters, list);
    ASSERT_EQ(list.directionalCount, 2u);
    EXPECT_TRUE(list.hasMainLight);
    // 0.2 x 16 = 3.2 beats 3.
    EXPECT_EQ(list.lights[0].light, shadowed);
    // Not important: listed, never main; black: scores 0.
    shadowed->SetRenderMode(2);
    bright->SetColor(ColorRGBAf(0, 0, 0, 1));
    // The same list is passed in again and still counts two lights, so the cull starts it afresh
    // instead of adding to it.
    CullLights(nullptr, 0, parameters, list);
    EXPECT_EQ(list.directionalCount, 2u);
    // Both lights are listed, but neither qualifies: one is excluded by its mode and the other
    // scores 0, which is not enough to be main.
    EXPECT_FALSE(list.hasMainLight);
}

TEST_F(RenderTablesTest, LightmapKeywordsAndBindings)
{
    const int off = ShaderKeywordMap::Create("LIGHTMAP_OFF");
    const int on = ShaderKeywordMap::Create("LIGHTMAP_ON");
    const int dirOff = ShaderKeywordMap::Create("DIRLIGHTMAP_OFF");
    const int dirOn = ShaderKeywordMap::Create("DIRLIGHTMAP_ON");
    // x and y of the tiling are the scale, z and w the offset.
    LightmapSettingsView view;
    LightmapTilingOffset tiling;
    tiling.x = 0.5f;
    tiling.y = 0.5f;
    tiling.z = 0.25f;
    tiling.w = 0.75f;
    struct Case
    {
        int mode;
        int index;
        bool lightmapped, dir;
    };
    // Entry 0 exists but has no lightmap, entry 1 has one, and 5 is past the end of the two
    // entries; the first and last count as not lightmapped. Only mode 2 with a usable lightmap
    // turns the directional keyword on.
    const Case cases[] = {{0, 0, false, false}, {0, 1, true, false}, {1, 1, true, false}, {2, 1, true, true},
                          {2, 5, false, false}};
    view.lightmaps.resize(2);
    // Any non-zero identifier makes the entry count as filled, so 1 serves when there is no black
    // texture.
    view.lightmaps[1].lightmap = GetBlackTextureID() != 0 ? GetBlackTextureID() : 1;
    for (const Case& c : cases)
    {
        view.mode = c.mode;
        EXPECT_EQ(SetupLightmaps(view, c.index, tiling, true), c.lightmapped) << c.mode << " " << c.index;
        // The keywords come in on and off pairs, and exactly one of each pair must be enabled
        // after every call. A stale keyword from the row before would fail here.
        EXPECT_EQ(IsKeywordEnabled(GlobalShaderKeywords, on), c.lightmapped);
        EXPECT_EQ(IsKeywordEnabled(GlobalShaderKeywords, off), !c.lightmapped);
        EXPECT_EQ(IsKeywordEnabled(GlobalShaderKeywords, dirOn), c.dir);
        EXPECT_EQ(IsKeywordEnabled(GlobalShaderKeywords, dirOff), !c.dir);
    }
    // The texture matrix maps (0, 0) to (0.25, 0.75) and (1, 1) to (0.75, 1.25).
    int index = -1;
    ASSERT_TRUE(BuiltinShaderParams::FindMatrix("movra_LightmapMatrix", index));
    // Run again with entry 1, because the last row of the table used an index without a lightmap.
    SetupLightmaps(view, 1, tiling, true);
    const Matrix4x4f& m = GetGfxDevice().GetBuiltinParamValues().GetMatrixParam(index);
    EXPECT_FLOAT_EQ(m.Get(0, 3), 0.25f);
    EXPECT_FLOAT_EQ(m.Get(1, 3), 0.75f);
    // Scale plus offset is where the coordinate 1 lands: 0.5 + 0.25 = 0.75.
    EXPECT_FLOAT_EQ(m.Get(0, 0) + m.Get(0, 3), 0.75f);
    EXPECT_FLOAT_EQ(m.Get(1, 1) + m.Get(1, 3), 1.25f);
}

TEST_F(RenderTablesTest, RenderSettingsPublishFogAndAmbient)
{
    RenderSettings& settings = m_Scene->Settings();
    settings.SetDefaultValues();
    settings.SetLinearFogStart(3.0f);
    settings.SetUseFog(false);
    // Looks a built-in parameter up by name and reads its present value from the device. The check
    // is EXPECT, not ASSERT, because a fatal assertion cannot be used in a lambda that returns a
    // value.
    auto vector = [](const char* name) {
        int index = -1;
        EXPECT_TRUE(BuiltinShaderParams::Find(name, index)) << name;
        return GetGfxDevice().GetBuiltinParamValues().GetVectorParam(index);
    };
    // With fog off the distances are published far away and the density as 0, so shaders that
    // always compute fog get none. The stored start of 3 is untouched and is published once fog is
    // switched on.
    EXPECT_FLOAT_EQ(vector("movra_FogStart")[2], 10000.0f);
    EXPECT_FLOAT_EQ(vector("movra_FogEnd")[0], 20000.0f);
    EXPECT_FLOAT_EQ(vector("movra_FogDensity")[3], 0.0f);
    EXPECT_FLOAT_EQ(settings.CalcFogFactor(50.0f), 0.0f);
    settings.SetUseFog(true);
    EXPECT_FLOAT_EQ(vector("movra_FogStart")[1], 3.0f);
    // The factor is the fogged share: 1 - exp(-0.25) is about 0.22 at distance 50.
    EXPECT_NEAR(settings.CalcFogFactor(50.0f), 1.0f - std::exp(-0.25f), 1e-6f);
    // Ambient (0.2, 0.2, 0.2, 1) in gamma space reaches the device halved.
    settings.SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    // Setting the colour is followed by this call before the device value is read. Alpha is halved
    // like the colours, from 1 to 0.5.
    settings.SetupAmbient();
    EXPECT_FLOAT_EQ(vector("glstate_lightmodel_ambient")[0], 0.1f);
    EXPECT_FLOAT_EQ(vector("glstate_lightmodel_ambient")[3], 0.5f);
    // The setter keeps a density above 1; the consistency check clamps it.
    settings.SetFogDensity(1.5f);
    EXPECT_FLOAT_EQ(vector("movra_FogDensity")[0], 1.5f);
    settings.CheckConsistency();
    EXPECT_FLOAT_EQ(settings.GetFogDensity(), 1.0f);
    // The linear conversion of the render settings.
    const ColorRGBAf c(0.5f, 0.04f, 2.0f, 0.3f);
    // One channel for each branch of the conversion: 0.5 takes the usual curve with its offset,
    // 0.04 lies on the straight part near black, and 2.0 is above 1 and takes a plain power
    // without the offset. Alpha passes through unchanged.
    const float expected[3] = {std::pow((0.5f + 0.055f) / 1.055f, 2.4f), 0.04f / 12.92f, std::pow(2.0f, 2.4f)};
    // Stands in for the project's colour space, reporting linear. It is removed straight after the
    // one conversion, so that nothing else in the process sees it.
    SetActiveColorSpaceQueries([](int& space) { space = kLinearColorSpace; return true; }, [] { return true; });
    const ColorRGBAf linear = ColorToActiveColorSpace(c);
    SetActiveColorSpaceQueries(nullptr, nullptr);
    EXPECT_FLOAT_EQ(linear.r, expected[0]);
    EXPECT_FLOAT_EQ(linear.g, expected[1]);
    EXPECT_FLOAT_EQ(linear.b, expected[2]);
    EXPECT_FLOAT_EQ(linear.a, 0.3f);
}

TEST_F(RenderTablesTest, FiltersRunInComponentOrderAndLeaveWithEveryDuplicate)
{
    // Components: the transform (0), the camera (1), the light (2).
    Movra::GameObject* gameObject = CreateGameObject("Filters", "Camera", "Light", nullptr);
    // Order within the object is what the filter lists are sorted by, so the component indices
    // matter here.
    Behaviour* camera = dynamic_cast<Behaviour*>(gameObject->GetComponentAtIndex(1));
    Behaviour* light = dynamic_cast<Behaviour*>(gameObject->GetComponentAtIndex(2));
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(light, nullptr);
    // Does nothing; it only serves as half of the identity, object and function together, by which
    // filters are removed.
    auto function = [](Behaviour*, void*, void*) {};
    ImageFilters filters;
    // The light is added first although its component comes after the camera, so plain insertion
    // order would fail. The last flag of an entry sends it to the list that runs after the opaque
    // objects. The repeated light entry is kept, not merged.
    filters.AddImageFilter({light, function, false, false});
    filters.AddImageFilter({camera, function, false, false});
    filters.AddImageFilter({light, function, false, true});
    filters.AddImageFilter({light, function, false, false});
    ASSERT_EQ(filters.GetFinalFilters().size(), 3u);
    EXPECT_EQ(filters.GetFinalFilters()[0].object, camera);
    EXPECT_EQ(filters.GetFinalFilters()[1].object, light);
    EXPECT_EQ(filters.GetFinalFilters()[2].object, light);
    ASSERT_EQ(filters.GetAfterOpaqueFilters().size(), 1u);
    // One call removes all entries with this object and function: both duplicates and the one in
    // the other list.
    filters.RemoveImageFilter(light, function);
    ASSERT_EQ(filters.GetFinalFilters().size(), 1u);
    EXPECT_EQ(filters.GetFinalFilters()[0].object, camera);
    EXPECT_TRUE(filters.GetAfterOpaqueFilters().empty());
    DestroyObjectImmediately(gameObject);
}

TEST_F(RenderTablesTest, BlitWithEveryPassOrOneAndARefusedPassNumber)
{
    Scene& scene = *m_Scene;
    const char* text = "Shader \"Test/TwoPasses\" { SubShader { Pass { Color (1,0,0,1) } Pass { Color (0,1,0,1) } } }";
    Shader* shader = dynamic_cast<Shader*>(ProduceObject(Shader::kClassId, 0, 40, kCreateObjectDefault));
    shader->SetScript(text, true);
    Material* material = Material::CreateMaterial(shader, 0);
    ASSERT_EQ(material->GetPassCount(), 2);
    GfxDevice& device = GetGfxDevice();
    // A running total for the frame, so each blit is measured as the difference to the draws
    // before it.
    auto draws = [&] { return device.GetFrameStats().GetDrawStats().calls; };
    device.BeginFrame();
    const int before = draws();
    // Pass -1 draws every pass of the material in turn, here two.
    ImageFilters::BlitMaterial(nullptr, nullptr, material, -1, true);
    const int all = draws() - before;
    ImageFilters::BlitMaterial(nullptr, nullptr, material, 1, true);
    const int one = draws() - before - all;
    // Cleared here so that the message can only come from the refused pass below.
    g_Console.clear();
    // The material has passes 0 and 1, so 2 is the first number out of range: an error is printed
    // and nothing is drawn.
    ImageFilters::BlitMaterial(nullptr, nullptr, material, 2, true);
    const int none = draws() - before - all - one;
    device.EndFrame();
    EXPECT_EQ(all, 2);
    EXPECT_EQ(one, 1);
    EXPECT_EQ(none, 0);
    EXPECT_NE(g_Console.find("Invalid pass number for Graphics.Blit"), std::string::npos) << g_Console;
    // The second pass drew last: green covers the back buffer.
    (void)scene;
    // The material goes before the shader it refers to.
    DestroyObjectImmediately(material);
    DestroyObjectImmediately(shader);
}

// A lightmap kept in a padded device texture (usage mode 6) shows only its image when blitted:
// the texture coordinates stop where the image ends, not at the padding.
TEST_F(RenderTablesTest, BlitOfAPaddedLightmapSamplesItsImageOnly)
{
    Scene& scene = *m_Scene;
    // The blit finds its shader by name through this manager, so it has to be in the table before
    // the blit runs.
    ScriptMapper* mapper =
        dynamic_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
    mapper->AddShader(scene.LoadShader("Internal-BlitCopy.shader"), "Hidden/BlitCopy");
    SetManagerInTable(kScriptMapper, mapper);
    // The capabilities are global. They are copied before the change and put back as soon as the
    // texture exists, so that the blit itself runs with the real ones.
    const TextureCapabilities saved = GetTextureCapabilities();
    // Without support for such sizes the 3 texel wide image has to go into a device texture of
    // width 4.
    GetTextureCapabilities().nonPowerOfTwoSupport = 0;
    Texture2D* lightmap = dynamic_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_TRUE(lightmap->InitTexture(3, 1, kTexFormatRGBA32, 0, 1));
    lightmap->SetLightmapFormat(6);
    lightmap->SetFilterMode(0);
    const ColorRGBA32 texels[3] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                   ColorRGBA32(0, 0, 255, 255)};
    lightmap->SetPixels32(0, texels, 3);
    lightmap->Apply(false, false);
    GetTextureCapabilities() = saved;
    ASSERT_EQ(lightmap->GetGLWidth(), 4) << "the image sits in a wider device texture";

    GfxDevice& device = GetGfxDevice();
    device.BeginFrame();
    ImageFilters::Blit(lightmap, nullptr);
    device.EndFrame();
    // Three texels across the 64 pixels; over the padded width they would end at pixel 48.
    const struct
    {
        int x;
        std::vector<uint8_t> rgba;
    } expected[] = {{4, {255, 0, 0, 255}}, {18, {255, 0, 0, 255}}, {40, {0, 255, 0, 255}}, {60, {0, 0, 255, 255}}};
    // Each texel covers 64 / 3 = 21.3 pixels. Sampling the padded width would give 16 pixels each,
    // so pixel 18 would be green instead of red, pixel 40 blue instead of green, and pixel 60
    // padding.
    for (const auto& e : expected)
        EXPECT_EQ(scene.Pixel(e.x, 32), e.rgba) << "x " << e.x;

    DestroyObjectImmediately(lightmap);
    // Taken out of the table before it is destroyed, so that the table never holds a dead manager.
    SetManagerInTable(kScriptMapper, nullptr);
    DestroyObjectImmediately(mapper);
}

TEST_F(RenderTablesTest, WarmupPrintsItsShadersAndCombinations)
{
    Scene& scene = *m_Scene;
    scene.LoadShader("Diffuse.shader");
    scene.LoadShader("Unlit-Color.shader");
    g_Console.clear();
    // Expects only the two shaders loaded above to be counted: 4 + 2 + 7 + 1 + 2 + 1 = 17
    // combinations for the first and 1 for the second.
    WarmupAllShaders();
    // Diffuse: base (four variants: with and without vertex lights, each with and without the
    // main light's shadows), shadow caster (two: depth, a point light's distance), additive
    // (seven: any light, a spot light, a shadowed spot light, a shadowed point light, a
    // directional light's cookie, a point light's cookie with and without its shadow), deferred
    // normals pass (one) and final pass (two: the light buffer of exp2(-light) and the HDR one),
    // vertex-lit (no programs: one); Unlit: one.
    EXPECT_NE(g_Console.find("Shader warmup: 2 shaders 18 combinations"), std::string::npos) << g_Console;
    // The keyword set and the device frame are as they were.
    EXPECT_FALSE(GetGfxDevice().IsInsideFrame());
}

TEST_F(RenderTablesTest, StandaloneRenderDrawsAndRestoresTheState)
{
    Scene& scene = *m_Scene;
    Material* material = scene.MakeMaterial(scene.LoadShader("Unlit-Color.shader"), ColorRGBAf(0, 1, 0, 1));
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -2), kRenderPathForward);
    scene.AddMesh("Quad", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(4, 4, 1), material);
    // Switched off so that only the explicit render below can draw with it.
    camera->SetEnabled(false);
    GfxDevice& device = GetGfxDevice();
    // A script's render draws into the current target and viewport and puts the matrices back.
    device.SetViewport(0, 0, 64, 64);
    // A translation that no camera here produces, so finding its y of 8 afterwards proves that the
    // matrix was restored and not just left at some camera's view.
    Matrix4x4f marker;
    marker.SetTranslate(Vector3f(7, 8, 9));
    device.SetViewMatrix(marker);
    // A shader identifier of 0 and an empty tag mean a render without replacement.
    camera->StandaloneRender(0, 0, std::string());
    Matrix4x4f view;
    device.GetViewMatrix(view);
    EXPECT_FLOAT_EQ(view.Get(1, 3), 8.0f);
    // The call came from outside a frame, so the render must leave the device outside one too.
    EXPECT_FALSE(device.IsInsideFrame());
    const std::vector<uint8_t> pixel = scene.Pixel(32, 32);
    EXPECT_EQ(pixel[1], 255) << "a disabled camera still renders when asked to";
}

namespace
{
// Filled by the hook below, which is a plain function and has no other place to put its results.
// The test resets both before it renders.
Camera* g_CurrentCameraAtHook = nullptr;
int g_StandaloneHookCalls = 0;

// Ignores the camera it is given and asks the manager which one is current, since that is what the
// order of the steps decides.
void RecordCurrentCameraAtHook(Camera&)
{
    g_CurrentCameraAtHook = GetRenderManager().GetCurrentCamera();
    ++g_StandaloneHookCalls;
}
}

// The canvases of a script's render are prepared before the render makes its camera current.
TEST_F(RenderTablesTest, StandaloneRenderPreparesCanvasesBeforeTakingTheCamera)
{
    Scene& scene = *m_Scene;
    Camera* other = scene.AddCamera(Vector3f(0, 0, -3), kRenderPathForward);
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -2), kRenderPathForward);
    const StandaloneRenderHook saved = GetStandaloneRenderHook();
    SetStandaloneRenderHook(&RecordCurrentCameraAtHook);
    // Makes another camera current, so that the hook can tell "not yet switched" from "already
    // switched".
    GetRenderManager().SetCurrentCamera(other);
    g_CurrentCameraAtHook = nullptr;
    g_StandaloneHookCalls = 0;
    camera->StandaloneRender(0, 0, std::string());
    // The earlier hook is put back before the checks, so a failing one leaves no trace in later
    // tests.
    SetStandaloneRenderHook(saved);
    EXPECT_EQ(g_StandaloneHookCalls, 1);
    EXPECT_EQ(g_CurrentCameraAtHook, other);
    EXPECT_EQ(GetRenderManager().GetCurrentCamera(), other) << "the saved camera comes back";
}

// Image filters read the back buffer of a camera that draws to the screen when its samples
// would be lost in a texture, or when the camera keeps what the screen holds.
TEST_F(RenderTablesTest, ImageFiltersReadTheBackBufferWhenMultisampledOrKeepingTheScreen)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -2), kRenderPathForward);
    // Both the capabilities and the quality level are changed in place by the loop, so the
    // original values are kept and written back after it.
    DeviceCapabilities& caps = GetDeviceCapabilities();
    const bool savedMultisample = caps.hasMultisampleRenderTextures;
    QualitySetting& level = scene.Quality().GetCurrentForChange();
    const int savedAntiAliasing = level.antiAliasing;
    struct Case
    {
        bool multisampleTextures;
        int antiAliasing;
        int clearFlags;
        bool force;
        bool reads;
    };
    // Clearing depth only or nothing keeps what is on the screen, so the back buffer is read.
    // Otherwise it takes more than one sample together with multisampled texture support: 2 and 4
    // samples read it, 1 does not, and 4 without the support does not. With force set neither
    // reason counts.
    const Case cases[] = {
        {false, 0, kClearSkybox, false, false},     {false, 0, kClearSolidColor, false, false},
        {false, 0, kClearDepthOnly, false, true},   {false, 0, kClearNothing, false, true},
        {true, 2, kClearSkybox, false, true},       {true, 4, kClearSolidColor, false, true},
        {true, 1, kClearSolidColor, false, false},  {false, 4, kClearSolidColor, false, false},
        {true, 4, kClearSkybox, true, false},       {false, 0, kClearNothing, true, false},
    };
    for (const Case& c : cases)
    {
        caps.hasMultisampleRenderTextures = c.multisampleTextures;
        level.antiAliasing = c.antiAliasing;
        camera->SetClearFlags(c.clearFlags);
        EXPECT_EQ(camera->ImageFiltersReadBackBuffer(c.force), c.reads)
            << c.multisampleTextures << " " << c.antiAliasing << " " << c.clearFlags << " " << c.force;
    }
    caps.hasMultisampleRenderTextures = savedMultisample;
    level.antiAliasing = savedAntiAliasing;
}

// A render a script asks for shows in the render trace, marked as explicit, with its cull and
// its loop lines; nothing is printed with the trace off.
TEST_F(RenderTablesTest, ExplicitRendersJoinTheRenderTrace)
{
    Scene& scene = *m_Scene;
    Shader* unlit = scene.LoadShader("Unlit-Color.shader");
    Material* material = scene.MakeMaterial(unlit, ColorRGBAf(0, 1, 0, 1));
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -2), kRenderPathForward);
    scene.AddMesh("Quad", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(4, 4, 1), material);
    camera->SetEnabled(false);
    g_Console.clear();
    camera->StandaloneRender(0, 0, std::string());
    // The trace starts switched off, and the same render that prints its lines below must leave
    // none here.
    EXPECT_EQ(g_Console.find("render-trace"), std::string::npos) << g_Console;

    // The switch is global and is turned off again at the end, otherwise later tests would find
    // trace lines in their captured text.
    SetRenderTrace(true);
    g_Console.clear();
    camera->StandaloneRender(0, 0, std::string());
    // Position 0, not just a match: the explicit-render line must be the very first output,
    // directly followed by the frame line.
    EXPECT_EQ(g_Console.find("render-trace explicit render\nrender-trace frame "), 0u) << g_Console;
    EXPECT_NE(g_Console.find("camera \"Camera\" depth 0 path forward rect 0,0,64,64"), std::string::npos) << g_Console;
    EXPECT_NE(g_Console.find("  visible \"Quad\""), std::string::npos) << g_Console;
    EXPECT_NE(g_Console.find("render-trace camera \"Camera\" path forward lights 0"), std::string::npos) << g_Console;

    g_Console.clear();
    // With a replacement shader the opening line has a different text, so the two kinds of render
    // can be told apart in a trace.
    camera->StandaloneRender(0, unlit->GetInstanceID(), "RenderType");
    EXPECT_EQ(g_Console.find("render-trace explicit render with replacement shader\n"), 0u) << g_Console;
    SetRenderTrace(false);
}

TEST_F(RenderTablesTest, ReplacementShaderTakesTheSubShaderOfTheMatchingTag)
{
    Scene& scene = *m_Scene;
    Material* opaque = scene.MakeMaterial(scene.LoadShader("Unlit-Color.shader"), ColorRGBAf(1, 1, 1, 1));
    Material* plain = scene.MakeMaterial(scene.LoadShader("Internal-Blit.shader"), ColorRGBAf(1, 1, 1, 1));
    // The matching tag sits in the second sub-shader, so a correct match gives index 1, while
    // simply taking the first one would give 0.
    Shader* replacement = dynamic_cast<Shader*>(ProduceObject(Shader::kClassId, 0, 40, kCreateObjectDefault));
    replacement->SetScript("Shader \"Test/Replacement\" { SubShader { Tags { \"RenderType\" = \"Other\" } Pass { Color (1,0,0,1) } }"
                           " SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Color (0,0,1,1) } } }",
                           true);
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -5), kRenderPathForward);
    scene.AddMesh("Tagged", kPrimitiveCube, Vector3f(-1, 0, 0), Vector3f(1, 1, 1), opaque);
    scene.AddMesh("Untagged", kPrimitiveCube, Vector3f(1, 0, 0), Vector3f(1, 1, 1), plain);
    camera->SetReplacementShader(replacement->GetInstanceID(), "RenderType");
    CullResults results;
    // The steps of BuildQueues written out, because the context has to be prepared with its last
    // argument true for the replacement.
    RenderManager::UpdateAllRenderers();
    camera->CullForRendering(results);
    RenderLoopContext& context = GetRenderLoopContext(*camera);
    PrepareRenderLoopContext(context, false, true);
    BuildRenderQueues(context, results);
    // The material without a "RenderType" tag is left out; the tagged one takes sub-shader 1.
    ASSERT_EQ(context.opaque.size(), 1u);
    // The item also carries the replacement as its shader, in place of the one from its own
    // material.
    EXPECT_EQ(context.opaque[0].subShaderIndex, 1);
    EXPECT_EQ(context.opaque[0].shader, replacement);
    // Shadow casters are matched by the same tag: the culling parameters carry it.
    CameraCullingParameters parameters;
    // Takes tag and shader from the camera itself, so this must run while the replacement is still
    // set.
    SetupCameraCullingParameters(*camera, camera->GetPosition(), nullptr, parameters);
    EXPECT_EQ(parameters.replacementShader, replacement);
    EXPECT_EQ(parameters.replacementTagSet, 1);
    EXPECT_EQ(parameters.replacementTag, Prismel::GetTagID("RenderType"));
    // Without a tag every material draws with sub-shader 0.
    camera->SetReplacementShader(replacement->GetInstanceID(), "");
    PrepareRenderLoopContext(context, false, true);
    // The same cull results are used again; only the context is prepared anew. The count is 2 and
    // not 3, so rebuilding drops the items of the earlier build.
    BuildRenderQueues(context, results);
    ASSERT_EQ(context.opaque.size(), 2u);
    EXPECT_EQ(context.opaque[0].subShaderIndex, 0);
    // The camera must let go of the shader before it is destroyed below.
    camera->ResetReplacementShader();
    DestroyObjectImmediately(replacement);
}

TEST_F(RenderTablesTest, LightManagerListsLightsByTypeAndLayer)
{
    Scene& scene = *m_Scene;
    Light* a = scene.AddLight("A", kLightPoint, Vector3f(0, 0, 0), Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 1, 5);
    Light* b = scene.AddLight("B", kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 1, 5);
    Light* c = scene.AddLight("C", kLightPoint, Vector3f(0, 0, 0), Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 1, 5);
    // Leaves this light with layer 8 only, so it is missing from the list for layer 0, while the
    // lights with their default mask appear for the layers asked here.
    c->SetCullingMask(1u << 8);
    EXPECT_EQ(LightManager::GetLights(kLightPoint, 0), std::vector<Light*>({a}));
    EXPECT_EQ(LightManager::GetLights(kLightPoint, 8), std::vector<Light*>({a, c}));
    EXPECT_EQ(LightManager::GetLights(kLightDirectional, 3), std::vector<Light*>({b}));
}

namespace
{
// What the filter below saw at its last call. The tests reset the counter before each render they
// measure.
int g_FilterCalls = 0;
void* g_FilterSource = nullptr;
void* g_FilterDestination = nullptr;

// Notes its arguments and then does the least a working filter must do. A null destination stands
// for the screen.
void RecordingFilter(Behaviour*, void* source, void* destination)
{
    ++g_FilterCalls;
    g_FilterSource = source;
    g_FilterDestination = destination;
    // Copies the camera's image to the destination, as a filter must.
    ImageFilters::Blit(static_cast<Texture*>(static_cast<Object*>(source)),
                       static_cast<RenderTexture*>(static_cast<Object*>(destination)));
}
}

TEST_F(RenderTablesTest, FilterChainRunsThroughPoolTexturesAndIsSkippedWithoutThem)
{
    Scene& scene = *m_Scene;
    Material* material = scene.MakeMaterial(scene.LoadShader("Unlit-Color.shader"), ColorRGBAf(0, 1, 0, 1));
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -2), kRenderPathForward);
    scene.AddMesh("Quad", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(4, 4, 1), material);
    // A filter needs a component as its owner. A black light of intensity 0 serves, since it does
    // not change the image.
    Behaviour* light = dynamic_cast<Behaviour*>(
        scene.AddLight("Filter", kLightPoint, Vector3f(0, 0, -5), Vector3f(0, 0, 0), ColorRGBAf(0, 0, 0, 1), 0.0f, 1.0f));
    AddImageEffect(camera, light, &RecordingFilter, false, false);
    // The blit shader, found by name through the script mapper as in the player.
    ScriptMapper* mapper = dynamic_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
    mapper->AddShader(scene.LoadShader("Internal-BlitCopy.shader"), "Hidden/BlitCopy");
    SetManagerInTable(kScriptMapper, mapper);

    // No pool: the chain is skipped with an error and the camera draws to the screen itself.
    g_FilterCalls = 0;
    g_Console.clear();
    // The pool has not been started, so the chain has no texture to render the camera into.
    scene.Render();
    EXPECT_EQ(g_FilterCalls, 0);
    // The skip is reported once per process: a repeated run has seen it already.
    static bool s_SkipReported = false;
    const bool reported = g_Console.find("Image filters skipped") != std::string::npos;
    EXPECT_TRUE(reported || s_SkipReported) << g_Console;
    s_SkipReported = s_SkipReported || reported;
    // Green proves that the camera fell back to drawing straight to the screen, not merely that
    // the filter was skipped.
    EXPECT_EQ(scene.Pixel(32, 32)[1], 255);

    // From here on temporaries can be taken, and the same scene runs its filter.
    RenderTexturePool::InitializeModule();
    g_FilterCalls = 0;
    scene.Render();
    EXPECT_EQ(g_FilterCalls, 1);
    EXPECT_NE(g_FilterSource, nullptr) << "the camera's image comes in a pool texture";
    EXPECT_EQ(g_FilterDestination, nullptr) << "the last filter writes the screen";
    EXPECT_EQ(scene.Pixel(32, 32)[1], 255) << "the blit brought the image to the screen";
    // The effect is removed before the pool is closed and before the mapper goes, so no later
    // render can start the chain without them.
    RemoveImageEffect(camera, light, &RecordingFilter);
    RenderTexturePool::CleanupModule();
    SetManagerInTable(kScriptMapper, nullptr);
    DestroyObjectImmediately(mapper);
}

namespace
{
// Totals for one render. The test assigns a fresh record before each render, which clears all
// fields at once.
struct ChainRecord
{
    int calls = 0;
    // Filters whose (texture) target was marked for discarding before they ran.
    int refreshedTargets = 0;
    int textureTargets = 0;
    // The last filter's target shared its source's depth surface while the filter ran.
    bool sharedDepth = false;
};
ChainRecord g_Chain;

// Inspects its target before blitting, because drawing into the target is what would use up the
// pending discard. With a null target, the screen, only the call is counted.
void ChainFilter(Behaviour*, void* source, void* destination)
{
    ++g_Chain.calls;
    RenderTexture* from = static_cast<RenderTexture*>(static_cast<Object*>(source));
    RenderTexture* to = static_cast<RenderTexture*>(static_cast<Object*>(destination));
    if (to != nullptr)
    {
        ++g_Chain.textureTargets;
        RenderSurfaceHandle color, depth, sourceColor, sourceDepth;
        GetRenderTextureSurfaces(to, color, depth);
        const auto* surface = static_cast<const RenderSurfaceGLES30*>(color.object);
        // Bit 0 of the mask stands for the colour surface, the one asked for here.
        if (surface != nullptr && (surface->pendingDiscard & 1u) != 0)
            ++g_Chain.refreshedTargets;
        GetRenderTextureSurfaces(from, sourceColor, sourceDepth);
        // The validity test comes first, since two absent depth surfaces would otherwise compare
        // as equal and count as shared. The value is overwritten by each filter with a texture
        // target.
        g_Chain.sharedDepth = depth.IsValid() && depth == sourceDepth;
    }
    ImageFilters::Blit(from, to);
}
} // namespace

// Every temporary a chain takes goes back to the pool by the end of the camera, whatever the
// number of filters; each filter's target is marked for discarding before it runs.
TEST_F(RenderTablesTest, FilterChainsReturnEveryTemporaryAndRefreshEachTarget)
{
    Scene& scene = *m_Scene;
    Material* material = scene.MakeMaterial(scene.LoadShader("Unlit-Color.shader"), ColorRGBAf(0, 1, 0, 1));
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -2), kRenderPathForward);
    scene.AddMesh("Quad", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(4, 4, 1), material);
    std::vector<Behaviour*> owners;
    for (int i = 0; i < 4; ++i)
        owners.push_back(dynamic_cast<Behaviour*>(scene.AddLight("Filter", kLightPoint, Vector3f(0, 0, -5),
                                                                 Vector3f(0, 0, 0), ColorRGBAf(0, 0, 0, 1), 0.0f, 1.0f)));
    ScriptMapper* mapper = dynamic_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
    mapper->AddShader(scene.LoadShader("Internal-BlitCopy.shader"), "Hidden/BlitCopy");
    SetManagerInTable(kScriptMapper, mapper);
    RenderTexturePool::InitializeModule();
    RenderTexturePool& pool = GetRenderTexturePool();
    // Filters pile up: each round adds one more owner, so the chain grows from one filter to four.
    // Each length runs for four frames, since a leaked temporary or a wrongly reused one may only
    // show after the first.
    for (int count = 1; count <= 4; ++count)
    {
        SCOPED_TRACE(count);
        AddImageEffect(camera, owners[static_cast<size_t>(count - 1)], &ChainFilter, false, false);
        for (int frame = 0; frame < 4; ++frame)
        {
            g_Chain = ChainRecord();
            scene.Render();
            EXPECT_EQ(g_Chain.calls, count);
            // Counts the textures still taken from the pool. Any value above 0 after a render
            // means that the chain kept a temporary.
            EXPECT_EQ(pool.GetTakenCount(), 0u) << "frame " << frame;
            // The last filter writes the screen; the others write pool textures.
            EXPECT_EQ(g_Chain.textureTargets, count - 1);
            EXPECT_EQ(g_Chain.refreshedTargets, count - 1);
        }
        EXPECT_EQ(scene.Pixel(32, 32)[1], 255);
    }
    // The next part needs a chain of exactly one filter, so all four are taken off first.
    for (Behaviour* owner : owners)
        RemoveImageEffect(camera, owner, &ChainFilter);

    // Into a target texture of the camera's size the chain's last filter writes with the
    // scene's depth; outside the filter the texture answers its own.
    auto* target = dynamic_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(target, nullptr);
    // The same size as the camera's image. The depth surface can only be shared when both match.
    target->SetWidth(64);
    target->SetHeight(64);
    camera->SetTargetTextureID(target->GetInstanceID());
    AddImageEffect(camera, owners[0], &ChainFilter, false, false);
    g_Chain = ChainRecord();
    camera->StandaloneRender(0, 0, std::string());
    EXPECT_EQ(g_Chain.calls, 1);
    // With a texture target the single filter is also the last one, so this is the value it
    // recorded itself.
    EXPECT_TRUE(g_Chain.sharedDepth);
    RenderSurfaceHandle color, depth;
    GetRenderTextureSurfaces(target, color, depth);
    // The sharing lasts only while the filter runs; afterwards the texture must answer with its
    // own depth again, or later users would draw against a surface that has gone back to the pool.
    EXPECT_EQ(depth, target->GetDepthSurfaceHandle());
    EXPECT_EQ(pool.GetTakenCount(), 0u);
    RemoveImageEffect(camera, owners[0], &ChainFilter);
    // The camera drops the texture's identifier before the texture is destroyed.
    camera->SetTargetTextureID(0);
    DestroyObjectImmediately(target);

    RenderTexturePool::CleanupModule();
    SetManagerInTable(kScriptMapper, nullptr);
    DestroyObjectImmediately(mapper);
}

// The hidden materials the engine keeps for its own draws are made once; when the shader they
// were made with goes (a new scene, a reload) they must take the one the mapper has now, not
// fall back to the default shader.
TEST_F(RenderTablesTest, KeptHiddenMaterialsFollowTheShaderTheMapperHasNow)
{
    // One hidden material: the shader file, the name the mapper knows it by, and the function that
    // returns the kept material.
    struct Case
    {
        const char* file;
        const char* name;
        Material* (*get)();
    };
    const Case cases[] = {
        {"Internal-BlitCopy.shader", "Hidden/BlitCopy", [] { return ImageFilters::GetBlitMaterial(); }},
        {"Internal-Flare.shader", "Hidden/Internal-Flare", [] { return GetFlareManager().GetMaterial(); }},
        {"Internal-Halo.shader", "Hidden/Internal-Halo", [] { return GetHaloMaterial(); }},
    };
    for (const Case& c : cases)
    {
        Shader* previous = nullptr;
        // The first round may create the material. The second finds it already made and its old
        // shader gone, which is the case being tested.
        for (int round = 0; round < 2; ++round)
        {
            Shader* shader = m_Scene->LoadShader(c.file);
            ScriptMapper* mapper =
                dynamic_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
            mapper->AddShader(shader, c.name);
            SetManagerInTable(kScriptMapper, mapper);
            // The old shader goes only after the new mapper is in place, so the material is asked
            // for with a dead shader behind it and a live one under the same name.
            if (previous != nullptr)
                DestroyObjectImmediately(previous);
            Material* material = c.get();
            ASSERT_NE(material, nullptr) << c.name;
            EXPECT_EQ(material->GetShader(), shader) << c.name << ", round " << round;
            SetManagerInTable(kScriptMapper, nullptr);
            DestroyObjectImmediately(mapper);
            previous = shader;
        }
    }
}

namespace
{
// Renders its camera again from inside the camera's own render, as a script's
// OnPostRender calling Camera.Render would.
class ReenteringRenderable : public CameraRenderable
{
public:
    // Keeps a reference, so the camera must outlive this object.
    explicit ReenteringRenderable(Camera& camera) : m_Camera(camera) {}
    // Runs inside the render of the same camera. Only the refusal of the inner render ends this;
    // without it each render would start another one without end.
    void RenderRenderable(const CullResults&) override { m_Camera.StandaloneRender(8, 0, std::string()); }

private:
    Camera& m_Camera;
};
}

TEST_F(RenderTablesTest, RenderingACameraFromItsOwnRenderWarnsAndDrawsNothingMore)
{
    Scene& scene = *m_Scene;
    Material* material = scene.MakeMaterial(scene.LoadShader("Diffuse.shader"), ColorRGBAf(1, 1, 1, 1));
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -2), kRenderPathForward);
    scene.AddMesh("Quad", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(4, 4, 1), material);
    ReenteringRenderable renderable(*camera);
    // The manager is given a pointer to an object on the stack, so it has to be removed again
    // before the test returns.
    GetRenderManager().AddCameraRenderable(&renderable, 2000);
    g_Console.clear();
    scene.Render();
    GetRenderManager().RemoveCameraRenderable(&renderable);
    EXPECT_NE(g_Console.find("Attempting to render from a camera that is currently rendering. Create a copy of the "
                             "camera (Camear.CopyFrom) if you wish to do this."),
              std::string::npos)
        << g_Console;
    // The refused inner render must not leave the camera marked as rendering, or all later renders
    // would be refused as well.
    EXPECT_FALSE(camera->IsRenderingNow());
}

TEST_F(RenderTablesTest, PerCameraShaderGlobals)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(1, 2, -3), kRenderPathForward);
    camera->SetNear(0.5f);
    camera->SetFar(100.0f);
    // The full set-up publishes the globals read below without drawing anything.
    camera->SetupRender(2);
    auto vector = [](const char* name) {
        int index = -1;
        EXPECT_TRUE(BuiltinShaderParams::Find(name, index)) << name;
        return GetGfxDevice().GetBuiltinParamValues().GetVectorParam(index);
    };
    const float* position = vector("_WorldSpaceCameraPos");
    EXPECT_FLOAT_EQ(position[0], 1.0f);
    EXPECT_FLOAT_EQ(position[2], -3.0f);
    EXPECT_FLOAT_EQ(position[3], 0.0f);
    const float* screen = vector("_ScreenParams");
    EXPECT_FLOAT_EQ(screen[0], 64.0f);
    // The third value is 1 plus one over the width, with the width being 64 here.
    EXPECT_FLOAT_EQ(screen[2], 1.0f + 1.0f / 64.0f);
    const float* z = vector("_ZBufferParams");
    // Far over near is 100 / 0.5 = 200, which gives 1 - 200 and 200. The fourth value is that
    // ratio over far again, 200 / 100 = 2.
    EXPECT_FLOAT_EQ(z[0], 1.0f - 200.0f);
    EXPECT_FLOAT_EQ(z[1], 200.0f);
    EXPECT_FLOAT_EQ(z[3], 2.0f);
    const float* projection = vector("_ProjectionParams");
    // The second value is the near distance and the fourth one over the far distance, 1 / 100.
    EXPECT_FLOAT_EQ(projection[1], 0.5f);
    EXPECT_FLOAT_EQ(projection[3], 0.01f);
    // Delta times are clamped to 0.005 .. 0.2 (no time manager here: 0 becomes 0.005).
    EXPECT_FLOAT_EQ(vector("movra_DeltaTime")[0], 0.005f);
    EXPECT_FLOAT_EQ(vector("movra_ColorSpaceGrey")[3], 0.5f);
}

TEST_F(RenderTablesTest, RenderSettingsStoredFormInFieldOrder)
{
    RenderSettings& settings = m_Scene->Settings();
    settings.SetDefaultValues();
    settings.SetUseFog(true);
    settings.SetFogMode(1);
    settings.SetLinearFogEnd(42.0f);
    settings.SetAmbientLight(ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f));
    // Receives the written bytes. The writer works through the sink, so the bytes are copied only
    // after Finish has been called.
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    settings.VirtualWrite(write);
    write.GetWriter().Finish();
    const std::vector<uint8_t> data(bytes.begin(), bytes.end());
    // fog 1 + 3 padding, fog colour 16, mode, density, start, end 4 each, ambient 16,
    // skybox 8, halo, flare strength, flare fade 4 each, halo texture 8, spot cookie 8.
    ASSERT_EQ(data.size(), 4u + 16 + 16 + 16 + 8 + 12 + 8 + 8);
    // The flag takes one byte, followed by three of padding so that the colour starts at offset 4.
    EXPECT_EQ(data[0], 1);
    int32_t mode = 0;
    // The flag with its padding takes 4 bytes and the colour 16, so the mode is at 20. Density and
    // start follow at 24 and 28, the end at 32, and the ambient colour at 36 with its green at 40.
    // Copying the bytes avoids reading through a wrongly typed pointer.
    std::memcpy(&mode, data.data() + 20, 4);
    EXPECT_EQ(mode, 1);
    float end = 0.0f;
    std::memcpy(&end, data.data() + 32, 4);
    EXPECT_FLOAT_EQ(end, 42.0f);
    float ambientGreen = 0.0f;
    std::memcpy(&ambientGreen, data.data() + 40, 4);
    EXPECT_FLOAT_EQ(ambientGreen, 0.2f);

    // The way back: the same bytes are read into a fresh object, so a reader and a writer that
    // disagree about order or padding would shift the values compared below.
    RenderSettings* copy = dynamic_cast<RenderSettings*>(ProduceObject(RenderSettings::kClassId, 0, 40, kCreateObjectDefault));
    MemoryStreamBytes input(data.begin(), data.end());
    MemoryCacheReader source(input);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, input.size());
    copy->VirtualRead(read);
    EXPECT_TRUE(copy->GetUseFog());
    EXPECT_FLOAT_EQ(copy->GetLinearFogEnd(), 42.0f);
    EXPECT_FLOAT_EQ(copy->GetAmbientLight().b, 0.3f);
    DestroyObjectImmediately(copy);
}

TEST_F(RenderTablesTest, DepthNormalsTextureIsRenderedWithItsShaderAndPublished)
{
    Scene& scene = *m_Scene;
    Material* material = scene.MakeMaterial(scene.LoadShader("Unlit-Color.shader"), ColorRGBAf(1, 1, 1, 1));
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -2), kRenderPathForward);
    scene.AddMesh("Quad", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(4, 4, 1), material);
    Shader* depthNormals = dynamic_cast<Shader*>(ProduceObject(Shader::kClassId, 0, 40, kCreateObjectDefault));
    depthNormals->SetScript("Shader \"Hidden/Camera-DepthNormalTexture\" { SubShader { Tags { \"RenderType\" = "
                            "\"Opaque\" } Pass { Color (0.25,0.5,0.75,1) } } }",
                            true);
    ScriptMapper* mapper = dynamic_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
    mapper->AddShader(depthNormals, "Hidden/Camera-DepthNormalTexture");
    SetManagerInTable(kScriptMapper, mapper);
    RenderTexturePool::InitializeModule();
    RenderTextureCapabilities& caps = GetRenderTextureCapabilities();
    // A copy, not a reference, taken before the depth format is reported as supported; it is
    // written back at the end.
    const RenderTextureCapabilities saved = caps;
    caps.formats[kRTFormatDepth] = true;
    const int softKeyword = ShaderKeywordMap::Create("SOFTPARTICLES_ON");
    // Soft particles are allowed by the quality level, so when the keyword stays off below, the
    // reason is the missing depth texture and not this setting.
    scene.Quality().GetCurrentForChange().softParticles = true;

    // Bit 1 asks for the depth-normals texture alone; bit 0, the plain depth texture, stays clear.
    camera->SetDepthTextureMode(2);
    scene.Render();
    FastPropertyName name("_CameraDepthNormalsTexture");
    // The texture is looked up among the global shader properties, where shaders would find it by
    // its name.
    const Prismel::TexEnv* env = Prismel::GetGlobalProperties().FindTexEnv(name.index);
    ASSERT_NE(env, nullptr) << "the depth-normals texture is published";
    EXPECT_NE(env->GetBoundTextureID(), 0u);
    // Only the depth texture (bit 0) switches soft particles on.
    EXPECT_FALSE(IsKeywordEnabled(GlobalShaderKeywords, softKeyword));
    // The camera's own image is untouched by the extra pass.
    EXPECT_EQ(scene.Pixel(32, 32)[0], 255);

    // The mode, the capabilities, the pool and the mapper are put back in turn, and the shader
    // goes last because the mapper refers to it.
    camera->SetDepthTextureMode(0);
    caps = saved;
    RenderTexturePool::CleanupModule();
    SetManagerInTable(kScriptMapper, nullptr);
    DestroyObjectImmediately(mapper);
    DestroyObjectImmediately(depthNormals);
}

TEST_F(RenderTablesTest, LODFadeKeywordOnlyBetweenLevels)
{
    // The keyword is on strictly between 0 and 0.999: 0.001 and 0.998 turn it on, while 0, 0.999
    // and 1 count as fully at one level. On and off rows are mixed so that a value left over from
    // the row before is noticed.
    const int keyword = ShaderKeywordMap::Create("ENABLE_LOD_FADE");
    const struct
    {
        float fade;
        bool on;
    } cases[] = {{0.0f, false}, {0.5f, true}, {0.999f, false}, {0.998f, true}, {1.0f, false}, {0.001f, true}};
    for (const auto& c : cases)
    {
        SetObjectScaleAndLODFade(c.fade, 0.5f);
        EXPECT_EQ(IsKeywordEnabled(GlobalShaderKeywords, keyword), c.on) << c.fade;
    }
    // The second argument, the object's scale, ends up in the fourth component of the instance
    // vector.
    EXPECT_FLOAT_EQ(GetGfxDevice().GetBuiltinParamValues().GetInstanceVectorParam()[3], 0.5f);
}

TEST_F(RenderTablesTest, RenderToCubemapRendersTheFacesOfTheMask)
{
    Scene& scene = *m_Scene;
    Material* material = scene.MakeMaterial(scene.LoadShader("Unlit-Color.shader"), ColorRGBAf(0, 1, 0, 1));
    Camera* camera = scene.AddCamera(Vector3f(0, 0, 0), kRenderPathForward);
    // A quad ahead along +z (face 4) facing the camera.
    scene.AddMesh("Quad", kPrimitiveQuad, Vector3f(0, 0, 2), Vector3f(8, 8, 1), material);
    // The faces are rendered through pool textures, so the pool has to be running first.
    RenderTexturePool::InitializeModule();
    Cubemap* cubemap = dynamic_cast<Cubemap*>(ProduceObject(Cubemap::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_TRUE(cubemap->InitTexture(16, 16, kTexFormatARGB32, 0, 6));
    g_Console.clear();
    // The starting colour, read before any face is rendered. It is also used for face 1, which
    // starts out with the same contents.
    const ColorRGBAf untouched = cubemap->GetPixel(0, 8, 8);
    EXPECT_TRUE(camera->RenderToCubemap(cubemap, 1 << 4));
    EXPECT_EQ(cubemap->GetPixel(4, 8, 8).g, 1.0f);
    EXPECT_EQ(cubemap->GetPixel(0, 8, 8), untouched) << "face 0 is not in the mask";
    // Face 0 looks along +x: the background ahead, the quad's near edge at one side.
    EXPECT_TRUE(camera->RenderToCubemap(cubemap, 1));
    EXPECT_EQ(cubemap->GetPixel(0, 8, 8).g, 0.0f);
    // The quad reaches from x = -4 to 4 at z = 2. A ray at the side of face 0 runs at about 45
    // degrees and meets that plane near x = 2, so it hits the quad, while the middle ray along +x
    // never does.
    EXPECT_EQ(cubemap->GetPixel(0, 0, 8).g, 1.0f);
    EXPECT_EQ(cubemap->GetPixel(1, 8, 8), untouched) << "face 1 is left as it was";
    // The camera keeps its own settings.
    EXPECT_FLOAT_EQ(camera->GetFov(), 60.0f);
    // Each face needs its own view and a square field of view. Both are undone, so the camera goes
    // back to following its transform.
    EXPECT_TRUE(camera->IsWorldToCameraImplicit());
    // Refusals.
    EXPECT_FALSE(camera->RenderToCubemap(nullptr, 63));
    EXPECT_NE(g_Console.find("Cubemap is null"), std::string::npos);
    Cubemap* alpha = dynamic_cast<Cubemap*>(ProduceObject(Cubemap::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_TRUE(alpha->InitTexture(16, 16, kTexFormatAlpha8, 0, 6));
    // The mask asks for all six faces, so the refusal is due to the format alone.
    EXPECT_FALSE(camera->RenderToCubemap(alpha, 63));
    EXPECT_NE(g_Console.find("Unsupported cubemap format - needs to be ARGB32 or RGB24"), std::string::npos);
    DestroyObjectImmediately(alpha);
    DestroyObjectImmediately(cubemap);
    RenderTexturePool::CleanupModule();
}

TEST_F(RenderTablesTest, StereoEyesSitHalfTheSeparationApart)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -2), kRenderPathForward);
    camera->SetStereoSeparation(0.5f);
    camera->SetStereoConvergence(10.0f);
    // The matrices of the camera without stereo, kept both as the base for the eye offsets and for
    // comparison after the stereo render.
    const Matrix4x4f view = camera->GetWorldToCameraMatrix();
    const Matrix4x4f projection = camera->GetProjectionMatrix();
    Matrix4x4f left, right, leftProjection, rightProjection;
    camera->GetStereoEyeMatrices(0, left, leftProjection);
    camera->GetStereoEyeMatrices(1, right, rightProjection);
    // Half of the separation of 0.5 to each side of the middle view.
    EXPECT_FLOAT_EQ(left.Get(0, 3) - view.Get(0, 3), -0.25f);
    EXPECT_FLOAT_EQ(right.Get(0, 3) - view.Get(0, 3), 0.25f);
    // The projections are skewed by equal amounts in opposite directions, so that both eyes meet
    // at the convergence distance.
    EXPECT_FLOAT_EQ(leftProjection.Get(0, 2), -rightProjection.Get(0, 2));
    EXPECT_GT(leftProjection.Get(0, 2), 0.0f);
    // Sets eye matrices on the camera while it renders. If they stayed, the camera would stop
    // following its transform and its own projection settings.
    camera->RenderStereo(2);
    // The camera's own matrices, still implicit, come back.
    EXPECT_TRUE(camera->IsWorldToCameraImplicit());
    EXPECT_TRUE(camera->IsProjectionImplicit());
    EXPECT_TRUE(CompareApproximately(camera->GetWorldToCameraMatrix(), view, 1e-6f));
    EXPECT_TRUE(CompareApproximately(camera->GetProjectionMatrix(), projection, 1e-6f));
}

// The sorting key carries the layer's value (its place relative to the default layer), not its
// unique ID: a layer above the default draws after it, one below before it, in the replacement
// loop whatever their depths.
TEST_F(RenderTablesTest, ReplacementLoopDrawsSortingLayersInTheirOrder)
{
    Scene& scene = *m_Scene;
    TagManager* tags = GetTagManagerPtr();
    TagManager* ownTags = nullptr;
    // Without a tag manager the test installs one of its own, and must then remove and destroy it
    // at the end. An existing one is only changed and restored.
    if (tags == nullptr)
    {
        ownTags = dynamic_cast<TagManager*>(ProduceObject(TagManager::kClassId, 0, 40, kCreateObjectDefault));
        ASSERT_NE(ownTags, nullptr);
        SetManagerInTable(kTagManager, ownTags);
        tags = ownTags;
    }
    const std::vector<SortingLayerEntry> savedLayers = tags->GetSortingLayers();
    const int savedDefault = tags->GetDefaultSortingLayerIndex();
    // Unique IDs whose low halves, read as signed values, would order the layers the other way.
    const uint32_t kBack = 5u, kFront = 0x8001u;
    // A reference to the live list, so both the edits here and the restoring assignment at the end
    // act on the manager itself.
    std::vector<SortingLayerEntry>& layers = tags->GetSortingLayers();
    layers.clear();
    // The place in the list gives the order. With the default at index 1 the three layers get the
    // values -1, 0 and 1.
    for (const auto& [name, id] : {std::pair("Back", kBack), std::pair("Default", 0u), std::pair("Front", kFront)})
    {
        SortingLayerEntry entry;
        entry.name = name;
        entry.uniqueID = id;
        entry.userID = id;
        layers.push_back(entry);
    }
    tags->SetDefaultSortingLayerIndex(1);

    Shader* unlit = scene.LoadShader("Unlit-Color.shader");
    // The depth test always passes, so the pixel shows whichever quad was drawn last, and the
    // colour comes from each material. That turns the draw order into something one pixel can
    // tell.
    Shader* replacement = scene.MakeShader("Shader \"Test/Layered\" { Properties { _Color (\"c\", Color) = (1,1,1,1) }"
                                           " SubShader { Pass { ZTest Always Cull Off Color [_Color] } } }");
    ASSERT_NE(replacement, nullptr);
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -5), kRenderPathForward);
    camera->SetEnabled(false);
    // The front layer's quad is the farthest, the back layer's the nearest.
    MeshRenderer* front = scene.AddMesh("Front", kPrimitiveQuad, Vector3f(0, 0, 2), Vector3f(8, 8, 1),
                                        scene.MakeMaterial(unlit, ColorRGBAf(1, 0, 0, 1)));
    scene.AddMesh("Middle", kPrimitiveQuad, Vector3f(0, 0, 1), Vector3f(8, 8, 1),
                  scene.MakeMaterial(unlit, ColorRGBAf(0, 1, 0, 1)));
    MeshRenderer* back = scene.AddMesh("Back", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(8, 8, 1),
                                       scene.MakeMaterial(unlit, ColorRGBAf(0, 0, 1, 1)));
    // The identifier is given, but the renderer stores the layer's place. The low half of 0x8001
    // as a signed value is -32767, which would wrongly put the front layer first.
    front->SetSortingLayerID(kFront);
    back->SetSortingLayerID(kBack);
    EXPECT_EQ(front->GetSortingLayer(), 1);
    EXPECT_EQ(back->GetSortingLayer(), -1);
    EXPECT_EQ(front->GetSortingData() & 0xFFFFu, 1u);
    back->SetSortingOrder(-3);
    // An order of -3 is 0xFFFD in 16 bits and a layer value of -1 is 0xFFFF.
    EXPECT_EQ(back->GetSortingData(), 0xFFFDFFFFu) << "order in the high half, layer value in the low half";

    // A script's render draws into the current viewport.
    GetGfxDevice().SetViewport(0, 0, 64, 64);
    camera->StandaloneRender(0, replacement->GetInstanceID(), std::string());
    const std::vector<uint8_t> pixel = scene.Pixel(32, 32);
    EXPECT_EQ(pixel[0], 255) << "the layer above the default draws last";
    EXPECT_EQ(pixel[2], 0);

    // Without the front layer's quad the default layer draws after the one below it.
    front->SetEnabled(false);
    camera->StandaloneRender(0, replacement->GetInstanceID(), std::string());
    // Green is the middle quad on the default layer. The back quad is nearer but drew before it.
    EXPECT_EQ(scene.Pixel(32, 32)[1], 255);

    // Assigns through the reference and so puts the saved layers back into the manager, before the
    // manager is possibly destroyed.
    layers = savedLayers;
    tags->SetDefaultSortingLayerIndex(savedDefault);
    if (ownTags != nullptr)
    {
        SetManagerInTable(kTagManager, nullptr);
        DestroyObjectImmediately(ownTags);
    }
}

namespace render_tables_test
{
// -1 means that the filter has not run, 0 that it ran without a source texture, and anything else
// is the source's sample count.
int g_FilterSamples = -1;
void RecordSourceSamples(Behaviour*, void* source, void*)
{
    g_FilterSamples = source != nullptr ? static_cast<RenderTexture*>(source)->GetAntiAliasing() : 0;
}

int g_RenderFunctionCalls = 0;
Camera* g_RenderFunctionCamera = nullptr;
// Stands in for the queue drawing and draws nothing. The camera is recorded only if the context
// belongs to that same camera, so one pointer check covers both arguments.
void CountingRenderFunction(Camera& camera, RenderLoopContext& context, CullResults&)
{
    ++g_RenderFunctionCalls;
    g_RenderFunctionCamera = context.camera == &camera ? &camera : nullptr;
}
} // namespace render_tables_test

// The image filter chain renders at the camera target's sample count.
TEST_F(RenderTablesTest, FilterChainTakesTheTargetTexturesSampleCount)
{
    Scene& scene = *m_Scene;
    // A device without multisampled textures could not give the chain 4 samples, so the test would
    // say nothing.
    ASSERT_TRUE(GetDeviceCapabilities().hasMultisampleRenderTextures) << "Mesa's OpenGL ES 3 multisamples";
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -5), kRenderPathForward);
    scene.AddMesh("Quad", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(4, 4, 1),
                  scene.MakeMaterial(scene.LoadShader("Unlit-Color.shader"), ColorRGBAf(0, 1, 0, 1)));
    auto* target = dynamic_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(target, nullptr);
    target->SetWidth(32);
    target->SetHeight(32);
    target->SetAntiAliasing(4);
    camera->SetTargetTextureID(target->GetInstanceID());
    // The camera itself serves as the owner, since a camera is a component too.
    Behaviour* owner = camera;
    AddImageEffect(camera, owner, &render_tables_test::RecordSourceSamples, false, false);
    RenderTexturePool::InitializeModule();
    render_tables_test::g_FilterSamples = -1;
    // The filter only looks at its source and writes nothing, so no pixels are checked here.
    camera->StandaloneRender(0, 0, std::string());
    EXPECT_EQ(render_tables_test::g_FilterSamples, 4) << g_Console;
    RemoveImageEffect(camera, owner, &render_tables_test::RecordSourceSamples);
    RenderTexturePool::CleanupModule();
    camera->SetTargetTextureID(0);
    DestroyObjectImmediately(target);
}

// A render function replaces the queues; the shaders queued for the error fallback give up
// their parsed form once the camera has rendered.
TEST_F(RenderTablesTest, DoRenderRunsTheRenderFunctionAndReleasesQueuedShaders)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -2), kRenderPathForward);
    scene.AddMesh("Quad", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(4, 4, 1),
                  scene.MakeMaterial(scene.LoadShader("Unlit-Color.shader"), ColorRGBAf(0, 1, 0, 1)));
    Shader* failing = scene.MakeShader("Shader \"Test/Failing\" { SubShader { Pass { Color (1,0,0,1) } } }");
    ASSERT_NE(failing, nullptr);
    // The shader has to start with a parsed form of its own, otherwise the comparison after the
    // render would pass without anything being released.
    ASSERT_NE(failing->GetRuntimeShader(), Shader::GetSharedDefaultRuntimeShader());
    Shader::QueueErrorFallback(failing);
    ASSERT_EQ(Shader::GetQueuedErrorFallbackCount(), 1u);

    CullResults results;
    RenderManager::UpdateAllRenderers();
    camera->CullForRendering(results);
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(0, 0, 64, 64);
    // Black leaves green at 0, so any draw of the green quad is visible in the pixel.
    const float black[4] = {0, 0, 0, 1};
    device.Clear(7, black, 1.0f, 0);
    render_tables_test::g_RenderFunctionCalls = 0;
    // Prepares the matrices and the other camera state that DoRender draws with; both renders
    // below use it.
    camera->SetupRender(2);
    camera->DoRender(results, &render_tables_test::CountingRenderFunction, 0);
    EXPECT_EQ(render_tables_test::g_RenderFunctionCalls, 1);
    EXPECT_EQ(render_tables_test::g_RenderFunctionCamera, camera);
    EXPECT_EQ(scene.Pixel(32, 32)[1], 0) << "the queues were not drawn";
    EXPECT_EQ(Shader::GetQueuedErrorFallbackCount(), 0u);
    // Once released, the shader answers with the shared default form.
    EXPECT_EQ(failing->GetRuntimeShader(), Shader::GetSharedDefaultRuntimeShader());

    // The cull results are still valid and are used a second time; only the function is left out.
    camera->DoRender(results, nullptr, 0);
    EXPECT_EQ(scene.Pixel(32, 32)[1], 255) << "without a function the queues draw";
}

// A clear of part of the target draws the clear shader's pass for the flags over the viewport
// alone; a shader without its eight passes clears nothing.
TEST_F(RenderTablesTest, PartialViewportClearsDrawTheClearShader)
{
    Scene& scene = *m_Scene;
    Shader* clear = scene.LoadShader("Internal-Clear.shader");
    ASSERT_NE(clear, nullptr);
    GfxDevice& device = GetGfxDevice();
    DeviceCapabilities& caps = GetDeviceCapabilities();
    const bool partial = caps.partialViewportClear;
    // Reports that the device cannot clear part of a target, which forces the smaller clear below
    // to go through the shader.
    caps.partialViewportClear = false;
    const float black[4] = {0, 0, 0, 1};
    const float red[4] = {1, 0, 0, 1};
    struct Case
    {
        Shader* shader;
        uint32_t flags;
        int left;
    };
    Shader* onePass = scene.MakeShader("Shader \"Test/OnePassClear\" { SubShader { Pass { Color (1,1,1,1) } } }");
    // Colour with depth turns the left half red. Depth alone runs a pass that must leave the
    // colour black. The shader with a single pass has none for these flags, so its half stays
    // black as well.
    const Case cases[] = {
        {clear, kClearColor | kClearDepth, 255},
        {clear, kClearDepth, 0},
        {onePass, kClearColor, 0},
    };
    for (const Case& c : cases)
    {
        Shader::InstallClearShader(c.shader);
        device.BeginFrame();
        RenderTexture::SetActive(nullptr);
        device.SetViewport(0, 0, 64, 64);
        // This clear covers the whole target and so goes to the device, whatever shader is
        // installed. Each row therefore starts from black.
        ClearRenderTarget(kClearColor | kClearDepth, black, 1.0f, 0);
        // Narrowed to the left half, columns 0 to 31. Pixel 16 lies inside it and pixel 48
        // outside.
        device.SetViewport(0, 0, 32, 64);
        ClearRenderTarget(c.flags, red, 1.0f, 0);
        device.SetViewport(0, 0, 64, 64);
        device.EndFrame();
        EXPECT_EQ(scene.Pixel(16, 32)[0], c.left) << c.shader->GetName() << " flags " << c.flags;
        EXPECT_EQ(scene.Pixel(48, 32)[0], 0) << "outside the viewport";
    }
    // The cases' shaders must not stay installed after the test.
    Shader::InstallClearShader(nullptr);
    caps.partialViewportClear = partial;
}

namespace render_tables_test
{
// Keeps the viewport it is given and answers a 64 x 64 target.
class ViewportRecordingDevice : public RecordingGfxDevice
{
public:
    void SetViewport(int x, int y, int width, int height) override
    {
        viewport[0] = x;
        viewport[1] = y;
        viewport[2] = width;
        viewport[3] = height;
    }
    // Copies four integers, so the array passed in must have room for all of them.
    void GetViewport(int* out) const override { std::memcpy(out, viewport, sizeof viewport); }
    // The width and height of the target are what a viewport is compared with to tell whether it
    // covers everything.
    int GetCurrentTargetWidth() const override { return 64; }
    int GetCurrentTargetHeight() const override { return 64; }
    int viewport[4] = {};
};

int g_ClearPasses = 0;
// Takes the place of applying a clear shader pass. Returning true reports the pass as ready, so
// the quad is drawn after it.
bool CountClearPass(int)
{
    ++g_ClearPasses;
    return true;
}
} // namespace render_tables_test

// A camera clears through the render-target clear: a device clear when its viewport covers the
// target or the device clears partial viewports, else the clear quad over the viewport alone;
// either way the time lands in the device's frame statistics.
TEST_F(RenderTablesTest, CameraClearUsesTheDeviceClearOnlyWhereTheDeviceCanClearTheViewport)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -5), kRenderPathForward);
    camera->SetClearFlags(kClearSolidColor);
    DeviceCapabilities& caps = GetDeviceCapabilities();
    const bool partial = caps.partialViewportClear;
    // The real device is kept because the recording one lives on the stack; it is put back before
    // the test returns.
    GfxDevice* real = CurrentGfxDevice();
    render_tables_test::ViewportRecordingDevice device;
    SetGfxDevice(&device);
    SetClearShaderPassFunction(&render_tables_test::CountClearPass);
    struct Case
    {
        int width;
        bool partialClear;
        int deviceClears;
        int quads;
    };
    // Width 64 covers the target and needs no quad. Width 32 needs one when the device cannot
    // clear a part, and none when it can.
    const Case cases[] = {
        {64, false, 1, 0},
        {32, false, 0, 1},
        {32, true, 1, 0},
    };
    for (const Case& c : cases)
    {
        caps.partialViewportClear = c.partialClear;
        device.calls.clear();
        render_tables_test::g_ClearPasses = 0;
        device.SetViewport(0, 0, c.width, 64);
        // Read right before the clear, since the ticks only ever add up over the frame.
        const int64_t before = device.GetCurrentStats().GetCameraStepTicks();
        camera->Clear(false);
        EXPECT_EQ(device.CountCalls("Clear "), c.deviceClears) << "width " << c.width << " partial " << c.partialClear;
        EXPECT_EQ(device.CountCalls("ImmediateEnd"), c.quads) << "width " << c.width << " partial " << c.partialClear;
        // A drawn quad and an applied pass go together, so the two counts match in every row.
        EXPECT_EQ(render_tables_test::g_ClearPasses, c.quads);
        EXPECT_GT(device.GetCurrentStats().GetCameraStepTicks(), before) << "the clear's time is counted";
    }
    SetClearShaderPassFunction(nullptr);
    SetGfxDevice(real);
    caps.partialViewportClear = partial;
}

namespace render_tables_test
{
// The set-up hands over its rectangle through a plain function, so the rectangles are collected
// here. Their number shows how often it was called.
std::vector<RectInt32> g_DisplayViewports;
void RecordDisplayViewport(const RectInt32& viewport) { g_DisplayViewports.push_back(viewport); }
} // namespace render_tables_test

// The full set-up hands the screen the camera's pixel rectangle as its render area; a set-up of
// matrices only does not.
TEST_F(RenderTablesTest, FullSetupAppliesTheDisplayViewport)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -5), kRenderPathForward);
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.25f, 0.5f, 0.5f));
    SetDisplayViewportFunction(&render_tables_test::RecordDisplayViewport);
    render_tables_test::g_DisplayViewports.clear();
    camera->SetupRender(0);
    // Mode 0 sets matrices only and must leave the screen's render area alone.
    EXPECT_TRUE(render_tables_test::g_DisplayViewports.empty());
    camera->SetupRender(2);
    ASSERT_EQ(render_tables_test::g_DisplayViewports.size(), 1u);
    const RectInt32 area = render_tables_test::g_DisplayViewports[0];
    // The normalized rectangle times the 64 pixel screen: 0.5 gives 32, and 0.25 gives 16.
    EXPECT_EQ(area.x, 32);
    EXPECT_EQ(area.y, 16);
    EXPECT_EQ(area.width, 32);
    EXPECT_EQ(area.height, 32);
    SetDisplayViewportFunction(nullptr);
}

// A camera rendering straight into its own target texture keeps to its viewport's share of it.
TEST_F(RenderTablesTest, ACameraDrawsIntoItsViewportOfItsTargetTexture)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -5), kRenderPathForward);
    scene.AddMesh("Quad", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(40, 40, 1),
                  scene.MakeMaterial(scene.LoadShader("Unlit-Color.shader"), ColorRGBAf(0, 1, 0, 1)));
    auto* target = dynamic_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(target, nullptr);
    target->SetWidth(32);
    target->SetHeight(32);
    target->OnAfterLoad(4);
    ASSERT_TRUE(target->Create());
    GfxDevice& device = GetGfxDevice();
    // The whole texture is filled with blue first, so pixels the camera does not touch have a
    // known colour.
    RenderTexture::SetActive(target);
    device.SetViewport(0, 0, 32, 32);
    const float blue[4] = {0, 0, 1, 1};
    device.Clear(7, blue, 1.0f, 0);
    RenderTexture::SetActive(nullptr);

    camera->SetTargetTextureID(target->GetInstanceID());
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    camera->SetCurrentTargetTexture(target);
    // The right half of a 32 pixel wide texture: 16 columns starting at 16.
    EXPECT_EQ(camera->GetCurrentTargetRect(), Rectf(16.0f, 0.0f, 16.0f, 32.0f));
    RenderManager::UpdateAllRenderers();
    device.BeginFrame();
    // Renders the cameras that have a target texture. The renderers were updated just before, as
    // the cull inside relies on them.
    GetRenderManager().RenderOffscreenCameras();
    device.EndFrame();

    // Made active again for the two reads, and released before the texture is destroyed.
    RenderTexture::SetActive(target);
    const std::vector<uint8_t> left = scene.Pixel(4, 16);
    // Column 28 lies within 16 to 31 and shows the quad, which is large enough to fill the view.
    // Column 4 keeps the blue fill, so the camera's own clear stayed inside its viewport too.
    const std::vector<uint8_t> right = scene.Pixel(28, 16);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(left[1], 0) << "outside the viewport";
    EXPECT_EQ(left[2], 255) << "outside the viewport";
    EXPECT_EQ(right[1], 255) << "inside the viewport";
    camera->SetTargetTextureID(0);
    DestroyObjectImmediately(target);
}

// A grab pass sizes its texture from the camera's pixel rectangle, each side rounded on its
// own: a rectangle from x 0.4 of width 50.2 gives 50 columns (its rounded edges would give 51).
TEST_F(RenderTablesTest, GrabPassTexturesTakeTheCamerasRoundedWidthAndHeight)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -2), kRenderPathForward);
    // Divided by the 64 pixel screen, so the pixel rectangle is exactly 0.4, 0.4, 50.2 and 30.2.
    // The edges would round to 0 and 51, the width alone to 50; likewise 31 against 30 for the
    // height.
    camera->SetNormalizedViewportRect(Rectf(0.4f / 64.0f, 0.4f / 64.0f, 50.2f / 64.0f, 30.2f / 64.0f));
    Camera* saved = GetRenderManager().GetCurrentCamera();
    // The hook takes no camera argument and asks the manager for the current one, so the camera is
    // made current just for the call and the earlier one is put back before the result is checked.
    GetRenderManager().SetCurrentCamera(camera);
    Prismel::GrabPassCamera grab;
    ASSERT_TRUE(Prismel::GetGrabPassHooks().getCurrentCamera);
    const bool found = Prismel::GetGrabPassHooks().getCurrentCamera(grab);
    GetRenderManager().SetCurrentCamera(saved);
    ASSERT_TRUE(found);
    EXPECT_EQ(grab.width, 50);
    EXPECT_EQ(grab.height, 30);
}
