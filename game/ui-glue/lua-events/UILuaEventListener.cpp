/*
 * Lets Lua code attach plain functions to a game object's UI events by name and runs them when the
 * events happen. AddHandler turns the name into an index, keeps the function as a registry
 * reference in that index's list and, the first time, hooks a native callback onto the object's
 * event listener or widget bridge. When the toolkit fires, the callback pushes its values onto the
 * Lua stack; Raise runs the list over them and pops them. RemoveHandler marks a slot, and Raise
 * closes marked slots up after a pass. RemoveAllHandlers takes the hooks off and, while a Lua
 * state exists, frees the lists.
 */
#include "game/ui-glue/lua-events/UILuaEventListener.h"

#include <string>
#include <unordered_map>

#include "game/lua/LuaApi.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/ui-glue/lua-events/UILuaEventNames.h"
#include "game/ui-glue/lua-events/UIWidgetEventBridge.h"
#include "game/ui-widgets/events/UIEventListener.h"
#include "game/ui-widgets/choice/UIPopupList.h"
#include "game/ui-widgets/choice/UIToggle.h"
#include "game/ui-widgets/input/UIInput.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/springs/Springs.h"
#include "game/ui-widgets/tweens/UIPlayTween.h"
#include "game/ui-widgets/tweens/UITweener.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
namespace
{
namespace Names = LuaEventNames;
using MovraEngine::GameObject;
using Listener = UILuaEventListener;

// luaL_ref does not hand this value out for a stored function, so a list slot can hold either a
// live reference or this mark without a second array.
constexpr int32_t kRemoved = Game::LuaRefs::NoRef;
constexpr const char* kBadEventPrefix = "UILuaEventListener: no such event: ";
constexpr const char* kHandlerFailurePrefix = "UILuaEventListener: a handler failed: ";

// Each value is a list index, a bit number in subscribed and a position in kEventNames, so the
// order must match that table. The split matters too: Subscribe sends everything from kInputSubmit
// (16) upward to the widget bridge and what lies below it to the event listener. A new event has
// to go on the right side of that line.
enum Event : int
{
    kSubmit,
    kClick,
    kDoubleClick,
    kHover,
    kPress,
    kSelect,
    kScroll,
    kDragStart,
    kDrag,
    kDragOver,
    kDragOut,
    kDragEnd,
    kDrop,
    kKey,
    // Keeps index 14 for a name that can be registered although no native callback stands behind
    // it; Subscribe leaves it unhooked.
    kUnraised,
    kLongPress,
    kInputSubmit,
    kInputChange,
    kToggleChange,
    kProgressChange,
    kPopupChange,
    kSpringMove,
    kTweenFinished,
    kPlayTweenFinished,
};

// Entry i must name event i: entry 4 is "OnPress" because kPress is 4. An entry missing at the end
// would be a null pointer, which EventIndex would turn into a std::string key.
constexpr const char* kEventNames[Listener::kEventCount] = {
    Names::kSubmit,        Names::kClick,         Names::kDoubleClick,     Names::kHover,         Names::kPress,
    Names::kSelect,        Names::kScroll,        Names::kDragStart,       Names::kDrag,          Names::kDragOver,
    Names::kDragOut,       Names::kDragEnd,       Names::kDrop,            Names::kKey,           Names::kUnraised,
    Names::kLongPress,     Names::kInputSubmit,   Names::kInputChange,     Names::kToggleChange,  Names::kProgressChange,
    Names::kPopupChange,   Names::kSpringMove,    Names::kTweenFinished,   Names::kPlayTweenFinished,
};

// The method strings are looked up at run time by Callback, so they must equal the strings in the
// two ForEach tables below. A name changed in one place still compiles.
tressel::ClassDef<Listener, MovraEngine::MovraBehaviour> s_UILuaEventListener(
    "Game.dll", "", "UILuaEventListener",
    [](tressel::ClassBuilder<Listener>& c)
    {
        // This state belongs to one run and is rebuilt on demand. A saved subscribed bit would
        // make AddHandler skip the hook, and its functions would not be called.
        c.Field("eventListener", &Listener::eventListener, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("widgetBridge", &Listener::widgetBridge, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("subscribed", &Listener::subscribed, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&Listener::OnListenerSubmit>("OnListenerSubmit");
        c.Method<&Listener::OnListenerClick>("OnListenerClick");
        c.Method<&Listener::OnListenerDoubleClick>("OnListenerDoubleClick");
        c.Method<&Listener::OnListenerHover>("OnListenerHover");
        c.Method<&Listener::OnListenerPress>("OnListenerPress");
        c.Method<&Listener::OnListenerSelect>("OnListenerSelect");
        c.Method<&Listener::OnListenerScroll>("OnListenerScroll");
        c.Method<&Listener::OnListenerDragStart>("OnListenerDragStart");
        c.Method<&Listener::OnListenerDrag>("OnListenerDrag");
        c.Method<&Listener::OnListenerDragOver>("OnListenerDragOver");
        c.Method<&Listener::OnListenerDragOut>("OnListenerDragOut");
        c.Method<&Listener::OnListenerDragEnd>("OnListenerDragEnd");
        c.Method<&Listener::OnListenerDrop>("OnListenerDrop");
        c.Method<&Listener::OnListenerKey>("OnListenerKey");
        c.Method<&Listener::OnListenerLongPress>("OnListenerLongPress");
        c.Method<&Listener::OnBridgeInputSubmit>("OnBridgeInputSubmit");
        c.Method<&Listener::OnBridgeInputChange>("OnBridgeInputChange");
        c.Method<&Listener::OnBridgeToggle>("OnBridgeToggle");
        c.Method<&Listener::OnBridgeToggleEx>("OnBridgeToggleEx");
        c.Method<&Listener::OnBridgeProgress>("OnBridgeProgress");
        c.Method<&Listener::OnBridgePopup>("OnBridgePopup");
        c.Method<&Listener::OnBridgeSpring>("OnBridgeSpring");
        c.Method<&Listener::OnBridgeTweenFinished>("OnBridgeTweenFinished");
        c.Method<&Listener::OnBridgePlayTweenFinished>("OnBridgePlayTweenFinished");
        // Binds the cleanup to the destroy message, so hooks and registry references are given
        // back when the component goes.
        c.Method<&Listener::RemoveAllHandlers>("OnDestroy", MovraEngine::kPrivateMethod);
    });

// Null when there is no VM. The callers differ in what they make of it: AddHandler raises,
// RemoveHandler returns false, and Raise and the event callbacks return quietly.
lua_State* ListenerLuaState()
{
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    return vm != nullptr ? vm->L : nullptr;
}

// Built from kEventNames on the first call and shared by all components after that. Being local to
// the function, the map does not depend on the order in which static objects of different files
// are set up.
const std::unordered_map<std::string, int>& EventIndex()
{
    static const std::unordered_map<std::string, int> index = [] {
        std::unordered_map<std::string, int> names;
        for (int i = 0; i < Listener::kEventCount; ++i)
            names[kEventNames[i]] = i;
        return names;
    }();
    return index;
}

// Makes a delegate of the field's own type that calls the named method on self. The arity counts
// C++ parameters, not Lua values: OnListenerDrag is found with 2, though it passes three values to
// Lua. The result of the lookup is used as it comes, so name and arity must match a registered
// method.
template <class Handler> Handler* Callback(Listener* self, const char* method, int arity)
{
    const tressel::MethodHandle found = tressel::FindMethod(tressel::ClassOf<Listener>(), method, arity);
    return static_cast<Handler*>(tressel::CreateDelegate(tressel::ClassOf<Handler>(), self, found.method));
}

// The combined delegate comes back as the result, so it has to be written to the field; otherwise
// the hook would be lost.
template <class Handler> void Combine(Handler*& field, Handler* callback)
{
    field = static_cast<Handler*>(tressel::DelegateCombine(field, callback));
}

// Builds a second delegate for the same target and method instead of keeping the one from
// Subscribe, so removal relies on the two comparing equal. A null field has nothing to take out,
// and no delegate is built for it.
template <class Handler> void Remove(Handler*& field, Listener* self, const char* method, int arity)
{
    if (field != nullptr)
        field = static_cast<Handler*>(tressel::DelegateRemove(field, Callback<Handler>(self, method, arity)));
}

// The callbacks behind each listener event: field, method and arity.
template <class F> void ForEachListenerCallback(UIEventListener* l, F&& f)
{
    // The field goes to f by reference because combining and removing both replace the pointer.
    // kUnraised has no row here.
    f(kSubmit, l->onSubmit, "OnListenerSubmit", 1);
    f(kClick, l->onClick, "OnListenerClick", 1);
    f(kDoubleClick, l->onDoubleClick, "OnListenerDoubleClick", 1);
    f(kHover, l->onHover, "OnListenerHover", 2);
    f(kPress, l->onPress, "OnListenerPress", 2);
    f(kSelect, l->onSelect, "OnListenerSelect", 2);
    f(kScroll, l->onScroll, "OnListenerScroll", 2);
    f(kDragStart, l->onDragStart, "OnListenerDragStart", 1);
    f(kDrag, l->onDrag, "OnListenerDrag", 2);
    f(kDragOver, l->onDragOver, "OnListenerDragOver", 2);
    f(kDragOut, l->onDragOut, "OnListenerDragOut", 2);
    f(kDragEnd, l->onDragEnd, "OnListenerDragEnd", 1);
    f(kDrop, l->onDrop, "OnListenerDrop", 2);
    f(kKey, l->onKey, "OnListenerKey", 2);
    f(kLongPress, l->onLongPress, "OnListenerLongPress", 2);
}

// The same walk for the widget bridge. kToggleChange has two rows, so one subscription hooks both
// the UIToggle and the UIToggleEx event and one Lua list serves both.
template <class F> void ForEachBridgeCallback(UIWidgetEventBridge* b, F&& f)
{
    f(kInputSubmit, b->onInputSubmit, "OnBridgeInputSubmit", 1);
    f(kInputChange, b->onInputChange, "OnBridgeInputChange", 1);
    f(kToggleChange, b->onToggleChange, "OnBridgeToggle", 1);
    f(kToggleChange, b->onToggleExChange, "OnBridgeToggleEx", 1);
    f(kProgressChange, b->onProgressChange, "OnBridgeProgress", 1);
    f(kPopupChange, b->onPopupChange, "OnBridgePopup", 1);
    f(kSpringMove, b->onSpringMove, "OnBridgeSpring", 3);
    f(kTweenFinished, b->onTweenFinished, "OnBridgeTweenFinished", 1);
    f(kPlayTweenFinished, b->onPlayTweenFinished, "OnBridgePlayTweenFinished", 1);
}
} // namespace

// Matches the exact name, case included. Null is turned away first because building a std::string
// from it is undefined.
int Listener::IndexOf(const char* name)
{
    if (name == nullptr)
        return -1;
    const auto found = EventIndex().find(name);
    return found != EventIndex().end() ? found->second : -1;
}

// The inverse of IndexOf; the range test means that IndexOf's -1 can be passed straight in and
// gives null.
const char* Listener::NameOf(int index) { return index >= 0 && index < kEventCount ? kEventNames[index] : nullptr; }

// Keeps the listener after the first lookup. The op_Implicit test decides whether the cached
// pointer can still be used; when it fails, the listener is fetched again.
UIEventListener* Listener::GetEventListener()
{
    if (!MovraEngine::Object::op_Implicit(eventListener))
        eventListener = UIEventListener::Get(get_gameObject());
    return eventListener;
}

// Cached in the same way, but GetOrAdd can put a bridge on the object, so a call here may change
// the object.
UIWidgetEventBridge* Listener::GetWidgetBridge()
{
    if (!MovraEngine::Object::op_Implicit(widgetBridge))
        widgetBridge = UIWidgetEventBridge::GetOrAdd(get_gameObject());
    return widgetBridge;
}

// Adding the same function twice makes two references, so it then runs twice per event and takes
// two removals to go.
void Listener::AddHandler(const char* name)
{
    lua_State* L = ListenerLuaState();
    if (L == nullptr)
        tressel::RaiseException("System", "InvalidOperationException", "UILuaEventListener: no Lua state");
    const int index = IndexOf(name);
    // A wrong name is a warning, not an error, so the calling script goes on. The pop keeps the
    // stack at the height the caller counts on.
    if (index < 0)
    {
        lua_pop(L, 1);
        const std::string text = std::string(kBadEventPrefix) + (name != nullptr ? name : "(null)");
        MovraEngine::Debug::LogWarning(tressel::NewString(text.c_str()));
        return;
    }
    // Lists are made on first use; Raise and HasHandlers both accept a null list for an event that
    // has had no function.
    if (handlerLists[index] == nullptr)
        handlerLists[index] = tressel::NewList<int32_t>();
    // One subscription per name for the component's life: an emptied and compacted list that
    // gets a function again must not subscribe a second time (every function would run twice).
    if ((subscribed & (1 << index)) == 0)
        Subscribe(index);
    // luaL_ref pops the function and returns a registry key, which also keeps the function from
    // being collected. It comes last because the function has to stay on the stack top until here,
    // so Subscribe must leave the stack balanced.
    tressel::ListAdd(handlerLists[index], static_cast<int32_t>(::luaL_ref(L, LUA_REGISTRYINDEX)));
}

// Takes out the first slot that holds the function on the stack top, then stops. The slot is
// marked, not erased, because Raise may be walking this list at the moment: shifting the entries
// left would make it skip the next function. An unknown name, a missing list or no match gives
// false.
bool Listener::RemoveHandler(const char* name)
{
    lua_State* L = ListenerLuaState();
    if (L == nullptr)
        return false;
    // top is the index of the caller's function. The loop compares against it, and the settop to
    // top - 1 at the end drops it whether or not a match was found.
    const int top = ::lua_gettop(L);
    bool removed = false;
    const int index = IndexOf(name);
    tressel::List<int32_t>* list = index >= 0 ? handlerLists[index] : nullptr;
    for (int32_t i = 0; list != nullptr && i < list->size && !removed; ++i)
    {
        const int32_t reference = list->items->Items()[i];
        if (reference == kRemoved)
            continue;
        ::lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
        // Raw equality compares identity and runs no __eq metamethod, so the caller must pass the
        // same function value that was added.
        if (::lua_rawequal(L, -1, top))
        {
            ::luaL_unref(L, LUA_REGISTRYINDEX, reference);
            // After the unref Lua may give the same key to another value. A slot that kept the key
            // would then call whatever is stored there next.
            list->items->Items()[i] = kRemoved;
            removed = true;
        }
        lua_pop(L, 1);
    }
    ::lua_settop(L, top - 1);
    return removed;
}

bool Listener::HasHandler(const char* name)
{
    const int index = IndexOf(name);
    return index >= 0 && HasHandlers(index);
}

// Counts slots, marked ones included. After the last function is removed this stays true until a
// pass of Raise has compacted the list to size 0.
bool Listener::HasHandlers(int index) { return handlerLists[index] != nullptr && handlerLists[index]->size > 0; }

// Walks the table and combines the rows whose event equals index. It does not check for an earlier
// hook, so a second call would hook again and run every function twice; AddHandler tests the
// subscribed bit first.
void Listener::Subscribe(int index)
{
    if (index >= kInputSubmit)
    {
        UIWidgetEventBridge* bridge = GetWidgetBridge();
        ForEachBridgeCallback(bridge, [&](int event, auto*& field, const char* method, int arity) {
            using Handler = std::remove_reference_t<decltype(*field)>;
            if (event == index)
                Combine(field, Callback<Handler>(this, method, arity));
        });
    }
    else if (index != kUnraised)
    {
        UIEventListener* listener = GetEventListener();
        ForEachListenerCallback(listener, [&](int event, auto*& field, const char* method, int arity) {
            using Handler = std::remove_reference_t<decltype(*field)>;
            if (event == index)
                Combine(field, Callback<Handler>(this, method, arity));
        });
    }
    // Also set for kUnraised, where nothing was hooked, so later adds skip this method. Event 4
    // sets the value 16.
    subscribed |= 1 << index;
}

// May run from inside a handler: the null written to each list is what Raise looks for to end its
// pass. Without a Lua state the references are left alone, but the hooks still come off.
void Listener::RemoveAllHandlers()
{
    if (lua_State* L = ListenerLuaState())
        for (tressel::List<int32_t>*& list : handlerLists)
        {
            if (list == nullptr)
                continue;
            // A marked slot has already given its key back in RemoveHandler.
            for (int32_t i = 0; i < list->size; ++i)
                if (list->items->Items()[i] != kRemoved)
                    ::luaL_unref(L, LUA_REGISTRYINDEX, list->items->Items()[i]);
            list = nullptr;
        }
    // Uses the cached pointer instead of GetEventListener, so cleanup fetches no listener for a
    // component that did not need one. All rows are visited without looking at subscribed; null
    // fields are passed over.
    if (MovraEngine::Object::op_Implicit(eventListener))
        ForEachListenerCallback(eventListener, [&](int, auto*& field, const char* method, int arity) {
            using Handler = std::remove_reference_t<decltype(*field)>;
            Remove<Handler>(field, this, method, arity);
        });
    if (MovraEngine::Object::op_Implicit(widgetBridge))
        ForEachBridgeCallback(widgetBridge, [&](int, auto*& field, const char* method, int arity) {
            using Handler = std::remove_reference_t<decltype(*field)>;
            Remove<Handler>(field, this, method, arity);
        });
    // Lets a later AddHandler hook again. With the bits left set, new functions would be stored
    // but not called.
    subscribed = 0;
}

// The n values are shared by all functions of the list and popped once at the end. index must lie
// within the table, as it is not checked. A failing function does not stop the ones after it,
// because CallHandler catches the error.
void Listener::Raise(int index, int n)
{
    lua_State* L = ListenerLuaState();
    if (L == nullptr)
        return;
    tressel::List<int32_t>* list = handlerLists[index];
    if (list == nullptr)
    {
        // The callback has pushed its values by now, so this exit has to pop them as well.
        lua_pop(L, n);
        return;
    }
    bool sawRemoved = false;
    // Size and items are read afresh in each round because a function may change the list while it
    // runs. One added during the pass is appended and runs in the same pass; one removed further
    // along is met as a mark and skipped.
    for (int32_t i = 0; i < list->size; ++i)
    {
        const int32_t reference = list->items->Items()[i];
        if (reference == kRemoved)
            sawRemoved = true;
        else
            CallHandler(reference, n);
        // A handler may have cleared every list (RemoveAllHandlers): the pass ends there.
        if (handlerLists[index] != list)
            break;
    }
    // Compaction waits for the end of the loop so that i keeps its meaning. A function that
    // removes itself while running may leave a mark this pass has not seen; a later pass then
    // closes it up.
    if (sawRemoved && handlerLists[index] == list)
    {
        // Slides live references to the left in order: 7, -2, 9 becomes 7, 9 with size 2. kept
        // does not run ahead of i, so no slot is overwritten before it is read.
        int32_t kept = 0;
        for (int32_t i = 0; i < list->size; ++i)
            if (list->items->Items()[i] != kRemoved)
                list->items->Items()[kept++] = list->items->Items()[i];
        list->size = kept;
        ++list->version;
    }
    lua_pop(L, n);
}

// Runs one function over copies of the n values and returns with the stack at its old height,
// whether the call worked or failed.
void Listener::CallHandler(int32_t reference, int n)
{
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    lua_State* L = vm->L;
    // Taken before anything is pushed, so the indices of the caller's values stay fixed. The
    // function is pushed twice, which with n copies makes the n + 2 slots asked for; the closing
    // settop clears what is left.
    const int top = ::lua_gettop(L);
    ::lua_checkstack(L, n + 2);
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    ::lua_pushvalue(L, -1);
    // The call uses up its arguments, so the originals must stay for the next function. With top
    // at 5 and n at 3 the values lie at 3, 4 and 5 and are pushed in that order.
    for (int i = 0; i < n; ++i)
        ::lua_pushvalue(L, top - n + 1 + i);
    if (!vm->PCallWithContext(n, 0))
    {
        // lua_tostring gives null for an error value that is neither string nor number, such as a
        // table. The text is copied before the pop because Lua may free it afterwards.
        const std::string message = ::lua_tostring(L, -1) != nullptr ? ::lua_tostring(L, -1) : "(no message)";
        lua_pop(L, 1);
        const std::string text = kHandlerFailurePrefix + message;
        MovraEngine::Debug::LogError(tressel::NewString(text.c_str()));
    }
    ::lua_settop(L, top);
}

namespace
{
void PushObject(lua_State* L, tressel::Object* object)
{
    Game::LuaMarshal::PushManaged(L, object, Names::kGameObjectClass);
}
} // namespace

// The body of each event callback. HasHandlers comes first, so an event without functions pushes
// nothing. The macro declares L and may return, so it fits once per function, at the end. Several
// pushes must be wrapped in parentheses as one comma expression, or their commas would split the
// macro's arguments. Count has to equal the number of values pushed, because Raise pops exactly
// that many.
#define MOVRA_LISTENER_EVENT(Event, Pushes, Count)                                                                   \
    if (!HasHandlers(Event))                                                                                         \
        return;                                                                                                      \
    lua_State* L = ListenerLuaState();                                                                                   \
    if (L == nullptr)                                                                                                \
        return;                                                                                                      \
    ::lua_checkstack(L, Count + 2);                                                                                  \
    Pushes;                                                                                                          \
    Raise(Event, Count)

void Listener::OnListenerSubmit(GameObject* object) { MOVRA_LISTENER_EVENT(kSubmit, PushObject(L, object), 1); }
void Listener::OnListenerClick(GameObject* object) { MOVRA_LISTENER_EVENT(kClick, PushObject(L, object), 1); }
void Listener::OnListenerDoubleClick(GameObject* object)
{
    MOVRA_LISTENER_EVENT(kDoubleClick, PushObject(L, object), 1);
}
void Listener::OnListenerHover(GameObject* object, bool over)
{
    // The comma operator runs from left to right, so the order written here is the argument order
    // in Lua: the object, then the flag.
    MOVRA_LISTENER_EVENT(kHover, (PushObject(L, object), ::lua_pushboolean(L, over)), 2);
}
void Listener::OnListenerPress(GameObject* object, bool pressed)
{
    MOVRA_LISTENER_EVENT(kPress, (PushObject(L, object), ::lua_pushboolean(L, pressed)), 2);
}
void Listener::OnListenerSelect(GameObject* object, bool selected)
{
    MOVRA_LISTENER_EVENT(kSelect, (PushObject(L, object), ::lua_pushboolean(L, selected)), 2);
}
void Listener::OnListenerScroll(GameObject* object, float delta)
{
    MOVRA_LISTENER_EVENT(kScroll, (PushObject(L, object), ::lua_pushnumber(L, delta)), 2);
}
void Listener::OnListenerDragStart(GameObject* object) { MOVRA_LISTENER_EVENT(kDragStart, PushObject(L, object), 1); }
void Listener::OnListenerDrag(GameObject* object, MovraEngine::Vector2 delta)
{
    // The vector goes as two numbers, so Lua receives object, x and y.
    MOVRA_LISTENER_EVENT(kDrag, (PushObject(L, object), ::lua_pushnumber(L, delta.x), ::lua_pushnumber(L, delta.y)),
                         3);
}
void Listener::OnListenerDragOver(GameObject* object, GameObject* dragged)
{
    MOVRA_LISTENER_EVENT(kDragOver, (PushObject(L, object), PushObject(L, dragged)), 2);
}
void Listener::OnListenerDragOut(GameObject* object, GameObject* dragged)
{
    MOVRA_LISTENER_EVENT(kDragOut, (PushObject(L, object), PushObject(L, dragged)), 2);
}
void Listener::OnListenerDragEnd(GameObject* object) { MOVRA_LISTENER_EVENT(kDragEnd, PushObject(L, object), 1); }
void Listener::OnListenerDrop(GameObject* object, GameObject* dropped)
{
    MOVRA_LISTENER_EVENT(kDrop, (PushObject(L, object), PushObject(L, dropped)), 2);
}
void Listener::OnListenerKey(GameObject* object, int32_t key)
{
    MOVRA_LISTENER_EVENT(kKey, (PushObject(L, object), ::lua_pushinteger(L, key)), 2);
}
void Listener::OnListenerLongPress(GameObject* object, bool state)
{
    MOVRA_LISTENER_EVENT(kLongPress, (PushObject(L, object), ::lua_pushboolean(L, state)), 2);
}
namespace
{
// Guards against a null pointer and nothing more. With a null widget the callbacks below still
// raise the event, with a null object and a fallback value, whereas the router drops such an
// event.
tressel::Object* OwnerOf(MovraEngine::Component* component)
{
    return component != nullptr ? component->get_gameObject() : nullptr;
}
} // namespace

void Listener::OnBridgeInputSubmit(UIInput* input)
{
    MOVRA_LISTENER_EVENT(kInputSubmit,
                         (PushObject(L, OwnerOf(input)), Game::LuaMarshal::PushManaged(L, input, Names::kInputClass)), 2);
}
void Listener::OnBridgeInputChange(UIInput* input)
{
    // Made before the macro because the pushes read it. A null input or null value gives an empty
    // string, and pushing with a length keeps zero bytes inside the text.
    const std::string text = input != nullptr && input->get_value() != nullptr ? tressel::StringToUtf8(input->get_value())
                                                                               : std::string();
    MOVRA_LISTENER_EVENT(kInputChange,
                         (PushObject(L, OwnerOf(input)), Game::LuaMarshal::PushManaged(L, input, Names::kInputClass),
                          ::lua_pushlstring(L, text.data(), text.size())),
                         3);
}
void Listener::OnBridgeToggle(UIToggle* toggle)
{
    MOVRA_LISTENER_EVENT(kToggleChange,
                         (PushObject(L, OwnerOf(toggle)), Game::LuaMarshal::PushManaged(L, toggle, Names::kToggleClass),
                          ::lua_pushboolean(L, toggle != nullptr && toggle->get_value())),
                         3);
}
// Raises the same event as OnBridgeToggle, so a Lua function may receive either widget class; the
// second value is pushed under the class name that fits.
void Listener::OnBridgeToggleEx(UIToggleEx* toggle)
{
    MOVRA_LISTENER_EVENT(kToggleChange,
                         (PushObject(L, OwnerOf(toggle)), Game::LuaMarshal::PushManaged(L, toggle, Names::kToggleExClass),
                          ::lua_pushboolean(L, toggle != nullptr && toggle->get_value())),
                         3);
}
void Listener::OnBridgeProgress(UIProgressBar* bar)
{
    MOVRA_LISTENER_EVENT(kProgressChange,
                         (PushObject(L, OwnerOf(bar)), Game::LuaMarshal::PushManaged(L, bar, Names::kProgressBarClass),
                          ::lua_pushnumber(L, bar != nullptr ? bar->get_value() : 0.0f)),
                         3);
}
void Listener::OnBridgePopup(UIPopupList* popup)
{
    MOVRA_LISTENER_EVENT(kPopupChange,
                         (PushObject(L, OwnerOf(popup)), Game::LuaMarshal::PushManaged(L, popup, Names::kPopupListClass),
                          ::lua_pushnumber(L, popup != nullptr ? popup->get_selectedIndex() : 0)),
                         3);
}
void Listener::OnBridgeSpring(SpringPanel* panel, int32_t phase, MovraEngine::Vector3 position)
{
    // PushVector3 counts as one value, so the four are object, panel, phase and position.
    MOVRA_LISTENER_EVENT(kSpringMove,
                         (PushObject(L, OwnerOf(panel)), Game::LuaMarshal::PushManaged(L, panel, Names::kSpringPanelClass),
                          ::lua_pushnumber(L, phase), Game::LuaMarshal::PushVector3(L, position.x, position.y, position.z)),
                         4);
}
void Listener::OnBridgeTweenFinished(UITweener* tween)
{
    // A tween without a finish message reports an empty string, so the third value is a string
    // either way.
    const std::string text =
        tween != nullptr && tween->finishMessage != nullptr ? tressel::StringToUtf8(tween->finishMessage) : std::string();
    MOVRA_LISTENER_EVENT(kTweenFinished,
                         (PushObject(L, tween != nullptr ? tween->get_gameObject() : nullptr),
                          Game::LuaMarshal::PushManaged(L, tween, Names::kTweenerClass),
                          ::lua_pushlstring(L, text.data(), text.size())),
                         3);
}
void Listener::OnBridgePlayTweenFinished(UIPlayTween* player)
{
    MOVRA_LISTENER_EVENT(kPlayTweenFinished,
                         (PushObject(L, player != nullptr ? player->get_gameObject() : nullptr),
                          Game::LuaMarshal::PushManaged(L, player, Names::kPlayTweenClass)),
                         2);
}
#undef MOVRA_LISTENER_EVENT

// A call to this from another file makes the linker keep this object file when it sits in a static
// library, so that the class registration above runs.
void detail::LinkUILuaEventListener() { (void)s_UILuaEventListener; }
} // namespace XUI
