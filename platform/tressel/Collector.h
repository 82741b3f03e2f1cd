#pragma once
// The collector under the run time (bdwgc), included with thread support and without
// its pthread redirects: threads register explicitly when they attach.
#ifndef GC_THREADS
#define GC_THREADS
#endif
#ifndef GC_NO_THREAD_REDIRECTS
#define GC_NO_THREAD_REDIRECTS
#endif
#include <gc/gc.h>
