/*
 * Delivers an animation event by calling the method it names on the script behaviours of a game
 * object. FireAnimationEvent goes through a replaceable function pointer, by default
 * FireOnScripts, which walks the components, finds the method, lets AddEventArgument pick the
 * argument from the parameter's type, and invokes it. The event is lent to the call, not copied:
 * its stateSender and the managed event's pointer to it are set for the call and cleared after it,
 * so the record must outlive the call.
 */
#include "Runtime/Animation/AnimationEvent.h"

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "base/Logging.h"

namespace AnimationEventUnit
{
// Declared ahead so that the pointer below can start out at it and be called before any setter has
// run.
bool FireOnScripts(AnimationEvent& event, AnimationState* state, Object& component);
FireAnimationEventFunction g_FireAnimationEvent = &FireOnScripts;

constexpr int kScriptBehaviourClassId = 114;

// The native record of a managed AnimationEvent lives in its first field, "m_Ptr".
intptr_t* ManagedEventRecordSlot(ScriptingClassPtr klass, ScriptingObjectPtr object)
{
    static ScriptingClassPtr s_Class = nullptr;
    static int s_Offset = -1;
    // The last class is remembered with its offset, so repeated events skip the lookup by name. A
    // field that was not found is remembered too, as -1, and callers then get null.
    if (klass != s_Class)
    {
        ScriptingFieldPtr field = ScriptApi::FieldByName(klass, "m_Ptr");
        s_Offset = field != nullptr ? ScriptApi::FieldOffset(field) : -1;
        s_Class = klass;
    }
    return s_Offset >= 0 ? reinterpret_cast<intptr_t*>(reinterpret_cast<char*>(object) + s_Offset) : nullptr;
}

// Adds the event's argument for the method's one parameter; false when its type takes none. A
// managed event made for the call borrows the clip's record and is handed back in `wrapper`.
bool AddEventArgument(ScriptingInvocation& invocation, ScriptingMethodHandle method, AnimationEvent& event,
                      ScriptingObjectPtr& wrapper, ScriptingClassPtr& wrapperClass)
{
    // The parameter's type, not the event, decides which stored argument is used: the same event
    // passes floatParameter to a method taking a float and data to one taking a string.
    ScriptingTypePtr type = ScriptApi::MethodParamType(method.method, 0);
    if (type == nullptr)
        return false;
    const int code = ScriptApi::TypeCode(type);
    if (code == tressel::kTypeCodeR4)
    {
        invocation.AddFloat(event.floatParameter);
        return true;
    }
    if (code == tressel::kTypeCodeI4)
    {
        invocation.AddInt(event.intParameter);
        return true;
    }
    if (code == tressel::kTypeCodeString)
    {
        invocation.AddString(event.data.c_str());
        return true;
    }
    ScriptingClassPtr parameter = ScriptApi::ClassFromType(type);
    if (parameter == nullptr)
        return false;
    ScriptingManager* manager = GetScriptingManager();
    const CommonScriptingClasses* common = manager != nullptr ? &manager->GetCommonClasses() : nullptr;
    ScriptingClassPtr eventClass = common != nullptr && common->animationEvent != nullptr
                                       ? common->animationEvent
                                       : ScriptApi::FindClassInEngineAssembly("AnimationEvent", true);
    if (eventClass != nullptr && parameter == eventClass)
    {
        // Both outputs are filled so that the caller can find the slot again and zero it after the
        // call; for other parameter types they keep the null they came in with.
        wrapper = ScriptApi::NewObject(parameter);
        wrapperClass = parameter;
        if (intptr_t* slot = ManagedEventRecordSlot(parameter, wrapper))
            *slot = reinterpret_cast<intptr_t>(&event);
        invocation.AddObject(wrapper);
        return true;
    }
    ScriptingClassPtr engineObject = ScriptApi::FindClassInEngineAssembly("Object", true);
    if (engineObject != nullptr && ScriptApi::IsSubclassOf(parameter, engineObject))
    {
        invocation.AddObject(GetScriptingWrapperForInstanceID(event.objectReferenceParameter.GetInstanceID()));
        return true;
    }
    // An enum whose type code did not match the plain int above still takes intParameter.
    if (ScriptApi::ClassIsEnum(parameter))
    {
        invocation.AddInt(event.intParameter);
        return true;
    }
    return false;
}

// The event may be aimed at a component or at the game object itself; both casts end in one game
// object. True says only that this object was active: it is returned even when no behaviour has
// the method or its signature was rejected.
bool FireOnScripts(AnimationEvent& event, AnimationState* state, Object& component)
{
    Component* asComponent = dynamic_cast<Component*>(&component);
    GameObject* gameObject = asComponent != nullptr ? asComponent->GetGameObject() : dynamic_cast<GameObject*>(&component);
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    // The component list is read again after each call: handlers may add or remove components.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* candidate = gameObject->GetComponentAtIndex(i);
        if (candidate == nullptr || candidate->GetClassID() != kScriptBehaviourClassId)
            continue;
        MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(candidate);
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        // A behaviour without the method is passed over silently; the error below is for a method
        // that exists but cannot take the event.
        const ScriptingMethodHandle method = behaviour->FindMethod(event.functionName.c_str());
        if (!method)
            continue;
        ScriptingInvocation invocation(method);
        invocation.object = behaviour->GetInstance();
        invocation.objectInstanceIDContextForException = behaviour->GetInstanceID();
        const int parameters = ScriptApi::MethodParamCount(method.method);
        ScriptingObjectPtr wrapper = nullptr;
        ScriptingClassPtr wrapperClass = nullptr;
        // The order of the tests matters: AddEventArgument reads parameter 0, so it runs only when
        // there is exactly one. A method without parameters goes straight to the call.
        if (parameters > 1 || (parameters == 1 && !AddEventArgument(invocation, method, event, wrapper, wrapperClass)))
        {
            ErrorStringObject(FormatString("Failed to call AnimationEvent %s of class %s.\nThe function must have "
                                           "either 0 or 1 parameters and the parameter can only be: string, float, "
                                           "int, enum, Object and AnimationEvent.",
                                           event.functionName.c_str(), behaviour->GetScriptClassName().c_str()),
                              behaviour->GetInstanceID());
            continue;
        }
        // The earlier setting is saved and put back, not simply switched off, so an event fired
        // inside another event's handler leaves the ban in force for the outer one.
        const bool wasDisallowed = IsDestroyImmediateDisallowed();
        SetDestroyImmediateDisallowed(true);
        event.stateSender = state;
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = invocation.Invoke(&exception);
        event.stateSender = nullptr;
        // The managed event is out of scope once the call returns.
        if (wrapper != nullptr)
            if (intptr_t* slot = ManagedEventRecordSlot(wrapperClass, wrapper))
                *slot = 0;
        SetDestroyImmediateDisallowed(wasDisallowed);
        if (result != nullptr && exception == nullptr && FindObjectByInstanceId(behaviour->GetInstanceID()) == behaviour)
            behaviour->InvokeCoroutineMethod(method, result);
    }
    return true;
}
} // namespace AnimationEventUnit

void SetFireAnimationEventFunction(FireAnimationEventFunction function)
{
    // Null maps to the default, which lets FireAnimationEvent call the pointer without a check.
    AnimationEventUnit::g_FireAnimationEvent = function != nullptr ? function : &AnimationEventUnit::FireOnScripts;
}

FireAnimationEventFunction GetFireAnimationEventFunction()
{
    return AnimationEventUnit::g_FireAnimationEvent;
}

bool FireAnimationEvent(AnimationEvent& event, AnimationState* state, Object& component)
{
    return AnimationEventUnit::g_FireAnimationEvent(event, state, component);
}
