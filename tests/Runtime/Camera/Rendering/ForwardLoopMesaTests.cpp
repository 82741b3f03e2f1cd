#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Rendering/RenderLoop.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"

using rendering_test::Scene;

namespace
{
// The shader's formula in numpy: albedo x (light colour x intensity x 2 x max(0, n.l) +
// ambient), in 0..255 and rounded.
std::vector<double> NumpyDiffuse(const std::string& albedo, const std::string& light, double intensity,
                                 const std::string& normal, const std::string& toLight, const std::string& ambient)
{
    std::ostringstream script;
    script << "import numpy as np\n"
           << "a = np.array([" << albedo << "], dtype=np.float32)\n"
           << "lc = np.array([" << light << "], dtype=np.float32)\n"
           << "n = np.array([" << normal << "], dtype=np.float32); n /= np.linalg.norm(n)\n"
           << "l = np.array([" << toLight << "], dtype=np.float32); l /= np.linalg.norm(l)\n"
           << "amb = np.array([" << ambient << "], dtype=np.float32)\n"
           << "c = a * (lc * np.float32(" << intensity << ") * 2 * max(0.0, float(np.dot(n, l))) + amb)\n"
           << "print(' '.join(str(int(v)) for v in np.clip(np.round(c * 255), 0, 255)))\n";
    const std::string command = "/usr/bin/python3 -c \"" + script.str() + "\"";
    std::vector<double> out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    double value = 0;
    while (fscanf(pipe, "%lf", &value) == 1)
        out.push_back(value);
    pclose(pipe);
    return out;
}

class ForwardLoopMesaTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        m_Scene = std::make_unique<Scene>(GetParam());
        ASSERT_TRUE(m_Scene->Started()) << "OpenGL ES " << GetParam() << " on Mesa: " << m_Scene->Error();
    }
    void TearDown() override { m_Scene.reset(); }
    std::unique_ptr<Scene> m_Scene;
};
}

TEST_P(ForwardLoopMesaTest, DirectionalLightOnAQuadMatchesTheShadersFormula)
{
    Scene& scene = *m_Scene;
    scene.Settings().SetAmbientLight(ColorRGBAf(0.2f, 0.1f, 0.05f, 1.0f));
    Material* material = scene.MakeMaterial(scene.LoadShader("Diffuse.shader"), ColorRGBAf(0.8f, 0.6f, 0.4f, 1.0f));
    scene.AddCamera(Vector3f(0, 0, -2), kRenderPathForward);
    scene.AddMesh("Quad", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(4, 4, 1), material);
    // Forward axis (0, -sin 30, cos 30): the light comes from (0, 0.5, -0.866).
    scene.AddLight("Sun", kLightDirectional, Vector3f(0, 5, 0), Vector3f(30, 0, 0), ColorRGBAf(1.0f, 0.9f, 0.7f, 1.0f),
                   0.5f, 10.0f);
    scene.Render();
    const std::vector<uint8_t> pixel = scene.Pixel(32, 32);
    const std::vector<double> expected =
        NumpyDiffuse("0.8, 0.6, 0.4", "1.0, 0.9, 0.7", 0.5, "0, 0, -1", "0, 0.5, -0.8660254", "0.2, 0.1, 0.05");
    ASSERT_EQ(expected.size(), 3u) << "numpy (/usr/bin/python3 with python3-numpy) gave no answer";
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(pixel[c], expected[static_cast<size_t>(c)], 3.0) << "channel " << c;
}

TEST_P(ForwardLoopMesaTest, FivePointLightsWithLimitTwoGiveTwoAdditivePassesToTheLitObjectOnly)
{
    Scene& scene = *m_Scene;
    scene.Quality().SetPixelLightCount(2);
    Material* material = scene.MakeMaterial(scene.LoadShader("Diffuse.shader"), ColorRGBAf(1, 1, 1, 1));
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -6), kRenderPathForward);
    MeshRenderer* lit = scene.AddMesh("Lit", kPrimitiveQuad, Vector3f(-1, 0, 0), Vector3f(1.5f, 1.5f, 1), material);
    MeshRenderer* dark = scene.AddMesh("Dark", kPrimitiveQuad, Vector3f(1.5f, 0, 0), Vector3f(1, 1, 1), material);
    // Distinct importances: the nearer and brighter, the more important; all out of the
    // dark quad's reach.
    const float intensities[5] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f};
    for (int i = 0; i < 5; ++i)
        scene.AddLight(("Point" + std::to_string(i)).c_str(), kLightPoint, Vector3f(-1.0f, 0.2f * i, -0.6f),
                       Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), intensities[i], 1.2f);
    scene.Render();
    const RenderLoopContext& context = GetRenderLoopContext(*camera);
    ASSERT_EQ(context.forwardAddRenderers.size(), 1u);
    EXPECT_EQ(context.forwardAddRenderers[0], static_cast<const BaseRenderer*>(lit));
    EXPECT_EQ(context.stats.forwardPasses[5], 2);
    EXPECT_EQ(context.stats.forwardPasses[4], 2);
    (void)dark;
    // The lit quad is brighter than the dark one.
    EXPECT_GT(scene.Pixel(24, 32)[0], scene.Pixel(46, 32)[0] + 40);
}

TEST_P(ForwardLoopMesaTest, EightLightsGoThroughTheVertexLitLoopAsFarAsTheDeviceHasSlots)
{
    Scene& scene = *m_Scene;
    Material* material = scene.MakeMaterial(scene.LoadShader("VertexLit.shader"), ColorRGBAf(1, 1, 1, 1));
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -2), kRenderPathVertex);
    scene.AddMesh("Quad", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(4, 4, 1), material);
    scene.Render();
    const uint8_t unlit = scene.Pixel(32, 32)[0];
    for (int i = 0; i < 8; ++i)
        scene.AddLight(("Point" + std::to_string(i)).c_str(), kLightPoint, Vector3f(-0.7f + 0.2f * i, 0.0f, -1.5f),
                       Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 0.3f, 10.0f);
    scene.Render();
    const RenderLoopContext& context = GetRenderLoopContext(*camera);
    EXPECT_EQ(context.stats.vertexLitPasses[1], 1);
    // All eight reach the quad; the device's slots take the most important ones.
    const int slots = std::min(GetDeviceCapabilities().maxLights, 8);
    for (int i = 0; i < 8; ++i)
    {
        int index = 0;
        ASSERT_TRUE(BuiltinShaderParams::Find(("movra_LightColor" + std::to_string(i)).c_str(), index));
        const float red = GetGfxDevice().GetBuiltinParamValues().GetVectorParam(index)[0];
        if (i < slots)
        {
            EXPECT_GT(red, 0.0f) << "slot " << i;
        }
    }
    EXPECT_GT(scene.Pixel(32, 32)[0], unlit + 20) << "unlit " << int(unlit);
}

TEST_P(ForwardLoopMesaTest, LinearFogPullsTheQuadTowardsTheFogColour)
{
    Scene& scene = *m_Scene;
    scene.Settings().SetAmbientLight(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    Material* material = scene.MakeMaterial(scene.LoadShader("Diffuse.shader"), ColorRGBAf(0.0f, 0.0f, 0.5f, 1.0f));
    scene.AddCamera(Vector3f(0, 0, -3), kRenderPathForward);
    scene.AddMesh("Quad", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(6, 6, 1), material);
    scene.Render();
    const std::vector<uint8_t> clear = scene.Pixel(32, 32);
    scene.Settings().SetFogColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    scene.Settings().SetFogMode(1);
    scene.Settings().SetLinearFogStart(0.0f);
    scene.Settings().SetLinearFogEnd(6.0f);
    scene.Settings().SetUseFog(true);
    scene.Render();
    const std::vector<uint8_t> foggy = scene.Pixel(32, 32);
    scene.Settings().SetUseFog(false);
    scene.Render();
    const std::vector<uint8_t> clearAgain = scene.Pixel(32, 32);
    EXPECT_LT(clear[0], 5);
    EXPECT_GT(clear[2], 120);
    // Part way into the fog: fog colour and object mix, their shares adding up to one.
    EXPECT_GT(foggy[0], 60);
    EXPECT_LT(foggy[2], clear[2] - 30);
    EXPECT_NEAR(foggy[0] / 255.0 + foggy[2] / static_cast<double>(clear[2]), 1.0, 0.05);
    EXPECT_EQ(clearAgain, clear);
}

TEST_P(ForwardLoopMesaTest, ObjectsBatchOnlyUnderTheSameLights)
{
    Scene& scene = *m_Scene;
    scene.AddCamera(Vector3f(0, 0, -6), kRenderPathForward);
    // A point light whose range reaches the left quads only, so the two halves get different
    // light records.
    scene.AddLight("Point", kLightPoint, Vector3f(-2.0f, 0.0f, -0.5f), Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 1.0f,
                   1.5f);
    struct Case
    {
        const char* shader;
        int batches;
        int batchedCalls;
    };
    // The two the light misses share one record and batch. Unlit, the two it reaches take it as
    // a vertex light and batch under a record of their own; lit, they get additive passes and
    // draw apart.
    for (const Case& c : {Case{"Unlit-Color.shader", 2, 4}, Case{"Diffuse.shader", 1, 2}})
    {
        SCOPED_TRACE(c.shader);
        Material* material = scene.MakeMaterial(scene.LoadShader(c.shader), ColorRGBAf(1, 1, 1, 1));
        std::vector<MeshRenderer*> quads;
        for (int i = 0; i < 4; ++i)
            quads.push_back(scene.AddMesh(("Quad" + std::to_string(i)).c_str(), kPrimitiveQuad,
                                          Vector3f(i < 2 ? -2.4f + 0.5f * i : 1.9f + 0.5f * i, 0, 0),
                                          Vector3f(0.4f, 0.4f, 1), material));
        GfxDevice& device = GetGfxDevice();
        device.ResetFrameStats();
        scene.Render();
        const GfxDeviceStats::BatchStats batches = device.GetFrameStats().GetBatchStats();
        EXPECT_EQ(batches.batchedCalls, c.batchedCalls);
        EXPECT_EQ(batches.batches, c.batches);
        for (MeshRenderer* quad : quads)
            quad->GetGameObject()->SetActivation(false);
    }
}

// Two half-transparent quads, one behind the other, blend in back-to-front order. A frame
// that draws what the last one drew keeps its order; swapping the quads' depths between
// frames swaps the order, and the colour over them follows.
TEST_P(ForwardLoopMesaTest, TransparentOrderFollowsDepthsChangedBetweenFrames)
{
    Scene& scene = *m_Scene;
    scene.AddCamera(Vector3f(0, 0, -6), kRenderPathForward);
    Shader* shader = scene.LoadShader("Sprites-Default.shader");
    MeshRenderer* red = scene.AddMesh("Red", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(2, 2, 1),
                                      scene.MakeMaterial(shader, ColorRGBAf(1, 0, 0, 0.5f)));
    MeshRenderer* blue = scene.AddMesh("Blue", kPrimitiveQuad, Vector3f(0, 0, 1), Vector3f(2, 2, 1),
                                       scene.MakeMaterial(shader, ColorRGBAf(0, 0, 1, 0.5f)));
    scene.Render();
    const std::vector<uint8_t> redInFront = scene.Pixel(32, 32);
    scene.Render();
    EXPECT_EQ(scene.Pixel(32, 32), redInFront);
    EXPECT_GT(redInFront[0], redInFront[2] + 40);
    GetTransformOf(red->GetGameObject())->SetPosition(Vector3f(0, 0, 1));
    GetTransformOf(blue->GetGameObject())->SetPosition(Vector3f(0, 0, 0));
    scene.Render();
    const std::vector<uint8_t> blueInFront = scene.Pixel(32, 32);
    EXPECT_GT(blueInFront[2], blueInFront[0] + 40);
    scene.Render();
    EXPECT_EQ(scene.Pixel(32, 32), blueInFront);
}

namespace forward_loop_test
{
// Keeps every sRGB-write switch the loop makes.
class SRGBRecordingDevice : public RecordingGfxDevice
{
public:
    void SetSRGBWrite(bool enable) override { srgbWrites.push_back(enable); }
    std::vector<bool> srgbWrites;
};
} // namespace forward_loop_test

// In linear colour space the forward and vertex-lit loops write sRGB into the back buffer and
// into an sRGB target texture, never into a plain one; they switch the write off when they end.
TEST_P(ForwardLoopMesaTest, SRGBWriteFollowsTheCamerasTarget)
{
    Scene& scene = *m_Scene;
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -5), kRenderPathForward);
    auto* target = dynamic_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(target, nullptr);
    target->SetWidth(16);
    target->SetHeight(16);
    struct Case
    {
        const char* what;
        bool hasTarget;
        bool srgbTarget;
        bool linear;
        bool expected;
    };
    const Case cases[] = {{"back buffer", false, false, true, true},
                          {"sRGB target", true, true, true, true},
                          {"plain target", true, false, true, false},
                          {"gamma space", true, true, false, false}};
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
        camera->SetTargetTextureID(c.hasTarget ? target->GetInstanceID() : 0);
        for (const bool vertexLit : {false, true})
        {
            forward_loop_test::SRGBRecordingDevice device;
            SetGfxDevice(&device);
            RenderLoopContext context;
            context.camera = camera;
            std::vector<RenderQueueItem> empty;
            if (vertexLit)
                VertexLitRenderLoop(context, empty, false, VisibleLightList(), c.linear, false);
            else
                ForwardShaderRenderLoop(context, empty, false, false, nullptr, VisibleLightList(), c.linear, false);
            SetGfxDevice(&real);
            ASSERT_EQ(device.srgbWrites.size(), 2u) << c.what << vertexLit;
            EXPECT_EQ(device.srgbWrites[0], c.expected) << c.what << vertexLit;
            EXPECT_FALSE(device.srgbWrites[1]) << c.what << vertexLit;
        }
    }
    caps.hasSRGBReadWrite = savedSRGB;
    SetActiveColorSpaceQueries(nullptr, nullptr);
    camera->SetTargetTextureID(0);
    DestroyObjectImmediately(target);
}

INSTANTIATE_TEST_SUITE_P(Devices, ForwardLoopMesaTest, ::testing::Values(3, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "GLES" + std::to_string(info.param); });

// A pass that requires soft vegetation runs only at a quality level that has it on; a pass
// without options always runs, and an index beyond the passes is never supported.
TEST(ForwardLoop, PassesRequiringSoftVegetationFollowTheQualityLevel)
{
    Scene scene(3);
    ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
    const char* const source = R"(Shader "Hidden/Test-SoftVegetationPasses" {
SubShader {
  Pass { Tags { "LightMode" = "Always" } Color (1, 1, 1, 1) }
  Pass { Tags { "LightMode" = "Always" "RequireOptions" = "SoftVegetation" } Color (1, 0, 0, 1) }
}
Fallback Off
})";
    Material* material = scene.MakeMaterial(scene.MakeShader(source), ColorRGBAf(1, 1, 1, 1));
    ASSERT_EQ(material->GetPassCount(), 2);
    QualitySetting& level = scene.Quality().GetCurrentForChange();
    for (const bool soft : {false, true})
    {
        level.softVegetation = soft;
        EXPECT_TRUE(material->IsPassSupported(0)) << soft;
        EXPECT_EQ(material->IsPassSupported(1), soft);
        EXPECT_FALSE(material->IsPassSupported(2));
        EXPECT_FALSE(material->IsPassSupported(-1));
    }
}
