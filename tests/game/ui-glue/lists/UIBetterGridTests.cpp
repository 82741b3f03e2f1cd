// The item strip: edge-to-edge placement by widget sizes in both directions, insertion in
// front of the first item, the measured sizes (minimum never above 20), lookups and removals,
// culling against the widened view with a pressed item left alone, the Lua members on a real
// Lua state, and one scroll-to-end routine at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui-glue/lists/UIBetterGrid.h"
#include "game/ui-glue/lua-events/UIGlueLua.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-glue/lua-events/LuaEventsTestSupport.h"

namespace
{
using MovraEngine::GameObject;
using MovraEngine::Transform;
using MovraEngine::Vector3;
using XUI::UIBetterGrid;

// A managed subclass overriding both virtual hooks.
std::vector<std::string> g_GridCalls;
// Records the hook calls in g_GridCalls. UpdateItem replaces the base method altogether;
// OnPanelMoved logs first and then runs the base, so the strip still reacts to the move.
struct OverridingGrid : UIBetterGrid
{
    void Ctor() { UIBetterGrid::Ctor(); }
    void UpdateItem(Transform* item, int32_t index)
    {
        g_GridCalls.push_back("update " + tressel::StringToUtf8(item->get_name()) + " " + std::to_string(index));
    }
    void OnPanelMoved(XUI::UIPanel* moved)
    {
        g_GridCalls.push_back("move");
        UIBetterGrid::OnPanelMoved(moved);
    }
};
// Registers the subclass during static initialisation, before any test runs. The two methods carry
// no override keyword: they take the place of the base hooks because they are bound here under the
// hooks' names, so those strings must match.
tressel::ClassDef<OverridingGrid, UIBetterGrid> s_OverridingGrid("Game.dll", "BetterGridTests", "OverridingGrid",
                                                                  [](tressel::ClassBuilder<OverridingGrid>& c)
                                                                  {
                                                                      c.Constructor<&OverridingGrid::Ctor>();
                                                                      c.Virtual<&OverridingGrid::UpdateItem>(
                                                                          "UpdateItem");
                                                                      c.Virtual<&OverridingGrid::OnPanelMoved>(
                                                                          "OnPanelMoved");
                                                                  });

class BetterGridTest : public LuaEventsTests::LuaEventsTest
{
protected:
    // A view clipping 200 x 100 units around its origin, moving along one axis, with the strip.
    template <class Strip = UIBetterGrid>
    Strip* MakeStrip(int32_t movement)
    {
        // A second call in the same test builds a new view and moves the fixture's pointers to it;
        // the earlier strip remains but is no longer reachable through them.
        view = WidgetTests::MakeObject("StripView");
        panel = view->AddComponent<XUI::UIPanel>();
        panel->Start();
        panel->set_clipMode(XUI::UIPanel::kSoftClip);
        panel->set_baseClipRegion(MovraEngine::Vector4(0.0f, 0.0f, 200.0f, 100.0f));
        panel->set_clipEdgeSoftness(MovraEngine::Vector2(0.0f, 0.0f));
        scroll = view->AddComponent<XUI::UIScrollView>();
        scroll->movement = movement;
        stripObject = WidgetTests::MakeObject("Strip", view);
        return stripObject->AddComponent<Strip>();
    }
    Transform* MakeItem(const char* name, int width, int height)
    {
        // The item starts without a parent; adding it to a strip is what puts it under the strip's
        // object.
        auto* widget = WidgetTests::MakeObject(name)->AddComponent<XUI::UITexture>();
        widget->set_width(width);
        widget->set_height(height);
        return widget->get_transform();
    }
    GameObject* view = nullptr;
    GameObject* stripObject = nullptr;
    XUI::UIPanel* panel = nullptr;
    XUI::UIScrollView* scroll = nullptr;
};

TEST_F(BetterGridTest, ItemsRunEdgeToEdgeAndTheMinimumSizeNeverExceedsTwenty)
{
    struct Case
    {
        int32_t movement;
        std::vector<int> sizes;
        std::vector<float> positions;
        int total, max, min;
    };
    // Each position is the sum of the sizes before it: 100 + 50 = 150 across, and -30 downwards
    // because y falls. The smallest item across is 50, so the minimum is capped at 20; the 10 in
    // the vertical case is below the cap and stays.
    const Case cases[] = {
        {XUI::UIScrollView::Horizontal, {100, 50, 80}, {0, 100, 150}, 230, 100, 20},
        {XUI::UIScrollView::Vertical, {30, 10}, {0, -30}, 40, 30, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.movement);
        UIBetterGrid* strip = MakeStrip(c.movement);
        const bool horizontal = c.movement == XUI::UIScrollView::Horizontal;
        // The size under test goes along the strip's axis; the other side (20 or 40) should have
        // no effect on the positions.
        for (int size : c.sizes)
            strip->AddItem(horizontal ? MakeItem("Item", size, 20) : MakeItem("Item", 40, size), false);
        strip->Reposition();
        for (size_t i = 0; i < c.positions.size(); ++i)
        {
            const Vector3 p = strip->GetItem(static_cast<int32_t>(i))->get_localPosition();
            EXPECT_FLOAT_EQ(horizontal ? p.x : p.y, c.positions[i]) << i;
            // The cross axis stays at 0, so a layout that ran in the wrong direction would show up
            // here too.
            EXPECT_FLOAT_EQ(horizontal ? p.y : p.x, 0.0f) << i;
        }
        if (horizontal)
        {
            strip->MeasureItemWidths();
            EXPECT_EQ(strip->totalWidth, c.total);
            EXPECT_EQ(strip->maxItemWidth, c.max);
            EXPECT_EQ(strip->minItemWidth, c.min);
        }
        else
        {
            strip->MeasureItemHeights();
            EXPECT_EQ(strip->totalHeight, c.total);
            EXPECT_EQ(strip->maxItemHeight, c.max);
            EXPECT_EQ(strip->minItemHeight, c.min);
        }
    }
}

TEST_F(BetterGridTest, AddingPlacesAfterTheLastAndInsertingBeforeTheFirstWhateverTheIndex)
{
    UIBetterGrid* strip = MakeStrip(XUI::UIScrollView::Horizontal);
    // Caches the view's horizontal direction up front; without this the placements below would run
    // vertically until the first layout.
    strip->CacheScrollView();
    std::vector<Transform*> four;
    for (int i = 0; i < 4; ++i)
        four.push_back(MakeItem("Item", 40, 20));
    strip->AddItem(four[0], true);
    for (int i = 1; i < 4; ++i)
        strip->AddItem(four[i], false);
    // Three items of 40 come before it: 3 x 40 = 120.
    EXPECT_FLOAT_EQ(four[3]->get_localPosition().x, 120.0f);
    EXPECT_EQ(four[0]->get_parent(), stripObject->get_transform());

    Transform* inserted = MakeItem("Inserted", 30, 20);
    strip->InsertItem(inserted, 2);
    // Inserting puts the item at index 2 of the list, but places it in front of the first item: 0
    // - its own width of 30 = -30. List order and position disagree until the next layout.
    EXPECT_FLOAT_EQ(inserted->get_localPosition().x, -30.0f);
    EXPECT_EQ(strip->IndexOfItem(inserted), 2);
    // The items after it are not moved until the next layout.
    EXPECT_FLOAT_EQ(four[2]->get_localPosition().x, 80.0f);
    strip->Reposition();
    // Now the list order counts: two items of 40 come before it, so it moves to 80, and the item
    // after it to 80 + 30 = 110.
    EXPECT_FLOAT_EQ(inserted->get_localPosition().x, 80.0f);
    EXPECT_FLOAT_EQ(four[2]->get_localPosition().x, 110.0f);
    // Past the end appends.
    Transform* last = MakeItem("Last", 10, 20);
    strip->InsertItem(last, 99);
    // The strip held five items, so the oversized index 99 is cut to the end, which is 5.
    EXPECT_EQ(strip->IndexOfItem(last), 5);

    // Lookups answer a bad index with null and an unknown item with -1, whereas adding or
    // inserting null raises a managed exception.
    EXPECT_EQ(strip->GetItem(-1), nullptr);
    EXPECT_EQ(strip->GetItem(strip->GetItemCount()), nullptr);
    EXPECT_EQ(strip->IndexOfItem(MakeItem("Stranger", 10, 10)), -1);
    EXPECT_THROW(strip->AddItem(nullptr, false), tressel::ManagedException);
    EXPECT_THROW(strip->InsertItem(nullptr, 0), tressel::ManagedException);
}

// Placement uses the direction the strip last cached: before any layout that is vertical,
// whatever the scroll view says; the next layout puts the items in the view's direction.
TEST_F(BetterGridTest, PlacingBeforeTheFirstLayoutUsesTheStripsOwnDirection)
{
    UIBetterGrid* strip = MakeStrip(XUI::UIScrollView::Horizontal);
    Transform* first = MakeItem("First", 40, 20);
    Transform* second = MakeItem("Second", 40, 20);
    Transform* inserted = MakeItem("Inserted", 30, 10);
    strip->AddItem(first, false);
    strip->AddItem(second, false);
    strip->InsertItem(inserted, 0);
    // Adding and inserting did not look up the scroll view, so the strip is still in its default
    // vertical direction.
    EXPECT_EQ(strip->scrollView, nullptr);
    EXPECT_FLOAT_EQ(second->get_localPosition().x, 0.0f);
    // Placed below the first item by that item's height of 20. The inserted item goes above the
    // first one by its own height of 10, hence the positive y.
    EXPECT_FLOAT_EQ(second->get_localPosition().y, -20.0f);
    EXPECT_FLOAT_EQ(inserted->get_localPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(inserted->get_localPosition().y, 10.0f);
    strip->Reposition();
    // The list order is Inserted (30 wide), First (40), Second (40), which gives x 0, 30 and 70.
    // The layout also clears the y left over from the vertical placement.
    EXPECT_FLOAT_EQ(first->get_localPosition().x, 30.0f);
    EXPECT_FLOAT_EQ(second->get_localPosition().x, 70.0f);
    EXPECT_FLOAT_EQ(second->get_localPosition().y, 0.0f);
}

TEST_F(BetterGridTest, RemovalsDestroyTheItemAndIgnoreStrangersAndBadIndices)
{
    UIBetterGrid* strip = MakeStrip(XUI::UIScrollView::Vertical);
    Transform* a = MakeItem("A", 40, 30);
    Transform* b = MakeItem("B", 40, 30);
    Transform* c = MakeItem("C", 40, 30);
    // AddItems takes a managed array, so a one-dimensional array of three transforms is built
    // through the runtime.
    auto* list = static_cast<tressel::ArrayOf<Transform*>*>(
        tressel::NewArrayOfClass(tressel::ArrayClass(tressel::ClassOf<Transform>(), 1), 3));
    list->Items()[0] = a;
    list->Items()[1] = b;
    list->Items()[2] = c;
    strip->AddItems(list);
    EXPECT_FLOAT_EQ(c->get_localPosition().y, -60.0f);
    // An item of no strip, an index below zero and an index equal to the count (3) are all ignored
    // without an exception.
    strip->RemoveItem(MakeItem("Stranger", 1, 1));
    strip->RemoveItemAt(-1);
    strip->RemoveItemAt(3);
    EXPECT_EQ(strip->GetItemCount(), 3);
    strip->RemoveItem(a);
    EXPECT_EQ(strip->GetItemCount(), 2);
    // Removing closes the gap by itself: B moves up from -30 to 0 and C from -60 to -30 with no
    // call to Reposition here.
    EXPECT_FLOAT_EQ(b->get_localPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(c->get_localPosition().y, -30.0f);
    strip->RemoveItemAt(1);
    EXPECT_EQ(strip->GetItemCount(), 1);
    // Index 1 was C after the first removal, so B is the one left.
    EXPECT_EQ(strip->GetItem(0), b);
    strip->ClearItems();
    EXPECT_EQ(strip->GetItemCount(), 0);
}

TEST_F(BetterGridTest, CullingUsesTheWidenedViewAndLeavesAPressedItemAlone)
{
    UIBetterGrid* strip = MakeStrip(XUI::UIScrollView::Horizontal);
    strip->cullContent = true;
    // The strip starts at the view's left edge (-100): items of 50 at x -100, -50, ... 400.
    stripObject->get_transform()->set_localPosition(Vector3(-100.0f, 0.0f, 0.0f));
    std::vector<Transform*> items;
    for (int i = 0; i < 11; ++i)
    {
        items.push_back(MakeItem("Item", 50, 20));
        strip->AddItem(items.back(), false);
    }
    strip->Reposition();
    // The view in the strip's space is x 0..200 (centre 100): distances from -100 to 400
    // shifted back by the strip's -100; the window is (0 - 20, 200 + 50) = (-20, 250), strictly.
    std::vector<bool> active;
    for (Transform* item : items)
        active.push_back(item->get_gameObject()->get_activeSelf());
    // In the strip's space the items stand at 0, 50, up to 500. Those from 0 to 200 lie inside the
    // window; the sixth is at exactly 250 and is hidden because the limit itself is outside. The
    // margins of 20 and 50 equal the strip's capped minimum and its maximum item width.
    const std::vector<bool> expected = {true, true, true, true, true, false, false, false, false, false, false};
    EXPECT_EQ(active, expected);

    // Called for its effect and not its answer, before the next line reaches into the mouse button
    // array.
    XUI::UICamera::IsPressed(nullptr);
    XUI::UICamera::mouseButtons->Items()[0]->pressed = items[8]->get_gameObject();
    // Item 8 is at 400, well outside the window, and was hidden by the first layout. Shown again
    // by hand while pressed, it must survive the next culling pass.
    items[8]->get_gameObject()->SetActive(true);
    strip->Reposition();
    EXPECT_TRUE(items[8]->get_gameObject()->get_activeSelf());
    // Its neighbour at 450 is not pressed and stays hidden, so the exception covers the pressed
    // item and not the whole pass.
    EXPECT_FALSE(items[9]->get_gameObject()->get_activeSelf());
    // The button state is static, so releasing it here keeps the destroyed item out of later
    // tests, and it shows that item 8 is culled as soon as the press ends.
    XUI::UICamera::mouseButtons->Items()[0]->pressed = nullptr;
    strip->Reposition();
    EXPECT_FALSE(items[8]->get_gameObject()->get_activeSelf());
}

TEST_F(BetterGridTest, ManagedSubclassesOverrideTheItemAndPanelMoveHooks)
{
    // The call list is a global that outlives a test, so a repeated run would otherwise start with
    // old entries.
    g_GridCalls.clear();
    OverridingGrid* strip = MakeStrip<OverridingGrid>(XUI::UIScrollView::Horizontal);
    ASSERT_NE(strip, nullptr);
    strip->cullContent = true;
    strip->AddItem(MakeItem("A", 50, 20), false);
    strip->AddItem(MakeItem("B", 50, 20), false);
    // Start lays out and culls twice while the first layout lasts; each pass visits every item.
    strip->Start();
    EXPECT_EQ(g_GridCalls, (std::vector<std::string>{"update A 0", "update B 1", "update A 0", "update B 1"}));
    // Later layouts skip the hook; the panel's clip-move callback is the override.
    g_GridCalls.clear();
    strip->Reposition();
    EXPECT_TRUE(g_GridCalls.empty());
    // Moving the clip region fires the panel's callback. The base method runs as well, but no
    // "update" entry appears because the first layout is over.
    panel->set_clipRegionOffset(MovraEngine::Vector2(-10.0f, 0.0f));
    EXPECT_EQ(g_GridCalls, std::vector<std::string>{"move"});
}

TEST_F(BetterGridTest, WithoutAOneAxisScrollViewNothingIsLaidOut)
{
    UIBetterGrid* strip = MakeStrip(XUI::UIScrollView::Unrestricted);
    Transform* a = MakeItem("A", 40, 30);
    a->set_parent(stripObject->get_transform());
    // Put into the list directly, because AddItem would place the item and overwrite the position
    // being watched.
    strip->items->Add(a);
    a->set_localPosition(Vector3(7.0f, 7.0f, 0.0f));
    strip->Reposition();
    EXPECT_FLOAT_EQ(a->get_localPosition().x, 7.0f);
    // An item without a widget is the caller's fault: the layout raises when it reads its size.
    scroll->movement = XUI::UIScrollView::Vertical;
    strip->items->Add(WidgetTests::MakeObject("Bare", stripObject)->get_transform());
    // A further item follows the bare one, so the layout needs the bare item's size to know where
    // this one goes.
    strip->items->Add(MakeItem("After", 40, 30));
    EXPECT_THROW(strip->Reposition(), tressel::ManagedException);
}

TEST_F(BetterGridTest, ScrollToEndKeepsOneRoutineAndMovesThePivotToTheBottomLeft)
{
    UIBetterGrid* strip = MakeStrip(XUI::UIScrollView::Horizontal);
    strip->Start();
    // Start switches on the view's restriction to its panel and hooks the strip to the panel's
    // clip moves.
    EXPECT_TRUE(scroll->restrictWithinPanel);
    EXPECT_NE(panel->clipMoved, nullptr);
    strip->ScrollToEnd();
    MovraEngine::Coroutine* first = strip->scrollRoutine;
    ASSERT_NE(first, nullptr);
    strip->ScrollToEnd();
    // The second call replaces the running routine. The old pointer is only compared, never used.
    EXPECT_NE(strip->scrollRoutine, first);
    // The routine's steps are called by hand, so no frames are needed: the step with true sets the
    // pivot, and the one with false ends the routine and clears the field so that a new scroll can
    // start.
    strip->ScrollToEndStep(true);
    EXPECT_EQ(scroll->contentPivot, 6);
    strip->ScrollToEndStep(false);
    EXPECT_EQ(strip->scrollRoutine, nullptr);
}

TEST_F(BetterGridTest, LuaFillsFindsAndRemovesThroughTheBinding)
{
    UIBetterGrid* strip = MakeStrip(XUI::UIScrollView::Horizontal);
    SetObject("stripObject", stripObject);
    std::vector<Transform*> items = {MakeItem("I1", 60, 20), MakeItem("I2", 40, 20), MakeItem("I3", 20, 20)};
    SetObject("i1", items[0]->get_gameObject());
    SetObject("i2", items[1]->get_gameObject());
    SetObject("i3", items[2]->get_gameObject());
    // Indices stay zero-based in Lua: the third item is found at 2, and RemoveItemAt(0) takes the
    // first. An index past the end gives nil. The last entry is false because AddItems raises an
    // error when given a number instead of a table; tostring keeps just pcall's first result, so
    // the message is not logged.
    Run("local strip = GameObject.GetComponent(stripObject, 'UIBetterGrid')\n"
        "local function t(o) return GameObject.GetComponent(o, 'Transform') end\n"
        "strip:AddItems({ t(i1), t(i2) })\n"
        "strip:AddItem(t(i3), true)\n"
        "log[#log + 1] = tostring(strip:GetItemCount())\n"
        "log[#log + 1] = tostring(strip:IndexOfItem(t(i3)))\n"
        "log[#log + 1] = tostring(strip:GetItem(5) == nil)\n"
        "strip:RemoveItemAt(0)\n"
        "log[#log + 1] = tostring(strip:GetItemCount())\n"
        "log[#log + 1] = tostring(pcall(strip.AddItems, strip, 5))\n");
    EXPECT_EQ(Log(), "3|2|true|2|false");
    // With I1 (60 wide) gone, I2 starts at 0 and I3 follows at I2's width of 40; before the
    // removal it belonged at 60 + 40 = 100.
    EXPECT_FLOAT_EQ(items[2]->get_localPosition().x, 40.0f);
    EXPECT_EQ(strip->GetItem(0), items[1]);
}
} // namespace
