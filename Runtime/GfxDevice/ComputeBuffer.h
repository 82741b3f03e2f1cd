#pragma once
// The native side of a script's compute buffer: its device identifier and shape. The
// managed object's first field points at it. Every live buffer is linked into one global
// circular list, from its construction until it is destroyed.
#include <cstddef>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct ComputeBufferLink
{
    ComputeBufferLink* previous = nullptr;
    ComputeBufferLink* next = nullptr;
};

struct ComputeBuffer
{
    ComputeBuffer();
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    ComputeBufferID id = 0;
    size_t count = 0;
    size_t stride = 0;
    ComputeBufferLink link;
};

// Unlinks the buffer, releases its device resource and its identifier, then frees it;
// null does nothing.
void DestroyComputeBuffer(ComputeBuffer* buffer);
// How many buffers the global list holds.
size_t GetLiveComputeBufferCount();
