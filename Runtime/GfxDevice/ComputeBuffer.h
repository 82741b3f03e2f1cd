#pragma once
// The native side of a script's compute buffer: its device identifier and shape. The
// managed object's first field points at it.
#include <cstddef>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct ComputeBuffer
{
    ComputeBufferID id = 0;
    size_t count = 0;
    size_t stride = 0;
};

// Releases the buffer's device resource and its identifier, then frees it; null does nothing.
void DestroyComputeBuffer(ComputeBuffer* buffer);
