#pragma once
// TimerSet: a set of Lua timer callbacks, ticked by the start behaviour once per frame
// (the frame set) or late in the frame (the late set). Ids come from one counter shared
// by every set; a static count follows the timers scheduled in all sets.
#include <cstdint>
#include <string>
#include <vector>

namespace Game
{
class TimerSet
{
public:
    TimerSet() = default;
    ~TimerSet();
    TimerSet(const TimerSet&) = delete;
    TimerSet& operator=(const TimerSet&) = delete;

    // Due at now + interval. A negative function reference throws LuaException. The set
    // owns both references from here on and releases them when the timer goes.
    int32_t Add(bool repeat, int32_t functionRef, int32_t argumentRef, float interval, double now);
    // Releases the timer's references; false when the id is not in this set.
    bool Cancel(int32_t id);
    // Due = now + interval; false when the id is not in this set.
    bool Rearm(int32_t id, double now);
    int32_t PendingCount() const { return static_cast<int32_t>(m_Timers.size()); }
    // Calls every due callback with its argument (nil for none) through a protected call.
    void Tick(double now);
    // Drops every timer (releasing references when a Lua state is held).
    void Clear();

    // Owner table: the game object that owns the set (an opaque handle).
    void SetOwner(const void* owner) { m_Owner = owner; }
    const void* Owner() const { return m_Owner; }

    static int32_t ScheduledCount();
    // Text report of all sets.
    static std::string Report();

private:
    struct Timer
    {
        int32_t id;
        bool repeat;
        int32_t functionRef;
        int32_t argumentRef;
        float interval;
        double due;
    };
    static void Release(const Timer& timer);
    std::vector<Timer> m_Timers;
    const void* m_Owner = nullptr;
};
} // namespace Game
