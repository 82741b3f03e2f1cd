#pragma once
// MovraEngine.ComputeBuffer: a disposable handle of a native GPU buffer. The native buffer
// is released exactly once, by the first Dispose or by the finaliser.
#include "platform/tressel/CoreLibrary.h"

namespace MovraEngine
{
struct ComputeBuffer : tressel::Object
{
    // The native buffer; zero once released.
    void* m_Ptr;

    void Dispose();
    void Dispose(bool disposing);
    void Finalize();
    static void DestroyBuffer(ComputeBuffer* buffer);
};
} // namespace MovraEngine
