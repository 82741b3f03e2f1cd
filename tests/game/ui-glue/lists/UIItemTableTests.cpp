// The item table: clones that follow the count (prefixed or numbered names, kept children
// hidden), cells as wide as their column's widest item and as tall as their row's tallest, in
// both directions and with margins, the bounds marker, the lookups and their error line, the
// end-of-frame layout and the Lua members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui-glue/lists/UIItemTable.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-glue/lua-events/LuaEventsTestSupport.h"

namespace
{
using MovraEngine::GameObject;
using MovraEngine::Transform;
using MovraEngine::Vector3;
using XUI::UIItemTable;

std::string NameOf(GameObject* object) { return tressel::StringToUtf8(object->get_name()); }

// The fixture makes a table with a hidden-to-be template as its first child. Rebuild brings the
// clones in line with the count, and Reposition does that too and then places them, so tests that
// need special sizes call Rebuild, resize the clones and then call Reposition. The two object
// members refer to the table made last; a test that calls MakeTable in a loop leaves the earlier
// tables in the scene.
class ItemTableTest : public LuaEventsTests::LuaEventsTest
{
protected:
    UIItemTable* MakeTable(int count)
    {
        tableObject = WidgetTests::MakeObject("Table");
        templateObject = WidgetTests::MakeObject("Medal", tableObject);
        auto* widget = templateObject->AddComponent<XUI::UITexture>();
        widget->set_width(30);
        widget->set_height(20);
        // The nested object shows whether numbering also reaches the children of a clone.
        WidgetTests::MakeObject("Icon", templateObject);
        auto* table = tableObject->AddComponent<UIItemTable>();
        table->itemTemplate = templateObject;
        table->count = count;
        // Started: a playing game holds back the layout of a table that has not.
        table->Init();
        return table;
    }
    // Gives item i a centred widget of the size.
    static void Size(UIItemTable* table, int i, int width, int height)
    {
        // The clones carry the template's texture component, but they exist only after a Rebuild
        // or Reposition, so one of these must have run first.
        auto* widget = table->items->get_Item(i)->GetComponent<XUI::UITexture>();
        widget->set_width(width);
        widget->set_height(height);
    }
    GameObject* tableObject = nullptr;
    GameObject* templateObject = nullptr;
};

TEST_F(ItemTableTest, ClonesFollowTheCountWithPrefixedOrNumberedNames)
{
    UIItemTable* table = MakeTable(3);
    table->Rebuild();
    // The template is switched off but keeps its name, while the clones made from it are switched
    // on.
    EXPECT_FALSE(templateObject->get_activeSelf());
    EXPECT_EQ(NameOf(templateObject), "Medal");
    ASSERT_EQ(table->items->count, 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(NameOf(table->items->get_Item(i)), "Item " + std::to_string(i + 1));
        EXPECT_TRUE(table->items->get_Item(i)->get_activeSelf());
    }
    table->count = 1;
    table->Rebuild();
    // The template and one clone remain: surplus clones are destroyed at once, not hidden for
    // later use.
    EXPECT_EQ(tableObject->get_transform()->get_childCount(), 2);
    EXPECT_EQ(table->items->count, 1);
    table->count = 3;
    table->numberedNames = true;
    table->Rebuild();
    ASSERT_EQ(table->items->count, 3);
    // Names are given when a clone is made. The first clone survived from the earlier rebuild and
    // keeps its prefixed name; the two new ones take the template's name and their number.
    EXPECT_EQ(NameOf(table->items->get_Item(0)), "Item 1");
    EXPECT_EQ(NameOf(table->items->get_Item(1)), "Medal 2");
    EXPECT_EQ(NameOf(table->items->get_Item(2)), "Medal 3");
    EXPECT_EQ(NameOf(table->items->get_Item(2)->get_transform()->GetChild(0)->get_gameObject()), "Icon 3");
}

TEST_F(ItemTableTest, ChildrenFoundFirstAreRenamedHiddenAndKept)
{
    UIItemTable* table = MakeTable(2);
    // Added after Init but before the first Rebuild, this child still counts as one that was there
    // before the clones.
    GameObject* stray = WidgetTests::MakeObject("Stray", tableObject);
    table->Rebuild();
    EXPECT_EQ(NameOf(stray), UIItemTable::kUnusedChildName);
    EXPECT_FALSE(stray->get_activeSelf());
    // The template and the stray child are the two base children; with two clones the table has
    // four.
    EXPECT_EQ(table->baseChildCount, 2);
    EXPECT_EQ(tableObject->get_transform()->get_childCount(), 4);
    table->itemTemplate = nullptr;
    table->Rebuild();
    // Without a template the list of items is emptied, although the count still asks for two.
    EXPECT_EQ(table->items->count, 0);
}

TEST_F(ItemTableTest, CellsTakeTheirColumnsWidthAndAreCentredInTheirRows)
{
    struct Case
    {
        const char* name;
        // Zero columns puts all the items in one row.
        int32_t columns;
        // With 0 the rows run downwards to negative y, with 1 upwards to positive y.
        int32_t direction;
        // The margin is added on both sides of a cell, so a column grows by twice x and a row by
        // twice y.
        MovraEngine::Vector2 margin;
        // Expected item centres. In two columns the widths are 30 and 50, so x is 15 and 30 + 25 =
        // 55; the first row is 40 tall, so y is -20 and then -40 - 10 = -50. With margins (2, 3)
        // the second item is at 34 + 2 + 25 = 61 and the third at -(46 + 3 + 10) = -59.
        std::vector<std::pair<float, float>> positions;
    };
    // Items 30 x 20, 50 x 40, 20 x 20, each centred on its origin.
    const Case cases[] = {
        {"two columns", 2, 0, {0, 0}, {{15, -20}, {55, -20}, {15, -50}}},
        {"upwards", 2, 1, {0, 0}, {{15, 20}, {55, 20}, {15, 50}}},
        {"margins", 2, 0, {2, 3}, {{17, -23}, {61, -23}, {17, -59}}},
        {"one row", 0, 0, {0, 0}, {{15, -20}, {55, -20}, {90, -20}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UIItemTable* table = MakeTable(3);
        table->columns = c.columns;
        table->direction = c.direction;
        table->margin = c.margin;
        // The clones must exist before they can be given their sizes.
        table->Rebuild();
        Size(table, 0, 30, 20);
        Size(table, 1, 50, 40);
        Size(table, 2, 20, 20);
        // The count has not changed, so the clones and the sizes just set are kept and only the
        // places are worked out again.
        table->Reposition();
        ASSERT_EQ(table->items->count, 3);
        for (int i = 0; i < 3; ++i)
        {
            const Vector3 p = table->items->get_Item(i)->get_transform()->get_localPosition();
            EXPECT_FLOAT_EQ(p.x, c.positions[i].first) << i;
            EXPECT_FLOAT_EQ(p.y, c.positions[i].second) << i;
        }
    }
}

TEST_F(ItemTableTest, AMarkedDecorationDoesNotWidenItsCell)
{
    UIItemTable* table = MakeTable(2);
    table->columns = 0;
    table->Rebuild();
    Size(table, 0, 30, 20);
    Size(table, 1, 30, 20);
    GameObject* badge = WidgetTests::MakeObject("Badge", table->items->get_Item(0));
    auto* big = badge->AddComponent<XUI::UITexture>();
    big->set_width(200);
    big->set_height(200);
    // Without this marker the first column would be 200 wide and the second item would land at
    // 215.
    badge->AddComponent<XUI::UIBoundsIgnore>();
    table->Reposition();
    // The first column stays 30 wide, so the second item's centre is at 30 + 15.
    EXPECT_FLOAT_EQ(table->items->get_Item(1)->get_transform()->get_localPosition().x, 45.0f);
}

TEST_F(ItemTableTest, LookupsRevealAndTheEndOfFrameStep)
{
    UIItemTable* table = MakeTable(3);
    // No Rebuild is needed before this: Reposition makes the three clones itself.
    table->Reposition();
    // Cleared so that the line counted below can only come from the lookup.
    WidgetTests::ClearConsole();
    EXPECT_EQ(table->GetItem(5), nullptr);
    EXPECT_EQ(WidgetTests::ConsoleCount("no item 5 (the last index is 2)"), 1);
    EXPECT_EQ(table->GetItem(2), table->items->get_Item(2));
    // The two ends differ: an index past the last gives null and an error line, a negative one
    // throws.
    EXPECT_THROW(table->GetItem(-1), tressel::ManagedException);
    // There is no scroll view above the table, so the call has nothing to move and must simply
    // return.
    table->RevealItem(1, 8.0f);

    table->set_enabled(false);
    // Setting false does not wake the table; setting true enables it, so that the end-of-frame
    // step can run.
    table->set_repositionNow(false);
    EXPECT_FALSE(table->get_enabled());
    table->set_repositionNow(true);
    EXPECT_TRUE(table->get_enabled());
    table->count = 1;
    // The step applies the changed count, clears the pending flag and disables the table again, so
    // one request costs one layout.
    table->LateUpdate();
    EXPECT_FALSE(table->get_enabled());
    EXPECT_EQ(table->items->count, 1);
    EXPECT_FALSE(table->repositionPending);
    // Through the abstract base a drag-and-drop item uses.
    XUI::UIRepositionTarget* target = table;
    target->RequestReposition(true);
    EXPECT_TRUE(table->repositionPending);
}

TEST_F(ItemTableTest, LuaSetsTheCountAndReadsTheItems)
{
    MakeTable(1);
    SetObject("tableObject", tableObject);
    // Reposition alone has to apply the new count. The items come back counted from one, so
    // items[5] is the last, and the margin comes back as a vector with readable fields.
    Run("local t = GameObject.GetComponent(tableObject, 'UIItemTable')\n"
        "t:set_count(5) t:set_columns(2) t:set_margin(Vector2(1, 2))\n"
        "t:Reposition()\n"
        "local items = t:get_items()\n"
        "log[#log + 1] = tostring(#items)\n"
        "log[#log + 1] = GameObject.get_name(items[5])\n"
        "local m = t:get_margin()\n"
        "log[#log + 1] = m.x .. ',' .. m.y\n");
    EXPECT_EQ(Log(), "5|Item 5|1,2");
}
} // namespace
