// Deferred lighting against forward rendering: the same small scene through both paths on
// Mesa's OpenGL ES 3.0, read back and compared with the golden-image tolerance; objects without
// a deferred pass drawn by the forward loop afterwards; the light-layer stencil values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Rendering/RenderLoop.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/RenderTexturePool.h"
#include "Runtime/Textures/Objects/TexturePlayerHooks.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"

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
        m_Scene = std::make_unique<Scene>(3);
        ASSERT_TRUE(m_Scene->Started()) << "OpenGL ES 3 on Mesa: " << m_Scene->Error();
        // The camera target, normals, light buffer and depth copy are pool temporaries.
        ApplyDeviceTextureCapabilities();
        RenderTexturePool::InitializeModule();
        m_Saved = GetDeviceCapabilities().hasDeferredLighting;
        ComputeDeferredLightingCapability();
        ASSERT_TRUE(GetDeviceCapabilities().hasDeferredLighting)
            << "the OpenGL ES 3.0 device on Mesa does not offer deferred lighting";
        m_Mapper = dynamic_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
        m_Mapper->AddShader(m_Scene->LoadShader("Internal-PrePassLighting.shader"), "Hidden/Internal-PrePassLighting");
        SetManagerInTable(kScriptMapper, m_Mapper);
        m_Diffuse = m_Scene->LoadShader("Diffuse.shader");
    }
    void TearDown() override
    {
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

    std::unique_ptr<Scene> m_Scene;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Diffuse = nullptr;
    bool m_Saved = false;
};

// A floor, a sphere and a cube lit by a directional, a point and a spot light (one of them
// leaving the cube's layer out), and by ambient light: both paths give the same picture.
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

    std::vector<uint8_t> forward, deferred;
    RenderBothPaths(*camera, forward, deferred);
    const RenderLoopStats& stats = GetRenderLoopContext(*camera).stats;
    EXPECT_EQ(stats.deferredLights, 3);
    EXPECT_EQ(stats.deferredBasePasses, 3);
    EXPECT_EQ(stats.deferredFinalPasses, 3);
    EXPECT_EQ(stats.deferredLeftovers, 0);
    EXPECT_GT(Brightness(forward), 64L * 64 * 3 * 20) << "the forward picture is nearly black";
    EXPECT_EQ(CompareWithTolerance(forward, deferred), "");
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

TEST(LightLayerMap, TheMaskHoldsTheLayersSomeLightLeavesOut)
{
    VisibleLightList lights;
    EXPECT_EQ(LightLayerMaskOf(lights), 0u);
    VisibleLight all, notFive, none;
    all.cullingMask = 0xFFFFFFFFu;
    notFive.cullingMask = ~(1u << 5);
    none.cullingMask = 0;
    lights.lights = {all, none};
    EXPECT_EQ(LightLayerMaskOf(lights), 0u);
    lights.lights.push_back(notFive);
    EXPECT_EQ(LightLayerMaskOf(lights), 1u << 5);
}
}
