// Rows of atlas sprites on a hand-set real-time clock: the tag styles and their sprite
// names, sizes and centring (missing sprites keep their size and take no part), scale-in,
// hold, rise and fade, pooling with more or fewer sprites, and stacking of rows.
#include <string>
#include <vector>

#include "game/ui-glue/hud/SpriteNumberText.h"
#include "game/ui-widgets/sprites/UIAtlas.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-glue/hud/HudTestSupport.h"

namespace
{
using XUI::SpriteNumberEntry;
using XUI::SpriteNumberText;
using XUI::UISprite;

// Builds an atlas of named sprites and a SpriteNumberText that draws from it. The sprites overlap
// at the atlas origin because the tests look at names and sizes, not at pixels.
class SpriteNumberTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        m_Atlas = WidgetTests::MakeObject("DigitAtlas")->AddComponent<XUI::UIAtlas>();
        MovraEngine::Material* material = MovraEngine::Material::New(m_Shader);
        material->set_mainTexture(m_Texture);
        m_Atlas->set_spriteMaterial(material);
        auto* list = tressel::NewList<XUI::UISpriteEntry*>();
        // Widths differ between neighbouring sprites, so a wrong pick shows in the layout. There
        // is no "hp+3" among them, which the centring test uses as its missing sprite.
        const struct
        {
            const char* name;
            int w, h;
        } sprites[] = {{"heal", 20, 16}, {"hp+1", 10, 16}, {"hp+2", 12, 16}, {"crit", 9, 9},   {"crit:7", 9, 9},
                       {"hit", 8, 8},    {"red_4", 6, 8},  {"exp", 8, 8},    {"blue_5", 6, 8}, {"gold_1", 7, 11},
                       {"gold_2", 7, 11}, {"gold_3", 7, 11}, {"miss", 30, 10}, {"white_!", 3, 10}};
        for (const auto& s : sprites)
        {
            XUI::UISpriteEntry* e = XUI::UISpriteEntry::New();
            e->name = tressel::NewString(s.name);
            e->SetRect(0, 0, s.w, s.h);
            tressel::ListAdd(list, e);
        }
        m_Atlas->set_spriteList(list);
        m_Row = WidgetTests::MakeObject("Numbers", m_Panel->get_gameObject())->AddComponent<SpriteNumberText>();
        m_Row->atlas = m_Atlas;
    }
    void Step(float time)
    {
        SetClock(time, 0.0f);
        m_Row->Update();
    }
    SpriteNumberEntry* Entry(int32_t i) { return m_Row->activeEntries->items->Items()[i]; }
    static UISprite* SpriteOf(SpriteNumberEntry* e, int32_t i) { return e->sprites->items->Items()[i]; }
    // Reads the names from the widgets in row order, the lead sprite first if the tag has one.
    static std::vector<std::string> Names(SpriteNumberEntry* e)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < e->sprites->count; ++i)
            names.push_back(Utf8(SpriteOf(e, i)->get_atlasSpriteName()));
        return names;
    }
    static MovraEngine::Vector3 Local(UISprite* s) { return s->get_transformCached()->get_localPosition(); }
    XUI::UIAtlas* m_Atlas = nullptr;
    SpriteNumberText* m_Row = nullptr;
};
} // namespace

// A tag sets two things: an optional lead sprite and the prefix put before each following
// character. "dmg4" gives the lead "hit" and then "red_" + "4", while "gold::123" has no lead and
// gives three "gold_" sprites.
TEST_F(SpriteNumberTest, TagsPickTheLeadAndTheNamesOfTheCharacters)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> names; // empty with warning: untagged
    };
    const Case cases[] = {
        {"hp+12", {"heal", "hp+1", "hp+2"}},
        {"crit:7", {"crit", "crit:7"}},
        {"dmg4", {"hit", "red_4"}},
        {"exp5", {"exp", "blue_5"}},
        {"gold::123", {"gold_1", "gold_2", "gold_3"}},
        {"miss!", {"miss", "white_!"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Clear returns the row to the pool, so each case reuses it and finds exactly one active
        // entry.
        m_Row->Clear();
        m_Row->Add(tressel::NewString(c.text), 0.5f);
        ASSERT_EQ(m_Row->activeEntries->count, 1);
        EXPECT_EQ(Names(Entry(0)), c.names);
    }
    // After this Clear the one row made so far lies in the pool. An untagged text, a null text and
    // a missing atlas must all be turned away before a row is taken, so it is still there at the
    // end.
    m_Row->Clear();
    WidgetTests::ClearConsole();
    m_Row->Add(tressel::NewString("12"), 0.5f);
    // The warning is its fixed text alone.
    EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kSpriteNumberUnknownTag), 1);
    EXPECT_EQ(WidgetTests::ConsoleCount(std::string(XUI::kSpriteNumberUnknownTag) + "12"), 0);
    m_Row->Add(nullptr, 0.5f);
    m_Row->atlas = nullptr;
    m_Row->Add(tressel::NewString("hp+1"), 0.5f);
    EXPECT_FALSE(m_Row->get_isVisible());
    EXPECT_EQ(m_Row->pooledEntries->count, 1) << "nothing was taken from the pool";
}

// The known widths 20 + 10 + 12 = 42 put the left edge at -21. The centres are then -21 + 10 =
// -11, -1 + 5 = 4 and 9 + 6 = 15. The missing sprite follows at the right edge with its width of
// 100, so its centre is 21 + 50 = 71.
TEST_F(SpriteNumberTest, RowsTakeAtlasSizesAndAreCentred)
{
    m_Row->Add(tressel::NewString("hp+123"), 0.5f);
    SpriteNumberEntry* e = Entry(0);
    // heal 20, hp+1 10, hp+2 12; hp+3 is missing: it keeps the new widget's 100 and is not
    // counted, so the row is centred on 42.
    std::vector<int> widths, xs;
    for (int32_t i = 0; i < e->sprites->count; ++i)
    {
        widths.push_back(SpriteOf(e, i)->get_width());
        xs.push_back(static_cast<int>(Local(SpriteOf(e, i)).x));
    }
    EXPECT_EQ(widths, (std::vector<int>{20, 10, 12, 100}));
    EXPECT_EQ(xs, (std::vector<int>{-11, 4, 15, 71}));

    m_Row->Clear();
    // The factor scales the atlas size of rows added afterwards. Both 7 x 0.5 = 3.5 and 11 x 0.5 =
    // 5.5 lose their fraction.
    m_Row->sizeFactor = 0.5f;
    m_Row->Add(tressel::NewString("gold::1"), 0.5f);
    EXPECT_EQ(SpriteOf(Entry(0), 0)->get_width(), 3) << "7 x 0.5 truncated";
    EXPECT_EQ(SpriteOf(Entry(0), 0)->get_height(), 5);
}

// The timing matches the floating labels: 0.25 s of growth, a stay of 0.5 s and a rise of 3 s. The
// height is 40 here, so one second into the rise it is 0.2593 x 40 = 10.37. The first sprite
// stands for the whole row.
TEST_F(SpriteNumberTest, ARowScalesInHoldsRisesFadesAndIsPooled)
{
    m_Row->Add(tressel::NewString("gold::12"), 0.5f);
    UISprite* first = SpriteOf(Entry(0), 0);
    struct Row
    {
        float at, scale, alpha, y;
    };
    for (const Row& r : {Row{100.0f, 0.001f, 1.0f, 0.0f}, Row{100.25f, 1.0f, 1.0f, 0.0f}, Row{100.5f, 1.0f, 1.0f, 0.0f},
                         Row{101.5f, 1.0f, 1.0f, 10.37037f}, Row{103.5f, 1.0f, 0.0f, 40.0f}})
    {
        SCOPED_TRACE(r.at);
        Step(r.at);
        EXPECT_NEAR(first->get_transformCached()->get_localScale().x, r.scale, 1e-4f);
        EXPECT_NEAR(first->get_alpha(), r.alpha, 1e-4f);
        EXPECT_NEAR(Local(first).y, r.y, 1e-3f);
    }
    Step(103.55f);
    EXPECT_FALSE(m_Row->get_isVisible());
    EXPECT_FALSE(first->get_gameObject()->get_activeSelf());
}

TEST_F(SpriteNumberTest, PooledRowsKeepWhatTheyNeedAndGrowWhenAsked)
{
    // Five sprites, so that the reuse with two has three to drop and the later growth to four has
    // to find two more.
    m_Row->Add(tressel::NewString("gold::12312"), 0.0f);
    // The pointers sit in ordinary heap memory, so the traceable allocator is needed for the
    // collector to see them.
    std::vector<UISprite*, traceable_allocator<UISprite*>> made;
    for (int32_t i = 0; i < 5; ++i)
        made.push_back(SpriteOf(Entry(0), i));
    m_Row->Clear();
    m_Row->Add(tressel::NewString("gold::21"), 0.0f);
    ASSERT_EQ(Entry(0)->sprites->count, 2);
    EXPECT_EQ(SpriteOf(Entry(0), 0), made[0]);
    EXPECT_EQ(SpriteOf(Entry(0), 1), made[1]);
    EXPECT_TRUE(made[1]->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(made[2]->get_gameObject()->get_activeSelf()) << "dropped sprites stay inactive children";
    EXPECT_EQ(Names(Entry(0)), (std::vector<std::string>{"gold_2", "gold_1"}));
    m_Row->Clear();
    m_Row->Add(tressel::NewString("gold::1111"), 0.0f);
    ASSERT_EQ(Entry(0)->sprites->count, 4);
    EXPECT_NE(SpriteOf(Entry(0), 2), made[2]) << "new sprites, not the dropped ones";

    m_Row->Clear();
    // A bare tag without a lead makes a row of no sprites. It is still an active entry and has to
    // run out by time alone: with no stay it ends 3 s after being added, before the step at 104.
    m_Row->Add(tressel::NewString("gold::"), 0.0f);
    ASSERT_EQ(m_Row->activeEntries->count, 1);
    EXPECT_EQ(Entry(0)->sprites->count, 0);
    Step(100.1f);
    Step(104.0f);
    EXPECT_FALSE(m_Row->get_isVisible()) << "an empty row goes like any other";
}

// A stay of 5 s keeps both rows from rising until 105.0 and 105.2. At 100.5 both have finished
// growing, the second at 100.45, so their heights come from stacking alone.
TEST_F(SpriteNumberTest, EarlierRowsStackAboveLaterOnes)
{
    m_Row->Add(tressel::NewString("gold::1"), 5.0f);
    SetClock(100.2f, 0.0f);
    m_Row->Add(tressel::NewString("gold::2"), 5.0f);
    Step(100.5f);
    // Both at full scale and holding: the row that moves last is placed first, the earlier
    // one a unit above it.
    EXPECT_EQ(Local(SpriteOf(Entry(1), 0)).y, 0.0f);
    EXPECT_EQ(Local(SpriteOf(Entry(0), 0)).y, 1.0f);

    // Update reads the factor on every step, so changing it moves rows that are already shown. The
    // distance between rows is the rounded factor, not the height of a sprite.
    m_Row->sizeFactor = 0.5f;
    Step(100.6f);
    EXPECT_EQ(Local(SpriteOf(Entry(0), 0)).y, 0.0f) << "0.5 rounds to the even 0";

    // A row that has risen higher than the stack below it keeps its own rise.
    m_Row->sizeFactor = 1.0f;
    // The earlier row is 1.0 s into its rise and stands at 10.37, the later one 0.8 s in at about
    // 7.02. Stacking asks for only one unit above the later row, which the earlier one already
    // exceeds.
    Step(106.0f);
    EXPECT_NEAR(Local(SpriteOf(Entry(0), 0)).y, Entry(0)->offset, 1e-4f);
    EXPECT_GT(Entry(0)->offset, Entry(1)->offset + 1.0f);

    // Called directly, so the component stays enabled: the sprites are switched off, and the next
    // Update switches them on again.
    m_Row->OnDisable();
    EXPECT_FALSE(SpriteOf(Entry(0), 0)->get_enabled());
    Step(106.1f);
    EXPECT_TRUE(SpriteOf(Entry(0), 0)->get_enabled());
}
