#pragma once
// Native objects of the protocol framework that hold managed references (octets,
// protocols, transforms) live in memory the collector scans but never frees, so the
// references they hold keep their targets alive; their owners delete them as usual.
#include <cstddef>
#include <new>

#include "base/AddressSanitizer.h"
#include "platform/tressel/Collector.h"

#include <gc/gc_allocator.h>

#if MOVRA_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#define MOVRA_QNET_LSAN_ROOTS 1
#endif

namespace Game::QNET
{
struct GcRooted
{
    static void* operator new(std::size_t size)
    {
        void* memory = GC_MALLOC_UNCOLLECTABLE(size);
        if (memory == nullptr)
            throw std::bad_alloc();
#ifdef MOVRA_QNET_LSAN_ROOTS
        // The leak checker does not look inside the collector's memory: show it what these hold.
        __lsan_register_root_region(memory, size);
#endif
        return memory;
    }
    static void operator delete(void* memory, std::size_t size)
    {
#ifdef MOVRA_QNET_LSAN_ROOTS
        __lsan_unregister_root_region(memory, size);
#else
        (void)size;
#endif
        GC_FREE(memory);
    }
};

// Storage of native containers that hold managed references: scanned, freed by the container.
template <class T>
using RootedAllocator = traceable_allocator<T>;
} // namespace Game::QNET
