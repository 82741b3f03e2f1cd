// The draw call's material: shader names mapped back to their base, clipped variants per
// level and the legacy soft-clip form, the Lua fallback for unsupported shaders against
// a real Lua state, and the clip properties written before a render.
#include <lua.hpp>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "game/app/assets/AssetLoader.h"
#include "game/app/assets/BundleSources.h"
#include "game/lua/LuaVm.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "tests/TestTempDir.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using MovraEngine::Color;
using MovraEngine::Color32;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using MovraEngine::Vector4;
using XUI::UIDrawCall;
using XUI::UIPanel;

// A shader that converts to false gives "(none)", so a draw call without a shader fails as a
// readable name comparison instead of a call on a missing object.
std::string ShaderName(MovraEngine::Shader* shader)
{
    return MovraEngine::Object::op_Implicit(shader) ? tressel::StringToUtf8(shader->get_name()) : "(none)";
}

// Looks the name up first and registers a plain shader under it only when nothing is found, so a
// test can ask for one name again without adding a second shader. Callers that ignore the result
// only want the name to be findable.
MovraEngine::Shader* Named(const std::string& name)
{
    MovraEngine::Shader* found = MovraEngine::Shader::Find(tressel::NewString(name.c_str()));
    return MovraEngine::Object::op_Implicit(found) ? found
                                                   : WidgetTests::AddShader(WidgetTests::NamedShaderText(name));
}

// Fixture for state that outlives a single test: the draw call lists, the held Lua state and the
// asset loading hook are all static, so they are cleared or put back around each test.
class DrawCallMaterialTest : public WidgetTest
{
protected:
    // Draw calls left by earlier tests are dropped here; the pool test at the end compares the
    // inactive count with an exact number.
    void SetUp() override
    {
        WidgetTest::SetUp();
        UIDrawCall::ReleaseAll();
    }
    // Runs also after a failed ASSERT has left a test early, so a test may replace the Lua state
    // or the loading hook without restoring it itself. The draw calls go before the base fixture
    // takes down what they were built on.
    void TearDown() override
    {
        UIDrawCall::ReleaseAll();
        Game::LuaVmHolder::Reset();
        UIDrawCall::loadAsset = s_DefaultLoad;
        WidgetTest::TearDown();
    }
    // Sets the parent twice, once through the object hierarchy and once on the panel: the first
    // gives the transforms their relative position and rotation, the second the chain of panels.
    // Without a parent the panel is a root.
    UIPanel* MakePanel(const char* name, UIPanel* parent = nullptr)
    {
        MovraEngine::GameObject* object =
            WidgetTests::MakeObject(name, parent != nullptr ? parent->get_gameObject() : nullptr);
        UIPanel* panel = object->AddComponent<UIPanel>();
        panel->set_parentPanel(parent);
        return panel;
    }
    // A draw call of one quad built for the panel.
    UIDrawCall* Build(UIPanel* panel, MovraEngine::Material* material, MovraEngine::Shader* shader)
    {
        // A null material is allowed when a shader is given, and the other way round. The panel
        // must be set before the geometry is updated, as its clipping decides the shader variant.
        UIDrawCall* drawCall = UIDrawCall::Create(panel, material, nullptr, shader);
        drawCall->panel = panel;
        // The corners run round a unit square from the origin, so x and y serve as texture
        // coordinates too.
        const Vector3 corners[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
        for (const Vector3& corner : corners)
        {
            // Each corner adds one entry to every list, which keeps positions, texture coordinates
            // and colours at the same length of four.
            drawCall->verts->Add(corner);
            drawCall->uvs->Add(Vector2(corner.x, corner.y));
            drawCall->cols->Add(Color32(255, 255, 255, 255));
        }
        // Comes last, once the lists are full. After it the tests can read the chosen shader, the
        // clip count and the dynamic material without a render.
        drawCall->UpdateGeometry();
        return drawCall;
    }
    // Keeps the hook the program starts with, so that TearDown can restore it after a test has put
    // in its own.
    static inline UIDrawCall::AssetLoadFunction s_DefaultLoad = UIDrawCall::loadAsset;
};

TEST_F(DrawCallMaterialTest, ShaderNamesMapToTheirBaseAndClipLevelsPickVariants)
{
    // One row: the shader name handed in, the number of clipping panels, up to two further names
    // that exist, then the expected shader and whether it is the legacy form.
    struct Case
    {
        const char* given;
        int clipLevels;
        const char* registered[2];
        const char* chosen;
        bool legacy;
    };
    // Without clipping, a level number, a "Hidden/" prefix or a "(SoftClip)" ending is taken off
    // when the base exists; "Names/B 0" has no base registered and stays. With clipping, the
    // hidden variant wins over the plain one (E), the plain one serves alone (F), and "(SoftClip)"
    // comes in when no numbered variant exists (G). H shows both steps: "Names/H 1" is cut to
    // "Names/H", and two levels then pick "Names/H 2".
    const Case cases[] = {
        {"Names/A 2", 0, {"Names/A", nullptr}, "Names/A", false},
        {"Names/B 0", 0, {nullptr, nullptr}, "Names/B 0", false},
        {"Hidden/Names/C", 0, {"Names/C", nullptr}, "Names/C", false},
        {"Names/D (SoftClip)", 0, {"Names/D", nullptr}, "Names/D", false},
        {"Names/E", 1, {"Hidden/Names/E 1", "Names/E 1"}, "Hidden/Names/E 1", false},
        {"Names/F", 1, {"Names/F 1", nullptr}, "Names/F 1", false},
        {"Names/G", 1, {"Names/G (SoftClip)", nullptr}, "Names/G (SoftClip)", true},
        {"Names/H 1", 2, {"Names/H 2", nullptr}, "Names/H 2", false},
    };
    // Shaders of earlier rows stay registered while the loop runs, so every row has a letter of
    // its own; a shared name could let one row's variant answer for another.
    for (const Case& c : cases)
    {
        MovraEngine::Shader* given = Named(c.given);
        for (const char* name : c.registered)
            if (name != nullptr)
                Named(name);
        UIPanel* top = MakePanel("Top");
        UIPanel* panel = MakePanel("Panel", top);
        // One level clips the drawing panel alone, two add its parent, so the count must be
        // gathered along the parent chain.
        if (c.clipLevels >= 1)
            panel->set_clipMode(UIPanel::kSoftClip);
        if (c.clipLevels >= 2)
            top->set_clipMode(UIPanel::kSoftClip);
        UIDrawCall* drawCall = Build(panel, nullptr, given);
        EXPECT_EQ(ShaderName(drawCall->get_shader()), c.chosen) << c.given;
        EXPECT_EQ(drawCall->get_legacyShader(), c.legacy) << c.given;
        EXPECT_EQ(drawCall->get_clipCount(), c.clipLevels) << c.given;
        ASSERT_TRUE(MovraEngine::Object::op_Implicit(drawCall->get_dynamicMaterial())) << c.given;
        // The draw call's own shader and the one on the material could differ, and the material is
        // what gets drawn, so both are compared.
        EXPECT_EQ(ShaderName(drawCall->get_dynamicMaterial()->get_shader()), c.chosen) << c.given;
    }
}

// The legacy form handles a single level. With two levels and only "(SoftClip)" registered it must
// not be taken, although it exists.
TEST_F(DrawCallMaterialTest, NoVariantForTwoLevelsKeepsTheBaseMaterialsShaderAndLogs)
{
    MovraEngine::Shader* plain = Named("Levels/Plain");
    Named("Levels/Plain (SoftClip)");
    MovraEngine::Material* base = MovraEngine::Material::New(plain);
    UIPanel* top = MakePanel("Top");
    UIPanel* panel = MakePanel("Panel", top);
    panel->set_clipMode(UIPanel::kSoftClip);
    top->set_clipMode(UIPanel::kSoftClip);
    // No shader is passed, so the draw call has to take it from the base material.
    UIDrawCall* drawCall = Build(panel, base, nullptr);
    EXPECT_FALSE(drawCall->get_legacyShader());
    // The message is put together from the base name, the constant and the number of levels, and
    // must appear exactly once.
    EXPECT_EQ(WidgetTests::ConsoleCount(std::string("Levels/Plain") + XUI::kUINoClipShaderError1 + "2"), 1);
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(drawCall->get_dynamicMaterial()));
    EXPECT_EQ(ShaderName(drawCall->get_dynamicMaterial()->get_shader()), "Levels/Plain");
    MovraEngine::Object::DestroyImmediate(base);
}

TEST_F(DrawCallMaterialTest, TheLuaFallbackReplacesAnUnsupportedShaderOrLeavesIt)
{
    MovraEngine::Shader* unsupported =
        WidgetTests::AddShader(WidgetTests::UnsupportedShaderText("Fallback/Unsupported"));
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(unsupported));
    ASSERT_FALSE(unsupported->get_isSupported());
    MovraEngine::Shader* replacement = Named("Fallback/Replacement");
    MovraEngine::Shader* alsoUnsupported =
        WidgetTests::AddShader(WidgetTests::UnsupportedShaderText("Fallback/AlsoUnsupported"));
    // The base material carries the supported replacement while the draw call is given the
    // unsupported shader. Rows that expect "Fallback/Unsupported" therefore also show that the
    // given shader wins over the material's own.
    MovraEngine::Material* base = MovraEngine::Material::New(replacement);
    // Stands in for the asset loader: "a texture" yields an object of the wrong type, and other
    // names are looked up among the registered shaders.
    UIDrawCall::loadAsset = [](const std::string& name) -> MovraEngine::Object*
    {
        if (name == "a texture")
            return MovraEngine::Texture2D::New(2, 2);
        return MovraEngine::Shader::Find(tressel::NewString(name.c_str()));
    };

    // A null warning means that no fallback warning may appear. The errors field is how often
    // errorText must be logged, so 0 demands its absence, and asks is false where no script
    // function can record the name.
    struct Case
    {
        const char* script;
        const char* shader;
        const char* warning;
        int errors;
        const char* errorText = "no shader for Fallback/Unsupported";
        bool asks = true;
    };
    // Nil and an empty string keep the unsupported shader silently, while an object that is not a
    // shader keeps it with a warning. A replacement that is itself unsupported is still used, but
    // warned about. A script error is logged once and leaves the shader as it was. A missing
    // global is not called, so it logs nothing.
    const Case cases[] = {
        {"function XUIShaderFallback(name) calls = calls + 1 return 'Fallback/Replacement' end", "Fallback/Replacement",
         nullptr, 0},
        {"function XUIShaderFallback(name) calls = calls + 1 return nil end", "Fallback/Unsupported", nullptr, 0},
        {"function XUIShaderFallback(name) calls = calls + 1 return '' end", "Fallback/Unsupported", nullptr, 0},
        {"function XUIShaderFallback(name) calls = calls + 1 return 'a texture' end", "Fallback/Unsupported",
         XUI::kUIFallbackNoShaderWarning, 0},
        {"function XUIShaderFallback(name) calls = calls + 1 return 'Fallback/AlsoUnsupported' end",
         "Fallback/AlsoUnsupported", XUI::kUIFallbackUnsupportedWarning, 0},
        {"function XUIShaderFallback(name) calls = calls + 1 error('no shader for ' .. name) end",
         "Fallback/Unsupported", nullptr, 1},
        {"XUIShaderFallback = nil", "Fallback/Unsupported", nullptr, 0, "attempt to call", false},
        // A value that is not nil is called: a table with a call handler answers, a number fails.
        {"XUIShaderFallback = setmetatable({}, {__call = function(self, name) calls = calls + 1 "
         "return 'Fallback/Replacement' end})",
         "Fallback/Replacement", nullptr, 0},
        {"XUIShaderFallback = 5", "Fallback/Unsupported", nullptr, 1, "attempt to call", false},
    };
    for (const Case& c : cases)
    {
        // A new Lua state per row drops the previous row's function and globals.
        Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
        Game::LuaVm* vm = Game::LuaVmHolder::Get();
        ASSERT_TRUE(vm->RunChunk(std::string("calls = 0 asked = nil ") + c.script)) << c.script;
        // Wraps the row's function in one that notes its argument in "asked" before passing it on.
        // Nil and a number are left alone, since wrapping them would hide the very value the row
        // is about.
        ASSERT_TRUE(vm->RunChunk("local f = XUIShaderFallback if f and type(f) ~= 'number' then "
                                 "XUIShaderFallback = function(n) asked = n return f(n) end end"));
        // The counts below are meant for this row's Build alone.
        WidgetTests::ClearConsole();
        lua_State* L = vm->GetState();
        // Asking the script must leave the Lua stack at the height it had, whether the call
        // succeeds, fails or is skipped.
        const int top = lua_gettop(L);
        UIPanel* panel = MakePanel("Panel");
        UIDrawCall* drawCall = Build(panel, base, unsupported);
        EXPECT_EQ(lua_gettop(L), top) << c.script;
        ASSERT_TRUE(MovraEngine::Object::op_Implicit(drawCall->get_dynamicMaterial()));
        EXPECT_EQ(ShaderName(drawCall->get_dynamicMaterial()->get_shader()), c.shader) << c.script;
        if (c.warning != nullptr)
        {
            EXPECT_EQ(WidgetTests::ConsoleCount(c.warning), 1) << c.script;
        }
        else
        {
            EXPECT_EQ(WidgetTests::ConsoleCount("XUI shader fallback"), 0) << c.script;
        }
        if (*c.errorText != '\0')
        {
            EXPECT_EQ(WidgetTests::ConsoleCount(c.errorText), c.errors) << c.script;
        }
        // An unset global reads as nil, for which lua_tostring returns null. The string belongs to
        // the value on the stack, so the stack is cut back only after the comparisons.
        lua_getglobal(L, "asked");
        const char* asked = lua_tostring(L, -1);
        if (!c.asks)
        {
            EXPECT_EQ(asked, nullptr);
        }
        else
        {
            EXPECT_STREQ(asked, "Fallback/Unsupported") << c.script;
        }
        lua_settop(L, top);
        UIDrawCall::Destroy(drawCall);
    }
    // Without a Lua state the unsupported shader is used.
    Game::LuaVmHolder::Reset();
    UIDrawCall* drawCall = Build(MakePanel("Panel"), base, unsupported);
    EXPECT_EQ(ShaderName(drawCall->get_dynamicMaterial()->get_shader()), "Fallback/Unsupported");
    (void)alsoUnsupported;
    MovraEngine::Object::DestroyImmediate(base);
}

// The replacement named by the scripts is asked of the game's asset loader, where bundles live.
TEST_F(DrawCallMaterialTest, TheLuaReplacementIsLoadedThroughTheAssetLoader)
{
    // The loading hook is not replaced in this test, so the request takes the default way.
    MovraEngine::Shader* unsupported = WidgetTests::AddShader(WidgetTests::UnsupportedShaderText("Loader/Unsupported"));
    ASSERT_FALSE(unsupported->get_isSupported());
    MovraEngine::Material* base = MovraEngine::Material::New(Named("Loader/Base"));
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    ASSERT_TRUE(Game::LuaVmHolder::Get()->RunChunk("function XUIShaderFallback(name) return 'shaders/ui-replacement' end"));
    // Both hold static state, so they are reset before the test and again after it; otherwise an
    // entry from elsewhere could satisfy the Find below.
    Game::Assets::AssetLoader::ResetForTests();
    Game::Assets::BundleSources::ResetForTests();
    const std::filesystem::path root = TestProcessTempDir() / "draw-call-assets";
    std::filesystem::create_directories(root);
    Game::Assets::BundleSources::SetCacheRoot(root.string());
    WidgetTests::ClearConsole();
    UIDrawCall* drawCall = Build(MakePanel("Panel"), base, unsupported);
    // An entry under this path shows that the loader was asked for the name the script returned,
    // even though the load brings no shader.
    EXPECT_NE(Game::Assets::AssetLoader::get_Instance().Find("shaders/ui-replacement"), nullptr);
    // No bundle of that name here: the unsupported shader is put back with the warning.
    EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kUIFallbackNoShaderWarning), 1);
    EXPECT_EQ(ShaderName(drawCall->get_dynamicMaterial()->get_shader()), "Loader/Unsupported");
    UIDrawCall::Destroy(drawCall);
    Game::Assets::AssetLoader::ResetForTests();
    Game::Assets::BundleSources::ResetForTests();
    MovraEngine::Object::DestroyImmediate(base);
}

TEST_F(DrawCallMaterialTest, ClipPropertiesFollowThePanelChainAndItsRotation)
{
    // The base and both numbered variants exist, so two clipping panels find a real two-level
    // shader.
    Named("Chain/Clip");
    Named("Chain/Clip 1");
    Named("Chain/Clip 2");
    // Clipping panel, a plain parent, a clipping grandparent turned 90 degrees.
    UIPanel* grandparent = MakePanel("Grandparent");
    UIPanel* parent = MakePanel("Parent", grandparent);
    UIPanel* panel = MakePanel("Panel", parent);
    grandparent->set_clipMode(UIPanel::kSoftClip);
    panel->set_clipMode(UIPanel::kSoftClip);
    // The range holds the centre in x and y, then half the width and half the height.
    panel->shaderClipRange = Vector4(10, 20, 100, 50);
    panel->set_clipEdgeSoftness(Vector2(0, 5));
    grandparent->shaderClipRange = Vector4(0, 0, 200, 100);
    grandparent->set_clipEdgeSoftness(Vector2(4, 4));
    // The turn and the shift sit on the drawing panel, so seen from it the grandparent is the one
    // that is turned. The plain parent between them adds no clip level and no offset.
    panel->get_transform()->set_localRotation(MovraEngine::Quaternion::Euler(Vector3(0, 0, -90)));
    panel->get_transform()->set_localPosition(Vector3(30, 0, 0));

    UIDrawCall* drawCall = Build(panel, nullptr, Named("Chain/Clip"));
    ASSERT_EQ(drawCall->get_clipCount(), 2);
    // Called by hand, as no camera renders here; it writes the clip properties read below.
    drawCall->OnWillRenderObject();
    MovraEngine::Material* material = drawCall->get_dynamicMaterial();
    const Color range0 = material->GetColor(tressel::NewString("_ClipRange0"));
    // The offset is the negated centre over the half size, and the scale is one over the half
    // size: -10/100, -20/50 and 1/100.
    EXPECT_FLOAT_EQ(range0.r, -10.0f / 100.0f);
    EXPECT_FLOAT_EQ(range0.g, -20.0f / 50.0f);
    EXPECT_FLOAT_EQ(range0.b, 1.0f / 100.0f);
    const Color args0 = material->GetColor(tressel::NewString("_ClipArgs0"));
    EXPECT_FLOAT_EQ(args0.r, 1000.0f); // no softness on x
    // Sharpness is half size over softness, here 50/5. The last two components are the sine and
    // cosine of the angle, 0 and 1 for the panel's own clip.
    EXPECT_FLOAT_EQ(args0.g, 10.0f);
    EXPECT_NEAR(args0.b, 0.0f, 1e-6);
    EXPECT_NEAR(args0.a, 1.0f, 1e-6);
    // The grandparent's range moves by the panel's position in its space and turns.
    const Color range1 = material->GetColor(tressel::NewString("_ClipRange1"));
    // The panel lies 30 along x from the grandparent's clip centre, and 30 over the half width of
    // 200 gives 0.15.
    EXPECT_NEAR(range1.r, 30.0f / 200.0f, 1e-5);
    const Color args1 = material->GetColor(tressel::NewString("_ClipArgs1"));
    // 200/4 gives 50, and a turn of -90 degrees gives sine -1 and cosine 0. The tolerance absorbs
    // rounding in the rotation.
    EXPECT_FLOAT_EQ(args1.r, 50.0f);
    EXPECT_NEAR(args1.b, -1.0f, 1e-5);
    EXPECT_NEAR(args1.a, 0.0f, 1e-5);
    EXPECT_EQ(WidgetTests::ConsoleCount("rotate the panels about z"), 0);

    // Levels past the fourth are ignored; softness 0 gives sharpness 1000.
    drawCall->SetClipping(4, 1, 1, 1, 1, 0, 0, 0);
    // Index 3 is the fourth level. It can be written directly even though this chain clips only
    // twice.
    drawCall->SetClipping(3, 0, 0, 10, 10, 0, 0, 0);
    const Color args3 = material->GetColor(tressel::NewString("_ClipArgs3"));
    EXPECT_FLOAT_EQ(args3.r, 1000.0f);
    EXPECT_FLOAT_EQ(args3.g, 1000.0f);
}

TEST_F(DrawCallMaterialTest, TheLegacyFormWritesTextureOffsetScaleAndSharpness)
{
    Named("Legacy/Clip");
    Named("Legacy/Clip (SoftClip)");
    UIPanel* panel = MakePanel("Panel");
    panel->set_clipMode(UIPanel::kSoftClip);
    // With centre (10, -20) and half size (100, 50) the offset is (-10/100, 20/50) and the scale
    // (1/100, 1/50). Softness 4 on x gives the sharpness 100/4 = 25, and 0 on y gives 1000.
    panel->shaderClipRange = Vector4(10, -20, 100, 50);
    panel->set_clipEdgeSoftness(Vector2(4, 0));
    UIDrawCall* drawCall = Build(panel, nullptr, Named("Legacy/Clip"));
    ASSERT_TRUE(drawCall->get_legacyShader());
    drawCall->OnWillRenderObject();
    MovraEngine::Material* material = drawCall->get_dynamicMaterial();
    const Vector2 offset = material->get_mainTextureOffset();
    const Vector2 scale = material->get_mainTextureScale();
    EXPECT_FLOAT_EQ(offset.x, -0.1f);
    EXPECT_FLOAT_EQ(offset.y, 0.4f);
    EXPECT_FLOAT_EQ(scale.x, 0.01f);
    EXPECT_FLOAT_EQ(scale.y, 0.02f);
    const Color sharpness = material->GetColor(tressel::NewString(XUI::kUILegacySharpnessName));
    EXPECT_FLOAT_EQ(sharpness.r, 25.0f);
    EXPECT_FLOAT_EQ(sharpness.g, 1000.0f);
}
} // namespace

namespace
{
// The scripts' bridge to the pool: UIDrawCall.ReleaseInactive(keep) from Lua.
TEST_F(DrawCallMaterialTest, ScriptsReleasePooledDrawCallsThroughTheBinding)
{
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    // Makes the UIDrawCall and UIPanel tables known to the state; the chunks below need them.
    vm->RegisterWrapClasses();
    UIPanel* panel = MakePanel("Panel");
    std::vector<UIDrawCall*> made;
    // All four are made before the first is destroyed, so four are alive at once and four end up
    // in the inactive list.
    for (int i = 0; i < 4; ++i)
        made.push_back(UIDrawCall::Create(panel, nullptr, nullptr, Named("Pool/Shader")));
    for (UIDrawCall* drawCall : made)
        UIDrawCall::Destroy(drawCall);
    ASSERT_EQ(UIDrawCall::get_inactiveList()->count, 4);
    // The argument is the number to keep: of four pooled draw calls three go and one stays.
    ASSERT_TRUE(vm->RunChunk("UIDrawCall.ReleaseInactive(1)"));
    EXPECT_EQ(UIDrawCall::get_inactiveList()->count, 1);
    // The value is handed over through a global, which the test then reads from the Lua stack.
    ASSERT_TRUE(vm->RunChunk("depth = UIPanel.get_nextUnusedDepth()"));
    lua_State* L = vm->GetState();
    lua_getglobal(L, "depth");
    EXPECT_EQ(lua_tointeger(L, -1), 0);
    lua_pop(L, 1);
}
} // namespace
