/*
 * Holds calls in a multiset ordered by due time and runs the due ones in passes. Update walks from
 * the earliest entry, stops at the first that is not yet due, and runs those whose mode shares a
 * bit with the pass's mask. An entry is removed or rescheduled before its function runs, so that
 * function may itself add or cancel calls. This relies on Remove, which moves m_NextIterator on
 * whenever the entry it points to is erased.
 */
#include "Runtime/Scene/DelayedCallManager.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "base/Logging.h"

namespace
{
void RegisterDelayedCallManager()
{
    EnsureClassRegistered(GlobalGameManager::kClassId);
    RegisterClass(DelayedCallManager::kClassId, GlobalGameManager::kClassId, "DelayedCallManager",
                  sizeof(DelayedCallManager), &ProduceObjectOf<DelayedCallManager>, false);
}

// Passing false keeps the removal check active, so a component that others depend on is refused
// here too.
void DestroyDelayed(Object* object, void*)
{
    DestroyObjectImmediately(object, false);
}

double CurrentTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetCurTime() : 0.0;
}

int CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetFrameCount() : 0;
}
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return GetManagerFromTable<DelayedCallManager>(kDelayedCallManager);
}

// Requires the manager to exist; where it may be absent, the pointer version has to be tested, as
// QueueDelayedDestroy does.
DelayedCallManager& GetDelayedCallManager()
{
    return *GetDelayedCallManagerPtr();
}

void RegisterDelayedCallManagerClass()
{
    AddClassRegistration(DelayedCallManager::kClassId, &RegisterDelayedCallManager);
}

// A delay of 0 still waits for the next fixed or dynamic pass, whichever comes first. The repeat
// rate of 0 makes it a single call.
void QueueDelayedDestroy(Object* object, float delay)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr)
    {
        ErrorString("Delayed destruction needs the DelayedCallManager, which is not loaded.");
        return;
    }
    manager->CallDelayed(&DestroyDelayed, object, delay, nullptr, 0.0f, nullptr,
                                        kRunFixedFrameRate | kRunDynamicFrameRate);
}

DelayedCallManager::DelayedCallManager(MemoryLabel label, int mode)
    : GlobalGameManager(label, mode), m_NextIterator(m_CallObjects.end()), m_TimeStamp(0)
{
}

// Calls still waiting are not run; only their user data is cleaned up.
DelayedCallManager::~DelayedCallManager()
{
    for (const Callback& callback : m_CallObjects)
    {
        if (callback.cleanup && callback.userData)
            callback.cleanup(callback.userData);
    }
    m_CallObjects.clear();
}

void DelayedCallManager::CallDelayed(DelayedCallFunction call, Object* object, float delay, void* userData,
                                     float repeatRate, CleanupUserDataFunction cleanup, int mode)
{
    Callback callback;
    const double now = CurrentTime();
    // At time 20, a delay of 2 gives 22, while a delay of 0 gives 19, which is already due and
    // sorts ahead of calls due at 20.
    callback.time = static_cast<float>(delay == 0.0f ? now - 1.0 : now + delay);
    callback.frame = (mode & kWaitForNextFrame) ? CurrentFrame() + 1 : -1;
    callback.repeatRate = repeatRate;
    callback.repeat = repeatRate != 0.0f;
    callback.userData = userData;
    callback.call = call;
    callback.cleanup = cleanup;
    // A null object is stored as ID 0, and the cancel and query functions translate null the same
    // way, so such entries can still be matched.
    callback.objectID = object ? object->GetInstanceID() : 0;
    callback.mode = mode;
    // Equals the stamp of the pass in progress, if there is one, and so keeps a call added by a
    // callback from running in that same pass.
    callback.timeStamp = m_TimeStamp;
    // multiset::insert places equal keys after the existing ones.
    m_CallObjects.insert(callback);
}

// Erasing from a multiset invalidates only iterators to the erased entry, so stepping
// m_NextIterator off it first is enough to keep a running pass valid.
DelayedCallManager::Container::iterator DelayedCallManager::Remove(Container::iterator it)
{
    if (it == m_NextIterator)
        ++m_NextIterator;
    return m_CallObjects.erase(it);
}

void DelayedCallManager::Update(int mask)
{
    const float time = static_cast<float>(CurrentTime());
    const int frame = CurrentFrame();
    ++m_TimeStamp;
    Container::iterator it = m_CallObjects.begin();
    while (it != m_CallObjects.end() && it->time <= time)
    {
        m_NextIterator = it;
        ++m_NextIterator;
        const Callback& record = *it;
        // Entries skipped here stay in the set for a later pass: wrong point of the frame, added
        // during this pass, or their frame not yet reached.
        if ((record.mode & mask) == 0 || record.timeStamp == m_TimeStamp || frame < record.frame)
        {
            it = m_NextIterator;
            continue;
        }
        Object* object = FindObjectByInstanceId(record.objectID);
        if (object != nullptr && record.repeat)
        {
            Callback copy = record;
            // Counts from the planned time, not from now: due at 10.0 with rate 0.5 and run at
            // 10.2, the next call is due at 10.5.
            copy.time += copy.repeatRate;
            if (copy.mode & kWaitForNextFrame)
                copy.frame = frame + 1;
            // The record refers into the erased entry, so only the copy is used from here on.
            // Reinserting before the call lets the callback cancel its own repetition.
            Remove(it);
            m_CallObjects.insert(copy);
            copy.call(object, copy.userData);
        }
        else if (object != nullptr)
        {
            Callback copy = record;
            Remove(it);
            copy.call(object, copy.userData);
            // Clean-up follows the call, which still needs the user data.
            if (copy.cleanup && copy.userData)
                copy.cleanup(copy.userData);
        }
        else
        {
            Callback copy = record;
            Remove(it);
            if (copy.cleanup && copy.userData)
                copy.cleanup(copy.userData);
        }
        it = m_NextIterator;
    }
    // No valid entry equals end(), so outside a pass Remove leaves this iterator alone.
    m_NextIterator = m_CallObjects.end();
}

// A null predicate matches every entry with this object and function; otherwise the predicate
// decides from the entry's user data.
void DelayedCallManager::CancelCallInvoke(Object* object, DelayedCallFunction call, DelayedCallShouldCancel predicate,
                                          void* argument)
{
    const int32_t id = object ? object->GetInstanceID() : 0;
    for (Container::iterator it = m_CallObjects.begin(); it != m_CallObjects.end();)
    {
        if (it->objectID == id && it->call == call && (predicate == nullptr || predicate(it->userData, argument)))
        {
            Callback copy = *it;
            it = Remove(it);
            if (copy.cleanup && copy.userData)
                copy.cleanup(copy.userData);
            continue;
        }
        ++it;
    }
}

void DelayedCallManager::CancelAllCallDelayed(Object* object, DelayedCallFunction callA, DelayedCallFunction callB)
{
    const int32_t id = object ? object->GetInstanceID() : 0;
    for (Container::iterator it = m_CallObjects.begin(); it != m_CallObjects.end();)
    {
        if (it->objectID == id && (it->call == callA || it->call == callB))
        {
            Callback copy = *it;
            it = Remove(it);
            if (copy.cleanup && copy.userData)
                copy.cleanup(copy.userData);
            continue;
        }
        ++it;
    }
}

bool DelayedCallManager::HasDelayedCall(Object* object, DelayedCallFunction call, DelayedCallShouldCancel predicate,
                                        void* argument)
{
    const int32_t id = object ? object->GetInstanceID() : 0;
    for (const Callback& callback : m_CallObjects)
    {
        if (callback.objectID == id && callback.call == call &&
            (predicate == nullptr || predicate(callback.userData, argument)))
            return true;
    }
    return false;
}
