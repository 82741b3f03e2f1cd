// The cloth renderer on Mesa (OpenGL ES 3.0, llvmpipe): an interactive cloth's vertices uploaded
// into the renderer's own vertex buffer with the channels the shader asks for (those the cloth
// has), drawn in world space and read back; its bounds, and pausing the cloth while unseen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/RuntimeBuild.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tests/Runtime/Meshes/Drawing/MeshDrawingPictures.h"
#include "tests/Runtime/Meshes/Drawing/MeshDrawingTestSupport.h"
#include "platform/physicskit/PhysicsKitCloth.h"
#include "tools/prismel/PrismelDevice.h"

namespace
{
// The viewport, the back buffer and the read-back share this one side length; the picture is
// square.
constexpr int kClothPictureSize = MeshDrawingPictures::kPictureSize;

// Sets up a device, a back buffer, a shader and a camera in that order, and takes them down so
// that nothing outlives the device it was made on. A test calls MakeDrawnCloth first, then Begin,
// then the renderer's Render, and finally PixelAt.
class ClothRendererMesa : public MeshDrawingTests::MeshDrawingTest
{
protected:
    void SetUp() override
    {
        MeshDrawingTest::SetUp();
        std::string error;
        ASSERT_TRUE(prismel_device::Start(3, error)) << "OpenGL ES 3 device on Mesa could not start: " << error;
        // Set directly after the step succeeds. GoogleTest calls TearDown even when SetUp stops at
        // a failed assertion, so TearDown needs to know how far it got.
        m_Started = true;
        ASSERT_TRUE(offscreen_gles3::InstallBackBuffer(kClothPictureSize, kClothPictureSize, 1))
            << "the off-screen back buffer is incomplete";
        m_BackBuffer = true;
        // The cast holds because Start was asked for an OpenGL ES 3 device. Binding makes the back
        // buffer just installed the target of the draws that follow.
        static_cast<GfxDeviceGLES30&>(GetGfxDevice()).BindDefaultFramebuffer();
        const std::string text =
            MeshDrawingPictures::ReadShaderText(MOVRA_SOURCE_DIR "/data/demo/shaders/Sprites-Default.shader");
        ShaderErrors errors;
        m_Shader.reset(
            Prismel::ParseShader(text.data(), text.size(), Prismel::kPlatformGLES3, errors, nullptr, nullptr));
        ASSERT_TRUE(m_Shader) << "Sprites-Default does not build";
        GameObject* eye = Track(CreateGameObject("Eye", "Camera", nullptr));
        // Ten units in front of the z = 0 plane, well inside the near and far distances of 0.1 and
        // 100 that Begin sets.
        dynamic_cast<Transform*>(eye->GetTransform())->SetLocalPosition(Vector3f(0, 0, -10));
        m_Camera = dynamic_cast<Camera*>(eye->FindComponentExact(Camera::kClassId));
        GetRenderManager().SetCurrentCamera(m_Camera);
    }
    void TearDown() override
    {
        // The render manager must let go of the camera before the base class's TearDown runs.
        GetRenderManager().SetCurrentCamera(nullptr);
        // Looks the objects up by id instead of keeping pointers, so one that is already gone is
        // simply passed over. The pending registration is settled while the renderers still exist.
        for (int32_t id : m_Made)
            if (Renderer* renderer = dynamic_cast<Renderer*>(FindObjectByInstanceId(id)))
                renderer->UpdatePendingRegistration(false);
        MeshDrawingTest::TearDown();
        // The shader and the texture are released while the device is still running; Stop comes
        // last.
        m_Shader.reset();
        if (m_White != 0)
            GetGfxDevice().DeleteTexture(m_White);
        if (m_BackBuffer)
            offscreen_gles3::RemoveBackBuffer();
        if (m_Started)
            prismel_device::Stop();
    }
    // A 4 x 4 cloth of 2 x 2 units facing the camera, corner (x0, 1, 0), no gravity.
    ClothRenderer* MakeDrawnCloth(float x0, InteractiveCloth*& cloth)
    {
        // Builds the mesh, then the cloth, then the renderer on the same object. The cloth comes
        // back through the reference parameter and the renderer as the result.
        Mesh* mesh = NewMesh();
        std::vector<Vector3f> positions, normals;
        std::vector<Vector2f> uvs;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // Three gaps of 2/3 make 2 units. Rows run downwards from the corner, so with x0 =
                // -1 and the holder at y = 1 the cloth covers -1 to 1 both ways.
                positions.emplace_back(x * (2.0f / 3.0f), -y * (2.0f / 3.0f), 0.0f);
                normals.emplace_back(0.0f, 0.0f, -1.0f);
                uvs.emplace_back(x / 3.0f, y / 3.0f);
            }
        std::vector<uint16_t> indices;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
            {
                // The corner at the top left of a cell; a + 1 is to its right and a + 4 below it.
                // The first cell gives triangles 0, 1, 4 and 1, 5, 4, both wound to face -z like
                // the normals. Nine cells make 18 triangles.
                const auto a = static_cast<uint16_t>(y * 4 + x);
                indices.insert(indices.end(), {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 4),
                                               static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 5),
                                               static_cast<uint16_t>(a + 4)});
            }
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetNormals(normals.data(), normals.size());
        mesh->SetUV(0, uvs.data(), uvs.size());
        mesh->SetIndices(indices.data(), indices.size(), 0);
        GameObject* holder = Track(CreateGameObject("Cloth", "Transform", nullptr));
        dynamic_cast<Transform*>(holder->GetTransform())->SetLocalPosition(Vector3f(x0, 1, 0));
        std::string error;
        cloth = dynamic_cast<InteractiveCloth*>(
            AddComponentToGameObject(*holder, InteractiveCloth::kClassId, nullptr, &error));
        EXPECT_EQ(error, "");
        // Mesh and gravity are set before CreateCloth, so the cloth is built with them. Without
        // gravity the vertices have no pull away from the start, and the tests can expect exact
        // bounds.
        cloth->SetMesh(mesh->GetInstanceID());
        cloth->SetUseGravity(false);
        cloth->CreateCloth();
        // Added once the cloth exists on the same object, so the renderer has a cloth to find when
        // it loads.
        auto* renderer =
            dynamic_cast<ClothRenderer*>(AddComponentToGameObject(*holder, ClothRenderer::kClassId, nullptr, &error));
        EXPECT_EQ(error, "");
        return renderer;
    }
    // Clears the picture, sets the matrices and applies the shader's first pass. The bindings
    // returned say which vertex channels the shader reads, and Render needs them.
    const ShaderChannelBindings* Begin()
    {
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(0, 0, kClothPictureSize, kClothPictureSize);
        const float grey[4] = {0.2f, 0.2f, 0.2f, 1};
        device.Clear(7, grey, 1.0f, 0);
        Matrix4x4f projection;
        projection.SetOrthoLike(-4.0f, 4.0f, -4.0f, 4.0f, 0.1f, 100.0f);
        device.SetViewMatrix(m_Camera->GetWorldToCameraMatrix());
        device.SetProjectionMatrix(projection);
        // Identity, because the cloth's vertices are already in world space; the holder's position
        // would otherwise be added twice.
        device.SetWorldMatrix(Matrix4x4f());
        m_Sheet.SetVector(FastPropertyName("_Color").index, 1.0f, 1.0f, 1.0f, 1.0f);
        // Made at the first call and kept until TearDown. A single white texel leaves the vertex
        // colours unchanged when the shader multiplies by it.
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
    // The pixel of a world point on the z = 0 plane (ortho -4..4 over the picture).
    std::vector<uint8_t> PixelAt(float x, float y)
    {
        // The rows arrive bottom first, which matches world y pointing up, so no flip is needed.
        std::vector<uint8_t> bottomUp(kClothPictureSize * kClothPictureSize * 4);
        EXPECT_TRUE(GetGfxDevice().CaptureScreenshot(0, 0, kClothPictureSize, kClothPictureSize, bottomUp.data()));
        // The camera looks along +z from -z: world +x is on the picture's right.
        const int px = static_cast<int>((x + 4.0f) / 8.0f * kClothPictureSize);
        // World 0 falls on the middle of the picture, and 2.5 at 6.5 / 8 of its side. Both
        // coordinates must be at least -4 and below 4, or the index leaves the picture.
        const int py = static_cast<int>((y + 4.0f) / 8.0f * kClothPictureSize);
        const size_t at = (size_t(py) * kClothPictureSize + size_t(px)) * 4;
        return std::vector<uint8_t>(bottomUp.begin() + static_cast<std::ptrdiff_t>(at),
                                    bottomUp.begin() + static_cast<std::ptrdiff_t>(at + 4));
    }

    std::unique_ptr<Prismel::Shader> m_Shader;
    Prismel::PropertySheet m_Sheet;
    TextureID m_White = 0;
    Camera* m_Camera = nullptr;
    bool m_Started = false;
    bool m_BackBuffer = false;
};
} // namespace

TEST_F(ClothRendererMesa, TheClothsVerticesReachTheBufferAndDrawInWorldSpace)
{
    InteractiveCloth* cloth = nullptr;
    ClothRenderer* renderer = MakeDrawnCloth(-1.0f, cloth);
    // Without a kit cloth there is nothing to draw, so the test stops here rather than failing
    // later in a less clear way.
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    ASSERT_NE(renderer->GetVertexBuffer(), nullptr) << "made when it loaded";
    // The kit has written the start: the renderer takes it over and uploads what is asked.
    const ShaderChannelBindings* bindings = Begin();
    ASSERT_NE(bindings, nullptr);
    renderer->Render(0, *bindings);
    EXPECT_EQ(cloth->GetKitVertexCount(), 0u) << "taken over";
    const uint32_t uploaded = renderer->GetUploadedChannels();
    EXPECT_NE(uploaded & kVertexMaskVertex, 0u);
    // Channels outside the shader's source map would only cost upload time and buffer space.
    EXPECT_EQ(uploaded & ~bindings->sourceMap, 0u) << "only what the shader asked";
    EXPECT_EQ(uploaded & kVertexMaskTangent, 0u) << "the cloth has no tangents";
    ASSERT_EQ(cloth->GetColors().size(), cloth->GetRenderPositions().size()) << "colours made on first upload";
    EXPECT_EQ(cloth->GetColors()[0].r, 255);
    // Drawn where the cloth is in the world (x -1 to 1, y -1 to 1), not elsewhere.
    const std::vector<uint8_t> inside = PixelAt(0.0f, 0.0f);
    EXPECT_GT(inside[0], 200) << "white cloth";
    EXPECT_GT(inside[1], 200);
    // The cloth ends at x = 1, so 2.5 shows the clear colour: 0.2 of 255 is 51, under the limit of
    // 80.
    const std::vector<uint8_t> outside = PixelAt(2.5f, 0.0f);
    EXPECT_LT(outside[0], 80) << "grey background";
    // The bounds hold every vertex: centre (0, 0, 0), extents (1, 1, 0).
    const AABB& bounds = renderer->GetClothBounds();
    // The vertices run from -1 to 1 in x and y, giving centre 0 and half-size 1. Bounds left in
    // the mesh's own space would be centred on (1, -1) instead.
    EXPECT_NEAR(bounds.m_Center.x, 0.0f, 1e-5f);
    EXPECT_NEAR(bounds.m_Center.y, 0.0f, 1e-5f);
    EXPECT_NEAR(bounds.m_Extent.x, 1.0f, 1e-5f);
    EXPECT_NEAR(bounds.m_Extent.y, 1.0f, 1e-5f);
    renderer->UpdateTransformInfo();
    // The world box equals the cloth's own bounds, as no transform is applied on top.
    EXPECT_NEAR(renderer->GetTransformInfo().worldAABB.m_Extent.x, 1.0f, 1e-5f);
    EXPECT_EQ(renderer->GetTransformInfo().transformType, 0) << "world space, identity matrix";
}

TEST_F(ClothRendererMesa, AnUnseenClothSleepsOnlyWhenItsRendererPausesIt)
{
    InteractiveCloth* cloth = nullptr;
    ClothRenderer* renderer = MakeDrawnCloth(-1.0f, cloth);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    renderer->BecameInvisible();
    EXPECT_TRUE(renderer->IsPausedByMe());
    // The renderer adds one pause of its own and remembers it, which lets BecameVisible take back
    // exactly that one.
    EXPECT_EQ(cloth->GetPauseCount(), 1);
    EXPECT_TRUE(cloth->GetKitCloth()->IsSleeping());
    renderer->BecameVisible();
    EXPECT_FALSE(renderer->IsPausedByMe());
    EXPECT_EQ(cloth->GetPauseCount(), 0);
    EXPECT_FALSE(cloth->GetKitCloth()->IsSleeping());
    // With the setting off, becoming invisible must neither count a pause nor put the cloth to
    // sleep. The count starts from 0 here because the earlier pause was already released.
    renderer->SetPauseWhenNotVisible(false);
    renderer->BecameInvisible();
    EXPECT_EQ(cloth->GetPauseCount(), 0);
    EXPECT_FALSE(cloth->GetKitCloth()->IsSleeping());
}
