#pragma once
// Process-wide set-up and tear-down of engine units, registered from static
// initialisers and run by the player at engine start and engine shut-down,
// so that no unit depends on static construction order.

typedef void (*StartupCallback)();

enum { kMaxStartupCallbacks = 40 };

// A fixed table of (order, initialise, shut down) entries. The engine uses one
// process-wide table through the free functions below.
class StartupCallbackTable
{
public:
    struct Entry
    {
        int order;
        StartupCallback initialise;
        StartupCallback shutdown;
    };

    // constexpr: the process-wide table is initialised at compile time, ready
    // before any static initialiser registers into it.
    constexpr StartupCallbackTable() : m_Entries{}, m_Count(0) {}

    // Appends an entry; false (with an error) when the table is full.
    bool Register(StartupCallback initialise, StartupCallback shutdown, int order);
    // Sorts by ascending order and calls every initialise function present.
    void RunStartup();
    // Calls every shut-down function present, from the last entry to the first.
    void RunShutdown();

    int GetCount() const { return m_Count; }

private:
    Entry m_Entries[kMaxStartupCallbacks];
    int m_Count;
};

// Returns the owner unchanged, so that a unit can write
// static void* s_Registration = RegisterStartupCallbacks(&s_Registration, Init, Cleanup, 0);
void* RegisterStartupCallbacks(void* owner, StartupCallback initialise, StartupCallback shutdown, int order);
void RunStartupCallbacks();
void RunShutdownCallbacks();
StartupCallbackTable& GetStartupCallbackTable();
