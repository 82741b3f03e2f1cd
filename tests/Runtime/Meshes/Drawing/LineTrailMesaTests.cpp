// A line and a trail drawn on Mesa (OpenGL ES 3.0, llvmpipe) with the sprite shader through the
// device's dynamic vertex buffer, read back against a stored picture; sprites drawn alone and
// batched with their texture handed over in their renderer's property block.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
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
#include "Runtime/Meshes/LineRenderer.h"
#include "Runtime/Meshes/TrailRenderer.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/RuntimeBuild.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "tests/Runtime/Meshes/Drawing/MeshDrawingPictures.h"
#include "tests/Runtime/Meshes/Drawing/MeshDrawingTestSupport.h"
#include "tools/prismel/PrismelDevice.h"

namespace
{
constexpr int kRibbonSize = MeshDrawingPictures::kPictureSize;
const char kRibbonGolden[] = MOVRA_SOURCE_DIR "/tests/Runtime/Meshes/Drawing/fixtures/line-trail.png";
const char kSpriteGolden[] = MOVRA_SOURCE_DIR "/tests/Runtime/Meshes/Drawing/fixtures/sprites.png";

// Shares one device, sprite shader, camera and time manager set-up between the ribbon and sprite
// tests. Objects are made first, then Begin prepares the pass, the renderers draw, and ReadTopDown
// fetches the picture for the spot checks and the comparison with the stored one.
class RibbonMesa : public MeshDrawingTests::MeshDrawingTest
{
protected:
    void SetUp() override
    {
        MeshDrawingTest::SetUp();
        std::string error;
        ASSERT_TRUE(prismel_device::Start(3, error)) << "OpenGL ES 3 device on Mesa could not start: " << error;
        // This flag and m_BackBuffer record how far SetUp got, since GoogleTest runs TearDown
        // after a failed SetUp too.
        m_Started = true;
        ASSERT_TRUE(offscreen_gles3::InstallBackBuffer(kRibbonSize, kRibbonSize, 1)) << "the off-screen back buffer is incomplete";
        m_BackBuffer = true;
        static_cast<GfxDeviceGLES30&>(GetGfxDevice()).BindDefaultFramebuffer();
        const std::string text = MeshDrawingPictures::ReadShaderText(MOVRA_SOURCE_DIR "/data/demo/shaders/Sprites-Default.shader");
        ShaderErrors errors;
        m_Shader.reset(Prismel::ParseShader(text.data(), text.size(), Prismel::kPlatformGLES3, errors, nullptr, nullptr));
        ASSERT_TRUE(m_Shader) << "Sprites-Default does not build";
        m_Time = dynamic_cast<TimeManager*>(MakeAt(TimeManager::kClassId, 0));
        // The trail test moves time by hand, so its time manager has to be the one found in the
        // manager table.
        SetManagerInTable(kTimeManager, m_Time);
        // A camera at (0, 0, -10) looking along +z.
        GameObject* eye = Track(CreateGameObject("Eye", "Camera", nullptr));
        dynamic_cast<Transform*>(eye->GetTransform())->SetLocalPosition(Vector3f(0, 0, -10));
        m_Camera = dynamic_cast<Camera*>(eye->FindComponentExact(Camera::kClassId));
        GetRenderManager().SetCurrentCamera(m_Camera);
    }
    void TearDown() override
    {
        // The current camera is cleared before the base class takes the objects down, so the
        // render manager is not left pointing at it.
        GetRenderManager().SetCurrentCamera(nullptr);
        for (int32_t id : m_Made)
            if (Renderer* renderer = dynamic_cast<Renderer*>(FindObjectByInstanceId(id)))
                renderer->UpdatePendingRegistration(false);
        MeshDrawingTest::TearDown();
        // Emptied so the table does not carry this test's time manager over into the next test.
        SetManagerInTable(kTimeManager, nullptr);
        // GPU objects go before the back buffer and the device, because deleting them needs a
        // running device.
        m_Shader.reset();
        if (m_White != 0)
            GetGfxDevice().DeleteTexture(m_White);
        if (m_BackBuffer)
            offscreen_gles3::RemoveBackBuffer();
        if (m_Started)
            prismel_device::Stop();
    }
    // Leaves the world matrix alone: the sprite test sets one for the sprite it draws singly and
    // passes the others along with the batch. The result is what the renderers' Render calls take
    // as their channel bindings.
    const ShaderChannelBindings* Begin()
    {
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(0, 0, kRibbonSize, kRibbonSize);
        const float grey[4] = {0.2f, 0.2f, 0.2f, 1};
        device.Clear(7, grey, 1.0f, 0);
        Matrix4x4f projection;
        projection.SetOrthoLike(-4.0f, 4.0f, -4.0f, 4.0f, 0.1f, 100.0f);
        device.SetViewMatrix(m_Camera->GetWorldToCameraMatrix());
        device.SetProjectionMatrix(projection);
        // A white tint, so that colours in the picture come from the vertices and the texture.
        m_Sheet.SetVector(FastPropertyName("_Color").index, 1.0f, 1.0f, 1.0f, 1.0f);
        if (m_White == 0)
        {
            // The sprite texture: one white texel, so the vertex colours show as they are.
            m_White = device.CreateTextureID();
            const uint8_t white[4] = {255, 255, 255, 255};
            device.UploadTexture2D(m_White, kTexDim2D, white, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
        }
        m_Sheet.SetTexture(FastPropertyName("_MainTex").index, m_White, kTexDim2D);
        Prismel::Pass& pass = *m_Shader->subShaders[m_Shader->activeSubShader]->passes[0];
        return Prismel::Pass::ApplyPass(pass, 0, &m_Sheet, nullptr);
    }
    // Turns the captured rows over, row y coming from row kRibbonSize - 1 - y. Pixel and the
    // stored pictures then count from the top.
    std::vector<uint8_t> ReadTopDown()
    {
        std::vector<uint8_t> bottomUp(kRibbonSize * kRibbonSize * 4);
        EXPECT_TRUE(GetGfxDevice().CaptureScreenshot(0, 0, kRibbonSize, kRibbonSize, bottomUp.data()));
        std::vector<uint8_t> rgba(bottomUp.size());
        for (int y = 0; y < kRibbonSize; ++y)
            std::copy_n(bottomUp.begin() + (kRibbonSize - 1 - y) * kRibbonSize * 4, kRibbonSize * 4, rgba.begin() + y * kRibbonSize * 4);
        return rgba;
    }
    // Returns a pointer to the four bytes of one pixel. It is valid only while the vector lives
    // unchanged, and x and y must lie within the picture.
    const uint8_t* Pixel(const std::vector<uint8_t>& rgba, int x, int y) const
    {
        return rgba.data() + (size_t(y) * kRibbonSize + size_t(x)) * 4;
    }

    std::unique_ptr<Prismel::Shader> m_Shader;
    Prismel::PropertySheet m_Sheet;
    TextureID m_White = 0;
    TimeManager* m_Time = nullptr;
    Camera* m_Camera = nullptr;
    bool m_Started = false;
    bool m_BackBuffer = false;
};
} // namespace

TEST_F(RibbonMesa, ALineAndATrailMatchTheStoredPicture)
{
    // A red-to-blue line across the upper half, 1 to 0.25 wide.
    GameObject* lineHolder = Track(CreateGameObject("Line", "LineRenderer", nullptr));
    LineRenderer* line = dynamic_cast<LineRenderer*>(lineHolder->FindComponentExact(LineRenderer::kClassId));
    // The count comes first, as it makes the three places that SetPosition then fills by index.
    line->SetVertexCount(3);
    line->SetPosition(0, Vector3f(-3, 1, 0));
    line->SetPosition(1, Vector3f(0, 2.5f, 0));
    line->SetPosition(2, Vector3f(3, 1, 0));
    line->SetWidth(1.0f, 0.25f);
    line->SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1));

    // A trail recorded along the lower half, white at its head fading out at its tail.
    GameObject* trailHolder = Track(CreateGameObject("Trail", "TrailRenderer", nullptr));
    TrailRenderer* trail = dynamic_cast<TrailRenderer*>(trailHolder->FindComponentExact(TrailRenderer::kClassId));
    trail->SetWidths(0.8f, 0.8f);
    Transform* mover = dynamic_cast<Transform*>(trailHolder->GetTransform());
    for (int frame = 0; frame < 7; ++frame)
    {
        // Position and time are both set before the update, which is when the trail takes its
        // sample. Seven frames go from x = -3 to 3 in steps of 1, a tenth of a second apart.
        mover->SetLocalPosition(Vector3f(-3.0f + float(frame), -2.0f, 0));
        m_Time->SetTime(double(frame) * 0.1);
        GetRenderManager().UpdateAllRenderers();
    }
    // One point for each frame. Fewer would mean that a step was skipped, and the picture would be
    // wrong for a reason that is hard to see.
    ASSERT_EQ(trail->GetPoints().size(), 7u);

    const ShaderChannelBindings* bindings = Begin();
    ASSERT_NE(bindings, nullptr);
    // Both ribbons are drawn with the bindings of one pass, without applying it again between
    // them.
    line->Render(0, *bindings);
    trail->Render(0, *bindings);
    const std::vector<uint8_t> frame = ReadTopDown();

    // Spot checks: the line's left end is red, its right end blue; the trail's head (right)
    // is white and its tail (left) has faded into the grey.
    const uint8_t* left = Pixel(frame, 10, 24);
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[2], 60);
    const uint8_t* right = Pixel(frame, 55, 24);
    EXPECT_GT(right[2], 150);
    const uint8_t* head = Pixel(frame, 55, 48);
    EXPECT_GT(head[1], 200);
    const uint8_t* tail = Pixel(frame, 9, 48);
    // The clear colour is 51, and a head pixel is above 200. Staying under 100 shows that the tail
    // has nearly vanished.
    EXPECT_LT(tail[1], 100);

    // Storing a new picture happens after the spot checks, though those are not fatal. The picture
    // is then read back and compared like any other, which also tests the writing.
    if (std::getenv("MOVRA_UPDATE_GOLDEN") != nullptr)
    {
        ASSERT_TRUE(MeshDrawingPictures::WritePng(kRibbonGolden, frame)) << kRibbonGolden;
    }
    std::vector<uint8_t> golden;
    ASSERT_TRUE(MeshDrawingPictures::ReadPng(kRibbonGolden, golden)) << "no stored picture " << kRibbonGolden
                                                    << " (MOVRA_UPDATE_GOLDEN=1 writes it)";
    const int differing = MeshDrawingPictures::DifferingPixels(frame, golden);
    // Up to 20 pixels may differ. Beyond that the actual picture is saved to the temporary
    // directory, so it can be looked at beside the stored one.
    if (differing > 20)
        MeshDrawingPictures::WritePng(testing::TempDir() + "line-trail-actual.png", frame);
    EXPECT_LE(differing, 20) << "pixels differ from " << kRibbonGolden;
}

TEST_F(RibbonMesa, SpritesDrawTheirOwnTextureAloneAndInABatch)
{
    // A 2 x 2 texture: red, green (bottom row), blue, yellow (top row), sampled point-wise.
    Texture2D* texture = dynamic_cast<Texture2D*>(MakeAt(Texture2D::kClassId, 0));
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1));
    const ColorRGBA32 texels[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 255),
                                   ColorRGBA32(255, 255, 0, 255)};
    texture->SetPixels32(0, texels, 4);
    // Point sampling keeps the four texels as flat quarters; blending between them would spoil the
    // colour checks.
    texture->GetSettings().m_FilterMode = 0;
    // Comes after the pixels and the filter setting, so the device receives both.
    texture->UploadToGfxDevice();
    ASSERT_TRUE(texture->IsUploaded());

    // A quad sprite of 2 x 2 units around its centre, UVs over the whole texture.
    Sprite* sprite = dynamic_cast<Sprite*>(MakeAt(Sprite::kClassId, 0));
    SpriteRenderData& data = sprite->GetRenderData();
    data.texture = PPtr<Texture2D>(texture->GetInstanceID());
    data.vertices.resize(4);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        data.vertices[size_t(i)].pos = Vector3f(corners[i][0], corners[i][1], 0);
        // Maps a corner from -1..1 to 0..1: the lower left corner gets (0, 0), the red texel, and
        // the upper right (1, 1), the yellow one.
        data.vertices[size_t(i)].uv = Vector2f(corners[i][0] * 0.5f + 0.5f, corners[i][1] * 0.5f + 0.5f);
    }
    // Two triangles sharing the diagonal from corner 0 to corner 2, both wound the same way and
    // facing the camera at -z.
    data.indices = {0, 2, 1, 0, 3, 2};
    sprite->SetRect(Rectf(0, 0, 200, 200));

    std::vector<SpriteRenderer*> renderers;
    // The first sprite stands alone at the upper left; the other three form a row below it and go
    // into the batch. The last two touch at x = 1.5 without overlapping.
    const Vector3f places[4] = {Vector3f(-2.5f, 2.5f, 0), Vector3f(-2.5f, -1.5f, 0), Vector3f(0.5f, -1.5f, 0),
                                Vector3f(2.5f, -1.5f, 0)};
    for (const Vector3f& place : places)
    {
        GameObject* holder = Track(CreateGameObject("Sprite", "SpriteRenderer", nullptr));
        dynamic_cast<Transform*>(holder->GetTransform())->SetLocalPosition(place);
        renderers.push_back(dynamic_cast<SpriteRenderer*>(holder->FindComponentExact(SpriteRenderer::kClassId)));
        renderers.back()->SetSprite(sprite->GetInstanceID());
    }
    // Only one sprite of the batch is tinted, which shows that colour is kept per sprite while the
    // texture is shared.
    renderers[3]->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));

    // The pass's own texture is white: what shows is the texture of the renderers' block.
    const ShaderChannelBindings* bindings = Begin();
    ASSERT_NE(bindings, nullptr);
    const TransformInfo& first = renderers[0]->GetTransformInfo();
    // A sprite drawn singly needs its object matrix set beforehand. In the batch each entry brings
    // its own matrix and transform type instead.
    SetupObjectMatrix(first.worldMatrix, uint32_t(first.transformType));
    renderers[0]->Render(0, *bindings);
    std::vector<BatchInstanceData> entries;
    // Starts at 1, because sprite 0 has just been drawn.
    for (size_t i = 1; i < renderers.size(); ++i)
    {
        const TransformInfo& info = renderers[i]->GetTransformInfo();
        entries.push_back(BatchInstanceData{info.worldMatrix, renderers[i], 0, uint32_t(info.transformType)});
    }
    // Drawing singly leaves no fence behind, so the one found pending later must come from the
    // batch.
    EXPECT_FALSE(sprite->IsRenderFencePending());
    SpriteRenderer::RenderMultiple(entries.data(), entries.size(), *bindings);
    const std::vector<uint8_t> frame = ReadTopDown();
    // The batch handed the sprite's data on with its fence; a rewrite waits for it once.
    EXPECT_TRUE(sprite->IsRenderFencePending());
    sprite->WaitOnRenderThreadUse();
    EXPECT_FALSE(sprite->IsRenderFencePending());

    // The single sprite (top left): red bottom left, yellow top right.
    const uint8_t* red = Pixel(frame, 7, 16);
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[1], 60);
    const uint8_t* yellow = Pixel(frame, 16, 7);
    EXPECT_GT(yellow[0], 200);
    EXPECT_GT(yellow[1], 200);
    // The batch: the third sprite's blue quarter, and the tinted fourth one's green at half.
    const uint8_t* blue = Pixel(frame, 31, 39);
    EXPECT_GT(blue[2], 200);
    // Half of 255 is about 128, so the limits 100 and 160 exclude both an untinted sprite and the
    // grey background at 51.
    const uint8_t* dimGreen = Pixel(frame, 56, 48);
    EXPECT_GT(dimGreen[1], 100);
    EXPECT_LT(dimGreen[1], 160);

    // As for the ribbons: the update writes the file, and the comparison below then reads it.
    if (std::getenv("MOVRA_UPDATE_GOLDEN") != nullptr)
    {
        ASSERT_TRUE(MeshDrawingPictures::WritePng(kSpriteGolden, frame)) << kSpriteGolden;
    }
    std::vector<uint8_t> golden;
    ASSERT_TRUE(MeshDrawingPictures::ReadPng(kSpriteGolden, golden)) << "no stored picture " << kSpriteGolden
                                                     << " (MOVRA_UPDATE_GOLDEN=1 writes it)";
    const int differing = MeshDrawingPictures::DifferingPixels(frame, golden);
    if (differing > 20)
        MeshDrawingPictures::WritePng(testing::TempDir() + "sprites-actual.png", frame);
    EXPECT_LE(differing, 20) << "pixels differ from " << kSpriteGolden;
    // Done in the test itself, while the device is certain to be running; TearDown stops it
    // afterwards.
    texture->UnloadFromGfxDevice(true);
}
