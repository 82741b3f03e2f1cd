#pragma once
// The native code's lock: a system mutex with the recursive attribute, locked and
// unlocked one to one; RecursiveMutexLocker holds it for a scope.
#include <pthread.h>

class RecursiveMutex
{
public:
    RecursiveMutex() { Init(); }
    ~RecursiveMutex() { Destroy(); }
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void Init();
    void Destroy();
    // The system's result: 0 on success.
    int Lock();
    int Unlock();

private:
    pthread_mutex_t m_Mutex;
    // Init and Destroy are also public: a second call must not initialise or destroy a live
    // mutex again.
    bool m_bInited = false;
};

class RecursiveMutexLocker
{
public:
    explicit RecursiveMutexLocker(RecursiveMutex& m) : m_Mutex(m) { m_Mutex.Lock(); }
    ~RecursiveMutexLocker() { m_Mutex.Unlock(); }
    RecursiveMutexLocker(const RecursiveMutexLocker&) = delete;
    RecursiveMutexLocker& operator=(const RecursiveMutexLocker&) = delete;

private:
    RecursiveMutex& m_Mutex;
};
