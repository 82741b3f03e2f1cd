/*
 * Renders a camera into the surfaces of a 16 x 8 render texture, then resets those surfaces and
 * checks that drawing returns to the window. Each frame is judged by reading pixels from both
 * places, so a draw that lands in the wrong one is noticed. The background colour changes between
 * frames to tell a new draw from an old one. The fixture starts the scene and its device before
 * creating the texture and tears them down in the reverse order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"

using rendering_test::Scene;

namespace
{
class CameraTargetBuffersMesaTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        m_Scene = std::make_unique<Scene>(GetParam());
        ASSERT_TRUE(m_Scene->Started()) << "OpenGL ES " << GetParam() << " on Mesa: " << m_Scene->Error();
        m_Texture = dynamic_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassId, 0, 40, kCreateObjectDefault));
        ASSERT_NE(m_Texture, nullptr);
        m_Texture->SetWidth(16);
        m_Texture->SetHeight(8);
        // The surface handles are read by the test, so the texture has to be created on the device
        // first.
        ASSERT_NE(RenderTexture::CreateIfNeeded(m_Texture), nullptr);
        ASSERT_TRUE(m_Texture->GetColorSurfaceHandle().IsValid());
    }
    void TearDown() override
    {
        // SetUp can stop at a failed assertion before the texture exists, hence the check. The
        // texture goes before the scene it was created under.
        if (m_Texture != nullptr)
            DestroyObjectImmediately(m_Texture);
        m_Scene.reset();
    }

    // Makes the texture active for the read and then switches back, so later Pixel calls on the
    // scene read the window again.
    std::vector<uint8_t> TexturePixel(int x, int y)
    {
        RenderTexture::SetActive(m_Texture);
        std::vector<uint8_t> rgba = m_Scene->Pixel(x, y);
        RenderTexture::SetActive(nullptr);
        return rgba;
    }

    std::unique_ptr<Scene> m_Scene;
    RenderTexture* m_Texture = nullptr;
};

const std::vector<uint8_t> kRed = {255, 0, 0, 255};
const std::vector<uint8_t> kBlack = {0, 0, 0, 255};

// A camera given explicit surfaces draws into them, at their size, and not into the main
// window; once its surfaces are reset (a display going away) it draws into the window again.
TEST_P(CameraTargetBuffersMesaTest, ACameraDrawsIntoItsSurfacesUntilTheyAreReset)
{
    Camera* camera = m_Scene->AddCamera(Vector3f(0, 0, -5), kRenderPathForward);
    // The window starts black.
    m_Scene->Render();
    // A known black window is what later shows that the red frame did not touch it.
    ASSERT_EQ(m_Scene->Pixel(32, 32), kBlack);

    camera->SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    const RenderSurfaceHandle color = m_Texture->GetColorSurfaceHandle();
    const RenderSurfaceHandle depth = m_Texture->GetDepthSurfaceHandle();
    camera->SetTargetBuffers(1, &color, depth, nullptr);
    // Explicit surfaces do not count as a target texture, even though they belong to one.
    EXPECT_EQ(camera->GetTargetTextureID(), 0);
    const Rectf rect = camera->GetRenderTargetRect(true);
    EXPECT_EQ(rect.width, 16.0f);
    EXPECT_EQ(rect.height, 8.0f);
    // The aspect follows the surfaces: 16 / 8 = 2.
    EXPECT_FLOAT_EQ(camera->GetAspect(), 2.0f);

    m_Scene->Render();
    EXPECT_EQ(TexturePixel(0, 0), kRed);
    EXPECT_EQ(TexturePixel(15, 7), kRed);
    EXPECT_EQ(m_Scene->Pixel(32, 32), kBlack) << "the window was drawn to";

    // Surfaces of another display leave the camera alone; its own send it back.
    RenderSurfaceBase other;
    // Neither address matches the camera's surfaces, so this reset must change nothing.
    ResetCameraTargetBuffers(&other, &other);
    EXPECT_EQ(camera->GetTargetColorBuffer(0), color);
    // Matching the depth surface alone is enough to drop both the colour and the depth target.
    ResetCameraTargetBuffers(nullptr, depth.object);
    EXPECT_FALSE(camera->GetTargetColorBuffer(0).IsValid());
    EXPECT_FALSE(camera->GetTargetDepthBuffer().IsValid());
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.0f);

    // Blue differs from both the black window and the red texture, so one frame shows where the
    // draw went and where it did not.
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    m_Scene->Render();
    EXPECT_EQ(m_Scene->Pixel(32, 32), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(TexturePixel(0, 0), kRed) << "the surfaces were drawn to after the reset";
}

// The parameter is the OpenGL ES version passed to Scene, so the test runs once on 3 and once on
// 2.
INSTANTIATE_TEST_SUITE_P(Devices, CameraTargetBuffersMesaTest, ::testing::Values(3, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "GLES" + std::to_string(info.param); });
}
