/*
 * Tracks which threads may run managed code, on two levels. A raw attach registers the calling
 * thread with the collector and keeps one heap record per thread. The counted attach puts that
 * record in a mutex-guarded table, so nested attaches by one thread share it and the last detach
 * frees it. A separate thread-local flag answers the attached test without touching the table.
 */
#include "platform/tressel/Thread.h"

#include "base/Logging.h"
#include "platform/tressel/Collector.h"

namespace tressel
{
namespace detail
{
constinit __attribute__((tls_model("initial-exec"))) thread_local bool t_ThreadAttached = false;
}

namespace
{
thread_local Thread* t_Thread = nullptr;

// One slot per thread, not per attach: repeated attaches raise count. The other fields mean
// nothing while used is false.
struct AttachedThreadEntry
{
    pthread_t identity;
    bool used;
    Thread* record;
    int32_t count;
};

// The table and its mutex live for the whole process (created by the static
// initialiser, destroyed at exit).
pthread_mutex_t g_TableMutex = PTHREAD_MUTEX_INITIALIZER;
AttachedThreadEntry g_Table[kAttachedThreadTableSize] = {};
} // namespace

Thread* RuntimeThreadAttach(Domain*)
{
    if (t_Thread != nullptr)
        return t_Thread;
    Thread* thread = new Thread{pthread_self(), false};
    // A thread already flagged, such as the one that initialised the run time, gets a record
    // without registering. registeredHere then stays false, and a later detach leaves both the
    // flag and the registration alone.
    if (!detail::t_ThreadAttached)
    {
        GC_stack_base base;
        if (GC_get_stack_base(&base) != GC_SUCCESS)
        {
            ErrorString("Tressel: the stack of the attaching thread could not be found; the thread stays detached");
            delete thread;
            return nullptr;
        }
        // A duplicate registration leaves this false, so the detach does not undo a registration
        // made elsewhere.
        thread->registeredHere = GC_register_my_thread(&base) == GC_SUCCESS;
    }
    t_Thread = thread;
    detail::t_ThreadAttached = true;
    return thread;
}

void DetachThread(Thread* thread)
{
    if (thread == nullptr)
        return;
    // The collector unregisters the calling thread, so only the owner detaches.
    if (!pthread_equal(thread->identity, pthread_self()))
    {
        ErrorString("Tressel: a thread record can only be detached by its own thread");
        return;
    }
    if (thread->registeredHere)
    {
        GC_unregister_my_thread();
        detail::t_ThreadAttached = false;
    }
    if (t_Thread == thread)
        t_Thread = nullptr;
    delete thread;
}

bool RequireAttachedThread(const char* operation)
{
    if (detail::t_ThreadAttached)
        return true;
    ErrorStringMsg("Tressel: refused to %s on a thread that is not attached to the run time", operation);
    return false;
}

void MarkInitialThreadAttached() { detail::t_ThreadAttached = true; }

Thread* AttachCurrentThread(Domain* domain)
{
    pthread_t self = pthread_self();
    Thread* result = nullptr;
    pthread_mutex_lock(&g_TableMutex);
    for (AttachedThreadEntry& entry : g_Table)
    {
        if (entry.used && pthread_equal(entry.identity, self))
        {
            ++entry.count;
            result = entry.record;
            break;
        }
    }
    if (result == nullptr)
    {
        for (AttachedThreadEntry& entry : g_Table)
        {
            if (entry.used)
                continue;
            Thread* record = RuntimeThreadAttach(domain);
            if (record != nullptr)
            {
                // Filled only once the attach has succeeded, so a failure leaves the slot free.
                entry = AttachedThreadEntry{self, true, record, 1};
                result = record;
            }
            break;
        }
    }
    pthread_mutex_unlock(&g_TableMutex);
    if (result == nullptr)
        ErrorStringMsg("Tressel: thread could not attach to the run time; all %d attached-thread entries are taken",
                       kAttachedThreadTableSize);
    return result;
}

bool DetachCurrentThread()
{
    pthread_t self = pthread_self();
    bool found = false;
    pthread_mutex_lock(&g_TableMutex);
    for (AttachedThreadEntry& entry : g_Table)
    {
        if (!entry.used || !pthread_equal(entry.identity, self))
            continue;
        found = true;
        // Two attaches need two detaches: the first takes count from 2 to 1 and keeps the record,
        // the second reaches 0, frees it and clears the slot.
        if (--entry.count <= 0)
        {
            DetachThread(entry.record);
            entry = AttachedThreadEntry{};
        }
        break;
    }
    pthread_mutex_unlock(&g_TableMutex);
    return found;
}

// Counts threads rather than attaches: one thread attached three times adds 1.
int AttachedThreadCount()
{
    int count = 0;
    pthread_mutex_lock(&g_TableMutex);
    for (const AttachedThreadEntry& entry : g_Table)
        count += entry.used ? 1 : 0;
    pthread_mutex_unlock(&g_TableMutex);
    return count;
}
} // namespace tressel
