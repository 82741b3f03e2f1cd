// The variant row: the show's timing and parts, and a reset in the middle of a show.
#include <gtest/gtest.h>

#include <string>

#include "game/systems/behaviours/VariantShowcase.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace ShowcaseTests
{
using MovraEngine::GameObject;

int32_t g_Variant = 0;
// Stands in for the random source and checks the range asked for. With parts numbered 0 to 4, the
// 5 is an exclusive upper bound.
int32_t FixedVariant(int32_t min, int32_t max)
{
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 5);
    return g_Variant;
}

class ShowcaseTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Game::VariantShowcase::random = &FixedVariant;
        // Variant 2 is the one whose top part item 4 lacks, so each full show also runs into the
        // missing part.
        g_Variant = 2;
    }
    void TearDown() override
    {
        // The hook is static and would otherwise stay in place for later users of the class.
        Game::VariantShowcase::random = nullptr;
        WidgetTest::TearDown();
    }
    // Five items, each with the five top and base parts (item 4 lacks Top2).
    Game::VariantShowcase* MakeRow()
    {
        GameObject* holder = WidgetTests::MakeObject("Row");
        auto* showcase = holder->AddComponent<Game::VariantShowcase>();
        showcase->items = tressel::NewArrayOf<GameObject*>(tressel::ClassOf<GameObject*>(), 5);
        for (int i = 0; i < 5; ++i)
        {
            GameObject* item = WidgetTests::MakeObject("Item", holder);
            // Different positions along x, so that a reset has something to restore; item 0 rests
            // at x = 0.
            item->get_transform()->set_localPosition(MovraEngine::Vector3(float(i), 0, 0));
            for (int k = 0; k < 5; ++k)
            {
                if (!(i == 4 && k == 2))
                    WidgetTests::MakeObject(("Top" + std::to_string(k)).c_str(), item)->SetActive(false);
                // Parts and items start hidden, so whatever is visible later was switched on by
                // the show.
                WidgetTests::MakeObject(("Base" + std::to_string(k)).c_str(), item)->SetActive(false);
            }
            item->SetActive(false);
            showcase->items->Items()[i] = item;
        }
        showcase->restObject = WidgetTests::MakeObject("Rest");
        showcase->showObject = WidgetTests::MakeObject("Stage");
        // Called last, once the items, their positions and the two objects are in place.
        showcase->Start();
        return showcase;
    }
    // Reads the part's own flag, so a part can count as shown while its item is hidden. A part
    // that doesn't exist gives false as well.
    static bool Shown(Game::VariantShowcase* s, int item, const char* part)
    {
        MovraEngine::Transform* found = s->items->Items()[item]->get_transform()->Find(tressel::NewString(part));
        return found != nullptr && found->get_gameObject()->get_activeSelf();
    }
};

TEST_F(ShowcaseTest, TheShowRevealsOneItemPerStepAndAResetLetsItGoOn)
{
    Game::VariantShowcase* row = MakeRow();
    // The arguments are the press that starts a show, the reset and the seconds passed. A step of
    // zero seconds starts the show without moving it on.
    row->Step(true, false, 0.0f);
    EXPECT_TRUE(row->showObject->get_activeSelf());
    EXPECT_FALSE(row->restObject->get_activeSelf());
    row->Step(false, false, 0.5f);
    EXPECT_FALSE(row->items->Items()[0]->get_activeSelf()) << "the start delay is 0.6 s";
    // 0.5 and 0.15 make 0.65, just past the delay of 0.6.
    row->Step(false, false, 0.15f);
    EXPECT_TRUE(row->items->Items()[0]->get_activeSelf());
    EXPECT_TRUE(Shown(row, 0, "Top2"));
    EXPECT_TRUE(Shown(row, 0, "Base2"));
    EXPECT_FALSE(Shown(row, 0, "Top1"));
    EXPECT_FALSE(row->items->Items()[1]->get_activeSelf());

    // Reset in the middle: everything goes back, and the show carries on with item 1.
    row->items->Items()[0]->get_transform()->set_localPosition(MovraEngine::Vector3(9, 9, 9));
    row->Step(false, true, 0.0f);
    EXPECT_FALSE(row->items->Items()[0]->get_activeSelf());
    EXPECT_FALSE(Shown(row, 0, "Top2"));
    EXPECT_FLOAT_EQ(row->items->Items()[0]->get_transform()->get_localPosition().x, 0.0f);
    EXPECT_TRUE(row->restObject->get_activeSelf());
    row->Step(false, false, 0.2f);
    EXPECT_FALSE(row->items->Items()[1]->get_activeSelf()) << "0.3 s after item 0 came due";
    // 0.2 s fell short of the 0.3 s between items; together with this step it is 0.35.
    row->Step(false, false, 0.15f);
    EXPECT_TRUE(row->items->Items()[1]->get_activeSelf());

    // To the end: item 4 has no Top2, which is warned about, and the show stops.
    for (int i = 0; i < 20; ++i)
        row->Step(false, false, 0.1f);
    EXPECT_TRUE(row->items->Items()[4]->get_activeSelf());
    // A missing top part costs a warning and nothing more: the base part of the same item still
    // appears.
    EXPECT_TRUE(Shown(row, 4, "Base2"));
    EXPECT_EQ(WidgetTests::ConsoleCount("no first part 4/2"), 1);
    EXPECT_EQ(row->ShowCount(), 0);
}

TEST_F(ShowcaseTest, ASecondPressRunsAnotherShowBesideTheFirstAndEachShowsOneVariantAFrame)
{
    Game::VariantShowcase* row = MakeRow();
    // One character per item in order, so "11000" means that items 0 and 1 are visible.
    auto active = [row] {
        std::string out;
        for (int i = 0; i < 5; ++i)
            out += row->items->Items()[i]->get_activeSelf() ? '1' : '0';
        return out;
    };
    row->Step(true, false, 0.0f);
    row->Step(false, false, 0.65f);
    EXPECT_EQ(active(), "10000");
    row->Step(false, true, 0.0f);
    EXPECT_EQ(active(), "00000");

    row->Step(true, false, 0.0f);
    // The reset hid the items but left the first show running, so the second press makes two.
    EXPECT_EQ(row->ShowCount(), 2);
    EXPECT_EQ(active(), "00000") << "the new show waits its start delay from this frame";
    // A long frame: the first show reaches item 1, the second its item 0, and no more.
    row->Step(false, false, 5.0f);
    // Five seconds would cover every delay, yet each show moves on by one item per step. The first
    // show continues at item 1, as it had shown item 0 before the reset.
    EXPECT_EQ(active(), "11000");
    row->Step(false, false, 5.0f);
    // The first show adds item 2. The second reaches item 1, which is already visible, so one more
    // digit changes.
    EXPECT_EQ(active(), "11100");
    for (int i = 0; i < 4; ++i)
        row->Step(false, false, 5.0f);
    EXPECT_EQ(active(), "11111");
    EXPECT_EQ(row->ShowCount(), 0) << "both shows ran to their end";
    // One warning per show, as both come to item 4 with variant 2.
    EXPECT_EQ(WidgetTests::ConsoleCount("no first part 4/2"), 2);
}
} // namespace ShowcaseTests

#include "game/systems/behaviours/EffectComponents.h"

namespace ShowcaseTests
{
TEST_F(ShowcaseTest, ALevelSwitchShowsEachChildFromItsLevel)
{
    GameObject* spark = WidgetTests::MakeObject("Spark");
    GameObject* low = WidgetTests::MakeObject("Low", spark);
    GameObject* high = WidgetTests::MakeObject("High", spark);
    auto* level = spark->AddComponent<Game::EffectLevelSwitch>();
    // Entry i belongs to child i: Low needs level 0 and High needs level 1.
    level->minimumLevels = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), 2);
    level->minimumLevels->Items()[0] = 0;
    level->minimumLevels->Items()[1] = 1;
    struct Row
    {
        bool show;
        int32_t level;
        bool low, high;
    };
    // A child is visible when show is true and the level is at least its minimum. Level 0 gives
    // Low alone, level 1 both, and -1 neither. With show false even level 5 shows nothing.
    for (const Row& row : {Row{true, 0, true, false}, Row{true, 1, true, true}, Row{false, 5, false, false},
                           Row{true, -1, false, false}})
    {
        // The same component runs through all rows, so the third row also checks that children
        // visible from the second are switched off again.
        level->Apply(row.show, row.level);
        EXPECT_EQ(low->get_activeSelf(), row.low) << row.show << " " << row.level;
        EXPECT_EQ(high->get_activeSelf(), row.high) << row.show << " " << row.level;
    }
}
} // namespace ShowcaseTests
