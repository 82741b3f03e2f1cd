#pragma once
// OpenGL ES 3.0 headers for the OpenGL ES 3.0 device, after the shared ES 2.0 ones (which
// carry the extension enums and the call counter).
#include "Runtime/GfxDevice/GLES/ApiGLES.h"

#include <GLES3/gl3.h>
