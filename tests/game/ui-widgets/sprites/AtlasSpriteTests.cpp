// Atlases and the atlas sprite widget: replacement chains (loops included), pixel sizes,
// the one-time conversion of earlier records, change broadcasts to the sprites that use
// a related atlas, sprite resolution by name, drawing rectangles from paddings and
// borders, texture coordinates with the UV window, and minimum sizes.
#include <gc/gc_allocator.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "base/Logging.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/sprites/UIAtlas.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/text/UIFont.h"
#include "game/ui-widgets/text/UILabel.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/ListOps.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using MovraEngine::Color32;
using MovraEngine::Rect;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using MovraEngine::Vector4;
using XUI::UIAtlas;
using XUI::UISprite;
using XUI::UISpriteEntry;

std::string AtlasTestText(tressel::String* text) { return tressel::StringToUtf8(text); }

// An entry built here has a rectangle only. Border and padding are set afterwards by the tests
// that need them. The rectangle is in pixels with y counted from the top, so y 4 and height 10
// cover rows 4 to 13.
UISpriteEntry* AtlasTestEntry(const char* name, int x, int y, int w, int h)
{
    UISpriteEntry* e = UISpriteEntry::New();
    e->name = tressel::NewString(name);
    e->SetRect(x, y, w, h);
    return e;
}

class AtlasSpriteTest : public WidgetTest
{
protected:
    // The draw calls are reached through a static call, so they are released before a test as well
    // as after it and no test starts with calls left over from another one.
    void SetUp() override
    {
        WidgetTest::SetUp();
        XUI::UIDrawCall::ReleaseAll();
        const char* shaderName = XUI::kUIDefaultShader;
        // The shader is looked up first and added from its file text only when no live shader has
        // that name, so a second test does not add it again.
        m_Shader = MovraEngine::Shader::Find(tressel::NewString(shaderName));
        if (!MovraEngine::Object::op_Implicit(m_Shader))
            m_Shader = WidgetTests::AddShader(WidgetTests::ShaderFileText("XUI-Unlit-Transparent-Colored.shader"));
        // The expected texture coordinates below divide by 64 across and 32 down. The unequal
        // sides also make a swap of width and height show up in the numbers.
        m_Texture = WidgetTests::MakeTexture(64, 32);
    }
    void TearDown() override
    {
        MovraEngine::Object::DestroyImmediate(m_Texture);
        XUI::UIDrawCall::ReleaseAll();
        WidgetTest::TearDown();
        // mUpdateFrame is static and would carry its value into the next test. -1 cannot equal the
        // number of a real frame.
        XUI::UIPanel::mUpdateFrame = -1;
    }
    // Without a material the atlas has no texture of its own. The tests use that for front
    // atlases, which answer from their replacement, and for the legacy record that must stay
    // unconverted. Each atlas with a material gets its own one, and all of these share m_Texture.
    UIAtlas* MakeAtlas(const char* name, bool withMaterial = true)
    {
        UIAtlas* atlas = WidgetTests::MakeObject(name)->AddComponent<UIAtlas>();
        if (withMaterial)
        {
            MovraEngine::Material* material = MovraEngine::Material::New(m_Shader);
            material->set_mainTexture(m_Texture);
            // The material already carries its texture when the atlas receives it, so the atlas
            // never holds a material without a main texture here.
            atlas->set_spriteMaterial(material);
        }
        return atlas;
    }
    // The sprite is parented to one panel shared by the whole test. The name is stored before the
    // atlas, so the atlas arrives with the wanted name in place. An empty or unknown name is
    // passed on as it is, because the tests of name resolution depend on it.
    UISprite* MakeSprite(const char* name, UIAtlas* atlas, const char* spriteName, int w, int h)
    {
        // The panel is made with the first sprite, so the tests that only deal with atlases run
        // without any panel.
        if (m_Panel == nullptr)
        {
            m_Panel = WidgetTests::MakeObject("AtlasPanel")->AddComponent<XUI::UIPanel>();
            m_Panel->Start();
        }
        UISprite* sprite = WidgetTests::MakeObject(name, m_Panel->get_gameObject())->AddComponent<UISprite>();
        sprite->SetDimensions(w, h);
        sprite->set_atlasSpriteName(tressel::NewString(spriteName));
        sprite->set_atlas(atlas);
        return sprite;
    }
    // The two lists run in parallel: index i is the same vertex in both, and four vertices in a
    // row make one quad. In a quad of these tests index 0 is the bottom-left corner and index 2
    // the opposite one.
    struct Quads
    {
        std::vector<Vector3> xy;
        std::vector<Vector2> uv;
    };
    // Calls the widget's fill directly with fresh lists, so no panel or frame is needed and the
    // result holds this one widget's vertices only. A sprite that draws nothing gives empty lists.
    static Quads Fill(UISprite* sprite)
    {
        auto* v = XUI::GrowList<Vector3>::New();
        auto* u = XUI::GrowList<Vector2>::New();
        auto* c = XUI::GrowList<Color32>::New();
        sprite->OnFill(v, u, c);
        Quads q;
        // The count bounds the loop, not the length of the items array, since a growing list can
        // hold spare slots. The same index reads both lists, which relies on the fill adding one
        // texture coordinate for each vertex.
        for (int32_t i = 0; i < v->count; ++i)
        {
            q.xy.push_back(v->items->Items()[i]);
            q.uv.push_back(u->items->Items()[i]);
        }
        return q;
    }
    MovraEngine::Shader* m_Shader = nullptr;
    MovraEngine::Texture2D* m_Texture = nullptr;
    XUI::UIPanel* m_Panel = nullptr;
};

// Three stages share the atlases: a straight chain a, b, c; then changes through the setter, which
// keeps the links free of loops; then a loop written straight into the fields, which each walk has
// to survive.
TEST_F(AtlasSpriteTest, ReplacementChainsLeadToTheirRootAndNeverLoop)
{
    UIAtlas* a = MakeAtlas("A", false);
    UIAtlas* b = MakeAtlas("B", false);
    UIAtlas* c = MakeAtlas("C");
    tressel::ListAdd(c->mSprites, AtlasTestEntry("coin", 0, 0, 8, 8));
    // The links are made front to back, so a already points to b when b gets its own replacement.
    // Root still arrives at c, because the chain is followed when it is asked for and not when it
    // is set.
    a->set_replacement(b);
    b->set_replacement(c);
    EXPECT_EQ(a->Root(), c);
    // Only c holds the record and the material, so both this lookup and the texture below must
    // have gone through two links.
    ASSERT_NE(a->FindSprite(tressel::NewString("coin")), nullptr);
    EXPECT_EQ(a->FindSprite(tressel::NewString("Coin")), nullptr) << "names compare case-sensitively";
    EXPECT_EQ(a->FindSprite(tressel::NewString("")), nullptr);
    EXPECT_EQ(a->get_texture(), m_Texture);
    // Being related works in both directions, while depending follows the arrows only: a leads to
    // c, but c does not lead to a. A null atlas is related to nothing.
    EXPECT_TRUE(UIAtlas::AreRelated(c, a));
    EXPECT_TRUE(a->DependsOn(c));
    EXPECT_FALSE(c->DependsOn(a));
    EXPECT_FALSE(UIAtlas::AreRelated(a, nullptr));
    // The class metadata must agree with the C++ declaration: AreRelated with two parameters is
    // static, so a caller going through the metadata passes no object.
    const tressel::Method* related = tressel::FindMethod(tressel::ClassOf<UIAtlas>(), "AreRelated", 2).method;
    ASSERT_NE(related, nullptr);
    EXPECT_FALSE(tressel::MethodIsInstance(related));

    // Pointing at itself means no replacement; pointing back breaks the other link first.
    c->set_replacement(c);
    EXPECT_EQ(c->get_replacement(), nullptr);
    a->set_replacement(b);
    // At this point a points to b. Setting b to a would close a circle, so a loses its link and
    // ends as the root, with b in front of it.
    b->set_replacement(a);
    EXPECT_EQ(a->get_replacement(), nullptr);
    EXPECT_EQ(b->get_replacement(), a);
    // A replacement clears the atlas's own material.
    c->set_replacement(a);
    EXPECT_EQ(c->material, nullptr);

    // A loop stored in data (not made through the setter) still ends every walk.
    UIAtlas* x = MakeAtlas("X", false);
    UIAtlas* y = MakeAtlas("Y", false);
    UIAtlas* z = MakeAtlas("Z", false);
    // The fields are written directly because the setter would break the loop. The links now run x
    // to y to z and back to x.
    x->mReplacement = y;
    y->mReplacement = z;
    z->mReplacement = x;
    // The walk from x stops at the last atlas before one would repeat: x, y, z, then x again, so z
    // serves as the root.
    EXPECT_EQ(x->Root(), z);
    EXPECT_TRUE(x->DependsOn(z));
    // The atlas a is not part of the loop, so the walk must give up after one round and answer
    // false instead of going on for ever. The lookup of a name that no atlas in the loop has ends
    // in the same way.
    EXPECT_FALSE(x->DependsOn(a));
    EXPECT_EQ(x->FindSprite(tressel::NewString("coin")), nullptr);
    // There is nothing to compare here: coming back from the broadcast at all is the check. The
    // pixel size set next lands on z, in agreement with Root.
    x->MarkAsChanged();
    x->set_pixelSize(2.0f);
    EXPECT_FLOAT_EQ(z->mPixelSize, 2.0f);
}

// The expected order is not that of character codes, which would put "Alpha" and "Gamma" before
// "alpha" and "beta". Letters are compared without case first, and case only decides between equal
// words, the small letter going first.
TEST_F(AtlasSpriteTest, SortingByNameFollowsTheDefaultStringOrderWithUnnamedEntriesFirst)
{
    UIAtlas* atlas = MakeAtlas("Sorted");
    for (const char* name : {"beta", "Gamma", "alpha", "Alpha"})
        tressel::ListAdd(atlas->mSprites, AtlasTestEntry(name, 0, 0, 1, 1));
    // The helper needs a name to make a string from, so the entry gets a placeholder that is then
    // replaced by null. The sort must cope with null names without reading through them.
    UISpriteEntry* unnamed = AtlasTestEntry("x", 0, 0, 1, 1);
    unnamed->name = nullptr;
    tressel::ListAdd(atlas->mSprites, unnamed);
    atlas->SortByName();
    std::vector<std::string> order;
    for (int32_t i = 0; i < atlas->mSprites->size; ++i)
    {
        tressel::String* name = atlas->mSprites->items->Items()[i]->name;
        order.push_back(name == nullptr ? "(none)" : AtlasTestText(name));
    }
    const std::vector<std::string> expected = {"(none)", "alpha", "Alpha", "beta", "Gamma"};
    EXPECT_EQ(order, expected);
}

// The accepted range is 0.25 to 4, both ends included. Values outside move to the nearer end, and
// NaN, which no comparison can place in the range, becomes 0.25 instead of being stored.
TEST_F(AtlasSpriteTest, PixelSizesAreClampedAndStoredOnTheRoot)
{
    UIAtlas* front = MakeAtlas("Front", false);
    UIAtlas* root = MakeAtlas("Root");
    front->set_replacement(root);
    struct Case
    {
        float set;
        float stored;
    };
    const Case cases[] = {{1.0f, 1.0f},  {0.1f, 0.25f}, {0.25f, 0.25f}, {2.5f, 2.5f},
                          {4.0f, 4.0f},  {9.0f, 4.0f},  {-3.0f, 0.25f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.25f}};
    for (const Case& c : cases)
    {
        // The value is written through the front atlas, stored on the root and read back through
        // the front. The front's own field keeps its initial 1, so it would be wrong to read
        // mPixelSize of an atlas that has a replacement.
        front->set_pixelSize(c.set);
        EXPECT_FLOAT_EQ(root->mPixelSize, c.stored) << c.set;
        EXPECT_FLOAT_EQ(front->get_pixelSize(), c.stored) << c.set;
        EXPECT_FLOAT_EQ(front->mPixelSize, 1.0f) << "the front atlas keeps its own";
    }
}

TEST_F(AtlasSpriteTest, LegacyRecordsAreConvertedOnFirstUse)
{
    // A border is the gap between the outer and inner rectangles. In the first case left is 7 - 4
    // = 3, right is (4 + 20) - (7 + 12) = 5, top is 4 - 2 = 2 and bottom is (2 + 10) - (4 + 5) =
    // 3.
    struct Case
    {
        // With TexCoords both rectangles are fractions of the texture and y must be turned over.
        // In the second case x is 0.25 * 64 = 16, and the outer top edge at 0.5 + 0.25 = 0.75
        // gives y = (1 - 0.75) * 32 = 8.
        int units;
        Rect outer;
        Rect inner;
        // The old padding is a fraction of the outer size: 0.1 of a width of 20 becomes 2 pixels,
        // and 0.5 of a height of 10 becomes 5.
        float padding[4]; // left, right, top, bottom
        int rect[4];      // x, y, width, height
        int border[4];    // left, right, top, bottom
        int pad[4];       // left, right, top, bottom
    };
    // The texture is 64 x 32. Texture coordinates count y from the bottom.
    const Case cases[] = {
        {UIAtlas::Pixels, Rect(4, 2, 20, 10), Rect(7, 4, 12, 5), {0.1f, 0.25f, 0.5f, 0.0f},
         {4, 2, 20, 10}, {3, 5, 2, 3}, {2, 5, 5, 0}},
        {UIAtlas::TexCoords, Rect(0.25f, 0.5f, 0.5f, 0.25f), Rect(0.3125f, 0.5625f, 0.375f, 0.125f),
         {0.0f, 0.0f, 0.0f, 0.0f}, {16, 8, 32, 8}, {4, 4, 2, 2}, {0, 0, 0, 0}},
        // Halves round to even: 2.5 -> 2 and 7.5 -> 8.
        {UIAtlas::Pixels, Rect(0, 0, 10, 10), Rect(0, 0, 10, 10), {0.25f, 0.75f, 0.0f, 0.0f},
         {0, 0, 10, 10}, {0, 0, 0, 0}, {2, 8, 0, 0}},
    };
    for (const Case& c : cases)
    {
        UIAtlas* atlas = MakeAtlas("Legacy");
        atlas->mCoordinates = c.units;
        UIAtlas::LegacySprite* old = UIAtlas::LegacySprite::New();
        old->name = tressel::NewString("old");
        old->outer = c.outer;
        old->inner = c.inner;
        old->paddingLeft = c.padding[0];
        old->paddingRight = c.padding[1];
        old->paddingTop = c.padding[2];
        old->paddingBottom = c.padding[3];
        tressel::ListAdd(atlas->sprites, old);
        // No conversion is asked for explicitly. Looking up a name is enough to trigger it, and
        // the record is found in its new form by the same call.
        UISpriteEntry* e = atlas->FindSprite(tressel::NewString("old"));
        ASSERT_NE(e, nullptr) << c.units;
        // The old list is emptied by the conversion. That is what keeps a second run from adding
        // the same sprites again, as the last check of the loop confirms.
        EXPECT_EQ(atlas->sprites->size, 0);
        // Both arrays must list the values in one order: rectangle, border, padding, the last two
        // as left, right, top, bottom. The index in a failure message refers to it.
        const int got[12] = {e->x,           e->y,         e->width,      e->height,
                             e->borderLeft,  e->borderRight, e->borderTop, e->borderBottom,
                             e->paddingLeft, e->paddingRight, e->paddingTop, e->paddingBottom};
        const int want[12] = {c.rect[0],   c.rect[1],   c.rect[2],   c.rect[3], c.border[0], c.border[1],
                              c.border[2], c.border[3], c.pad[0],    c.pad[1],  c.pad[2],    c.pad[3]};
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(got[i], want[i]) << "units " << c.units << " value " << i;
        EXPECT_FALSE(atlas->UpgradeLegacySprites()) << "converted only once";
    }
    // Without a main texture nothing changes.
    UIAtlas* bare = MakeAtlas("Bare", false);
    tressel::ListAdd(bare->sprites, UIAtlas::LegacySprite::New());
    // Pixel values depend on the texture's size, so without a texture the record stays in the old
    // list, where it is not lost, and the new list stays empty.
    EXPECT_FALSE(bare->UpgradeLegacySprites());
    EXPECT_EQ(bare->sprites->size, 1);
    EXPECT_EQ(bare->get_spriteList()->size, 0);
}

// The sprite "Mine" uses the front atlas, whose records come from "Half", while "Theirs" uses an
// atlas unrelated to both at first. Each sprite keeps its resolved entry behind mSpriteSet, so a
// cleared flag shows that a broadcast arrived.
TEST_F(AtlasSpriteTest, ChangesReachTheSpritesOfRelatedAtlasesUnlessSuppressed)
{
    UIAtlas* half = MakeAtlas("Half");
    UIAtlas* full = MakeAtlas("Full", false);
    UIAtlas* other = MakeAtlas("Other");
    tressel::ListAdd(half->mSprites, AtlasTestEntry("coin", 0, 0, 8, 8));
    tressel::ListAdd(other->mSprites, AtlasTestEntry("coin", 0, 0, 8, 8));
    full->set_replacement(half);
    UISprite* mine = MakeSprite("Mine", full, "coin", 8, 8);
    UISprite* theirs = MakeSprite("Theirs", other, "coin", 8, 8);
    // Both flags must be true before each change, otherwise finding one false afterwards would
    // prove nothing. A failed ASSERT returns from the lambda only, not from the test.
    auto resolveBoth = [&]
    {
        ASSERT_NE(mine->ResolveSprite(), nullptr);
        ASSERT_NE(theirs->ResolveSprite(), nullptr);
        ASSERT_TRUE(mine->mSpriteSet && theirs->mSpriteSet);
    };
    resolveBoth();
    half->set_pixelSize(2.0f);
    EXPECT_FALSE(mine->mSpriteSet) << "a change of the root reaches sprites of the front atlas";
    EXPECT_TRUE(theirs->mSpriteSet);
    // The refresh drops the resolved entry but keeps the user's choice: the sprite still points to
    // the front atlas, not to the root, and still has its name.
    EXPECT_EQ(mine->get_atlas(), full);
    EXPECT_EQ(AtlasTestText(mine->get_atlasSpriteName()), "coin");
    resolveBoth();
    half->suppressChangeBroadcast = true;
    // The value differs from the 2 stored before, so this is a real change and only the suppress
    // flag explains why no sprite hears of it.
    half->set_pixelSize(3.0f);
    EXPECT_TRUE(mine->mSpriteSet) << "suppressed";
    half->suppressChangeBroadcast = false;
    // Switching the replacement refreshes the users of the chain.
    full->set_replacement(other);
    // Once "Full" leads to "Other", the sprite that uses "Other" belongs to the same chain. That
    // is why both flags fall here, unlike after the pixel size change above.
    EXPECT_FALSE(mine->mSpriteSet);
    EXPECT_FALSE(theirs->mSpriteSet);
}

// The change travels from the root atlas to the font, which holds only the front atlas, and from
// the font to the label, which knows no atlas at all.
TEST_F(AtlasSpriteTest, AChangedAtlasRefreshesTheFontsAndLabelsDrawingFromIt)
{
    UIAtlas* root = MakeAtlas("GlyphRoot");
    UIAtlas* front = MakeAtlas("GlyphFront", false);
    UIAtlas* other = MakeAtlas("GlyphOther");
    front->set_replacement(root);
    auto* font = WidgetTests::MakeObject("GlyphFont")->AddComponent<XUI::UIFont>();
    font->set_atlas(front);
    auto* stranger = WidgetTests::MakeObject("StrangerFont")->AddComponent<XUI::UIFont>();
    stranger->set_atlas(other);
    auto* label = WidgetTests::MakeObject("GlyphLabel")->AddComponent<XUI::UILabel>();
    label->set_bitmapFont(font);
    // The two states are planted by hand as answers already worked out. -1 means the answer has to
    // be found again, so the related font must go back to it while the other keeps its 1.
    font->premultipliedState = 1;
    stranger->premultipliedState = 1;
    // Setting the font marks the label as changed, so the flag is cleared here. When it is true
    // later, the broadcast must have set it.
    label->changed = false;
    root->set_pixelSize(2.0f);
    EXPECT_EQ(font->premultipliedState, -1) << "the font's atlas was set to none and back";
    EXPECT_EQ(font->get_atlas(), front);
    EXPECT_EQ(stranger->premultipliedState, 1) << "an unrelated font keeps its state";
    EXPECT_TRUE(label->changed);
    EXPECT_EQ(label->get_bitmapFont(), font);
}

TEST_F(AtlasSpriteTest, SpritesResolveByNameAndAnEmptyNameTakesTheFirst)
{
    UIAtlas* atlas = MakeAtlas("Icons");
    tressel::ListAdd(atlas->mSprites, AtlasTestEntry("first", 0, 0, 8, 8));
    tressel::ListAdd(atlas->mSprites, AtlasTestEntry("second", 8, 0, 8, 8));
    UISprite* named = MakeSprite("Named", atlas, "second", 8, 8);
    ASSERT_NE(named->ResolveSprite(), nullptr);
    EXPECT_EQ(AtlasTestText(named->ResolveSprite()->name), "second");
    UISprite* unnamed = MakeSprite("Unnamed", atlas, "", 8, 8);
    // Asking for validity resolves the sprite, and resolving an empty name writes the name of the
    // entry it took back into the widget. The next line reads that name.
    ASSERT_TRUE(unnamed->get_isValid());
    EXPECT_EQ(AtlasTestText(unnamed->get_atlasSpriteName()), "first");
    // A missing name does not fall back to the first sprite, and draws nothing.
    UISprite* missing = MakeSprite("Missing", atlas, "absent", 8, 8);
    EXPECT_FALSE(missing->get_isValid());
    EXPECT_TRUE(Fill(missing).xy.empty());
    // Without an atlas, nothing resolves and the pixel size is 1.
    UISprite* bare = MakeSprite("Bare", nullptr, "first", 8, 8);
    EXPECT_FALSE(bare->get_isValid());
    EXPECT_FLOAT_EQ(bare->get_pixelSize(), 1.0f);
    // The obsolete centre flag maps onto the centre type.
    named->set_fillCenter(false);
    EXPECT_EQ(named->centerType, XUI::UISpriteBase::Invisible);
    named->set_fillCenter(true);
    EXPECT_EQ(named->centerType, XUI::UISpriteBase::Sliced9);
}

// The console hook is a plain function pointer and can capture nothing, so the text is collected
// in a global.
std::string g_SpriteConsole;
int CaptureSpriteConsole(int, const char* format, va_list args)
{
    char buffer[1024];
    // vsnprintf cuts the text to the buffer, terminator included, so a message of more than 1023
    // characters is shortened and never runs past the end.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    g_SpriteConsole += buffer;
    return 0;
}

// An empty name stands for the first slot, whatever it holds. With null there, the sprite does not
// move on to "second" but resolves to nothing and logs the atlas's name.
TEST_F(AtlasSpriteTest, AnEmptyFirstSlotResolvesNothingAndSaysSo)
{
    UIAtlas* atlas = MakeAtlas("Holes");
    tressel::ListAdd(atlas->mSprites, static_cast<UISpriteEntry*>(nullptr));
    tressel::ListAdd(atlas->mSprites, AtlasTestEntry("second", 8, 0, 8, 8));
    UISprite* sprite = MakeSprite("Unnamed", atlas, "", 8, 8);
    // Building the sprite marks it as changed, so the flag is cleared to make the later check
    // speak for ResolveSprite alone.
    sprite->changed = false;
    g_SpriteConsole.clear();
    // The hook covers this single call, so the captured text has no other source. It must be
    // removed again, or output of later tests would go on being added to the global.
    SetConsoleOutputHook(&CaptureSpriteConsole);
    UISpriteEntry* resolved = sprite->ResolveSprite();
    SetConsoleOutputHook(nullptr);
    EXPECT_EQ(resolved, nullptr);
    EXPECT_NE(g_SpriteConsole.find(std::string("Holes") + XUI::kNoSpriteResolvedText), std::string::npos)
        << g_SpriteConsole;
    // Storing the empty slot still counts as a resolution: the widget is to be drawn anew.
    EXPECT_TRUE(sprite->changed);
    // There is no entry to take a name from, so the widget's name stays empty.
    EXPECT_EQ(AtlasTestText(sprite->get_atlasSpriteName()), "");
}

// A sprite added to an object is a child in front of the object's widgets, sliced exactly when
// the atlas's sprite of that name has a border.
TEST_F(AtlasSpriteTest, AnAddedSpriteIsSlicedOnlyForABorderedSprite)
{
    UIAtlas* atlas = MakeAtlas("AddIcons");
    tressel::ListAdd(atlas->mSprites, AtlasTestEntry("plain", 0, 0, 8, 8));
    UISpriteEntry* framed = AtlasTestEntry("framed", 8, 0, 8, 8);
    // The fourth argument is the top side, so a border on one side alone is enough to make the
    // added sprite sliced.
    framed->SetBorder(0, 0, 0, 2);
    tressel::ListAdd(atlas->mSprites, framed);
    MovraEngine::GameObject* holder = WidgetTests::MakeObject("AddHolder");
    struct Case
    {
        UIAtlas* atlas;
        const char* name;
        int32_t type;
        // The cases share one holder and each sprite stays on it, so each new one is placed one
        // step in front of the last: 0, 1, 2, 3. Reordering the cases changes the types expected
        // at each depth, but not the depths.
        int32_t depth;
    };
    const Case cases[] = {
        {atlas, "plain", XUI::UISpriteBase::Simple, 0},
        {atlas, "framed", XUI::UISpriteBase::Sliced, 1},
        {atlas, "missing", XUI::UISpriteBase::Simple, 2},
        {nullptr, "framed", XUI::UISpriteBase::Simple, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UISprite* sprite = XUI::UIWidgetTools::AddSprite(holder, c.atlas, tressel::NewString(c.name));
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->get_type(), c.type);
        EXPECT_EQ(sprite->get_depth(), c.depth);
        EXPECT_EQ(sprite->get_atlas(), c.atlas);
        EXPECT_TRUE(MovraEngine::Object::op_Equality(sprite->get_transform()->get_parent(), holder->get_transform()));
    }
}

// The game's scripts reach the atlas, its records and the sprite widget by their member names;
// the sprite's inherited members come from the sprite base's binding.
TEST_F(AtlasSpriteTest, LuaScriptsReachAtlasRecordAndSpriteMembers)
{
    UIAtlas* atlas = MakeAtlas("LuaIcons");
    tressel::ListAdd(atlas->mSprites, AtlasTestEntry("zeta", 0, 0, 8, 8));
    tressel::ListAdd(atlas->mSprites, AtlasTestEntry("alpha", 8, 0, 6, 4));
    // This atlas has no records of its own, so when the script finds "alpha" through it, the
    // answer can only come from the replacement set by the script.
    UIAtlas* other = MakeAtlas("LuaOther");
    UISprite* sprite = MakeSprite("LuaSprite", atlas, "zeta", 8, 8);
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    // The class bindings are registered before objects are pushed, because each push names the
    // class under which the script will see the object.
    Game::LuaVmHolder::Get()->RegisterWrapClasses();
    lua_State* L = Game::LuaVmHolder::Get()->L;
    Game::LuaMarshal::PushManaged(L, atlas, "UIAtlas");
    lua_setglobal(L, "atlas");
    Game::LuaMarshal::PushManaged(L, other, "UIAtlas");
    lua_setglobal(L, "other");
    Game::LuaMarshal::PushManaged(L, sprite, "UISprite");
    lua_setglobal(L, "sprite");
    // The script notes each failed check by name and goes on, then returns the names joined by
    // commas. One run thus reports all failed checks, and an empty string means success.
    const char* chunk = R"(
        local failures = {}
        local function check(ok, what) if not ok then failures[#failures + 1] = what end end
        atlas:set_pixelSize(9)
        check(atlas:get_pixelSize() == 4, "pixel size clamped")
        local entry = atlas:FindSprite("alpha")
        check(entry ~= nil and entry:get_width() == 6 and entry:get_x() == 8, "record found")
        entry:SetBorder(1, 2, 3, 4)
        check(entry:get_hasBorder() and entry:get_borderTop() == 4, "record border")
        check(atlas:FindSprite("none") == nil, "unknown name")
        atlas:SortByName()
        check(atlas:FindSprite("zeta") ~= nil, "sorted")
        check(not UIAtlas.AreRelated(atlas, other), "unrelated")
        other:set_replacement(atlas)
        -- The replaced atlas answers from its replacement's records.
        check(UIAtlas.AreRelated(atlas, other) and other:get_replacement() ~= nil, "replacement")
        check(other:FindSprite("alpha") ~= nil, "lookup through the replacement")
        atlas:set_suppressChangeBroadcast(true)
        check(atlas:get_suppressChangeBroadcast(), "suppress flag")
        atlas:set_suppressChangeBroadcast(false)
        check(sprite:get_atlas():FindSprite("zeta") ~= nil and sprite:get_atlasSpriteName() == "zeta", "sprite atlas")
        sprite:set_atlasSpriteName("alpha")
        check(sprite:get_isValid() and sprite:ResolveSprite():get_height() == 4, "sprite switched")
        sprite:set_atlasSpriteName("none")
        check(not sprite:get_isValid(), "unknown sprite")
        sprite:set_fillAmount(0.25)
        check(sprite:get_fillAmount() == 0.25, "base member")
        sprite:set_uvScaleX(0.5)
        check(sprite:get_uvScaleX() == 0.5, "uv window")
        return table.concat(failures, ", ")
    )";
    // Loading only compiles the chunk and leaves it on the stack as a function. PCall then runs it
    // with no arguments and one result. On failure the top of the stack holds the error text,
    // which the message prints.
    ASSERT_EQ(luaL_loadstring(L, chunk), 0) << lua_tostring(L, -1);
    ASSERT_TRUE(Game::LuaVmHolder::Get()->PCall(0, 1)) << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), "");
    // The text from lua_tostring belongs to the Lua state and is used up before this point. After
    // the reset below, L must not be used again.
    lua_settop(L, 0);
    Game::LuaVmHolder::Reset();
    // The script asked for 9 and the limit is 4. Reading 4 here shows that the script worked on
    // this very atlas and not on a copy.
    EXPECT_FLOAT_EQ(atlas->get_pixelSize(), 4.0f);
}

TEST_F(AtlasSpriteTest, PaddingBordersAndTheUVWindowShapeTheQuads)
{
    UIAtlas* atlas = MakeAtlas("Frames");
    // A 20 x 10 frame at (8, 4) with a 3-pixel border; the texture is 64 x 32.
    UISpriteEntry* frame = AtlasTestEntry("frame", 8, 4, 20, 10);
    frame->SetBorder(3, 3, 3, 3);
    tressel::ListAdd(atlas->mSprites, frame);
    // A 10 x 6 icon trimmed from 14 x 8: padding left 1, bottom 1, right 3, top 1.
    UISpriteEntry* icon = AtlasTestEntry("icon", 32, 0, 10, 6);
    icon->SetPadding(1, 1, 3, 1);
    tressel::ListAdd(atlas->mSprites, icon);

    UISprite* sliced = MakeSprite("Sliced", atlas, "frame", 40, 20);
    sliced->set_type(XUI::UISpriteBase::Sliced);
    struct Case
    {
        int centre;
        size_t quads;
    };
    // The loop ends with the centre invisible, so the quads examined afterwards are the eight of
    // the frame. Their first one is the bottom-left corner in both modes.
    for (const Case& c : {Case{XUI::UISpriteBase::Sliced9, 9}, Case{XUI::UISpriteBase::Invisible, 8}})
    {
        sliced->centerType = c.centre;
        EXPECT_EQ(Fill(sliced).xy.size(), c.quads * 4) << c.centre;
    }
    const Quads q = Fill(sliced);
    // First quad: the bottom-left corner, 3 x 3 units, texture x 8..11 of 64 and y from
    // the bottom 18..21 of 32 (the frame spans rows 4..14 from the top).
    EXPECT_FLOAT_EQ(q.xy[0].x, -20.0f);
    // The widget is 40 wide around its centre, so it starts at -20, and the 3-pixel border keeps
    // its size however far the sprite is stretched: -20 + 3 = -17.
    EXPECT_FLOAT_EQ(q.xy[2].x, -17.0f);
    EXPECT_FLOAT_EQ(q.uv[0].x, 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(q.uv[2].x, 11.0f / 64.0f);
    EXPECT_FLOAT_EQ(q.uv[0].y, 18.0f / 32.0f);
    EXPECT_FLOAT_EQ(q.uv[2].y, 21.0f / 32.0f);
    // Minimum sizes of a sliced sprite cover its borders; a doubled pixel size doubles them.
    EXPECT_EQ(sliced->get_minWidth(), 6);
    // The minimum is the sum of two opposite borders times the pixel size: (3 + 3) * 2 = 12.
    atlas->set_pixelSize(2.0f);
    EXPECT_EQ(sliced->get_minWidth(), 12);
    EXPECT_EQ(sliced->get_minHeight(), 12);
    // Both sprites share this atlas, and the numbers that follow assume a pixel size of 1.
    atlas->set_pixelSize(1.0f);

    // A simple trimmed sprite 28 x 16 (twice its 14 x 8 source): the drawing rectangle
    // leaves the padding out, on the other side when flipped.
    UISprite* simple = MakeSprite("Simple", atlas, "icon", 28, 16);
    // The vector holds left, bottom, right and top in x, y, z and w. At twice the source size each
    // padding pixel counts 2 units, so left is -14 + 1 * 2 = -12 and right is 14 - 3 * 2 = 8.
    const Vector4 d = simple->get_drawingDimensions();
    EXPECT_FLOAT_EQ(d.x, -14.0f + 2.0f);
    EXPECT_FLOAT_EQ(d.z, 14.0f - 6.0f);
    EXPECT_FLOAT_EQ(d.y, -8.0f + 2.0f);
    EXPECT_FLOAT_EQ(d.w, 8.0f - 2.0f);
    simple->set_flip(XUI::UISpriteBase::Horizontally);
    const Vector4 f = simple->get_drawingDimensions();
    EXPECT_FLOAT_EQ(f.x, -14.0f + 6.0f);
    EXPECT_FLOAT_EQ(f.z, 14.0f - 2.0f);
    // The flip is taken back so that the texture coordinates below run from left to right.
    simple->set_flip(XUI::UISpriteBase::Nothing);
    // Pixel-perfect size is the untrimmed size.
    simple->MakePixelPerfect();
    // The padding counts towards the natural size: 10 + 1 + 3 = 14 wide and 6 + 1 + 1 = 8 high.
    EXPECT_EQ(simple->get_width(), 14);
    EXPECT_EQ(simple->get_height(), 8);

    // The UV window scales and shifts the texture rectangle.
    simple->uvWindowEnabled = true;
    simple->uvScaleX = 0.5f;
    simple->uvScaleY = 1.0f;
    simple->uvOffsetX = 0.25f;
    simple->uvOffsetY = 0.0f;
    const Quads w = Fill(simple);
    ASSERT_EQ(w.uv.size(), 4u);
    // The scale shrinks the rectangle from its left edge and the offset then moves it. The icon
    // starts at 32/64, moved by 0.25 to 0.75, and its width of 10/64 is halved to 5/64.
    EXPECT_FLOAT_EQ(w.uv[0].x, 32.0f / 64.0f + 0.25f);
    EXPECT_FLOAT_EQ(w.uv[2].x, 32.0f / 64.0f + 0.25f + 5.0f / 64.0f);
}
} // namespace
