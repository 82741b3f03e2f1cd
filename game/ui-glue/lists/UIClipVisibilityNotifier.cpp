/*
 * Tests the world position of each direct child against a panel's rectangle on every Update and
 * acts on the answer in one of two ways. With toggleObjects on, the child is switched on or off
 * and nothing is remembered. With it off, the answer is compared with the one kept in the two
 * parallel lists, and a change calls the Lua function held as a registry reference. The component
 * owns that reference until set_luaFunction replaces it or OnDestroy releases it.
 */
#include "game/ui-glue/lists/UIClipVisibilityNotifier.h"

#include "game/lua/LuaBinder.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/ui-glue/lua-events/UILuaEventNames.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"

namespace XUI
{
namespace
{
using MovraEngine::Transform;
using MovraEngine::Vector3;

bool NotifierAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// An upright rectangle in world space; depth is ignored. The comparisons are strict: with corners
// (-2, -1) and (2, 1), the point (2, 0) is outside because 2 < 2 fails.
struct PanelArea
{
    float xMin, yMin, xMax, yMax;
    // The world position is compared with the world corners: comparing its offset from the
    // centre with them gives a wrong answer for any panel off the origin (its own centre outside).
    bool Contains(const Vector3& p) const { return xMin < p.x && p.x < xMax && yMin < p.y && p.y < yMax; }
};

// Does not check the panel: Update and IsInside do that before they get here.
PanelArea AreaOf(UIPanel* panel)
{
    tressel::ArrayOf<Vector3>* corners = panel->get_worldCorners();
    const Vector3 c0 = corners->Items()[0];
    const Vector3 c2 = corners->Items()[2];
    return {c0.x, c0.y, c2.x, c2.y};
}

tressel::ClassDef<UIClipVisibilityNotifier, MovraEngine::MovraBehaviour> s_UIClipVisibilityNotifier(
    "Game.dll", "", "UIClipVisibilityNotifier",
    [](tressel::ClassBuilder<UIClipVisibilityNotifier>& c)
    {
        // A registry reference means something only to the Lua state that made it, so it is not
        // serialized, and neither is the history of what was reported.
        constexpr auto kRunTime = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
        GrowList<Transform*>::ListClass();
        GrowList<int32_t>::ListClass();
        c.Constructor<&UIClipVisibilityNotifier::Ctor>();
        c.Field("area", &UIClipVisibilityNotifier::area);
        c.Field("toggleObjects", &UIClipVisibilityNotifier::toggleObjects);
        c.Field("visibilityKeys", &UIClipVisibilityNotifier::visibilityKeys, kRunTime);
        c.Field("visibilityValues", &UIClipVisibilityNotifier::visibilityValues, kRunTime);
        c.Field("luaFunction", &UIClipVisibilityNotifier::luaFunction, kRunTime);
        c.Field("lastEntry", &UIClipVisibilityNotifier::lastEntry, kRunTime);
        c.Method<&UIClipVisibilityNotifier::set_luaFunction>("set_luaFunction");
        c.Method<&UIClipVisibilityNotifier::CheckChildren>("CheckChildren");
        c.Method<&UIClipVisibilityNotifier::SetVisible>("SetVisible");
        c.Method<&UIClipVisibilityNotifier::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<&UIClipVisibilityNotifier::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
    });

// notifier:set_luaFunction(f): a function is referenced in the registry and handed over (the
// notifier owns it); a number is taken as a reference already made; nil clears.
int LuaSetFunction(lua_State* L)
{
    auto* notifier = MovraEngine::AsInstance<UIClipVisibilityNotifier>(Game::LuaMarshal::ReadValue(L, 1));
    if (!NotifierAlive(notifier))
        Game::LuaMarshal::RaiseWithTraceback(L, Game::LuaMarshal::kInvalidObjectText);
    // Zero means no function. Nil and a missing argument both leave it so, since the last test
    // refuses only types above LUA_TNIL and a missing one is below it.
    int32_t reference = 0;
    if (::lua_type(L, 2) == LUA_TFUNCTION)
    {
        ::lua_pushvalue(L, 2);
        reference = ::luaL_ref(L, LUA_REGISTRYINDEX);
    }
    else if (::lua_type(L, 2) == LUA_TNUMBER)
        reference = static_cast<int32_t>(::lua_tointeger(L, 2));
    else if (::lua_type(L, 2) > LUA_TNIL)
        Game::LuaMarshal::RaiseWithTraceback(L, "UIClipVisibilityNotifier.set_luaFunction: argument 2 is not a function");
    notifier->set_luaFunction(reference);
    return 0;
}

// The two overloads of IsInside need separate names here, because the address of an overloaded
// function is ambiguous as a template argument.
bool LuaIsInsideOf(UIPanel* panel, MovraEngine::GameObject* object)
{
    return UIClipVisibilityNotifier::IsInside(panel, object);
}
bool LuaIsInsideAt(UIPanel* panel, Vector3 position) { return UIClipVisibilityNotifier::IsInside(panel, position); }

// UIClipVisibilityNotifier.IsInside(area, position or object): both take two arguments, so a
// table (a Vector3) names the position form.
int LuaIsInside(lua_State* L)
{
    if (::lua_type(L, 2) == LUA_TTABLE)
        return Game::LuaBind::Member<UIClipVisibilityNotifier, &LuaIsInsideAt>::Call(L);
    return Game::LuaBind::Member<UIClipVisibilityNotifier, &LuaIsInsideOf>::Call(L);
}
} // namespace

void UIClipVisibilityNotifier::Ctor()
{
    toggleObjects = true;
    visibilityKeys = GrowList<Transform*>::New();
    visibilityValues = GrowList<int32_t>::New();
    lastEntry = -1;
}

bool UIClipVisibilityNotifier::IsInside(UIPanel* panel, Vector3 position)
{
    if (!NotifierAlive(panel))
        tressel::RaiseNullReferenceEmpty();
    return AreaOf(panel).Contains(position);
}

bool UIClipVisibilityNotifier::IsInside(UIPanel* panel, MovraEngine::GameObject* object)
{
    if (!NotifierAlive(object))
        tressel::RaiseNullReferenceEmpty();
    return IsInside(panel, object->get_transform()->get_position());
}

void UIClipVisibilityNotifier::Update()
{
    if (NotifierAlive(area))
        CheckChildren();
}

void UIClipVisibilityNotifier::CheckChildren()
{
    // The box and the child count are read once, so one pass judges its children against the same
    // area, and a child the Lua function appends meanwhile waits for the next pass.
    const PanelArea box = AreaOf(area);
    Transform* own = get_transform();
    const int32_t n = own->get_childCount();
    for (int32_t i = 0; i < n; ++i)
    {
        Transform* child = own->GetChild(i);
        SetVisible(child->get_gameObject(), box.Contains(child->get_position()));
    }
}

// Children are visited in child order and entries appended in first-seen order, so the
// entry usually follows the last one found.
int32_t UIClipVisibilityNotifier::FindEntry(Transform* key)
{
    if (visibilityKeys->count == 0)
        return -1;
    Transform** keys = visibilityKeys->items->Items();
    // With three entries and lastEntry 0, entry 1 is tried first. After entry 2 the hint is 3,
    // past the end, so the scan below starts again from 0.
    const int32_t hint = lastEntry + 1;
    if (hint >= 0 && hint < visibilityKeys->count && keys[hint] == key)
        return lastEntry = hint;
    for (int32_t i = 0; i < visibilityKeys->count; ++i)
        if (keys[i] == key)
            return lastEntry = i;
    return -1;
}

void UIClipVisibilityNotifier::SetVisible(MovraEngine::GameObject* object, bool visible)
{
    if (toggleObjects)
    {
        XUITools::SetActiveTree(object, visible, false);
        return;
    }
    Transform* key = object->get_transform();
    const int32_t entry = FindEntry(key);
    // A child without an entry counts as outside. One first seen outside is therefore neither
    // reported nor stored; on entering it is reported with true and appended as 1, and on leaving
    // it is reported with false and its entry becomes 0.
    const bool was = entry >= 0 && visibilityValues->items->Items()[entry] != 0;
    if (luaFunction == 0 || visible == was)
        return;
    // The early returns from here on come before the new state is stored, so the change is still
    // pending and the next check tries to report it again.
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    if (vm == nullptr || vm->L == nullptr)
        return;
    lua_State* L = vm->L;
    ::lua_checkstack(L, 3);
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, luaFunction);
    if (::lua_type(L, -1) != LUA_TFUNCTION)
    {
        ::lua_pop(L, 1);
        return;
    }
    Game::LuaMarshal::PushManaged(L, object, LuaEventNames::kGameObjectClass);
    ::lua_pushboolean(L, visible);
    vm->PCallNoResults(2);
    // The index found before the call still fits, as entries are never removed or moved.
    if (entry >= 0)
        visibilityValues->items->Items()[entry] = visible ? 1 : 0;
    else
    {
        visibilityKeys->Add(key);
        visibilityValues->Add(visible ? 1 : 0);
        lastEntry = visibilityKeys->count - 1;
    }
}

// Takes ownership of the reference; 0 clears. The stored states are kept, so a new function is not
// told again about children already recorded as inside.
void UIClipVisibilityNotifier::set_luaFunction(int32_t reference)
{
    if (luaFunction != 0)
        if (Game::LuaVm* vm = Game::LuaVmHolder::Get(); vm != nullptr && vm->L != nullptr)
            ::luaL_unref(vm->L, LUA_REGISTRYINDEX, luaFunction);
    luaFunction = reference;
}

void UIClipVisibilityNotifier::OnDestroy()
{
    if (luaFunction == 0)
        return;
    if (Game::LuaVm* vm = Game::LuaVmHolder::Get(); vm != nullptr && vm->L != nullptr)
    {
        ::luaL_unref(vm->L, LUA_REGISTRYINDEX, luaFunction);
        // Cleared so that a later set_luaFunction cannot release the same reference twice.
        luaFunction = 0;
    }
}

void detail::AddUIClipVisibilityNotifierLua()
{
    Game::LuaClass<UIClipVisibilityNotifier>("UIClipVisibilityNotifier")
        .Base("Component")
        .Field<&UIClipVisibilityNotifier::area>("area")
        .Field<&UIClipVisibilityNotifier::toggleObjects>("toggleObjects")
        .Function("set_luaFunction", &LuaSetFunction)
        .Function("IsInside", &LuaIsInside)
        .Commit();
}

// Gives other code a symbol to call, so that a linker taking this object from a static library
// keeps it and its static registration runs.
void detail::LinkUIClipVisibilityNotifier() { (void)s_UIClipVisibilityNotifier; }
} // namespace XUI
