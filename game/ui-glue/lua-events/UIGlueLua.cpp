/*
 * Binds the UI glue's classes to Lua and hooks its event router into the event camera.
 * RegisterUIGlueLuaBindings fills the wrap registry, and StartUIGlue then does the work that needs
 * the running UI: the camera hook, the list functions and the rig. Functions that need a Lua
 * function or table read the Lua stack themselves through the argument checks at the top, while
 * plain calls are bound by their C++ signature. Listener calls end in a UILuaEventListener
 * component on the object concerned, and router tables are passed on as registry references.
 */
#include "game/ui-glue/lua-events/UIGlueLua.h"

#include <algorithm>
#include <string>
#include <vector>

#include "game/lua/LuaBinder.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaWrapRegistry.h"
#include "game/ui-glue/UIMessageRelay.h"
#include "game/ui-glue/lists/UIBetterGrid.h"
#include "game/ui-glue/lists/UIClipVisibilityNotifier.h"
#include "game/ui-glue/lists/UIFixedList.h"
#include "game/ui-glue/lists/UIItemTable.h"
#include "game/ui-glue/lists/UIListLuaBinder.h"
#include "game/ui-glue/lists/UIScrollList.h"
#include "game/ui-glue/lua-events/UILuaEventListener.h"
#include "game/ui-glue/lua-events/UILuaEventNames.h"
#include "game/ui-glue/lua-events/UILuaEventRouter.h"
#include "game/ui-glue/lua-events/UIWidgetEventBridge.h"
#include "game/ui-glue/widgets/UICameraRig.h"
#include "game/ui-toolkit/UIRoot.h"
#include "platform/tressel/Class.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
namespace
{
using MovraEngine::GameObject;

// Texts for the argument checks below; the argument numbers in them are Lua stack positions, which
// start at 1.
constexpr const char* kNotAnObject = "UILuaEventListener: argument 1 is not a game object";
constexpr const char* kNotAName = "UILuaEventListener: argument 2 is not an event name";
constexpr const char* kNotAFunction = "UILuaEventListener: argument 3 is not a function";
constexpr const char* kNotATable = "UILuaEventRouter.SetLuaTable: the handler table and the self value must be tables";

// Gives null for a value that is not userdata, for an instance of another class and for an object
// that fails the engine's own bool test, so callers have a single null check to make.
GameObject* ObjectArgument(lua_State* L, int index)
{
    // Tested first, so that strings, tables and nil never reach the conversion to an engine
    // object.
    if (::lua_type(L, index) != LUA_TUSERDATA)
        return nullptr;
    tressel::Object* value = Game::LuaMarshal::ReadValue(L, index);
    GameObject* object = MovraEngine::AsInstance<GameObject>(value);
    return MovraEngine::Object::op_Implicit(object) ? object : nullptr;
}

// The callers use the result without a test of their own, so they depend on the raise not
// returning here.
GameObject* CheckedObject(lua_State* L)
{
    GameObject* object = ObjectArgument(L, 1);
    if (object == nullptr)
        Game::LuaMarshal::RaiseWithTraceback(L, kNotAnObject);
    return object;
}

// Tests the exact Lua type because lua_tolstring also accepts a number and turns the stack slot
// into a string. The text is copied with its length, but callers pass on c_str(), so a name counts
// only up to its first zero byte.
std::string CheckedName(lua_State* L)
{
    if (::lua_type(L, 2) != LUA_TSTRING)
        Game::LuaMarshal::RaiseWithTraceback(L, kNotAName);
    size_t length = 0;
    const char* text = ::lua_tolstring(L, 2, &length);
    return std::string(text, length);
}

// Cuts the stack to three values, which leaves the function on top. With five arguments, for
// example, the last two are dropped. Calls that follow pass only the event name, so the stack must
// stay in this state until they run.
void CheckedFunction(lua_State* L)
{
    if (::lua_type(L, 3) != LUA_TFUNCTION)
        Game::LuaMarshal::RaiseWithTraceback(L, kNotAFunction);
    ::lua_settop(L, 3);
}

int LuaAddListener(lua_State* L)
{
    GameObject* object = CheckedObject(L);
    const std::string name = CheckedName(L);
    CheckedFunction(L);
    // An existing component is reused, so repeated calls for one object add handlers to the same
    // component rather than stacking up new ones.
    UILuaEventListener* component = object->GetComponent<UILuaEventListener>();
    if (!MovraEngine::Object::op_Implicit(component))
        component = object->AddComponent<UILuaEventListener>();
    component->AddHandler(name.c_str());
    return 0;
}

// Takes the same three arguments as adding, the function included, and returns whether a handler
// was removed. An object without the component gives false, and none is created for it.
int LuaRemoveListener(lua_State* L)
{
    GameObject* object = CheckedObject(L);
    const std::string name = CheckedName(L);
    CheckedFunction(L);
    UILuaEventListener* component = object->GetComponent<UILuaEventListener>();
    // The component test must stand first: the && keeps RemoveHandler from being called on a
    // missing component.
    const bool removed = MovraEngine::Object::op_Implicit(component) && component->RemoveHandler(name.c_str());
    ::lua_pushboolean(L, removed);
    return 1;
}

// Asks by name only, so unlike adding and removing it needs no function argument.
int LuaHasListener(lua_State* L)
{
    GameObject* object = CheckedObject(L);
    const std::string name = CheckedName(L);
    UILuaEventListener* component = object->GetComponent<UILuaEventListener>();
    ::lua_pushboolean(L, MovraEngine::Object::op_Implicit(component) && component->HasHandler(name.c_str()));
    return 1;
}

// Accepts a null array and skips entries that fail the engine's bool test. Only the handlers go;
// the components stay on their objects and can be filled again.
void ClearAll(tressel::ArrayOf<UILuaEventListener*>* components)
{
    for (uint32_t i = 0; components != nullptr && i < components->length; ++i)
        if (MovraEngine::Object::op_Implicit(components->Items()[i]))
            components->Items()[i]->RemoveAllHandlers();
}

int LuaClearListeners(lua_State* L)
{
    ClearAll(CheckedObject(L)->GetComponents<UILuaEventListener>());
    return 0;
}

int LuaClearListenersInChildren(lua_State* L)
{
    ClearAll(CheckedObject(L)->GetComponentsInChildren<UILuaEventListener>(true));
    return 0;
}

// router:SetLuaTable(handlers, self): a registry reference of each table goes to the router.
int LuaSetLuaTable(lua_State* L)
{
    // Called with a colon from Lua, so the router is argument 1, the handler table 2 and the self
    // value 3.
    tressel::Object* value = Game::LuaMarshal::ReadValue(L, 1);
    auto* router = MovraEngine::AsInstance<UILuaEventRouter>(value);
    if (!MovraEngine::Object::op_Implicit(router))
        Game::LuaMarshal::RaiseWithTraceback(L, Game::LuaMarshal::kInvalidObjectText);
    // Both tables are checked before the first reference is made, so a bad self value cannot leave
    // a registry entry for the handler table behind.
    if (::lua_type(L, 2) != LUA_TTABLE || ::lua_type(L, 3) != LUA_TTABLE)
        Game::LuaMarshal::RaiseWithTraceback(L, kNotATable);
    ::lua_pushvalue(L, 2);
    // luaL_ref pops the value it stores, hence the pushed copy: the stack goes from three values
    // to four and back to three, and index 3 still holds the self value for the next step.
    const int32_t table = ::luaL_ref(L, LUA_REGISTRYINDEX);
    ::lua_pushvalue(L, 3);
    const int32_t self = ::luaL_ref(L, LUA_REGISTRYINDEX);
    // From here the router holds both reference numbers; nothing in this function releases them.
    router->SetLuaTable(table, self);
    return 0;
}

// The few game-object members the UI scripts need to reach their objects.
GameObject* LuaFind(tressel::String* name) { return GameObject::Find(name); }
// Bound as a static, so the object is an ordinary first argument, as in the other helpers here
// that take one.
tressel::String* LuaObjectName(GameObject* object) { return object->get_name(); }
MovraEngine::Component* LuaGetComponent(GameObject* object, tressel::String* className)
{
    return object->GetComponentByName(className);
}
// A game class by its name (the UI glue's components have no namespace), else the engine's lookup.
MovraEngine::Component* LuaAddComponent(GameObject* object, tressel::String* className)
{
    // A null name skips the class lookup and, like a name that matches no game class, goes to the
    // engine's overload below.
    if (className != nullptr)
        if (tressel::Class* klass = tressel::FindClassByTypeName(tressel::StringToUtf8(className).c_str()))
            return object->AddComponent(static_cast<tressel::TypeObject*>(tressel::TypeObjectForClass(klass)));
    return object->AddComponent(className);
}
// The path is looked up from the object's own transform; a miss returns null, not an error.
GameObject* LuaFindChild(GameObject* object, tressel::String* path)
{
    MovraEngine::Transform* found = object->get_transform()->Find(path);
    return MovraEngine::Object::op_Implicit(found) ? found->get_gameObject() : nullptr;
}
// A collider sized to the object's widget, so the event camera can hit it.
void LuaAddWidgetCollider(GameObject* object) { UIWidgetTools::AddWidgetCollider(object); }
GameObject* LuaComponentObject(MovraEngine::Component* component) { return component->get_gameObject(); }
} // namespace

void RegisterUIGlueLuaBindings()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work starts, so a nested or later call returns at once and no class is
    // committed twice from here.
    registered = true;
    detail::LinkUIWidgetEventBridge();
    detail::LinkUILuaEventRouter();
    detail::LinkUILuaEventListener();
    detail::LinkUIMessageRelay();
    detail::LinkUIListClasses();
    // The box collider the toolkit gives its widgets: detaching and the lists look for it.
    MovraEngine::RegisterMovraEnginePhysics();
    // A name that is already bound keeps its existing binding, and then none of the functions
    // listed here are added to it. The same holds for the two guarded classes below.
    if (!Game::LuaWrapRegistry::IsBound(LuaEventNames::kGameObjectClass))
        Game::LuaClass<GameObject>(LuaEventNames::kGameObjectClass)
            .Static<&LuaFind>("Find")
            .Static<&LuaObjectName>("get_name")
            .Static<&LuaGetComponent>("GetComponent")
            .Static<&LuaAddComponent>("AddComponent")
            .Static<&LuaFindChild>("FindChild")
            .Commit();
    if (!Game::LuaWrapRegistry::IsBound("Component"))
        Game::LuaClass<MovraEngine::Component>("Component").Static<&LuaComponentObject>("get_gameObject").Commit();
    if (!Game::LuaWrapRegistry::IsBound("UIWidgetTools"))
        Game::LuaClass<void>("UIWidgetTools").Static<&LuaAddWidgetCollider>("AddWidgetCollider").Commit();
    // Names Component as its base, so it comes after the step that makes sure Component is bound.
    // SetLuaTable goes in as a raw Lua function because it has to take registry references to its
    // tables.
    Game::LuaClass<UILuaEventRouter>("UILuaEventRouter")
        .Base("Component")
        .Function("SetLuaTable", &LuaSetLuaTable)
        .Method<&UILuaEventRouter::DetachChildren>("DetachChildren")
        .Method<&UILuaEventRouter::AttachChildren>("AttachChildren")
        .Field<&UILuaEventRouter::tickInterval>("tickInterval")
        .Commit();
    // All five are raw Lua functions that take the game object as argument 1, not a listener
    // component.
    Game::LuaClass<UILuaEventListener>("UILuaEventListener")
        .Base("Component")
        .Function("AddListener", &LuaAddListener)
        .Function("RemoveListener", &LuaRemoveListener)
        .Function("HasListener", &LuaHasListener)
        .Function("ClearListeners", &LuaClearListeners)
        .Function("ClearListenersInChildren", &LuaClearListenersInChildren)
        .Commit();
    Game::LuaClass<void>("UICameraRig")
        .Static<&UICameraRig::get_RootObject>("get_RootObject")
        .Static<&UICameraRig::get_UIRoot>("get_UIRoot")
        .Static<&UICameraRig::get_CameraObject>("get_CameraObject")
        .Static<&UICameraRig::get_Camera>("get_Camera")
        .Static<&UICameraRig::get_CameraComponent>("get_CameraComponent")
        .Static<&UICameraRig::get_UICamera>("get_UICamera")
        .Commit();
    // Only the base is given, so Lua gets Component's members on a scroll list and none of the
    // list's own through this binding.
    Game::LuaClass<UIScrollList>("UIScrollList").Base("Component").Commit();
    Game::LuaClass<UIFixedList>("UIFixedList")
        .Base("Component")
        .Method<&UIFixedList::SetCount>("SetCount")
        .Method<&UIFixedList::GetCount>("GetCount")
        .Method<&UIFixedList::GetItem>("GetItem")
        .Method<&UIFixedList::ShowFullGrid>("ShowFullGrid")
        .Commit();
    Game::LuaClass<UIMessageRelay>("UIMessageRelay").Base("Component").Method<&UIMessageRelay::Send>("Send").Commit();
    // The item strip, the item table and the clip notifier.
    detail::LinkUIBetterGrid();
    // Each of these classes is linked before its Lua binding is added further down.
    detail::LinkUIItemTable();
    detail::LinkUIClipVisibilityNotifier();
    detail::AddUIBetterGridLua();
    detail::AddUIItemTableLua();
    detail::AddUIClipVisibilityNotifierLua();
}

void StartUIGlue(lua_State* L)
{
    std::vector<UICamera::EventHook>& hooks = UICamera::eventHook;
    // The hook list is shared and outlives this call, so a second start would otherwise add Notify
    // again and have it run twice for one event.
    if (std::find(hooks.begin(), hooks.end(), &UILuaEventRouter::Notify) == hooks.end())
        hooks.push_back(&UILuaEventRouter::Notify);
    // Without a Lua state only the list functions are left out; the hook and the rig are still set
    // up.
    if (L != nullptr)
        UIListLuaBinder::RegisterLuaFunctions(L);
    UICameraRig::EnsureCreated();
}
} // namespace XUI
