#pragma once
// OpenGL ES headers for the GLES devices and the call counter every device call goes
// through: GLES_CALL(glX(...)) counts one API call, so tests and benchmarks can tell how
// many calls reached the driver. The frame recording's wrappers (FrameRecordGLES.h) come with
// them.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "Runtime/GfxDevice/GLES/FrameRecordGLES.h"

#include <cstddef>
#include <cstdint>

namespace gles_api
{
extern uint64_t g_CallCount;
inline uint64_t CallCount() { return g_CallCount; }
}

#define GLES_CALL(expr) (++gles_api::g_CallCount, (expr))

// A source of vertex attributes as the pointer calls take it: the address at that offset in
// client memory, or, without client memory, the offset itself inside the bound buffer,
// converted from the integer (an offset added to a null pointer would be undefined).
inline const void* GLESSourcePointer(const uint8_t* clientMemory, size_t offset)
{
    if (clientMemory != nullptr)
        return clientMemory + offset;
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
}
