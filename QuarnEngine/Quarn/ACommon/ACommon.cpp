#include "QuarnEngine/Quarn/ACommon/ACommon.h"

#include <cstdlib>
#include <new>

#include "base/Logging.h"

void* a_Allocate(size_t size)
{
    if (size == 0)
        size = 4;
    // 16-byte alignment matches the engine allocator this will be routed to.
    return ::operator new(size, std::align_val_t(16));
}

void a_Free(void* p)
{
    if (p)
        ::operator delete(p, std::align_val_t(16));
}

void a_AssertFailed(const char* expression, const char* file, int line)
{
    AssertString(FormatString("Assertion failed: %s [%s:%d]", expression, SourceRelativeFileName(file), line));
}
