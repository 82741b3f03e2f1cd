#pragma once
// Native bodies of the internal calls of MovraBehaviour, Behaviour, Coroutine,
// AsyncOperation and Debug: starting and stopping coroutines, delayed calls by name,
// the enabled flag, and logging.
#include <cstdint>

#include "Runtime/Scripting/ScriptApi.h"

// Keeps the unit whose static bodies supply these internal calls in the program; call
// before the run time starts.
void RegisterBehaviourBindings();

namespace BehaviourBindings
{
bool Behaviour_get_enabled(ScriptingObjectPtr self);
void Behaviour_set_enabled(ScriptingObjectPtr self, bool value);
bool Behaviour_get_isActiveAndEnabled(ScriptingObjectPtr self);
void MovraBehaviour_ctor(ScriptingObjectPtr self);
void MovraBehaviour_Invoke(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time);
void MovraBehaviour_CancelInvokeAll(ScriptingObjectPtr self);
bool MovraBehaviour_IsInvokingAll(ScriptingObjectPtr self);
ScriptingObjectPtr MovraBehaviour_StartCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine);
ScriptingObjectPtr MovraBehaviour_StartCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName,
                                                 ScriptingObjectPtr value);
void MovraBehaviour_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName);
void MovraBehaviour_StopCoroutineViaEnumerator_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine);
void MovraBehaviour_StopCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine);
void MovraBehaviour_StopAllCoroutines(ScriptingObjectPtr self);
void Coroutine_ReleaseCoroutine(ScriptingObjectPtr self);
void AsyncOperation_InternalDestroy(ScriptingObjectPtr self);
bool AsyncOperation_get_isDone(ScriptingObjectPtr self);
void Debug_Internal_Log(int32_t level, ScriptingStringPtr message, ScriptingObjectPtr context);
void Debug_Internal_LogException(ScriptingObjectPtr exception, ScriptingObjectPtr context);
} // namespace BehaviourBindings
