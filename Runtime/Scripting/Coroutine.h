#pragma once
// Coroutines: a managed enumerator stepped by its script behaviour. Each step calls
// MoveNext, reads Current and schedules the next step from that value (a delayed call,
// an asynchronous operation, a web request, or another coroutine to wait for).
#include <cstdint>

#include "Runtime/Scripting/ScriptApi.h"

class MovraBehaviour;
class AsyncOperation;

// Links of a behaviour's circular coroutine list; the head lives in the behaviour.
struct CoroutineListNode
{
    CoroutineListNode* previous = nullptr;
    CoroutineListNode* next = nullptr;
};

struct NativeCoroutine : CoroutineListNode
{
    ScriptingObjectPtr enumerator = nullptr;
    ScriptingGCHandle handle = 0;
    ScriptingMethodHandle nameSource;
    ScriptingMethodHandle moveNext;
    ScriptingMethodHandle current;
    MovraBehaviour* behaviour = nullptr;
    int32_t refCount = 0;
    uint8_t managedReferenced = 0;
    uint8_t finished = 0;
    // Set while a step that continues a finished wait runs, so a further continuation
    // of that kind waits for the next pass instead of nesting.
    uint8_t continuingAtOnce = 0;
    NativeCoroutine* waiter = nullptr;
    NativeCoroutine* waitingFor = nullptr;
    AsyncOperation* operation = nullptr;

    bool IsInList() const { return next != nullptr; }
    void RemoveFromList();
};

// Managed layouts the coroutine code reads: the native pointer is the first field.
struct ManagedNativePointerHolder : tressel::Object
{
    void* m_Ptr;
};
struct ManagedWaitForSeconds : tressel::Object
{
    float m_Seconds;
};

// Web requests a coroutine may wait for (installed by the web-request module).
struct CoroutineWebRequestHooks
{
    // Calls continueCall(behaviour, record) once the request is done and cleanup(record)
    // when the wait is dropped; false when it cannot wait.
    bool (*waitForRequest)(void* request, MovraBehaviour* behaviour, NativeCoroutine* record,
                           void (*continueCall)(Object*, void*), void (*cleanup)(void*));
    // The delayed-call callback that polls a request, so StopAllCoroutines can drop it.
    void (*pollCallback)(Object*, void*);
};
void SetCoroutineWebRequestHooks(const CoroutineWebRequestHooks* hooks);
const CoroutineWebRequestHooks* GetCoroutineWebRequestHooks();
// The web-request poll callback of the installed hooks, or null.
void (*GetCoroutineWebRequestPoll())(Object*, void*);

NativeCoroutine* StartCoroutineManaged(MovraBehaviour* behaviour, ScriptingObjectPtr enumerator,
                                       ScriptingMethodHandle nameSource);
ScriptingObjectPtr CreateManagedCoroutine(NativeCoroutine* record);
void ReleaseManagedCoroutine(NativeCoroutine* record);
void ContinueCoroutine(Object* object, void* record);
void ReleaseCoroutine(void* record);
// Unlinks the record from its behaviour and drops the reference its wait holds.
void StopCoroutineRecord(NativeCoroutine* record);

// Records alive (allocated and not yet freed), for tests.
int LiveCoroutineRecordCount();
