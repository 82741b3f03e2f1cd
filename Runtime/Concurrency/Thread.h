#pragma once
// A startable, joinable engine thread with a priority and a name, and sleeping of
// the calling thread.
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <string>

enum ThreadPriority
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
};

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    // The kernel keeps at most this many characters of a thread's name.
    static constexpr int kMaxSystemNameLength = 15;

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread; stackSize 0 takes the system default. The processor
    // preference is kept but has no effect here. False (reported) when the system
    // refused the thread or this one was started and not yet joined.
    bool Run(EntryFunction entry, void* userData, size_t stackSize = 0, int processor = -1);
    // Joins the thread; with requestQuit the body is first asked to stop (IsQuitRequested).
    void WaitForExit(bool requestQuit = false);

    bool IsRunning() const { return m_Running.load(); }
    bool IsQuitRequested() const { return m_QuitRequested.load(); }

    // Applied only while running and when it changes the stored value.
    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const { return m_Priority; }
    int GetDefaultOSPriority() const { return m_DefaultOSPriority; }
    int GetProcessor() const { return m_Processor; }

    // Set by the owner before Run. The engine keeps the whole name; the kernel's
    // copy is cut to kMaxSystemNameLength characters.
    void SetName(const char* name) { m_Name = name != nullptr ? name : ""; }
    const char* GetName() const { return m_Name.c_str(); }

    // Suspends the calling thread: whole seconds plus the fraction to the microsecond.
    static void Sleep(double seconds);
    // How Sleep splits its argument; negative, NaN and zero give zero.
    static void SplitSleepSeconds(double seconds, long& wholeSeconds, long& microseconds);
    // The scheduling priority for an engine priority within the policy's range.
    static int ComputeOSPriority(int priority, int defaultOSPriority, int minimum, int maximum);
    // The kernel name for an engine name: at most kMaxSystemNameLength bytes, never
    // ending inside a multi-byte character.
    static std::string MakeSystemName(const char* name);

private:
    static void* RunThreadWrapper(void* thread);
    void ApplyPriority(int priority);

    pthread_t m_Thread;
    bool m_HasThread = false;
    int m_DefaultOSPriority = 0;
    int m_Processor = -1;
    void* m_UserData = nullptr;
    EntryFunction m_EntryPoint = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_QuitRequested{false};
    ThreadPriority m_Priority = kNormalPriority;
    std::string m_Name;
};
