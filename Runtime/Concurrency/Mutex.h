#pragma once
// A recursive lock: the owning thread may lock it again and must unlock it as often.
#include <pthread.h>

class Mutex
{
public:
    Mutex() { Construct(); }
    ~Mutex() { Destruct(); }
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() { pthread_mutex_lock(&m_Mutex); }
    void Unlock() { pthread_mutex_unlock(&m_Mutex); }
    bool TryLock() { return pthread_mutex_trylock(&m_Mutex) == 0; }
    // Answers false on the owning thread, which can take the lock again.
    bool IsLocked()
    {
        if (TryLock())
        {
            Unlock();
            return false;
        }
        return true;
    }

private:
    void Construct()
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&m_Mutex, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    void Destruct() { pthread_mutex_destroy(&m_Mutex); }

    pthread_mutex_t m_Mutex;
};

class MutexLocker
{
public:
    explicit MutexLocker(Mutex& m) : m_Mutex(m) { m_Mutex.Lock(); }
    ~MutexLocker() { m_Mutex.Unlock(); }
    MutexLocker(const MutexLocker&) = delete;
    MutexLocker& operator=(const MutexLocker&) = delete;

private:
    Mutex& m_Mutex;
};
