#include "QuarnEngine/Quarn/ACommon/RecursiveMutex.h"

void RecursiveMutex::Init()
{
    if (m_bInited)
        return;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_Mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    m_bInited = true;
}

void RecursiveMutex::Destroy()
{
    if (!m_bInited)
        return;
    pthread_mutex_destroy(&m_Mutex);
    m_bInited = false;
}

int RecursiveMutex::Lock()
{
    return pthread_mutex_lock(&m_Mutex);
}

int RecursiveMutex::Unlock()
{
    return pthread_mutex_unlock(&m_Mutex);
}
