#include "Runtime/Concurrency/Semaphore.h"

#include <cerrno>

#include "base/Logging.h"

namespace
{
void ReportSemaphoreFailure(const char* operation, int result)
{
    ErrorString(FormatString("Failed to %s a semaphore (errno:%d)\n", operation, result));
}
}

// Lives on the waiting thread's stack for the duration of its wait; the signalling
// thread touches it only while holding the semaphore's mutex.
struct Semaphore::Waiter
{
    pthread_cond_t condition;
    Waiter* next;
    bool granted;
};

Semaphore::Semaphore()
{
    Create();
}

Semaphore::~Semaphore()
{
    if (m_Created)
        Destroy();
}

bool Semaphore::Create()
{
    if (m_Created)
        return true;
    int result = pthread_mutex_init(&m_Mutex, nullptr);
    if (result != 0)
    {
        ReportSemaphoreFailure("open", result);
        return false;
    }
    m_Head = m_Tail = nullptr;
    m_Count = 0;
    m_WaitingCount = 0;
    m_Created = true;
    return true;
}

void Semaphore::Destroy()
{
    if (!m_Created)
    {
        ReportSemaphoreFailure("close", EINVAL);
        return;
    }
    m_Created = false;
    int result = pthread_mutex_destroy(&m_Mutex);
    if (result != 0)
        ReportSemaphoreFailure("close", result);
}

bool Semaphore::Signal()
{
    if (!m_Created)
    {
        ReportSemaphoreFailure("post to", EINVAL);
        return false;
    }
    int result = pthread_mutex_lock(&m_Mutex);
    if (result != 0)
    {
        ReportSemaphoreFailure("post to", result);
        return false;
    }
    if (m_Head != nullptr)
    {
        // Hand the signal straight to the oldest waiter, so a later arrival cannot take it.
        Waiter* waiter = m_Head;
        m_Head = waiter->next;
        if (m_Head == nullptr)
            m_Tail = nullptr;
        waiter->granted = true;
        pthread_cond_signal(&waiter->condition);
    }
    else
    {
        ++m_Count;
    }
    pthread_mutex_unlock(&m_Mutex);
    return true;
}

bool Semaphore::WaitForSignal()
{
    if (!m_Created)
    {
        ReportSemaphoreFailure("wait on", EINVAL);
        return false;
    }
    int result = pthread_mutex_lock(&m_Mutex);
    if (result != 0)
    {
        ReportSemaphoreFailure("wait on", result);
        return false;
    }
    // A positive count means nobody is queued: signals go to waiters before they count.
    if (m_Count > 0)
    {
        --m_Count;
        pthread_mutex_unlock(&m_Mutex);
        return true;
    }

    Waiter waiter;
    waiter.next = nullptr;
    waiter.granted = false;
    result = pthread_cond_init(&waiter.condition, nullptr);
    if (result != 0)
    {
        pthread_mutex_unlock(&m_Mutex);
        ReportSemaphoreFailure("wait on", result);
        return false;
    }
    if (m_Tail != nullptr)
        m_Tail->next = &waiter;
    else
        m_Head = &waiter;
    m_Tail = &waiter;
    ++m_WaitingCount;

    while (!waiter.granted)
    {
        result = pthread_cond_wait(&waiter.condition, &m_Mutex);
        if (result != 0 && result != EINTR)
            break;
    }

    bool granted = waiter.granted;
    if (!granted)
    {
        // Leave the queue without a signal, so no one hands one to a thread that is gone.
        Waiter** link = &m_Head;
        Waiter* previous = nullptr;
        while (*link != &waiter)
        {
            previous = *link;
            link = &(*link)->next;
        }
        *link = waiter.next;
        if (m_Tail == &waiter)
            m_Tail = previous;
    }
    --m_WaitingCount;
    pthread_mutex_unlock(&m_Mutex);
    pthread_cond_destroy(&waiter.condition);
    if (!granted)
        ReportSemaphoreFailure("wait on", result);
    return granted;
}

int Semaphore::GetWaitingThreadCount()
{
    if (!m_Created)
        return 0;
    pthread_mutex_lock(&m_Mutex);
    int count = m_WaitingCount;
    pthread_mutex_unlock(&m_Mutex);
    return count;
}

bool SemaphoreLock::Lock()
{
    if (m_Counter.fetch_add(1) + 1 == 1)
        return true;
    if (m_Semaphore.WaitForSignal())
        return true;
    // The wait took no signal, so withdraw the claim instead of entering unguarded.
    m_Counter.fetch_sub(1);
    return false;
}

void SemaphoreLock::Unlock()
{
    if (m_Counter.fetch_sub(1) - 1 != 0)
        m_Semaphore.Signal();
}
