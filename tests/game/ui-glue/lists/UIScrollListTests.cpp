// The recycling scroll list in a soft-clipped scroll view: the pool's size, which rows a
// scroll re-reports and what every cell shows afterwards, the scrolling calls and lookups, and
// the Lua binder's globals with a real Lua state (1-based indices, references released).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/ui-glue/lists/UIListLuaBinder.h"
#include "game/ui-glue/lists/UIScrollList.h"
#include "game/ui-glue/lua-events/UILuaEventRouter.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Delegate.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-glue/lua-events/LuaEventsTestSupport.h"

namespace
{
using MovraEngine::GameObject;
using MovraEngine::Transform;
using XUI::UIScrollList;

// Every report of the list: the cell and the data index it now shows.
std::vector<std::pair<Transform*, int32_t>> g_Updates;

// Receives the list's item callback. It is a registered managed type because a delegate needs a
// managed target and a method that can be found by name; the reports go to a global, which the
// fixture clears before each test.
struct ScrollListProbe : tressel::Object
{
    void Updated(Transform* cell, int32_t index) { g_Updates.emplace_back(cell, index); }
};
// The name given here is the one FindMethod looks up in MakeList.
tressel::ClassDef<ScrollListProbe> s_ScrollListProbe("Game.dll", "ListTests", "ScrollListProbe",
                                                     [](tressel::ClassBuilder<ScrollListProbe>& c)
                                                     { c.Method<&ScrollListProbe::Updated>("Updated"); });

// Another subscriber of the panel's clipping callback, with a callback type of its own.
int g_OtherMoves = 0;
// It adds nothing to its base; what matters is that its type differs from the one the list uses
// for the same callback.
struct OtherClipMoved : tressel::MulticastDelegate
{
};
tressel::ClassDef<OtherClipMoved, tressel::MulticastDelegate> s_OtherClipMoved("Game.dll", "ListTests",
                                                                               "OtherClipMoved");
struct OtherClipProbe : tressel::Object
{
    void Moved(XUI::UIPanel*) { ++g_OtherMoves; }
};
tressel::ClassDef<OtherClipProbe> s_OtherClipProbe("Game.dll", "ListTests", "OtherClipProbe",
                                                   [](tressel::ClassBuilder<OtherClipProbe>& c)
                                                   { c.Method<&OtherClipProbe::Moved>("Moved"); });

// The fixture hangs a list below a view that carries both the panel and the scroll view. MakeList
// only wires things up; the row pool appears with the first SetItemCount. From then on a scroll
// moves the view, the list recycles its rows, and each cell given new data is reported through the
// probe to g_Updates. The tests compare three things that must agree: the reports, the index
// stored on each item and the position of each row.
class ScrollListTest : public LuaEventsTests::LuaEventsTest
{
protected:
    void SetUp() override
    {
        LuaEventsTest::SetUp();
        g_Updates.clear();
    }

    // A vertical view of the given length, 300 wide, soft-clipped; the list below it with a
    // cell template that holds a collider object.
    UIScrollList* MakeList(float length, int32_t columns)
    {
        view = WidgetTests::MakeObject("View");
        auto* panel = view->AddComponent<XUI::UIPanel>();
        panel->set_clipMode(XUI::UIPanel::kSoftClip);
        panel->set_baseClipRegion(MovraEngine::Vector4(0.0f, 0.0f, 300.0f, length));
        panel->set_clipEdgeSoftness(MovraEngine::Vector2(0.0f, 0.0f));
        scroll = view->AddComponent<XUI::UIScrollView>();
        scroll->movement = XUI::UIScrollView::Vertical;
        listObject = WidgetTests::MakeObject("List", view);
        // The first child of the list serves as the template for the cells.
        GameObject* cell = WidgetTests::MakeObject("Cell", listObject);
        GameObject* label = WidgetTests::MakeObject("Label", cell);
        label->AddComponent<MovraEngine::BoxCollider>();
        auto* list = listObject->AddComponent<UIScrollList>();
        list->columns = columns;
        auto* probe = static_cast<ScrollListProbe*>(tressel::NewObject(tressel::ClassOf<ScrollListProbe>()));
        // The delegate is built by hand from a target and a method found by its name and its two
        // parameters.
        list->onItemUpdate = static_cast<UIScrollList::ItemUpdateDelegate*>(tressel::CreateDelegate(
            tressel::ClassOf<UIScrollList::ItemUpdateDelegate>(), probe,
            tressel::FindMethod(tressel::ClassOf<ScrollListProbe>(), "Updated", 2).method));
        return list;
    }

    // Moves the panel by rows of the list from its first place and tells the list.
    void ScrollBy(UIScrollList* list, int rows)
    {
        // The scroll view and the panel sit on the same object, so moving this transform moves the
        // clipped view.
        Transform* at = scroll->get_transform();
        MovraEngine::Vector3 position = at->get_localPosition();
        // Moving the view up brings later rows in, so positive rows scroll forward.
        position.y += static_cast<float>(rows * list->itemSize);
        at->set_localPosition(position);
        // The list is told directly, without going through the panel's callback, so the list's own
        // recycling is tested alone.
        list->OnClipMoved(nullptr);
    }

    // Each pool row shows data row firstRow + i; each active cell's index as the item says.
    void ExpectPoolConsistent(UIScrollList* list)
    {
        for (int32_t i = 0; i < list->PoolSize(); ++i)
        {
            Transform* row = list->rowPool->Items()[i]->get_transform();
            // The pool is kept in data order and rows are 100 apart: with firstRow 2, pool row 1
            // shows data row 3 at y -300.
            EXPECT_FLOAT_EQ(row->get_localPosition().y, -100.0f * static_cast<float>(list->firstRow + i)) << i;
            for (int32_t j = 0; j < row->get_childCount(); ++j)
            {
                auto* item = row->GetChild(j)->get_gameObject()->GetComponent<XUI::UIScrollListItem>();
                // In three columns, cell 1 of data row 3 must carry index 3 * 3 + 1 = 10.
                EXPECT_EQ(item->dataIndex, (list->firstRow + i) * list->columns + j);
            }
        }
    }

    // The last index each cell was told it shows.
    static std::map<Transform*, int32_t> LastShown()
    {
        // A cell can be reported more than once; later entries overwrite earlier ones, so the map
        // ends with what it shows now.
        std::map<Transform*, int32_t> shown;
        for (const auto& [cell, index] : g_Updates)
            shown[cell] = index;
        return shown;
    }

    GameObject* view = nullptr;
    GameObject* listObject = nullptr;
    XUI::UIScrollView* scroll = nullptr;
};

TEST_F(ScrollListTest, ThePoolHoldsTheVisibleRowsAndOneMore)
{
    // Rows are 100 tall. A view of 400 holds four and the pool five; one of 301 holds three whole
    // rows and the pool four.
    for (const auto& [length, pool] : std::vector<std::pair<float, int>>{{400.0f, 5}, {301.0f, 4}})
    {
        UIScrollList* list = MakeList(length, 3);
        list->SetItemCount(1000);
        EXPECT_EQ(list->PoolSize(), pool) << length;
        EXPECT_EQ(list->visibleRowCount, pool - 1);
        EXPECT_EQ(listObject->get_transform()->get_childCount(), pool);
        // The list is below the view, so this removes both before the next pass builds its own.
        MovraEngine::Object::DestroyImmediate(view);
    }
}

TEST_F(ScrollListTest, SevenItemsInThreeColumnsUseThreeRowsAndHideTheLastTwoCells)
{
    UIScrollList* list = MakeList(400.0f, 3);
    list->SetItemCount(7);
    // Seven items in threes need a third, partly filled row.
    EXPECT_EQ(list->dataRowCount, 3);
    ASSERT_EQ(g_Updates.size(), 7u);
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(g_Updates[i].second, i);
    // The third row holds item 6 in its first cell; its other two cells would be 7 and 8, which do
    // not exist.
    Transform* last = list->rowPool->Items()[2]->get_transform();
    EXPECT_TRUE(last->GetChild(0)->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(last->GetChild(1)->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(last->GetChild(2)->get_gameObject()->get_activeSelf());
    // A row with no data at all is switched off as a whole.
    EXPECT_FALSE(list->rowPool->Items()[3]->get_activeSelf());
    // The same count again reports nothing; zero hides every row.
    g_Updates.clear();
    list->SetItemCount(7);
    EXPECT_TRUE(g_Updates.empty());
    list->SetItemCount(0);
    for (int32_t i = 0; i < list->PoolSize(); ++i)
        EXPECT_FALSE(list->rowPool->Items()[i]->get_activeSelf());
}

TEST_F(ScrollListTest, AScrollReReportsOnlyTheRowsThatCameIntoView)
{
    UIScrollList* list = MakeList(400.0f, 3);
    list->SetItemCount(1000);
    const int32_t n = list->PoolSize();
    struct Row
    {
        int rows;
        size_t reports;
    };
    // Forward by 1, by n and by 2n + 1, then back by 1: a whole pool or more re-reports every row.
    int first = 0;
    // With a pool of five the first row goes 0, 1, 6, 17, 16, far from the end of the 334 data
    // rows, so no step is cut short by clamping.
    for (const Row row : {Row{1, 3}, Row{n, static_cast<size_t>(3 * n)}, Row{2 * n + 1, static_cast<size_t>(3 * n)},
                          Row{-1, 3}})
    {
        g_Updates.clear();
        // Fetched before the scroll, because recycling changes the order of the pool: going
        // forward the top row leaves, going back the bottom one.
        Transform* leaving = list->rowPool->Items()[row.rows > 0 ? 0 : n - 1]->get_transform();
        ScrollBy(list, row.rows);
        first += row.rows;
        EXPECT_EQ(list->firstRow, first) << row.rows;
        EXPECT_EQ(g_Updates.size(), row.reports) << row.rows;
        if (row.rows == 1)
        {
            // The row that left at the top now shows the row past the old last one, at the end.
            EXPECT_EQ(list->rowPool->Items()[n - 1]->get_transform(), leaving);
            // After one row forward the new last row is data row 5, whose first cell is index 15.
            EXPECT_EQ(g_Updates.front().second, (first - 1 + n) * 3);
        }
        if (row.rows == -1)
        {
            // Scrolling back takes the row from the bottom and puts it in front; its first cell
            // shows 16 * 3 = 48.
            EXPECT_EQ(list->rowPool->Items()[0]->get_transform(), leaving);
            EXPECT_EQ(g_Updates.front().second, first * 3);
        }
        ExpectPoolConsistent(list);
        // What the callback last said about a cell must match the index stored on it, or a handler
        // would fill the cell with another item's data.
        for (const auto& [cell, index] : LastShown())
            EXPECT_EQ(cell->get_gameObject()->GetComponent<XUI::UIScrollListItem>()->dataIndex, index);
    }
}

TEST_F(ScrollListTest, ScrollingCallsClampAndLookupsAnswerOnlyPooledCells)
{
    UIScrollList* list = MakeList(400.0f, 3);
    list->SetItemCount(1000);
    EXPECT_EQ(list->GetItem(0), list->rowPool->Items()[0]->get_transform()->GetChild(0));
    EXPECT_EQ(list->GetItem(-1), nullptr);
    // With the list at the top the pool covers indices 0 to 14, so 15 is valid data but has no
    // cell.
    EXPECT_EQ(list->GetItem(3 * list->PoolSize()), nullptr);
    // The last item cannot be the top row, so the list stops at the last first row that still
    // fills the pool.
    list->ScrollToIndex(999);
    EXPECT_EQ(list->firstRow, list->maxFirstRow);
    ExpectPoolConsistent(list);
    // A negative index is ignored: the list stays at the end and does not go to the top.
    list->ScrollToIndex(-5);
    EXPECT_EQ(list->firstRow, list->maxFirstRow);
    list->ScrollToTop();
    EXPECT_EQ(list->firstRow, 0);
    EXPECT_EQ(list->GetFirstVisibleIndex(), 0);
    list->ScrollToEnd();
    EXPECT_EQ(list->firstRow, list->maxFirstRow);
    // At the end the pool includes the last data row, so the last item can be looked up.
    EXPECT_EQ(list->GetItem(999)->get_gameObject()->GetComponent<XUI::UIScrollListItem>()->dataIndex, 999);
    // Over-scrolling past the end leaves the rows as they are.
    g_Updates.clear();
    ScrollBy(list, 3);
    EXPECT_TRUE(g_Updates.empty());
}

TEST_F(ScrollListTest, ColumnsBelowOneCountAsOne)
{
    UIScrollList* list = MakeList(400.0f, 0);
    list->SetItemCount(7);
    EXPECT_EQ(list->dataRowCount, 7);
    // Five pool rows of one cell each give five reports, although there are seven items.
    EXPECT_EQ(g_Updates.size(), 5u);
    EXPECT_EQ(list->rowPool->Items()[0]->get_transform()->get_childCount(), 1);
    list->ScrollToIndex(6);
    EXPECT_EQ(list->firstRow, list->maxFirstRow);
    // Seven rows less a pool of five leave row 2 as the last possible first row, so asking for
    // index 6 stops there.
    EXPECT_EQ(list->GetFirstVisibleIndex(), 2);
}

TEST_F(ScrollListTest, WithoutAScrollViewTheListOnlyRecordsTheCount)
{
    GameObject* loose = WidgetTests::MakeObject("Loose");
    WidgetTests::MakeObject("Cell", loose);
    auto* list = loose->AddComponent<UIScrollList>();
    list->SetItemCount(10);
    EXPECT_EQ(list->itemCount, 10);
    // With no view there is no visible length to size a pool from, so none is made, and the lookup
    // below must cope with that.
    EXPECT_EQ(list->rowPool, nullptr);
    EXPECT_EQ(list->GetItem(0), nullptr);
}

TEST_F(ScrollListTest, TheListJoinsAClippingCallbackOfAnotherSubscriber)
{
    UIScrollList* list = MakeList(400.0f, 3);
    auto* panel = view->GetComponent<XUI::UIPanel>();
    auto* probe = static_cast<OtherClipProbe*>(tressel::NewObject(tressel::ClassOf<OtherClipProbe>()));
    // Set before SetItemCount, so that the list finds the field already taken by a delegate of
    // another type when it adds its own.
    panel->clipMoved = tressel::CreateDelegate(tressel::ClassOf<OtherClipMoved>(), probe,
                                               tressel::FindMethod(tressel::ClassOf<OtherClipProbe>(), "Moved", 1).method);
    list->SetItemCount(1000);
    // Counting starts after the setup, so that calls made while the list was being built do not
    // matter.
    g_OtherMoves = 0;
    MovraEngine::Vector3 position = scroll->get_transform()->get_localPosition();
    position.y += 2.0f * static_cast<float>(list->itemSize);
    scroll->get_transform()->set_localPosition(position);
    void* arguments[] = {panel};
    // This goes through the panel's stored delegate and not through OnClipMoved, so it reaches the
    // list only if the list really joined the callback.
    tressel::InvokeDelegate(static_cast<tressel::Delegate*>(panel->clipMoved), arguments);
    // Joining must not drop the subscriber that was there first, nor call it twice.
    EXPECT_EQ(g_OtherMoves, 1);
    EXPECT_EQ(list->firstRow, 2) << "the list recycles its rows on the panel's callback";
    ExpectPoolConsistent(list);
}

TEST_F(ScrollListTest, TheLuaGlobalsDriveTheListWithOneBasedIndices)
{
    UIScrollList* list = MakeList(400.0f, 3);
    auto* binder = listObject->AddComponent<XUI::UIListLuaBinder>();
    binder->Start();
    XUI::UIListLuaBinder::RegisterLuaFunctions(L());
    Game::LuaMarshal::PushManaged(L(), list, "UIScrollList");
    ::lua_setglobal(L(), "list");
    // Taken after the list has been handed to Lua, so that the difference counts just the item
    // function.
    const int entries = LuaEventsTests::RegistryEntries(L());
    // The second function replaces the first. One extra entry, not two, shows that the first
    // reference was released, and the log shows which function is called.
    Run(R"(
      UIList_SetItemFunction(list, function(cell, index) shown = (shown or 0) + 1 last = index end)
      UIList_SetItemFunction(list, function(cell, index) log[#log + 1] = index end)
    )");
    EXPECT_EQ(LuaEventsTests::RegistryEntries(L()), entries + 1);
    // Data indices 0 to 3 reach Lua as 1 to 4.
    Run("UIList_SetItemCount(list, 4)");
    EXPECT_EQ(Log(), "1|2|3|4");
    ClearLog();
    // With a list and an index UIList_GetItem returns a cell, or nil for 0 and below. With an
    // object inside a cell it returns the cell and its index counted from one. With a plain table
    // it returns no values at all, which select counts as 0, while UIList_SetItemCount raises an
    // error naming the expected type.
    Run(R"(
      local cell = UIList_GetItem(list, 1)
      local none0, none1 = UIList_GetItem(list, 0), UIList_GetItem(list, -3)
      local label = GameObject.FindChild(cell, "Label")
      local item, index = UIList_GetItem(label)
      local bad = select("#", UIList_GetItem({}))
      log[#log + 1] = GameObject.get_name(cell) .. " " .. tostring(none0) .. " " .. tostring(none1) .. " " ..
        GameObject.get_name(item) .. " " .. index .. " " .. bad .. " " .. UIList_GetFirstVisibleIndex(list)
      local ok, err = pcall(UIList_SetItemCount, {}, 3)
      log[#log + 1] = tostring(ok) .. " " .. tostring(string.find(err, "UIScrollList", 1, true) ~= nil)
    )");
    EXPECT_EQ(Log(), "Cell nil nil Cell 1 0 1|false true");
    // A global that left a value behind would raise the stack's top, so it is compared across all
    // these calls.
    const int top = ::lua_gettop(L());
    Run("UIList_RefreshVisible(list) UIList_ScrollToTop(list) UIList_ScrollToEnd(list) UIList_RecycleRows(list)");
    // An index of 0 is below the first item in Lua's counting and must pass without an error.
    Run("UIList_ScrollToIndex(list, 0) UIList_Clear(list)");
    EXPECT_EQ(::lua_gettop(L()), top);
    EXPECT_EQ(list->itemCount, 0);
    MovraEngine::Object::DestroyImmediate(binder);
    // Destroying the binder gives back the reference to the item function.
    EXPECT_EQ(LuaEventsTests::RegistryEntries(L()), entries);
}

// The click travels from the label's event component to the list's onItemClick, on to the binder,
// and from there to the router, which calls the Lua handler with the clicked object.
TEST_F(ScrollListTest, ItemClicksReachTheRouterAboveTheList)
{
    UIScrollList* list = MakeList(400.0f, 1);
    Run("handlers = { OnClickObject = function(self, o) log[#log + 1] = 'click ' .. GameObject.get_name(o) end } me = {}");
    auto* router = view->AddComponent<XUI::UILuaEventRouter>();
    ::lua_getglobal(L(), "handlers");
    // luaL_ref takes the value off the stack and returns a number; the router is given one for the
    // handler table and one for the self argument.
    const int table = ::luaL_ref(L(), LUA_REGISTRYINDEX);
    ::lua_getglobal(L(), "me");
    const int self = ::luaL_ref(L(), LUA_REGISTRYINDEX);
    router->SetLuaTable(table, self);
    auto* binder = listObject->AddComponent<XUI::UIListLuaBinder>();
    binder->Start();
    list->SetItemCount(3);
    // Index 1 is a clone, so this also shows that clones get working event components and not just
    // the template.
    Transform* label = list->GetItem(1)->Find(tressel::NewString("Label"));
    ASSERT_NE(label, nullptr);
    auto* events = label->get_gameObject()->GetComponent<XUI::UIScrollListItemEvents>();
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(events));
    EXPECT_EQ(events->owner, list);
    // Started by hand, since no frame runs here; the component has its click handler after this.
    events->Start();
    EXPECT_NE(events->onClick, nullptr);
    EXPECT_NE(list->onItemClick, nullptr);
    // The binder found the router on the view, an ancestor of the list, without being given it.
    EXPECT_EQ(binder->eventDispatcher, router);
    events->OnClick();
    EXPECT_EQ(Log(), "click Label");
}

TEST_F(ScrollListTest, ACellClickFromTheEventCameraReachesTheRouterOnce)
{
    // With the router on the event camera's hook, the camera hands it the click after the
    // cell's handlers have run; the binder does not forward that click a second time. Without
    // the hook the binder is the only way in.
    for (const bool hooked : {true, false})
    {
        SCOPED_TRACE(hooked ? "hooked" : "not hooked");
        // The hook list is static and shared by all cameras, so each pass begins by emptying it.
        XUI::UICamera::eventHook.clear();
        if (hooked)
            XUI::UICamera::eventHook.push_back(&XUI::UILuaEventRouter::Notify);
        // Otherwise the second pass would still see the click of the first.
        ClearLog();
        UIScrollList* list = MakeList(400.0f, 1);
        Run("handlers = { OnClickObject = function(self, o) log[#log + 1] = 'click ' .. GameObject.get_name(o) end } me = {}");
        auto* router = view->AddComponent<XUI::UILuaEventRouter>();
        ::lua_getglobal(L(), "handlers");
        const int table = ::luaL_ref(L(), LUA_REGISTRYINDEX);
        ::lua_getglobal(L(), "me");
        const int self = ::luaL_ref(L(), LUA_REGISTRYINDEX);
        router->SetLuaTable(table, self);
        auto* binder = listObject->AddComponent<XUI::UIListLuaBinder>();
        binder->Start();
        list->SetItemCount(3);
        Transform* label = list->GetItem(1)->Find(tressel::NewString("Label"));
        ASSERT_NE(label, nullptr);
        label->get_gameObject()->GetComponent<XUI::UIScrollListItemEvents>()->Start();
        // Sending the event through the camera runs the cell's handlers and the hook. A binder
        // that always forwarded would log the click twice in the hooked pass.
        XUI::UICamera::SendEvent(label->get_gameObject(), "OnClick", nullptr, false);
        EXPECT_EQ(Log(), "click Label");
        // The router and the list go with the view, so the first pass cannot answer the click of
        // the second.
        MovraEngine::Object::DestroyImmediate(view);
    }
    // Emptied again so that no later test finds the router still hooked.
    XUI::UICamera::eventHook.clear();
}
} // namespace
