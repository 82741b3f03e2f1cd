#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

#include <cstring>
#include <string>

#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Runtime.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

namespace detail
{
const void* ResolveScriptingInternalCall(const char* fullName)
{
    const void* function = tressel::LookupInternalCall(fullName);
    if (function == nullptr)
        tressel::RaiseException("System", "MissingMethodException", "The internal call %s is not registered", fullName);
    return function;
}

void LinkScriptingObjects() {}
} // namespace detail

namespace
{
constexpr uint32_t kAbstract = tressel::kTypePublic | tressel::kTypeAbstract;
constexpr uint32_t kStatic = tressel::kTypePublic | tressel::kTypeAbstract | tressel::kTypeSealed;

ScriptingCallSlot<String* (*)(Object*)> s_GetName("MovraEngine.Object::get_name()");
ScriptingCallSlot<bool (*)(Object*, Object*)> s_Compare(
    "MovraEngine.Object::CompareBaseObjectsInternal(MovraEngine.Object,MovraEngine.Object)");
ScriptingCallSlot<bool (*)(Behaviour*)> s_GetEnabled("MovraEngine.Behaviour::get_enabled()");
ScriptingCallSlot<void (*)(Behaviour*, bool)> s_SetEnabled("MovraEngine.Behaviour::set_enabled(System.Boolean)");
ScriptingCallSlot<bool (*)(Behaviour*)> s_IsActiveAndEnabled("MovraEngine.Behaviour::get_isActiveAndEnabled()");
ScriptingCallSlot<void (*)(MovraBehaviour*)> s_Construct("MovraEngine.MovraBehaviour::.ctor()");
ScriptingCallSlot<void (*)(MovraBehaviour*, String*, float)> s_Invoke(
    "MovraEngine.MovraBehaviour::Invoke(System.String,System.Single)");
ScriptingCallSlot<void (*)(MovraBehaviour*)> s_CancelInvokeAll("MovraEngine.MovraBehaviour::Internal_CancelInvokeAll()");
ScriptingCallSlot<bool (*)(MovraBehaviour*)> s_IsInvokingAll("MovraEngine.MovraBehaviour::Internal_IsInvokingAll()");
ScriptingCallSlot<Coroutine* (*)(MovraBehaviour*, tressel::IEnumerator*)> s_StartAuto(
    "MovraEngine.MovraBehaviour::StartCoroutine_Auto(System.Collections.IEnumerator)");
ScriptingCallSlot<Coroutine* (*)(MovraBehaviour*, String*, tressel::Object*)> s_StartByName(
    "MovraEngine.MovraBehaviour::StartCoroutine(System.String,System.Object)");
ScriptingCallSlot<void (*)(MovraBehaviour*, String*)> s_StopByName(
    "MovraEngine.MovraBehaviour::StopCoroutine(System.String)");
ScriptingCallSlot<void (*)(MovraBehaviour*, tressel::IEnumerator*)> s_StopEnumerator(
    "MovraEngine.MovraBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)");
ScriptingCallSlot<void (*)(MovraBehaviour*, Coroutine*)> s_StopRecord(
    "MovraEngine.MovraBehaviour::StopCoroutine_Auto(MovraEngine.Coroutine)");
ScriptingCallSlot<void (*)(MovraBehaviour*)> s_StopAll("MovraEngine.MovraBehaviour::StopAllCoroutines()");
ScriptingCallSlot<void (*)(Coroutine*)> s_ReleaseCoroutine("MovraEngine.Coroutine::ReleaseCoroutine()");
ScriptingCallSlot<bool (*)(AsyncOperation*)> s_IsDone("MovraEngine.AsyncOperation::get_isDone()");
ScriptingCallSlot<void (*)(AsyncOperation*)> s_DestroyOperation("MovraEngine.AsyncOperation::InternalDestroy()");
ScriptingCallSlot<void (*)(int32_t, String*, Object*)> s_Log(
    "MovraEngine.Debug::Internal_Log(System.Int32,System.String,MovraEngine.Object)");
ScriptingCallSlot<void (*)(tressel::Object*, Object*)> s_LogException(
    "MovraEngine.Debug::Internal_LogException(System.Exception,MovraEngine.Object)");

// The text of a logged value: strings as they are, null as "Null", else the class name.
String* MessageText(tressel::Object* message)
{
    if (message == nullptr)
        return tressel::NewString("Null");
    if (message->klass == tressel::ClassOf<String>())
        return static_cast<String*>(message);
    return tressel::NewString(tressel::ClassFullName(message->klass).c_str());
}

tressel::Object* InvokeByName(tressel::Class* klass, tressel::Object* target, String* name, tressel::Object* argument,
                              int flags)
{
    if (name == nullptr)
        tressel::RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: name");
    const std::string methodName = tressel::StringToUtf8(name);
    const int count = argument != nullptr ? 1 : 0;
    tressel::MethodHandle method = tressel::FindMethod(klass, methodName.c_str(), count, flags);
    if (!method)
        tressel::RaiseException("System", "MissingMethodException", "Method '%s.%s' not found.",
                                tressel::ClassFullName(klass).c_str(), methodName.c_str());
    tressel::Object* arguments[1] = {argument};
    tressel::Object* exception = nullptr;
    tressel::Object* result = tressel::InvokeMethodConvert(method.method, target, arguments, count, &exception);
    if (exception != nullptr)
        throw tressel::ManagedException(static_cast<tressel::Exception*>(exception));
    return result;
}

ClassDef<Object> s_Object(kEngineImageName, "MovraEngine", "Object", [](ClassBuilder<Object>& c) {
    c.Field("m_InstanceID", &Object::m_InstanceID, tressel::kFieldPrivate);
    c.Field("m_CachedPtr", &Object::m_CachedPtr, tressel::kFieldPrivate);
    c.Method<&Object::get_name>("get_name");
    c.Method<&Object::GetInstanceID>("GetInstanceID");
    c.Method<&Object::op_Implicit>("op_Implicit");
}, tressel::kTypePublic | tressel::kTypeSerializable);
ClassDef<Component, Object> s_Component(kEngineImageName, "MovraEngine", "Component");
ClassDef<Behaviour, Component> s_Behaviour(kEngineImageName, "MovraEngine", "Behaviour", [](ClassBuilder<Behaviour>& c) {
    c.Method<&Behaviour::get_enabled>("get_enabled");
    c.Method<&Behaviour::set_enabled>("set_enabled");
    c.Method<&Behaviour::get_isActiveAndEnabled>("get_isActiveAndEnabled");
});
ClassDef<MovraBehaviour, Behaviour> s_MovraBehaviour(kEngineImageName, "MovraEngine", "MovraBehaviour",
                                                     [](ClassBuilder<MovraBehaviour>& c) {
    c.Constructor<&MovraBehaviour::Construct>();
    c.Method<&MovraBehaviour::Invoke>("Invoke");
    c.Method<&MovraBehaviour::CancelInvoke>("CancelInvoke");
    c.Method<&MovraBehaviour::IsInvoking>("IsInvoking");
    c.Method<&MovraBehaviour::Internal_CancelInvokeAll>("Internal_CancelInvokeAll");
    c.Method<&MovraBehaviour::Internal_IsInvokingAll>("Internal_IsInvokingAll");
    c.Method<&MovraBehaviour::StartCoroutine>("StartCoroutine");
    c.Method<&MovraBehaviour::StartCoroutine_Auto>("StartCoroutine_Auto");
    c.Method<&MovraBehaviour::StartCoroutineByName>("StartCoroutine");
    c.Method<&MovraBehaviour::StartCoroutineByNameOnly>("StartCoroutine");
    c.Method<&MovraBehaviour::StopCoroutine>("StopCoroutine");
    c.Method<&MovraBehaviour::StopCoroutineViaEnumerator_Auto>("StopCoroutineViaEnumerator_Auto");
    c.Method<&MovraBehaviour::StopCoroutine_Auto>("StopCoroutine_Auto");
    c.Method<&MovraBehaviour::StopAllCoroutines>("StopAllCoroutines");
});
ClassDef<ScriptableObject, Object> s_ScriptableObject(kEngineImageName, "MovraEngine", "ScriptableObject");
ClassDef<GameObject, Object> s_GameObject(kEngineImageName, "MovraEngine", "GameObject", nullptr,
                                          tressel::kTypePublic | tressel::kTypeSealed);
ClassDef<TextAsset, Object> s_TextAsset(kEngineImageName, "MovraEngine", "TextAsset");
ClassDef<MovraException, tressel::Exception> s_MovraException(kEngineImageName, "MovraEngine", "MovraException");

ClassDef<YieldInstruction> s_YieldInstruction(kEngineImageName, "MovraEngine", "YieldInstruction");
ClassDef<WaitForSeconds, YieldInstruction> s_WaitForSeconds(kEngineImageName, "MovraEngine", "WaitForSeconds",
                                                            [](ClassBuilder<WaitForSeconds>& c) {
    c.Field("m_Seconds", &WaitForSeconds::m_Seconds, tressel::kFieldPrivate);
    c.Constructor<&WaitForSeconds::Construct>();
}, tressel::kTypePublic | tressel::kTypeSealed);
ClassDef<WaitForFixedUpdate, YieldInstruction> s_WaitForFixedUpdate(kEngineImageName, "MovraEngine",
                                                                    "WaitForFixedUpdate");
ClassDef<WaitForEndOfFrame, YieldInstruction> s_WaitForEndOfFrame(kEngineImageName, "MovraEngine", "WaitForEndOfFrame");
ClassDef<Coroutine, YieldInstruction> s_Coroutine(kEngineImageName, "MovraEngine", "Coroutine",
                                                  [](ClassBuilder<Coroutine>& c) {
    c.Field("m_Ptr", &Coroutine::m_Ptr, tressel::kFieldPrivate);
    c.Finalizer<&Coroutine::Finalize>();
}, tressel::kTypePublic | tressel::kTypeSealed);
ClassDef<AsyncOperation, YieldInstruction> s_AsyncOperation(kEngineImageName, "MovraEngine", "AsyncOperation",
                                                            [](ClassBuilder<AsyncOperation>& c) {
    c.Field("m_Ptr", &AsyncOperation::m_Ptr, tressel::kFieldPrivate);
    c.Method<&AsyncOperation::get_isDone>("get_isDone");
    c.Finalizer<&AsyncOperation::Finalize>();
});
ClassDef<SetupCoroutine> s_SetupCoroutine(kEngineImageName, "MovraEngine", "SetupCoroutine",
                                          [](ClassBuilder<SetupCoroutine>& c) {
    c.Method<&SetupCoroutine::InvokeMember>("InvokeMember");
    c.Method<&SetupCoroutine::InvokeStatic>("InvokeStatic");
}, kStatic);
ClassDef<Debug> s_Debug(kEngineImageName, "MovraEngine", "Debug", [](ClassBuilder<Debug>& c) {
    c.Method<&Debug::Log>("Log");
    c.Method<&Debug::LogWarning>("LogWarning");
    c.Method<&Debug::LogError>("LogError");
    c.Method<&Debug::Internal_Log>("Internal_Log");
    c.Method<&Debug::Internal_LogException>("Internal_LogException");
}, kStatic);
} // namespace

String* Object::get_name() { return s_GetName.Get()(this); }

bool Object::op_Implicit(Object* object) { return !s_Compare.Get()(object, nullptr); }

bool Behaviour::get_enabled() { return s_GetEnabled.Get()(this); }
void Behaviour::set_enabled(bool value) { s_SetEnabled.Get()(this, value); }
bool Behaviour::get_isActiveAndEnabled() { return s_IsActiveAndEnabled.Get()(this); }

void MovraBehaviour::Construct() { s_Construct.Get()(this); }
void MovraBehaviour::Invoke(String* methodName, float time) { s_Invoke.Get()(this, methodName, time); }
void MovraBehaviour::CancelInvoke() { s_CancelInvokeAll.Get()(this); }
bool MovraBehaviour::IsInvoking() { return s_IsInvokingAll.Get()(this); }
void MovraBehaviour::Internal_CancelInvokeAll() { s_CancelInvokeAll.Get()(this); }
bool MovraBehaviour::Internal_IsInvokingAll() { return s_IsInvokingAll.Get()(this); }
Coroutine* MovraBehaviour::StartCoroutine(tressel::IEnumerator* routine) { return s_StartAuto.Get()(this, routine); }
Coroutine* MovraBehaviour::StartCoroutine_Auto(tressel::IEnumerator* routine) { return s_StartAuto.Get()(this, routine); }
Coroutine* MovraBehaviour::StartCoroutineByName(String* methodName, tressel::Object* value)
{
    return s_StartByName.Get()(this, methodName, value);
}
Coroutine* MovraBehaviour::StartCoroutineByNameOnly(String* methodName)
{
    return s_StartByName.Get()(this, methodName, nullptr);
}
void MovraBehaviour::StopCoroutine(String* methodName) { s_StopByName.Get()(this, methodName); }
void MovraBehaviour::StopCoroutineViaEnumerator_Auto(tressel::IEnumerator* routine) { s_StopEnumerator.Get()(this, routine); }
void MovraBehaviour::StopCoroutine_Auto(Coroutine* routine) { s_StopRecord.Get()(this, routine); }
void MovraBehaviour::StopAllCoroutines() { s_StopAll.Get()(this); }

void Coroutine::Finalize() { s_ReleaseCoroutine.Get()(this); }

bool AsyncOperation::get_isDone() { return s_IsDone.Get()(this); }
void AsyncOperation::Finalize()
{
    if (m_Ptr != nullptr)
        s_DestroyOperation.Get()(this);
}

tressel::Object* SetupCoroutine::InvokeMember(tressel::Object* target, String* name, tressel::Object* argument)
{
    if (target == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return InvokeByName(target->klass, target, name, argument, tressel::kFindInstanceOnly);
}

tressel::Object* SetupCoroutine::InvokeStatic(tressel::Object* type, String* name, tressel::Object* argument)
{
    tressel::Class* klass = tressel::ClassFromSystemType(type);
    if (klass == nullptr)
        tressel::RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: type");
    return InvokeByName(klass, nullptr, name, argument, tressel::kFindStaticOnly);
}

void Debug::Log(tressel::Object* message) { s_Log.Get()(0, MessageText(message), static_cast<MovraEngine::Object*>(nullptr)); }
void Debug::LogWarning(tressel::Object* message) { s_Log.Get()(1, MessageText(message), static_cast<MovraEngine::Object*>(nullptr)); }
void Debug::LogError(tressel::Object* message) { s_Log.Get()(2, MessageText(message), static_cast<MovraEngine::Object*>(nullptr)); }
void Debug::Internal_Log(int32_t level, String* message, MovraEngine::Object* context) { s_Log.Get()(level, message, context); }
void Debug::Internal_LogException(tressel::Object* exception, MovraEngine::Object* context)
{
    s_LogException.Get()(exception, context);
}
} // namespace MovraEngine
