// GUI passes drawn on Mesa: a label's background, a button in its normal and active
// states, and a clip (a window's contents) that cuts a label exactly at its edge, through
// the clip texture and never a scissor. The 64 x 64 frame is also compared with a stored
// picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/Drawing/GUIDrawing.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIElements/GUITexture.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/GfxDevice/DeviceMatrixSaver.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/TextLayout/TextMeshGenerator.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"
#include "tests/Runtime/Meshes/Drawing/MeshDrawingPictures.h"

namespace
{
int SceneSize()
{
    return 64;
}

// Solid textures; a colour of 0.5 (128) in the vertex shows them as they are.
Texture2D* Solid(uint8_t r, uint8_t g, uint8_t b)
{
    static uint8_t s_Color[3];
    s_Color[0] = r;
    s_Color[1] = g;
    s_Color[2] = b;
    return BuildTexture(4, 4, kTexFormatRGBA32, [](uint8_t* p, int, int, int, int) {
        p[0] = s_Color[0];
        p[1] = s_Color[1];
        p[2] = s_Color[2];
        p[3] = 255;
    }, false);
}

// Window contents: a blue strip that reaches past both sides of its window.
GUIStyle* g_StripStyle = nullptr;

void DrawWindowContents(GUIWindow&, bool)
{
    GUI::DoLabel(GetGUIState(), Rectf(-4, 6, 100, 4), GUIContent(), *g_StripStyle);
}

class GUIDrawingMesa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fonts join the class system the scene starts: before the first scene.
        static bool s_FontRegistered = false;
        if (!s_FontRegistered)
        {
            s_FontRegistered = true;
            RegisterFontClass();
        }
        m_Scene = std::make_unique<rendering_test::Scene>(3);
        ASSERT_TRUE(m_Scene->Started()) << m_Scene->Error();
        ResetGUIDrawing();
        SetGUITextureClipMaterial(
            Material::CreateMaterial(m_Scene->LoadShader("Internal-GUITextureClip.shader"), 13));
        InstallGUIDrawing();
        GetEngineModuleHooks().screenWidth = &SceneSize;
        GetEngineModuleHooks().screenHeight = &SceneSize;
        DestroyGUIState();
        CreateGUIState();
        GetGUISharedState().hotControl = 0;
        m_Red = Solid(255, 0, 0);
        m_Green = Solid(0, 255, 0);
        m_Blue = Solid(0, 0, 255);
        GetGUIState().color = ColorRGBAf{0.5f, 0.5f, 0.5f, 1.0f};
    }
    void TearDown() override
    {
        GetEngineModuleHooks().screenWidth = nullptr;
        GetEngineModuleHooks().screenHeight = nullptr;
        SetGUIClipDevice(GUIClipDevice());
        SetGUIStyleRenderer(GUIStyleRenderer());
        GetGUISharedState().hotControl = 0;
        DestroyGUIState();
        ResetGUIDrawing();
        m_Scene.reset();
    }

    // One repaint pass at a pointer position inside a device frame.
    template <class F>
    void Repaint(float x, float y, F&& drawing)
    {
        GfxDevice& device = GetGfxDevice();
        device.BeginFrame();
        RenderTexture::SetActive(nullptr);
        device.SetViewport(0, 0, 64, 64);
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        device.Clear(7, black, 1.0f, 0);
        GUIState& state = GetGUIState();
        InputEvent event;
        event.type = kInputRepaint;
        event.mousePosition[0] = x;
        event.mousePosition[1] = y;
        state.SetupEvent(event);
        state.clipState.BeginOnGUI(*state.currentEvent);
        state.BeginOnGUI(m_Owner);
        state.color = ColorRGBAf{0.5f, 0.5f, 0.5f, 1.0f};
        drawing(state);
        state.EndOnGUI();
        state.clipState.EndOnGUI(*state.currentEvent);
        device.EndFrame();
    }

    // RGB at a GUI position (y down) of the 64 x 64 frame.
    std::vector<uint8_t> At(int x, int y) { return m_Scene->Pixel(x, 63 - y); }
    void ExpectColor(int x, int y, int r, int g, int b)
    {
        const std::vector<uint8_t> rgba = At(x, y);
        EXPECT_TRUE(std::abs(rgba[0] - r) <= 8 && std::abs(rgba[1] - g) <= 8 && std::abs(rgba[2] - b) <= 8)
            << "at (" << x << ", " << y << "): " << int(rgba[0]) << " " << int(rgba[1]) << " " << int(rgba[2])
            << ", expected " << r << " " << g << " " << b;
    }

    std::vector<uint8_t> Frame()
    {
        std::vector<uint8_t> frame(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const std::vector<uint8_t> p = At(x, y);
                std::copy(p.begin(), p.end(), frame.begin() + (y * 64 + x) * 4);
            }
        return frame;
    }

    std::unique_ptr<rendering_test::Scene> m_Scene;
    GUIOwnerState m_Owner;
    Texture2D* m_Red = nullptr;
    Texture2D* m_Green = nullptr;
    Texture2D* m_Blue = nullptr;
};
} // namespace

TEST_F(GUIDrawingMesa, ALabelFillsItsRectangle)
{
    GUIStyle style;
    style.m_Normal.background = m_Red->GetInstanceID();
    Repaint(0, 0, [&](GUIState& state) { GUI::DoLabel(state, Rectf(8, 8, 20, 10), GUIContent(), style); });
    ExpectColor(8, 8, 255, 0, 0);
    ExpectColor(27, 17, 255, 0, 0);
    ExpectColor(28, 17, 0, 0, 0);
    ExpectColor(27, 18, 0, 0, 0);
    ExpectColor(7, 8, 0, 0, 0);
}

TEST_F(GUIDrawingMesa, AButtonShowsNormalHoverAndActive)
{
    GUIStyle style;
    style.m_Normal.background = m_Red->GetInstanceID();
    style.m_Hover.background = m_Green->GetInstanceID();
    style.m_Active.background = m_Blue->GetInstanceID();
    const Rectf button(10, 10, 30, 20);
    const auto draw = [&](GUIState& state) { GUI::DoButton(state, button, GUIContent(), style); };
    Repaint(60, 60, draw); // pointer elsewhere: normal
    ExpectColor(20, 20, 255, 0, 0);
    Repaint(20, 20, draw); // under the pointer: hover
    ExpectColor(20, 20, 0, 255, 0);
    ExpectColor(10, 10, 0, 255, 0);
    ExpectColor(39, 29, 0, 255, 0);
    ExpectColor(40, 20, 0, 0, 0);
    // Pressed: the button is hot.
    ASSERT_FALSE(m_Owner.controls.empty());
    GetGUISharedState().hotControl = m_Owner.controls[0].controlID;
    Repaint(20, 20, draw);
    ExpectColor(20, 20, 0, 0, 255);
    // Another control is hot: no hover for this one.
    GetGUISharedState().hotControl = m_Owner.controls[0].controlID + 1000;
    Repaint(20, 20, draw);
    ExpectColor(20, 20, 255, 0, 0);
}

// The repaint holds its draws back and draws each run of one texture at once: a draw joins an
// earlier run of its texture only over pixels nothing drawn since has touched.
TEST_F(GUIDrawingMesa, HeldDrawsShareADrawCallButNeverChangeWhatLiesOnTop)
{
    GUIStyle green;
    green.m_Normal.background = m_Green->GetInstanceID();
    GUIStyle red;
    red.m_Normal.background = m_Red->GetInstanceID();
    int calls = -1;
    const auto draw = [&](GUIState& state) {
        const int before = GetGfxDevice().GetCurrentStats().GetDrawStats().calls;
        GUI::DoLabel(state, Rectf(4, 4, 20, 20), GUIContent(), green);   // A
        GUI::DoLabel(state, Rectf(14, 14, 20, 20), GUIContent(), red);   // B, over A
        GUI::DoLabel(state, Rectf(44, 44, 10, 10), GUIContent(), green); // C, clear of B: joins A
        GUI::DoLabel(state, Rectf(20, 20, 8, 8), GUIContent(), green);   // D, over B: after it
        GUI::DoLabel(state, Rectf(44, 4, 10, 10), GUIContent(), red);    // E, clear of D: joins B
        // Nothing has reached the device yet; the pass's end draws the three runs.
        EXPECT_EQ(GetGfxDevice().GetCurrentStats().GetDrawStats().calls, before);
        state.EndOnGUI();
        state.clipState.EndOnGUI(*state.currentEvent);
        calls = GetGfxDevice().GetCurrentStats().GetDrawStats().calls - before;
        // The helper ends the pass again: open a new one for it.
        state.clipState.BeginOnGUI(*state.currentEvent);
        state.BeginOnGUI(m_Owner);
    };
    Repaint(60, 60, draw);
    EXPECT_EQ(calls, 3);
    ExpectColor(6, 6, 0, 255, 0);   // A alone
    ExpectColor(16, 16, 255, 0, 0); // B over A
    ExpectColor(22, 22, 0, 255, 0); // D over B
    ExpectColor(30, 30, 255, 0, 0); // B alone
    ExpectColor(48, 48, 0, 255, 0); // C
    ExpectColor(48, 8, 255, 0, 0);  // E
    ExpectColor(40, 30, 0, 0, 0);

    // Outside a pass nothing is held: a texture drawn directly reaches the device at once.
    GfxDevice& device = GetGfxDevice();
    device.BeginFrame();
    RenderTexture::SetActive(nullptr);
    const int before = device.GetCurrentStats().GetDrawStats().calls;
    Matrix4x4f projection;
    projection.SetOrthoLike(0.0f, 64.0f, 64.0f, 0.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
    DrawGUITextureSimple(Rectf(0, 0, 8, 8), m_Blue, ColorRGBA32(128, 128, 128, 255), GetGUITextureClipMaterial());
    EXPECT_EQ(device.GetCurrentStats().GetDrawStats().calls, before + 1);
    device.EndFrame();
}

TEST_F(GUIDrawingMesa, AClipCutsAWindowsContentsAtItsEdgeToTheColumn)
{
    GUIStyle back;
    back.m_Normal.background = m_Green->GetInstanceID();
    GUIStyle front;
    front.m_Normal.background = m_Red->GetInstanceID();
    Repaint(0, 0, [&](GUIState& state) {
        // A window at (16, 12, 24, 30) over a larger green label; inside it a red label
        // that would reach out 6 pixels on every side.
        GUI::DoLabel(state, Rectf(4, 4, 56, 56), GUIContent(), back);
        state.clipState.Push(*state.currentEvent, Rectf(16, 12, 24, 30), Vector2f(), false, 0.0f, 0.0f);
        GUI::DoLabel(state, Rectf(-6, -6, 36, 42), GUIContent(), front);
        state.clipState.Pop(*state.currentEvent);
    });
    // Inside the window red; one column/row outside it green again.
    ExpectColor(16, 12, 255, 0, 0);
    ExpectColor(39, 41, 255, 0, 0);
    ExpectColor(15, 20, 0, 255, 0);
    ExpectColor(40, 20, 0, 255, 0);
    ExpectColor(20, 11, 0, 255, 0);
    ExpectColor(20, 42, 0, 255, 0);
    ExpectColor(2, 2, 0, 0, 0);

    const std::string golden = std::string(MOVRA_SOURCE_DIR) + "/tests/Runtime/IMGUI/Drawing/golden/clipped-window.png";
    const std::vector<uint8_t> frame = Frame();
    if (std::getenv("MOVRA_WRITE_GOLDEN") != nullptr)
    {
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        ASSERT_TRUE(MeshDrawingPictures::WritePng(golden, frame));
    }
    std::vector<uint8_t> stored;
    ASSERT_TRUE(MeshDrawingPictures::ReadPng(golden, stored)) << "missing " << golden;
    EXPECT_EQ(MeshDrawingPictures::DifferingPixels(frame, stored), 0);
}

TEST_F(GUIDrawingMesa, AWindowLiesOverAnotherAndCutsItsContentsAtItsEdge)
{
    GUIStyle frontFrame;
    frontFrame.m_Normal.background = m_Red->GetInstanceID();
    GUIStyle backFrame;
    backFrame.m_Normal.background = m_Green->GetInstanceID();
    GUIStyle strip;
    strip.m_Normal.background = m_Blue->GetInstanceID();
    g_StripStyle = &strip;
    GUIWindowCallbacks callbacks;
    callbacks.callWindowFunction = &DrawWindowContents;
    SetGUIWindowCallbacks(callbacks);

    // Layout: window 1 declared first ends up in front.
    GUIState& state = GetGUIState();
    InputEvent layout;
    layout.type = kInputLayout;
    state.SetupEvent(layout);
    state.clipState.BeginOnGUI(*state.currentEvent);
    state.BeginOnGUI(m_Owner);
    GUIWindowDeclaration front;
    front.function = 1;
    front.frameStyle = &frontFrame;
    GUIWindowDeclaration back = front;
    back.frameStyle = &backFrame;
    GUIWindows::DoWindow(state, 1, Rectf(10, 10, 30, 20), GUIContent(), front);
    GUIWindows::DoWindow(state, 2, Rectf(24, 20, 30, 30), GUIContent(), back);
    state.EndOnGUI();
    state.clipState.EndOnGUI(*state.currentEvent);
    state.clipState.BeginOnGUI(*state.currentEvent);
    GUIWindows::EndWindows(state);
    state.clipState.EndOnGUI(*state.currentEvent);
    ASSERT_NE(state.windowList, nullptr);
    ASSERT_EQ(state.windowList->windows.front()->id, 1);

    Repaint(60, 60, [&](GUIState& repaint) { GUIWindows::EndWindows(repaint); });
    ExpectColor(12, 12, 255, 0, 0);  // front window
    ExpectColor(30, 25, 255, 0, 0);  // where both overlap, the front one shows
    ExpectColor(45, 40, 0, 255, 0);  // back window only
    ExpectColor(10, 17, 0, 0, 255);  // the strip starts at the window's left edge...
    ExpectColor(39, 17, 0, 0, 255);  // ...and ends at its last column
    ExpectColor(9, 17, 0, 0, 0);
    ExpectColor(40, 17, 0, 0, 0);
    ExpectColor(12, 15, 255, 0, 0);
    delete state.windowList;
    state.windowList = nullptr;
    SetGUIWindowCallbacks(GUIWindowCallbacks());
}

TEST_F(GUIDrawingMesa, TextDrawsInItsColourAndIsCutAtAWindowsEdge)
{
    // Glyphs 8 wide (advance 10) and 8 high on a white alpha texture; line height 10.
    Texture2D* white = BuildTexture(4, 4, kTexFormatAlpha8, [](uint8_t* p, int, int, int, int) { p[0] = 255; }, false);
    Font* font = static_cast<Font*>(ProduceObject(Font::kClassId, 0, 40, kCreateObjectDefault));
    font->SetDefaultValues();
    font->SetFontSize(8);
    font->SetLineSpacingField(10.0f);
    for (int c = 'a'; c <= 'z'; ++c)
        font->AddCharacterInfo(Rectf(0, 0, 1, 1), Rectf(0, 0, 8, -8), c, false, 8, 0, 10.0f);
    font->RebuildCharacterLookup();
    Material* fontMaterial = Material::CreateMaterial(m_Scene->LoadShader("Font.shader"), 0);
    static FastPropertyName s_MainTex("_MainTex");
    fontMaterial->SetTexture(s_MainTex.index, white);
    font->GetDefaultMaterialPPtr().SetInstanceID(fontMaterial->GetInstanceID());
    SetGUITextClipMaterial(Material::CreateMaterial(m_Scene->LoadShader("Internal-GUITextureClipText.shader"), 13));

    GUIStyle style;
    style.m_Font = font->GetInstanceID();
    style.m_Normal.textColor = ColorRGBAf{2.0f, 0.0f, 0.0f, 1.0f}; // times the GUI colour 0.5
    GUIContent content;
    content.text = u"ab";
    Repaint(0, 0, [&](GUIState& state) {
        GUI::DoLabel(state, Rectf(8, 8, 40, 12), content, style);
        // A window from x 8 to 19: "a" (8..15) whole, "b" (18..25) cut after its second column.
        state.clipState.Push(*state.currentEvent, Rectf(8, 30, 12, 20), Vector2f(), false, 0.0f, 0.0f);
        GUI::DoLabel(state, Rectf(0, 0, 40, 12), content, style);
        state.clipState.Pop(*state.currentEvent);
    });
    // The label: "a" over x 8..15 and "b" over 18..25, rows 8..15, in full red.
    ExpectColor(8, 8, 255, 0, 0);
    ExpectColor(25, 15, 255, 0, 0);
    ExpectColor(16, 12, 0, 0, 0);
    ExpectColor(26, 12, 0, 0, 0);
    // In the window "b" keeps exactly its first two columns.
    ExpectColor(15, 34, 255, 0, 0);
    ExpectColor(19, 34, 255, 0, 0);
    ExpectColor(20, 34, 0, 0, 0);
    ExpectColor(25, 34, 0, 0, 0);
    const std::string golden = std::string(MOVRA_SOURCE_DIR) + "/tests/Runtime/IMGUI/Drawing/golden/clipped-text.png";
    const std::vector<uint8_t> frame = Frame();
    if (std::getenv("MOVRA_WRITE_GOLDEN") != nullptr)
    {
        ASSERT_TRUE(MeshDrawingPictures::WritePng(golden, frame));
    }
    std::vector<uint8_t> stored;
    ASSERT_TRUE(MeshDrawingPictures::ReadPng(golden, stored)) << "missing " << golden;
    EXPECT_EQ(MeshDrawingPictures::DifferingPixels(frame, stored), 0);
    TextMeshGenerator::Flush();
}

namespace
{
// A font of 8 x 8 glyphs (advance 10) whose default material shows `texture`; its material is
// returned through `material`.
Font* MakeBlockFont(rendering_test::Scene& scene, Texture2D* texture, Material*& material)
{
    Font* font = static_cast<Font*>(ProduceObject(Font::kClassId, 0, 40, kCreateObjectDefault));
    font->SetDefaultValues();
    font->SetFontSize(8);
    font->SetLineSpacingField(10.0f);
    for (int c = 'a'; c <= 'z'; ++c)
        font->AddCharacterInfo(Rectf(0, 0, 1, 1), Rectf(0, 0, 8, -8), c, false, 8, 0, 10.0f);
    font->RebuildCharacterLookup();
    material = Material::CreateMaterial(scene.LoadShader("Font.shader"), 0);
    static FastPropertyName s_MainTex("_MainTex");
    material->SetTexture(s_MainTex.index, texture);
    font->GetDefaultMaterialPPtr().SetInstanceID(material->GetInstanceID());
    return font;
}

Texture2D* AlphaTexture(uint8_t alpha)
{
    static uint8_t s_Alpha = 0;
    s_Alpha = alpha;
    return BuildTexture(4, 4, kTexFormatAlpha8, [](uint8_t* p, int, int, int, int) { p[0] = s_Alpha; }, false);
}
} // namespace

// A held text points into its cached layout: when the cache drops its layouts in the middle of a
// pass (a font texture rebuild does), what was held is drawn first, and the frame is the same.
TEST_F(GUIDrawingMesa, HeldTextIsDrawnBeforeTheLayoutCacheDropsIt)
{
    Material* fontMaterial = nullptr;
    Font* font = MakeBlockFont(*m_Scene, AlphaTexture(255), fontMaterial);
    SetGUITextClipMaterial(Material::CreateMaterial(m_Scene->LoadShader("Internal-GUITextureClipText.shader"), 13));
    GUIStyle style;
    style.m_Font = font->GetInstanceID();
    style.m_Normal.textColor = ColorRGBAf{2.0f, 0.0f, 0.0f, 1.0f};
    GUIContent first;
    first.text = u"ab";
    GUIContent second;
    second.text = u"cd";
    std::vector<uint8_t> frames[2];
    for (int dropping = 0; dropping < 2; ++dropping)
    {
        TextMeshGenerator::Flush();
        int drawnAtDrop = 0;
        Repaint(0, 0, [&](GUIState& state) {
            GUI::DoLabel(state, Rectf(8, 8, 40, 12), first, style);
            if (dropping != 0)
            {
                const int before = GetGfxDevice().GetCurrentStats().GetDrawStats().calls;
                TextMeshGenerator::Flush();
                drawnAtDrop = GetGfxDevice().GetCurrentStats().GetDrawStats().calls - before;
            }
            GUI::DoLabel(state, Rectf(8, 30, 40, 12), second, style);
        });
        if (dropping != 0)
        {
            EXPECT_EQ(drawnAtDrop, 1);
        }
        ExpectColor(8, 8, 255, 0, 0);
        ExpectColor(8, 30, 255, 0, 0);
        frames[dropping] = Frame();
    }
    EXPECT_EQ(MeshDrawingPictures::DifferingPixels(frames[0], frames[1]), 0);
    TextMeshGenerator::Flush();
}

// Text takes its font's texture as it is at each draw: a new texture on the font's material,
// or one given to the font itself, shows in the next repaint.
TEST_F(GUIDrawingMesa, TextFollowsItsFontsTextureFromOneRepaintToTheNext)
{
    Material* fontMaterial = nullptr;
    Font* font = MakeBlockFont(*m_Scene, AlphaTexture(255), fontMaterial);
    SetGUITextClipMaterial(Material::CreateMaterial(m_Scene->LoadShader("Internal-GUITextureClipText.shader"), 13));
    GUIStyle style;
    style.m_Font = font->GetInstanceID();
    style.m_Normal.textColor = ColorRGBAf{2.0f, 0.0f, 0.0f, 1.0f};
    GUIContent content;
    content.text = u"ab";
    const auto draw = [&](GUIState& state) { GUI::DoLabel(state, Rectf(8, 8, 40, 12), content, style); };
    static FastPropertyName s_MainTex("_MainTex");
    struct Step
    {
        const char* what;
        int alpha;         // the new texture's alpha
        bool onTheFont;    // given to the font itself rather than its material
        int expectedRed;
    };
    const Step steps[] = {
        {"the material's first texture", -1, false, 255},
        {"a clear texture on the material", 0, false, 0},
        {"an opaque texture on the material again", 255, false, 255},
        {"a clear texture of the font's own", 0, true, 0},
        {"an opaque texture of the font's own", 255, true, 255},
    };
    for (const Step& step : steps)
    {
        if (step.alpha >= 0)
        {
            Texture2D* texture = AlphaTexture(static_cast<uint8_t>(step.alpha));
            if (step.onTheFont)
                font->GetTexturePPtr().SetInstanceID(texture->GetInstanceID());
            else
                fontMaterial->SetTexture(s_MainTex.index, texture);
        }
        Repaint(0, 0, draw);
        SCOPED_TRACE(step.what);
        ExpectColor(9, 9, step.expectedRed, 0, 0);
    }
    TextMeshGenerator::Flush();
}

namespace
{
// Turns the device's half-pixel correction on or off, as a device that needs it would have it.
struct HalfTexelSwitch : GfxDevice
{
    static void Set(GfxDevice& device, bool on) { device.*(&HalfTexelSwitch::m_UsesHalfTexelOffset) = on; }
};
} // namespace

// The clip's projection takes the device's half-pixel correction with the flip flag: x moves
// by half a pixel, y by half a pixel toward the top on the back buffer and the other way on a
// render texture.
TEST_F(GUIDrawingMesa, ClipProjectionTakesTheHalfPixelCorrectionFlipped)
{
    GfxDevice& device = GetGfxDevice();
    ASSERT_NE(GetGUIClipDevice().applySetup, nullptr);
    GUIClipDeviceSetup setup;
    setup.viewport = Rectf(0, 0, 64, 64);
    setup.left = 4.0f;
    setup.right = 68.0f;
    setup.bottom = 70.0f;
    setup.top = 6.0f;
    auto projection = [&](bool half) {
        HalfTexelSwitch::Set(device, half);
        GetGUIClipDevice().applySetup(setup);
        HalfTexelSwitch::Set(device, false);
        Matrix4x4f m;
        device.GetProjectionMatrix(m);
        return m;
    };
    auto* target = static_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(target, nullptr);
    target->SetWidth(64);
    target->SetHeight(64);
    const struct
    {
        const char* name;
        RenderTexture* bound;
        float ySign;
    } cases[] = {{"back buffer", nullptr, 1.0f}, {"render texture", target, -1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.BeginFrame();
        RenderTexture::SetActive(c.bound);
        const Matrix4x4f plain = projection(false);
        const Matrix4x4f corrected = projection(true);
        RenderTexture::SetActive(nullptr);
        device.EndFrame();
        EXPECT_NEAR(corrected.Get(0, 3), plain.Get(0, 3) - 0.5f * plain.Get(0, 0), 1e-6f);
        EXPECT_NEAR(corrected.Get(1, 3), plain.Get(1, 3) - c.ySign * 0.5f * plain.Get(1, 1), 1e-6f);
        EXPECT_EQ(corrected.Get(0, 0), plain.Get(0, 0));
        EXPECT_EQ(corrected.Get(1, 1), plain.Get(1, 1));
    }
    DestroyObjectImmediately(target);
}
