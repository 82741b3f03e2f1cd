#pragma once
// OpenGL ES headers for the GLES devices and the call counter every device call goes
// through: GLES_CALL(glX(...)) counts one API call, so tests and benchmarks can tell how
// many calls reached the driver. The frame recording's wrappers (FrameRecordGLES.h) come with
// them.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "Runtime/GfxDevice/GLES/FrameRecordGLES.h"

#include <cstdint>

namespace gles_api
{
extern uint64_t g_CallCount;
inline uint64_t CallCount() { return g_CallCount; }
}

#define GLES_CALL(expr) (++gles_api::g_CallCount, (expr))
