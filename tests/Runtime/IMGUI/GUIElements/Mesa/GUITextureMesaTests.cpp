// A nine-piece GUI texture drawn by the camera's GUI layer on Mesa: a 16 x 16 texture with red
// 8 x 8 corners and green elsewhere, stretched over 40 x 40 pixels with 8-pixel borders, keeps
// its corners 8 pixels wide.
#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/IMGUI/GUIElements/GUILayer.h"
#include "Runtime/IMGUI/GUIElements/GUITexture.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"
#include "tests/Runtime/IMGUI/GUIElements/Mesa/GUIMesaSupport.h"

namespace
{
// A 64 x 64 texture with red 8 x 8 corners, blue edges and a green middle, drawn over a
// 48 x 48 rectangle with 8-pixel borders: the corners come from uv 0 to 0.125 and 0.875 to 1
// and keep 8 pixels, the edges and the middle stretch.
TEST(GUITextureMesa, NinePiecesMatchTheStoredPicture)
{
    gui_mesa::RegisterGUIClassesOnce();
    rendering_test::Scene scene(3);
    ASSERT_TRUE(scene.Started()) << scene.Error();
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
    SetGUITextureSharedMaterial(Material::CreateMaterial(scene.LoadShader("Internal-GUITexture.shader"), 13));
    Texture2D* framed = BuildTexture(64, 64, kTexFormatRGBA32, [](uint8_t* p, int x, int y, int, int) {
        const bool edgeX = x < 8 || x >= 56, edgeY = y < 8 || y >= 56;
        p[0] = edgeX && edgeY ? 255 : 0;
        p[1] = !edgeX && !edgeY ? 255 : 0;
        p[2] = edgeX != edgeY ? 255 : 0;
        p[3] = 255;
    }, false);
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -10), 1);
    AddComponentToGameObject(*camera->GetGameObject(), GUILayer::kClassId, {}, nullptr);
    GameObject* go = CreateGameObject("Frame", "GUITexture", nullptr);
    Transform* transform = dynamic_cast<Transform*>(go->GetTransform());
    transform->SetPosition(Vector3f(0.5f, 0.5f, 0.0f));
    transform->SetLocalScale(Vector3f(0.0f, 0.0f, 1.0f));
    GUITexture* frame = dynamic_cast<GUITexture*>(go->FindComponentExact(GUITexture::kClassId));
    ASSERT_NE(frame, nullptr);
    frame->SetTexture(framed);
    frame->SetPixelInset(Rectf(-24.0f, -24.0f, 48.0f, 48.0f));
    frame->SetBorders(8, 8, 8, 8);
    scene.Render();
    // The rectangle covers 8..55; each corner keeps 8 pixels, whatever the stretch.
    const struct
    {
        int x, y;
        uint8_t r, g, b;
    } probes[] = {{8, 8, 255, 0, 0}, {15, 15, 255, 0, 0}, {48, 55, 255, 0, 0}, {16, 16, 0, 255, 0},
                  {47, 47, 0, 255, 0}, {16, 12, 0, 0, 255}, {52, 40, 0, 0, 255}, {7, 7, 0, 0, 0}, {56, 30, 0, 0, 0}};
    for (const auto& p : probes)
    {
        const std::vector<uint8_t> rgba = scene.Pixel(p.x, p.y);
        EXPECT_NEAR(rgba[0], p.r, 8) << p.x << "," << p.y;
        EXPECT_NEAR(rgba[1], p.g, 8) << p.x << "," << p.y;
        EXPECT_NEAR(rgba[2], p.b, 8) << p.x << "," << p.y;
    }
    gui_mesa::ExpectMatchesPicture(gui_mesa::ReadFrame(scene), "gui-texture-nine-pieces.png");
    DestroyGameObjectHierarchy(*go);
}

TEST(GUITextureMesa, NinePiecesKeepTheirCornerSizes)
{
    gui_mesa::RegisterGUIClassesOnce();
    rendering_test::Scene scene(3);
    ASSERT_TRUE(scene.Started()) << scene.Error();
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
    SetGUITextureSharedMaterial(Material::CreateMaterial(scene.LoadShader("Internal-GUITexture.shader"), 13));

    Texture2D* framed = BuildTexture(16, 16, kTexFormatRGBA32, [](uint8_t* p, int x, int y, int, int) {
        const bool inCorner = (x < 4 || x >= 12) && (y < 4 || y >= 12);
        p[0] = inCorner ? 255 : 0;
        p[1] = inCorner ? 0 : 255;
        p[2] = 0;
        p[3] = 255;
    }, false);
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -10), 1);
    AddComponentToGameObject(*camera->GetGameObject(), GUILayer::kClassId, {}, nullptr);
    GameObject* go = CreateGameObject("Frame", "GUITexture", nullptr);
    Transform* transform = dynamic_cast<Transform*>(go->GetTransform());
    transform->SetPosition(Vector3f(0.5f, 0.5f, 0.0f));
    transform->SetLocalScale(Vector3f(0.0f, 0.0f, 1.0f));
    GUITexture* frame = dynamic_cast<GUITexture*>(go->FindComponentExact(GUITexture::kClassId));
    ASSERT_NE(frame, nullptr);
    frame->SetTexture(framed);
    // A 40 x 40 inset around the centre, 4-pixel borders of a 16-pixel texture.
    frame->SetPixelInset(Rectf(-20.0f, -20.0f, 40.0f, 40.0f));
    frame->SetBorders(4, 4, 4, 4);
    scene.Render();

    // Corners: 4 x 4 red at (12..15, 12..15) and (48..51, 48..51); between them green.
    const struct
    {
        int x, y;
        int r, g;
    } probes[] = {{13, 13, 255, 0}, {50, 50, 255, 0}, {13, 50, 255, 0}, {50, 13, 255, 0}, {20, 13, 0, 255},
                  {32, 32, 0, 255}, {13, 20, 0, 255}, {43, 50, 0, 255}, {10, 10, 0, 0}, {53, 32, 0, 0}};
    for (const auto& p : probes)
    {
        const std::vector<uint8_t> rgba = scene.Pixel(p.x, p.y);
        EXPECT_NEAR(rgba[0], p.r, 8) << p.x << "," << p.y;
        EXPECT_NEAR(rgba[1], p.g, 8) << p.x << "," << p.y;
    }
    // The element would stay listed and draw again in the next test's scene.
    DestroyGameObjectHierarchy(*go);
}
}
