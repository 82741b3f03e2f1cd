// Labels and toolkit fonts over a bitmap font made here (glyphs 8 x 12 advancing 10 on a
// white texture): overflow methods, pivot placement, effects, character queries, caret
// moves, engine-font tracking, font chains and symbols, localised content, the change
// callbacks of bars and popups, the growing label's anchoring, and the text with its outline
// read back from Mesa.
#include <gc/gc_allocator.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/LuaWrapRegistry.h"
#include "game/ui-toolkit/Localization.h"
#include "game/ui-toolkit/XUIText.h"
#include "game/ui-widgets/choice/UIPopupList.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/sprites/UIAtlas.h"
#include "game/ui-widgets/text/UIFont.h"
#include "Runtime/ScriptSerialization/ScriptFieldTransferInstall.h"
#include "game/ui-widgets/text/UILabel.h"
#include "game/ui-widgets/text/UILocalize.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using MovraEngine::Color;
using MovraEngine::Color32;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using XUI::GrowList;
using XUI::UIFont;
using XUI::UILabel;

// A null string becomes "(null)", so a comparison with "" passes only for a string that exists and
// is empty.
std::string LabelText(tressel::String* s) { return s != nullptr ? tressel::StringToUtf8(s) : "(null)"; }

// Each test gets its own font, panel and texture. Labels made by MakeLabel hang under m_Panel and
// are listed in m_Rects, which Frame walks. A test can also skip the frame step and call the
// label's own methods, or look at its geometry through Fill.
class LabelTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The draw calls belong to the class, not to a panel of this fixture, so they are released
        // at both ends of a test to keep one test's geometry out of the next.
        XUI::UIDrawCall::ReleaseAll();
        const char* shaderName = XUI::kUIDefaultShader;
        // The lookup comes first, so a shader that is already registered is used again. One is
        // added from its file text only when the lookup gives no live object.
        m_Shader = MovraEngine::Shader::Find(tressel::NewString(shaderName));
        if (!MovraEngine::Object::op_Implicit(m_Shader))
            m_Shader = WidgetTests::AddShader(WidgetTests::ShaderFileText("XUI-Unlit-Transparent-Colored.shader"));
        m_Texture = WidgetTests::MakeTexture(64, 64);
        m_Font = MakeFont("LabelFont");
        m_Panel = WidgetTests::MakeObject("LabelPanel")->AddComponent<XUI::UIPanel>();
        // No engine loop runs here, so Start is called by hand. The panel goes into m_Rects before
        // any label, which makes Frame update it first.
        m_Panel->Start();
        m_Rects.push_back(m_Panel);
    }
    void TearDown() override
    {
        // The texture and the draw calls go before the base class tears down what they rest on.
        // mUpdateFrame is static and would carry its value into the next test, hence the reset to
        // -1.
        MovraEngine::Object::DestroyImmediate(m_Texture);
        XUI::UIDrawCall::ReleaseAll();
        WidgetTest::TearDown();
        XUI::UIPanel::mUpdateFrame = -1;
    }
    // Gives each printable ASCII character the same glyph, so a text's size is plain arithmetic:
    // at size 16 a line measures 10 per character by 16, and at size s both are multiplied by s /
    // 16. "abc" is 30 x 16 at size 16 and 22.5 x 12 at size 12.
    UIFont* MakeFont(const char* name)
    {
        UIFont* font = WidgetTests::MakeObject(name)->AddComponent<UIFont>();
        XUI::GlyphTable* table = font->get_glyphTable();
        table->lineSize = 16;
        table->textureWidth = 64;
        table->textureHeight = 64;
        // Codes 32 to 126 make 95 glyphs, the count the instantiated font is checked against. The
        // true asks GetGlyph to make the missing entry; with false it is used further down to look
        // up an existing one.
        for (int32_t c = 32; c < 127; ++c)
        {
            XUI::GlyphEntry* g = table->GetGlyph(c, true);
            // The glyph fills columns 1 to 8 of its 10-wide cell and rows 2 to 13 of the 16-high
            // line. The pixel positions in the Mesa test follow from these offsets.
            g->x = 0, g->y = 0, g->width = 8, g->height = 12, g->offsetX = 1, g->offsetY = 2, g->advance = 10;
        }
        // Fonts share the shader and the texture, but each has its own material, so comparing
        // materials tells which font a label draws with.
        MovraEngine::Material* material = MovraEngine::Material::New(m_Shader);
        material->set_mainTexture(m_Texture);
        font->set_material(material);
        return font;
    }
    // The size is set before the overflow method and the text, so w and h are only a starting box
    // for the growing methods, which replace one or both. Start is called last, on a label that is
    // already complete.
    UILabel* MakeLabel(const char* name, const char* text, int w, int h, int overflow = UILabel::ClampContent)
    {
        UILabel* label = WidgetTests::MakeObject(name, m_Panel->get_gameObject())->AddComponent<UILabel>();
        label->set_bitmapFont(m_Font);
        label->SetDimensions(w, h);
        label->set_overflowMethod(overflow);
        label->set_text(tressel::NewString(text));
        label->Start();
        // What the panel's frame step computes for a visible widget.
        label->finalAlpha = 1.0f;
        // From here on Frame updates the label. A test that destroys its label either takes it off
        // the list or leaves Frame to pass over it through RectAlive.
        m_Rects.push_back(label);
        return label;
    }
    // Plays one engine frame in order: the clock moves on, each live and enabled rect updates, and
    // the panel's LateUpdate comes last so that it works on what the updates changed.
    void Frame()
    {
        static_cast<TimeManager*>(GetManagerFromTable(kTimeManager))->Update();
        // RectAlive has to be asked first, since the list may still hold a rect whose object was
        // destroyed and get_enabled is called on the rect itself.
        for (XUI::UIAnchoredRect* rect : m_Rects)
            if (XUI::RectAlive(rect) && rect->get_enabled())
                rect->Update();
        m_Panel->LateUpdate();
    }
    // Takes the output of one OnFill call. The lists are new for each Filled, so counts start at
    // zero and two fills can be compared side by side.
    struct Filled
    {
        GrowList<Vector3>* v = GrowList<Vector3>::New();
        GrowList<Vector2>* u = GrowList<Vector2>::New();
        GrowList<Color32>* c = GrowList<Color32>::New();
    };
    // Calls OnFill directly, without panel, draw call or camera, so geometry can be checked
    // without drawing. A character gives four vertices, and the three lists run in parallel.
    static Filled Fill(UILabel* label)
    {
        Filled f;
        label->OnFill(f.v, f.u, f.c);
        return f;
    }
    MovraEngine::Shader* m_Shader = nullptr;
    MovraEngine::Texture2D* m_Texture = nullptr;
    UIFont* m_Font = nullptr;
    XUI::UIPanel* m_Panel = nullptr;
    // An ordinary heap buffer is not scanned by the collector. The traceable allocator has it
    // scanned, so the rects in the list stay reachable even when nothing else points at them.
    std::vector<XUI::UIAnchoredRect*, traceable_allocator<XUI::UIAnchoredRect*>> m_Rects;
};
} // namespace

TEST_F(LabelTest, OverflowMethodsShrinkClampAndGrow)
{
    // Never fits: every size down to 2 is tried and the text stays wrapped at 2, measured there.
    UILabel* shrink = MakeLabel("Shrink", "abcdefghijklmnopqrstuvwxyz abcdefghijklmnopqrstuvwxyz", 8, 2,
                                UILabel::ShrinkContent);
    EXPECT_EQ(LabelText(shrink->get_processedText()).empty(), false);
    EXPECT_FLOAT_EQ(shrink->printScale, 2.0f / 16.0f);
    const Vector2 printed = shrink->get_printedSize();
    EXPECT_GT(printed.x, 0.0f);
    // At scale 2/16 a character is 1.25 wide. Six take 7.5 of the 8 available and a seventh would
    // need 8.75, and the height of 2 holds one line, so "abcdef" is what remains.
    EXPECT_FLOAT_EQ(printed.y, 2.0f); // one line of size 2
    EXPECT_EQ(LabelText(shrink->get_processedText()), "abcdef");

    // Fits at the third size: 10 characters of 10 in 80 need a scale of 0.75 (size 12).
    UILabel* fits = MakeLabel("Fits", "abcdefghij", 80, 40, UILabel::ShrinkContent);
    // The sizes go 16, 14, 12 and the text measures 100, 87.5 and 75 wide. 75 is the first that
    // fits in 80, so nothing is cut from the text.
    EXPECT_FLOAT_EQ(fits->printScale, 12.0f / 16.0f);
    EXPECT_EQ(LabelText(fits->get_processedText()), "abcdefghij");

    // Growing: 5 characters at size 17 (scale 17/16) measure 53.125 x 17, raised to even sizes.
    UILabel* grow = MakeLabel("Grow", "abcde", 10, 10, UILabel::GrowBoth);
    // An odd size is needed to see the raising to even numbers: at size 16 the same text measures
    // 50 x 16, which is even already.
    grow->set_fontSize(17);
    grow->ProcessText();
    EXPECT_EQ(grow->get_width(), 54);
    EXPECT_EQ(grow->get_height(), 18);

    // The width of 40 is kept and only the height follows the text. A word is 30 wide and "aaa b"
    // would need 50, so each word takes its own line: 3 x 16 = 48 in place of the 4 given.
    UILabel* tall = MakeLabel("Tall", "aaa bbb ccc", 40, 4, UILabel::GrowHeight);
    EXPECT_EQ(tall->get_width(), 40);
    EXPECT_EQ(tall->get_height(), 48);
    EXPECT_EQ(LabelText(tall->get_processedText()), "aaa\vbbb\vccc"); // breaks that count no character

    // The wrapping is the same as above, but the box stays at 20. One line of 16 fits and two
    // would need 32, so the other words are dropped from the processed text.
    UILabel* clamp = MakeLabel("Clamp", "aaa bbb ccc", 40, 20);
    EXPECT_EQ(LabelText(clamp->get_processedText()), "aaa");
    EXPECT_EQ(clamp->get_height(), 20);
}

TEST_F(LabelTest, SettersClampAndMarkAsTheyShould)
{
    UILabel* label = MakeLabel("Setters", "x", 40, 20);
    // The font size is held between 0 and 256: 300 becomes 256 and -5 becomes 0.
    label->set_fontSize(300);
    EXPECT_EQ(label->get_fontSize(), 256);
    label->set_fontSize(-5);
    EXPECT_EQ(label->get_fontSize(), 0);
    // The line count and the multi-line flag act on one another. Setting the flag on a label that
    // is already multi-line keeps the 3, clearing it makes the count 1, and setting it again gives
    // 0 rather than bringing the 3 back.
    label->set_maxLineCount(3);
    label->set_isMultiLine(true);
    EXPECT_EQ(label->get_maxLineCount(), 3);
    label->set_isMultiLine(false);
    EXPECT_EQ(label->get_maxLineCount(), 1);
    label->set_isMultiLine(true);
    EXPECT_EQ(label->get_maxLineCount(), 0);
    label->set_maxLineCount(-4);
    EXPECT_EQ(label->get_maxLineCount(), 0);

    // Same text twice: nothing to do, the collider is not refitted.
    label->mustProcess = false;
    // This is a new string object with the same characters, so the setter has to compare contents.
    // A comparison of references would mark the label for processing again.
    label->set_text(tressel::NewString("x"));
    EXPECT_FALSE(label->mustProcess);
    // A null text is turned into an empty one, so readers of the label's text get a string here
    // and not null.
    label->set_text(nullptr);
    EXPECT_EQ(LabelText(label->get_text()), "");

    // Alignment 0 follows the pivot.
    const struct
    {
        XUI::UIWidget::Pivot pivot;
        int32_t alignment;
    } pivots[] = {{XUI::UIWidget::Pivot::BottomRight, XUI::XUIText::Right},
                  {XUI::UIWidget::Pivot::Top, XUI::XUIText::Center},
                  {XUI::UIWidget::Pivot::Left, XUI::XUIText::Left}};
    for (const auto& p : pivots)
    {
        // ApplyTextSettings copies the label's settings into the static fields of XUIText, which
        // is why the result is read from there and not from the label.
        label->set_pivot(p.pivot);
        label->ApplyTextSettings();
        EXPECT_EQ(XUI::XUIText::alignment, p.alignment) << static_cast<int>(p.pivot);
        // The text engine's state is shared by every label, so the fonts just applied are dropped
        // again before the next pass and before the test ends.
        XUI::XUIText::ClearFonts();
    }
}

TEST_F(LabelTest, PivotOffsetsAndOutlinedGeometry)
{
    UILabel* label = MakeLabel("Pivot", "ab", 101, 40);
    // The size is written by hand, so the offset depends on these numbers and not on the measured
    // text. With a centred pivot, y is half the text height of 20; half the box height would give
    // 20 instead of 10.
    label->calculatedSize = Vector2(20.0f, 20.0f);
    GrowList<Vector3>* none = GrowList<Vector3>::New();
    const Vector2 offset = label->OffsetToPivot(none, 0);
    EXPECT_EQ(offset.x, -50.0f); // -50.5 to the even neighbour
    EXPECT_EQ(offset.y, 10.0f);

    // The outlined label and its reference share text and box, so any difference between the two
    // fills comes from the effect alone.
    UILabel* outlined = MakeLabel("Outlined", "abcdefghij", 120, 20);
    outlined->set_effectStyle(UILabel::Outline);
    Filled plain;
    {
        UILabel* reference = MakeLabel("Reference", "abcdefghij", 120, 20);
        plain = Fill(reference);
    }
    Filled f = Fill(outlined);
    // Ten characters give 40 vertices. An outline adds four shifted copies, so the list holds 5 x
    // 40 = 200, and the colour and texture lists must keep the same length.
    ASSERT_EQ(plain.v->count, 40);
    ASSERT_EQ(f.v->count, 200);
    EXPECT_EQ(f.u->count, 200);
    EXPECT_EQ(f.c->count, 200);
    // The unshifted text is the last block, vertices 160 to 199. Coming after the copies, it is
    // drawn over them.
    for (int32_t i = 0; i < 40; ++i)
    {
        EXPECT_EQ(f.v->items->Items()[160 + i].x, plain.v->items->Items()[i].x);
        EXPECT_EQ(f.v->items->Items()[160 + i].y, plain.v->items->Items()[i].y);
    }
    // The first copy is the text moved by (1, -1) in the effect colour.
    EXPECT_EQ(f.v->items->Items()[0].x, plain.v->items->Items()[0].x + 1.0f);
    EXPECT_EQ(f.v->items->Items()[0].y, plain.v->items->Items()[0].y - 1.0f);
    // No effect colour was set on this label, so these are the values of the default one.
    EXPECT_EQ(f.c->items->Items()[0].r, 0);
    EXPECT_EQ(f.c->items->Items()[0].a, 255);

    // A half-transparent text gives its shadow the effect alpha times 128/255.
    UILabel* faded = MakeLabel("Faded", "a", 40, 20);
    faded->set_effectStyle(UILabel::Shadow);
    // The added 0.001 puts the alpha at about 128.26 of 255, so it becomes 128 whether the
    // conversion to a byte cuts or rounds.
    faded->set_textColor(Color(1, 1, 1, 128.0f / 255.0f + 0.001f));
    Filled s = Fill(faded);
    // A shadow is a single copy: vertices 0 to 3 are the shadow and 4 to 7 the character itself.
    // The shadow's alpha is a product, so it may be off by one.
    ASSERT_EQ(s.c->count, 8);
    EXPECT_EQ(s.c->items->Items()[4].a, 128);
    EXPECT_NEAR(s.c->items->Items()[0].a, 128, 1);
    EXPECT_EQ(s.c->items->Items()[0].g, 0);
}

TEST_F(LabelTest, CharacterWordAndLinkQueries)
{
    UILabel* label = MakeLabel("Query", "ab cd", 100, 20);
    // With this pivot the local origin is the top left corner of the text: character i spans x
    // from 10 * i to 10 * i + 10, and the first line spans y from 0 down to -16.
    label->set_pivot(XUI::UIWidget::Pivot::TopLeft);
    EXPECT_EQ(LabelText(label->WordAtCharacter(0)), "ab");
    EXPECT_EQ(LabelText(label->WordAtCharacter(3)), "cd");
    // Index 2 is the space between the words, and -1 and 5 lie outside the five characters. Each
    // of them answers null, not an empty string.
    EXPECT_EQ(label->WordAtCharacter(2), nullptr);
    EXPECT_EQ(label->WordAtCharacter(-1), nullptr);
    EXPECT_EQ(label->WordAtCharacter(5), nullptr);

    // x = 31 falls in the cell from 30 to 40, which is character 3. A point left of the text is
    // not a miss: it gives the nearest character, 0.
    EXPECT_EQ(label->GetCharacterAtLocalPosition(Vector2(31.0f, -8.0f)), 3);
    EXPECT_EQ(label->GetCharacterAtLocalPosition(Vector2(-50.0f, -8.0f)), 0);
    // The obsolete entry points forward to the character queries.
    EXPECT_EQ(label->GetCharacterIndex(Vector2(31.0f, -8.0f)), 3);
    // The overload taking a Vector3 expects a world position, so the same local point goes through
    // the transform first and must come back as the same index.
    EXPECT_EQ(label->GetCharacterIndex(label->get_transform()->TransformPoint(Vector3(31.0f, -8.0f, 0.0f))), 3);
    tressel::ObsoleteAttribute* mark = MovraEngine::GetObsoleteAttribute(tressel::ClassOf<UILabel>(), "GetCharacterIndex");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(tressel::StringToUtf8(mark->get_Message()), "Use UILabel.GetCharacterAtPosition instead");
    // Caret positions run from 0 to 5, one more than there are characters. End on this single line
    // gives 5, also when the caret is there already, and moving up from the first line goes to 0.
    EXPECT_EQ(label->MoveCharacterIndex(2, XUI::kKeyUpArrow), 0);
    EXPECT_EQ(label->MoveCharacterIndex(5, XUI::kKeyEnd), 5);
    EXPECT_EQ(label->MoveCharacterIndex(1, XUI::kKeyEnd), 5);
    EXPECT_EQ(label->MoveCharacterIndex(4, XUI::kKeyHome), 0);
    // The character queries share this static scratch list. It must be left empty, or positions
    // from one query would be read by the next.
    EXPECT_EQ(UILabel::tempVerts->count, 0);

    // Indices count the markup as well. "[url=home]" takes 4 to 13 and "here" takes 14 to 17, so
    // 16 is its "r", while 1 lies in "see" ahead of the link.
    UILabel* linked = MakeLabel("Link", "see [url=home]here[/url] now", 400, 20);
    EXPECT_EQ(LabelText(linked->LinkAtCharacter(16)), "home");
    EXPECT_EQ(linked->LinkAtCharacter(1), nullptr);
    EXPECT_EQ(LabelText(linked->WordAtCharacter(16)), "here");
}

TEST_F(LabelTest, LabelsSharingAnEngineFontKeepOneCallbackUntilTheLastLeaves)
{
    // A bare font object with no font data behind it is enough here, since only its callback field
    // is looked at.
    auto* font = static_cast<MovraEngine::Font*>(tressel::NewObject(tressel::ClassOf<MovraEngine::Font>()));
    UILabel* a = MakeLabel("FontUserA", "a", 40, 20);
    UILabel* b = MakeLabel("FontUserB", "b", 40, 20);
    a->TrackEngineFont(font);
    auto* callback = font->m_FontTextureRebuildCallback;
    ASSERT_NE(callback, nullptr);
    // The second label must not add its own callback. The field keeps the very same object, so one
    // texture rebuild is reported once and reaches the labels through the shared user list.
    b->TrackEngineFont(font);
    EXPECT_EQ(font->m_FontTextureRebuildCallback, callback);
    // Passing null makes a label stop tracking. The callback has to stay while b still uses the
    // font, and it goes together with the last entry of engineFontUsers.
    a->TrackEngineFont(nullptr);
    EXPECT_EQ(font->m_FontTextureRebuildCallback, callback);
    b->TrackEngineFont(nullptr);
    EXPECT_EQ(font->m_FontTextureRebuildCallback, nullptr);
    EXPECT_EQ(UILabel::engineFontUsers->count, 0);
}

TEST_F(LabelTest, FontChainsSizesAndSymbols)
{
    UIFont* other = MakeFont("OtherFont");
    // A font cannot replace itself; the request leaves it with no replacement.
    other->set_replacement(other);
    EXPECT_EQ(other->get_replacement(), nullptr);
    // Two fonts naming each other would give code that follows the links no end. The newer link is
    // kept and the older one cleared, so afterwards only other points at m_Font.
    m_Font->set_replacement(other);
    other->set_replacement(m_Font); // clears the link back first
    EXPECT_EQ(m_Font->get_replacement(), nullptr);
    EXPECT_EQ(other->get_replacement(), m_Font);
    EXPECT_TRUE(UIFont::AreRelated(other, m_Font));
    EXPECT_TRUE(other->ChainContains(m_Font));
    EXPECT_EQ(m_Font->get_defaultSize(), 16);
    EXPECT_EQ(m_Font->get_uvRect().m_Width, 1.0f);

    UIFont* symbols = MakeFont("SymbolFont");
    // The order of these two calls matters below: ":)" is a prefix of ":))" and is tried first
    // because it was added first.
    symbols->AddSymbol(tressel::NewString(":)"), tressel::NewString("smile"));
    symbols->AddSymbol(tressel::NewString(":))"), tressel::NewString("grin"));
    EXPECT_TRUE(symbols->get_hasSymbols());
    EXPECT_TRUE(symbols->UsesAtlasSprite(tressel::NewString("grin")));
    EXPECT_FALSE(symbols->UsesAtlasSprite(tressel::NewString("")));
    // Without an atlas no symbol is valid, so nothing matches.
    EXPECT_EQ(symbols->MatchSymbolAt(u"a:))", 1, 4), nullptr);
    XUI::UIAtlas* atlas = WidgetTests::MakeObject("SymbolAtlas")->AddComponent<XUI::UIAtlas>();
    MovraEngine::Material* material = MovraEngine::Material::New(m_Shader);
    material->set_mainTexture(m_Texture);
    atlas->set_spriteMaterial(material);
    tressel::List<XUI::UISpriteEntry*>* list = tressel::NewList<XUI::UISpriteEntry*>();
    // The sprites carry the names the symbols were added with, and it is by these names that a
    // symbol finds its picture in the atlas.
    for (const char* name : {"smile", "grin"})
    {
        XUI::UISpriteEntry* e = XUI::UISpriteEntry::New();
        e->name = tressel::NewString(name);
        e->SetRect(0, 0, 12, 12);
        tressel::ListAdd(list, e);
    }
    atlas->set_spriteList(list);
    // The failed match above must not stick: the same symbols, already found invalid once, have to
    // become valid now that there is an atlas.
    symbols->atlas = atlas;
    // The first in list order wins, not the longest; one longer than the rest is skipped.
    XUI::TextSymbol* matched = symbols->MatchSymbolAt(u"a:))", 1, 4);
    ASSERT_NE(matched, nullptr);
    EXPECT_EQ(LabelText(matched->spriteName), "smile");
    // The advance is the 12 of the sprite's rectangle, not the 10 of the font's glyphs.
    EXPECT_EQ(matched->get_advance(), 12);
    // From index 1 only one character is left, which is shorter than either symbol.
    EXPECT_EQ(symbols->MatchSymbolAt(u"a:", 1, 2), nullptr);
}

TEST_F(LabelTest, LocalisedLabelFollowsTheLanguage)
{
    XUI::Localization::Reset();
    // The source answers for the table's path alone and returns false for any other. In the table
    // the first row names the languages, and each later row starts with its key.
    XUI::Localization::SetAssetSource(
        [](const std::string& path, std::vector<uint8_t>& bytes, std::string& name)
        {
            if (path != XUI::Localization::kTablePath)
                return false;
            const std::string table = "KEY,English,Deutsch\nTitle,Hello,Hallo\n";
            bytes.assign(table.begin(), table.end());
            name = path;
            return true;
        });
    XUI::Localization::set_language("English");
    // The label's text doubles as the key. The component has none of its own when it starts, so it
    // takes over "Title" and then puts the translation into the label.
    UILabel* label = MakeLabel("Localised", "Title", 100, 20);
    auto* localize = label->get_gameObject()->AddComponent<XUI::UILocalize>();
    localize->Start();
    EXPECT_EQ(LabelText(localize->localizationKey), "Title");
    // The key is stored under its own name; the name it had before stays on record.
    const tressel::Field* stored = tressel::FieldByName(tressel::ClassOf<XUI::UILocalize>(), "localizationKey");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(tressel::FieldFormerNames(stored), std::vector<std::string>{"key"});
    // The lookup by name goes by the current name only; the former one is found through the
    // field's record and not here.
    EXPECT_EQ(tressel::FieldByName(tressel::ClassOf<XUI::UILocalize>(), "key"), nullptr);
    EXPECT_EQ(LabelText(label->get_text()), "Hello");
    XUI::Localization::set_language("Deutsch");
    // The label now reads "Hello", which is no key. The new translation works because the key was
    // kept in localizationKey when the component started.
    localize->OnLocalize();
    EXPECT_EQ(LabelText(label->get_text()), "Hallo");
    // An empty value leaves the widget as it is.
    localize->set_value(tressel::NewString(""));
    localize->set_value(nullptr);
    EXPECT_EQ(LabelText(label->get_text()), "Hallo");
    // The source and the loaded table are static. Both are cleared so that later tests do not find
    // these languages.
    XUI::Localization::SetAssetSource(nullptr);
    XUI::Localization::Reset();
}

TEST_F(LabelTest, TextAndItsOutlineOnMesa)
{
    std::string error;
    // An assertion and not an expectation: without a drawing context nothing below could run, and
    // the helper's message tells why.
    ASSERT_TRUE(WidgetTests::StartDrawing(error)) << error;
    WidgetTests::MakeCamera();
    UILabel* label = MakeLabel("Drawn", "I", 20, 16);
    label->set_color(Color(1, 0, 0, 1));
    label->set_effectStyle(UILabel::Outline);
    label->set_effectColor(Color(0, 1, 0, 1));
    // Frame has the panel build the geometry, RenderFrame draws it and ReadFrame fetches the
    // pixels. In another order the image would be missing the label.
    Frame();
    WidgetTests::RenderFrame();
    const std::vector<uint8_t> frame = WidgetTests::ReadFrame();
    // The glyph covers columns 28..35 and rows 26..37; the outline one more pixel around.
    const struct
    {
        int x, y, r, g;
    } pixels[] = {{32, 32, 255, 0}, {29, 28, 255, 0}, {27, 32, 0, 255}, {36, 32, 0, 255}, {20, 32, 0, 0}, {38, 32, 0, 0}};
    for (const auto& p : pixels)
    {
        const std::vector<int> rgba = WidgetTests::PixelAt(frame, p.x, p.y);
        // The tolerance of 8 allows for small differences in blending and conversion, while red,
        // green and black remain far apart.
        EXPECT_NEAR(rgba[0], p.r, 8) << p.x << "," << p.y;
        EXPECT_NEAR(rgba[1], p.g, 8) << p.x << "," << p.y;
    }
}

TEST_F(LabelTest, LuaScriptsReachLabelAndFontMembers)
{
    UILabel* label = MakeLabel("LuaLabel", "ab cd", 100, 20);
    label->set_pivot(XUI::UIWidget::Pivot::TopLeft);
    // The label sits away from the origin, so local and world queries cannot be mixed up
    // unnoticed: local (31, -8) is world (231, 92), and world x 221 is local 21, the space.
    label->get_transform()->set_position(Vector3(200.0f, 100.0f, 0.0f));
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    // The wrapped classes have to be registered before objects are pushed under their names.
    Game::LuaVmHolder::Get()->RegisterWrapClasses();
    lua_State* L = Game::LuaVmHolder::Get()->L;
    Game::LuaMarshal::PushManaged(L, label, "UILabel");
    lua_setglobal(L, "label");
    UILabel* linked = MakeLabel("LuaLink", "see [url=home]here[/url] now", 400, 20);
    linked->set_pivot(XUI::UIWidget::Pivot::TopLeft);
    // World (-49, 42) is local (51, -8). Markup takes no width, so "see " covers 0 to 40 and
    // "here" 40 to 80: the point hits the link. World x -89 is local 11, inside "see".
    linked->get_transform()->set_position(Vector3(-100.0f, 50.0f, 0.0f));
    Game::LuaMarshal::PushManaged(L, linked, "UILabel");
    lua_setglobal(L, "linked");
    Game::LuaMarshal::PushManaged(L, m_Font, "UIFont");
    lua_setglobal(L, "font");
    // Each push is a new userdata: the script tells fonts apart by their names.
    UIFont* other = MakeFont("LuaOtherFont");
    MovraEngine::Material* override = MovraEngine::Material::New(m_Shader);
    Game::LuaMarshal::PushManaged(L, other, "UIFont");
    lua_setglobal(L, "otherFont");
    Game::LuaMarshal::PushManaged(L, override, "Material");
    lua_setglobal(L, "override");
    // Failed checks are gathered in a list and returned as one string, so a single run names them
    // all and an empty string means success. In "[FF0000]x[-] y" indices count markup: x is 8, the
    // space 12 and y 13. Widths do not, so three visible characters print 30 wide. The last three
    // materials are stored in globals so that the C++ side can compare them as objects.
    const char* chunk = R"(
        local failures = {}
        local function check(ok, what) if not ok then failures[#failures + 1] = what end end
        check(label:get_text() == "ab cd", "text")
        check(label:GetCharacterAtPosition(Vector2(31, -8)) == 3, "character at a local position")
        check(label:GetCharacterAtWorldPosition(Vector3(231, 92, 0)) == 3, "character at a world position")
        check(label:WordAtPosition(Vector2(31, -8)) == "cd", "word at a local position")
        check(label:WordAtWorldPosition(Vector3(231, 92, 0)) == "cd", "word at a world position")
        check(label:WordAtWorldPosition(Vector3(221, 92, 0)) == nil, "the space at a world position")
        check(linked:LinkAtPosition(Vector2(51, -8)) == "home", "link at a local position")
        check(linked:LinkAtWorldPosition(Vector3(-49, 42, 0)) == "home", "link at a world position")
        check(linked:LinkAtWorldPosition(Vector3(-89, 42, 0)) == nil, "no link before the marker")
        label:set_text("[FF0000]x[-] y")
        check(label:get_processedText() == "[FF0000]x[-] y", "processed text")
        label:set_fontSize(300)
        check(label:get_fontSize() == 256, "font size clamped")
        label:set_fontSize(16)
        label:set_overflowMethod(2)
        check(label:get_printedSize().x == 30, "printed size")
        label:set_effectStyle(2)
        label:set_effectDistance(Vector2(2, 3))
        check(label:get_effectDistance().y == 3, "effect distance")
        label:set_textColor(label:get_gradientBottom())
        check(label:get_textColor().g == label:get_gradientBottom().g and label:get_textColor().r < 1, "text colour")
        check(not pcall(label.set_textColor, label, {r = 1, g = 0.5, b = 0, a = 1}), "a table is no colour")
        check(label:WordAtCharacter(13) == "y" and label:WordAtCharacter(12) == nil, "word")
        check(label:get_bitmapFont():get_defaultSize() == 16, "font through the label")
        check(font:get_isUsable() and not font:get_usesEngineFont(), "font kind")
        local uv = font:get_uvRect()
        check(uv.x == 0 and uv.y == 0 and uv.width == 1 and uv.height == 1, "uv rectangle")
        -- Without an atlas sprite the rectangle is stored, and the getter answers the whole texture.
        font:set_uvRect(Rect(0, 0, 0.5, 0.25))
        check(font:get_uvRect().width == 1, "uv rectangle without an atlas sprite")
        local width, height = font:get_textureWidth(), font:get_textureHeight()
        font:set_textureWidth(width * 2)
        font:set_textureHeight(height * 2)
        check(font:get_textureWidth() == width * 2 and font:get_textureHeight() == height * 2, "texture size")
        font:set_textureWidth(width)
        font:set_textureHeight(height)
        local glyphs = font:get_glyphTable()
        check(glyphs ~= nil, "glyph table")
        font:set_glyphTable(glyphs)
        check(font:MatchSymbolAt("a:-", 1, 3) == nil, "no symbols: no match")
        check(font:MatchSymbolAt(nil, 0, 0) == nil, "a nil text: no match")
        XUIText.set_bitmapFont(font)
        check(XUIText.get_bitmapFont():get_defaultSize() == 16, "the text engine's bitmap font")
        XUIText.set_bitmapFont(nil)
        check(XUIText.get_bitmapFont() == nil, "no bitmap font")
        check(XUIText.StripSymbols(label:get_text()) == "x y", "markup removed")
        label:ShowProgressPercent()
        label:ShowPopupSelection()
        check(label:get_text() == "[FF0000]x[-] y", "no bar or popup reporting: the text stays")
        local function named(object, name) return object ~= nil and object:get_name() == name end
        check(named(label:get_anyFont(), "LabelFont"), "any font: the bitmap font")
        label:set_anyFont(otherFont)
        check(named(label:get_bitmapFont(), "LuaOtherFont") and named(label:get_anyFont(), "LuaOtherFont"),
              "any font set")
        fontMaterial = label:get_material()
        label:set_material(override)
        overridden = label:get_material()
        label:set_material(nil)
        cleared = label:get_material()
        return table.concat(failures, ", ")
    )";
    // On failure the error message is on top of the stack where the function would be, which is
    // why -1 is printed here and after the call as well.
    ASSERT_EQ(luaL_loadstring(L, chunk), 0) << lua_tostring(L, -1);
    ASSERT_TRUE(Game::LuaVmHolder::Get()->PCall(0, 1)) << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), "");
    lua_settop(L, 0);
    // The materials the script read: the new font's, the override, the font's again.
    auto scriptObject = [&](const char* global)
    {
        lua_getglobal(L, global);
        tressel::Object* object = nullptr;
        Game::LuaMarshal::TryGetObject(lua_touserdata(L, -1), object);
        lua_pop(L, 1);
        return object;
    };
    // The getter answered the whole texture, so only the field itself shows that the script's
    // rectangle was stored.
    EXPECT_FLOAT_EQ(m_Font->uvRect.m_Width, 0.5f);
    EXPECT_FLOAT_EQ(m_Font->uvRect.m_Height, 0.25f);
    EXPECT_EQ(scriptObject("fontMaterial"), other->get_material());
    EXPECT_EQ(scriptObject("overridden"), override);
    EXPECT_EQ(scriptObject("cleared"), other->get_material());
    EXPECT_EQ(label->get_bitmapFont(), other);
    // The state L ends here, so every read through scriptObject has to come before this line.
    Game::LuaVmHolder::Reset();
    // The font and material properties are in the label's own member list, as its other
    // properties are.
    std::set<std::string> listed;
    // The class bindings are read from the registry and not from the virtual machine, so they are
    // still there after the reset.
    for (const Game::LuaClassBinding& binding : Game::LuaWrapRegistry::Classes())
        if (binding.luaName == "UILabel")
            for (const Game::LuaMemberEntry& member : binding.members)
                listed.insert(member.name);
    for (const char* name : {"get_anyFont", "set_anyFont", "get_material", "set_material"})
        EXPECT_EQ(listed.count(name), 1u) << name;
}

TEST_F(LabelTest, AScaleBasedLabelBecomesASizedOne)
{
    // MakeLabel is not used because it goes through the setters and calls Start. Here the fields
    // are written directly, as stored data would fill them, and the conversion happens in Start.
    UILabel* label = WidgetTests::MakeObject("Legacy", m_Panel->get_gameObject())->AddComponent<UILabel>();
    label->set_bitmapFont(m_Font);
    label->text = tressel::NewString("abc");
    label->width = 100;
    label->height = 100;
    label->get_transform()->set_localScale(Vector3(20.0f, 20.0f, 1.0f));
    label->oldShrinkToFit = true;
    label->Start();
    m_Rects.push_back(label);
    // Start turns the old form into the new one: the scale of 20 becomes 1, the old shrink flag is
    // used up, and the box follows the text. Three characters of 10 give 30, not the stored width
    // of 100.
    EXPECT_EQ(label->get_overflowMethod(), UILabel::GrowBoth);
    EXPECT_FALSE(label->oldShrinkToFit);
    EXPECT_EQ(label->get_transform()->get_localScale().x, 1.0f);
    EXPECT_EQ(label->get_width(), 30);
    // The legacy accessors still work on a converted label, and the legacy font is the same object
    // as the bitmap font.
    label->set_legacyShrinkToFit(true);
    EXPECT_TRUE(label->get_legacyShrinkToFit());
    EXPECT_EQ(label->get_legacyFont(), m_Font);
}

namespace
{
// Makes a handler for a label method without parameters. The method is found by name at run time,
// so renaming it on the label is not caught by the compiler here.
XUI::EventDelegate::Handler* LabelCallback(UILabel* label, const char* method)
{
    return XUI::EventDelegate::MakeHandler(label, tressel::FindMethod(tressel::ClassOf<UILabel>(), method, 0).method);
}
} // namespace

TEST_F(LabelTest, ChangeCallbacksShowTheReportingBarOrPopup)
{
    UILabel* value = MakeLabel("BarValue", "-", 100, 20);
    UILabel* percent = MakeLabel("BarPercent", "-", 100, 20);
    auto* bar = WidgetTests::MakeObject("Bar")->AddComponent<XUI::UIProgressBar>();
    // Both labels listen to one bar. The handlers take no argument and learn the value from
    // UIProgressBar::current, which is set only while the bar reports.
    XUI::EventDelegate::Add(bar->onChange, LabelCallback(value, "ShowProgressValue"));
    XUI::EventDelegate::Add(bar->onChange, LabelCallback(percent, "ShowProgressPercent"));
    const struct
    {
        float set;
        const char* value;
        const char* percent;
    } steps[] = {
        {0.6f, "0.60", "60%"},
        {0.125f, "0.12", "12%"}, // exact halves round to the even neighbour in both forms
        {0.135f, "0.14", "14%"}, // 13.5 rounds to the even 14
        {1.0f, "1.00", "100%"},
        {0.0f, "0.00", "0%"},
    };
    for (const auto& step : steps)
    {
        bar->set_value(step.set);
        EXPECT_EQ(LabelText(value->get_text()), step.value) << step.set;
        EXPECT_EQ(LabelText(percent->get_text()), step.percent) << step.set;
    }
    // Once the report is over there is no current bar, so a handler called later cannot pick up a
    // stale one.
    EXPECT_EQ(XUI::UIProgressBar::current, nullptr);
    // Called outside a bar's report: nothing to show, the text stays.
    value->ShowProgressValue();
    // The texts checked below are those of the last step, 0.0, which shows that none of the three
    // calls wrote anything.
    percent->ShowProgressPercent();
    value->ShowPopupSelection();
    EXPECT_EQ(LabelText(value->get_text()), "0.00");
    EXPECT_EQ(LabelText(percent->get_text()), "0%");

    // A popup's old text label is subscribed at its start and follows each selection, through
    // the table when the popup localises its items.
    XUI::Localization::Reset();
    // Under Deutsch both items have a translation that differs from the key, so the label shows
    // whether the table was used.
    XUI::Localization::SetAssetSource(
        [](const std::string& path, std::vector<uint8_t>& bytes, std::string& name)
        {
            if (path != XUI::Localization::kTablePath)
                return false;
            const std::string table = "KEY,English,Deutsch\nRed,Red,Rot\nBlue,Blue,Blau\n";
            bytes.assign(table.begin(), table.end());
            name = path;
            return true;
        });
    XUI::Localization::set_language("Deutsch");
    UILabel* selection = MakeLabel("Selection", "-", 100, 20);
    auto* popup = WidgetTests::MakeObject("Popup")->AddComponent<XUI::UIPopupList>();
    // The old reference has to be set before Start, which turns it into a subscription.
    popup->legacyTextLabel = selection;
    popup->Start();
    EXPECT_EQ(popup->legacyTextLabel, nullptr) << "the reference is cleared once subscribed";
    // The popup does not localise yet, so "Red" is shown as it is although the table has "Rot" for
    // it. After the switch, "Blue" comes out as "Blau".
    popup->set_value(tressel::NewString("Red"));
    EXPECT_EQ(LabelText(selection->get_text()), "Red");
    popup->isLocalized = true;
    popup->set_value(tressel::NewString("Blue"));
    EXPECT_EQ(LabelText(selection->get_text()), "Blau");
    EXPECT_EQ(XUI::UIPopupList::current, nullptr);
    // As in the test above, the static source and table are cleared for the tests that follow.
    XUI::Localization::SetAssetSource(nullptr);
    XUI::Localization::Reset();
}

TEST_F(LabelTest, GrowingLabelsCountAsAnchoredAlongTheSidesTheyGrow)
{
    UILabel* label = MakeLabel("Anchoring", "abc", 40, 20);
    const struct
    {
        int overflow;
        bool horizontally;
        bool vertically;
    } cases[] = {
        {UILabel::ShrinkContent, false, false},
        {UILabel::ClampContent, false, false},
        {UILabel::GrowBoth, true, true},
        {UILabel::GrowHeight, false, true},
    };
    // One label goes through all four methods, so each answer must come from the current method
    // and not from an earlier one. GrowHeight keeps its width and therefore counts only
    // vertically.
    for (const auto& c : cases)
    {
        label->set_overflowMethod(c.overflow);
        EXPECT_EQ(label->get_isAnchoredHorizontally(), c.horizontally) << c.overflow;
        EXPECT_EQ(label->get_isAnchoredVertically(), c.vertically) << c.overflow;
    }
    // A real anchor counts whatever the overflow method.
    UILabel* target = MakeLabel("AnchorTarget", "x", 40, 20);
    label->set_overflowMethod(UILabel::ClampContent);
    // ClampContent alone gives false both ways, so the true below comes from the target. A left
    // anchor ties the horizontal side only.
    label->leftAnchor->target = target->get_transformCached();
    EXPECT_TRUE(label->get_isAnchoredHorizontally());
    EXPECT_FALSE(label->get_isAnchoredVertically());
    label->leftAnchor->target = nullptr;
    // A plain widget keeps the base test.
    auto* plain = WidgetTests::MakeObject("Plain", m_Panel->get_gameObject())->AddComponent<XUI::UIWidget>();
    EXPECT_FALSE(plain->get_isAnchoredHorizontally());
    EXPECT_FALSE(plain->get_isAnchoredVertically());
}

TEST_F(LabelTest, LocalSizeProcessesAPendingTextFirst)
{
    // 5 characters of 10 at size 16 grow the box to 50 x 16; the size read right after a text
    // change is already the grown one.
    UILabel* label = MakeLabel("Sized", "ab", 10, 10, UILabel::GrowBoth);
    // Writing the field skips the setter, and the flag is then raised by hand. This leaves the
    // label with a new text and the box of the old one.
    label->text = tressel::NewString("abcde");
    label->SetMustProcess(true);
    const Vector2 size = label->get_localSize();
    EXPECT_FLOAT_EQ(size.x, 50.0f);
    EXPECT_FLOAT_EQ(size.y, 16.0f);
    // Reading the size did the pending work and lowered the flag, so the next read has nothing to
    // process.
    EXPECT_FALSE(label->mustProcess);
}

TEST_F(LabelTest, InstantiatedFontKeepsItsGlyphTable)
{
    // Instantiate copies script fields through this transfer, so it must be installed before the
    // clone is made.
    InstallScriptFieldTransfer();
    // 65 is "A". Its advance is changed from 10 to 23, so the clone must have copied the table as
    // it is now and not built a fresh one.
    m_Font->get_glyphTable()->GetGlyph(65, false)->advance = 23;
    auto* clone = static_cast<MovraEngine::GameObject*>(MovraEngine::Object::Instantiate(m_Font->get_gameObject()));
    ASSERT_NE(clone, nullptr);
    UIFont* copy = clone->GetComponent<UIFont>();
    ASSERT_NE(copy, nullptr);
    XUI::GlyphTable* table = copy->get_glyphTable();
    ASSERT_NE(table, nullptr);
    // The table is copied in depth: the clone has its own with equal contents. The material is an
    // asset reference and stays shared.
    EXPECT_NE(table, m_Font->get_glyphTable());
    EXPECT_EQ(copy->material, m_Font->material);
    EXPECT_EQ(copy->engineFontSize, m_Font->engineFontSize);
    EXPECT_EQ(table->lineSize, 16);
    EXPECT_EQ(table->textureWidth, 64);
    EXPECT_EQ(table->get_glyphCount(), 95);
    XUI::GlyphEntry* a = table->GetGlyph(65, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->advance, 23);
    EXPECT_EQ(a->width, 8);
}

// An empty label prints nothing, with or without an effect around it, from the start or once
// its text is cleared; its printed size is zero.
TEST_F(LabelTest, AnEmptyLabelDrawsNothingOnMesa)
{
    std::string error;
    ASSERT_TRUE(WidgetTests::StartDrawing(error)) << error;
    WidgetTests::MakeCamera();
    const struct
    {
        const char* name;
        int32_t effect;
        const char* before; // the text of a first frame, cleared for the second; none: empty from the start
    } cases[] = {
        {"outlined", UILabel::Outline, nullptr},
        {"shadowed", UILabel::Shadow, nullptr},
        {"plain", UILabel::NoEffect, nullptr},
        {"outline cleared", UILabel::Outline, "I"},
    };
    // All cases use the same panel and the same screen area, so each one has to remove its label
    // before the next begins.
    for (const auto& c : cases)
    {
        UILabel* label = MakeLabel(c.name, c.before != nullptr ? c.before : "", 20, 16);
        label->set_color(Color(1, 1, 1, 1));
        label->set_effectStyle(c.effect);
        label->set_effectColor(Color(0, 1, 0, 1));
        Frame();
        if (c.before != nullptr)
        {
            WidgetTests::RenderFrame();
            // Shows that the text really was on screen before it is cleared; otherwise the black
            // frame below would prove nothing. The label is white, so its red channel reads 255.
            EXPECT_EQ(WidgetTests::PixelAt(WidgetTests::ReadFrame(), 32, 32)[0], 255) << c.name << ": the text before";
            label->set_text(tressel::NewString(""));
            // The second frame lets the panel replace the geometry of the first, which it has
            // already drawn.
            Frame();
        }
        WidgetTests::RenderFrame();
        const std::vector<uint8_t> frame = WidgetTests::ReadFrame();
        int lit = 0;
        for (int y = 0; y < WidgetTests::kFrameSize; ++y)
            for (int x = 0; x < WidgetTests::kFrameSize; ++x)
            {
                const std::vector<int> rgba = WidgetTests::PixelAt(frame, x, y);
                // The three channels are added because an outline left behind would be pure green,
                // which a test of one other channel would miss.
                lit += rgba[0] + rgba[1] + rgba[2] > 0 ? 1 : 0;
            }
        EXPECT_EQ(lit, 0) << c.name;
        // The fill is checked as well as the pixels: vertices that happen to draw nothing visible
        // would still be counted here.
        EXPECT_EQ(Fill(label).v->count, 0) << c.name;
        EXPECT_EQ(label->get_printedSize().x, 0.0f) << c.name;
        EXPECT_EQ(LabelText(label->get_processedText()), "") << c.name;
        MovraEngine::Object::DestroyImmediate(label->get_gameObject());
        // The label just destroyed is the last one pushed, so dropping the last entry removes
        // exactly that one and leaves the panel in the list.
        m_Rects.pop_back();
    }
}
