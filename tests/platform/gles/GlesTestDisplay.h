#pragma once
// Tests that draw need the surfaceless EGL display on llvmpipe. Without it the test
// binary stops at once with one line naming what is missing; it never skips.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gles/GlesPlatform.h"

inline void RequireGlesDisplay()
{
    std::string error;
    if (!gles::OpenDisplay(error))
    {
        fprintf(stderr, "OpenGL ES tests need Mesa's surfaceless EGL display: %s\n", error.c_str());
        fflush(stderr);
        std::_Exit(1);
    }
}
