#include "base/FreeMemory.h"

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define MOVRA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MOVRA_ADDRESS_SANITIZER 1
#endif
#endif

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
