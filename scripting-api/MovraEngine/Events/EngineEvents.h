#pragma once
// Engine events (MovraEngine.Events): multicast events whose listeners are stored
// calls, which come with the owner's saved state and are bound by reflection on the
// first invocation after a load, and runtime calls that code adds and removes.
// Stored calls run first, then runtime calls, each group in the order of addition.
//
// Generic classes are C++ templates: a reference-type argument shares the instance of
// tressel::Object* (as compiled generics share one body for references); float, int32
// and bool have their own. EngineEvent<T...> instances are declared by their users
// with DescribeEngineEvent<T...>; this library declares the argument-less event and
// the reference-type ones.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Delegate.h"
#include "platform/tressel/Object.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace MovraEngine
{
// Native code reaches the serialisation callbacks of events through this interface.
struct ISerializationCallbackReceiver : tressel::Object
{
};
} // namespace MovraEngine

namespace MovraEngine::Events
{
using ObjectArray = tressel::ArrayOf<tressel::Object*>;

enum class StoredCallMode : int32_t
{
    EventArguments = 0,
    NoArgument = 1,
    ObjectArgument = 2,
    IntArgument = 3,
    FloatArgument = 4,
    StringArgument = 5,
    BoolArgument = 6,
};

// 1 and 2 are both on and treated alike.
enum class StoredCallState : int32_t
{
    Off = 0,
    On = 1,
    RuntimeOn = 2,
};

// The argument type a call instance is made for: value types as they are, every
// reference type as the shared tressel::Object* instance.
template <class T>
using CallArg = std::conditional_t<tressel::detail::IsManagedPointer<T>, tressel::Object*, T>;

// The typed action delegates, ActionOf<T...> of one to four arguments; the
// argument-less EngineAction is the scripting library's. ActionOf<T...> names either.
template <class... T>
struct EngineActionOf : tressel::MulticastDelegate
{
};
template <class... T>
struct ActionType
{
    using type = EngineActionOf<T...>;
};
template <>
struct ActionType<>
{
    using type = EngineAction;
};
template <class... T>
using ActionOf = typename ActionType<T...>::type;

struct EngineEventBase;

// The fixed arguments of one stored call; they arrive with saved state.
struct StoredCallArguments : tressel::Object
{
    MovraEngine::Object* m_ObjectArgument;
    tressel::String* m_ObjectArgumentAssemblyTypeName;
    int32_t m_IntArgument;
    float m_FloatArgument;
    tressel::String* m_StringArgument;
    bool m_BoolArgument;

    MovraEngine::Object* get_objectArgument() { return m_ObjectArgument; }
    tressel::String* get_objectArgumentAssemblyTypeName() { return m_ObjectArgumentAssemblyTypeName; }
    int32_t get_intArgument() { return m_IntArgument; }
    float get_floatArgument() { return m_FloatArgument; }
    tressel::String* get_stringArgument() { return m_StringArgument; }
    bool get_boolArgument() { return m_BoolArgument; }
};

struct EngineCallBase : tressel::Object
{
    void Construct() {}
    // Raises ArgumentNullException for a null target (first) or method.
    void ConstructChecked(tressel::Object* target, tressel::Method* method);

    // Virtual: the call's own Invoke and Matches.
    void Invoke(ObjectArray* args);
    bool Matches(tressel::Object* target, tressel::Method* method);

    // True when the delegate's method is static or its target reference is not null.
    static bool AllowInvoke(tressel::Delegate* action);
    // Returns for null and for instances of the type; else ArgumentException.
    static void CheckArgumentType(tressel::Object* argument, tressel::Class* type);
};

template <class... T>
struct EngineCall : EngineCallBase
{
    ActionOf<T...>* m_Delegate;

    // Binds a delegate to the target's method; a method whose parameters do not fit
    // the call's arguments raises ArgumentException.
    void Construct(tressel::Object* target, tressel::Method* method);
    void ConstructFromAction(ActionOf<T...>* action)
        requires(sizeof...(T) == 1);
    void InvokeImpl(ObjectArray* args);
    bool MatchesImpl(tressel::Object* target, tressel::Method* method);
};

template <class T>
struct PresetArgumentCall : EngineCall<T>
{
    ObjectArray* m_Arguments;

    void Construct(MovraEngine::Object* target, tressel::Method* method, T argument);
    // Ignores the array passed: the preset argument is used.
    void InvokeImpl(ObjectArray* args);
};

struct EngineCallList : tressel::Object
{
    tressel::List<EngineCallBase*>* m_StoredCalls;
    tressel::List<EngineCallBase*>* m_RuntimeCalls;
    // Kept for the layout; each invocation walks a snapshot of its own instead, so a
    // listener that fires the same event neither skips nor repeats outer listeners.
    tressel::List<EngineCallBase*>* m_ExecutingCalls;

    void Construct();
    void AddStoredCall(EngineCallBase* call);
    void AddRuntimeCall(EngineCallBase* call);
    void RemoveRuntimeCalls(tressel::Object* target, tressel::Method* method);
    void ClearStoredCalls();
    void Invoke(ObjectArray* args);
};

struct StoredCall : tressel::Object
{
    MovraEngine::Object* m_Target;
    tressel::String* m_MethodName;
    StoredCallMode m_Mode;
    StoredCallArguments* m_Arguments;
    StoredCallState m_CallState;

    void Construct();
    MovraEngine::Object* get_target() { return m_Target; }
    tressel::String* get_methodName() { return m_MethodName; }
    StoredCallMode get_mode() { return m_Mode; }
    StoredCallArguments* get_arguments() { return m_Arguments; }

    bool IsUsable();
    EngineCallBase* BuildCall(EngineEventBase* event);
    static EngineCallBase* BuildObjectArgumentCall(MovraEngine::Object* target, tressel::Method* method,
                                                   StoredCallArguments* arguments);
};

struct StoredCallGroup : tressel::Object
{
    tressel::List<StoredCall*>* m_Calls;

    void Construct();
    void BuildCalls(EngineCallList* calls, EngineEventBase* event);
};

struct EngineEventBase : tressel::Object
{
    EngineCallList* m_Calls;
    StoredCallGroup* m_StoredCalls;
    tressel::String* m_TypeName;
    bool m_CallsDirty;

    void Construct();
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();

    // Virtual: the event's own argument types.
    tressel::Method* FindMethodByName(tressel::String* name, tressel::Object* target);
    EngineCallBase* CreateCall(tressel::Object* target, tressel::Method* method);

    void MarkStoredCallsDirty();
    void RebuildStoredCallsIfNeeded();
    void AddCall(EngineCallBase* call);
    void RemoveCalls(tressel::Object* target, tressel::Method* method);
    void Invoke(ObjectArray* args);

    tressel::Method* FindStoredCallMethod(StoredCall* call);
    tressel::Method* FindMethod(tressel::String* name, tressel::Object* target, StoredCallMode mode,
                                tressel::Class* argumentType);
    // The first instance method of that name whose parameters take the types, searched
    // from the target's class up to (not including) System.Object, and whose
    // parameters agree with the types on being primitive, public or not: stored calls
    // name the game's own handlers.
    static tressel::Method* FindCompatibleMethod(tressel::Object* target, const std::string& name,
                                                 const std::vector<tressel::Class*>& types);
    tressel::String* ToString();

    // The class of a type name from saved data, in the engine's assembly first when the
    // name names no assembly; the engine object class when nothing is found.
    static tressel::Class* ResolveArgumentType(tressel::String* assemblyTypeName);
};

template <class... T>
struct EngineEvent : EngineEventBase
{
    ObjectArray* m_InvokeArray;

    void Construct();
    tressel::Method* FindMethodByNameImpl(tressel::String* name, tressel::Object* target);
    EngineCallBase* CreateCallImpl(tressel::Object* target, tressel::Method* method);

    void AddAction(ActionOf<CallArg<T>...>* action)
        requires(sizeof...(T) == 1);
    void RemoveAction(ActionOf<CallArg<T>...>* action)
        requires(sizeof...(T) == 1);
    void Invoke()
        requires(sizeof...(T) == 0);
    void Invoke(T... argument)
        requires(sizeof...(T) == 1);
    using EngineEventBase::Invoke;
};

// Keeps the units of this library (and so their class registrations) in the program
// and adds the classes the mouse dispatcher names whose own areas are not in the
// program. Call before the run time starts.
void RegisterMovraEngineEvents();

// ------------------------------------------------------------------------------------
// Template members.

namespace detail
{
// Boxes value types; references pass as they are.
template <class T>
tressel::Object* BoxArgument(T value)
{
    if constexpr (tressel::detail::IsManagedPointer<T>)
        return const_cast<tressel::Object*>(static_cast<const tressel::Object*>(value));
    else
        return tressel::Box(tressel::ClassOf<T>(), &value);
}

template <class T>
constexpr bool kIsReference = tressel::detail::IsManagedPointer<T>;

[[noreturn]] void RaiseBindingFailure(const tressel::Method* method);
[[noreturn]] void RaiseArgumentCount(int expected);
tressel::Method* FindEventMethod(EngineEventBase* event, tressel::String* name, tressel::Object* target,
                                 const std::vector<tressel::Class*>& types);
} // namespace detail

template <class... T>
void EngineCall<T...>::Construct(tressel::Object* target, tressel::Method* method)
{
    ConstructChecked(target, method);
    constexpr size_t count = sizeof...(T);
    if (method->params.size() != count)
        detail::RaiseBindingFailure(method);
    [[maybe_unused]] size_t index = 0;
    // A value parameter must be the call's own type; a reference parameter any class.
    (
        [&] {
            const tressel::Type* type = method->params[index++];
            const bool fits = detail::kIsReference<T> ? (type && !type->byRef && !type->klass->valueType)
                                                      : (type && !type->byRef && type->klass == tressel::ClassOf<T>());
            if (!fits)
                detail::RaiseBindingFailure(method);
        }(),
        ...);
    tressel::Delegate* action = tressel::CreateDelegate(tressel::ClassOf<ActionOf<T...>>(), target, method);
    m_Delegate = static_cast<ActionOf<T...>*>(tressel::DelegateCombine(m_Delegate, action));
}

template <class... T>
void EngineCall<T...>::ConstructFromAction(ActionOf<T...>* action)
    requires(sizeof...(T) == 1)
{
    m_Delegate = static_cast<ActionOf<T...>*>(tressel::DelegateCombine(m_Delegate, action));
}

template <class... T>
void EngineCall<T...>::InvokeImpl(ObjectArray* args)
{
    constexpr int32_t count = static_cast<int32_t>(sizeof...(T));
    if constexpr (count == 0)
    {
        if (AllowInvoke(m_Delegate))
            tressel::InvokeDelegate(m_Delegate, nullptr);
    }
    else
    {
        if (args == nullptr)
            tressel::RaiseNullReferenceEmpty();
        if (static_cast<int32_t>(args->length) != count)
            detail::RaiseArgumentCount(count);
        // A shared reference instance checks against the bound method's own parameters.
        const tressel::Method* bound = m_Delegate ? m_Delegate->method : nullptr;
        tressel::Class* types[count] = {(detail::kIsReference<T> ? nullptr : tressel::ClassOf<T>())...};
        for (int32_t i = 0; i < count; ++i)
        {
            tressel::Class* type = types[i];
            if (type == nullptr)
                type = bound && bound->params[i] ? bound->params[i]->klass : tressel::ClassOf<tressel::Object>();
            CheckArgumentType(args->Items()[i], type);
        }
        if (!AllowInvoke(m_Delegate))
            return;
        void* slots[count];
        for (int32_t i = 0; i < count; ++i)
        {
            tressel::Object* entry = args->Items()[i];
            if (types[i] != nullptr)
            {
                if (entry == nullptr)
                    tressel::RaiseNullReferenceEmpty();
                slots[i] = tressel::Unbox(entry);
            }
            else
                slots[i] = entry;
        }
        tressel::InvokeDelegate(m_Delegate, slots);
    }
}

template <class... T>
bool EngineCall<T...>::MatchesImpl(tressel::Object* target, tressel::Method* method)
{
    return m_Delegate != nullptr && m_Delegate->target == target && m_Delegate->method == method;
}

template <class T>
void PresetArgumentCall<T>::Construct(MovraEngine::Object* target, tressel::Method* method, T argument)
{
    m_Arguments = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), 1);
    EngineCall<T>::Construct(target, method);
    m_Arguments->Items()[0] = detail::BoxArgument(argument);
}

template <class T>
void PresetArgumentCall<T>::InvokeImpl(ObjectArray*)
{
    EngineCall<T>::InvokeImpl(m_Arguments);
}

template <class... T>
void EngineEvent<T...>::Construct()
{
    m_InvokeArray = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(),
                                                          static_cast<int32_t>(sizeof...(T)));
    EngineEventBase::Construct();
}

template <class... T>
tressel::Method* EngineEvent<T...>::FindMethodByNameImpl(tressel::String* name, tressel::Object* target)
{
    return detail::FindEventMethod(this, name, target, {tressel::ClassOf<T>()...});
}

template <class... T>
EngineCallBase* EngineEvent<T...>::CreateCallImpl(tressel::Object* target, tressel::Method* method)
{
    using Call = EngineCall<CallArg<T>...>;
    Call* call = static_cast<Call*>(tressel::NewObject(tressel::ClassOf<Call>()));
    call->Construct(target, method);
    return call;
}

template <class... T>
void EngineEvent<T...>::AddAction(ActionOf<CallArg<T>...>* action)
    requires(sizeof...(T) == 1)
{
    using Call = EngineCall<CallArg<T>...>;
    Call* call = static_cast<Call*>(tressel::NewObject(tressel::ClassOf<Call>()));
    call->ConstructFromAction(action);
    AddCall(call);
}

template <class... T>
void EngineEvent<T...>::RemoveAction(ActionOf<CallArg<T>...>* action)
    requires(sizeof...(T) == 1)
{
    if (action == nullptr)
        tressel::RaiseNullReferenceEmpty();
    RemoveCalls(action->target, action->method);
}

template <class... T>
void EngineEvent<T...>::Invoke()
    requires(sizeof...(T) == 0)
{
    EngineEventBase::Invoke(m_InvokeArray);
}

template <class... T>
void EngineEvent<T...>::Invoke(T... argument)
    requires(sizeof...(T) == 1)
{
    ((m_InvokeArray->Items()[0] = detail::BoxArgument(argument)), ...);
    EngineEventBase::Invoke(m_InvokeArray);
}

// Registration of one event instance: ClassDef<EngineEvent<T...>, EngineEventBase>(image,
// namespace, name, &DescribeEngineEvent<T...>).
template <class... T>
void DescribeEngineEvent(tressel::ClassBuilder<EngineEvent<T...>>& c)
{
    using Event = EngineEvent<T...>;
    c.Field("m_InvokeArray", &Event::m_InvokeArray, tressel::kFieldPrivate);
    c.template Constructor<&Event::Construct>();
    c.template Virtual<&Event::FindMethodByNameImpl>("FindMethodByName");
    c.template Virtual<&Event::CreateCallImpl>("CreateCall");
    if constexpr (sizeof...(T) == 1)
    {
        c.template Method<&Event::AddAction>("AddAction");
        c.template Method<&Event::RemoveAction>("RemoveAction");
        c.template Method<static_cast<void (Event::*)(T...)>(&Event::Invoke)>("Invoke");
    }
    if constexpr (sizeof...(T) == 0)
        c.template Method<static_cast<void (Event::*)()>(&Event::Invoke)>("Invoke");
}

template <class... T>
void DescribeEngineCall(tressel::ClassBuilder<EngineCall<T...>>& c)
{
    using Call = EngineCall<T...>;
    c.Field("m_Delegate", &Call::m_Delegate, tressel::kFieldPrivate);
    c.template Constructor<&Call::Construct>();
    if constexpr (sizeof...(T) == 1)
        c.template Constructor<&Call::ConstructFromAction>();
    c.template Virtual<&Call::InvokeImpl>("Invoke");
    c.template Virtual<&Call::MatchesImpl>("Matches");
}

template <class T>
void DescribePresetArgumentCall(tressel::ClassBuilder<PresetArgumentCall<T>>& c)
{
    using Call = PresetArgumentCall<T>;
    c.Field("m_Arguments", &Call::m_Arguments, tressel::kFieldPrivate);
    c.template Constructor<&Call::Construct>();
    c.template Virtual<&Call::InvokeImpl>("Invoke");
}
} // namespace MovraEngine::Events
