/*
 * Sends the UI events of an object subtree to one Lua table whose functions are looked up by name
 * at each call. Events reach the handlers in two ways: Notify finds a router for the sender and
 * Dispatch checks message and argument, or a toolkit delegate calls a handler directly. A handler
 * opens with BeginCall, which pushes function, self and sender, adds its own values and closes
 * with EndCall. SetLuaTable supplies the two registry references this needs; before it, and after
 * ReleaseLuaTable, events are dropped. DetachChildren takes routers' callbacks off the widgets
 * below an object.
 */
#include "game/ui-glue/lua-events/UILuaEventRouter.h"

#include <string>
#include <unordered_map>

#include "game/lua/LuaApi.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/ui-glue/lua-events/UILuaEventNames.h"
#include "game/ui-glue/lua-events/UIWidgetEventBridge.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/events/UIEventListener.h"
#include "game/ui-widgets/choice/UIPopupList.h"
#include "game/ui-widgets/choice/UIToggle.h"
#include "game/ui-widgets/input/UIInput.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/springs/Springs.h"
#include "game/ui-widgets/tweens/UIPlayTween.h"
#include "game/ui-widgets/tweens/UITweener.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
namespace
{
namespace Names = LuaEventNames;
using MovraEngine::GameObject;

constexpr const char* kRouterImage = "Game.dll";

// Unsubscribe finds the handlers by these method strings and their parameter counts, so a rename
// has to be made in both places.
tressel::ClassDef<UILuaEventRouter, MovraEngine::MovraBehaviour> s_UILuaEventRouter(
    kRouterImage, "", "UILuaEventRouter",
    [](tressel::ClassBuilder<UILuaEventRouter>& c)
    {
        c.Constructor<&UILuaEventRouter::Ctor>();
        // A registry reference is a number that has meaning within the Lua state that issued it; a
        // saved one would point at something else in the next run.
        c.Field("luaTableRef", &UILuaEventRouter::luaTableRef, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("luaSelfRef", &UILuaEventRouter::luaSelfRef, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("tickInterval", &UILuaEventRouter::tickInterval);
        c.Field("handlerMask", &UILuaEventRouter::handlerMask, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&UILuaEventRouter::HandleClick>("HandleClick");
        c.Method<&UILuaEventRouter::HandleDoubleClick>("HandleDoubleClick");
        c.Method<&UILuaEventRouter::HandlePress>("HandlePress");
        c.Method<&UILuaEventRouter::HandleKey>("HandleKey");
        c.Method<&UILuaEventRouter::HandleDragStart>("HandleDragStart");
        c.Method<&UILuaEventRouter::HandleDrag>("HandleDrag");
        c.Method<&UILuaEventRouter::HandleDragOver>("HandleDragOver");
        c.Method<&UILuaEventRouter::HandleDragOut>("HandleDragOut");
        c.Method<&UILuaEventRouter::HandleDragEnd>("HandleDragEnd");
        c.Method<&UILuaEventRouter::HandleLongPress>("HandleLongPress");
        c.Method<&UILuaEventRouter::HandleInputSubmit>("HandleInputSubmit");
        c.Method<&UILuaEventRouter::HandleInputChange>("HandleInputChange");
        c.Method<&UILuaEventRouter::HandleToggleChange>("HandleToggleChange");
        c.Method<&UILuaEventRouter::HandleToggleExChange>("HandleToggleExChange");
        c.Method<&UILuaEventRouter::HandleProgressChange>("HandleProgressChange");
        c.Method<&UILuaEventRouter::HandlePopupChange>("HandlePopupChange");
        c.Method<&UILuaEventRouter::HandleSpringMove>("HandleSpringMove");
        c.Method<&UILuaEventRouter::HandleTweenFinished>("HandleTweenFinished");
        c.Method<&UILuaEventRouter::HandlePlayTweenFinished>("HandlePlayTweenFinished");
        c.Method<&UILuaEventRouter::SetLuaTable>("SetLuaTable");
        c.Method<&UILuaEventRouter::DetachChildren>("DetachChildren");
        c.Method<&UILuaEventRouter::AttachChildren>("AttachChildren");
        // Tick and ReleaseLuaTable are registered as Update and OnDestroy, so a search for the
        // engine's message names leads here and not to the methods.
        c.Method<&UILuaEventRouter::Tick>("Update", MovraEngine::kPrivateMethod);
        c.Method<&UILuaEventRouter::ReleaseLuaTable>("OnDestroy", MovraEngine::kPrivateMethod);
    });

// Records on an object which router's callbacks sit on its event listener. DetachChildren reads
// owner to know whom to ask for their removal.
tressel::ClassDef<UILuaHookMarker, MovraEngine::MovraBehaviour> s_UILuaHookMarker(
    kRouterImage, "", "UILuaHookMarker",
    [](tressel::ClassBuilder<UILuaHookMarker>& c) { c.Field("owner", &UILuaHookMarker::owner); });

// Can be null. BeginCall tests for that, so code that follows a successful BeginCall uses the
// result without a test.
lua_State* RouterLuaState()
{
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    return vm != nullptr ? vm->L : nullptr;
}

// The run time's error for an argument of the wrong kind: null reference for a missing one,
// invalid cast for another type.
[[noreturn]] void RaiseWrongArgument(tressel::Object* argument, const tressel::Class* expected)
{
    if (argument == nullptr)
        tressel::RaiseNullReferenceEmpty();
    tressel::RaiseInvalidCast(argument->klass, expected);
}

// Rows of the dispatch map, numbered as the router's handlers.
enum Row : int
{
    kClickRow,
    kDoubleClickRow,
    kPressRow,
    kKeyRow,
    kDragStartRow,
    kDragRow,
    kDragOverRow,
    kDragOutRow,
    kDragEndRow,
    kLongPressRow,
};

// Built on the first call and only read afterwards. The keys are message names; which Lua function
// is called is chosen later by the handler. The 10 is a starting bucket count, not a limit.
const std::unordered_map<std::string, int>& DispatchMap()
{
    static const std::unordered_map<std::string, int> map = [] {
        std::unordered_map<std::string, int> rows(10);
        rows[kOnClick] = kClickRow;
        rows[kOnDoubleClick] = kDoubleClickRow;
        rows[kOnPress] = kPressRow;
        rows[kOnKey] = kKeyRow;
        rows[kOnDragStart] = kDragStartRow;
        rows[kOnDrag] = kDragRow;
        rows[kOnDragOver] = kDragOverRow;
        rows[kOnDragOut] = kDragOutRow;
        rows[kOnDragEnd] = kDragEndRow;
        rows[kOnLongPress] = kLongPressRow;
        return rows;
    }();
    return map;
}

// Compares the exact class, and null does not match, so a true result allows the value to be
// unboxed as that type.
bool IsBoxOf(tressel::Object* value, tressel::Class* klass) { return value != nullptr && value->klass == klass; }

// A wrapped 32-bit integer, or an enumeration over one.
bool IsBoxedInt32(tressel::Object* value)
{
    if (value == nullptr)
        return false;
    if (value->klass == tressel::ClassOf<int32_t>())
        return true;
    // An enumeration over a 32-bit integer unboxes to the same four bytes, so Dispatch can read it
    // as int32_t. One over another integer type is refused.
    return tressel::ClassIsEnum(value->klass) && value->klass->elementClass == tressel::ClassOf<int32_t>();
}

// A game object or null; anything else is no game object.
bool AsGameObjectArgument(tressel::Object* value, GameObject*& object)
{
    // Null counts as a match and leaves object null, so a drag message may come without a dragged
    // object. A value of another class makes AsInstance return null, which gives false.
    object = nullptr;
    if (value == nullptr)
        return true;
    object = MovraEngine::AsInstance<GameObject>(value);
    return object != nullptr;
}

// Builds a new delegate for the target and method and removes its equal from the field. target
// must be the router that was hooked; another router's callback would not match.
template <class Handler> void RemoveCallback(Handler*& field, tressel::Object* target, const char* method, int arity)
{
    if (field == nullptr)
        return;
    const tressel::MethodHandle found = tressel::FindMethod(tressel::ClassOf<UILuaEventRouter>(), method, arity);
    tressel::Delegate* callback = tressel::CreateDelegate(tressel::ClassOf<Handler>(), target, found.method);
    field = static_cast<Handler*>(tressel::DelegateRemove(field, callback));
}
} // namespace

// With both references at NoRef, BeginCall refuses every call until SetLuaTable has run. An
// interval of -1 lets Tick pass on every frame, since any frame count % -1 is 0.
void UILuaEventRouter::Ctor()
{
    luaTableRef = Game::LuaRefs::NoRef;
    luaSelfRef = Game::LuaRefs::NoRef;
    tickInterval = -1;
    handlerMask = kAllHandlers;
}

// A null sender is an error, but a sender for which no router is found is an ordinary case and the
// message is dropped.
void UILuaEventRouter::Notify(GameObject* sender, tressel::String* message, tressel::Object* argument)
{
    if (sender == nullptr)
        tressel::RaiseNullReferenceEmpty();
    UILuaEventRouter* router = sender->GetComponentInParent<UILuaEventRouter>();
    if (MovraEngine::Object::op_Implicit(router))
        router->Dispatch(sender, message, argument);
}

// A notification whose argument is not of its kind raises before any Lua call; the event
// camera's own guard is released as the error passes.
void UILuaEventRouter::Dispatch(GameObject* sender, tressel::String* message, tressel::Object* argument)
{
    // A null message, like a name outside the map, is ignored without an error.
    if (message == nullptr)
        return;
    const std::string name = tressel::StringToUtf8(message);
    const auto found = DispatchMap().find(name);
    if (found == DispatchMap().end())
        return;
    // The first four cases ignore the argument. In the others the check has to come before Unbox,
    // because the result is read through a cast; RaiseWrongArgument does not return, so the code
    // after it can count on the type.
    switch (found->second)
    {
    case kClickRow: HandleClick(sender); return;
    case kDoubleClickRow: HandleDoubleClick(sender); return;
    case kDragStartRow: HandleDragStart(sender); return;
    case kDragEndRow: HandleDragEnd(sender); return;
    case kPressRow:
    case kLongPressRow:
        if (!IsBoxOf(argument, tressel::ClassOf<bool>()))
            RaiseWrongArgument(argument, tressel::ClassOf<bool>());
        if (found->second == kPressRow)
            HandlePress(sender, *static_cast<bool*>(tressel::Unbox(argument)));
        else
            HandleLongPress(sender, *static_cast<bool*>(tressel::Unbox(argument)));
        return;
    case kKeyRow:
        if (!IsBoxedInt32(argument))
            RaiseWrongArgument(argument, tressel::ClassOf<int32_t>());
        HandleKey(sender, *static_cast<int32_t*>(tressel::Unbox(argument)));
        return;
    case kDragRow:
        if (!IsBoxOf(argument, tressel::ClassOf<MovraEngine::Vector2>()))
            RaiseWrongArgument(argument, tressel::ClassOf<MovraEngine::Vector2>());
        HandleDrag(sender, *static_cast<MovraEngine::Vector2*>(tressel::Unbox(argument)));
        return;
    case kDragOverRow:
    case kDragOutRow:
    {
        // Stays null for a null argument, which is allowed here; the press, key and drag cases
        // raise a null reference error for it.
        GameObject* dragged = nullptr;
        if (!AsGameObjectArgument(argument, dragged))
            RaiseWrongArgument(argument, tressel::ClassOf<GameObject>());
        if (found->second == kDragOverRow)
            HandleDragOver(sender, dragged);
        else
            HandleDragOut(sender, dragged);
        return;
    }
    default: return;
    }
}

// After true the stack holds table, function, self and sender; the caller may push further values
// and must finish with EndCall. After false the stack is as before and EndCall must not run. The 8
// slots asked for cover these four and leave four for the handlers, of which HandleSpringMove uses
// three.
bool UILuaEventRouter::BeginCall(GameObject* sender, const char* name, bool objectVariant)
{
    lua_State* L = RouterLuaState();
    if (L == nullptr || luaTableRef == Game::LuaRefs::NoRef || luaSelfRef == Game::LuaRefs::NoRef)
        return false;
    const int top = ::lua_gettop(L);
    ::lua_checkstack(L, 8);
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, luaTableRef);
    bool suffixed = false;
    if (objectVariant)
    {
        // For "OnClick" the field "OnClickObject" is tried first. If it exists it wins, and the
        // plain function is not called for this event.
        const std::string variant = std::string(name) + Names::kObjectSuffix;
        ::lua_getfield(L, -1, variant.c_str());
        suffixed = ::lua_type(L, -1) != LUA_TNIL;
        // Takes the nil off so that -1 is the table again for the lookup under the plain name.
        if (!suffixed)
            lua_pop(L, 1);
    }
    if (!suffixed)
        ::lua_getfield(L, -1, name);
    // A table without the function is an ordinary case: the event is not wanted. The test is for
    // nil, so any other value under the name is passed on to the call.
    if (::lua_type(L, -1) == LUA_TNIL)
    {
        ::lua_settop(L, top);
        return false;
    }
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, luaSelfRef);
    // The function found decides the form of the sender: the suffixed one gets the game object,
    // the plain one gets the object's name as a string. A null sender gives an empty name.
    if (suffixed)
        Game::LuaMarshal::PushManaged(L, sender, Names::kGameObjectClass);
    else
    {
        const std::string senderName = sender != nullptr ? tressel::StringToUtf8(sender->get_name()) : std::string();
        ::lua_pushlstring(L, senderName.data(), senderName.size());
    }
    return true;
}

// Adds 2 for self and sender: HandleDrag passes 2, so its call has four arguments. The call uses
// up function and arguments, which leaves the table from BeginCall for the final pop. The VM is
// not tested again because BeginCall has already found it.
void UILuaEventRouter::EndCall(int extra)
{
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    vm->PCallNoResults(extra + 2);
    lua_pop(vm->L, 1);
}

void UILuaEventRouter::HandleClick(GameObject* sender)
{
    if (BeginCall(sender, Names::kClick, true))
        EndCall(0);
}

// No object variant is tried for this event, so a field named "OnDoubleClickObject" would be
// ignored and the sender arrives as a name.
void UILuaEventRouter::HandleDoubleClick(GameObject* sender)
{
    if (BeginCall(sender, Names::kDoubleClick, false))
        EndCall(0);
}

// Lua receives self, the sender as object or name, and the flag. The flag has to be pushed after
// BeginCall, since arguments lie above the function in call order.
void UILuaEventRouter::HandlePress(GameObject* sender, bool pressed)
{
    if (!BeginCall(sender, Names::kPress, true))
        return;
    ::lua_pushboolean(RouterLuaState(), pressed);
    EndCall(1);
}

void UILuaEventRouter::HandleKey(GameObject* sender, int32_t key)
{
    if (!BeginCall(sender, Names::kKey, false))
        return;
    ::lua_pushnumber(RouterLuaState(), key);
    EndCall(1);
}

void UILuaEventRouter::HandleDragStart(GameObject* sender)
{
    if (BeginCall(sender, Names::kDragStart, false))
        EndCall(0);
}

// The two numbers follow self and the sender's name, so the Lua function takes self, name, x and
// y.
void UILuaEventRouter::HandleDrag(GameObject* sender, MovraEngine::Vector2 delta)
{
    if (!BeginCall(sender, Names::kDrag, false))
        return;
    lua_State* L = RouterLuaState();
    ::lua_pushnumber(L, delta.x);
    ::lua_pushnumber(L, delta.y);
    EndCall(2);
}

// The two objects arrive in different forms: the sender as its name, the dragged one as a game
// object.
void UILuaEventRouter::HandleDragOver(GameObject* sender, GameObject* dragged)
{
    if (!BeginCall(sender, Names::kDragOver, false))
        return;
    Game::LuaMarshal::PushManaged(RouterLuaState(), dragged, Names::kGameObjectClass);
    EndCall(1);
}

void UILuaEventRouter::HandleDragOut(GameObject* sender, GameObject* dragged)
{
    if (!BeginCall(sender, Names::kDragOut, false))
        return;
    Game::LuaMarshal::PushManaged(RouterLuaState(), dragged, Names::kGameObjectClass);
    EndCall(1);
}

void UILuaEventRouter::HandleDragEnd(GameObject* sender)
{
    if (BeginCall(sender, Names::kDragEnd, false))
        EndCall(0);
}

void UILuaEventRouter::HandleLongPress(GameObject* sender, bool state)
{
    if (!BeginCall(sender, Names::kLongPress, true))
        return;
    ::lua_pushboolean(RouterLuaState(), state);
    EndCall(1);
}

namespace
{
// Null both for a null widget and for one that fails the engine's object test. The widget handlers
// below then drop the event before they read a value from it.
GameObject* WidgetObject(MovraEngine::Component* widget)
{
    return MovraEngine::Object::op_Implicit(widget) ? widget->get_gameObject() : nullptr;
}
// A null string becomes an empty one, so Lua gets a string either way. The length is passed along,
// which keeps zero bytes inside the text.
void PushText(lua_State* L, tressel::String* text)
{
    const std::string utf8 = text != nullptr ? tressel::StringToUtf8(text) : std::string();
    ::lua_pushlstring(L, utf8.data(), utf8.size());
}
} // namespace

// Calls "OnSubmit" in the table, whereas the per-object lists know the same bridge event as
// "OnInputSubmit".
void UILuaEventRouter::HandleInputSubmit(UIInput* input)
{
    GameObject* object = WidgetObject(input);
    if (object == nullptr || !BeginCall(object, Names::kSubmit, false))
        return;
    Game::LuaMarshal::PushManaged(RouterLuaState(), input, Names::kInputClass);
    EndCall(1);
}

void UILuaEventRouter::HandleInputChange(UIInput* input)
{
    GameObject* object = WidgetObject(input);
    // The object test has to come first: once BeginCall has returned true its values are on the
    // stack, and leaving without EndCall would strand them there.
    if (object == nullptr || !BeginCall(object, Names::kInputChange, false))
        return;
    PushText(RouterLuaState(), input->get_value());
    EndCall(1);
}

void UILuaEventRouter::HandleToggleChange(UIToggle* toggle)
{
    GameObject* object = WidgetObject(toggle);
    if (object == nullptr || !BeginCall(object, Names::kToggle, false))
        return;
    ::lua_pushboolean(RouterLuaState(), toggle->get_value());
    EndCall(1);
}

void UILuaEventRouter::HandleToggleExChange(UIToggleEx* toggle)
{
    GameObject* object = WidgetObject(toggle);
    // Shares "OnToggle" with HandleToggleChange. Lua gets a name and a boolean, so it does not see
    // which toggle class changed.
    if (object == nullptr || !BeginCall(object, Names::kToggle, false))
        return;
    ::lua_pushboolean(RouterLuaState(), toggle->get_value());
    EndCall(1);
}

void UILuaEventRouter::HandleProgressChange(UIProgressBar* bar)
{
    GameObject* object = WidgetObject(bar);
    // A progress bar answers under "OnScroll", with its value as the third argument after self and
    // the name.
    if (object == nullptr || !BeginCall(object, Names::kScroll, false))
        return;
    ::lua_pushnumber(RouterLuaState(), bar->get_value());
    EndCall(1);
}

void UILuaEventRouter::HandlePopupChange(UIPopupList* popup)
{
    GameObject* object = WidgetObject(popup);
    // A popup answers under "OnSelect" and passes two values, the chosen text and then its index,
    // so the Lua function takes four arguments.
    if (object == nullptr || !BeginCall(object, Names::kSelect, false))
        return;
    lua_State* L = RouterLuaState();
    PushText(L, popup->get_value());
    ::lua_pushinteger(L, popup->get_selectedIndex());
    EndCall(2);
}

void UILuaEventRouter::HandleSpringMove(SpringPanel* panel, int32_t phase, MovraEngine::Vector3 position)
{
    GameObject* object = WidgetObject(panel);
    if (object == nullptr || !BeginCall(object, Names::kSpringMove, false))
        return;
    lua_State* L = RouterLuaState();
    // The sender argument is just the object's name, so the object itself is added here. The
    // vector counts as one value, which makes three with the phase.
    Game::LuaMarshal::PushManaged(L, object, Names::kGameObjectClass);
    ::lua_pushnumber(L, phase);
    Game::LuaMarshal::PushVector3(L, position.x, position.y, position.z);
    EndCall(3);
}

void UILuaEventRouter::HandleTweenFinished(UITweener* tween)
{
    // The tween is tested first, so get_gameObject is not called on a null one, and BeginCall
    // pushes nothing for it.
    if (!MovraEngine::Object::op_Implicit(tween) || !BeginCall(tween->get_gameObject(), Names::kTweenFinished, false))
        return;
    // A tween without a finish message passes an empty string.
    const std::string text = tween->finishMessage != nullptr ? tressel::StringToUtf8(tween->finishMessage) : std::string();
    ::lua_pushlstring(RouterLuaState(), text.data(), text.size());
    EndCall(1);
}

void UILuaEventRouter::HandlePlayTweenFinished(UIPlayTween* player)
{
    if (MovraEngine::Object::op_Implicit(player) && BeginCall(player->get_gameObject(), Names::kPlayTweenFinished, false))
        EndCall(0);
}

// The router takes over both registry references: it frees the pair it held and later gives the
// new ones back in ReleaseLuaTable, so the caller must not free them. tableRef has to refer to a
// table because it is indexed right away. Without a Lua state nothing is stored.
void UILuaEventRouter::SetLuaTable(int32_t tableRef, int32_t selfRef)
{
    lua_State* L = RouterLuaState();
    if (L == nullptr)
        return;
    if (luaTableRef != Game::LuaRefs::NoRef)
        ::luaL_unref(L, LUA_REGISTRYINDEX, luaTableRef);
    if (luaSelfRef != Game::LuaRefs::NoRef)
        ::luaL_unref(L, LUA_REGISTRYINDEX, luaSelfRef);
    luaTableRef = tableRef;
    luaSelfRef = selfRef;
    // Starts again from the full mask, since an earlier table without a tick function may have
    // cleared the bit.
    handlerMask = kAllHandlers;
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, luaTableRef);
    ::lua_getfield(L, -1, Names::kTick);
    // Looked up once here so that Tick can stop at a bit test. An "OnTick" function added to the
    // table later goes unnoticed until SetLuaTable runs again.
    if (::lua_type(L, -1) != LUA_TFUNCTION)
        handlerMask &= ~UILuaEventFlags::Tick;
    lua_pop(L, 2);
}

void UILuaEventRouter::Tick()
{
    if ((handlerMask & UILuaEventFlags::Tick) == 0)
        return;
    // Zero is tested first because a remainder by zero is undefined. Both 0 and -1 let every frame
    // through; with 30, the frames 30, 60 and 90 pass.
    if (tickInterval != 0 && MovraEngine::Time::get_frameCount() % tickInterval != 0)
        return;
    if (BeginCall(get_gameObject(), Names::kTick, false))
        EndCall(0);
}

// Setting both references to NoRef makes BeginCall refuse later events, and a second call finds
// nothing to free.
void UILuaEventRouter::ReleaseLuaTable()
{
    lua_State* L = RouterLuaState();
    if (L == nullptr)
        return;
    if (luaTableRef != Game::LuaRefs::NoRef)
        ::luaL_unref(L, LUA_REGISTRYINDEX, luaTableRef);
    // Both references may be the same key, which is then freed once. Freed twice, it would enter
    // the registry's free list twice and later be given to two owners.
    if (luaSelfRef != Game::LuaRefs::NoRef && luaSelfRef != luaTableRef)
        ::luaL_unref(L, LUA_REGISTRYINDEX, luaSelfRef);
    luaTableRef = Game::LuaRefs::NoRef;
    luaSelfRef = Game::LuaRefs::NoRef;
}

// Goes through the components below root and has each marked object's owner take its callbacks
// off. The owner comes from the marker and may be another router than this one.
void UILuaEventRouter::DetachChildren(GameObject* root)
{
    if (!MovraEngine::Object::op_Implicit(root))
        return;
    tressel::ArrayOf<MovraEngine::Component*>* components =
        root->GetComponentsInChildren(MovraEngine::TypeOfClass<MovraEngine::Component>(), true);
    if (components == nullptr)
        return;
    for (uint32_t i = 0; i < components->length; ++i)
    {
        MovraEngine::Component* component = components->Items()[i];
        if (!MovraEngine::Object::op_Implicit(component))
            continue;
        // The box collider is matched by exact class, so a class derived from it does not qualify;
        // the other three go through AsInstance.
        const bool qualifies = component->klass == tressel::ClassOf<MovraEngine::BoxCollider>() ||
                               MovraEngine::AsInstance<UIProgressBar>(component) != nullptr ||
                               MovraEngine::AsInstance<SpringPanel>(component) != nullptr ||
                               MovraEngine::AsInstance<UIPlayTween>(component) != nullptr;
        if (!qualifies)
            continue;
        GameObject* object = component->get_gameObject();
        UIEventListener* listener = UIEventListener::Get(object);
        UILuaHookMarker* marker = object->GetComponent<UILuaHookMarker>();
        // No marker means that no router is recorded for the object, so its listener is left as it
        // is.
        if (!MovraEngine::Object::op_Implicit(marker))
            continue;
        if (MovraEngine::Object::op_Implicit(marker->owner))
            marker->owner->Unsubscribe(listener);
        // An object with both a box collider and a UIPlayTween is visited twice. With the owner
        // cleared, the second visit finds none and skips Unsubscribe.
        marker->owner = nullptr;
    }
}

void UILuaEventRouter::AttachChildren(GameObject*) {}

// Must run on the router that was hooked, because the delegates to remove are rebuilt with this as
// their target. The number in each row is the parameter count of the handler and is part of the
// lookup.
void UILuaEventRouter::Unsubscribe(UIEventListener* listener)
{
    RemoveCallback(listener->onClick, this, "HandleClick", 1);
    RemoveCallback(listener->onDoubleClick, this, "HandleDoubleClick", 1);
    RemoveCallback(listener->onPress, this, "HandlePress", 2);
    RemoveCallback(listener->onKey, this, "HandleKey", 2);
    RemoveCallback(listener->onDragStart, this, "HandleDragStart", 1);
    RemoveCallback(listener->onDrag, this, "HandleDrag", 2);
    RemoveCallback(listener->onDragOver, this, "HandleDragOver", 2);
    RemoveCallback(listener->onDragOut, this, "HandleDragOut", 2);
    RemoveCallback(listener->onDragEnd, this, "HandleDragEnd", 1);
    RemoveCallback(listener->onLongPress, this, "HandleLongPress", 2);
    // GetComponent is used here and not GetOrAdd, so unhooking does not put a bridge on an object
    // that lacks one. Without a bridge there is nothing more to remove.
    UIWidgetEventBridge* bridge = listener->get_gameObject()->GetComponent<UIWidgetEventBridge>();
    if (!MovraEngine::Object::op_Implicit(bridge))
        return;
    RemoveCallback(bridge->onInputSubmit, this, "HandleInputSubmit", 1);
    RemoveCallback(bridge->onInputChange, this, "HandleInputChange", 1);
    RemoveCallback(bridge->onToggleChange, this, "HandleToggleChange", 1);
    RemoveCallback(bridge->onToggleExChange, this, "HandleToggleExChange", 1);
    RemoveCallback(bridge->onProgressChange, this, "HandleProgressChange", 1);
    RemoveCallback(bridge->onPopupChange, this, "HandlePopupChange", 1);
    RemoveCallback(bridge->onSpringMove, this, "HandleSpringMove", 3);
    RemoveCallback(bridge->onTweenFinished, this, "HandleTweenFinished", 1);
    RemoveCallback(bridge->onPlayTweenFinished, this, "HandlePlayTweenFinished", 1);
}

// Gives other files a symbol to call, so the linker keeps this object file from a static library
// and both class registrations run.
void detail::LinkUILuaEventRouter()
{
    (void)s_UILuaEventRouter;
    (void)s_UILuaHookMarker;
}
} // namespace XUI
