/*
 * Registers the engine's event classes with the runtime and implements how an event turns saved
 * calls into runnable ones and fires them. A StoredCall names a target, a method and a mode; on
 * the first Invoke after a change, the event resolves each usable one to a method, and BuildCall
 * wraps it in an EngineCall or a PresetArgumentCall. Those go into the event's EngineCallList
 * beside the listeners added from code, and the list runs both kinds, stored calls first. A dirty
 * flag on the event links the two stages: it must be set, and the built calls cleared, whenever
 * the saved calls change.
 */
#include "scripting-api/MovraEngine/Events/EngineEvents.h"

#include "platform/tressel/Class.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Events/ClassReflection.h"
#include "scripting-api/MovraEngine/Maths/StringUtility.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"

namespace MovraEngine
{
namespace detail
{
void LinkSendMouseEvents();
void AddMouseEventShells();
}
} // namespace MovraEngine

namespace MovraEngine::Events
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

namespace
{
constexpr const char* kNamespace = "MovraEngine.Events";
// Appended to type names that carry no assembly. GetTypeNoThrow keeps only the part before the
// next comma, so just "MovraEngine" takes part in the lookup.
constexpr const char* kEngineAssembly = "MovraEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
constexpr uint32_t kAbstract = tressel::kTypePublic | tressel::kTypeAbstract;
constexpr uint32_t kInterface = tressel::kTypePublic | tressel::kTypeInterface | tressel::kTypeAbstract;

// The stored calls travel with their owner's saved state although their fields are private.
void Stored(tressel::FieldBuilder field)
{
    // When SerializeField has no class, the field is registered without the mark and no error is
    // raised.
    if (tressel::Class* attribute = tressel::ClassOf<SerializeField>())
        field.Get()->attributeClasses.push_back(attribute);
}

ClassDef<ISerializationCallbackReceiver> s_Receiver(kEngineImageName, "MovraEngine", "ISerializationCallbackReceiver",
                                                    [](ClassBuilder<ISerializationCallbackReceiver>& c) {
    c.Abstract<void()>("OnBeforeSerialize");
    c.Abstract<void()>("OnAfterDeserialize");
}, kInterface);

ClassDef<StoredCallMode> s_Mode(kEngineImageName, kNamespace, "StoredCallMode");
ClassDef<StoredCallState> s_State(kEngineImageName, kNamespace, "StoredCallState");

ClassDef<StoredCallArguments> s_Arguments(kEngineImageName, kNamespace, "StoredCallArguments",
                                          [](ClassBuilder<StoredCallArguments>& c) {
    Stored(c.Field("m_ObjectArgument", &StoredCallArguments::m_ObjectArgument, tressel::kFieldPrivate));
    Stored(c.Field("m_ObjectArgumentAssemblyTypeName", &StoredCallArguments::m_ObjectArgumentAssemblyTypeName,
                   tressel::kFieldPrivate));
    Stored(c.Field("m_IntArgument", &StoredCallArguments::m_IntArgument, tressel::kFieldPrivate));
    Stored(c.Field("m_FloatArgument", &StoredCallArguments::m_FloatArgument, tressel::kFieldPrivate));
    Stored(c.Field("m_StringArgument", &StoredCallArguments::m_StringArgument, tressel::kFieldPrivate));
    Stored(c.Field("m_BoolArgument", &StoredCallArguments::m_BoolArgument, tressel::kFieldPrivate));
    c.Method<&StoredCallArguments::get_objectArgument>("get_objectArgument");
    c.Method<&StoredCallArguments::get_objectArgumentAssemblyTypeName>("get_objectArgumentAssemblyTypeName");
    c.Method<&StoredCallArguments::get_intArgument>("get_intArgument");
    c.Method<&StoredCallArguments::get_floatArgument>("get_floatArgument");
    c.Method<&StoredCallArguments::get_stringArgument>("get_stringArgument");
    c.Method<&StoredCallArguments::get_boolArgument>("get_boolArgument");
}, tressel::kTypePublic | tressel::kTypeSerializable);

ClassDef<EngineCallBase> s_CallBase(kEngineImageName, kNamespace, "EngineCallBase", [](ClassBuilder<EngineCallBase>& c) {
    c.Constructor<&EngineCallBase::Construct>();
    c.Constructor<&EngineCallBase::ConstructChecked>();
    // The names and parameter counts of the two abstract members must agree with the lookups in
    // EngineCallBase::Invoke and EngineCallBase::Matches, which ask for "Invoke" with 1 and
    // "Matches" with 2.
    c.Abstract<void(ObjectArray*)>("Invoke");
    c.Abstract<bool(tressel::Object*, tressel::Method*)>("Matches");
    c.Method<&EngineCallBase::AllowInvoke>("AllowInvoke");
}, kAbstract);

// The delegate types and the call instances that exist: no arguments, one argument of
// a reference type (shared), float, int32 or bool, and two to four reference arguments.
using Ref = tressel::Object*;
ClassDef<EngineActionOf<Ref>, tressel::MulticastDelegate> s_ActionRef(kEngineImageName, kNamespace,
                                                                    "EngineAction`1[System.Object]");
ClassDef<EngineActionOf<float>, tressel::MulticastDelegate> s_ActionFloat(kEngineImageName, kNamespace,
                                                                        "EngineAction`1[System.Single]");
ClassDef<EngineActionOf<int32_t>, tressel::MulticastDelegate> s_ActionInt(kEngineImageName, kNamespace,
                                                                        "EngineAction`1[System.Int32]");
ClassDef<EngineActionOf<bool>, tressel::MulticastDelegate> s_ActionBool(kEngineImageName, kNamespace,
                                                                      "EngineAction`1[System.Boolean]");
ClassDef<EngineActionOf<Ref, Ref>, tressel::MulticastDelegate> s_Action2(kEngineImageName, kNamespace,
                                                                       "EngineAction`2[System.Object,System.Object]");
ClassDef<EngineActionOf<Ref, Ref, Ref>, tressel::MulticastDelegate> s_Action3(
    kEngineImageName, kNamespace, "EngineAction`3[System.Object,System.Object,System.Object]");
ClassDef<EngineActionOf<Ref, Ref, Ref, Ref>, tressel::MulticastDelegate> s_Action4(
    kEngineImageName, kNamespace, "EngineAction`4[System.Object,System.Object,System.Object,System.Object]");

ClassDef<EngineCall<>, EngineCallBase> s_Call0(kEngineImageName, kNamespace, "EngineCall", &DescribeEngineCall<>);
ClassDef<EngineCall<Ref>, EngineCallBase> s_CallRef(kEngineImageName, kNamespace, "EngineCall`1[System.Object]",
                                                    &DescribeEngineCall<Ref>);
ClassDef<EngineCall<float>, EngineCallBase> s_CallFloat(kEngineImageName, kNamespace, "EngineCall`1[System.Single]",
                                                        &DescribeEngineCall<float>);
ClassDef<EngineCall<int32_t>, EngineCallBase> s_CallInt(kEngineImageName, kNamespace, "EngineCall`1[System.Int32]",
                                                        &DescribeEngineCall<int32_t>);
ClassDef<EngineCall<bool>, EngineCallBase> s_CallBool(kEngineImageName, kNamespace, "EngineCall`1[System.Boolean]",
                                                      &DescribeEngineCall<bool>);
ClassDef<EngineCall<Ref, Ref>, EngineCallBase> s_Call2(kEngineImageName, kNamespace,
                                                       "EngineCall`2[System.Object,System.Object]",
                                                       &DescribeEngineCall<Ref, Ref>);
ClassDef<EngineCall<Ref, Ref, Ref>, EngineCallBase> s_Call3(kEngineImageName, kNamespace,
                                                            "EngineCall`3[System.Object,System.Object,System.Object]",
                                                            &DescribeEngineCall<Ref, Ref, Ref>);
ClassDef<EngineCall<Ref, Ref, Ref, Ref>, EngineCallBase> s_Call4(
    kEngineImageName, kNamespace, "EngineCall`4[System.Object,System.Object,System.Object,System.Object]",
    &DescribeEngineCall<Ref, Ref, Ref, Ref>);

ClassDef<PresetArgumentCall<Ref>, EngineCall<Ref>> s_PresetRef(kEngineImageName, kNamespace,
                                                               "PresetArgumentCall`1[System.Object]",
                                                               &DescribePresetArgumentCall<Ref>);
ClassDef<PresetArgumentCall<float>, EngineCall<float>> s_PresetFloat(kEngineImageName, kNamespace,
                                                                     "PresetArgumentCall`1[System.Single]",
                                                                     &DescribePresetArgumentCall<float>);
ClassDef<PresetArgumentCall<int32_t>, EngineCall<int32_t>> s_PresetInt(kEngineImageName, kNamespace,
                                                                       "PresetArgumentCall`1[System.Int32]",
                                                                       &DescribePresetArgumentCall<int32_t>);
ClassDef<PresetArgumentCall<bool>, EngineCall<bool>> s_PresetBool(kEngineImageName, kNamespace,
                                                                  "PresetArgumentCall`1[System.Boolean]",
                                                                  &DescribePresetArgumentCall<bool>);

// None of the lists is marked with Stored: built calls can be made again from the saved ones, and
// listeners added from code are not part of the saved state.
ClassDef<EngineCallList> s_CallList(kEngineImageName, kNamespace, "EngineCallList", [](ClassBuilder<EngineCallList>& c) {
    c.Field("m_StoredCalls", &EngineCallList::m_StoredCalls, tressel::kFieldPrivate);
    c.Field("m_RuntimeCalls", &EngineCallList::m_RuntimeCalls, tressel::kFieldPrivate);
    c.Field("m_ExecutingCalls", &EngineCallList::m_ExecutingCalls, tressel::kFieldPrivate);
    c.Constructor<&EngineCallList::Construct>();
    c.Method<&EngineCallList::AddStoredCall>("AddStoredCall");
    c.Method<&EngineCallList::AddRuntimeCall>("AddRuntimeCall");
    c.Method<&EngineCallList::RemoveRuntimeCalls>("RemoveRuntimeCalls");
    c.Method<&EngineCallList::ClearStoredCalls>("ClearStoredCalls");
    c.Method<&EngineCallList::Invoke>("Invoke");
});

ClassDef<StoredCall> s_StoredCall(kEngineImageName, kNamespace, "StoredCall", [](ClassBuilder<StoredCall>& c) {
    Stored(c.Field("m_Target", &StoredCall::m_Target, tressel::kFieldPrivate));
    Stored(c.Field("m_MethodName", &StoredCall::m_MethodName, tressel::kFieldPrivate));
    Stored(c.Field("m_Mode", &StoredCall::m_Mode, tressel::kFieldPrivate));
    Stored(c.Field("m_Arguments", &StoredCall::m_Arguments, tressel::kFieldPrivate));
    Stored(c.Field("m_CallState", &StoredCall::m_CallState, tressel::kFieldPrivate));
    c.Constructor<&StoredCall::Construct>();
    c.Method<&StoredCall::get_target>("get_target");
    c.Method<&StoredCall::get_methodName>("get_methodName");
    c.Method<&StoredCall::get_mode>("get_mode");
    c.Method<&StoredCall::get_arguments>("get_arguments");
    c.Method<&StoredCall::IsUsable>("IsUsable");
    c.Method<&StoredCall::BuildCall>("BuildCall");
    c.Method<&StoredCall::BuildObjectArgumentCall>("BuildObjectArgumentCall");
}, tressel::kTypePublic | tressel::kTypeSerializable);

ClassDef<StoredCallGroup> s_Group(kEngineImageName, kNamespace, "StoredCallGroup", [](ClassBuilder<StoredCallGroup>& c) {
    Stored(c.Field("m_Calls", &StoredCallGroup::m_Calls, tressel::kFieldPrivate));
    c.Constructor<&StoredCallGroup::Construct>();
    c.Method<&StoredCallGroup::BuildCalls>("BuildCalls");
}, tressel::kTypePublic | tressel::kTypeSerializable);

ClassDef<EngineEventBase> s_EventBase(kEngineImageName, kNamespace, "EngineEventBase", [](ClassBuilder<EngineEventBase>& c) {
    c.Implements<ISerializationCallbackReceiver>();
    // The call list and the dirty flag stay out of the saved state because they are derived:
    // m_StoredCalls is what gets saved, and the runnable calls are built from it again after
    // loading.
    c.Field("m_Calls", &EngineEventBase::m_Calls, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    Stored(c.Field("m_StoredCalls", &EngineEventBase::m_StoredCalls, tressel::kFieldPrivate));
    Stored(c.Field("m_TypeName", &EngineEventBase::m_TypeName, tressel::kFieldPrivate));
    c.Field("m_CallsDirty", &EngineEventBase::m_CallsDirty, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Constructor<&EngineEventBase::Construct>();
    c.Virtual<&EngineEventBase::OnBeforeSerialize>("OnBeforeSerialize");
    c.Virtual<&EngineEventBase::OnAfterDeserialize>("OnAfterDeserialize");
    // EventBaseMethod looks up both abstract members by these names with 2 parameters each, so a
    // rename or a changed signature has to be made in both places.
    c.Abstract<tressel::Method*(String*, tressel::Object*)>("FindMethodByName");
    c.Abstract<EngineCallBase*(tressel::Object*, tressel::Method*)>("CreateCall");
    c.Method<&EngineEventBase::AddCall>("AddCall");
    c.Method<&EngineEventBase::RemoveCalls>("RemoveCalls");
    c.Method<&EngineEventBase::Invoke>("Invoke");
    c.Method<&EngineEventBase::FindStoredCallMethod>("FindStoredCallMethod");
    c.Method<&EngineEventBase::FindMethod>("FindMethod");
    c.Virtual<&EngineEventBase::ToString>("ToString");
}, kAbstract | tressel::kTypeSerializable);

ClassDef<EngineEvent<>, EngineEventBase> s_Event0(kEngineImageName, kNamespace, "EngineEvent", &DescribeEngineEvent<>,
                                                  tressel::kTypePublic | tressel::kTypeSerializable);
// Events with arguments are registered as abstract, unlike the plain EngineEvent above, so a
// concrete event class has to derive from them before it can be created.
ClassDef<EngineEvent<Ref>, EngineEventBase> s_EventRef(kEngineImageName, kNamespace, "EngineEvent`1[System.Object]",
                                                       &DescribeEngineEvent<Ref>, kAbstract | tressel::kTypeSerializable);
ClassDef<EngineEvent<Ref, Ref>, EngineEventBase> s_Event2(kEngineImageName, kNamespace,
                                                          "EngineEvent`2[System.Object,System.Object]",
                                                          &DescribeEngineEvent<Ref, Ref>,
                                                          kAbstract | tressel::kTypeSerializable);
ClassDef<EngineEvent<Ref, Ref, Ref>, EngineEventBase> s_Event3(
    kEngineImageName, kNamespace, "EngineEvent`3[System.Object,System.Object,System.Object]",
    &DescribeEngineEvent<Ref, Ref, Ref>, kAbstract | tressel::kTypeSerializable);
ClassDef<EngineEvent<Ref, Ref, Ref, Ref>, EngineEventBase> s_Event4(
    kEngineImageName, kNamespace, "EngineEvent`4[System.Object,System.Object,System.Object,System.Object]",
    &DescribeEngineEvent<Ref, Ref, Ref, Ref>, kAbstract | tressel::kTypeSerializable);

template <class T>
T* New()
{
    return static_cast<T*>(tressel::NewObject(tressel::ClassOf<T>()));
}

// For types with a parameterless Construct. Calls that need a target and a method are made with
// New and then given their own Construct, as NewPreset does.
template <class T>
T* NewConstructed()
{
    T* object = New<T>();
    object->Construct();
    return object;
}

template <class T>
PresetArgumentCall<T>* NewPreset(MovraEngine::Object* target, tressel::Method* method, T argument)
{
    PresetArgumentCall<T>* call = New<PresetArgumentCall<T>>();
    call->Construct(target, method, argument);
    return call;
}

// A value parameter takes a null argument as its default value; any object left (a
// destroyed one, passed unchanged) cannot be converted to it.
template <class T>
PresetArgumentCall<T>* NewValuePreset(MovraEngine::Object* target, tressel::Method* method, MovraEngine::Object* value)
{
    // This is a plain pointer test, not IsLiveEngineObject, because a destroyed object is still a
    // non-null pointer and has to end in the exception. Past this point the value is null, so the
    // preset holds T{}: 0, 0.0f or false.
    if (value != nullptr)
        tressel::RaiseArgumentException("Object of type '%s' cannot be converted to type '%s'.",
                                        tressel::ClassFullName(value->klass).c_str(),
                                        tressel::ClassFullName(tressel::ClassOf<T>()).c_str());
    return NewPreset<T>(target, method, T{});
}

// Uses the engine's own truth test for objects, which is false for null and also for a destroyed
// object whose pointer is still set. A comparison with nullptr would not catch the second case.
bool IsLiveEngineObject(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// Base methods, each looked up at first use and then kept. They hold the base declaration and not
// an override, so one slot serves every derived class; CallVirtual picks the override for each
// object.
tressel::Method* s_CallInvoke = nullptr;
tressel::Method* s_CallMatches = nullptr;
tressel::Method* s_FindMethodByName = nullptr;
tressel::Method* s_CreateCall = nullptr;

tressel::Method* CallBaseMethod(tressel::Method*& slot, const char* name, int count)
{
    // A failed lookup leaves the slot null, so the next call searches again instead of remembering
    // the failure.
    if (slot == nullptr)
        slot = Reflection::BaseVirtual(tressel::ClassOf<EngineCallBase>(), name, count);
    return slot;
}

tressel::Method* EventBaseMethod(tressel::Method*& slot, const char* name, int count)
{
    if (slot == nullptr)
        slot = Reflection::BaseVirtual(tressel::ClassOf<EngineEventBase>(), name, count);
    return slot;
}
} // namespace

namespace detail
{
void RaiseBindingFailure(const tressel::Method* method)
{
    tressel::RaiseArgumentException("Error binding to target method %s: its parameters do not match the call.",
                                    method ? method->name.c_str() : "(null)");
}

void RaiseArgumentCount(int expected)
{
    tressel::RaiseArgumentException("Passed argument 'args' is invalid size. Expected size is %d", expected);
}

// The event itself plays no part in the search; the argument types passed in decide which method
// fits.
tressel::Method* FindEventMethod(EngineEventBase*, String* name, tressel::Object* target,
                                 const std::vector<tressel::Class*>& types)
{
    return EngineEventBase::FindCompatibleMethod(target, tressel::StringToUtf8(name), types);
}
} // namespace detail

// --- EngineCallBase ---

void EngineCallBase::ConstructChecked(tressel::Object* target, tressel::Method* method)
{
    // Only checks its arguments and stores neither. The target is tested first, so when both are
    // null the exception names the target.
    if (target == nullptr)
        tressel::RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: target");
    if (method == nullptr)
        tressel::RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: function");
}

void EngineCallBase::Invoke(ObjectArray* args)
{
    // Dispatches through the managed virtual slot, so the class of the call object decides which
    // Invoke runs. This is how EngineCallList can fire plain and preset calls alike without
    // knowing their types.
    Reflection::CallVirtual<void>(this, CallBaseMethod(s_CallInvoke, "Invoke", 1), args);
}

bool EngineCallBase::Matches(tressel::Object* target, tressel::Method* method)
{
    return Reflection::CallVirtual<bool>(this, CallBaseMethod(s_CallMatches, "Matches", 2), target, method);
}

bool EngineCallBase::AllowInvoke(tressel::Delegate* action)
{
    if (action == nullptr)
        tressel::RaiseNullReferenceEmpty();
    // A static method needs no target and is always allowed; an instance method is allowed only
    // while its delegate has one. False therefore tells the caller to skip the call, while a null
    // delegate raises.
    return !tressel::MethodIsInstance(action->method) || action->target != nullptr;
}

void EngineCallBase::CheckArgumentType(tressel::Object* argument, tressel::Class* type)
{
    // Null passes whatever the expected type is, so code that goes on to use the argument has to
    // deal with null itself.
    if (argument == nullptr || tressel::IsInstanceOf(argument, type))
        return;
    // The message is formatted as the engine formats its texts: {0} the argument's
    // class, {1} the expected type.
    ObjectArray* values = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), 2);
    values->Items()[0] = tressel::NewString(tressel::ClassFullName(argument->klass).c_str());
    values->Items()[1] = tressel::NewString(tressel::ClassFullName(type).c_str());
    String* message =
        MovraEngine::StringUtility::Format(tressel::NewString("Passed argument 'args[0]' is of the wrong type. Type:{0} Expected:{1}"), values);
    // The finished text goes in as an argument of "%s" and not as the format, so a percent sign
    // inside a class name is printed and not interpreted.
    tressel::RaiseArgumentException("%s", tressel::StringToUtf8(message).c_str());
}

// --- EngineCallList ---

void EngineCallList::Construct()
{
    // Stored and runtime calls are kept in separate lists so that ClearStoredCalls can drop
    // everything built from saved data without touching the listeners added from code.
    m_StoredCalls = tressel::NewList<EngineCallBase*>();
    m_RuntimeCalls = tressel::NewList<EngineCallBase*>();
    m_ExecutingCalls = tressel::NewList<EngineCallBase*>();
}

void EngineCallList::AddStoredCall(EngineCallBase* call) { tressel::ListAdd(m_StoredCalls, call); }
void EngineCallList::AddRuntimeCall(EngineCallBase* call) { tressel::ListAdd(m_RuntimeCalls, call); }

// Works in two passes: first it collects the calls that match, then it refills the list with the
// rest in their old order. Matches runs managed code, and the list is not changed until all those
// calls are done, so an exception from one leaves the listeners as they were. With [a, b, a] and a
// matching, `matching` is [a, a] and [b] remains. Null entries never match and are kept.
void EngineCallList::RemoveRuntimeCalls(tressel::Object* target, tressel::Method* method)
{
    tressel::List<EngineCallBase*>* matching = tressel::NewList<EngineCallBase*>();
    for (int32_t i = 0; i < tressel::ListCount(m_RuntimeCalls); ++i)
    {
        EngineCallBase* call = tressel::ListAt(m_RuntimeCalls, i);
        if (call != nullptr && call->Matches(target, method))
            tressel::ListAdd(matching, call);
    }
    if (tressel::ListCount(matching) == 0)
        return;
    tressel::List<EngineCallBase*>* kept = tressel::NewList<EngineCallBase*>();
    for (int32_t i = 0; i < tressel::ListCount(m_RuntimeCalls); ++i)
    {
        EngineCallBase* call = tressel::ListAt(m_RuntimeCalls, i);
        bool removed = false;
        // Compares by identity, so Matches is not run a second time and cannot give a different
        // answer between the passes.
        for (int32_t k = 0; !removed && k < tressel::ListCount(matching); ++k)
            removed = tressel::ListAt(matching, k) == call;
        if (!removed)
            tressel::ListAdd(kept, call);
    }
    // The same list object is emptied and refilled rather than replaced, so other references to it
    // stay valid.
    tressel::ListClear(m_RuntimeCalls);
    for (int32_t i = 0; i < tressel::ListCount(kept); ++i)
        tressel::ListAdd(m_RuntimeCalls, tressel::ListAt(kept, i));
}

void EngineCallList::ClearStoredCalls() { tressel::ListClear(m_StoredCalls); }

void EngineCallList::Invoke(ObjectArray* args)
{
    // A snapshot per invocation: listeners that add, remove or fire calls change what
    // the next invocation sees, never this one's walk.
    const int32_t stored = tressel::ListCount(m_StoredCalls);
    const int32_t runtime = tressel::ListCount(m_RuntimeCalls);
    auto* snapshot = tressel::NewArrayOf<EngineCallBase*>(tressel::ClassOf<EngineCallBase>(), stored + runtime);
    // Stored calls fill the front and runtime calls follow. With 2 stored and 3 runtime calls, the
    // stored ones take slots 0 and 1 and the runtime ones 2 to 4, which is also the order in which
    // they fire.
    for (int32_t i = 0; i < stored; ++i)
        snapshot->Items()[i] = tressel::ListAt(m_StoredCalls, i);
    for (int32_t i = 0; i < runtime; ++i)
        snapshot->Items()[stored + i] = tressel::ListAt(m_RuntimeCalls, i);
    // Nothing is caught here: an exception from one listener leaves the loop, and the calls after
    // it do not run in this invocation.
    for (int32_t i = 0; i < stored + runtime; ++i)
        snapshot->Items()[i]->Invoke(args);
}

// --- StoredCall ---

void StoredCall::Construct()
{
    m_Arguments = New<StoredCallArguments>();
    // BuildCall leaves out only calls that are Off, so a newly constructed one takes part as soon
    // as it has a target and a method name.
    m_CallState = StoredCallState::RuntimeOn;
}

bool StoredCall::IsUsable()
{
    // BuildCalls tests this before BuildCall. The order matters because FindCompatibleMethod
    // raises on a null target, so one call without a target would otherwise stop the whole event
    // from being built.
    return IsLiveEngineObject(m_Target) && tressel::StringLengthOrZero(m_MethodName) > 0;
}

// Turns the saved description into a runnable call. Null means there is nothing to run, because
// the call is Off or its method cannot be found, and BuildCalls then skips the entry without an
// error.
EngineCallBase* StoredCall::BuildCall(EngineEventBase* event)
{
    if (event == nullptr || m_CallState == StoredCallState::Off)
        return nullptr;
    tressel::Method* method = event->FindStoredCallMethod(this);
    if (method == nullptr)
        return nullptr;
    // The null check is put off until a mode really reads the arguments, so a call in
    // EventArguments or NoArgument mode works without an argument record.
    auto arguments = [this]() -> StoredCallArguments* {
        if (m_Arguments == nullptr)
            tressel::RaiseNullReferenceEmpty();
        return m_Arguments;
    };
    switch (m_Mode)
    {
    case StoredCallMode::EventArguments:
        // The only mode that passes on what the event was fired with, so the event subclass, which
        // knows its own argument types, creates the call. The other modes fix the argument, or its
        // absence, at this point.
        return event->CreateCall(m_Target, method);
    case StoredCallMode::NoArgument:
    {
        EngineCall<>* call = New<EngineCall<>>();
        call->Construct(m_Target, method);
        return call;
    }
    case StoredCallMode::ObjectArgument:
        return BuildObjectArgumentCall(m_Target, method, m_Arguments);
    case StoredCallMode::IntArgument:
        return NewPreset<int32_t>(m_Target, method, arguments()->m_IntArgument);
    case StoredCallMode::FloatArgument:
        return NewPreset<float>(m_Target, method, arguments()->m_FloatArgument);
    case StoredCallMode::StringArgument:
        // A string is a reference type, so it uses the shared System.Object preset; there is no
        // preset for String itself.
        return NewPreset<tressel::Object*>(m_Target, method, arguments()->m_StringArgument);
    case StoredCallMode::BoolArgument:
        return NewPreset<bool>(m_Target, method, arguments()->m_BoolArgument);
    }
    // FindMethod handles the same modes as this switch and gives null for anything else, so an
    // unknown mode has already returned above.
    return nullptr;
}

EngineCallBase* StoredCall::BuildObjectArgumentCall(MovraEngine::Object* target, tressel::Method* method,
                                                    StoredCallArguments* arguments)
{
    if (arguments == nullptr)
        tressel::RaiseNullReferenceEmpty();
    // ResolveArgumentType falls back to the engine's Object class when the saved name cannot be
    // resolved, so the tests below have a class to work with.
    tressel::Class* type = EngineEventBase::ResolveArgumentType(arguments->m_ObjectArgumentAssemblyTypeName);
    MovraEngine::Object* value = arguments->m_ObjectArgument;
    // A live object of the wrong type is replaced by null, so the method gets no argument rather
    // than one it cannot take. A destroyed object fails the first test and is passed on unchanged.
    // For a value type these two cases differ: null becomes the default value, while the destroyed
    // object makes NewValuePreset raise.
    if (IsLiveEngineObject(value) && !tressel::IsInstanceOf(value, type))
        value = nullptr;
    if (!type->valueType)
        return NewPreset<tressel::Object*>(target, method, value);
    if (type == tressel::ClassOf<float>())
        return NewValuePreset<float>(target, method, value);
    if (type == tressel::ClassOf<int32_t>())
        return NewValuePreset<int32_t>(target, method, value);
    if (type == tressel::ClassOf<bool>())
        return NewValuePreset<bool>(target, method, value);
    // No call instance exists for other value types.
    return nullptr;
}

// --- StoredCallGroup ---

void StoredCallGroup::Construct() { m_Calls = tressel::NewList<StoredCall*>(); }

void StoredCallGroup::BuildCalls(EngineCallList* calls, EngineEventBase* event)
{
    // Appends in saved order and never clears `calls`, so the caller must have emptied the stored
    // part beforehand; MarkStoredCallsDirty does that.
    for (int32_t i = 0; i < tressel::ListCount(m_Calls); ++i)
    {
        StoredCall* call = tressel::ListAt(m_Calls, i);
        if (call == nullptr || !call->IsUsable())
            continue;
        if (EngineCallBase* built = call->BuildCall(event))
            calls->AddStoredCall(built);
    }
}

// --- EngineEventBase ---

void EngineEventBase::Construct()
{
    // A new event starts dirty, so its first Invoke builds the stored calls even if nothing was
    // marked in between.
    m_CallsDirty = true;
    m_Calls = NewConstructed<EngineCallList>();
    m_StoredCalls = NewConstructed<StoredCallGroup>();
    // `klass` is the object's actual class, so a derived event records its own name and not that
    // of this base.
    m_TypeName = tressel::NewString(tressel::ClassFullName(klass).c_str());
}

void EngineEventBase::OnAfterDeserialize()
{
    // Loading may have replaced the saved calls, so those built from the old ones are dropped. The
    // type name is then written again from the actual class, whatever the loaded data held, which
    // keeps it right after a class has been renamed.
    MarkStoredCallsDirty();
    m_TypeName = tressel::NewString(tressel::ClassFullName(klass).c_str());
}

tressel::Method* EngineEventBase::FindMethodByName(String* name, tressel::Object* target)
{
    return Reflection::CallVirtual<tressel::Method*>(this, EventBaseMethod(s_FindMethodByName, "FindMethodByName", 2),
                                                     name, target);
}

EngineCallBase* EngineEventBase::CreateCall(tressel::Object* target, tressel::Method* method)
{
    return Reflection::CallVirtual<EngineCallBase*>(this, EventBaseMethod(s_CreateCall, "CreateCall", 2), target,
                                                    method);
}

void EngineEventBase::MarkStoredCallsDirty()
{
    // Clearing and flagging belong together. BuildCalls only appends, so setting the flag alone
    // would leave the old calls in place: an event with 2 stored calls would hold 4 after the next
    // Invoke and fire each of them twice.
    m_Calls->ClearStoredCalls();
    m_CallsDirty = true;
}

void EngineEventBase::RebuildStoredCallsIfNeeded()
{
    // Building waits for the first Invoke, so loading an event does no method lookups and does not
    // need its targets to be ready yet.
    if (!m_CallsDirty)
        return;
    m_StoredCalls->BuildCalls(m_Calls, this);
    m_CallsDirty = false;
}

// Runtime calls go straight into the list and leave the dirty flag alone, since they do not depend
// on the saved data.
void EngineEventBase::AddCall(EngineCallBase* call) { m_Calls->AddRuntimeCall(call); }

void EngineEventBase::RemoveCalls(tressel::Object* target, tressel::Method* method)
{
    m_Calls->RemoveRuntimeCalls(target, method);
}

void EngineEventBase::Invoke(ObjectArray* args)
{
    // Must come before the list runs: EngineCallList::Invoke copies its calls at the start, so any
    // built later would miss this invocation.
    RebuildStoredCallsIfNeeded();
    m_Calls->Invoke(args);
}

tressel::Class* EngineEventBase::ResolveArgumentType(String* assemblyTypeName)
{
    tressel::Class* type = nullptr;
    const std::string name = tressel::StringToUtf8(assemblyTypeName);
    if (!name.empty())
    {
        // A bare name is tried in the engine's assembly first, so an engine type wins over one of
        // the same name elsewhere. "MovraEngine.Object" is looked up as "MovraEngine.Object,
        // MovraEngine"; if that fails, the bare name is tried next. A name that already has a
        // comma goes directly to the second lookup.
        if (name.find(',') == std::string::npos)
            type = Reflection::GetTypeNoThrow(name + ", " + kEngineAssembly);
        if (type == nullptr)
            type = Reflection::GetTypeNoThrow(name);
    }
    return type != nullptr ? type : tressel::ClassOf<MovraEngine::Object>();
}

tressel::Method* EngineEventBase::FindStoredCallMethod(StoredCall* call)
{
    // The resolved type matters only in ObjectArgument mode; FindMethod ignores it in the others,
    // so a missing argument record does no harm there.
    tressel::Class* type = ResolveArgumentType(call->m_Arguments ? call->m_Arguments->m_ObjectArgumentAssemblyTypeName
                                                                 : nullptr);
    return FindMethod(call->m_MethodName, call->m_Target, call->m_Mode, type);
}

tressel::Method* EngineEventBase::FindMethod(String* name, tressel::Object* target, StoredCallMode mode,
                                             tressel::Class* argumentType)
{
    const std::string text = tressel::StringToUtf8(name);
    switch (mode)
    {
    case StoredCallMode::EventArguments:
        // Goes through the virtual slot because the parameter types to look for are those of the
        // concrete event. The other modes have a fixed list of at most one type and search
        // directly.
        return FindMethodByName(name, target);
    case StoredCallMode::NoArgument:
        // The empty list matches only a method without parameters, so an overload that takes an
        // argument is passed over.
        return FindCompatibleMethod(target, text, {});
    case StoredCallMode::ObjectArgument:
        return FindCompatibleMethod(target, text,
                                    {argumentType ? argumentType : tressel::ClassOf<MovraEngine::Object>()});
    case StoredCallMode::IntArgument:
        return FindCompatibleMethod(target, text, {tressel::ClassOf<int32_t>()});
    case StoredCallMode::FloatArgument:
        return FindCompatibleMethod(target, text, {tressel::ClassOf<float>()});
    case StoredCallMode::StringArgument:
        return FindCompatibleMethod(target, text, {tressel::ClassOf<String>()});
    case StoredCallMode::BoolArgument:
        return FindCompatibleMethod(target, text, {tressel::ClassOf<bool>()});
    }
    return nullptr;
}

tressel::Method* EngineEventBase::FindCompatibleMethod(tressel::Object* target, const std::string& name,
                                                       const std::vector<tressel::Class*>& types)
{
    if (target == nullptr)
        tressel::RaiseNullReferenceEmpty();
    // Climbs from the target's own class, so a method declared in a derived class is found before
    // one of the same name in its parent. System.Object is left out, so a method declared only
    // there is never bound.
    for (tressel::Class* type = target->klass; type != nullptr && type != tressel::ClassOf<tressel::Object>();
         type = type->parent)
    {
        tressel::Method* method = Reflection::FindDeclaredInstanceMethod(type, name, types);
        if (method == nullptr)
            continue;
        bool agrees = true;
        // ParameterAccepts lets any argument fit an Object parameter, so this asks that both sides
        // be primitive or neither. For an int32 argument and Set(Object), the parameter is not
        // primitive but int32 is, so the method is refused and the search goes on in the parent
        // class. Reading params[i] needs no check, as the lookup has already compared the counts
        // and refused null types.
        for (size_t i = 0; agrees && i < types.size(); ++i)
            agrees = Reflection::IsPrimitive(method->params[i]->klass) == Reflection::IsPrimitive(types[i]);
        if (agrees)
            return method;
    }
    return nullptr;
}

String* EngineEventBase::ToString()
{
    // For a class Game.DoorEvent the text is "Game.DoorEvent Event: Game.DoorEvent", the first
    // name taken from the object's class and the second from m_TypeName.
    const std::string className = tressel::ClassFullName(klass);
    return tressel::NewString((className + " Event: " + tressel::StringToUtf8(m_TypeName)).c_str());
}

void RegisterMovraEngineEvents()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work starts, so a nested call during registration returns at once and the
    // shells are not added twice.
    registered = true;
    // The full qualification is needed: inside this namespace a plain `detail` means
    // MovraEngine::Events::detail, which does not declare these two functions.
    MovraEngine::detail::LinkSendMouseEvents();
    MovraEngine::detail::AddMouseEventShells();
}
} // namespace MovraEngine::Events
