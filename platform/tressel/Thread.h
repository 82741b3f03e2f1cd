#pragma once
// Threads and the run time: raw attach and detach (registration with the collector),
// and the counted attach through the four-entry attached-thread table. A thread that
// is not attached stays out of managed code: invocation and allocation refuse it.
#include <cstdint>
#include <pthread.h>

namespace tressel
{
struct Domain;

struct Thread
{
    pthread_t identity;
    bool registeredHere; // registered with the collector by this attach
};

constexpr int kAttachedThreadTableSize = 4;

// Raw attach of the calling thread: registers it with the collector.
Thread* RuntimeThreadAttach(Domain* domain);
void DetachThread(Thread* thread);
namespace detail
{
// Initial-exec: the run time is linked into the program, and this is read on every call.
extern constinit __attribute__((tls_model("initial-exec"))) thread_local bool t_ThreadAttached;
}
inline bool CurrentThreadIsAttached() { return detail::t_ThreadAttached; }

// Counted attach: the calling thread's entry gains one, or the first free entry is
// taken. Null, with an error logged, when all entries belong to other threads.
Thread* AttachCurrentThread(Domain* domain);
// Counted detach; the last one detaches from the run time. False when the calling
// thread holds no entry.
bool DetachCurrentThread();
int AttachedThreadCount();

// True on an attached thread; otherwise logs that the operation was refused.
bool RequireAttachedThread(const char* operation);

// Marks the thread that initialised the run time as attached (done by Initialize).
void MarkInitialThreadAttached();
} // namespace tressel
