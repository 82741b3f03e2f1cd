/*
 * Trims the C heap, or purges the sanitizer's own allocator in AddressSanitizer builds.
 */
#include "base/FreeMemory.h"

#include <malloc.h>

#include "base/AddressSanitizer.h"

#if MOVRA_ADDRESS_SANITIZER
extern "C" void __sanitizer_purge_allocator();
#endif

void ReturnFreeMemoryToSystem()
{
#if MOVRA_ADDRESS_SANITIZER
    __sanitizer_purge_allocator(); // its allocator takes malloc's place
#else
    malloc_trim(0);
#endif
}
