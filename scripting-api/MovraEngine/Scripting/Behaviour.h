#pragma once
// Managed handles of components that can be switched on and off, the base class of
// every script component (coroutines and delayed calls forward to the native script
// component), and the objects a coroutine hands back to the scheduler.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace MovraEngine
{
struct Coroutine;

struct Behaviour : Component
{
    bool get_enabled();
    void set_enabled(bool value);
    bool get_isActiveAndEnabled();
};

struct MovraBehaviour : Behaviour
{
    // The native side decides whether a script component may be made this way.
    void Construct();
    void Invoke(tressel::String* methodName, float time);
    void CancelInvoke();
    bool IsInvoking();
    void Internal_CancelInvokeAll();
    bool Internal_IsInvokingAll();
    Coroutine* StartCoroutine(tressel::IEnumerator* routine);
    Coroutine* StartCoroutine_Auto(tressel::IEnumerator* routine);
    Coroutine* StartCoroutineByName(tressel::String* methodName, tressel::Object* value);
    Coroutine* StartCoroutineByNameOnly(tressel::String* methodName);
    void StopCoroutine(tressel::String* methodName);
    void StopCoroutine(tressel::IEnumerator* routine) { StopCoroutineViaEnumerator_Auto(routine); }
    void StopCoroutine(Coroutine* routine) { StopCoroutine_Auto(routine); }
    void StopCoroutineViaEnumerator_Auto(tressel::IEnumerator* routine);
    void StopCoroutine_Auto(Coroutine* routine);
    void StopAllCoroutines();
};

// Base of the objects a coroutine yields to the scheduler; the scheduler knows them by
// class name.
struct YieldInstruction : tressel::Object
{
    void Construct() {}
};
struct WaitForSeconds : YieldInstruction
{
    float m_Seconds;
    void Construct(float seconds) { m_Seconds = seconds; }
    static WaitForSeconds* New(float seconds);
};
struct WaitForFixedUpdate : YieldInstruction
{
    static WaitForFixedUpdate* New();
};
struct WaitForEndOfFrame : YieldInstruction
{
    static WaitForEndOfFrame* New();
};
// Handle of a native coroutine record; releases it when collected.
struct Coroutine : YieldInstruction
{
    void* m_Ptr;
    void Finalize();
};
// Handle of a native asynchronous operation (level load, authorisation request); frees
// it when collected.
struct AsyncOperation : YieldInstruction
{
    void* m_Ptr;
    bool get_isDone();
    void InternalDestroy();
    void Finalize();
};
} // namespace MovraEngine
