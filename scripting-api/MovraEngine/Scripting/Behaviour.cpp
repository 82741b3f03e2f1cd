#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

namespace detail
{
void LinkBehaviour() {}
} // namespace detail

namespace
{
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
    c.Method<&MovraBehaviour::Internal_CancelInvokeAll>("Internal_CancelInvokeAll", kPrivateMethod);
    c.Method<&MovraBehaviour::Internal_IsInvokingAll>("Internal_IsInvokingAll", kPrivateMethod);
    c.Method<&MovraBehaviour::StartCoroutine>("StartCoroutine");
    c.Method<&MovraBehaviour::StartCoroutine_Auto>("StartCoroutine_Auto");
    c.Method<&MovraBehaviour::StartCoroutineByName>("StartCoroutine");
    c.Method<&MovraBehaviour::StartCoroutineByNameOnly>("StartCoroutine");
    c.Method<static_cast<void (MovraBehaviour::*)(String*)>(&MovraBehaviour::StopCoroutine)>("StopCoroutine");
    c.Method<static_cast<void (MovraBehaviour::*)(tressel::IEnumerator*)>(&MovraBehaviour::StopCoroutine)>(
        "StopCoroutine");
    c.Method<static_cast<void (MovraBehaviour::*)(Coroutine*)>(&MovraBehaviour::StopCoroutine)>("StopCoroutine");
    c.Method<&MovraBehaviour::StopCoroutineViaEnumerator_Auto>("StopCoroutineViaEnumerator_Auto");
    c.Method<&MovraBehaviour::StopCoroutine_Auto>("StopCoroutine_Auto");
    c.Method<&MovraBehaviour::StopAllCoroutines>("StopAllCoroutines");
});

ClassDef<YieldInstruction> s_YieldInstruction(kEngineImageName, "MovraEngine", "YieldInstruction",
                                              [](ClassBuilder<YieldInstruction>& c) {
    c.Constructor<&YieldInstruction::Construct>();
});
ClassDef<WaitForSeconds, YieldInstruction> s_WaitForSeconds(kEngineImageName, "MovraEngine", "WaitForSeconds",
                                                            [](ClassBuilder<WaitForSeconds>& c) {
    c.Field("m_Seconds", &WaitForSeconds::m_Seconds, tressel::kFieldPrivate);
    c.Constructor<static_cast<void (WaitForSeconds::*)(float)>(&WaitForSeconds::Construct)>();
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
    c.Method<&AsyncOperation::InternalDestroy>("InternalDestroy", kPrivateMethod);
    c.Finalizer<&AsyncOperation::Finalize>();
});
} // namespace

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
void MovraBehaviour::StopCoroutineViaEnumerator_Auto(tressel::IEnumerator* routine)
{
    s_StopEnumerator.Get()(this, routine);
}
void MovraBehaviour::StopCoroutine_Auto(Coroutine* routine) { s_StopRecord.Get()(this, routine); }
void MovraBehaviour::StopAllCoroutines() { s_StopAll.Get()(this); }

WaitForSeconds* WaitForSeconds::New(float seconds)
{
    auto* wait = static_cast<WaitForSeconds*>(tressel::NewObject(tressel::ClassOf<WaitForSeconds>()));
    wait->Construct(seconds);
    return wait;
}
WaitForFixedUpdate* WaitForFixedUpdate::New()
{
    return static_cast<WaitForFixedUpdate*>(tressel::NewObject(tressel::ClassOf<WaitForFixedUpdate>()));
}
WaitForEndOfFrame* WaitForEndOfFrame::New()
{
    return static_cast<WaitForEndOfFrame*>(tressel::NewObject(tressel::ClassOf<WaitForEndOfFrame>()));
}

void Coroutine::Finalize() { s_ReleaseCoroutine.Get()(this); }

bool AsyncOperation::get_isDone() { return s_IsDone.Get()(this); }
void AsyncOperation::InternalDestroy() { s_DestroyOperation.Get()(this); }
// An operation that no native side ever filled has nothing to free.
void AsyncOperation::Finalize()
{
    if (m_Ptr != nullptr)
        InternalDestroy();
}
} // namespace MovraEngine
