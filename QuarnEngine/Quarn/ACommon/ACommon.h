#pragma once
// The common layer's allocation entry and its assertion: every container and string of
// the maker's native code allocates through a_Allocate so the engine allocator can take it over.
#include <cstddef>

// Never returns null for a size the heap can serve; a size of 0 is served as 4 bytes.
void* a_Allocate(size_t size);
void a_Free(void* p);

// Reports a broken programming contract with the expression and the source place, then goes on.
void a_AssertFailed(const char* expression, const char* file, int line);

#define A_ASSERT(expr)                                   \
    do                                                   \
    {                                                    \
        if (!(expr))                                     \
            a_AssertFailed(#expr, __FILE__, __LINE__);   \
    } while (0)
