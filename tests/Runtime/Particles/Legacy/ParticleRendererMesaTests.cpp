// Legacy particle quads drawn on Mesa (OpenGL ES 3.0, llvmpipe) through the device's dynamic
// vertex buffer in view space: a billboard and a particle stretched along its velocity, read
// back against a stored picture.
#include <gtest/gtest.h>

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
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/RuntimeBuild.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tests/Runtime/Meshes/Drawing/MeshDrawingPictures.h"
#include "tests/Runtime/Particles/Legacy/LegacyParticleTestSupport.h"
#include "tools/prismel/PrismelDevice.h"

namespace
{
// The pixel positions tested below assume 8 world units across this size at 8 pixels a unit, so
// they hold for a 64-pixel picture; another size moves every one of them.
constexpr int kLegacyPictureSize = MeshDrawingPictures::kPictureSize;
const char kLegacyGolden[] = MOVRA_SOURCE_DIR "/tests/Runtime/Particles/Legacy/fixtures/legacy-quads.png";

// Owns the device, back buffer, shader and texture for one test. SetUp brings them up in order,
// Begin readies a frame for Render, and ReadTopDown fetches the result. The two flags record how
// far SetUp got, so TearDown undoes just that much.
class LegacyParticleMesa : public LegacyParticleTests::LegacyParticleTest
{
protected:
    // A failed ASSERT returns from here and skips the test body, but gtest still calls TearDown.
    // That is why each flag is set right after its own assertion and not at the end.
    void SetUp() override
    {
        LegacyParticleTest::SetUp();
        std::string error;
        ASSERT_TRUE(prismel_device::Start(3, error)) << "OpenGL ES 3 device on Mesa could not start: " << error;
        m_Started = true;
        ASSERT_TRUE(offscreen_gles3::InstallBackBuffer(kLegacyPictureSize, kLegacyPictureSize, 1))
            << "the off-screen back buffer is incomplete";
        m_BackBuffer = true;
        static_cast<GfxDeviceGLES30&>(GetGfxDevice()).BindDefaultFramebuffer();
        const std::string text =
            MeshDrawingPictures::ReadShaderText(MOVRA_SOURCE_DIR "/data/demo/shaders/Sprites-Default.shader");
        ShaderErrors errors;
        m_Shader.reset(Prismel::ParseShader(text.data(), text.size(), Prismel::kPlatformGLES3, errors, nullptr, nullptr));
        ASSERT_TRUE(m_Shader) << "Sprites-Default does not build";
        // A camera at (0, 0, -10) looking along +z.
        GameObject* eye = Track(CreateGameObject("Eye", "Camera", nullptr));
        dynamic_cast<Transform*>(eye->GetTransform())->SetLocalPosition(Vector3f(0, 0, -10));
        m_Camera = dynamic_cast<Camera*>(eye->FindComponentExact(Camera::kClassId));
        GetRenderManager().SetCurrentCamera(m_Camera);
    }
    // Runs while the device is still up, since the shader and the texture belong to it. Ids in
    // m_Made are looked up afresh, so one that no longer yields a GameObject is skipped.
    void TearDown() override
    {
        // Drops the camera pointer before the base class tears its objects down, so the render
        // manager is not left holding it.
        GetRenderManager().SetCurrentCamera(nullptr);
        for (int32_t id : m_Made)
            if (GameObject* holder = dynamic_cast<GameObject*>(FindObjectByInstanceId(id)))
                if (Renderer* renderer = dynamic_cast<Renderer*>(holder->FindComponentDerived(Renderer::kClassId)))
                    renderer->UpdatePendingRegistration(false);
        LegacyParticleTest::TearDown();
        m_Shader.reset();
        if (m_White != 0)
            GetGfxDevice().DeleteTexture(m_White);
        if (m_BackBuffer)
            offscreen_gles3::RemoveBackBuffer();
        if (m_Started)
            prismel_device::Stop();
    }
    // Must run before any Render call, and its result must be checked for null. ApplyPass comes
    // last because it reads the colour and texture put in m_Sheet just before.
    const ShaderChannelBindings* Begin()
    {
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(0, 0, kLegacyPictureSize, kLegacyPictureSize);
        // 0.2 of 255 is 51, which lies under the limits of 60 and 80 in the pixel checks, so bare
        // background passes as "nothing drawn here".
        const float grey[4] = {0.2f, 0.2f, 0.2f, 1};
        device.Clear(7, grey, 1.0f, 0);
        Matrix4x4f projection;
        projection.SetOrthoLike(-4.0f, 4.0f, -4.0f, 4.0f, 0.1f, 100.0f);
        device.SetViewMatrix(m_Camera->GetWorldToCameraMatrix());
        device.SetProjectionMatrix(projection);
        m_Sheet.SetVector(FastPropertyName("_Color").index, 1.0f, 1.0f, 1.0f, 1.0f);
        // The texture is made on the first call and kept; zero means not made yet, here and in
        // TearDown. One white texel and a white _Color leave the tint to the vertex colours.
        if (m_White == 0)
        {
            m_White = device.CreateTextureID();
            const uint8_t white[4] = {255, 255, 255, 255};
            device.UploadTexture2D(m_White, kTexDim2D, white, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
        }
        m_Sheet.SetTexture(FastPropertyName("_MainTex").index, m_White, kTexDim2D);
        Prismel::Pass& pass = *m_Shader->subShaders[m_Shader->activeSubShader]->passes[0];
        return Prismel::Pass::ApplyPass(pass, 0, &m_Sheet, nullptr);
    }
    // OpenGL hands rows back from the bottom up, while the stored picture and Pixel count from the
    // top. Row y is copied from row 63 - y, so the top row comes from bottom-up row 63. The check
    // is EXPECT because a fatal assertion cannot stand in a function that returns a value.
    std::vector<uint8_t> ReadTopDown()
    {
        std::vector<uint8_t> bottomUp(kLegacyPictureSize * kLegacyPictureSize * 4);
        EXPECT_TRUE(GetGfxDevice().CaptureScreenshot(0, 0, kLegacyPictureSize, kLegacyPictureSize, bottomUp.data()));
        std::vector<uint8_t> rgba(bottomUp.size());
        for (int y = 0; y < kLegacyPictureSize; ++y)
            std::copy_n(bottomUp.begin() + (kLegacyPictureSize - 1 - y) * kLegacyPictureSize * 4, kLegacyPictureSize * 4,
                        rgba.begin() + y * kLegacyPictureSize * 4);
        return rgba;
    }
    // Points at the four RGBA bytes inside the vector, so it is valid only while the vector lives,
    // and x and y are not range-checked. Pixel (16, 20) starts at byte (20 × 64 + 16) × 4 = 5184.
    static const uint8_t* Pixel(const std::vector<uint8_t>& rgba, int x, int y)
    {
        return rgba.data() + (size_t(y) * kLegacyPictureSize + size_t(x)) * 4;
    }
    // A renderer of the given mode whose emitter holds exactly the one particle.
    ParticleRenderer* Drawn(int mode, const Particle& particle)
    {
        GameObject* holder = MakeHolder({"EllipsoidParticleEmitter", "ParticleRenderer"});
        auto* emitter = Get<EllipsoidParticleEmitter>(holder);
        // Emission is off so that the emitter adds nothing to the particle pushed by hand.
        emitter->m_Emit = false;
        emitter->GetParticles().push_back(particle);
        auto* renderer = Get<ParticleRenderer>(holder);
        renderer->m_StretchParticles = mode;
        renderer->m_MaxParticleSize = 1.0f;
        return renderer;
    }

    std::unique_ptr<Prismel::Shader> m_Shader;
    Prismel::PropertySheet m_Sheet;
    TextureID m_White = 0;
    Camera* m_Camera = nullptr;
    bool m_Started = false;
    bool m_BackBuffer = false;
};

// The colour word holds red in its lowest byte: 0xFF0000FF is opaque red and 0xFF00FF00 opaque
// green. Fields not set here, rotation among them, stay zero from the braces.
Particle ColouredParticle(const Vector3f& position, const Vector3f& velocity, float size, uint32_t color)
{
    Particle particle{};
    particle.position = position;
    particle.velocity = velocity;
    particle.size = size;
    particle.energy = particle.startEnergy = 1.0f;
    particle.color = color;
    return particle;
}
} // namespace

TEST_F(LegacyParticleMesa, ABillboardAndAStretchedParticleMatchTheStoredPicture)
{
    // A red 2-unit square around (-2, 1.5); a green particle of size 1 at (0, -2) moving along
    // +x, stretched forward by length scale 2 to x = 2.
    ParticleRenderer* billboard = Drawn(kLegacyBillboard, ColouredParticle(Vector3f(-2, 1.5f, 0), Vector3f(0, 0, 0), 2.0f, 0xFF0000FFu));
    ParticleRenderer* stretched = Drawn(kLegacyStretchForward, ColouredParticle(Vector3f(0, -2, 0), Vector3f(1, 0, 0), 1.0f, 0xFF00FF00u));
    const ShaderChannelBindings* bindings = Begin();
    ASSERT_NE(bindings, nullptr);
    billboard->Render(0, *bindings);
    stretched->Render(0, *bindings);
    const std::vector<uint8_t> frame = ReadTopDown();

    // 8 pixels a unit, x from -4 at the left, y from 4 at the top.
    const uint8_t* square = Pixel(frame, 16, 20);
    // Pixel (16, 20) is the centre of the square: (-2 + 4) × 8 = 16 and (4 - 1.5) × 8 = 20.
    EXPECT_GT(square[0], 200);
    EXPECT_LT(square[1], 60);
    // Column 28 is x = -0.5, half a unit past the right edge at column 24, so a rounding
    // difference at the edge cannot upset it.
    const uint8_t* beside = Pixel(frame, 28, 20);
    EXPECT_LT(beside[0], 80) << "the square ends at x = -1";
    const uint8_t* streak = Pixel(frame, 40, 48);
    EXPECT_GT(streak[1], 200);
    EXPECT_LT(streak[0], 60);
    // The streak covers columns 32 to 48 and rows 44 to 52. Columns 28 and 52 and row 40 each lie
    // four pixels outside it, testing its tail, its head and its width in turn.
    EXPECT_LT(Pixel(frame, 28, 48)[1], 80) << "nothing behind the particle";
    EXPECT_LT(Pixel(frame, 52, 48)[1], 80) << "the streak ends at x = 2";
    EXPECT_LT(Pixel(frame, 40, 40)[1], 80) << "as wide as the particle";

    // Any value of the variable, even an empty one, rewrites the picture. The test then goes on
    // and compares the frame with the file it has just written.
    if (std::getenv("MOVRA_UPDATE_GOLDEN") != nullptr)
    {
        ASSERT_TRUE(MeshDrawingPictures::WritePng(kLegacyGolden, frame)) << kLegacyGolden;
    }
    std::vector<uint8_t> golden;
    ASSERT_TRUE(MeshDrawingPictures::ReadPng(kLegacyGolden, golden))
        << "no stored picture " << kLegacyGolden << " (MOVRA_UPDATE_GOLDEN=1 writes it)";
    // Up to 20 of the 4096 pixels may differ, which leaves room for edge rounding. Beyond that the
    // frame is saved in the temporary directory for comparison by eye.
    const int differing = MeshDrawingPictures::DifferingPixels(frame, golden);
    if (differing > 20)
        MeshDrawingPictures::WritePng(testing::TempDir() + "legacy-quads-actual.png", frame);
    EXPECT_LE(differing, 20) << "pixels differ from " << kLegacyGolden;
}
