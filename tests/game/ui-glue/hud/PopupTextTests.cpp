// Popup texts on a hand-set real-time clock: motion with and without gravity, the default
// curves, lifetime with the finished handler, stacking of popups that are not free-floating,
// pooling with another font size, fonts built from a descriptor asset, and the shared font
// registry fed by loads (missing asset, prefab without font, the same key twice).
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Scripting/TextAsset.h"
#include "game/lua/LuaVm.h"
#include "game/ui-glue/hud/HudLuaBindings.h"
#include "game/ui-glue/hud/PopupText.h"
#include "game/ui-toolkit/TextFontData.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-glue/hud/HudTestSupport.h"

namespace
{
using MovraEngine::Vector3;
using XUI::PopupText;
using XUI::PopupTextEntry;

// Collects the positions handed to the finished handler. It is global so that tests can read it
// without going through the probe, and SetUp empties it for each test.
std::vector<Vector3> g_PopupEnds;

// A managed object to serve as the target of a delegate, since the popup calls its handler through
// one.
struct PopupEndProbe : tressel::Object
{
    void Ended(Vector3 position) { g_PopupEnds.push_back(position); }
};
// Registers the probe with the scripting runtime. The name "Ended" is what the handler test looks
// the method up by, so the two have to agree.
tressel::ClassDef<PopupEndProbe> s_PopupEndProbe(XUI::kToolkitImage, "HudTests", "PopupEndProbe",
                                                 [](tressel::ClassBuilder<PopupEndProbe>& c)
                                                 { c.Method<&PopupEndProbe::Ended>("Ended"); });

// Holds the single glyph 49, the character "1", which is the text Show displays. The line height
// of 18 differs from the 16 of the shared HUD font, so a test can tell which font a popup got.
const char* const kPopupDescriptor = "common lineHeight=18 base=14 scaleW=64 scaleH=64 pages=1\n"
                                     "page id=0 file=\"popup_digits.png\"\n"
                                     "char id=49 x=0 y=0 width=8 height=12 xoffset=0 yoffset=2 xadvance=9 page=0 chnl=15\n";

class PopupTextTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        g_PopupEnds.clear();
        m_Popup = WidgetTests::MakeObject("Popups", m_Panel->get_gameObject())->AddComponent<PopupText>();
        // One material serves the whole test. Together with the sprite name it decides whether a
        // font is reused, so popups from Show can share theirs.
        m_Material = MovraEngine::Material::New(m_Shader);
        m_Material->set_mainTexture(m_Texture);
    }
    void TearDown() override
    {
        // The text assets are produced natively by this fixture, so it destroys them itself,
        // before the base scene goes.
        for (MovraEngine::Object* o : m_Assets)
            MovraEngine::Object::DestroyImmediate(o);
        HudTest::TearDown();
    }
    // Makes a native text asset, fills it and hands out its managed wrapper, which is the type the
    // popup call takes. The asset is remembered for TearDown.
    MovraEngine::TextAsset* Descriptor(const std::string& text)
    {
        auto* asset = dynamic_cast<::TextAsset*>(ProduceObject(::TextAsset::kClassId, 0, 40, kCreateObjectDefault));
        asset->SetName("popup.fnt");
        asset->SetScript(text);
        auto* managed = static_cast<MovraEngine::TextAsset*>(GetScriptingWrapper(asset));
        m_Assets.push_back(managed);
        return managed;
    }
    // Shows the text "1" and returns the newest entry, which is the last active one; this holds
    // only because the call does show a popup. Each call brings a new descriptor asset, while
    // material and sprite name stay the same.
    PopupTextEntry* Show(bool gravity, bool freeFloating, float lifetime, float vertical, int32_t size = 20,
                         XUI::PopupFinishedHandler* handler = nullptr)
    {
        m_Popup->ShowWithDescriptorFont(tressel::NewString("1"), m_Material, tressel::NewString("digits"),
                                        Descriptor(kPopupDescriptor), size, gravity, freeFloating, lifetime, 0.0f,
                                        vertical, 0.0f, nullptr, nullptr, handler);
        return m_Popup->activeEntries->items->Items()[m_Popup->activeEntries->count - 1];
    }
    void Step(float time)
    {
        SetClock(time, 0.0f);
        m_Popup->Update();
    }
    static Vector3 Local(PopupTextEntry* e) { return e->label->get_transformCached()->get_localPosition(); }
    PopupText* m_Popup = nullptr;
    MovraEngine::Material* m_Material = nullptr;
    // The vector's storage is ordinary heap memory that the collector does not scan. The traceable
    // allocator makes it visible, so the wrappers in it are not collected while the test runs.
    std::vector<MovraEngine::Object*, traceable_allocator<MovraEngine::Object*>> m_Assets;
};
} // namespace

// Without gravity the height is 100 t. With it 100 t² is taken off: at 0.5 s that is 50 - 25 = 25,
// and at 1 s the popup is back at 0. Both are free-floating, so no stacking shifts these heights.
TEST_F(PopupTextTest, PopupsFlyWithTheirSpeedsAndGravity)
{
    PopupTextEntry* falling = Show(true, true, 5.0f, 100.0f);
    PopupTextEntry* rising = Show(false, true, 5.0f, 100.0f);
    struct Row
    {
        float at, fallingY, risingY;
    };
    for (const Row& r : {Row{100.5f, 25.0f, 50.0f}, Row{101.0f, 0.0f, 100.0f}})
    {
        SCOPED_TRACE(r.at);
        Step(r.at);
        EXPECT_NEAR(Local(falling).y, r.fallingY, 1e-3f);
        EXPECT_NEAR(Local(rising).y, r.risingY, 1e-3f) << "free-floating popups never stack";
    }
}

// With no speed, only the curves act. Scale goes from 0.1 to 1 in 0.25 s, and alpha falls from 1
// to 0 between 0.5 s and 1 s. The lifetime is 5 s, so the popup is still active when it has faded
// out: fading does not end it.
TEST_F(PopupTextTest, DefaultCurvesFadeAfterHalfASecondAndGrowInAQuarter)
{
    PopupTextEntry* e = Show(false, true, 5.0f, 0.0f);
    struct Row
    {
        float at, alpha, scale;
    };
    for (const Row& r : {Row{100.0f, 1.0f, 0.1f}, Row{100.25f, 1.0f, 1.0f}, Row{100.5f, 1.0f, 1.0f},
                         Row{101.0f, 0.0f, 1.0f}})
    {
        SCOPED_TRACE(r.at);
        Step(r.at);
        EXPECT_NEAR(e->label->get_alpha(), r.alpha, 1e-4f);
        EXPECT_NEAR(e->label->get_transformCached()->get_localScale().x, r.scale, 1e-4f);
    }
}

TEST_F(PopupTextTest, TheHandlerGetsThePlaceOfTheFrameBeforeOnceThenThePopupIsPooled)
{
    auto* probe = static_cast<PopupEndProbe*>(tressel::NewObject(tressel::ClassOf<PopupEndProbe>()));
    // The delegate binds the probe to its one-parameter method, found by name and parameter count
    // in the class registered above.
    auto* handler = static_cast<XUI::PopupFinishedHandler*>(
        tressel::CreateDelegate(tressel::ClassOf<XUI::PopupFinishedHandler>(), probe,
                                tressel::FindMethod(tressel::ClassOf<PopupEndProbe>(), "Ended", 1).method));
    Show(false, true, 2.0f, 10.0f, 20, handler);
    Step(101.9f);
    // The lifetime of 2 s is inclusive. This step still places the popup, at 10 x 2 = 20, and the
    // handler stays silent.
    Step(102.0f);
    EXPECT_TRUE(g_PopupEnds.empty());
    Step(102.1f);
    ASSERT_EQ(g_PopupEnds.size(), 1u);
    // The popup is ended before it is moved again, so the handler gets 20 and not the 21 that 2.1
    // s would give.
    EXPECT_NEAR(g_PopupEnds[0].y, 20.0f, 1e-3f) << "the placement of the frame at 2 s";
    EXPECT_FALSE(m_Popup->get_isVisible());
    // One more frame after the end shows that a pooled popup does not report again.
    Step(103.0f);
    EXPECT_EQ(g_PopupEnds.size(), 1u);
}

// The newest stacked popup stays at the bottom and pushes the older ones up by 1.5 x 20 = 30 each.
// The free popup was added between a and b but takes no slot, otherwise a would be at 90. Vertical
// speed is 0, so these heights come from stacking alone.
TEST_F(PopupTextTest, PopupsThatAreNotFreeStackByOneAndAHalfFontSizes)
{
    PopupTextEntry* a = Show(false, false, 5.0f, 0.0f);
    PopupTextEntry* free = Show(false, true, 5.0f, 0.0f);
    PopupTextEntry* b = Show(false, false, 5.0f, 0.0f);
    PopupTextEntry* c = Show(false, false, 5.0f, 0.0f);
    Step(100.1f);
    EXPECT_EQ(Local(c).y, 0.0f);
    EXPECT_EQ(Local(b).y, 30.0f);
    EXPECT_EQ(Local(a).y, 60.0f);
    EXPECT_EQ(Local(free).y, 0.0f);
}

TEST_F(PopupTextTest, DescriptorFontsAndRecycledPopups)
{
    PopupTextEntry* e = Show(false, true, 1.0f, 0.0f, 20);
    XUI::UIFont* font = e->label->get_bitmapFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->get_glyphTable()->lineSize, 18);
    // The name comes from the page record of the descriptor, not from the "digits" passed to the
    // call.
    EXPECT_EQ(Utf8(font->get_glyphTable()->atlasSpriteName), "popup_digits");
    ASSERT_NE(font->get_glyphTable()->GetGlyph(49), nullptr);
    EXPECT_EQ(font->get_material(), m_Material);
    // Past the lifetime of 1 s, so the entry goes back to the pool and the next Show can take it.
    Step(101.5f);
    EXPECT_FALSE(m_Popup->get_isVisible());

    PopupTextEntry* again = Show(false, true, 1.0f, 0.0f, 32);
    // The same entry comes back with size 32, so the size has to be set on reuse as well as on
    // creation. The counter stays at 1 because no second popup was made.
    EXPECT_EQ(again, e);
    EXPECT_EQ(again->label->get_fontSize(), 32) << "a recycled popup shows the new size";
    EXPECT_EQ(again->label->get_bitmapFont(), font) << "the same material and sprite keep the font";
    EXPECT_EQ(m_Popup->counter, 1);

    // Without a descriptor the call returns without a new entry. The one still counted is the
    // recycled popup from before.
    m_Popup->ShowWithDescriptorFont(tressel::NewString("1"), m_Material, tressel::NewString("digits"), nullptr, 20,
                                    false, true, 1.0f, 0.0f, 0.0f, 0.0f, nullptr, nullptr, nullptr);
    EXPECT_EQ(m_Popup->activeEntries->count, 1) << "no descriptor: nothing shown";
}

// Loads are imitated by calling OnLoaded on hand-made requests. Registering copies the prefab
// under a common root and stores the copy's font under the key, so the registry does not depend on
// the prefab.
TEST_F(PopupTextTest, TheRegistryKeepsTheFirstFontOfAKeyAndWarnsOtherwise)
{
    MovraEngine::GameObject* prefab = WidgetTests::MakeObject("PopupFontPrefab");
    XUI::UIFont* prefabFont = prefab->AddComponent<XUI::UIFont>();
    MovraEngine::GameObject* bare = WidgetTests::MakeObject("BarePrefab");

    // Fills in the key and path a request carries. The key is what the font is filed under, and
    // the path serves the message about a prefab without a font.
    auto request = [](const char* key, const char* path)
    {
        auto* r = static_cast<XUI::FontLoadRequest*>(tressel::NewObject(tressel::ClassOf<XUI::FontLoadRequest>()));
        r->key = tressel::NewString(key);
        r->path = tressel::NewString(path);
        return r;
    };
    request("big", "fonts/big")->OnLoaded(prefab);
    XUI::UIFont* registered = PopupText::FindRegisteredFont(tressel::NewString("big"));
    ASSERT_NE(registered, nullptr);
    EXPECT_NE(registered, prefabFont) << "the registry holds the copy under the root";
    EXPECT_EQ(registered->get_gameObject()->get_transform()->get_parent(), PopupText::fontRoot->get_transform());
    EXPECT_EQ(Utf8(PopupText::fontRoot->get_name()), XUI::kPopupFontRootName);
    // Counted after the first load, so the second can be measured against it.
    const int32_t children = PopupText::fontRoot->get_transform()->get_childCount();

    // The prefab is copied before the key is found to be taken. The first font stays registered
    // and a warning names the key, yet the root has gained a child.
    request("big", "fonts/big2")->OnLoaded(prefab);
    EXPECT_EQ(PopupText::FindRegisteredFont(tressel::NewString("big")), registered);
    EXPECT_EQ(WidgetTests::ConsoleCount(std::string(XUI::kPopupFontDuplicate) + "big"), 1);
    EXPECT_EQ(PopupText::fontRoot->get_transform()->get_childCount(), children + 1) << "the second copy stays";

    request("bare", "fonts/bare")->OnLoaded(bare);
    // This warning names the path, while the duplicate and missing warnings name the key.
    EXPECT_EQ(WidgetTests::ConsoleCount(std::string(XUI::kPopupFontNoBitmapFont) + "fonts/bare"), 1);
    EXPECT_EQ(PopupText::FindRegisteredFont(tressel::NewString("bare")), nullptr);

    // Without a loader the load delivers nothing: the key stays unregistered.
    PopupText::RegisterFont(tressel::NewString("later"), tressel::NewString("fonts/later"));
    EXPECT_EQ(WidgetTests::ConsoleCount(std::string(XUI::kPopupFontMissing) + "later"), 1);

    m_Popup->ShowWithRegisteredFont(tressel::NewString("9"), tressel::NewString("big"), 24, false, true, 1.0f, 0.0f,
                                    0.0f, 0.0f);
    // An unknown key does not hold the popup back: an entry is made with a null font. That differs
    // from a missing descriptor, where nothing is shown.
    m_Popup->ShowWithRegisteredFont(tressel::NewString("9"), tressel::NewString("later"), 24, false, true, 1.0f, 0.0f,
                                    0.0f, 0.0f);
    ASSERT_EQ(m_Popup->activeEntries->count, 2);
    EXPECT_EQ(m_Popup->activeEntries->items->Items()[0]->label->get_bitmapFont(), registered);
    EXPECT_EQ(m_Popup->activeEntries->items->Items()[1]->label->get_bitmapFont(), nullptr) << "unknown key: no font";
}

// Runs the binding through real Lua chunks. The bindings are registered first, then the VM is put
// into its holder, and only then are the classes wrapped into that VM.
TEST_F(PopupTextTest, LuaRegistersFontsByKeyAndPath)
{
    XUI::RegisterHudLuaBindings();
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVmHolder::Get()->RegisterWrapClasses();
    lua_State* L = Game::LuaVmHolder::Get()->L;
    struct Case
    {
        const char* chunk;
        const char* error; // null: runs
    };
    // Following Lua's usual conversion, the number 7 passes as the text "7", and the warning
    // checked at the end bears this out. A table is no text and is refused, and so is a missing
    // path.
    const Case cases[] = {
        {"PopupText.RegisterFont('lua key', 'fonts/lua')", nullptr},
        {"PopupText.RegisterFont(7, 'fonts/seven')", nullptr},
        {"PopupText.RegisterFont({}, 'fonts/x')", XUI::kPopupFontKeyNotText},
        {"PopupText.RegisterFont('k')", XUI::kPopupFontPathNotText},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chunk);
        // A successful load leaves the compiled chunk on the stack, where the PCall below picks it
        // up with no arguments and no results.
        ASSERT_EQ(luaL_loadstring(L, c.chunk), 0) << lua_tostring(L, -1);
        const bool ran = Game::LuaVmHolder::Get()->PCall(0, 0);
        EXPECT_EQ(ran, c.error == nullptr);
        if (!ran)
        {
            // Searched as a part of the message, since Lua may put the chunk and line in front of
            // it.
            EXPECT_NE(std::string(lua_tostring(L, -1)).find(c.error), std::string::npos) << lua_tostring(L, -1);
        }
        // A failed call leaves its message on the stack, so the stack is emptied before the next
        // case.
        lua_settop(L, 0);
    }
    // No loader here: each load delivers nothing and the key stays unregistered.
    EXPECT_EQ(WidgetTests::ConsoleCount(std::string(XUI::kPopupFontMissing) + "lua key"), 1);
    EXPECT_EQ(WidgetTests::ConsoleCount(std::string(XUI::kPopupFontMissing) + "7"), 1);
    // The holder is global, so the VM is dropped here and does not reach later tests. The pointer
    // L is not usable after this.
    Game::LuaVmHolder::Reset();
}
