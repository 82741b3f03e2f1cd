// The graphics check's OpenGL ES 3.0 device (see GfxCheckGLES3Device.h).
#include "tools/gfxcheck/GfxCheckGLES3Device.h"

#include <cstdio>
#include <string>

#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "platform/gles/GlesPlatform.h"

namespace
{
// Keeps one context in a file-wide pointer that the start, the stop and the set-up hook share, so
// one check device exists at a time. Starting makes the context current before it creates the
// device; stopping goes the other way and deletes the device while its context is still there.
gles::Context* g_CheckGLES3Context = nullptr;

bool SetUpCheckGLES3Context()
{
    return g_CheckGLES3Context && gles::MakeCurrent(g_CheckGLES3Context);
}
}

namespace gfxcheck
{
GfxDevice* StartGLES3Device()
{
    std::string error;
    if (!gles::OpenDisplay(error) || !(g_CheckGLES3Context = gles::CreateContext(3, 0, 0, error)) ||
        !gles::MakeCurrent(g_CheckGLES3Context))
    {
        fprintf(stderr, "movra-gfxcheck: cannot make an OpenGL ES 3 context: %s\n", error.c_str());
        return nullptr;
    }
    // The hook takes no arguments, so it finds the context through the shared pointer. It is in
    // place before the device is created.
    GetShellServicesGLES2().setUpContext = &SetUpCheckGLES3Context;
    RegisterGfxDeviceGLES30();
    SetShellRenderingInterface(kShellInterfaceOpenGLES30);
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererOpenGLES30, false);
    SetGfxDevice(device);
    SetRenderThreadGfxDevice(device);
    return device;
}

void StopGLES3Device(GfxDevice* device)
{
    offscreen_gles3::RemoveBackBuffer();
    SetGfxDevice(nullptr);
    SetRenderThreadGfxDevice(nullptr);
    delete device;
    // Drops the hook before the context it uses is destroyed.
    GetShellServicesGLES2() = ShellServicesGLES2();
    gles::ReleaseCurrent();
    gles::DestroyContext(g_CheckGLES3Context);
    g_CheckGLES3Context = nullptr;
}
}
