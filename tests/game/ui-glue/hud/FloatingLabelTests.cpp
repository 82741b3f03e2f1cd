// Floating labels on a hand-set real-time clock: merging numbers of one sign within a
// second, the texts of numbers, scale-in, hold, rise and fade with the default curves,
// pooling last in, first out, stacking, the font slots and labels destroyed from outside.
#include <string>
#include <vector>

#include "game/ui-glue/hud/FloatingLabelText.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-glue/hud/HudTestSupport.h"

namespace
{
using MovraEngine::Color;
using XUI::FloatingLabelEntry;
using XUI::FloatingLabelText;

// The box carries the class of its value, and that class decides how Add treats it: boxed ints and
// floats are numbers that get a sign and can merge, while doubles and bools are shown in their own
// text form.
tressel::Object* BoxedFloat(float v) { return tressel::Box(tressel::ClassOf<float>(), &v); }
tressel::Object* BoxedInt(int32_t v) { return tressel::Box(tressel::ClassOf<int32_t>(), &v); }
tressel::Object* BoxedDouble(double v) { return tressel::Box(tressel::ClassOf<double>(), &v); }
tressel::Object* BoxedBool(bool v) { return tressel::Box(tressel::ClassOf<bool>(), &v); }

// Hangs one FloatingLabelText under the panel of HudTest, with the clock standing at 100. Tests
// add values, move the clock and read the component's entries directly.
class FloatingLabelTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        m_Floating = WidgetTests::MakeObject("Floating", m_Panel->get_gameObject())->AddComponent<FloatingLabelText>();
        m_Floating->set_font(m_Font);
    }
    void Add(tressel::Object* value, float stay = 0.5f) { m_Floating->Add(value, Color(1, 0.8f, 0, 1), stay); }
    // The frame time passed is 0, so whatever moves in Update moves because of the absolute time.
    // A test can therefore jump straight to any moment and expect exact values there.
    void Step(float time)
    {
        SetClock(time, 0.0f);
        m_Floating->Update();
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        // The backing array of the list may be longer than the list, so the walk ends at count.
        for (int32_t i = 0; i < m_Floating->activeEntries->count; ++i)
            texts.push_back(Utf8(m_Floating->activeEntries->items->Items()[i]->label->get_text()));
        return texts;
    }
    FloatingLabelEntry* Entry(int32_t i) { return m_Floating->activeEntries->items->Items()[i]; }
    static float LocalY(XUI::UILabel* label) { return label->get_transformCached()->get_localPosition().y; }
    static float Scale(XUI::UILabel* label) { return label->get_transformCached()->get_localScale().x; }
    FloatingLabelText* m_Floating = nullptr;
};
} // namespace

// The window is measured from the birth of a label and a merge does not extend it. The label made
// at 100.0 takes the 7 at 100.4, but the 3 at 101.01 opens a new one, though only 0.61 s have
// passed since that merge.
TEST_F(FloatingLabelTest, NumbersOfOneSignWithinASecondMerge)
{
    Add(BoxedInt(5));
    SetClock(100.4f, 0.0f);
    Add(BoxedInt(7));
    EXPECT_EQ(Texts(), std::vector<std::string>{"+12"});
    Add(BoxedInt(-5));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"+12", "-5"}));
    // An int label takes in a float of the same sign: -5 and -2.0 give "-7". The "+12" label is
    // still young enough, but its sign keeps it out.
    Add(BoxedFloat(-2.0f));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"+12", "-7"}));
    Add(tressel::NewString("Miss"));
    Add(tressel::NewString("Miss"));
    EXPECT_EQ(Texts().size(), 4u) << "texts never merge";
    SetClock(101.01f, 0.0f);
    Add(BoxedInt(3));
    EXPECT_EQ(Texts().back(), "+3") << "more than a second after the first label: a new one";
    EXPECT_EQ(Texts().size(), 5u);
}

// Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Zero is tested before rounding,
// so 0.4 is shown as "+0" while an exact 0 shows nothing, just like a null value.
TEST_F(FloatingLabelTest, NumbersShowRoundedWithTheirSign)
{
    struct Case
    {
        tressel::Object* value;
        const char* text; // null: nothing shown
    };
    const Case cases[] = {
        {BoxedFloat(2.5f), "+2"}, {BoxedFloat(-2.5f), "-2"}, {BoxedFloat(0.4f), "+0"},  {BoxedFloat(3.5f), "+4"},
        {BoxedInt(100), "+100"},  {BoxedInt(0), nullptr},     {BoxedFloat(0.0f), nullptr}, {nullptr, nullptr},
        // Values of other kinds are texts: their own text forms, never merged as numbers.
        {BoxedDouble(2.5), "2.5"}, {BoxedBool(true), "True"},
    };
    float time = 100.0f;
    for (const Case& c : cases)
    {
        time += 2.0f; // apart, so nothing merges
        SetClock(time, 0.0f);
        // Update is not called in this test, so no label is retired and the count can only grow.
        // Each case is measured against the count just before it.
        const int32_t before = m_Floating->activeEntries->count;
        Add(c.value);
        if (c.text == nullptr)
            EXPECT_EQ(m_Floating->activeEntries->count, before);
        else
        {
            ASSERT_EQ(m_Floating->activeEntries->count, before + 1) << c.text;
            EXPECT_EQ(Texts().back(), c.text);
        }
    }
}

// The label grows for 0.25 s, holds until its stay of 0.5 s is over, then rises 400 units in 3 s.
// The rise is a smooth step: one second in, 3/9 - 2/27 = 0.2593, times 400 is 103.7037. The fade
// begins a second after the rise does and takes the remaining two, so alpha is 0.5 at 102.5.
TEST_F(FloatingLabelTest, ALabelScalesInHoldsThenRisesFadesAndReturnsToThePool)
{
    Add(BoxedInt(1), 0.5f);
    // The pointer stays good after the label has run out, because the label is switched off and
    // pooled, not destroyed.
    XUI::UILabel* label = Entry(0)->label;
    // Labels are named by the counter at the time they are made, starting from 0.
    EXPECT_EQ(Utf8(label->get_gameObject()->get_name()), "0");
    EXPECT_EQ(label->get_overflowMethod(), XUI::UILabel::GrowBoth);
    EXPECT_EQ(label->fontSize, 20);
    struct Row
    {
        float at, scale, alpha, y;
    };
    for (const Row& r : {Row{100.0f, 0.001f, 1.0f, 0.0f}, Row{100.125f, 0.5f, 1.0f, 0.0f}, Row{100.25f, 1.0f, 1.0f, 0.0f},
                         Row{100.5f, 1.0f, 1.0f, 0.0f}, Row{101.5f, 1.0f, 1.0f, 103.7037f}, Row{102.5f, 1.0f, 0.5f, 296.2963f},
                         Row{103.5f, 1.0f, 0.0f, 400.0f}})
    {
        Step(r.at);
        SCOPED_TRACE(r.at);
        EXPECT_NEAR(Scale(label), r.scale, 1e-4f);
        EXPECT_NEAR(label->get_alpha(), r.alpha, 1e-4f);
        EXPECT_NEAR(LocalY(label), r.y, 1e-3f);
        EXPECT_TRUE(m_Floating->get_isVisible());
    }
    // The end is inclusive: at 103.5 the label is fully faded but still counts as visible, and
    // only a later step retires it.
    Step(103.55f);
    EXPECT_FALSE(m_Floating->get_isVisible());
    EXPECT_FALSE(label->get_gameObject()->get_activeSelf());
    EXPECT_EQ(m_Floating->pooledEntries->count, 1);

    SetClock(104.0f, 0.0f);
    Add(tressel::NewString("again"));
    ASSERT_EQ(m_Floating->activeEntries->count, 1);
    EXPECT_EQ(Entry(0)->label, label) << "the pooled label is reused";
    EXPECT_TRUE(label->get_gameObject()->get_activeSelf());
    // The entry ended its first life at an offset of 400, so reuse has to reset it or the new text
    // would start high up.
    EXPECT_EQ(Entry(0)->offset, 0.0f);
    // The counter tells how many labels were made, not how many were shown, so reuse leaves it at
    // 1.
    EXPECT_EQ(m_Floating->counter, 1);
}

// With a stay of 0 the rise starts at once. The opposite signs keep the first two labels apart,
// and the third comes 1.5 s later, outside the merge window.
TEST_F(FloatingLabelTest, LabelsStackByTheirRiseAlone)
{
    Add(BoxedInt(1), 0.0f);
    Add(BoxedInt(-1), 0.0f);
    SetClock(101.5f, 0.0f);
    Add(BoxedInt(2), 0.0f);
    ASSERT_EQ(m_Floating->activeEntries->count, 3);
    Step(101.5f);
    // Entries sorted by movement start: the two earlier ones share their rise, the later
    // one has not risen yet, so the earlier ones sit at their own height.
    EXPECT_NEAR(LocalY(Entry(0)->label), LocalY(Entry(1)->label), 1e-4f);
    EXPECT_GT(LocalY(Entry(0)->label), 0.0f);
    EXPECT_EQ(LocalY(Entry(2)->label), 0.0f);
}

TEST_F(FloatingLabelTest, FontSlotsAndStyleOfNewLabels)
{
    EXPECT_EQ(m_Floating->get_font(), static_cast<MovraEngine::Object*>(m_Font));
    // A game object is neither a bitmap font nor a dynamic one. Such a value, like null, leaves
    // the slot as it was instead of emptying it.
    m_Floating->set_font(m_Floating->get_gameObject()); // neither kind: unchanged
    EXPECT_EQ(m_Floating->bitmapFont, m_Font);
    m_Floating->set_font(nullptr);
    EXPECT_EQ(m_Floating->bitmapFont, m_Font);

    Add(BoxedInt(1));
    m_Floating->fontSize = 31;
    // Two seconds on, the 2 cannot merge into the first label, so a second label is made and picks
    // up the new size.
    SetClock(102.0f, 0.0f);
    Add(BoxedInt(2));
    EXPECT_EQ(Entry(0)->label->fontSize, 20);
    EXPECT_EQ(Entry(1)->label->fontSize, 31) << "only labels made afterwards";
    EXPECT_EQ(Entry(1)->label->get_bitmapFont(), m_Font);
    EXPECT_EQ(Utf8(Entry(1)->label->get_gameObject()->get_name()), "1");

    XUI::UIFont* legacy = MakeHudFont("Legacy");
    // Migration is tried with the bitmap slot empty and the legacy slot filled. The font moves
    // over, the old slot is emptied and the dynamic flag ends up off.
    m_Floating->bitmapFont = nullptr;
    m_Floating->legacyFont = legacy;
    m_Floating->MigrateLegacyFont();
    EXPECT_EQ(m_Floating->bitmapFont, legacy);
    EXPECT_EQ(m_Floating->legacyFont, nullptr);
    EXPECT_FALSE(m_Floating->useDynamicFont);
}

TEST_F(FloatingLabelTest, DisabledComponentsShowNothingAndDestroyedLabelsAreDropped)
{
    m_Floating->set_enabled(false);
    Add(BoxedInt(4));
    EXPECT_FALSE(m_Floating->get_isVisible());
    m_Floating->set_enabled(true);

    // This label would live until 103.5 (0.5 s stay, 3 s rise). When it is missing at 102.1 the
    // cause is its destruction, not its age.
    Add(BoxedInt(4));
    SetClock(102.0f, 0.0f);
    Add(BoxedInt(5));
    MovraEngine::Object::DestroyImmediate(Entry(0)->label->get_gameObject());
    Step(102.1f); // a gone label is skipped, not touched
    // OnDisable is called by hand while the component itself stays enabled, so the next Update can
    // run and switch the label on again. By now the entry of the destroyed label is gone and the
    // survivor has moved to index 0.
    m_Floating->OnDisable();
    ASSERT_EQ(m_Floating->activeEntries->count, 1);
    EXPECT_FALSE(Entry(0)->label->get_enabled());
    Step(102.2f);
    EXPECT_TRUE(Entry(0)->label->get_enabled()) << "the next step enables it again";
}
