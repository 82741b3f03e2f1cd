// A click from the event camera's notification to a Lua handler (the hook, the nearest
// router, the function lookup with its object variant, the protected call) against a bare
// protected call of an empty Lua function on the same state (reported ratio); and one scroll
// step of a recycling list of 100,000 items against the same step with 100 items (the pool
// does not depend on the count: the ratio must stay near 1).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/lua/LuaVm.h"
#include "game/ui-glue/lists/UIScrollList.h"
#include "game/ui-glue/lua-events/UIGlueLua.h"
#include "game/ui-glue/lua-events/UILuaEventRouter.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsEngine.h"

namespace
{
struct LuaEventsBenchWorld
{
    MovraEngine::GameObject* button = nullptr;

    LuaEventsBenchWorld()
    {
        std::string error;
        if (!WidgetTests::StartWidgetsEngine(error))
        {
            std::fprintf(stderr, "lua events bench: %s\n", error.c_str());
            std::exit(1);
        }
        XUI::RegisterUIGlueLuaBindings();
        Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
        Game::LuaVmHolder::Get()->RegisterWrapClasses();
        lua_State* L = Game::LuaVmHolder::Get()->L;
        const char* chunk = "handlers = { OnClick = function(self, name) end } selfValue = {} function empty() end";
        if (luaL_loadstring(L, chunk) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            std::exit(1);
        MovraEngine::GameObject* root = MovraEngine::GameObject::New("Root");
        button = MovraEngine::GameObject::New("Button");
        button->get_transform()->set_parent(root->get_transform());
        auto* router = root->AddComponent<XUI::UILuaEventRouter>();
        lua_getglobal(L, "handlers");
        const int table = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_getglobal(L, "selfValue");
        const int self = luaL_ref(L, LUA_REGISTRYINDEX);
        router->SetLuaTable(table, self);
        XUI::UICamera::eventHook.push_back(&XUI::UILuaEventRouter::Notify);
    }
};

LuaEventsBenchWorld& World()
{
    static LuaEventsBenchWorld world;
    return world;
}

void BM_ClickToLuaHandler(benchmark::State& state)
{
    MovraEngine::GameObject* button = World().button;
    for (auto _ : state)
        XUI::UICamera::SendEvent(button, XUI::kOnClick, nullptr);
}
BENCHMARK(BM_ClickToLuaHandler);

void BM_BareLuaPCall(benchmark::State& state)
{
    World();
    lua_State* L = Game::LuaVmHolder::Get()->L;
    for (auto _ : state)
    {
        lua_getglobal(L, "empty");
        lua_pcall(L, 0, 0, 0);
    }
}
BENCHMARK(BM_BareLuaPCall);
} // namespace

namespace
{
// A vertical view 400 long with a list of rows of 100 (a pool of five rows of three cells).
XUI::UIScrollList* MakeBenchList(int32_t items)
{
    World();
    MovraEngine::GameObject* view = MovraEngine::GameObject::New("View");
    auto* panel = view->AddComponent<XUI::UIPanel>();
    panel->set_clipMode(XUI::UIPanel::kSoftClip);
    panel->set_baseClipRegion(MovraEngine::Vector4(0.0f, 0.0f, 300.0f, 400.0f));
    view->AddComponent<XUI::UIScrollView>()->movement = XUI::UIScrollView::Vertical;
    MovraEngine::GameObject* listObject = MovraEngine::GameObject::New("List");
    listObject->get_transform()->set_parent(view->get_transform());
    MovraEngine::GameObject* cell = MovraEngine::GameObject::New("Cell");
    cell->get_transform()->set_parent(listObject->get_transform());
    auto* list = listObject->AddComponent<XUI::UIScrollList>();
    list->columns = 3;
    list->SetItemCount(items);
    return list;
}

// One row forward and one back per iteration, each a clip move the list recycles on.
void ScrollSteps(benchmark::State& state, XUI::UIScrollList* list)
{
    MovraEngine::Transform* at = list->scrollView->get_transform();
    const MovraEngine::Vector3 start = at->get_localPosition();
    const MovraEngine::Vector3 next(start.x, start.y + 100.0f, start.z);
    for (auto _ : state)
    {
        at->set_localPosition(next);
        list->OnClipMoved(nullptr);
        at->set_localPosition(start);
        list->OnClipMoved(nullptr);
    }
}

void BM_ScrollStep100000Items(benchmark::State& state)
{
    static XUI::UIScrollList* list = MakeBenchList(100000);
    ScrollSteps(state, list);
}
BENCHMARK(BM_ScrollStep100000Items);

void BM_ScrollStep100Items(benchmark::State& state)
{
    static XUI::UIScrollList* list = MakeBenchList(100);
    ScrollSteps(state, list);
}
BENCHMARK(BM_ScrollStep100Items);
} // namespace

BENCHMARK_MAIN();
