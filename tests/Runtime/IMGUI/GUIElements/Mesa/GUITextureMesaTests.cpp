// A nine-piece GUI texture drawn by the camera's GUI layer on Mesa: a 16 x 16 texture with red
// 8 x 8 corners and green elsewhere, stretched over 40 x 40 pixels with 8-pixel borders, keeps
// its corners 8 pixels wide.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/IMGUI/GUIElements/GUILayer.h"
#include "Runtime/IMGUI/GUIElements/GUITexture.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"
#include "tests/Runtime/IMGUI/GUIElements/Mesa/GUIMesaSupport.h"

namespace
{
// The device's texture capabilities and master texture limit, put back when a test ends.
struct TextureCapabilitiesGuard
{
    TextureCapabilities saved = GetTextureCapabilities();
    int limit = Texture::GetMasterTextureLimit();
    ~TextureCapabilitiesGuard()
    {
        GetTextureCapabilities() = saved;
        Texture::SetMasterTextureLimit(limit, false);
    }
};

// The element's own "_MainTex" placement and binding.
const float* MainTexPlacement(const GUITexture& element)
{
    static FastPropertyName s_ST("_MainTex_ST");
    const Prismel::PropertySheet* sheet = element.GetPropertySheet();
    return sheet != nullptr ? sheet->FindVector(s_ST.index) : nullptr;
}

TextureID MainTexBinding(const GUITexture& element)
{
    static FastPropertyName s_Main("_MainTex");
    const Prismel::PropertySheet* sheet = element.GetPropertySheet();
    const Prismel::TexEnv* env = sheet != nullptr ? sheet->FindTexEnv(s_Main.index) : nullptr;
    return env != nullptr ? env->textureID : 0;
}

// The shared material's own "_MainTex" binding: elements leave it alone.
TextureID MaterialMainTex(Material& material)
{
    static FastPropertyName s_Main("_MainTex");
    Prismel::PropertySheet* sheet = material.GetProperties();
    const Prismel::TexEnv* env = sheet != nullptr ? sheet->FindTexEnv(s_Main.index) : nullptr;
    return env != nullptr ? env->textureID : 0;
}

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
    // The pixel matrix takes the device's half-pixel correction: the frame moves half a pixel
    // left and covers x 11..50.
    gui_mesa::RenderWithHalfTexelOffset(scene);
    EXPECT_GT(scene.Pixel(11, 32)[1], 200);
    EXPECT_LT(scene.Pixel(51, 32)[1], 40);
    // The element would stay listed and draw again in the next test's scene.
    DestroyGameObjectHierarchy(*go);
}

// Red and green texels alternate; the last column of the 100-texel row is blue.
std::array<uint8_t, 3> CheckerTexel(int x, int y)
{
    if (x == 99)
        return {0, 0, 255};
    return (x + y) % 2 == 0 ? std::array<uint8_t, 3>{255, 0, 0} : std::array<uint8_t, 3>{0, 255, 0};
}

// A 100 x 60 texture on a device without non-power-of-two textures is uploaded at 128 x 64;
// the element draws the padded original through the scale (0.78125, 0.9375), so a one-texel
// checkerboard drawn at one texel per pixel comes out exact, not resampled. A power-of-two
// texture drawn next through the same shared material is bound as it is again.
TEST(GUITextureMesa, NonPowerOfTwoTextureDrawsItsUnscaledPixels)
{
    gui_mesa::RegisterGUIClassesOnce();
    rendering_test::Scene scene(3);
    ASSERT_TRUE(scene.Started()) << scene.Error();
    TextureCapabilitiesGuard guard;
    GetTextureCapabilities().nonPowerOfTwoSupport = 0;
    Texture::SetMasterTextureLimit(0, false);
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
    Material* material = Material::CreateMaterial(scene.LoadShader("Internal-GUITexture.shader"), 13);
    ASSERT_NE(material, nullptr);
    SetGUITextureSharedMaterial(material);
    Texture2D* checker = BuildTexture(100, 60, kTexFormatRGBA32, [](uint8_t* p, int x, int y, int, int) {
        const std::array<uint8_t, 3> c = CheckerTexel(x, y);
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
        p[3] = 255;
    }, false);
    ASSERT_NE(checker, nullptr);
    ASSERT_EQ(checker->GetGLWidth(), 128);
    ASSERT_EQ(checker->GetGLHeight(), 64);
    checker->SetFilterMode(0);
    checker->ApplySettings();
    ASSERT_NE(checker->GetUnscaledTextureID(), checker->GetTextureID());

    Camera* camera = scene.AddCamera(Vector3f(0, 0, -10), 1);
    AddComponentToGameObject(*camera->GetGameObject(), GUILayer::kClassId, {}, nullptr);
    GameObject* go = CreateGameObject("Checker", "GUITexture", nullptr);
    Transform* transform = dynamic_cast<Transform*>(go->GetTransform());
    transform->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    transform->SetLocalScale(Vector3f(0.0f, 0.0f, 1.0f));
    GUITexture* element = dynamic_cast<GUITexture*>(go->FindComponentExact(GUITexture::kClassId));
    ASSERT_NE(element, nullptr);
    element->SetTexture(checker);
    // Pixel (x, y) shows texel (x + 36, y - 2): the right part of the texture, its blue column at x 63.
    element->SetPixelInset(Rectf(-36.0f, 2.0f, 100.0f, 60.0f));
    scene.Render();

    const TextureID materialBinding = MaterialMainTex(*material);
    const float* st = MainTexPlacement(*element);
    ASSERT_NE(st, nullptr);
    EXPECT_FLOAT_EQ(st[0], 0.78125f);
    EXPECT_FLOAT_EQ(st[1], 0.9375f);
    EXPECT_FLOAT_EQ(st[2], 0.0f);
    EXPECT_FLOAT_EQ(st[3], 0.0f);
    EXPECT_EQ(MainTexBinding(*element), checker->GetUnscaledTextureID());
    int wrong = 0;
    for (int y = 2; y < 62; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const std::array<uint8_t, 3> want = CheckerTexel(x + 36, y - 2);
            const std::vector<uint8_t> got = scene.Pixel(x, y);
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same = same && std::abs(static_cast<int>(got[static_cast<size_t>(c)]) - want[static_cast<size_t>(c)]) <= 8;
            if (!same && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(got[0]) << "," << int(got[1]) << ","
                              << int(got[2]);
        }
    EXPECT_EQ(wrong, 0);

    Texture2D* square = BuildTexture(64, 64, kTexFormatRGBA32, [](uint8_t* p, int, int, int, int) {
        p[0] = p[1] = p[2] = p[3] = 255;
    }, false);
    element->SetTexture(square);
    scene.Render();
    st = MainTexPlacement(*element);
    ASSERT_NE(st, nullptr);
    EXPECT_FLOAT_EQ(st[0], 1.0f);
    EXPECT_FLOAT_EQ(st[1], 1.0f);
    EXPECT_FLOAT_EQ(st[2], 0.0f);
    EXPECT_FLOAT_EQ(st[3], 0.0f);
    EXPECT_EQ(MainTexBinding(*element), square->GetTextureID());
    // The element draws with its own sheet: the shared material's saved texture is untouched.
    EXPECT_EQ(MaterialMainTex(*material), materialBinding);
    EXPECT_NE(MaterialMainTex(*material), square->GetTextureID());
    EXPECT_NE(MaterialMainTex(*material), checker->GetUnscaledTextureID());
    DestroyGameObjectHierarchy(*go);
}

// With mip maps the scale is taken at the size the master texture limit leaves: a 101 x 61
// texture (GL 128 x 64) scales by 101/128, 61/64 at full size and by 50/64, 30/32 one level down.
TEST(GUITextureMesa, NonPowerOfTwoScaleFollowsTheMasterTextureLimit)
{
    gui_mesa::RegisterGUIClassesOnce();
    rendering_test::Scene scene(3);
    ASSERT_TRUE(scene.Started()) << scene.Error();
    TextureCapabilitiesGuard guard;
    GetTextureCapabilities().nonPowerOfTwoSupport = 0;
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
    Material* material = Material::CreateMaterial(scene.LoadShader("Internal-GUITexture.shader"), 13);
    ASSERT_NE(material, nullptr);
    SetGUITextureSharedMaterial(material);
    Texture2D* odd = BuildTexture(101, 61, kTexFormatRGBA32, [](uint8_t* p, int, int, int, int) {
        p[0] = p[1] = p[2] = p[3] = 255;
    }, true);
    ASSERT_NE(odd, nullptr);
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -10), 1);
    AddComponentToGameObject(*camera->GetGameObject(), GUILayer::kClassId, {}, nullptr);
    GameObject* go = CreateGameObject("Odd", "GUITexture", nullptr);
    GUITexture* element = dynamic_cast<GUITexture*>(go->FindComponentExact(GUITexture::kClassId));
    ASSERT_NE(element, nullptr);
    element->SetTexture(odd);
    const struct
    {
        int limit;
        float sx, sy;
    } cases[] = {{0, 101.0f / 128.0f, 61.0f / 64.0f}, {1, 50.0f / 64.0f, 30.0f / 32.0f}};
    for (const auto& c : cases)
    {
        Texture::SetMasterTextureLimit(c.limit, false);
        scene.Render();
        const float* st = MainTexPlacement(*element);
        ASSERT_NE(st, nullptr);
        EXPECT_FLOAT_EQ(st[0], c.sx) << "limit " << c.limit;
        EXPECT_FLOAT_EQ(st[1], c.sy) << "limit " << c.limit;
    }
    DestroyGameObjectHierarchy(*go);
}
}
