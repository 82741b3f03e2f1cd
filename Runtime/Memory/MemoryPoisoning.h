// AddressSanitizer sees the system heap only: blocks the allocators carve out of memory of
// their own (pools, stack blocks, fixed-size chunks, the slack and headers around each
// block) would all look addressable to it. With the sanitizer on, the allocators mark
// everything they have not handed out as poisoned, and unpoison exactly the bytes of each
// block they hand out, so that an overflow, an underflow or a use after free of a pool block
// is reported like one of a malloc block. In other builds every call here is empty.
//
// The allocators' own bookkeeping inside poisoned memory (block headers, free-list links)
// goes through LoadUnchecked / StoreUnchecked, which the sanitizer does not check.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/AddressSanitizer.h"

#if MOVRA_ADDRESS_SANITIZER
#define MOVRA_MEMORY_POISONING 1
#endif

#if defined(MOVRA_MEMORY_POISONING)
#include <sanitizer/asan_interface.h>
#define MOVRA_UNCHECKED_ACCESS __attribute__((no_sanitize_address))
#else
#define MOVRA_UNCHECKED_ACCESS
#endif

namespace MemoryPoisoning
{
#if defined(MOVRA_MEMORY_POISONING)
constexpr bool kEnabled = true;

inline void Poison(const void* address, size_t size)
{
    if (size != 0)
        ASAN_POISON_MEMORY_REGION(address, size);
}

inline void Unpoison(const void* address, size_t size)
{
    if (size != 0)
        ASAN_UNPOISON_MEMORY_REGION(address, size);
}

inline bool IsPoisoned(const void* address)
{
    return __asan_address_is_poisoned(address) != 0;
}

// One unchecked load or store of a trivially copyable value at any alignment: a single
// access the compiler cannot turn into a call the sanitizer intercepts.
template <class T>
MOVRA_UNCHECKED_ACCESS inline T LoadUnchecked(const void* address)
{
    typedef T __attribute__((may_alias, aligned(1))) Unaligned;
    return *static_cast<const Unaligned*>(address);
}

template <class T>
MOVRA_UNCHECKED_ACCESS inline void StoreUnchecked(void* address, T value)
{
    typedef T __attribute__((may_alias, aligned(1))) Unaligned;
    *static_cast<Unaligned*>(address) = value;
}
#else
constexpr bool kEnabled = false;

inline void Poison(const void*, size_t) {}
inline void Unpoison(const void*, size_t) {}
inline bool IsPoisoned(const void*) { return false; }

template <class T>
inline T LoadUnchecked(const void* address)
{
    T value;
    memcpy(&value, address, sizeof(value));
    return value;
}

template <class T>
inline void StoreUnchecked(void* address, T value)
{
    memcpy(address, &value, sizeof(value));
}
#endif

// Marks the region [region, region + regionSize) unaddressable except the block's bytes.
inline void ExposeOnly(const void* region, size_t regionSize, const void* block, size_t blockSize)
{
    Poison(region, regionSize);
    Unpoison(block, blockSize);
}
}
