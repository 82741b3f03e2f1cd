#pragma once
// Delivery of UI events: on a game object, or up its parent chain, the components that
// implement an event's handler interface get the event data through one callable per
// interface. Failures of one handler (a throw, a wrong interface, data of the wrong
// kind) are logged and the others still run. Handler, component and chain lists are
// pooled or kept between dispatches, so a dispatch in the steady state allocates nothing. What a
// walk up the parents found is remembered per start object and interface until the scene's
// hierarchy, components, activity, enabled states or scripts change.
#include <cstdint>
#include <string>

#include "platform/tressel/Class.h"
#include "platform/tressel/Delegate.h"
#include "platform/tressel/Object.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventHandlers.h"

namespace MovraEngine::UI
{
template <class T>
using EventFunction = void (*)(T* handler, BaseEventInfo* data);

// The callable as scripts hold it: a delegate of the interface's own EventFunction class.
template <class T>
struct EventFunctionOf : tressel::MulticastDelegate
{
    void Invoke(T* handler, BaseEventInfo* data)
    {
        void* arguments[] = {handler, data};
        tressel::InvokeDelegate(this, arguments);
    }
};

using HandlerList = tressel::List<EventHandlerBase*>;
using TransformList = tressel::List<Transform*>;

namespace detail
{
// A typed callable behind one untyped entry point, so the walks are written once.
struct HandlerCall
{
    void (*invoke)(const void* function, tressel::Object* handler, BaseEventInfo* data);
    const void* function;
};

template <class T>
void InvokeTyped(const void* function, tressel::Object* handler, BaseEventInfo* data)
{
    (*static_cast<const EventFunction<T>*>(function))(static_cast<T*>(handler), data);
}

// Calls every entry of the list; an entry not of the interface, or one that throws, is
// logged and the next one runs. Answers the number of failures.
int32_t DeliverToHandlers(tressel::Class* handlerClass, HandlerList* handlers, BaseEventInfo* data,
                          const HandlerCall& call);
bool ExecuteOn(tressel::Class* handlerClass, GameObject* target, BaseEventInfo* data, const HandlerCall& call);
GameObject* ExecuteUpHierarchy(tressel::Class* handlerClass, GameObject* root, BaseEventInfo* data,
                               const HandlerCall& call);
GameObject* FindEventHandler(tressel::Class* handlerClass, GameObject* root);
bool HasHandlerOf(tressel::Class* handlerClass, GameObject* gameObject);
void CollectHandlersOf(tressel::Class* handlerClass, GameObject* gameObject, HandlerList* results);
bool IsEligibleReceiverOf(tressel::Class* handlerClass, Component* component);
tressel::Object* CheckEventDataOf(tressel::Class* kind, BaseEventInfo* data);
void LinkEventDispatch();
} // namespace detail

struct EventDispatch : tressel::Object
{
    template <class T>
    static bool Execute(GameObject* target, BaseEventInfo* data, EventFunction<T> function)
    {
        return detail::ExecuteOn(tressel::ClassOf<T>(), target, data, {&detail::InvokeTyped<T>, &function});
    }

    // Execute on the root, then on each parent in turn, up to the first object that had a
    // handler; that object, or null.
    template <class T>
    static GameObject* ExecuteHierarchy(GameObject* root, BaseEventInfo* data, EventFunction<T> function)
    {
        return detail::ExecuteUpHierarchy(tressel::ClassOf<T>(), root, data, {&detail::InvokeTyped<T>, &function});
    }

    // The first of the root and its parents that has a handler of T; calls nothing.
    template <class T>
    static GameObject* GetEventHandler(GameObject* root)
    {
        return detail::FindEventHandler(tressel::ClassOf<T>(), root);
    }

    template <class T>
    static bool HasHandler(GameObject* gameObject)
    {
        return detail::HasHandlerOf(tressel::ClassOf<T>(), gameObject);
    }

    // Appends the eligible handlers of T on the object; a null list raises ArgumentNullException.
    template <class T>
    static void CollectHandlers(GameObject* gameObject, HandlerList* results)
    {
        detail::CollectHandlersOf(tressel::ClassOf<T>(), gameObject, results);
    }

    // Implements T and, for a behaviour, is enabled and active and enabled.
    template <class T>
    static bool IsEligibleReceiver(Component* component)
    {
        return detail::IsEligibleReceiverOf(tressel::ClassOf<T>(), component);
    }

    // The root's transform and every parent up to the top; empty for a dead root.
    static void GetEventChain(GameObject* root, TransformList* chain);

    // The data as T; data of another kind raises ArgumentException, null NullReferenceException.
    template <class T>
    static T* CheckEventData(BaseEventInfo* data)
    {
        return static_cast<T*>(detail::CheckEventDataOf(tressel::ClassOf<T>(), data));
    }

#define MOVRA_UI_DECLARE_GETTER(index, Interface, Method, Data) static EventFunction<Interface> get_##Interface();
    MOVRA_UI_HANDLER_INTERFACES(MOVRA_UI_DECLARE_GETTER)
#undef MOVRA_UI_DECLARE_GETTER

    // The forms scripts call, which have no generic methods: the interface is named by its
    // type, and Execute and ExecuteHierarchy read it off the callable's delegate class. A type
    // that is no handler interface, or a callable of no interface, raises ArgumentException.
    static bool ExecuteScripted(GameObject* target, BaseEventInfo* data, tressel::MulticastDelegate* function);
    static GameObject* ExecuteHierarchyScripted(GameObject* root, BaseEventInfo* data,
                                                tressel::MulticastDelegate* function);
    static GameObject* GetEventHandlerOfType(tressel::TypeObject* handlerType, GameObject* root);
    static bool HasHandlerOfType(tressel::TypeObject* handlerType, GameObject* gameObject);
    static void CollectHandlersOfType(tressel::TypeObject* handlerType, GameObject* gameObject, HandlerList* results);
    static bool IsEligibleReceiverOfType(tressel::TypeObject* handlerType, Component* component);
    static BaseEventInfo* CheckEventDataOfType(tressel::TypeObject* dataType, BaseEventInfo* data);
#define MOVRA_UI_DECLARE_SCRIPT_GETTER(index, Interface, Method, Data)                                                 \
    static EventFunctionOf<Interface>* get_##Interface##Function();
    MOVRA_UI_HANDLER_INTERFACES(MOVRA_UI_DECLARE_SCRIPT_GETTER)
#undef MOVRA_UI_DECLARE_SCRIPT_GETTER

    // Every dispatch printed to the engine console: interface, target, receivers, failures; each
    // line after "frame F: " when a frame source is given.
    static void SetTrace(bool enabled, unsigned (*frameSource)() = nullptr);
    static bool GetTrace();
    // "frame F: " for the trace's lines, empty without a frame source.
    static std::string TracePrefix();
};
} // namespace MovraEngine::UI
