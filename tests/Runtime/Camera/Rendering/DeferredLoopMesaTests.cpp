// Deferred lighting against forward rendering: the same small scene through both paths on
// Mesa's OpenGL ES 3.0, read back and compared with the golden-image tolerance (lights drawn as
// volume meshes or screen quads, with and without shadows); objects without a deferred pass
// drawn by the forward loop afterwards; the light-layer stencil values; the light-volume meshes.
// The OpenGL ES 2.0 device's deferred frames against the ES 3.0 ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/Rendering/LightVolumeMeshes.h"
#include "Runtime/Camera/Rendering/RenderLoop.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Camera/Rendering/ShadowMaps.h"
#include "Runtime/Camera/Rendering/ShadowSetup.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/RenderTexturePool.h"
#include "Runtime/Textures/Objects/TexturePlayerHooks.h"
#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Objects/Cubemap.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"

using rendering_test::Scene;

namespace
{
std::vector<uint8_t> ReadWholeFrame(Scene& scene)
{
    std::vector<uint8_t> frame;
    frame.reserve(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const std::vector<uint8_t> p = scene.Pixel(x, y);
            frame.insert(frame.end(), p.begin(), p.end());
        }
    return frame;
}

// The golden-image rule: at most 0.5 % of the colour values differ by more than 8, and no
// 16 x 16 tile's mean by more than 12.
std::string CompareWithTolerance(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int far = 0, total = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (i % 4 == 3)
            continue;
        ++total;
        if (std::abs(int(a[i]) - int(b[i])) > 8)
            ++far;
    }
    std::string problems;
    if (far * 200 > total)
        problems += std::to_string(far) + " of " + std::to_string(total) + " values differ by more than 8; ";
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx)
            for (int c = 0; c < 3; ++c)
            {
                double sa = 0, sb = 0;
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x)
                    {
                        const size_t i = (static_cast<size_t>(ty * 16 + y) * 64 + tx * 16 + x) * 4 + c;
                        sa += a[i];
                        sb += b[i];
                    }
                if (std::fabs(sa - sb) / 256.0 > 12.0)
                    problems += "tile " + std::to_string(tx) + "," + std::to_string(ty) + " channel " +
                                std::to_string(c) + "; ";
            }
    return problems;
}

long Brightness(const std::vector<uint8_t>& frame)
{
    long sum = 0;
    for (size_t i = 0; i < frame.size(); ++i)
        if (i % 4 != 3)
            sum += frame[i];
    return sum;
}

class DeferredLoopMesaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Scene = std::make_unique<Scene>(m_Version);
        ASSERT_TRUE(m_Scene->Started()) << "OpenGL ES " << m_Version << " on Mesa: " << m_Scene->Error();
        // The camera target, normals, light buffer and depth copy are pool temporaries.
        ApplyDeviceTextureCapabilities();
        RenderTexturePool::InitializeModule();
        m_Saved = GetDeviceCapabilities().hasDeferredLighting;
        ComputeDeferredLightingCapability();
        ASSERT_TRUE(GetDeviceCapabilities().hasDeferredLighting)
            << "the OpenGL ES " << m_Version << " device on Mesa does not offer deferred lighting";
        m_Mapper = dynamic_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
        m_Mapper->AddShader(m_Scene->LoadShader("Internal-PrePassLighting.shader"), "Hidden/Internal-PrePassLighting");
        m_Mapper->AddShader(m_Scene->LoadShader("Internal-PrePassCollectShadows.shader"),
                            "Hidden/Internal-PrePassCollectShadows");
        SetManagerInTable(kScriptMapper, m_Mapper);
        m_Diffuse = m_Scene->LoadShader("Diffuse.shader");
        PlaceLightVolumes();
    }
    void TearDown() override
    {
        RemoveLightVolumes();
        SetManagerInTable(kScriptMapper, nullptr);
        if (m_Mapper != nullptr)
            DestroyObjectImmediately(m_Mapper);
        RenderTexturePool::CleanupModule();
        m_Scene.reset();
        GetDeviceCapabilities().hasDeferredLighting = m_Saved;
    }

    // Renders the scene once forward and once deferred; answers both frames.
    void RenderBothPaths(Camera& camera, std::vector<uint8_t>& forward, std::vector<uint8_t>& deferred)
    {
        camera.SetRenderingPathSetting(kRenderPathForward);
        m_Scene->Render();
        forward = ReadWholeFrame(*m_Scene);
        camera.SetRenderingPathSetting(kRenderPathDeferred);
        const int before = GetRenderLoopContext(camera).stats.deferredRenders;
        m_Scene->Render();
        deferred = ReadWholeFrame(*m_Scene);
        EXPECT_EQ(GetRenderLoopContext(camera).stats.deferredRenders, before + 1) << "the deferred loop did not run";
    }

    // The three light-volume meshes, with their geometry, where the built-in table lists them.
    void PlaceLightVolumes()
    {
        // The built-in table names its objects through the persistent manager's file paths.
        if (GetPersistentManagerIfExists() == nullptr)
        {
            CreatePersistentManager();
            m_MadePersistentManager = true;
        }
        BuiltinResourceTable& table = GetBuiltinResourceTable();
        if (table.GetEntries().empty())
            table.Populate();
        for (int type = kLightVolumeIcosphere; type <= kLightVolumePyramid; ++type)
        {
            const int32_t id = table.GetInstanceID(Mesh::kClassId, GetLightVolumeMeshName(type));
            ASSERT_NE(id, 0) << GetLightVolumeMeshName(type);
            Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, id, 40, kCreateObjectDefault));
            ASSERT_NE(mesh, nullptr) << GetLightVolumeMeshName(type);
            ASSERT_TRUE(BuildLightVolumeMesh(type, *mesh));
            m_Volumes.push_back(mesh->GetInstanceID());
        }
    }
    void RemoveLightVolumes()
    {
        for (int32_t id : m_Volumes)
            if (Object* mesh = FindObjectByInstanceId(id))
                DestroyObjectImmediately(mesh);
        m_Volumes.clear();
        GetBuiltinResourceTable().Clear();
        if (m_MadePersistentManager)
            DestroyPersistentManager();
        m_MadePersistentManager = false;
    }

    int m_Version = 3;
    std::unique_ptr<Scene> m_Scene;
    std::vector<int32_t> m_Volumes;
    bool m_MadePersistentManager = false;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Diffuse = nullptr;
    bool m_Saved = false;
};

// A floor, a sphere and a cube lit by a directional, a point and a spot light (one of them
// leaving the cube's layer out), and by ambient light: both paths give the same picture. The
// point light's volume holds the camera, so it is drawn from inside (front faces culled, depth
// compare greater); the spot's lies between the clip planes and is marked first. Without the
// built-in volume meshes both fall back to screen quads and light the same.
TEST_F(DeferredLoopMesaTest, LitSceneMatchesTheForwardPath)
{
    Scene& scene = *m_Scene;
    scene.Quality().SetPixelLightCount(4);
    scene.Settings().SetAmbientLight(ColorRGBAf(0.15f, 0.12f, 0.1f, 1.0f));
    Camera* camera = scene.AddCamera(Vector3f(0, 2.0f, -6.0f), kRenderPathForward);
    GetTransformOf(camera->GetGameObject())->SetLocalEulerAngles(Vector3f(15, 0, 0));
    scene.AddMesh("Floor", kPrimitivePlane, Vector3f(0, -1, 0), Vector3f(1, 1, 1),
                  scene.MakeMaterial(m_Diffuse, ColorRGBAf(0.8f, 0.8f, 0.7f, 1)));
    scene.AddMesh("Ball", kPrimitiveSphere, Vector3f(-1.2f, 0, 0), Vector3f(1.5f, 1.5f, 1.5f),
                  scene.MakeMaterial(m_Diffuse, ColorRGBAf(0.9f, 0.4f, 0.3f, 1)));
    MeshRenderer* box = scene.AddMesh("Box", kPrimitiveCube, Vector3f(1.2f, -0.3f, 0.5f), Vector3f(1, 1.4f, 1),
                                      scene.MakeMaterial(m_Diffuse, ColorRGBAf(0.3f, 0.6f, 0.9f, 1)));
    box->GetGameObject()->SetLayer(5);
    scene.AddLight("Sun", kLightDirectional, Vector3f(0, 5, 0), Vector3f(50, 30, 0), ColorRGBAf(1.0f, 0.95f, 0.8f, 1),
                   0.6f, 10.0f);
    Light* point = scene.AddLight("Point", kLightPoint, Vector3f(0.3f, 0.6f, -1.2f), Vector3f(0, 0, 0),
                                  ColorRGBAf(1.0f, 0.5f, 0.2f, 1), 1.0f, 4.0f);
    point->SetCullingMask(~(1u << 5));
    scene.AddLight("Spot", kLightSpot, Vector3f(1.5f, 3.0f, -1.0f), Vector3f(70, 0, 0), ColorRGBAf(0.3f, 0.6f, 1.0f, 1),
                   1.2f, 8.0f);

    for (const bool volumes : {true, false})
    {
        SCOPED_TRACE(volumes ? "light volumes" : "screen quads");
        if (!volumes)
            RemoveLightVolumes();
        std::vector<uint8_t> forward, deferred;
        RenderBothPaths(*camera, forward, deferred);
        const RenderLoopStats& stats = GetRenderLoopContext(*camera).stats;
        EXPECT_EQ(stats.deferredLights, 3);
        EXPECT_EQ(stats.deferredLightVolumes, volumes ? 2 : 0);
        EXPECT_EQ(stats.deferredBasePasses, 3);
        EXPECT_EQ(stats.deferredFinalPasses, 3);
        EXPECT_EQ(stats.deferredLeftovers, 0);
        EXPECT_GT(Brightness(forward), 64L * 64 * 3 * 20) << "the forward picture is nearly black";
        EXPECT_EQ(CompareWithTolerance(forward, deferred), "");
    }
}

// Without lights the final pass reads a buffer that stands for no light: ambient only, as
// forward rendering gives it.
TEST_F(DeferredLoopMesaTest, WithoutLightsOnlyAmbientLightRemains)
{
    Scene& scene = *m_Scene;
    scene.Settings().SetAmbientLight(ColorRGBAf(0.5f, 0.4f, 0.3f, 1.0f));
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -4), kRenderPathForward);
    scene.AddMesh("Ball", kPrimitiveSphere, Vector3f(0, 0, 0), Vector3f(2, 2, 2),
                  scene.MakeMaterial(m_Diffuse, ColorRGBAf(1, 1, 1, 1)));
    std::vector<uint8_t> forward, deferred;
    RenderBothPaths(*camera, forward, deferred);
    const size_t centre = (32 * 64 + 32) * 4;
    EXPECT_NEAR(deferred[centre], 128, 6);
    EXPECT_NEAR(deferred[centre + 1], 102, 6);
    EXPECT_EQ(CompareWithTolerance(forward, deferred), "");
}

// A camera asking for HDR gets it where the device has an HDR render-texture format and the
// quality level does not multisample, or when it renders deferred, multisampled or not.
TEST_F(DeferredLoopMesaTest, HDRFollowsTheRequestTheQualityLevelAndThePath)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -4), kRenderPathForward);
    ASSERT_NE(GetGfxDevice().GetDefaultHDRRenderTextureFormat(), GetGfxDevice().GetDefaultRenderTextureFormat())
        << "the OpenGL ES 3.0 device on Mesa has no HDR render-texture format";
    struct Case
    {
        bool requested;
        int antiAliasing;
        int path;
        bool uses;
    };
    const Case cases[] = {
        {false, 0, kRenderPathForward, false}, {true, 0, kRenderPathForward, true},
        {true, 4, kRenderPathForward, false},  {true, 4, kRenderPathDeferred, true},
        {false, 0, kRenderPathDeferred, false},
    };
    QualitySetting& level = scene.Quality().GetCurrentForChange();
    for (const Case& c : cases)
    {
        camera->SetHDR(c.requested);
        level.antiAliasing = c.antiAliasing;
        camera->SetRenderingPathSetting(c.path);
        EXPECT_EQ(camera->UsesHDR(), c.uses) << c.requested << " " << c.antiAliasing << " " << c.path;
    }
    level.antiAliasing = 0;
}

// Under HDR the light buffer is a float texture of the device's HDR format that the lights add
// into, and the final pass is told so by its keyword; without HDR it is an 8-bit buffer of
// exp2(-light) and the keyword is off. Both give the same picture of a scene lit below 1.
TEST_F(DeferredLoopMesaTest, HDRCamerasLightIntoAnHDRBufferAndTellTheFinalPass)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -4), kRenderPathDeferred);
    scene.AddMesh("Ball", kPrimitiveSphere, Vector3f(0, 0, 0), Vector3f(2, 2, 2),
                  scene.MakeMaterial(m_Diffuse, ColorRGBAf(1, 1, 1, 1)));
    scene.AddLight("Sun", kLightDirectional, Vector3f(0, 0, -5), Vector3f(30, 20, 0), ColorRGBAf(1, 1, 1, 1), 0.6f,
                   10.0f);
    // The camera's image lands in the back buffer through the copy blit.
    m_Mapper->AddShader(scene.LoadShader("Internal-BlitCopy.shader"), "Hidden/BlitCopy");
    const int keyword = ShaderKeywordMap::Create("HDR_LIGHT_PREPASS_ON");
    std::vector<uint8_t> frames[2];
    for (const bool hdr : {true, false})
    {
        SCOPED_TRACE(hdr ? "HDR" : "LDR");
        camera->SetHDR(hdr);
        ASSERT_EQ(camera->UsesHDR(), hdr);
        scene.Render();
        const RenderLoopStats& stats = GetRenderLoopContext(*camera).stats;
        EXPECT_EQ(stats.deferredRenders, 1);
        EXPECT_EQ(stats.deferredLights, 1);
        EXPECT_EQ(stats.deferredLightBufferFormat,
                  hdr ? GetGfxDevice().GetDefaultHDRRenderTextureFormat() : int(kRTFormatARGB32));
        EXPECT_EQ(IsKeywordEnabled(GlobalShaderKeywords, keyword), hdr);
        frames[hdr ? 1 : 0] = ReadWholeFrame(scene);
    }
    EXPECT_GT(Brightness(frames[0]), 64L * 64 * 3 * 20) << "the picture is nearly black";
    EXPECT_EQ(CompareWithTolerance(frames[0], frames[1]), "");
}

namespace deferred_loop_test
{
// Keeps every sRGB-write switch, discarded surface and surface-flag change the loop makes.
class SRGBRecordingDevice : public RecordingGfxDevice
{
public:
    void SetSRGBWrite(bool enable) override { srgbWrites.push_back(enable); }
    // Surfaces of their own when asked for, so that each has an address to be told apart by;
    // whatever holds one must give it back before the device goes.
    bool fakeSurfaces = false;
    std::deque<RenderSurfaceBase> surfaces;
    RenderSurfaceHandle CreateRenderColorSurface(TextureID, int, int, int, int, int, int, uint32_t) override
    {
        return fakeSurfaces ? RenderSurfaceHandle(&surfaces.emplace_back()) : RenderSurfaceHandle();
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID, int, int, int, int, int, uint32_t) override
    {
        return fakeSurfaces ? RenderSurfaceHandle(&surfaces.emplace_back()) : RenderSurfaceHandle();
    }
    void DiscardContents(RenderSurfaceHandle& surface) override { discarded.push_back(surface.object); }
    void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepFlags) override
    {
        surfaceFlags.push_back({surface.object, flags, keepFlags});
    }
    struct FlagChange
    {
        const void* surface;
        uint32_t flags, keepFlags;
    };
    std::vector<bool> srgbWrites;
    std::vector<const void*> discarded;
    std::vector<FlagChange> surfaceFlags;
};
} // namespace deferred_loop_test

// In linear colour space the final pass writes sRGB into an sRGB target and never into a plain
// one, an HDR camera's never; it switches the write off when it ends.
TEST_F(DeferredLoopMesaTest, FinalPassWritesSRGBWhereTheTargetIsSRGB)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -5), kRenderPathDeferred);
    auto* target = dynamic_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(target, nullptr);
    target->SetWidth(16);
    target->SetHeight(16);
    camera->SetTargetTextureID(target->GetInstanceID());
    struct Case
    {
        const char* what;
        bool srgbTarget;
        bool linear;
        bool hdr;
        bool expected;
    };
    const Case cases[] = {{"sRGB target", true, true, false, true},
                          {"plain target", false, true, false, false},
                          {"gamma space", true, false, false, false},
                          {"HDR", true, true, true, false}};
    // A target keeps its sRGB flag only in linear colour space.
    SetActiveColorSpaceQueries([](int& space) { space = kLinearColorSpace; return true; }, [] { return true; });
    // A device that reads and writes sRGB (each device set below answers from the record).
    DeviceCapabilities& caps = GetDeviceCapabilities();
    const bool savedSRGB = caps.hasSRGBReadWrite;
    caps.hasSRGBReadWrite = true;
    GfxDevice& real = GetGfxDevice();
    for (const Case& c : cases)
    {
        target->SetSRGBReadWrite(c.srgbTarget);
        ASSERT_EQ(target->GetSRGBReadWrite(), c.srgbTarget) << c.what;
        camera->SetHDR(c.hdr);
        deferred_loop_test::SRGBRecordingDevice device;
        SetGfxDevice(&device);
        RenderLoopContext context;
        context.camera = camera;
        camera->SetupRender(0);
        std::vector<RenderQueueItem> empty, leftovers;
        RenderTexture* collected = nullptr;
        const bool ran = PrePassRenderLoop(context, empty, leftovers, collected, VisibleLightList(), c.linear);
        SetGfxDevice(&real);
        ASSERT_TRUE(ran) << c.what;
        ASSERT_EQ(device.srgbWrites.size(), 2u) << c.what;
        EXPECT_EQ(device.srgbWrites[0], c.expected) << c.what;
        EXPECT_FALSE(device.srgbWrites[1]) << c.what;
        ReleaseRenderLoopTemporaries(context);
    }
    caps.hasSRGBReadWrite = savedSRGB;
    SetActiveColorSpaceQueries(nullptr, nullptr);
    camera->SetHDR(false);
    camera->SetTargetTextureID(0);
    DestroyObjectImmediately(target);
}

// Without lights the light buffer is a small one cleared to "no light" and the target's depth
// is discarded, as nothing reads it any more; the light buffer's surfaces lose their kept flags
// before they go back to the pool.
TEST_F(DeferredLoopMesaTest, WithoutLightsTheTargetsDepthIsDiscarded)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -5), kRenderPathDeferred);
    auto* target = dynamic_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(target, nullptr);
    target->SetWidth(16);
    target->SetHeight(16);
    camera->SetTargetTextureID(target->GetInstanceID());
    GfxDevice& real = GetGfxDevice();
    deferred_loop_test::SRGBRecordingDevice device;
    device.fakeSurfaces = true;
    SetGfxDevice(&device);
    RenderLoopContext context;
    context.camera = camera;
    camera->SetupRender(0);
    std::vector<RenderQueueItem> empty, leftovers;
    RenderTexture* collected = nullptr;
    const bool ran = PrePassRenderLoop(context, empty, leftovers, collected, VisibleLightList(), false);
    const RenderSurfaceBase* targetDepth = target->GetDepthSurfaceHandle().object;
    ReleaseRenderLoopTemporaries(context);
    GetRenderTexturePoolPtr()->ReleaseAll();
    target->Release();
    SetGfxDevice(&real);
    ASSERT_TRUE(ran);
    ASSERT_NE(targetDepth, nullptr);
    EXPECT_EQ(std::count(device.discarded.begin(), device.discarded.end(), targetDepth), 1);
    int cleared = 0;
    for (const auto& change : device.surfaceFlags)
        if (change.flags == 0 && change.keepFlags == static_cast<uint32_t>(-4))
            ++cleared;
    EXPECT_EQ(cleared, 2) << "the light buffer's colour and depth surfaces";
    camera->SetTargetTextureID(0);
    DestroyObjectImmediately(target);
}

namespace deferred_loop_test
{
// Keeps the reference of every stencil state set.
class StencilRecordingDevice : public SRGBRecordingDevice
{
public:
    void SetStencilState(const DeviceStencilState*, int reference) override { references.push_back(reference); }
    std::vector<int> references;
};
} // namespace deferred_loop_test

// The base pass measures the shadow range by the set-up data's shadow distance, the nearer of
// the far clip and the quality level's: an object between the two lies outside it (code 32).
TEST_F(DeferredLoopMesaTest, TheBasePassMeasuresTheShadowRangeByTheSetUpDistance)
{
    Scene& scene = *m_Scene;
    scene.Quality().GetCurrentForChange().shadowDistance = 100.0f;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -5), kRenderPathDeferred);
    auto* target = dynamic_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(target, nullptr);
    target->SetWidth(16);
    target->SetHeight(16);
    camera->SetTargetTextureID(target->GetInstanceID());
    Material* material = scene.MakeMaterial(m_Diffuse, ColorRGBAf(1, 1, 1, 1));
    MeshRenderer* cube = scene.AddMesh("Cube", kPrimitiveCube, Vector3f(0, 0, 0), Vector3f(1, 1, 1), material);
    CameraCullingParameters setUp;
    setUp.shadowDistance = 20.0f; // a far clip of 20 under the quality level's 100
    struct Case
    {
        const char* what;
        float viewDepth;
        int code;
    };
    // Dynamically lit (192), no layer left out by a light.
    const Case cases[] = {{"within both", 10.0f, 192}, {"between far and quality", 50.0f, 192 | 32}};
    GfxDevice& real = GetGfxDevice();
    for (const Case& c : cases)
    {
        VisibleNode node;
        node.renderer = cube;
        node.transformInfo.worldAABB = AABB(Vector3f(0, 0, c.viewDepth - 5.0f), Vector3f(0.5f, 0.5f, 0.5f));
        RenderQueueItem item;
        item.material = material;
        item.shader = m_Diffuse;
        item.node = &node;
        item.viewDepth = c.viewDepth;
        std::vector<RenderQueueItem> list{item}, leftovers;
        deferred_loop_test::StencilRecordingDevice device;
        SetGfxDevice(&device);
        RenderLoopContext context;
        context.camera = camera;
        context.cullingParameters = &setUp;
        camera->SetupRender(0);
        RenderTexture* collected = nullptr;
        const bool ran = PrePassRenderLoop(context, list, leftovers, collected, VisibleLightList(), false);
        ReleaseRenderLoopTemporaries(context);
        SetGfxDevice(&real);
        ASSERT_TRUE(ran) << c.what;
        EXPECT_TRUE(leftovers.empty()) << c.what;
        ASSERT_FALSE(device.references.empty()) << c.what;
        EXPECT_EQ(device.references.front(), c.code) << c.what;
    }
    camera->SetTargetTextureID(0);
    DestroyObjectImmediately(target);
}

// The lights read depth from a copy of the target's depth buffer: the copy has the target's
// depth format, as a depth copy between different formats fails.
TEST_F(DeferredLoopMesaTest, TheDepthCopyHasTheTargetsDepthFormat)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -5), kRenderPathDeferred);
    auto* target = dynamic_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(target, nullptr);
    target->SetWidth(16);
    target->SetHeight(16);
    camera->SetTargetTextureID(target->GetInstanceID());
    for (const int format : {int(kDepthFormat16), int(kDepthFormat24)})
    {
        SCOPED_TRACE(format);
        target->Release();
        target->SetDepthFormat(format);
        ASSERT_EQ(target->GetDepthFormat(), format);
        RenderLoopContext context;
        context.camera = camera;
        camera->SetupRender(0);
        std::vector<RenderQueueItem> empty, leftovers;
        RenderTexture* collected = nullptr;
        ASSERT_TRUE(PrePassRenderLoop(context, empty, leftovers, collected, VisibleLightList(), false));
        ASSERT_NE(context.deferredDepth, nullptr);
        EXPECT_EQ(context.deferredDepth->GetDepthFormat(), format);
        ReleaseRenderLoopTemporaries(context);
    }
    camera->SetTargetTextureID(0);
    DestroyObjectImmediately(target);
}

namespace deferred_loop_test
{
// A vertex buffer that keeps the channels each draw feeds.
class ChannelRecordingVBO : public RecordingVBO
{
public:
    explicit ChannelRecordingVBO(std::vector<uint32_t>& drawn) : m_Drawn(drawn) {}
    void DrawVBO(const ShaderChannelBindings& bindings, uint32_t, uint32_t, int, uint32_t, uint32_t) override
    {
        m_Drawn.push_back(bindings.sourceMap);
    }

private:
    std::vector<uint32_t>& m_Drawn;
};

class ChannelRecordingDevice : public SRGBRecordingDevice
{
public:
    ChannelRecordingDevice() { fakeSurfaces = true; }
    VBO* CreateVBO() override
    {
        auto* vbo = new ChannelRecordingVBO(drawnChannels);
        LinkVBO(*this, vbo);
        return vbo;
    }
    std::vector<uint32_t> drawnChannels;
};
} // namespace deferred_loop_test

// The loop runs on every device with deferred lighting. Where the device cannot copy its depth
// buffer into a texture (Metal) the lights sample the camera target's own depth buffer, which
// stays bound for their stencil tests, and its volume meshes feed the lighting program their
// normals as well; on OpenGL ES 3.0 the lights read the depth copy and the volumes feed
// positions only. A point light between the clip planes is drawn as a volume (marked, then lit).
TEST_F(DeferredLoopMesaTest, EachDeviceLightsWithTheDepthItCanSample)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -5), kRenderPathDeferred);
    auto* target = dynamic_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(target, nullptr);
    target->SetWidth(16);
    target->SetHeight(16);
    camera->SetTargetTextureID(target->GetInstanceID());
    Light* point = scene.AddLight("Point", kLightPoint, Vector3f(0, 0, 0), Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1),
                                  1.0f, 2.0f);
    VisibleLightList lights;
    VisibleLight visible;
    visible.light = point;
    visible.type = kLightPoint;
    visible.onScreen = 1;
    visible.cullingMask = 0xFFFFFFFFu;
    visible.screenRect = Rectf(0.3f, 0.3f, 0.4f, 0.4f);
    lights.lights.push_back(visible);
    lights.pointCount = 1;

    struct Case
    {
        const char* what;
        int renderer;
        bool readsTargetDepth;
        bool normalsFed;
    };
    const Case cases[] = {{"Metal", kGfxRendererMetal, true, true},
                          {"OpenGL ES 3.0", kGfxRendererOpenGLES30, false, false}};
    DeviceCapabilities& caps = GetDeviceCapabilities();
    const int savedRenderer = caps.rendererKind;
    const bool savedSampleable = caps.hasSampleableDepthBuffer;
    RenderTextureCapabilities& textureCaps = GetRenderTextureCapabilities();
    const bool savedTextureSampleable = textureCaps.sampleableDepth;
    static const FastPropertyName s_Depth("_CameraDepthTexture");
    GfxDevice& real = GetGfxDevice();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        caps.rendererKind = c.renderer;
        caps.hasSampleableDepthBuffer = true;
        textureCaps.sampleableDepth = true;
        Prismel::GetGlobalProperties().SetTextureWithPlacement(s_Depth.index, 0, 0, 0, 0, 0, 1, 1);
        deferred_loop_test::ChannelRecordingDevice device;
        SetGfxDevice(&device);
        RenderLoopContext context;
        context.camera = camera;
        camera->SetupRender(0);
        std::vector<RenderQueueItem> empty, leftovers;
        RenderTexture* collected = nullptr;
        const bool ran = PrePassRenderLoop(context, empty, leftovers, collected, lights, false);
        const Prismel::TexEnv* env = Prismel::GetGlobalProperties().FindTexEnv(s_Depth.index);
        const TextureID sampled = env != nullptr ? env->textureID : 0;
        const TextureID expected = c.readsTargetDepth ? target->GetDepthTextureID()
                                   : context.deferredDepth != nullptr ? context.deferredDepth->GetTextureID()
                                                                      : 0;
        const bool depthSampleable = target->IsDepthSampleable();
        const RenderLoopStats stats = context.stats;
        ReleaseRenderLoopTemporaries(context);
        GetRenderTexturePoolPtr()->ReleaseAll();
        target->Release();
        // The volume meshes' buffers belong to the recording device.
        RemoveLightVolumes();
        SetGfxDevice(&real);
        caps.rendererKind = savedRenderer;
        caps.hasSampleableDepthBuffer = savedSampleable;
        textureCaps.sampleableDepth = savedTextureSampleable;
        PlaceLightVolumes();

        ASSERT_TRUE(ran) << "the deferred loop fell back to forward";
        EXPECT_EQ(stats.deferredRenders, 1);
        EXPECT_TRUE(depthSampleable);
        EXPECT_NE(expected, TextureID(0));
        EXPECT_EQ(sampled, expected) << "_CameraDepthTexture";
        EXPECT_EQ(stats.deferredLights, 1) << "the light was not drawn";
        EXPECT_EQ(stats.deferredLightVolumes, 1);
        // The mark and the light itself.
        ASSERT_EQ(device.drawnChannels.size(), 2u);
        for (const uint32_t channels : device.drawnChannels)
        {
            EXPECT_NE(channels & kShaderChannelMaskVertex, 0u);
            EXPECT_EQ((channels & kShaderChannelMaskNormal) != 0, c.normalsFed);
        }
    }
    camera->SetTargetTextureID(0);
    DestroyObjectImmediately(target);
}

// The lighting material is handed each light's cookie (with a mip bias of -8): a light with a
// cookie its cookie, a light without one none.
TEST_F(DeferredLoopMesaTest, EachLightHandsItsCookieToTheLightingShader)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -4), kRenderPathDeferred);
    Material* white = scene.MakeMaterial(m_Diffuse, ColorRGBAf(1, 1, 1, 1));
    scene.AddMesh("Ball", kPrimitiveSphere, Vector3f(0, 0, 0), Vector3f(2, 2, 2), white);
    Light* sun = scene.AddLight("Sun", kLightDirectional, Vector3f(0, 0, -5), Vector3f(30, 20, 0),
                                ColorRGBAf(1, 1, 1, 1), 0.6f, 10.0f);
    static const FastPropertyName s_MainTex("_MainTex");
    Object* cookie = white->GetTexture(s_MainTex.index);
    ASSERT_NE(cookie, nullptr);
    // The lighting material is the hidden one made with the mapper's lighting shader.
    auto lightingMaterial = [this]() -> Material* {
        Shader* lighting = m_Mapper->FindShader("Hidden/Internal-PrePassLighting");
        std::vector<int32_t> ids;
        FindAllObjectIdsOfClass(Material::kClassId, &ids, false);
        for (int32_t id : ids)
            if (Material* material = dynamic_cast<Material*>(PPtrResolve(id)); material && material->GetShader() == lighting)
                return material;
        return nullptr;
    };
    static const FastPropertyName s_Cookie("_LightTexture0");
    for (const bool withCookie : {true, false})
    {
        SCOPED_TRACE(withCookie ? "cookie" : "no cookie");
        sun->SetCookieID(withCookie ? cookie->GetInstanceID() : 0);
        scene.Render();
        EXPECT_EQ(GetRenderLoopContext(*camera).stats.deferredLights, 1);
        Material* material = lightingMaterial();
        ASSERT_NE(material, nullptr);
        const Prismel::PropertySheet* sheet = material->GetProperties();
        ASSERT_NE(sheet, nullptr);
        const Prismel::TexEnv* env = sheet->FindTexEnv(s_Cookie.index);
        const TextureID cookieTexture = dynamic_cast<Texture*>(cookie)->GetTextureID();
        if (withCookie)
        {
            ASSERT_NE(env, nullptr);
            EXPECT_EQ(env->textureID, cookieTexture);
            EXPECT_FLOAT_EQ(env->mipBias, -8.0f) << "the cookie is read from its sharpest mip levels";
        }
        else
            EXPECT_TRUE(env == nullptr || env->textureID != cookieTexture);
    }
}

// A directional light's cookie masks it by the cookie's alpha at the light-space position: a
// cookie whose left half is opaque and right half clear lights only the left of the wall (the
// light looks along the camera's view, the cookie spans the light's cookie size).
TEST_F(DeferredLoopMesaTest, ACookieMasksItsLightByItsAlpha)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -4), kRenderPathDeferred);
    scene.AddMesh("Wall", kPrimitiveQuad, Vector3f(0, 0, 1), Vector3f(6, 6, 1),
                  scene.MakeMaterial(m_Diffuse, ColorRGBAf(1, 1, 1, 1)));
    Light* sun = scene.AddLight("Sun", kLightDirectional, Vector3f(0, 0, -5), Vector3f(0, 0, 0),
                                ColorRGBAf(1, 1, 1, 1), 0.6f, 10.0f);
    Texture2D* cookie = dynamic_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_TRUE(cookie->InitTexture(2, 2, kTexFormatRGBA32, 0, 1));
    const ColorRGBA32 opaque(255, 255, 255, 255), clear(255, 255, 255, 0);
    const ColorRGBA32 pixels[4] = {opaque, clear, opaque, clear};
    cookie->SetPixels32(0, pixels, 4);
    cookie->Apply(false, false);

    scene.Render();
    const int leftBare = scene.Pixel(6, 32)[0], rightBare = scene.Pixel(58, 32)[0];
    EXPECT_NEAR(leftBare, rightBare, 8);
    EXPECT_GT(rightBare, 100);
    sun->SetCookieID(cookie->GetInstanceID());
    scene.Render();
    EXPECT_EQ(GetRenderLoopContext(*camera).stats.deferredLights, 1);
    EXPECT_NEAR(scene.Pixel(6, 32)[0], leftBare, 20) << "the opaque half lets the light through";
    EXPECT_LT(scene.Pixel(58, 32)[0], 40) << "the clear half holds the light back";
    sun->SetCookieID(0);
    DestroyObjectImmediately(cookie);
}

// A point light's cookie is a cube map read along the light-to-surface direction: a cookie clear
// on its +z face holds back the light falling on a wall straight ahead of the light.
TEST_F(DeferredLoopMesaTest, APointLightsCookieIsReadAlongItsDirection)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -4), kRenderPathDeferred);
    scene.AddMesh("Wall", kPrimitiveQuad, Vector3f(0, 0, 1), Vector3f(6, 6, 1),
                  scene.MakeMaterial(m_Diffuse, ColorRGBAf(1, 1, 1, 1)));
    Light* point = scene.AddLight("Point", kLightPoint, Vector3f(0, 0, -0.5f), Vector3f(0, 0, 0),
                                  ColorRGBAf(1, 1, 1, 1), 1.5f, 6.0f);
    Cubemap* cookie = dynamic_cast<Cubemap*>(ProduceObject(Cubemap::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_TRUE(cookie->InitTexture(2, 2, kTexFormatARGB32, 0, 6));
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                cookie->SetPixel(face, x, y, ColorRGBAf(1, 1, 1, face == 4 ? 0.0f : 1.0f));
    cookie->Apply(false, false);

    scene.Render();
    const int bare = scene.Pixel(32, 32)[0];
    EXPECT_GT(bare, 100);
    point->SetCookieID(cookie->GetInstanceID());
    scene.Render();
    EXPECT_EQ(GetRenderLoopContext(*camera).stats.deferredLights, 1);
    EXPECT_LT(scene.Pixel(32, 32)[0], 40) << "lit " << bare << " without the cookie";
    point->SetCookieID(0);
    DestroyObjectImmediately(cookie);
}

// Cookies light the forward path as the deferred one: the directional light with a cookie gets
// an additive pass of its own that masks by the cookie's alpha, and a point light's additive
// pass reads its cube cookie along the direction, with and without a cube shadow map.
TEST_F(DeferredLoopMesaTest, CookiesLightTheForwardPathAsTheDeferredOne)
{
    Scene& scene = *m_Scene;
    QualitySetting& level = scene.Quality().GetCurrentForChange();
    level.shadows = 2;
    level.shadowDistance = 10.0f;
    level.pixelLightCount = 2;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -4), kRenderPathForward);
    scene.AddMesh("Wall", kPrimitiveQuad, Vector3f(0, 0, 1), Vector3f(6, 6, 1),
                  scene.MakeMaterial(m_Diffuse, ColorRGBAf(1, 1, 1, 1)));
    Texture2D* flat = dynamic_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_TRUE(flat->InitTexture(2, 2, kTexFormatRGBA32, 0, 1));
    const ColorRGBA32 opaque(255, 255, 255, 255), clear(255, 255, 255, 0);
    const ColorRGBA32 pixels[4] = {opaque, clear, opaque, clear};
    flat->SetPixels32(0, pixels, 4);
    flat->Apply(false, false);
    Cubemap* cube = dynamic_cast<Cubemap*>(ProduceObject(Cubemap::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_TRUE(cube->InitTexture(2, 2, kTexFormatARGB32, 0, 6));
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                cube->SetPixel(face, x, y, ColorRGBAf(1, 1, 1, face == 4 ? 0.0f : 1.0f));
    cube->Apply(false, false);

    {
        SCOPED_TRACE("directional cookie");
        Light* sun = scene.AddLight("Sun", kLightDirectional, Vector3f(0, 0, -5), Vector3f(0, 0, 0),
                                    ColorRGBAf(1, 1, 1, 1), 0.6f, 10.0f);
        sun->SetCookieID(flat->GetInstanceID());
        std::vector<uint8_t> forward, deferred;
        RenderBothPaths(*camera, forward, deferred);
        const size_t left = (32 * 64 + 6) * 4, right = (32 * 64 + 58) * 4;
        EXPECT_GT(forward[left], 100) << "the opaque half lets the light through";
        EXPECT_LT(forward[right], 40) << "the clear half holds the light back";
        EXPECT_EQ(CompareWithTolerance(forward, deferred), "");
        sun->SetCookieID(0);
        sun->SetEnabled(false);
    }
    for (const bool shadows : {false, true})
    {
        SCOPED_TRACE(shadows ? "point cookie with a shadow map" : "point cookie");
        Light* point = scene.AddLight("Point", kLightPoint, Vector3f(0, 0, -0.5f), Vector3f(0, 0, 0),
                                      ColorRGBAf(1, 1, 1, 1), 1.5f, 6.0f);
        point->SetCookieID(cube->GetInstanceID());
        point->SetShadowType(shadows ? 1 : 0);
        std::vector<uint8_t> forward, deferred;
        RenderBothPaths(*camera, forward, deferred);
        EXPECT_EQ(GetRenderLoopContext(*camera).stats.deferredShadowedLights, shadows ? 1 : 0);
        const size_t centre = (32 * 64 + 32) * 4, aside = (32 * 64 + 6) * 4;
        EXPECT_LT(forward[centre], 40) << "straight ahead reads the clear +z face";
        EXPECT_GT(forward[aside], 30) << "the side faces let the light through";
        EXPECT_EQ(CompareWithTolerance(forward, deferred), "");
        point->SetCookieID(0);
        point->SetEnabled(false);
    }
    DestroyObjectImmediately(flat);
    DestroyObjectImmediately(cube);
}

// An object whose shader has no deferred pass is left to the forward loop, which draws it after
// the deferred objects, in front of them where it is nearer.
TEST_F(DeferredLoopMesaTest, ObjectsWithoutADeferredPassAreDrawnForward)
{
    Scene& scene = *m_Scene;
    scene.Settings().SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -5), kRenderPathForward);
    scene.AddMesh("Back", kPrimitiveQuad, Vector3f(0, 0, 1), Vector3f(6, 6, 1),
                  scene.MakeMaterial(m_Diffuse, ColorRGBAf(1, 1, 1, 1)));
    scene.AddMesh("Front", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(1, 1, 1),
                  scene.MakeMaterial(scene.LoadShader("Unlit-Color.shader"), ColorRGBAf(0, 1, 0, 1)));
    scene.AddLight("Point", kLightPoint, Vector3f(0, 0, -1.0f), Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 1.0f, 5.0f);
    std::vector<uint8_t> forward, deferred;
    RenderBothPaths(*camera, forward, deferred);
    EXPECT_EQ(GetRenderLoopContext(*camera).stats.deferredLeftovers, 1);
    EXPECT_EQ(GetRenderLoopContext(*camera).stats.deferredFinalPasses, 1);
    const size_t centre = (32 * 64 + 32) * 4;
    EXPECT_LT(deferred[centre], 10);
    EXPECT_GT(deferred[centre + 1], 240);
    EXPECT_EQ(CompareWithTolerance(forward, deferred), "");
}

// Leftovers join the depth the deferred lights read, drawn with the depth-texture replacement
// shader: under a shadowed sun those that receive shadows, with the camera's depth texture asked
// every one, without the shader none. The picture stays the forward one: nothing of their colour
// reaches the normals.
TEST_F(DeferredLoopMesaTest, LeftoversAreDrawnIntoTheDepthTheLightsRead)
{
    Scene& scene = *m_Scene;
    QualitySetting& level = scene.Quality().GetCurrentForChange();
    level.shadows = 2;
    level.shadowDistance = 10.0f;
    scene.Settings().SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -5), kRenderPathForward);
    scene.AddMesh("Back", kPrimitiveQuad, Vector3f(0, 0, 1), Vector3f(6, 6, 1),
                  scene.MakeMaterial(m_Diffuse, ColorRGBAf(1, 1, 1, 1)));
    MeshRenderer* front = scene.AddMesh("Front", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(1, 1, 1),
                                        scene.MakeMaterial(scene.LoadShader("Unlit-Color.shader"), ColorRGBAf(0, 1, 0, 1)));
    Light* sun = scene.AddLight("Sun", kLightDirectional, Vector3f(0, 0, -5), Vector3f(10, 10, 0),
                                ColorRGBAf(1, 1, 1, 1), 0.6f, 10.0f);
    sun->SetShadowType(1);
    const RenderLoopStats& stats = GetRenderLoopContext(*camera).stats;

    std::vector<uint8_t> forward, deferred;
    RenderBothPaths(*camera, forward, deferred);
    EXPECT_EQ(stats.deferredLeftovers, 1);
    EXPECT_EQ(stats.deferredLeftoversInDepth, 0) << "without the replacement shader nothing is drawn";

    m_Mapper->AddShader(scene.LoadShader("Camera-DepthTexture.shader"), "Hidden/Camera-DepthTexture");
    struct Case
    {
        const char* name;
        bool receives;
        int depthTextureMode;
        int drawn;
    };
    const Case cases[] = {
        {"receiver under a shadowed sun", true, 0, 1},
        {"no receiver", false, 0, 0},
        {"no receiver, depth texture asked", false, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        front->SetReceiveShadows(c.receives);
        camera->SetDepthTextureMode(c.depthTextureMode);
        RenderBothPaths(*camera, forward, deferred);
        EXPECT_EQ(stats.deferredLeftoversInDepth, c.drawn);
        EXPECT_EQ(CompareWithTolerance(forward, deferred), "");
        const size_t centre = (32 * 64 + 32) * 4;
        EXPECT_GT(deferred[centre + 1], 240) << "the leftover is drawn over in its own colour";
    }
    sun->SetShadowType(0);
    front->SetReceiveShadows(true);
    camera->SetDepthTextureMode(0);
    RenderBothPaths(*camera, forward, deferred);
    EXPECT_EQ(stats.deferredLeftoversInDepth, 0) << "no shadowed sun and no depth texture asked";
}

// Culling for a deferred camera builds per-object light lists only for objects drawn forward
// afterwards (a material without a deferred pass); a forward camera gets them for everything.
TEST_F(DeferredLoopMesaTest, OnlyObjectsDrawnForwardGetTheirOwnLights)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -5), kRenderPathForward);
    scene.AddMesh("Back", kPrimitiveQuad, Vector3f(0, 0, 1), Vector3f(6, 6, 1),
                  scene.MakeMaterial(m_Diffuse, ColorRGBAf(1, 1, 1, 1)));
    scene.AddMesh("Front", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(1, 1, 1),
                  scene.MakeMaterial(scene.LoadShader("Unlit-Color.shader"), ColorRGBAf(0, 1, 0, 1)));
    scene.AddLight("Point", kLightPoint, Vector3f(0, 0, -1.0f), Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 1.0f, 5.0f);
    scene.Render();
    const struct
    {
        int path;
        uint32_t back, front;
    } cases[] = {{kRenderPathForward, 1, 1}, {kRenderPathDeferred, 0, 1}};
    for (const auto& c : cases)
    {
        camera->SetRenderingPathSetting(c.path);
        CullResults results;
        camera->CullForRendering(results);
        ASSERT_EQ(results.nodes.size(), 2u);
        for (const VisibleNode& node : results.nodes)
        {
            const Renderer* renderer = dynamic_cast<const Renderer*>(node.renderer);
            ASSERT_NE(renderer, nullptr);
            const std::string name = renderer->GetGameObjectIfResolved()->GetName();
            EXPECT_EQ(node.lightIndexCount, name == "Back" ? c.back : c.front) << name << " path " << c.path;
        }
    }
}

// Small point and spot lights wholly between the clip planes: their volumes first mark the
// pixels whose surface lies inside them, then light only those. A second point light leaves
// the cube's layer out, so its mark must not stick to the cube either.
TEST_F(DeferredLoopMesaTest, LightsBetweenTheClipPlanesLightOnlyInsideTheirVolumes)
{
    Scene& scene = *m_Scene;
    scene.Quality().SetPixelLightCount(4);
    scene.Settings().SetAmbientLight(ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f));
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -8), kRenderPathForward);
    scene.AddMesh("Back", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(8, 8, 1),
                  scene.MakeMaterial(m_Diffuse, ColorRGBAf(0.9f, 0.9f, 0.9f, 1)));
    MeshRenderer* box = scene.AddMesh("Box", kPrimitiveCube, Vector3f(1.2f, -1.0f, -0.5f), Vector3f(1, 1, 1),
                                      scene.MakeMaterial(m_Diffuse, ColorRGBAf(0.3f, 0.6f, 0.9f, 1)));
    box->GetGameObject()->SetLayer(5);
    scene.AddLight("Near", kLightPoint, Vector3f(-1.2f, 1.0f, -0.8f), Vector3f(0, 0, 0),
                   ColorRGBAf(1.0f, 0.6f, 0.3f, 1), 1.5f, 2.0f);
    Light* right = scene.AddLight("Right", kLightPoint, Vector3f(1.4f, -0.6f, -1.4f), Vector3f(0, 0, 0),
                                  ColorRGBAf(0.4f, 1.0f, 0.4f, 1), 1.5f, 2.0f);
    right->SetCullingMask(~(1u << 5));
    Light* spot = scene.AddLight("Spot", kLightSpot, Vector3f(0.0f, 2.5f, -1.5f), Vector3f(60, 0, 0),
                                 ColorRGBAf(0.3f, 0.6f, 1.0f, 1), 2.0f, 4.0f);
    spot->SetSpotAngle(40.0f);

    std::vector<uint8_t> forward, deferred;
    RenderBothPaths(*camera, forward, deferred);
    const RenderLoopStats& stats = GetRenderLoopContext(*camera).stats;
    EXPECT_EQ(stats.deferredLights, 3);
    EXPECT_EQ(stats.deferredLightVolumes, 3);
    EXPECT_EQ(CompareWithTolerance(forward, deferred), "");
    // Lit inside the near light's reach, ambient only in the corner no light reaches.
    const std::vector<uint8_t> lit = scene.Pixel(20, 42);
    const std::vector<uint8_t> dark = scene.Pixel(4, 4);
    EXPECT_GT(lit[0], dark[0] + 60) << "lit " << int(lit[0]) << " dark " << int(dark[0]);
    EXPECT_LT(dark[0], 40);
}

// A shadow-casting light of each type over a floor with a small box between them: the deferred
// lighting reads the directional light's shadow collected in screen space, the spot light's
// map and the point light's cube, and gives the forward picture.
struct DeferredShadowCase
{
    const char* name;
    int type;
    Vector3f position;
    Vector3f euler;
    float intensity;
    Vector3f box;
    float boxSize;
    int insideX, insideY, outsideX, outsideY;
};

class DeferredShadowMesaTest : public DeferredLoopMesaTest, public ::testing::WithParamInterface<DeferredShadowCase>
{
};

TEST_P(DeferredShadowMesaTest, ShadowsMatchTheForwardPath)
{
    const DeferredShadowCase& c = GetParam();
    Scene& scene = *m_Scene;
    QualitySetting& level = scene.Quality().GetCurrentForChange();
    level.shadows = 2;
    level.shadowDistance = 10.0f;
    level.shadowResolution = 3;
    level.pixelLightCount = 2;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -4), kRenderPathForward);
    Material* white = scene.MakeMaterial(m_Diffuse, ColorRGBAf(1, 1, 1, 1));
    scene.AddMesh("Floor", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(6, 6, 1), white);
    MeshRenderer* box =
        scene.AddMesh("Box", kPrimitiveCube, c.box, Vector3f(c.boxSize, c.boxSize, c.boxSize), white);
    Light* light = scene.AddLight(c.name, c.type, c.position, c.euler, ColorRGBAf(1, 1, 1, 1), c.intensity, 10.0f);
    if (c.type == kLightSpot)
        light->SetSpotAngle(60.0f);
    // Hard and soft shadows (soft ones are offered on OpenGL ES 3.0, and drawn alike on both paths).
    for (const int shadowType : {1, 2})
    {
        SCOPED_TRACE(shadowType == 1 ? "hard" : "soft");
        light->SetShadowType(shadowType);
        box->SetCastShadows(true);
        std::vector<uint8_t> forward, deferred;
        RenderBothPaths(*camera, forward, deferred);
        EXPECT_EQ(GetRenderLoopContext(*camera).stats.deferredShadowedLights, 1);
        EXPECT_EQ(CompareWithTolerance(forward, deferred), "");
        const int inside = scene.Pixel(c.insideX, c.insideY)[0];
        const int outside = scene.Pixel(c.outsideX, c.outsideY)[0];
        EXPECT_GT(outside, inside + 40) << "inside " << inside << " outside " << outside;
        // The keywords are back to "no shadows" after the frame.
        EXPECT_TRUE(IsKeywordEnabled(GlobalShaderKeywords, GetShadowKeyword(0)));

        // Without the caster the shadowed pixel is lit like its surroundings, on both paths alike.
        box->SetCastShadows(false);
        RenderBothPaths(*camera, forward, deferred);
        EXPECT_EQ(CompareWithTolerance(forward, deferred), "");
        EXPECT_GT(scene.Pixel(c.insideX, c.insideY)[0], inside + 40);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lights, DeferredShadowMesaTest,
    ::testing::Values(DeferredShadowCase{"Sun", kLightDirectional, Vector3f(0, 0, -5), Vector3f(0, 45, 0), 0.5f,
                                         Vector3f(-0.8f, 0.4f, -0.8f), 0.6f, 32, 38, 54, 38},
                      DeferredShadowCase{"Spot", kLightSpot, Vector3f(-2, 0, -2), Vector3f(0, 45, 0), 1.0f,
                                         Vector3f(-1, 0, -1), 0.3f, 32, 32, 32, 41},
                      DeferredShadowCase{"Point", kLightPoint, Vector3f(-2, 0, -2), Vector3f(0, 0, 0), 1.5f,
                                         Vector3f(-1, 0, -1), 0.3f, 32, 32, 32, 41}),
    [](const ::testing::TestParamInfo<DeferredShadowCase>& info) { return std::string(info.param.name); });

// A floor lit by a low sun and shadowing nothing is lit evenly on both paths: its own depth in the
// shadow map must not shadow it in stripes (the casters' depth slopes with the surface, so the
// constant bias alone leaves acne on a small map).
TEST_F(DeferredLoopMesaTest, ALitSurfaceDoesNotShadowItself)
{
    Scene& scene = *m_Scene;
    QualitySetting& level = scene.Quality().GetCurrentForChange();
    level.shadows = 2;
    level.shadowDistance = 10.0f;
    level.shadowResolution = 0;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -4), kRenderPathForward);
    Material* white = scene.MakeMaterial(m_Diffuse, ColorRGBAf(1, 1, 1, 1));
    // The floor turned away from the camera, the sun grazing it.
    MeshRenderer* floor = scene.AddMesh("Floor", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(6, 6, 1), white);
    GetTransformOf(floor->GetGameObject())->SetLocalEulerAngles(Vector3f(50, 0, 0));
    scene.AddMesh("Caster", kPrimitiveCube, Vector3f(-2.2f, 1.6f, 0.5f), Vector3f(0.2f, 0.2f, 0.2f), white);
    Light* sun = scene.AddLight("Sun", kLightDirectional, Vector3f(0, 0, -5), Vector3f(-20, 10, 0),
                                ColorRGBAf(1, 1, 1, 1), 0.6f, 10.0f);
    sun->SetShadowType(1);
    for (const int path : {kRenderPathForward, kRenderPathDeferred})
    {
        SCOPED_TRACE(path == kRenderPathForward ? "forward" : "deferred");
        camera->SetRenderingPathSetting(path);
        scene.Render();
        int low = 255, high = 0;
        for (int y = 20; y < 44; ++y)
            for (int x = 20; x < 44; ++x)
            {
                const int red = scene.Pixel(x, y)[0];
                low = std::min(low, red);
                high = std::max(high, red);
            }
        EXPECT_GT(low, 60) << "the floor is lit";
        EXPECT_LE(high - low, 24) << "from " << low << " to " << high;
    }
}

// Without the collection shader the directional light's shadow is left out and the light
// still lights everything: nothing is drawn with a missing shader, nothing faults.
TEST_F(DeferredLoopMesaTest, WithoutTheCollectionShaderTheSunLightsUnshadowed)
{
    Scene& scene = *m_Scene;
    ScriptMapper* bare =
        dynamic_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
    bare->AddShader(m_Mapper->FindShader("Hidden/Internal-PrePassLighting"), "Hidden/Internal-PrePassLighting");
    SetManagerInTable(kScriptMapper, bare);
    QualitySetting& level = scene.Quality().GetCurrentForChange();
    level.shadows = 2;
    level.shadowDistance = 8.0f;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -4), kRenderPathDeferred);
    Material* white = scene.MakeMaterial(m_Diffuse, ColorRGBAf(1, 1, 1, 1));
    scene.AddMesh("Floor", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(6, 6, 1), white);
    scene.AddMesh("Box", kPrimitiveCube, Vector3f(-0.8f, 0.4f, -0.8f), Vector3f(0.6f, 0.6f, 0.6f), white);
    Light* sun = scene.AddLight("Sun", kLightDirectional, Vector3f(0, 0, -5), Vector3f(0, 45, 0),
                                ColorRGBAf(1, 1, 1, 1), 0.5f, 10.0f);
    sun->SetShadowType(1);
    scene.Render();
    EXPECT_EQ(GetRenderLoopContext(*camera).stats.deferredRenders, 1);
    EXPECT_EQ(GetRenderLoopContext(*camera).stats.deferredShadowedLights, 0);
    EXPECT_NEAR(scene.Pixel(32, 38)[0], scene.Pixel(54, 38)[0], 6);
    EXPECT_GT(scene.Pixel(32, 38)[0], 60);
    EXPECT_TRUE(IsKeywordEnabled(GlobalShaderKeywords, GetShadowKeyword(0)));
    SetManagerInTable(kScriptMapper, m_Mapper);
    DestroyObjectImmediately(bare);
}

// Diffuse without its deferred passes: objects drawn with it are leftovers that still read the
// main light's shadows in their forward base pass.
std::string ForwardOnlyDiffuse(const std::string& diffuse)
{
    const size_t base = diffuse.find("\"LightMode\" = \"PrePassBase\"");
    const size_t caster = diffuse.find("\"LightMode\" = \"ShadowCaster\"");
    if (base == std::string::npos || caster == std::string::npos)
        return std::string();
    const size_t from = diffuse.rfind("  Pass {", base);
    const size_t to = diffuse.rfind("  Pass {", caster);
    std::string forward = diffuse.substr(0, from) + diffuse.substr(to);
    const size_t name = forward.find("Shader \"");
    return forward.insert(name + 8, "Test/ForwardOnly");
}

// A deferred camera's leftovers read the sun's shadow map the deferred lighting drew for it (its
// receiver bounds hold the leftovers too): one map a frame rather than one per loop, and the
// leftover floor shadowed as on the forward path.
TEST_F(DeferredLoopMesaTest, LeftoversDrawTheSunsShadowMapOfTheirOwn)
{
    Scene& scene = *m_Scene;
    QualitySetting& level = scene.Quality().GetCurrentForChange();
    level.shadows = 2;
    level.shadowDistance = 10.0f;
    level.shadowResolution = 3;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -4), kRenderPathForward);
    std::ifstream file(MOVRA_SOURCE_DIR "/data/demo/shaders/Diffuse.shader", std::ios::binary);
    const std::string source =
        ForwardOnlyDiffuse(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    ASSERT_FALSE(source.empty());
    Shader* forwardOnly = scene.MakeShader(source);
    scene.AddMesh("Floor", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(6, 6, 1),
                  scene.MakeMaterial(forwardOnly, ColorRGBAf(1, 1, 1, 1)));
    scene.AddMesh("Box", kPrimitiveCube, Vector3f(-0.8f, 0.4f, -0.8f), Vector3f(0.6f, 0.6f, 0.6f),
                  scene.MakeMaterial(m_Diffuse, ColorRGBAf(1, 1, 1, 1)));
    Light* sun = scene.AddLight("Sun", kLightDirectional, Vector3f(0, 0, -5), Vector3f(0, 45, 0),
                                ColorRGBAf(1, 1, 1, 1), 0.5f, 10.0f);
    sun->SetShadowType(1);

    camera->SetRenderingPathSetting(kRenderPathForward);
    scene.Render();
    const std::vector<uint8_t> forward = ReadWholeFrame(scene);
    camera->SetRenderingPathSetting(kRenderPathDeferred);
    const int before = GetShadowMapsDrawnCount();
    scene.Render();
    const std::vector<uint8_t> deferred = ReadWholeFrame(scene);
    const RenderLoopStats& stats = GetRenderLoopContext(*camera).stats;
    EXPECT_EQ(stats.deferredRenders, 1);
    EXPECT_EQ(stats.deferredLeftovers, 1);
    EXPECT_EQ(stats.deferredShadowedLights, 1);
    // The device collects no screen-space shadows: the forward loop draws the sun's map for the
    // leftovers after the deferred lighting drew (and returned) its own.
    EXPECT_EQ(GetShadowMapsDrawnCount() - before, 2);
    EXPECT_EQ(CompareWithTolerance(forward, deferred), "");
    EXPECT_GT(scene.Pixel(54, 38)[0], scene.Pixel(32, 38)[0] + 40) << "the leftover floor is shadowed";
    EXPECT_TRUE(IsKeywordEnabled(GlobalShaderKeywords, GetShadowKeyword(0)));
}

// Shows the camera's depth-normals texture where it is drawn (a leftover the forward loop draws
// after the deferred loop made the texture).
const char* const kShowDepthNormalsShader = R"(Shader "Test/ShowDepthNormals" {
SubShader {
  Pass {
    Program "vp" {
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        SetTexture 0 [_CameraDepthNormalsTexture] 2D 0
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthNormalsTexture;
uniform highp vec4 _ScreenParams;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  _glesFragData = texture(_CameraDepthNormalsTexture, gl_FragCoord.xy / _ScreenParams.xy);
}
#endif
"
      }
    }
  }
}
Fallback Off
})";

// A deferred camera asking for a depth-normals texture gets one combined from the scene depth
// and the normals: a wall facing the camera at eye depth 4 encodes the normal pointing at the
// viewer (0.5, 0.5) and 4 / far in blue and alpha; where nothing was drawn the cleared value
// stays. Without the combine shader there is none and nothing faults.
TEST_F(DeferredLoopMesaTest, DepthNormalsAreCombinedForACameraThatAsksForThem)
{
    Scene& scene = *m_Scene;
    m_Mapper->AddShader(m_Scene->LoadShader("Internal-CombineDepthNormals.shader"),
                        "Hidden/Internal-CombineDepthNormals");
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -4), kRenderPathDeferred);
    camera->SetDepthTextureMode(2);
    camera->SetFar(100.0f);
    scene.AddMesh("Wall", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(2, 2, 1),
                  scene.MakeMaterial(m_Diffuse, ColorRGBAf(1, 1, 1, 1)));
    Shader* show = dynamic_cast<Shader*>(ProduceObject(Shader::kClassId, 0, 40, kCreateObjectDefault));
    show->SetScript(kShowDepthNormalsShader, true);
    // In front of the wall and covering the view, drawn forward after the deferred loop.
    scene.AddMesh("Screen", kPrimitiveQuad, Vector3f(0, 0, -3), Vector3f(2, 2, 1),
                  scene.MakeMaterial(show, ColorRGBAf(1, 1, 1, 1)));
    scene.Render();
    EXPECT_EQ(GetRenderLoopContext(*camera).stats.deferredLeftovers, 1);
    EXPECT_EQ(GetRenderLoopContext(*camera).stats.deferredDepthNormals, 1);
    const std::vector<uint8_t> wall = scene.Pixel(32, 32);
    EXPECT_NEAR(wall[0], 128, 2);
    EXPECT_NEAR(wall[1], 128, 2);
    const double depth = wall[2] / 255.0 + wall[3] / (255.0 * 255.0);
    EXPECT_NEAR(depth, 4.0 / 100.0, 1.0 / 255.0) << int(wall[2]) << " " << int(wall[3]);
    // The wall covers the middle half of the view; the corner shows nothing drawn.
    const std::vector<uint8_t> empty = scene.Pixel(2, 2);
    EXPECT_EQ(std::vector<int>(empty.begin(), empty.end()), (std::vector<int>{128, 128, 255, 255}));

    ScriptMapper* bare =
        dynamic_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
    bare->AddShader(m_Mapper->FindShader("Hidden/Internal-PrePassLighting"), "Hidden/Internal-PrePassLighting");
    SetManagerInTable(kScriptMapper, bare);
    scene.Render();
    EXPECT_EQ(GetRenderLoopContext(*camera).stats.deferredRenders, 1);
    EXPECT_EQ(GetRenderLoopContext(*camera).stats.deferredDepthNormals, 0);
    SetManagerInTable(kScriptMapper, m_Mapper);
    DestroyObjectImmediately(bare);
    DestroyObjectImmediately(show);
}

// What the forward loop draws after a deferred opaque pass (its leftovers, the transparent
// list) joins the deferred loop's depth-normals texture, drawn with the depth-normals
// replacement shader for "RenderType".
TEST_F(DeferredLoopMesaTest, ForwardDrawnObjectsJoinTheDeferredDepthNormals)
{
    Scene& scene = *m_Scene;
    m_Mapper->AddShader(m_Scene->LoadShader("Internal-CombineDepthNormals.shader"),
                        "Hidden/Internal-CombineDepthNormals");
    // Marks what it draws in red, so the texture tells which objects reached it.
    Shader* marker = scene.MakeShader("Shader \"Test/DepthNormalsMarker\" { SubShader { Tags { \"RenderType\" = "
                                      "\"Opaque\" } Pass { Color (1,0,0,1) } } }");
    ASSERT_NE(marker, nullptr);
    m_Mapper->AddShader(marker, "Hidden/Camera-DepthNormalTexture");
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -4), kRenderPathDeferred);
    camera->SetDepthTextureMode(2);
    camera->SetFar(100.0f);
    scene.AddMesh("Wall", kPrimitiveQuad, Vector3f(-1, 0, 0), Vector3f(2, 6, 1),
                  scene.MakeMaterial(m_Diffuse, ColorRGBAf(1, 1, 1, 1)));
    Shader* unlit = scene.LoadShader("Unlit-Color.shader");
    scene.AddMesh("Leftover", kPrimitiveQuad, Vector3f(1, 1, 0), Vector3f(1, 1, 1),
                  scene.MakeMaterial(unlit, ColorRGBAf(0, 1, 0, 1)));
    Material* glass = scene.MakeMaterial(unlit, ColorRGBAf(0, 0, 1, 1));
    glass->SetCustomRenderQueue(3000);
    scene.AddMesh("Glass", kPrimitiveQuad, Vector3f(1, -1, 0), Vector3f(1, 1, 1), glass);
    scene.Render();
    RenderLoopContext& context = GetRenderLoopContext(*camera);
    EXPECT_EQ(context.stats.deferredLeftovers, 1);
    ASSERT_NE(context.deferredDepthNormals, nullptr) << "the deferred loop made no depth-normals texture";

    RenderTexture::SetActive(context.deferredDepthNormals);
    std::vector<uint8_t> wall(4), leftover(4), glassPixel(4), empty(4);
    GfxDevice& device = GetGfxDevice();
    // Screen positions: the wall left of the centre, the leftover above right, the glass below right.
    device.CaptureScreenshot(20, 32, 1, 1, wall.data());
    device.CaptureScreenshot(44, 44, 1, 1, leftover.data());
    device.CaptureScreenshot(44, 20, 1, 1, glassPixel.data());
    device.CaptureScreenshot(62, 62, 1, 1, empty.data());
    RenderTexture::SetActive(nullptr);
    EXPECT_NEAR(wall[0], 128, 2) << "the deferred wall keeps its combined normal";
    EXPECT_EQ(leftover[0], 255) << "the leftover drawn forward";
    EXPECT_EQ(leftover[1], 0);
    EXPECT_EQ(glassPixel[0], 255) << "the transparent object";
    EXPECT_EQ(std::vector<int>(empty.begin(), empty.end()), (std::vector<int>{128, 128, 255, 255}));
}

// The volume meshes enclose what they stand for: every point of the unit sphere (icosphere,
// icosahedron) or of a spot cone with cot(half angle) 1 (pyramid) lies inside every face's
// plane, so the faces also point outwards. The spheres stay within 1.3 of the centre.
TEST(LightVolumeMeshes, EachVolumeEnclosesItsLightAndFacesOutwards)
{
    rendering_test::StartClasses();
    const struct
    {
        int type;
        const char* name;
        int triangles;
    } cases[] = {{kLightVolumeIcosphere, "icosphere.fbx", 320},
                 {kLightVolumeIcosahedron, "icosahedron.fbx", 20},
                 {kLightVolumePyramid, "pyramid.fbx", 6}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(GetLightVolumeMeshName(c.type), c.name);
        EXPECT_EQ(FindLightVolumeMeshType(c.name), c.type);
        Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        ASSERT_NE(mesh, nullptr);
        ASSERT_TRUE(BuildLightVolumeMesh(c.type, *mesh));
        std::vector<Vector3f> positions(static_cast<size_t>(mesh->GetVertexCount()));
        mesh->GetVertices(positions.data());
        std::vector<uint32_t> indices;
        mesh->GetIndices(indices, 0);
        ASSERT_EQ(indices.size(), static_cast<size_t>(c.triangles * 3));
        std::vector<Vector3f> samples;
        for (int i = 0; i < 24; ++i)
            for (int j = 0; j <= 12; ++j)
            {
                const float theta = 6.2831853f * static_cast<float>(i) / 24.0f;
                const float t = static_cast<float>(j) / 12.0f;
                if (c.type == kLightVolumePyramid)
                    // The cone's rim at depth t and the unit-range sphere cap it ends in.
                    samples.push_back(Vector3f(std::cos(theta) * t, std::sin(theta) * t, t) * 0.999f);
                else
                {
                    const float phi = 3.1415927f * t;
                    samples.push_back(Vector3f(std::sin(phi) * std::cos(theta), std::cos(phi),
                                               std::sin(phi) * std::sin(theta)));
                }
            }
        for (size_t k = 0; k + 2 < indices.size(); k += 3)
        {
            const Vector3f& a = positions[indices[k]];
            const Vector3f n = Cross(positions[indices[k + 1]] - a, positions[indices[k + 2]] - a);
            for (const Vector3f& p : samples)
                ASSERT_LE(Dot(n, p - a), 1e-4f) << "triangle " << k / 3 << " leaves out " << p.x << "," << p.y << ","
                                                 << p.z;
        }
        for (const Vector3f& p : positions)
            EXPECT_LT(Magnitude(p), c.type == kLightVolumePyramid ? 1.8f : 1.3f);
        EXPECT_EQ(BuildLightVolumeMesh(3, *mesh), false);
        DestroyObjectImmediately(mesh);
    }
    EXPECT_EQ(FindLightVolumeMeshType("Cube.fbx"), -1);
    EXPECT_EQ(GetLightVolumeMeshName(3), nullptr);
}

TEST(LightLayerMap, TheFirstFourLeftOutLayersGetStencilValues)
{
    LightLayerMap map;
    // Layers 2, 5, 9, 12 and 20 are left out by some light.
    const uint32_t mask = (1u << 2) | (1u << 5) | (1u << 9) | (1u << 12) | (1u << 20);
    BuildLightLayerMap(map, mask);
    EXPECT_EQ(map.mask, mask);
    EXPECT_EQ(map.count, 5);
    const struct
    {
        int layer, value;
    } expected[] = {{2, 3}, {5, 2}, {9, 1}, {12, 0}, {20, -1}, {0, -1}, {31, -1}};
    for (const auto& e : expected)
        EXPECT_EQ(map.value[e.layer], e.value) << "layer " << e.layer;
}

TEST(LightLayerMap, TheMaskHoldsTheLayersSomeEnabledLightLeavesOut)
{
    Scene scene(3);
    ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
    EXPECT_EQ(LightLayerMaskOfListedLights(), 0u);
    Light* all = scene.AddLight("All", kLightPoint, Vector3f(0, 0, 0), Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 1, 1);
    Light* none = scene.AddLight("None", kLightPoint, Vector3f(0, 0, 0), Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 1, 1);
    all->SetCullingMask(0xFFFFFFFFu);
    none->SetCullingMask(0);
    EXPECT_EQ(LightLayerMaskOfListedLights(), 0u);
    // Far behind any camera: it counts all the same.
    Light* notFive =
        scene.AddLight("NotFive", kLightPoint, Vector3f(0, 0, -500), Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 1, 1);
    notFive->SetCullingMask(~(1u << 5));
    EXPECT_EQ(LightLayerMaskOfListedLights(), 1u << 5);
    notFive->SetEnabled(false);
    EXPECT_EQ(LightLayerMaskOfListedLights(), 0u);
}
}

// The OpenGL ES 2.0 device cannot copy its depth buffer: its deferred loop draws the deferred
// objects' base passes a second time into a depth texture of its own and lights with the
// lighting shader's ES 2.0 programs. Each scene (three lights; a shadowed sun, spot and point
// light) is rendered on ES 2.0 and again on ES 3.0, whose deferred picture matches its forward
// one: the deferred pictures agree. Mesa's ES 2.0 has no shadow samplers, so the spot light's
// map is a plain depth texture there.
struct Gles2DeferredCase
{
    const char* name;
    int type;          // the light of the case; -1 for the three lights without shadows
    Vector3f position;
    Vector3f euler;
    float intensity;
    int insideX, insideY, outsideX, outsideY;  // a shadowed and a lit pixel
};

class DeferredLoopGLES20MesaTest : public DeferredLoopMesaTest
{
protected:
    void SetUp() override
    {
        m_Version = 2;
        DeferredLoopMesaTest::SetUp();
    }
    void StartDevice(int version)
    {
        TearDown();
        m_Version = version;
        DeferredLoopMesaTest::SetUp();
    }
    // The case's scene on the current device; answers its camera.
    Camera* BuildScene(const Gles2DeferredCase& c)
    {
        Scene& scene = *m_Scene;
        QualitySetting& level = scene.Quality().GetCurrentForChange();
        level.shadows = 1;
        level.shadowDistance = 10.0f;
        level.shadowResolution = 3;
        level.pixelLightCount = 4;
        if (c.type < 0)
        {
            scene.Settings().SetAmbientLight(ColorRGBAf(0.15f, 0.12f, 0.1f, 1.0f));
            Camera* camera = scene.AddCamera(Vector3f(0, 2.0f, -6.0f), kRenderPathDeferred);
            GetTransformOf(camera->GetGameObject())->SetLocalEulerAngles(Vector3f(15, 0, 0));
            scene.AddMesh("Floor", kPrimitivePlane, Vector3f(0, -1, 0), Vector3f(1, 1, 1),
                          scene.MakeMaterial(m_Diffuse, ColorRGBAf(0.8f, 0.8f, 0.7f, 1)));
            scene.AddMesh("Ball", kPrimitiveSphere, Vector3f(-1.2f, 0, 0), Vector3f(1.5f, 1.5f, 1.5f),
                          scene.MakeMaterial(m_Diffuse, ColorRGBAf(0.9f, 0.4f, 0.3f, 1)));
            MeshRenderer* box = scene.AddMesh("Box", kPrimitiveCube, Vector3f(1.2f, -0.3f, 0.5f), Vector3f(1, 1.4f, 1),
                                              scene.MakeMaterial(m_Diffuse, ColorRGBAf(0.3f, 0.6f, 0.9f, 1)));
            box->GetGameObject()->SetLayer(5);
            scene.AddLight("Sun", kLightDirectional, Vector3f(0, 5, 0), Vector3f(50, 30, 0),
                           ColorRGBAf(1.0f, 0.95f, 0.8f, 1), 0.6f, 10.0f);
            Light* point = scene.AddLight("Point", kLightPoint, Vector3f(0.3f, 0.6f, -1.2f), Vector3f(0, 0, 0),
                                          ColorRGBAf(1.0f, 0.5f, 0.2f, 1), 1.0f, 4.0f);
            point->SetCullingMask(~(1u << 5));
            scene.AddLight("Spot", kLightSpot, Vector3f(1.5f, 3.0f, -1.0f), Vector3f(70, 0, 0),
                           ColorRGBAf(0.3f, 0.6f, 1.0f, 1), 1.2f, 8.0f);
            return camera;
        }
        Camera* camera = scene.AddCamera(Vector3f(0, 0, -4), kRenderPathDeferred);
        Material* white = scene.MakeMaterial(m_Diffuse, ColorRGBAf(1, 1, 1, 1));
        scene.AddMesh("Floor", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(6, 6, 1), white);
        const bool sun = c.type == kLightDirectional;
        MeshRenderer* box = scene.AddMesh("Box", kPrimitiveCube, sun ? Vector3f(-0.8f, 0.4f, -0.8f) : Vector3f(-1, 0, -1),
                                          sun ? Vector3f(0.6f, 0.6f, 0.6f) : Vector3f(0.3f, 0.3f, 0.3f), white);
        box->SetCastShadows(true);
        Light* light = scene.AddLight(c.name, c.type, c.position, c.euler, ColorRGBAf(1, 1, 1, 1), c.intensity, 10.0f);
        if (c.type == kLightSpot)
            light->SetSpotAngle(60.0f);
        light->SetShadowType(1);
        return camera;
    }
    // Renders the case deferred on the current device.
    void RenderCase(const Gles2DeferredCase& c, std::vector<uint8_t>& deferred)
    {
        Camera* camera = BuildScene(c);
        m_Scene->Render();
        const RenderLoopStats& stats = GetRenderLoopContext(*camera).stats;
        EXPECT_EQ(stats.deferredRenders, 1) << "the deferred loop did not run on OpenGL ES " << m_Version;
        EXPECT_EQ(stats.deferredLights, c.type < 0 ? 3 : 1);
        EXPECT_EQ(stats.deferredShadowedLights, c.type < 0 ? 0 : 1);
        // Only the device that cannot copy its depth draws the base passes again.
        EXPECT_GT(stats.deferredBasePasses, 0);
        EXPECT_EQ(stats.deferredDepthPasses, m_Version == 2 ? stats.deferredBasePasses : 0);
        deferred = ReadWholeFrame(*m_Scene);
        if (c.type >= 0)
        {
            const int inside = m_Scene->Pixel(c.insideX, c.insideY)[0];
            const int outside = m_Scene->Pixel(c.outsideX, c.outsideY)[0];
            EXPECT_GT(outside, inside + 40) << "inside " << inside << " outside " << outside;
        }
    }
};

TEST_F(DeferredLoopGLES20MesaTest, DeferredFramesMatchTheOpenGLES3Ones)
{
    ASSERT_EQ(GetDeviceCapabilities().rendererKind, int(kGfxRendererOpenGLES20));
    const Gles2DeferredCase cases[] = {
        {"three lights", -1, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.0f, 0, 0, 0, 0},
        {"Sun", kLightDirectional, Vector3f(0, 0, -5), Vector3f(0, 45, 0), 0.5f, 32, 38, 54, 38},
        {"Spot", kLightSpot, Vector3f(-2, 0, -2), Vector3f(0, 45, 0), 1.0f, 32, 32, 32, 41},
        {"Point", kLightPoint, Vector3f(-2, 0, -2), Vector3f(0, 0, 0), 1.5f, 32, 32, 32, 41},
    };
    std::vector<std::vector<uint8_t>> gles2;
    for (const Gles2DeferredCase& c : cases)
    {
        SCOPED_TRACE(std::string("OpenGL ES 2.0, ") + c.name);
        if (&c != cases)
            StartDevice(2);
        ASSERT_FALSE(HasFatalFailure());
        std::vector<uint8_t> deferred;
        RenderCase(c, deferred);
        EXPECT_GT(Brightness(deferred), 64L * 64 * 3 * 20) << "the deferred picture is nearly black";
        gles2.push_back(deferred);
    }
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(std::string("OpenGL ES 3.0, ") + cases[i].name);
        StartDevice(3);
        ASSERT_FALSE(HasFatalFailure());
        std::vector<uint8_t> deferred;
        RenderCase(cases[i], deferred);
        EXPECT_EQ(CompareWithTolerance(deferred, gles2[i]), "");
    }
}
