#pragma once
// The toolkit's serialisable callback: one entry of a notification list. An entry wraps
// a parameterless handler, or names a method of a script component that is sent as a
// message when the entry runs. The list operations keep one entry per handler, drop
// one-shot entries after they ran and cope with lists changed while they run.
#include <cstdint>

#include "platform/tressel/Delegate.h"
#include "platform/tressel/Object.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
// Carried and copied with an entry; never passed when it runs.
struct EventDelegateParameter : tressel::Object
{
    MovraEngine::Object* obj;
    tressel::String* field;

    static EventDelegateParameter* New(MovraEngine::Object* obj = nullptr, tressel::String* field = nullptr);
    MovraEngine::Object* get_value() { return obj; }
};

struct EventDelegate : tressel::Object
{
    // The parameterless handler type; handlers are equal when they call the same method
    // on the same target, and combined handlers run in order.
    struct Handler : tressel::MulticastDelegate
    {
        void Invoke() { tressel::InvokeDelegate(this, nullptr); }
    };
    using List = tressel::List<EventDelegate*>;

    MovraEngine::MovraBehaviour* target;
    tressel::String* methodName;
    tressel::ArrayOf<EventDelegateParameter*>* parameters;
    bool oneShot;
    Handler* cachedHandler;
    bool usesHandler;
    bool prepared;

    static EventDelegate* New();
    static EventDelegate* New(Handler* handler);
    static EventDelegate* New(MovraEngine::MovraBehaviour* target, tressel::String* methodName);

    MovraEngine::MovraBehaviour* get_target() { return target; }
    void set_target(MovraEngine::MovraBehaviour* value);
    tressel::String* get_methodName() { return methodName; }
    void set_methodName(tressel::String* value);
    tressel::ArrayOf<EventDelegateParameter*>* get_parameters();

    bool IsValid();
    bool IsEnabled();
    bool Run();
    void Bind(MovraEngine::MovraBehaviour* target, tressel::String* methodName);
    void Clear();
    bool Equals(tressel::Object* other);
    int32_t GetHashCode();
    // Null for an entry with neither target nor handler.
    tressel::String* ToString();

    static EventDelegate* Add(List* list, Handler* handler) { return Add(list, handler, false); }
    static EventDelegate* Add(List* list, Handler* handler, bool oneShot);
    static void Add(List* list, EventDelegate* entry) { Add(list, entry, entry ? entry->oneShot : false); }
    static void Add(List* list, EventDelegate* entry, bool oneShot);
    static bool Remove(List* list, Handler* handler);
    static bool Remove(List* list, EventDelegate* entry);
    static EventDelegate* Assign(List* list, Handler* handler);
    static void Assign(List* list, EventDelegate* entry);
    static bool AnyValid(List* list);
    static void RunList(List* list);

    // A handler of the toolkit's type calling the method on the target (null for a static method).
    static Handler* MakeHandler(tressel::Object* target, const tressel::Method* method);
};

// Texts of EventDelegate.
inline constexpr const char* kEventDelegateNullListWarning = "Attempting to add a callback to a list that's null";
// Every entry answers the string hash of this text, so entries are told apart by Equals alone.
inline constexpr const char* kEventDelegateHashText = "EventDelegate";
} // namespace XUI
