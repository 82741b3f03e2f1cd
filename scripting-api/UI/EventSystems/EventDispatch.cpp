#include "scripting-api/UI/EventSystems/EventDispatch.h"

#include <string>
#include <type_traits>

#include "Runtime/Objects/SceneGeneration.h"
#include "base/Logging.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/ClassGeneration.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/GCHandle.h"
#include "scripting-api/MovraEngine/Events/ClassReflection.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/UI/Core/ObjectPool.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
bool g_EventTrace = false;
unsigned (*g_EventTraceFrame)() = nullptr;

// The dispatch's own pool of handler lists; giving one back empties it.
ObjectPool<HandlerList>& HandlerListPool()
{
    static ObjectPool<HandlerList> pool(nullptr, [](HandlerList* list) { tressel::ListClear(list); });
    return pool;
}

bool IsLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// A handle whose native pointer is bound is live without asking the engine; only an unbound
// one (destroyed, or not bound yet) takes the engine's answer.
bool IsLiveQuick(MovraEngine::Object* object)
{
    return (object != nullptr && object->m_CachedPtr != nullptr) || IsLive(object);
}

std::string TraceName(MovraEngine::Object* object)
{
    if (object == nullptr)
        return "null";
    if (!IsLive(object))
        return "destroyed";
    return tressel::StringToUtf8(object->get_name());
}

void LogCastFailure(tressel::Class* handlerClass, tressel::Object* entry, const tressel::ManagedException& failure)
{
    const std::string text = std::string("Type ") + tressel::ClassFullName(handlerClass) +
                             " expected, but the handler list held an entry of type " +
                             tressel::ClassFullName(tressel::ObjectClass(entry)) + ".";
    tressel::Exception* wrapped =
        tressel::NewException(tressel::ClassOf<tressel::InvalidCastException>(), text.c_str());
    wrapped->innerException = failure.GetObject();
    Debug::LogException(wrapped);
}

// One callable per interface, in table order: check the data's kind, call the
// interface's method on the handler.
template <class Interface, class Data>
tressel::Method* InterfaceMethod(const char* name)
{
    static tressel::Method* const method = tressel::FindMethod(tressel::ClassOf<Interface>(), name, 1).method;
    return method;
}

// The class's own method bound to the interface's, remembered for the last class seen: the
// binding is by name, and a click after a click goes to a handler of the same class.
template <class Interface>
tressel::Method* DispatchBoundMethod(tressel::Object* handler, tressel::Method* interfaceMethod)
{
    static tressel::Class* s_LastClass = nullptr;
    static tressel::Method* s_LastBound = nullptr;
    if (handler->klass != s_LastClass)
    {
        s_LastBound = tressel::VirtualMethodFor(handler, tressel::MethodHandle{interfaceMethod, nullptr}).method;
        s_LastClass = handler->klass;
    }
    return s_LastBound;
}

// Handlers of plain data get it as given, null included; the others get it checked.
template <class Data>
Data* HandlerData(BaseEventInfo* data)
{
    if constexpr (std::is_same_v<Data, BaseEventInfo>)
        return data;
    else
        return EventDispatch::CheckEventData<Data>(data);
}

#define MOVRA_UI_DEFINE_CALLABLE(index, Interface, Method, Data)                                                       \
    void Call##Interface(Interface* handler, BaseEventInfo* data)                                                      \
    {                                                                                                                  \
        Data* typed = HandlerData<Data>(data);                                                                         \
        tressel::Call(DispatchBoundMethod<Interface>(handler, InterfaceMethod<Interface, Data>(#Method)), handler,     \
                      typed);                                                                                          \
    }
MOVRA_UI_HANDLER_INTERFACES(MOVRA_UI_DEFINE_CALLABLE)
#undef MOVRA_UI_DEFINE_CALLABLE
} // namespace

#define MOVRA_UI_DEFINE_GETTER(index, Interface, Method, Data)                                                         \
    EventFunction<Interface> EventDispatch::get_##Interface() { return &Call##Interface; }
MOVRA_UI_HANDLER_INTERFACES(MOVRA_UI_DEFINE_GETTER)
#undef MOVRA_UI_DEFINE_GETTER

namespace
{
constexpr uint32_t kStaticClass = tressel::kTypePublic | tressel::kTypeAbstract | tressel::kTypeSealed;

#define MOVRA_UI_REGISTER_FUNCTION(index, Interface, Name, Data)                                                       \
    tressel::ClassDef<EventFunctionOf<Interface>, tressel::MulticastDelegate> s_##Interface##Function(                \
        kUIImageName, kEventSystemsNamespace, "EventFunction`1[MovraEngine.EventSystems." #Interface "]",             \
        [](tressel::ClassBuilder<EventFunctionOf<Interface>>& c) {                                                     \
            c.Virtual<&EventFunctionOf<Interface>::Invoke>("Invoke");                                                  \
        },                                                                                                             \
        tressel::kTypePublic | tressel::kTypeSealed);
MOVRA_UI_HANDLER_INTERFACES(MOVRA_UI_REGISTER_FUNCTION)
#undef MOVRA_UI_REGISTER_FUNCTION

tressel::ClassDef<EventDispatch> s_EventDispatch(kUIImageName, kEventSystemsNamespace, "EventDispatch",
                                                 [](tressel::ClassBuilder<EventDispatch>& c) {
    c.Method<&EventDispatch::ExecuteScripted>("Execute");
    c.Method<&EventDispatch::ExecuteHierarchyScripted>("ExecuteHierarchy");
    c.Method<&EventDispatch::GetEventHandlerOfType>("GetEventHandler");
    c.Method<&EventDispatch::HasHandlerOfType>("HasHandler");
    c.Method<&EventDispatch::CollectHandlersOfType>("CollectHandlers");
    c.Method<&EventDispatch::IsEligibleReceiverOfType>("IsEligibleReceiver");
    c.Method<&EventDispatch::GetEventChain>("GetEventChain");
    c.Method<&EventDispatch::CheckEventDataOfType>("CheckEventData");
#define MOVRA_UI_REGISTER_CALLABLE(index, Interface, Name, Data)                                                       \
    c.Method<&EventDispatch::get_##Interface##Function>("get_" #Interface);                                           \
    c.Method<&Call##Interface>("Call" #Interface, kPrivateMethod);
    MOVRA_UI_HANDLER_INTERFACES(MOVRA_UI_REGISTER_CALLABLE)
#undef MOVRA_UI_REGISTER_CALLABLE
}, kStaticClass);

// The interface a script names by its type; anything but a handler interface is refused.
tressel::Class* HandlerInterfaceOf(tressel::TypeObject* handlerType)
{
    if (handlerType == nullptr)
        tressel::RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: type");
    tressel::Class* klass = handlerType->type != nullptr ? handlerType->type->klass : nullptr;
    if (klass == nullptr || !tressel::ClassIsInterface(klass) ||
        !tressel::IsSubclassOf(klass, tressel::ClassOf<EventHandlerBase>()))
        tressel::RaiseArgumentException("%s is not an event handler interface",
                                        klass != nullptr ? tressel::ClassFullName(klass).c_str() : "The type");
    return klass;
}

// The interface whose EventFunction class the delegate is of.
tressel::Class* InterfaceOfFunction(tressel::MulticastDelegate* function)
{
    if (function == nullptr)
        tressel::RaiseException("System", "ArgumentNullException",
                                "Value cannot be null.\nParameter name: functor");
    tressel::Class* klass = tressel::ObjectClass(function);
#define MOVRA_UI_MATCH_FUNCTION(index, Interface, Name, Data)                                                          \
    if (klass == tressel::ClassOf<EventFunctionOf<Interface>>())                                                       \
        return tressel::ClassOf<Interface>();
    MOVRA_UI_HANDLER_INTERFACES(MOVRA_UI_MATCH_FUNCTION)
#undef MOVRA_UI_MATCH_FUNCTION
    tressel::RaiseArgumentException("%s is not the callable of an event handler interface",
                                    tressel::ClassFullName(klass).c_str());
}

void InvokeScriptedFunction(const void* function, tressel::Object* handler, BaseEventInfo* data)
{
    void* arguments[] = {handler, data};
    tressel::InvokeDelegate(static_cast<tressel::Delegate*>(const_cast<void*>(function)), arguments);
}

// One delegate per interface over its table callable, made on first use and kept alive.
template <class Interface>
EventFunctionOf<Interface>* ScriptCallable(const char* methodName)
{
    tressel::Method* method = tressel::FindMethod(tressel::ClassOf<EventDispatch>(), methodName, 2).method;
    auto* function = static_cast<EventFunctionOf<Interface>*>(
        tressel::CreateDelegate(tressel::ClassOf<EventFunctionOf<Interface>>(), nullptr, method));
    tressel::NewGCHandle(function);
    return function;
}
} // namespace

#define MOVRA_UI_DEFINE_SCRIPT_GETTER(index, Interface, Name, Data)                                                    \
    EventFunctionOf<Interface>* EventDispatch::get_##Interface##Function()                                             \
    {                                                                                                                  \
        static EventFunctionOf<Interface>* const function = ScriptCallable<Interface>("Call" #Interface);             \
        return function;                                                                                               \
    }
MOVRA_UI_HANDLER_INTERFACES(MOVRA_UI_DEFINE_SCRIPT_GETTER)
#undef MOVRA_UI_DEFINE_SCRIPT_GETTER

bool EventDispatch::ExecuteScripted(GameObject* target, BaseEventInfo* data, tressel::MulticastDelegate* function)
{
    return detail::ExecuteOn(InterfaceOfFunction(function), target, data, {&InvokeScriptedFunction, function});
}

GameObject* EventDispatch::ExecuteHierarchyScripted(GameObject* root, BaseEventInfo* data,
                                                    tressel::MulticastDelegate* function)
{
    return detail::ExecuteUpHierarchy(InterfaceOfFunction(function), root, data, {&InvokeScriptedFunction, function});
}

GameObject* EventDispatch::GetEventHandlerOfType(tressel::TypeObject* handlerType, GameObject* root)
{
    return detail::FindEventHandler(HandlerInterfaceOf(handlerType), root);
}

bool EventDispatch::HasHandlerOfType(tressel::TypeObject* handlerType, GameObject* gameObject)
{
    return detail::HasHandlerOf(HandlerInterfaceOf(handlerType), gameObject);
}

void EventDispatch::CollectHandlersOfType(tressel::TypeObject* handlerType, GameObject* gameObject,
                                          HandlerList* results)
{
    detail::CollectHandlersOf(HandlerInterfaceOf(handlerType), gameObject, results);
}

bool EventDispatch::IsEligibleReceiverOfType(tressel::TypeObject* handlerType, Component* component)
{
    return detail::IsEligibleReceiverOf(HandlerInterfaceOf(handlerType), component);
}

BaseEventInfo* EventDispatch::CheckEventDataOfType(tressel::TypeObject* dataType, BaseEventInfo* data)
{
    tressel::Class* kind = dataType != nullptr && dataType->type != nullptr ? dataType->type->klass : nullptr;
    if (kind == nullptr)
        tressel::RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: type");
    return static_cast<BaseEventInfo*>(detail::CheckEventDataOf(kind, data));
}

void EventDispatch::SetTrace(bool enabled, unsigned (*frameSource)())
{
    g_EventTrace = enabled;
    g_EventTraceFrame = frameSource;
}
std::string EventDispatch::TracePrefix()
{
    return g_EventTraceFrame != nullptr ? "frame " + std::to_string(g_EventTraceFrame()) + ": " : std::string();
}
bool EventDispatch::GetTrace() { return g_EventTrace; }

void EventDispatch::GetEventChain(GameObject* root, TransformList* chain)
{
    if (chain == nullptr)
        tressel::RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: eventChain");
    tressel::ListClear(chain);
    if (!IsLive(root))
        return;
    for (Transform* t = root->get_transform(); t != nullptr; t = t->get_parent())
        tressel::ListAdd(chain, t);
}

namespace detail
{
// One entry's delivery: an entry not of the interface is logged, as is a throwing handler.
// Answers 1 for a failure, else 0.
int32_t DeliverToHandler(tressel::Class* handlerClass, tressel::Object* entry, BaseEventInfo* data,
                         const HandlerCall& call)
{
    // The cast raises (and is logged) only for an entry not of the interface.
    if (entry != nullptr && !tressel::IsSubclassOf(entry->klass, handlerClass))
    {
        try
        {
            tressel::CastClass(entry, handlerClass);
        }
        catch (const tressel::ManagedException& failure)
        {
            LogCastFailure(handlerClass, entry, failure);
            return 1;
        }
    }
    try
    {
        call.invoke(call.function, entry, data);
    }
    catch (const tressel::ManagedException& failure)
    {
        Debug::LogException(failure.GetObject());
        return 1;
    }
    return 0;
}

// Calls every handler of the list; one failing never stops the others.
int32_t DeliverToHandlers(tressel::Class* handlerClass, HandlerList* handlers, BaseEventInfo* data,
                          const HandlerCall& call)
{
    int32_t failures = 0;
    for (int32_t i = 0; i < handlers->size; ++i)
        failures += DeliverToHandler(handlerClass, handlers->items->Items()[i], data, call);
    return failures;
}

namespace
{
// IsEligibleReceiverOf, written in place into the chain walk.
[[gnu::always_inline]] inline bool IsEligible(tressel::Class* handlerClass, Component* component)
{
    if (!tressel::IsInstanceOf(component, handlerClass))
        return false;
    if (tressel::IsInstanceOf(component, tressel::ClassOf<Behaviour>()))
    {
        Behaviour* behaviour = static_cast<Behaviour*>(static_cast<tressel::Object*>(component));
        return behaviour->get_enabled() && behaviour->get_isActiveAndEnabled();
    }
    return true;
}
} // namespace

bool IsEligibleReceiverOf(tressel::Class* handlerClass, Component* component)
{
    return IsEligible(handlerClass, component);
}

// The components list is the caller's scratch (refilled here), so a walk up a chain takes one
// from the pool instead of one per level.
void CollectHandlersInto(tressel::Class* handlerClass, GameObject* gameObject, HandlerList* results,
                         tressel::List<Component*>* components)
{
    if (!IsLive(gameObject) || !gameObject->get_activeInHierarchy())
        return;
    gameObject->GetComponents<Component>(components);
    for (int32_t i = 0; i < components->size; ++i)
    {
        Component* component = components->items->Items()[i];
        if (IsEligibleReceiverOf(handlerClass, component))
            tressel::ListAdd(results, static_cast<EventHandlerBase*>(static_cast<tressel::Object*>(component)));
    }
}

void CollectHandlersOf(tressel::Class* handlerClass, GameObject* gameObject, HandlerList* results)
{
    if (results == nullptr)
        tressel::RaiseException("System", "ArgumentNullException",
                                "The handler result list must not be null.\nParameter name: results");
    if (!IsLive(gameObject) || !gameObject->get_activeInHierarchy())
        return;
    tressel::List<Component*>* components = ListPool<Component*>::Get();
    CollectHandlersInto(handlerClass, gameObject, results, components);
    ListPool<Component*>::Release(components);
}

// One object's delivery with the walk's scratch lists; `handlers` comes in empty and is left
// empty.
bool ExecuteOnWith(tressel::Class* handlerClass, GameObject* target, BaseEventInfo* data, const HandlerCall& call,
                   HandlerList* handlers, tressel::List<Component*>* components)
{
    CollectHandlersInto(handlerClass, target, handlers, components);
    const int32_t count = handlers->size;
    if (g_EventTrace)
        ConsolePrintf("%sevent-trace: %s on '%s': %d receivers\n", EventDispatch::TracePrefix().c_str(), tressel::ClassName(handlerClass),
                    TraceName(target).c_str(), count);
    int32_t failures = 0;
    if (count > 0)
        failures = DeliverToHandlers(handlerClass, handlers, data, call);
    if (g_EventTrace && failures > 0)
        ConsolePrintf("%sevent-trace: %s on '%s': %d failed\n", EventDispatch::TracePrefix().c_str(), tressel::ClassName(handlerClass),
                    TraceName(target).c_str(), failures);
    if (handlers->size > 0)
        tressel::ListClear(handlers);
    return count > 0;
}

bool ExecuteOn(tressel::Class* handlerClass, GameObject* target, BaseEventInfo* data, const HandlerCall& call)
{
    HandlerList* handlers = HandlerListPool().Get();
    CollectHandlersOf(handlerClass, target, handlers);
    const int32_t count = handlers->size;
    int32_t failures = 0;
    if (g_EventTrace)
        ConsolePrintf("%sevent-trace: %s on '%s': %d receivers\n", EventDispatch::TracePrefix().c_str(), tressel::ClassName(handlerClass),
                    TraceName(target).c_str(), count);
    failures = DeliverToHandlers(handlerClass, handlers, data, call);
    if (g_EventTrace && failures > 0)
        ConsolePrintf("%sevent-trace: %s on '%s': %d failed\n", EventDispatch::TracePrefix().c_str(), tressel::ClassName(handlerClass),
                    TraceName(target).c_str(), failures);
    HandlerListPool().Release(handlers);
    return count > 0;
}

// The walk level by level, each level's receivers traced: what the traced dispatch runs.
// Each walk takes its own chain from the pool: a handler that starts another walk no
// longer refills the list this one is reading.
GameObject* ExecuteUpHierarchyByLevel(tressel::Class* handlerClass, GameObject* root, BaseEventInfo* data,
                                      const HandlerCall& call)
{
    TransformList* chain = ListPool<Transform*>::Get();
    EventDispatch::GetEventChain(root, chain);
    HandlerList* handlers = HandlerListPool().Get();
    tressel::List<Component*>* components = ListPool<Component*>::Get();
    GameObject* answer = nullptr;
    try
    {
        for (int32_t i = 0; i < chain->size; ++i)
        {
            GameObject* current = chain->items->Items()[i]->get_gameObject();
            if (ExecuteOnWith(handlerClass, current, data, call, handlers, components))
            {
                answer = current;
                break;
            }
        }
    }
    catch (...)
    {
        ListPool<Component*>::Release(components);
        HandlerListPool().Release(handlers);
        ListPool<Transform*>::Release(chain);
        throw;
    }
    ListPool<Component*>::Release(components);
    HandlerListPool().Release(handlers);
    ListPool<Transform*>::Release(chain);
    return answer;
}

// The component list of the walks, kept between them so a click borrows nothing from the pool.
// It goes back before any handler runs, so a nested walk finds it free; a walk that finds it
// taken (started while another still reads it) borrows a pooled one instead.
namespace
{
tressel::List<Component*>* g_ChainComponents = nullptr;
bool g_ChainComponentsInUse = false;

tressel::List<Component*>* BorrowChainComponents()
{
    if (g_ChainComponentsInUse)
        return ListPool<Component*>::Get();
    if (g_ChainComponents == nullptr)
    {
        g_ChainComponents = tressel::NewList<Component*>();
        tressel::NewGCHandle(g_ChainComponents);
    }
    g_ChainComponentsInUse = true;
    return g_ChainComponents;
}

// Emptied on the way back, as the pool would: the list holds no component past the walk.
void ReturnChainComponents(tressel::List<Component*>* list)
{
    if (list != g_ChainComponents)
    {
        ListPool<Component*>::Release(list);
        return;
    }
    Component** items = list->items != nullptr ? list->items->Items() : nullptr;
    for (int32_t i = 0; i < list->size; ++i)
        items[i] = nullptr;
    list->size = 0;
    ++list->version;
    g_ChainComponentsInUse = false;
}
} // namespace

// The receivers of the first object of the root's parent chain that has any, in component
// order: the first in `first`; when there are more, all of them in `more`, taken from the
// pool. One engine query fetches the chain's components that implement the interface on
// objects active in the hierarchy (the root's first, then each parent's, each object's in the
// engine's order), so a deep hierarchy costs one call instead of a list of every component
// per level. Only script behaviours can implement a UI interface (the engine's own component
// classes are defined below this library), and nothing runs user code before the answer is
// known, so this finds what a walk level by level over all components would.
[[gnu::always_inline]] inline GameObject* FindChainReceivers(tressel::Class* handlerClass, GameObject* root,
                                                             tressel::List<Component*>* components, Component*& first,
                                                             HandlerList*& more)
{
    // The type object lookup takes the registry's lock; walks of one interface follow each other.
    static tressel::Class* s_LastInterface = nullptr;
    static tressel::TypeObject* s_LastInterfaceType = nullptr;
    if (handlerClass != s_LastInterface)
    {
        s_LastInterfaceType = static_cast<tressel::TypeObject*>(tressel::TypeObjectForClass(handlerClass));
        s_LastInterface = handlerClass;
    }
    // Objects inactive in the hierarchy are left out by the query itself: they have no receivers.
    root->GetComponentsForListInternal(s_LastInterfaceType, TypeOfClass<Component>(), true, false, true, components);
    GameObject* owner = nullptr;
    Component** items = components->items != nullptr ? components->items->Items() : nullptr;
    for (int32_t i = 0; i < components->size; ++i)
    {
        Component* component = items[i];
        if (!IsEligible(handlerClass, component))
            continue;
        GameObject* holder = component->get_gameObject();
        if (owner == nullptr)
        {
            if (!IsLiveQuick(holder))
                continue;
            owner = holder;
            first = component;
            continue;
        }
        if (holder != owner)
            break; // the owner's components are behind us: this one is a parent's
        if (more == nullptr)
        {
            more = HandlerListPool().Get();
            tressel::ListAdd(more, static_cast<EventHandlerBase*>(static_cast<tressel::Object*>(first)));
        }
        tressel::ListAdd(more, static_cast<EventHandlerBase*>(static_cast<tressel::Object*>(component)));
    }
    return owner;
}

namespace
{
// What the walk from one root found for one interface (the owner and its one receiver, or no
// owner), kept while neither count moves: the scene's covers everything the walk reads of the
// hierarchy, its components, their activity, enabled states, scripts and wrappers; the class
// count the interface answers. Clicks repeat on the same few objects between changes. An owner
// with several receivers is walked every time.
struct RememberedWalk
{
    GameObject* root = nullptr;
    tressel::Class* handlerClass = nullptr;
    uint64_t scene = 0;
    uint32_t classes = 0;
    GameObject* owner = nullptr;
    Component* receiver = nullptr;
};
RememberedWalk g_Walks[8];

inline RememberedWalk& RememberedWalkFor(const GameObject* root, const tressel::Class* handlerClass)
{
    const uintptr_t mix = (reinterpret_cast<uintptr_t>(root) >> 4) ^ (reinterpret_cast<uintptr_t>(handlerClass) >> 3);
    return g_Walks[(mix ^ (mix >> 5)) & 7u];
}

// The walk and the delivery, its answer remembered under the counts read before it: a change
// the walk itself made (a wrapper bound on the way) makes the next click walk again. Out of
// line, so a remembered answer's path stays short.
[[gnu::noinline]] GameObject* WalkUpHierarchy(tressel::Class* handlerClass, GameObject* root, BaseEventInfo* data,
                                              const HandlerCall& call, RememberedWalk& remembered, uint64_t scene,
                                              uint32_t classes)
{
    tressel::List<Component*>* components = BorrowChainComponents();
    Component* first = nullptr;
    HandlerList* more = nullptr;
    GameObject* answer = nullptr;
    try
    {
        answer = FindChainReceivers(handlerClass, root, components, first, more);
    }
    catch (...)
    {
        ReturnChainComponents(components);
        if (more != nullptr)
            HandlerListPool().Release(more);
        throw;
    }
    // The component list goes back before the handlers run: a nested walk may take it.
    ReturnChainComponents(components);
    if (more == nullptr)
        remembered = RememberedWalk{root, handlerClass, scene, classes, answer, first};
    else
        remembered = RememberedWalk{};
    if (answer == nullptr)
        return nullptr;
    if (more == nullptr)
    {
        DeliverToHandler(handlerClass, static_cast<tressel::Object*>(first), data, call);
        return answer;
    }
    try
    {
        DeliverToHandlers(handlerClass, more, data, call);
    }
    catch (...)
    {
        HandlerListPool().Release(more);
        throw;
    }
    HandlerListPool().Release(more);
    return answer;
}
} // namespace

GameObject* ExecuteUpHierarchy(tressel::Class* handlerClass, GameObject* root, BaseEventInfo* data,
                               const HandlerCall& call)
{
    if (g_EventTrace)
        return ExecuteUpHierarchyByLevel(handlerClass, root, data, call);
    if (!IsLiveQuick(root))
        return nullptr;
    RememberedWalk& remembered = RememberedWalkFor(root, handlerClass);
    const uint64_t scene = SceneGeneration();
    const uint32_t classes = tressel::ClassHierarchyGeneration();
    if (remembered.root == root && remembered.handlerClass == handlerClass && remembered.scene == scene &&
        remembered.classes == classes)
    {
        GameObject* owner = remembered.owner;
        if (owner == nullptr)
            return nullptr;
        // Destruction moves the count; the bound halves are checked anyway, so a remembered
        // answer can never reach an object whose native half is gone.
        Component* receiver = remembered.receiver;
        if (owner->m_CachedPtr != nullptr && receiver->m_CachedPtr != nullptr)
        {
            DeliverToHandler(handlerClass, static_cast<tressel::Object*>(receiver), data, call);
            return owner;
        }
    }
    return WalkUpHierarchy(handlerClass, root, data, call, remembered, scene, classes);
}

bool HasHandlerOf(tressel::Class* handlerClass, GameObject* gameObject)
{
    HandlerList* handlers = HandlerListPool().Get();
    CollectHandlersOf(handlerClass, gameObject, handlers);
    const int32_t count = handlers->size;
    HandlerListPool().Release(handlers);
    return count != 0;
}

GameObject* FindEventHandler(tressel::Class* handlerClass, GameObject* root)
{
    if (!IsLive(root))
        return nullptr;
    for (Transform* t = root->get_transform(); t != nullptr; t = t->get_parent())
    {
        GameObject* current = t->get_gameObject();
        if (HasHandlerOf(handlerClass, current))
            return current;
    }
    return nullptr;
}

tressel::Object* CheckEventDataOf(tressel::Class* kind, BaseEventInfo* data)
{
    if (data == nullptr)
        tressel::RaiseNullReferenceEmpty();
    if (!tressel::IsInstanceOf(data, kind))
        tressel::RaiseArgumentException("Invalid type: %s passed to event expecting %s",
                                        tressel::ClassFullName(tressel::ObjectClass(data)).c_str(),
                                        tressel::ClassFullName(kind).c_str());
    return data;
}

void LinkEventDispatch() {}
} // namespace detail
} // namespace MovraEngine::UI
