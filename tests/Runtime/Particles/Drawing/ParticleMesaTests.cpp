// Particles drawn on Mesa (OpenGL ES 2.0 and 3.0, llvmpipe) with the demo's alpha-blended
// particle shader and read back: one billboard of known size and colour, the sheet frame a
// particle shows at three ages, and the same picture on both devices against a stored one.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Classes/OffscreenShellGLES2.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/RuntimeBuild.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tests/Runtime/Meshes/Drawing/MeshDrawingPictures.h"
#include "tests/Runtime/Particles/ParticleTestSupport.h"
#include "tools/prismel/PrismelDevice.h"

namespace
{
// The pixel positions used in the tests, such as the centre at 32, assume 64 pixels for the 8-unit
// view.
constexpr int kSize = MeshDrawingPictures::kPictureSize;
const char kGolden[] = MOVRA_SOURCE_DIR "/tests/Runtime/Particles/Drawing/fixtures/particles.png";
// Equals the grey of 0.2 that Begin clears with, since 0.2 × 255 = 51; the two have to change
// together.
const uint8_t kBackground[3] = {51, 51, 51};

// The test parameter is the major OpenGL ES version, so each test body runs once per device.
class ParticleMesa : public ParticleTests::ParticleSceneTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        ParticleSceneTest::SetUp();
        std::string error;
        ASSERT_TRUE(prismel_device::Start(GetParam(), error))
            << "OpenGL ES " << GetParam() << " device on Mesa could not start: " << error;
        // Set only after a successful start. GoogleTest calls TearDown even when SetUp fails
        // fatally, and TearDown uses this to avoid stopping a device that never ran.
        m_Started = true;
        m_Gles3 = GetParam() == 3;
        m_BackBuffer = m_Gles3 ? offscreen_gles3::InstallBackBuffer(kSize, kSize, 1) : offscreen_shell::InstallBackBuffer();
        ASSERT_TRUE(m_BackBuffer) << "the off-screen back buffer is incomplete";
        // The cast is valid only because m_Gles3 says which kind of device was started.
        if (m_Gles3)
            static_cast<GfxDeviceGLES30&>(GetGfxDevice()).BindDefaultFramebuffer();
        const std::string text =
            MeshDrawingPictures::ReadShaderText(MOVRA_SOURCE_DIR "/data/demo/shaders/DemoParticleAlpha.shader");
        ShaderErrors errors;
        // The platform argument has to match the running device, as the shader is built for either
        // ES 2 or ES 3.
        m_Shader.reset(Prismel::ParseShader(text.data(), text.size(),
                                            m_Gles3 ? Prismel::kPlatformGLES3 : Prismel::kPlatformGLES, errors, nullptr,
                                            nullptr));
        ASSERT_TRUE(m_Shader) << "DemoParticleAlpha does not build";
        // A camera at the origin looking along +z, drawn with an orthographic 8 x 8 unit view.
        GameObject* eye = Track(CreateGameObject("Eye", "Camera", nullptr));
        // A borrowed pointer: the camera belongs to the tracked game object.
        m_Camera = dynamic_cast<Camera*>(eye->FindComponentExact(Camera::kClassId));
        GetRenderManager().SetCurrentCamera(m_Camera);
    }
    void TearDown() override
    {
        // Cleared before the base fixture cleans up, so the render manager is not left pointing at
        // this test's camera.
        GetRenderManager().SetCurrentCamera(nullptr);
        ParticleSceneTest::TearDown();
        // The shader, the textures and the back buffer are released while the device is still
        // running; Stop has to come last.
        m_Shader.reset();
        if (m_Started)
        {
            for (TextureID texture : m_Textures)
                GetGfxDevice().DeleteTexture(texture);
            if (m_BackBuffer && m_Gles3)
                offscreen_gles3::RemoveBackBuffer();
            prismel_device::Stop();
        }
    }

    // A texture of width × height RGBA texels, the bottom row first, sampled nearest.
    TextureID MakeTexture(int width, int height, const std::vector<uint8_t>& texels)
    {
        GfxDevice& device = GetGfxDevice();
        const TextureID texture = device.CreateTextureID();
        device.UploadTexture2D(texture, kTexDim2D, texels.data(), static_cast<int>(texels.size()), width, height,
                               kTexFormatRGBA32, 1, 0, 0, 0, 0);
        device.SetTextureParams(texture, kTexDim2D, 0, 1, 1, false, 0);
        // Remembered so that TearDown can delete it; callers do not free textures themselves.
        m_Textures.push_back(texture);
        return texture;
    }
    // Prepares a frame and applies the shader's first pass. It must run before Render, which needs
    // the returned bindings; the result can be null, so the tests assert on it first.
    const ShaderChannelBindings* Begin(TextureID texture)
    {
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(0, 0, kSize, kSize);
        const float grey[4] = {0.2f, 0.2f, 0.2f, 1};
        device.Clear(7, grey, 1.0f, 0);
        Matrix4x4f projection;
        // Eight units across 64 pixels make 8 pixels a unit whatever the depth. The particles lie
        // 8 to 12 units away, well between the near and far planes.
        projection.SetOrthoLike(-4.0f, 4.0f, -4.0f, 4.0f, 0.1f, 100.0f);
        device.SetViewMatrix(m_Camera->GetWorldToCameraMatrix());
        device.SetProjectionMatrix(projection);
        m_Sheet.SetVector(FastPropertyName("_Color").index, 1.0f, 1.0f, 1.0f, 1.0f);
        m_Sheet.SetTexture(FastPropertyName("_MainTex").index, texture, kTexDim2D);
        Prismel::Pass& pass = *m_Shader->subShaders[m_Shader->activeSubShader]->passes[0];
        return Prismel::Pass::ApplyPass(pass, 0, &m_Sheet, nullptr);
    }
    // The capture delivers the bottom row first, while Pixel and the stored picture count from the
    // top. Output row 0 is therefore copied from row 63, row 1 from row 62, and so on.
    std::vector<uint8_t> ReadTopDown()
    {
        std::vector<uint8_t> bottomUp(kSize * kSize * 4);
        EXPECT_TRUE(GetGfxDevice().CaptureScreenshot(0, 0, kSize, kSize, bottomUp.data()));
        std::vector<uint8_t> rgba(bottomUp.size());
        for (int y = 0; y < kSize; ++y)
            std::copy_n(bottomUp.begin() + (kSize - 1 - y) * kSize * 4, kSize * 4, rgba.begin() + y * kSize * 4);
        return rgba;
    }
    // Four bytes a pixel: (32, 32) starts at byte (32 × 64 + 32) × 4 = 8320. The coordinates are
    // not checked, and the pointer is valid only as long as the vector.
    static const uint8_t* Pixel(const std::vector<uint8_t>& rgba, int x, int y)
    {
        return rgba.data() + (size_t(y) * kSize + size_t(x)) * 4;
    }
    // A quiet system with one particle at world position p, of size and colour, aged by age.
    ParticleSystem* OneParticle(const Vector3f& p, float size, ColorRGBA32 colour, float age = 0.0f)
    {
        ParticleSystem* system = MakeSystem("Mesa");
        Quiet(*system);
        // The particle is written by hand below, so the system is stopped first.
        system->Stop();
        ParticleSystemParticles& ps = system->GetParticles();
        // The arrays must have their one element before index 0 is written.
        ps.Resize(1);
        ps.position[0] = p;
        ps.velocity[0] = ps.animatedVelocity[0] = Vector3f(0, 0, 0);
        ps.rotation[0] = 0.0f;
        ps.size[0] = size;
        ps.color[0] = colour;
        ps.randomSeed[0] = 9;
        ps.startLifetime[0] = 1.0f;
        // With a start lifetime of 1, the remaining lifetime is one minus the age: an age of 0.4
        // leaves 0.6, so the particle is 40 percent through its life.
        ps.lifetime[0] = 1.0f - age;
        // Raised so that a limit on the drawn size does not shrink the large billboards used here.
        RendererOf(*system)->SetMaxParticleSize(10.0f);
        return system;
    }
    static ParticleSystemRenderer* RendererOf(ParticleSystem& system)
    {
        return dynamic_cast<ParticleSystemRenderer*>(
            system.GetGameObject()->FindComponentExact(ParticleSystemRenderer::kClassId));
    }
    // A single opaque white texel leaves the picture's colour to the particle.
    TextureID White() { return MakeTexture(1, 1, {255, 255, 255, 255}); }
    // The 4 × 4 sheet: frame i (left to right from the top row) has colour (16 i, 255 − 16 i, 128).
    TextureID Sheet()
    {
        std::vector<uint8_t> texels;
        for (int bottomRow = 0; bottomRow < 4; ++bottomRow)
            for (int column = 0; column < 4; ++column)
            {
                // Texels are uploaded from the bottom row, but frames count from the top: bottom
                // row 0 holds frames 12 to 15 and bottom row 3 holds frames 0 to 3. Frame 6 gets
                // the colour (96, 159, 128). The highest frame, 15, gives 240 and 15, so both
                // channels fit in a byte.
                const int frame = (3 - bottomRow) * 4 + column;
                texels.insert(texels.end(), {uint8_t(16 * frame), uint8_t(255 - 16 * frame), 128, 255});
            }
        return MakeTexture(4, 4, texels);
    }

    std::unique_ptr<Prismel::Shader> m_Shader;
    Prismel::PropertySheet m_Sheet;
    std::vector<TextureID> m_Textures;
    Camera* m_Camera = nullptr;
    bool m_Started = false;
    bool m_BackBuffer = false;
    bool m_Gles3 = false;
};
} // namespace

TEST_P(ParticleMesa, ABillboardCoversItsSizeInItsColour)
{
    // Size 2 at 10 units in front: ±1 unit, 8 pixels a unit, so 16 × 16 pixels around the centre.
    ParticleSystem* system = OneParticle(Vector3f(0, 0, 10), 2.0f, ColorRGBA32(200, 100, 50, 255));
    const ShaderChannelBindings* bindings = Begin(White());
    ASSERT_NE(bindings, nullptr);
    RendererOf(*system)->Render(0, *bindings);
    const std::vector<uint8_t> frame = ReadTopDown();
    // The box starts inside out, so the first differing pixel sets all four edges. If nothing was
    // drawn, right stays -1 and the assertion below stops the test before the box is measured.
    int left = kSize, right = -1, top = kSize, bottom = -1;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (std::abs(int(Pixel(frame, x, y)[0]) - kBackground[0]) > 20)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "nothing was drawn";
    // Both edges are inclusive, hence the + 1.
    EXPECT_NEAR(right - left + 1, 16, 2);
    EXPECT_NEAR(bottom - top + 1, 16, 2);
    // Columns 24 to 39 give (24 + 39 + 1) / 2 = 32, the middle of the picture measured in pixel
    // edges.
    EXPECT_NEAR((left + right + 1) / 2.0, 32.0, 2.0);
    EXPECT_NEAR((top + bottom + 1) / 2.0, 32.0, 2.0);
    const uint8_t* centre = Pixel(frame, 32, 32);
    // The particle is fully opaque, so no background shows through and the centre has the
    // particle's own colour.
    EXPECT_NEAR(centre[0], 200, 3);
    EXPECT_NEAR(centre[1], 100, 3);
    EXPECT_NEAR(centre[2], 50, 3);
}

TEST_P(ParticleMesa, TheSheetFrameFollowsTheParticlesAge)
{
    // The frame is the age times the 16 tiles, rounded down: 0.1 gives 1.6 and frame 1, 0.4 gives
    // 6.4 and frame 6, 0.8 gives 12.8 and frame 12.
    struct Case
    {
        float age;
        int frame;
    } cases[] = {{0.1f, 1}, {0.4f, 6}, {0.8f, 12}};
    const TextureID sheet = Sheet();
    for (const Case& c : cases)
    {
        ParticleSystem* system = OneParticle(Vector3f(0, 0, 10), 4.0f, ColorRGBA32(255, 255, 255, 255), c.age);
        UVModule& uv = system->GetUVModule();
        uv.enabled = true;
        uv.tilesX = uv.tilesY = 4;
        uv.frameOverTime.minMaxState = kMMCCurve;
        uv.frameOverTime.scalar = 1.0f;
        // Keys from (0, 0) to (1, 1) with slopes of 1 at both ends make the curve a straight line,
        // so its value equals the age. Other slopes would bend it and shift the expected frames.
        Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
        for (Keyframe& key : keys)
            key.inSlope = key.outSlope = 1.0f;
        uv.frameOverTime.maxCurve.GetKeys().clear();
        uv.frameOverTime.maxCurve.GetKeys().InsertRange(uv.frameOverTime.maxCurve.GetKeys().end(), keys, keys + 2);
        // The keys were replaced in place, so anything the curve cached from the old ones has to
        // be dropped.
        uv.frameOverTime.maxCurve.ResetCache();
        uv.CheckConsistency();
        const ShaderChannelBindings* bindings = Begin(sheet);
        ASSERT_NE(bindings, nullptr);
        RendererOf(*system)->Render(0, *bindings);
        const std::vector<uint8_t> frame = ReadTopDown();
        const uint8_t* centre = Pixel(frame, 32, 32);
        // A frame is one texel sampled nearest, so its colour is uniform and one pixel identifies
        // it: frame 6 must read 96 in red and 159 in green.
        EXPECT_NEAR(centre[0], 16 * c.frame, 3) << "age " << c.age;
        EXPECT_NEAR(centre[1], 255 - 16 * c.frame, 3) << "age " << c.age;
        // The next round makes a new system, so this one is switched off first.
        system->GetGameObject()->SetActivation(false);
    }
}

TEST_P(ParticleMesa, BothDevicesDrawTheStoredPicture)
{
    // Three overlapping billboards, the middle one turned, blended in sorted order.
    ParticleSystem* system = OneParticle(Vector3f(0, 0, 10), 3.0f, ColorRGBA32(255, 60, 60, 200));
    ParticleSystemParticles& ps = system->GetParticles();
    // OneParticle supplied the prepared system; its single particle is overwritten together with
    // the two new ones.
    ps.Resize(3);
    // Listed from far to near for a camera looking along +z. Blending depends on the drawing
    // order, so the distance sort set below affects the overlapping pixels.
    const Vector3f positions[3] = {Vector3f(-1.5f, 1, 12), Vector3f(0, 0, 10), Vector3f(1.5f, -1, 8)};
    const ColorRGBA32 colours[3] = {ColorRGBA32(255, 60, 60, 200), ColorRGBA32(60, 255, 60, 160),
                                    ColorRGBA32(60, 60, 255, 220)};
    for (size_t i = 0; i < 3; ++i)
    {
        ps.position[i] = positions[i];
        ps.velocity[i] = ps.animatedVelocity[i] = Vector3f(0, 0, 0);
        ps.rotation[i] = i == 1 ? 0.5f : 0.0f;
        ps.size[i] = 3.0f;
        ps.color[i] = colours[i];
        // Fixed seeds keep the picture repeatable.
        ps.randomSeed[i] = static_cast<uint32_t>(i);
        ps.startLifetime[i] = 1.0f;
        ps.lifetime[i] = 1.0f;
    }
    RendererOf(*system)->SetSortMode(kParticleSortByDistance);
    const ShaderChannelBindings* bindings = Begin(White());
    ASSERT_NE(bindings, nullptr);
    RendererOf(*system)->Render(0, *bindings);
    const std::vector<uint8_t> frame = ReadTopDown();
    // Only the ES 3 run may write the stored picture; the ES 2 run is always a comparison against
    // it.
    if (std::getenv("MOVRA_UPDATE_GOLDEN") != nullptr && m_Gles3)
    {
        ASSERT_TRUE(MeshDrawingPictures::WritePng(kGolden, frame)) << kGolden;
    }
    std::vector<uint8_t> golden;
    ASSERT_TRUE(MeshDrawingPictures::ReadPng(kGolden, golden))
        << "no stored picture " << kGolden << " (MOVRA_UPDATE_GOLDEN=1 writes it)";
    const int differing = MeshDrawingPictures::DifferingPixels(frame, golden);
    // Up to 20 of the 4096 pixels may differ. Beyond that the actual frame is saved for
    // inspection, with the ES version in its name so that the two devices do not overwrite each
    // other's picture.
    if (differing > 20)
        MeshDrawingPictures::WritePng(testing::TempDir() + "particles-actual-es" + std::to_string(GetParam()) + ".png",
                                      frame);
    EXPECT_LE(differing, 20) << "pixels differ from " << kGolden << " on OpenGL ES " << GetParam();
}

// The generator names the instances GLES2 and GLES3 in place of the default indices 0 and 1.
INSTANTIATE_TEST_SUITE_P(Devices, ParticleMesa, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "GLES" + std::to_string(info.param); });
