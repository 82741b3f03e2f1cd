#pragma once
// Identity of threads: the calling thread's handle and the main thread's,
// recorded when the process starts and again by engine start-up.
#include <pthread.h>

typedef pthread_t ThreadId;

inline ThreadId CurrentThreadId() { return pthread_self(); }

namespace ThreadIdDetail
{
    inline ThreadId g_MainThreadId = pthread_self();
}

inline ThreadId MainThreadId() { return ThreadIdDetail::g_MainThreadId; }
inline void SetMainThreadId(ThreadId id) { ThreadIdDetail::g_MainThreadId = id; }
inline bool CurrentThreadIsMainThread() { return pthread_equal(CurrentThreadId(), MainThreadId()) != 0; }
