#pragma once
// TimerSet: a set of timers that call Lua functions after an interval, once or repeatedly.
// The start behaviour ticks its frame and late sets, each entity controller its own set.
// Every set shares one id counter, one count of live timers and one registry of owners,
// so ids are unique across the game and one report covers all live timers. Timers added
// while the set fires wait until the end of that step; timers removed while it fires are
// removed at the end of it, after every due timer has fired.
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
    // Releases the timer's references; while firing the removal waits for the end of the
    // step. False when the id is in neither the active nor the pending list.
    bool Cancel(int32_t id);
    // Due = now + interval for an active timer; false when the id is not active here.
    bool Rearm(int32_t id, double now);
    // Active plus pending timers, less the removals queued while firing.
    int32_t PendingCount() const;
    // Calls every due callback with its argument (nil for none) through a protected call;
    // a failing callback is logged and the others still fire. A repeating timer is due
    // again at now + interval (missed periods are not caught up).
    void Tick(double now);
    // Drops every active timer (releasing references when a Lua state is held).
    void Clear();

    // The owner shown in the report (its game object, as a managed object) and how to name
    // it: the describer writes the owner's hierarchy path and answers false once the owner is
    // gone, which leaves its set out of the report. The game's start-up installs it. A set
    // is listed in the registry from the time it is given an owner until it goes or the
    // owner is cleared; a set without an owner is not reported.
    typedef bool (*OwnerDescriber)(const void* owner, std::string& path);
    void SetOwner(const void* owner);
    const void* Owner() const { return m_Owner; }
    static void SetOwnerDescriber(OwnerDescriber describer);
    static OwnerDescriber GetOwnerDescriber();

    // Timers in the active lists of all sets.
    static int32_t ScheduledCount();
    // Every registered set's timers (id, interval, due, once, the function as the Lua VM's
    // formatter describes it), then the functions that more than one live timer calls, with
    // their counts.
    static std::string Report();

private:
    struct Timer
    {
        int32_t id;
        float interval;
        double due;
        int32_t functionRef;
        int32_t argumentRef;
        bool once;
    };
    static void Release(const Timer& timer);
    void RemoveNow(int32_t id);
    std::vector<Timer> m_Active;
    std::vector<Timer> m_Pending;
    std::vector<int32_t> m_Removals;
    bool m_Firing = false;
    const void* m_Owner = nullptr;
};
} // namespace Game
