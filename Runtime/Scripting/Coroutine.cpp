/*
 * Runs coroutines as reference-counted records linked into their behaviour's list.
 * StartCoroutineManaged makes a record and runs the first step; RunCoroutineStep calls MoveNext,
 * and ProcessCoroutineCurrent turns the yielded value into a wait that holds one reference and
 * comes back through ContinueCoroutine. A step that sets up no wait adds no reference, so the
 * record finishes in ReleaseCoroutine once its holders let go. Its memory goes when the count is
 * zero and no managed Coroutine points at it, whichever happens last. After a call that may drop
 * the last reference the record must not be read.
 */
#include "Runtime/Scripting/Coroutine.h"

#include <mutex>
#include <unordered_set>

#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "base/Logging.h"

namespace
{
// Delayed-call modes of the waits.
constexpr int kNextFrameMode = kRunDynamicFrameRate | kWaitForNextFrame;
constexpr int kFixedStepMode = kRunFixedFrameRate;
constexpr int kEndOfFrameMode = kEndOfFrame;
// The next pass of any kind, for a continuation that must not nest.
constexpr int kNextPassMode = kRunFixedFrameRate | kRunDynamicFrameRate;

const CoroutineWebRequestHooks* g_WebRequests = nullptr;

// Every record from creation until it is freed. A record that a managed Coroutine still
// points at lives until that object is finalized, which may never happen before the
// process ends; listed here, it stays reachable rather than looking lost. Finalizers
// may run on another attached thread, hence the lock.
std::mutex g_RecordsLock;
std::unordered_set<NativeCoroutine*>& LiveRecords()
{
    // Never destroyed: records may outlive static destruction at process exit.
    static std::unordered_set<NativeCoroutine*>* records = new std::unordered_set<NativeCoroutine*>();
    return *records;
}

NativeCoroutine* NewRecord()
{
    NativeCoroutine* record = new NativeCoroutine();
    std::lock_guard<std::mutex> guard(g_RecordsLock);
    LiveRecords().insert(record);
    return record;
}

const CommonScriptingClasses* Common()
{
    ScriptingManager* manager = GetScriptingManager();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

// An abstract method has no body to invoke, so an enumerator that resolves to one cannot be
// started.
bool Usable(const ScriptingMethodHandle& method)
{
    return method.method != nullptr && (method.method->flags & tressel::kMethodAbstract) == 0;
}

// A null class matches nothing, so the test for that wait type is passed over. The value itself
// must not be null.
bool IsA(ScriptingObjectPtr value, ScriptingClassPtr klass)
{
    return klass != nullptr && ScriptApi::IsSubclassOf(ScriptApi::ObjectClass(value), klass);
}

void FreeRecord(NativeCoroutine* record)
{
    {
        std::lock_guard<std::mutex> guard(g_RecordsLock);
        LiveRecords().erase(record);
    }
    delete record;
}

// The queued call owns the reference taken here and gives it back through its cleanup,
// ReleaseCoroutine. With no manager, or a record already stopped, nothing is queued and no
// reference is taken, so the coroutine ends at this yield.
void QueueContinue(NativeCoroutine* record, float delay, int mode)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (calls == nullptr || record->behaviour == nullptr)
        return;
    ++record->refCount;
    calls->CallDelayed(&ContinueCoroutine, record->behaviour, delay, record, 0.0f, &ReleaseCoroutine, mode);
}

void RunCoroutineStep(NativeCoroutine* record);

void ProcessCoroutineCurrent(NativeCoroutine* record)
{
    MovraBehaviour* behaviour = record->behaviour;
    ScriptingInvocationNoArgs invocation(record->current);
    invocation.object = record->enumerator;
    invocation.objectInstanceIDContextForException = behaviour->GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr value = invocation.Invoke(&exception);
    // A Current that raises sets up no wait, which ends the coroutine.
    if (exception != nullptr)
        return;
    const CommonScriptingClasses* common = Common();
    if (value == nullptr || common == nullptr)
    {
        QueueContinue(record, 0.0f, kNextFrameMode);
        return;
    }
    if (IsA(value, common->waitForSeconds))
    {
        QueueContinue(record, static_cast<ManagedWaitForSeconds*>(value)->m_Seconds, kNextFrameMode);
        return;
    }
    if (IsA(value, common->waitForFixedUpdate))
    {
        QueueContinue(record, 0.0f, kFixedStepMode);
        return;
    }
    if (IsA(value, common->waitForEndOfFrame))
    {
        QueueContinue(record, -1.0f, kEndOfFrameMode);
        return;
    }
    if (IsA(value, common->coroutine))
    {
        NativeCoroutine* other = static_cast<NativeCoroutine*>(static_cast<ManagedNativePointerHolder*>(value)->m_Ptr);
        if (other == nullptr || other->finished)
        {
            // Continuing at once from a step that is itself such a continuation would
            // nest without bound (a loop yielding a finished coroutine): it waits for
            // the next pass instead.
            if (record->continuingAtOnce)
            {
                QueueContinue(record, 0.0f, kNextPassMode);
                return;
            }
            // The flag covers the nested step alone. A loop that yields finished coroutines runs
            // one step here with the flag at 1, then its next such yield is queued, so the nesting
            // stays one deep.
            record->continuingAtOnce = 1;
            ContinueCoroutine(behaviour, record);
            record->continuingAtOnce = 0;
            return;
        }
        // A record has one waiter slot. A second waiter is reported and gets no wait, so it ends
        // here instead of being resumed later.
        if (other->waiter != nullptr)
        {
            MOVRA_REPORT("Another coroutine is already waiting for this coroutine!\n"
                         "Currently only one coroutine can wait for another coroutine!",
                         kLogModeLog, behaviour->GetInstanceID());
            return;
        }
        // The link runs both ways so that either end can undo it: the other record resumes or
        // releases its waiter, and StopCoroutineRecord empties the other's slot. The reference
        // belongs to the link.
        ++record->refCount;
        other->waiter = record;
        record->waitingFor = other;
        return;
    }
    if (common->www != nullptr && IsA(value, common->www))
    {
        void* request = static_cast<ManagedNativePointerHolder*>(value)->m_Ptr;
        if (request == nullptr || g_WebRequests == nullptr || g_WebRequests->waitForRequest == nullptr)
            return;
        // The reference goes to the hook, which returns it through ReleaseCoroutine; when the hook
        // cannot wait, it is taken back here.
        ++record->refCount;
        if (!g_WebRequests->waitForRequest(request, behaviour, record, &ContinueCoroutine, &ReleaseCoroutine))
            --record->refCount;
        return;
    }
    if (IsA(value, common->asyncOperation))
    {
        AsyncOperation* operation =
            static_cast<AsyncOperation*>(static_cast<ManagedNativePointerHolder*>(value)->m_Ptr);
        if (operation != nullptr)
        {
            if (operation->IsDone())
            {
                QueueContinue(record, 0.0f, kNextFrameMode);
                return;
            }
            if (!operation->HasCompletionCallback())
            {
                // An operation awaited earlier stays retained by the record until it is replaced
                // here or the record finishes.
                if (record->operation != nullptr)
                {
                    record->operation->Release();
                    record->operation = nullptr;
                }
                // There are two separate holds: the callback owns a reference to the record, and
                // the record owns one to the operation.
                ++record->refCount;
                operation->SetCompletionCallback(&ContinueCoroutine, &ReleaseCoroutine, record, behaviour->GetInstanceID());
                operation->Retain();
                record->operation = operation;
                return;
            }
            ErrorString("This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                        "operation can only be yielded once.");
            QueueContinue(record, 0.0f, kNextFrameMode);
            return;
        }
    }
    // Other yielded values, such as a number or a string, and an operation whose native pointer is
    // null wait one frame.
    QueueContinue(record, 0.0f, kNextFrameMode);
}

void RunCoroutineStep(NativeCoroutine* record)
{
    // MoveNext may stop this very coroutine, so the step holds a reference of its own while
    // managed code runs.
    ++record->refCount;
    ScriptingInvocationNoArgs invocation(record->moveNext);
    invocation.object = record->enumerator;
    invocation.objectInstanceIDContextForException = record->behaviour ? record->behaviour->GetInstanceID() : 0;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    const bool more = exception == nullptr && result != nullptr && *static_cast<bool*>(tressel::Unbox(result));
    // Read before the release, because the record may be gone after it. A first step starts at 1
    // and runs at 2; a count of 1 here means the other references were dropped during MoveNext, so
    // the release below finishes the record.
    const int32_t count = record->refCount;
    ReleaseCoroutine(record);
    if (count == 1 || exception != nullptr)
        return;
    if (!more)
    {
        // Both links are cleared before the waiter runs, so finishing this record later does not
        // release the waiter a second time. A waiter whose behaviour was detached is not stepped,
        // but the reference of its wait is still returned.
        if (NativeCoroutine* waiter = record->waiter)
        {
            waiter->waitingFor = nullptr;
            record->waiter = nullptr;
            if (waiter->behaviour != nullptr)
                RunCoroutineStep(waiter);
            ReleaseCoroutine(waiter);
        }
        return;
    }
    // A stop during MoveNext clears the behaviour even when another holder keeps the record alive;
    // no new wait is set up then.
    if (record->behaviour != nullptr)
        ProcessCoroutineCurrent(record);
}
} // namespace

void NativeCoroutine::RemoveFromList()
{
    // An unlinked node has null links, which makes a second removal harmless: StopCoroutineRecord
    // and ReleaseCoroutine both unlink the same record.
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = next = nullptr;
}

void SetCoroutineWebRequestHooks(const CoroutineWebRequestHooks* hooks) { g_WebRequests = hooks; }

const CoroutineWebRequestHooks* GetCoroutineWebRequestHooks() { return g_WebRequests; }

void (*GetCoroutineWebRequestPoll())(Object*, void*) { return g_WebRequests ? g_WebRequests->pollCallback : nullptr; }

int LiveCoroutineRecordCount()
{
    // Finished records count too while a managed Coroutine still points at them.
    std::lock_guard<std::mutex> guard(g_RecordsLock);
    return static_cast<int>(LiveRecords().size());
}

NativeCoroutine* StartCoroutineManaged(MovraBehaviour* behaviour, ScriptingObjectPtr enumerator,
                                       ScriptingMethodHandle nameSource)
{
    const CommonScriptingClasses* common = Common();
    ScriptingMethodHandle moveNext;
    ScriptingMethodHandle current;
    if (enumerator != nullptr && common != nullptr)
    {
        moveNext = ScriptApi::VirtualMethodFor(enumerator, common->iEnumeratorMoveNext);
        current = ScriptApi::VirtualMethodFor(enumerator, common->iEnumeratorGetCurrent);
    }
    // Both methods are resolved before the record exists, so a null or unfit enumerator leaves
    // nothing to undo.
    if (!Usable(moveNext) || !Usable(current))
    {
        const std::string message =
            nameSource.method ? FormatString("Coroutine '%s' couldn't be started!", ScriptApi::MethodName(nameSource.method))
                              : std::string("Coroutine couldn't be started!");
        MOVRA_REPORT(message.c_str(), kLogModeLog, behaviour ? behaviour->GetInstanceID() : 0);
        return nullptr;
    }

    NativeCoroutine* record = NewRecord();
    // The handle keeps the enumerator alive while the native record may be all that refers to it.
    record->handle = ScriptApi::NewGCHandle(enumerator);
    record->enumerator = enumerator;
    record->nameSource = nameSource;
    record->moveNext = moveNext;
    record->current = current;
    record->behaviour = behaviour;
    record->refCount = 1;
    CoroutineListNode& head = behaviour->GetCoroutineList();
    // The record joins at the tail. In an empty list head.previous is the head itself, so the same
    // four writes serve both cases.
    record->next = &head;
    record->previous = head.previous;
    head.previous->next = record;
    head.previous = record;

    RunCoroutineStep(record);
    // The starter's reference is still held, so the count tells whether a wait was set up. An
    // enumerator that yields null leaves 2 and its record is returned; one that ends in its first
    // step leaves 1, the release finishes it, and the caller gets null instead of a dead pointer.
    const int32_t count = record->refCount;
    ReleaseCoroutine(record);
    return count < 2 ? nullptr : record;
}

ScriptingObjectPtr CreateManagedCoroutine(NativeCoroutine* record)
{
    const CommonScriptingClasses* common = Common();
    if (record == nullptr || common == nullptr || common->coroutine == nullptr)
        return nullptr;
    ScriptingObjectPtr managed = ScriptApi::NewObject(common->coroutine);
    if (managed == nullptr)
        return nullptr;
    // Set after the allocation has succeeded, because with the flag on the last release leaves the
    // freeing to ReleaseManagedCoroutine.
    record->managedReferenced = 1;
    static_cast<ManagedNativePointerHolder*>(managed)->m_Ptr = record;
    return managed;
}

void ReleaseManagedCoroutine(NativeCoroutine* record)
{
    if (record == nullptr || !record->managedReferenced)
        return;
    // The coroutine is still held natively: clearing the flag passes the freeing on to the last
    // ReleaseCoroutine.
    if (record->refCount != 0)
    {
        record->managedReferenced = 0;
        return;
    }
    if (record->IsInList())
    {
        AssertString("coroutine->IsInList()");
        record->RemoveFromList();
    }
    FreeRecord(record);
}

void ContinueCoroutine(Object* object, void* userData)
{
    NativeCoroutine* record = static_cast<NativeCoroutine*>(userData);
    // The target is compared with the record's present behaviour, so a record that was stopped or
    // detached in the meantime is not stepped.
    if (record->behaviour != nullptr && object == record->behaviour)
        RunCoroutineStep(record);
    else
        ErrorString("Coroutine continue failure");
}

void ReleaseCoroutine(void* userData)
{
    NativeCoroutine* record = static_cast<NativeCoroutine*>(userData);
    if (--record->refCount > 0)
        return;
    // Marked before the teardown, so a coroutine that yields this record from now on continues
    // without attaching to it.
    record->finished = 1;
    // The waiter is released here, not resumed: a coroutine dropped before its end takes its
    // waiter along unless something else holds that one. Normal completion has already emptied the
    // slot in RunCoroutineStep.
    if (NativeCoroutine* waiter = record->waiter)
    {
        record->waiter = nullptr;
        waiter->waitingFor = nullptr;
        ReleaseCoroutine(waiter);
    }
    if (record->waitingFor != nullptr)
    {
        record->waitingFor->waiter = nullptr;
        record->waitingFor = nullptr;
    }
    record->RemoveFromList();
    if (record->operation != nullptr)
    {
        record->operation->SetCompletionCallback(nullptr, nullptr, nullptr, 0);
        record->operation->Release();
        record->operation = nullptr;
    }
    if (record->handle != 0)
    {
        ScriptApi::FreeGCHandle(record->handle);
        record->handle = 0;
    }
    record->enumerator = nullptr;
    // With the flag set, the managed object still holds the pointer and ReleaseManagedCoroutine
    // frees the record.
    if (!record->managedReferenced)
        FreeRecord(record);
}

// Undoes waits for a coroutine or an operation. A queued delayed call is left alone, so the stop
// methods of MovraBehaviour cancel those first. The release may free the record, hence it comes
// last.
void StopCoroutineRecord(NativeCoroutine* record)
{
    record->RemoveFromList();
    record->behaviour = nullptr;
    if (NativeCoroutine* other = record->waitingFor)
    {
        other->waiter = nullptr;
        record->waitingFor = nullptr;
        ReleaseCoroutine(record);
    }
    else if (record->operation != nullptr && record->operation->HasCompletionCallback())
    {
        // The operation's completion must not resume (or release) the record later.
        record->operation->SetCompletionCallback(nullptr, nullptr, nullptr, 0);
        ReleaseCoroutine(record);
    }
}
