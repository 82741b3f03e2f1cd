/*
 * Answers the time through a replaceable function pointer, and the processor count from the
 * affinity mask with fallbacks.
 */
#include "Runtime/Core/SystemClock.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <sched.h>
#include <unistd.h>

namespace
{
double SystemMonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t ticks = (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
    // Set once, from the reading just taken, so the first call yields exactly 0. Subtracting as
    // integers keeps the nanoseconds that a large double would round away.
    static const int64_t s_Start = ticks;
    return (double)(ticks - s_Start) * 1e-9;
}

std::atomic<MonotonicClockFunction> g_Clock{&SystemMonotonicSeconds};
}

double GetMonotonicSeconds()
{
    return g_Clock.load(std::memory_order_relaxed)();
}

void SetMonotonicClock(MonotonicClockFunction clock)
{
    g_Clock.store(clock ? clock : &SystemMonotonicSeconds);
}

MonotonicClockFunction GetMonotonicClock()
{
    return g_Clock.load();
}

int GetProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // A process limited to 2 of 8 processors gets 2. The call fails if the kernel's mask is larger
    // than cpu_set_t.
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? (int)online : 1;
}
