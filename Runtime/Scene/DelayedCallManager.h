#pragma once
// Calls run later: after a delay in game time, not before the next frame, repeatedly at
// a rate, and only at chosen points of the frame. Each call belongs to an object by
// instance identifier and is dropped, with its clean-up, once that object is gone.
#include <cstdint>
#include <set>

#include "Runtime/Objects/GameManager.h"

typedef void (*DelayedCallFunction)(Object* object, void* userData);
typedef void (*CleanupUserDataFunction)(void* userData);
typedef bool (*DelayedCallShouldCancel)(void* userData, void* argument);

// Points of the frame at which a call may run (mode bits; the masks of the passes).
enum DelayedCallMode
{
    kRunFixedFrameRate = 0x01,
    kRunDynamicFrameRate = 0x02,
    kRunStartupFrame = 0x04,
    kWaitForNextFrame = 0x08,
    kAfterLoadingCompleted = 0x10,
    kEndOfFrame = 0x20,
};

class DelayedCallManager : public GlobalGameManager
{
public:
    static constexpr int kClassId = 98;
    static const char* GetClassStringStatic() { return "DelayedCallManager"; }

    struct Callback
    {
        float time;
        int32_t frame;
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCallFunction call;
        CleanupUserDataFunction cleanup;
        int32_t objectID;
        int32_t mode;
        int32_t timeStamp;
        bool operator<(const Callback& other) const { return time < other.time; }
    };
    typedef std::multiset<Callback> Container;

    DelayedCallManager(MemoryLabel label, int mode);
    ~DelayedCallManager() override;
    int GetClassIdOfInstance() const override { return kClassId; }

    // The slot after those of GlobalGameManager: one pass with the mask.
    virtual void Update(int mask);

    void CallDelayed(DelayedCallFunction call, Object* object, float delay, void* userData, float repeatRate,
                     CleanupUserDataFunction cleanup, int mode);
    void CancelCallInvoke(Object* object, DelayedCallFunction call, DelayedCallShouldCancel predicate, void* argument);
    void CancelAllCallDelayed(Object* object, DelayedCallFunction callA, DelayedCallFunction callB);
    bool HasDelayedCall(Object* object, DelayedCallFunction call, DelayedCallShouldCancel predicate, void* argument);
    int GetCallCount() const { return static_cast<int>(m_CallObjects.size()); }

private:
    Container::iterator Remove(Container::iterator it);

    Container m_CallObjects;
    Container::iterator m_NextIterator;
    int32_t m_TimeStamp;
};

DelayedCallManager* GetDelayedCallManagerPtr();
DelayedCallManager& GetDelayedCallManager();
// Destroys the object immediately once the delay has passed.
void QueueDelayedDestroy(Object* object, float delay);
// Adds the class registration of DelayedCallManager (class ID 98).
void RegisterDelayedCallManagerClass();
