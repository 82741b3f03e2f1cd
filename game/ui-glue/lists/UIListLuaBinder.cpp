/*
 * Lets Lua scripts fill and steer a recycling scroll list. The global functions check their first
 * argument, convert between Lua's 1-based and the list's 0-based indices and call the list. The
 * component subscribes to the list's callbacks in Start: a cell refresh calls the Lua function
 * held in itemFunctionRef, and item events go on to the router unless the event camera's hook
 * already delivers them there. The reference lives in the Lua registry, is replaced by
 * LuaSetItemFunction and is released in OnDestroy.
 */
#include "game/ui-glue/lists/UIListLuaBinder.h"

#include <algorithm>
#include <vector>

#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/ui-glue/lists/UIFixedList.h"
#include "game/ui-glue/lists/UIScrollList.h"
#include "game/ui-glue/lua-events/UILuaEventNames.h"
#include "game/ui-glue/lua-events/UILuaEventRouter.h"
#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-widgets/events/UICamera.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
namespace
{
using MovraEngine::GameObject;
namespace ListNames = ListLuaNames;

tressel::ClassDef<UIListLuaBinder, MovraEngine::MovraBehaviour> s_UIListLuaBinder(
    "Game.dll", "", "UIListLuaBinder",
    [](tressel::ClassBuilder<UIListLuaBinder>& c)
    {
        c.Constructor<&UIListLuaBinder::Ctor>();
        c.Field("itemFunctionRef", &UIListLuaBinder::itemFunctionRef, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("eventDispatcher", &UIListLuaBinder::eventDispatcher, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&UIListLuaBinder::Start>("Start", MovraEngine::kPrivateMethod);
        // Subscribe looks up these four handlers by name and parameter count, so a change of
        // either has to be made in Start as well.
        c.Method<&UIListLuaBinder::OnItemUpdate>("OnItemUpdate");
        c.Method<&UIListLuaBinder::OnItemClick>("OnItemClick");
        c.Method<&UIListLuaBinder::OnItemPress>("OnItemPress");
        c.Method<&UIListLuaBinder::OnItemDoubleClick>("OnItemDoubleClick");
        c.Method<&UIListLuaBinder::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
    });

bool BinderAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// Combining adds the handler behind those already in the field, so other subscribers of the list
// stay connected.
template <class Handler> void Subscribe(Handler*& field, UIListLuaBinder* binder, const char* method, int arity)
{
    const tressel::MethodHandle found = tressel::FindMethod(tressel::ClassOf<UIListLuaBinder>(), method, arity);
    field = static_cast<Handler*>(
        tressel::DelegateCombine(field, tressel::CreateDelegate(tressel::ClassOf<Handler>(), binder, found.method)));
}

// Argument 1 as a scroll list (of that class or a subclass); any other value counts as absent.
UIScrollList* ListArgument(lua_State* L)
{
    if (::lua_type(L, 1) != LUA_TUSERDATA)
        return nullptr;
    tressel::Object* value = Game::LuaMarshal::ReadValue(L, 1);
    auto* list = MovraEngine::AsInstance<UIScrollList>(value);
    return BinderAlive(list) ? list : nullptr;
}

UIScrollList* CheckedList(lua_State* L)
{
    // Unlike LuaGetItem, which returns nothing for a wrong argument, the functions that use this
    // raise a Lua error.
    UIScrollList* list = ListArgument(L);
    if (list == nullptr)
        Game::LuaMarshal::RaiseWithTraceback(L, ListNames::kNotAList);
    return list;
}

// Lua converts a missing or non-numeric argument to 0, which the index functions below ignore and
// LuaSetItemCount takes as an empty list.
int32_t IntegerArgument(lua_State* L, int index) { return Game::LuaApi::lua_tointeger(L, index); }

void PushObject(lua_State* L, GameObject* object)
{
    Game::LuaMarshal::PushManaged(L, object, LuaEventNames::kGameObjectClass);
}

int LuaSetItemCount(lua_State* L)
{
    CheckedList(L)->SetItemCount(IntegerArgument(L, 2));
    return 0;
}

int LuaSetItemFunction(lua_State* L)
{
    UIScrollList* list = CheckedList(L);
    UIListLuaBinder* binder = list->get_gameObject()->GetComponent<UIListLuaBinder>();
    // Without a binder on the list's object, or with something other than a function, the previous
    // item function stays in use.
    if (!BinderAlive(binder) || !lua_isfunction(L, 2))
        return 0;
    // Releasing the old reference lets Lua collect the old function. The new one is first called
    // at the next cell refresh, as nothing is refreshed here.
    if (binder->itemFunctionRef != Game::LuaRefs::NoRef)
        ::luaL_unref(L, LUA_REGISTRYINDEX, binder->itemFunctionRef);
    ::lua_pushvalue(L, 2);
    binder->itemFunctionRef = ::luaL_ref(L, LUA_REGISTRYINDEX);
    return 0;
}

int LuaGetItem(lua_State* L)
{
    // The argument count picks the form. Two arguments, list and index, return the cell at that
    // index; otherwise an object inside a cell returns the cell and its index.
    if (::lua_gettop(L) == 2)
    {
        UIScrollList* list = ListArgument(L);
        if (list == nullptr)
            return 0;
        const int32_t index = IntegerArgument(L, 2);
        if (index <= 0)
            return 0;
        MovraEngine::Transform* cell = list->GetItem(index - 1);
        // The list gives null for an index whose row is not in the pool at the moment, and the
        // script then gets no result.
        if (!BinderAlive(cell))
            return 0;
        PushObject(L, cell->get_gameObject());
        return 1;
    }
    if (::lua_type(L, 1) != LUA_TUSERDATA)
        return 0;
    tressel::Object* value = Game::LuaMarshal::ReadValue(L, 1);
    // The class must be GameObject itself; a component handed over by a script is not accepted.
    if (value == nullptr || value->klass != tressel::ClassOf<GameObject>() || !BinderAlive(static_cast<GameObject*>(value)))
        return 0;
    // The search goes upwards, so a collider deep inside a cell still finds it. A cell with
    // dataIndex 4 is returned with index 5.
    UIScrollListItem* item = FindComponentUpward<UIScrollListItem>(static_cast<GameObject*>(value));
    if (!BinderAlive(item))
        return 0;
    PushObject(L, item->get_gameObject());
    ::lua_pushinteger(L, item->dataIndex + 1);
    return 2;
}

int LuaGetFirstVisibleIndex(lua_State* L)
{
    ::lua_pushinteger(L, CheckedList(L)->GetFirstVisibleIndex() + 1);
    return 1;
}

int LuaScrollToIndex(lua_State* L)
{
    UIScrollList* list = CheckedList(L);
    // Index 1 is the first item; zero and negative values leave the list where it is.
    const int32_t index = IntegerArgument(L, 2);
    if (index > 0)
        list->ScrollToIndex(index - 1);
    return 0;
}

int LuaClear(lua_State* L)
{
    // The rows are hidden, not destroyed, and serve again when a count is set later.
    CheckedList(L)->SetItemCount(0);
    return 0;
}

int LuaRefreshVisible(lua_State* L)
{
    CheckedList(L)->RefreshVisible();
    return 0;
}

int LuaRecycleRows(lua_State* L)
{
    // Runs the step the panel triggers when its clip moves. OnClipMoved does not use its argument,
    // so null will do.
    CheckedList(L)->OnClipMoved(nullptr);
    return 0;
}

int LuaScrollToTop(lua_State* L)
{
    CheckedList(L)->ScrollToTop();
    return 0;
}

int LuaScrollToEnd(lua_State* L)
{
    CheckedList(L)->ScrollToEnd();
    return 0;
}
} // namespace

// Marks that no function is chosen yet; OnItemUpdate returns early on this value.
void UIListLuaBinder::Ctor() { itemFunctionRef = Game::LuaRefs::NoRef; }

void UIListLuaBinder::Start()
{
    eventDispatcher = FindComponentUpward<UILuaEventRouter>(get_gameObject());
    UIScrollList* list = get_gameObject()->GetComponent<UIScrollList>();
    // The subscriptions begin here, so cells refreshed before Start do not reach the Lua function.
    if (!BinderAlive(list))
        return;
    Subscribe(list->onItemUpdate, this, "OnItemUpdate", 2);
    Subscribe(list->onItemClick, this, "OnItemClick", 1);
    Subscribe(list->onItemPress, this, "OnItemPress", 2);
    Subscribe(list->onItemDoubleClick, this, "OnItemDoubleClick", 1);
}

void UIListLuaBinder::OnItemUpdate(MovraEngine::Transform* cell, int32_t dataIndex)
{
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    // The VM can be gone while the list still refreshes, for instance during shutdown, so it is
    // looked up on each call and not kept.
    if (!BinderAlive(cell) || itemFunctionRef == Game::LuaRefs::NoRef || vm == nullptr || vm->L == nullptr)
        return;
    lua_State* L = vm->L;
    ::lua_checkstack(L, 3);
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, itemFunctionRef);
    // The three reserved stack slots are for the function, the cell and the index, pushed in the
    // order the call expects. Data index 0 arrives in Lua as 1.
    PushObject(L, cell->get_gameObject());
    ::lua_pushinteger(L, dataIndex + 1);
    vm->PCallNoResults(2);
}

// While the event camera delivers an event, its hook hands the same event to the router
// above the cell once the cell's own handlers have run; forwarding it from here as well would
// reach the scripts twice. Events raised outside the camera's delivery are still forwarded.
bool UIListLuaBinder::ReachesRouter(GameObject* item)
{
    // True is returned only past this test, so the three handlers below may use eventDispatcher
    // without one of their own.
    if (!BinderAlive(eventDispatcher))
        return false;
    if (!UICamera::notifying || !BinderAlive(item))
        return true;
    // The hook matters only if the router's Notify is installed; without it nobody else delivers
    // the event and it has to be forwarded.
    const std::vector<UICamera::EventHook>& hooks = UICamera::eventHook;
    if (std::find(hooks.begin(), hooks.end(), &UILuaEventRouter::Notify) == hooks.end())
        return true;
    // The hook serves the nearest router above the item. If that is a different one from
    // eventDispatcher, the latter has not been served and the event is still forwarded.
    UILuaEventRouter* viaHook = item->GetComponentInParent<UILuaEventRouter>();
    return !(BinderAlive(viaHook) && viaHook == eventDispatcher);
}

void UIListLuaBinder::OnItemClick(GameObject* item)
{
    if (ReachesRouter(item))
        eventDispatcher->HandleClick(item);
}

void UIListLuaBinder::OnItemPress(GameObject* item, bool pressed)
{
    if (ReachesRouter(item))
        eventDispatcher->HandlePress(item, pressed);
}

void UIListLuaBinder::OnItemDoubleClick(GameObject* item)
{
    if (ReachesRouter(item))
        eventDispatcher->HandleDoubleClick(item);
}

void UIListLuaBinder::OnDestroy()
{
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    // With the Lua state gone its registry is gone too, and there is nothing left to release.
    if (vm == nullptr || vm->L == nullptr)
        return;
    ::luaL_unref(vm->L, LUA_REGISTRYINDEX, itemFunctionRef);
    // luaL_unref ignores the no-reference value, so a binder that was never given a function
    // passes through here as well.
    itemFunctionRef = Game::LuaRefs::NoRef;
}

void UIListLuaBinder::RegisterLuaFunctions(lua_State* L)
{
    const struct
    {
        const char* name;
        Game::LuaCFunction function;
    } functions[] = {
        {ListNames::kSetItemCount, &LuaSetItemCount},       {ListNames::kSetItemFunction, &LuaSetItemFunction},
        {ListNames::kGetItem, &LuaGetItem},                 {ListNames::kGetFirstVisibleIndex, &LuaGetFirstVisibleIndex},
        {ListNames::kScrollToIndex, &LuaScrollToIndex},     {ListNames::kClear, &LuaClear},
        {ListNames::kRefreshVisible, &LuaRefreshVisible},   {ListNames::kRecycleRows, &LuaRecycleRows},
        {ListNames::kScrollToTop, &LuaScrollToTop},         {ListNames::kScrollToEnd, &LuaScrollToEnd},
    };
    for (const auto& entry : functions)
    {
        // lua_setfield pops the function, so the stack is level after each entry. Lua copies the
        // name, and the local array need not outlive the call.
        Game::LuaApi::PushManagedFunction(L, entry.function);
        ::lua_setfield(L, LUA_GLOBALSINDEX, entry.name);
    }
}

void detail::LinkUIListClasses()
{
    (void)s_UIListLuaBinder;
    // One call covers the binder and both list kinds.
    detail::LinkUIScrollList();
    detail::LinkUIFixedList();
}
} // namespace XUI
