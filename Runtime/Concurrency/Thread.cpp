/*
 * Runs one joinable pthread per object and carries its priority, name and quit flag. Run fills in
 * the fields and creates the thread, which enters RunThreadWrapper; that brackets the caller's
 * entry function with the memory manager's per-thread setup and cleanup. The atomic running and
 * quit flags are shared between owner and thread, and the join in WaitForExit is what allows a
 * further Run. The sleep and name helpers are static and need no object.
 */
#include "Runtime/Concurrency/Thread.h"

#include <sched.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <ctime>

#include "Runtime/Memory/MemoryManager.h"
#include "base/Logging.h"

Thread::Thread() = default;

// Does not join. RunThreadWrapper uses this object after the body returns, so call WaitForExit
// before destroying it.
Thread::~Thread() = default;

bool Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int processor)
{
    if (entry == nullptr)
    {
        ErrorString(FormatString("Thread '%s' has no entry function", GetName()));
        return false;
    }
    if (m_HasThread)
    {
        // Starting again would lose the handle of a thread nobody has joined.
        ErrorString(FormatString("Thread '%s' is already started and has not been joined", GetName()));
        return false;
    }

    m_QuitRequested = false;
    m_EntryPoint = entry;
    m_UserData = userData;
    // Set before pthread_create: a short body may finish at once, and a later store here would
    // overwrite the false it leaves.
    m_Running = true;
    m_DefaultOSPriority = 0;
    m_Processor = processor;

    pthread_attr_t attributes;
    pthread_attr_t* usedAttributes = nullptr;
    int result = 0;
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        usedAttributes = &attributes;
        // A rejected size skips creation and reaches the common error report below.
        result = pthread_attr_setstacksize(&attributes, stackSize);
    }
    if (result == 0)
        result = pthread_create(&m_Thread, usedAttributes, RunThreadWrapper, this);
    if (usedAttributes != nullptr)
        pthread_attr_destroy(usedAttributes);

    if (result != 0)
    {
        m_Running = false;
        ErrorString(FormatString("Failed to create thread '%s' (error:%d)", GetName(), result));
        return false;
    }
    m_HasThread = true;

    // Read before any priority is applied, because ComputeOSPriority treats this value as normal.
    int policy = 0;
    sched_param param;
    if (pthread_getschedparam(m_Thread, &policy, &param) == 0)
        m_DefaultOSPriority = param.sched_priority;

    // SetPriority stores nothing while stopped, so another value here is left from an earlier run
    // and must be applied to the new thread.
    if (m_Priority != kNormalPriority)
        ApplyPriority(m_Priority);
    return true;
}

void* Thread::RunThreadWrapper(void* data)
{
    Thread* thread = static_cast<Thread*>(data);
    MemoryManagerThreadInitialize();
    // The kernel is told the name too, so debuggers, sanitizer reports and process listings
    // show which engine thread is which; messages still use the whole name.
    if (!thread->m_Name.empty())
        pthread_setname_np(pthread_self(), MakeSystemName(thread->m_Name.c_str()).c_str());

    void* result = thread->m_EntryPoint(thread->m_UserData);

    // Cleared before the cleanup, so IsRunning can be false while the thread is still finishing;
    // only the join proves it has ended.
    thread->m_Running = false;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    MemoryManagerThreadCleanup();
    return result;
}

void Thread::WaitForExit(bool requestQuit)
{
    if (m_Running && requestQuit)
        m_QuitRequested = true;

    // Tests the handle, not m_Running: a body that has already returned still has to be joined.
    if (m_HasThread)
    {
        if (pthread_equal(m_Thread, pthread_self()))
            ErrorString(FormatString("***Thread '%s' tried to join itself!***", GetName()));
        int result = pthread_join(m_Thread, nullptr);
        if (result != 0)
            ErrorString(FormatString("Error joining threads: %d", result));
        m_HasThread = false;
    }
    m_Running = false;
}

void Thread::SetPriority(ThreadPriority priority)
{
    if (!m_Running || priority == m_Priority)
        return;
    m_Priority = priority;
    ApplyPriority(priority);
}

void Thread::ApplyPriority(int priority)
{
    if (!m_HasThread)
        return;
    int policy = 0;
    sched_param param;
    if (pthread_getschedparam(m_Thread, &policy, &param) != 0)
    {
        ErrorString("pthread_getschedparam(m_Thread, &policy, &param)");
        return;
    }
    int minimum = sched_get_priority_min(policy);
    int maximum = sched_get_priority_max(policy);
    int target = ComputeOSPriority(priority, m_DefaultOSPriority, minimum, maximum);
    // Under Linux's default policy minimum and maximum are both 0, so every level gives 0 and no
    // call is made.
    if (target != param.sched_priority)
    {
        param.sched_priority = target;
        if (pthread_setschedparam(m_Thread, policy, &param) != 0)
            ErrorString("pthread_setschedparam(m_Thread, policy, &param)");
    }
}

int Thread::ComputeOSPriority(int priority, int defaultOSPriority, int minimum, int maximum)
{
    switch (priority)
    {
        case kHighPriority:
            return maximum;
        case kNormalPriority:
            return defaultOSPriority;
        case kBelowNormalPriority:
            // Halfway from minimum to default, rounded down: minimum 1 and default 50 give 1 + 49
            // / 2 = 25.
            return minimum + (defaultOSPriority - minimum) / 2;
        default:
            return minimum;
    }
}

void Thread::SplitSleepSeconds(double seconds, long& wholeSeconds, long& microseconds)
{
    wholeSeconds = 0;
    microseconds = 0;
    // Written as a negation so that NaN, which fails every comparison, also leaves here.
    if (!(seconds > 0.0))
        return;
    // Beyond this the wait is as good as forever; it also keeps the conversion defined.
    const double kLongest = static_cast<double>(INT_MAX);
    if (seconds >= kLongest)
    {
        wholeSeconds = INT_MAX;
        return;
    }
    double whole = std::floor(seconds);
    wholeSeconds = static_cast<long>(whole);
    // 2.75 gives 2 and 750000; anything below a microsecond truncates to 0, and Sleep then returns
    // at once.
    microseconds = static_cast<long>((seconds - whole) * 1000000.0);
    if (microseconds > 999999)
        microseconds = 999999;
}

void Thread::Sleep(double seconds)
{
    long wholeSeconds = 0;
    long microseconds = 0;
    SplitSleepSeconds(seconds, wholeSeconds, microseconds);
    if (wholeSeconds == 0 && microseconds == 0)
        return;
    timespec request;
    request.tv_sec = wholeSeconds;
    request.tv_nsec = microseconds * 1000;
    timespec remaining;
    // A signal cuts nanosleep short; sleep the rest.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

std::string Thread::MakeSystemName(const char* name)
{
    std::string result = name != nullptr ? name : "";
    if (result.size() <= static_cast<size_t>(kMaxSystemNameLength))
        return result;
    size_t cut = kMaxSystemNameLength;
    // result[cut] is the first byte dropped. If it is a UTF-8 continuation byte, the cut would
    // split a character, so step back to its lead byte: 14 ASCII letters and a two-byte character
    // keep 14 bytes.
    while (cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xC0) == 0x80)
        --cut;
    result.resize(cut);
    return result;
}
