// A GUI text drawn by its camera's GUI layer on Mesa: a static font whose glyphs cover a white
// texture draws each letter as a solid block, so the blocks' pixels show where and in what
// colour the text went.
#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/IMGUI/GUIElements/GUILayer.h"
#include "Runtime/IMGUI/GUIElements/GUIText.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextLayout/TextMeshGenerator.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"
#include "tests/Runtime/IMGUI/GUIElements/Mesa/GUIMesaSupport.h"

namespace
{
TEST(GUITextMesa, TheCamerasGUILayerDrawsTheTextOverTheScene)
{
    gui_mesa::RegisterGUIClassesOnce();
    rendering_test::Scene scene(3);
    ASSERT_TRUE(scene.Started()) << scene.Error();
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));

    // Glyphs 8 wide (advance 10) and 8 high on a white alpha texture; line height 10.
    Texture2D* white = BuildTexture(4, 4, kTexFormatAlpha8, [](uint8_t* p, int, int, int, int) { p[0] = 255; }, false);
    Font* font = static_cast<Font*>(ProduceObject(Font::kClassId, 0, 40, kCreateObjectDefault));
    font->SetDefaultValues();
    font->SetFontSize(8);
    font->SetLineSpacingField(10.0f);
    for (int c = 'a'; c <= 'z'; ++c)
        font->AddCharacterInfo(Rectf(0, 0, 1, 1), Rectf(0, 0, 8, -8), c, false, 8, 0, 10.0f);
    font->RebuildCharacterLookup();
    Material* material = Material::CreateMaterial(scene.LoadShader("Font.shader"), 0);
    static FastPropertyName s_MainTex("_MainTex");
    material->SetTexture(s_MainTex.index, white);
    font->GetDefaultMaterialPPtr().SetInstanceID(material->GetInstanceID());

    Camera* camera = scene.AddCamera(Vector3f(0, 0, -10), 1);
    AddComponentToGameObject(*camera->GetGameObject(), GUILayer::kClassId, {}, nullptr);
    GameObject* go = CreateGameObject("Title", "GUIText", nullptr);
    dynamic_cast<Transform*>(go->GetTransform())->SetPosition(Vector3f(0.25f, 0.75f, 0.0f));
    GUIText* text = dynamic_cast<GUIText*>(go->FindComponentExact(GUIText::kClassId));
    ASSERT_NE(text, nullptr);
    text->SetText("ab");
    text->SetFont(font);
    text->SetColor(ColorRGBA32(255, 0, 0, 255));
    scene.Render();

    // Anchored upper left at (16, 48): "a" covers x 16..23 and "b" 26..33, y 40..47.
    const struct
    {
        int x, y;
        bool red;
    } probes[] = {{17, 46, true}, {22, 41, true}, {27, 44, true}, {32, 41, true}, {24, 44, false}, {14, 44, false},
                  {20, 50, false}, {20, 38, false}, {35, 44, false}};
    for (const auto& p : probes)
    {
        const std::vector<uint8_t> rgba = scene.Pixel(p.x, p.y);
        if (p.red)
        {
            EXPECT_GT(rgba[0], 200) << p.x << "," << p.y;
            EXPECT_LT(rgba[1], 40) << p.x << "," << p.y;
        }
        else
        {
            EXPECT_LT(rgba[0], 40) << p.x << "," << p.y;
        }
    }
    gui_mesa::ExpectMatchesPicture(gui_mesa::ReadFrame(scene), "gui-text.png");
    // The pixel matrix takes the device's half-pixel correction: the blocks move half a pixel
    // left, so "a" covers x 15..22.
    gui_mesa::RenderWithHalfTexelOffset(scene);
    EXPECT_GT(scene.Pixel(15, 44)[0], 200);
    EXPECT_LT(scene.Pixel(23, 44)[0], 40);
    // The element would stay listed and draw again in the next test's scene.
    DestroyGameObjectHierarchy(*go);
    TextMeshGenerator::Flush();
}
}
