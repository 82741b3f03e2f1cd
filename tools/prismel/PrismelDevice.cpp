/*
 * Brings up one OpenGL ES device at a time and takes it down again. Start obtains a context by one
 * of two routes, the off-screen shell for version 2 or a context of its own otherwise, then
 * creates the device and installs it as both the current and the render thread device. Stop
 * uninstalls and deletes it before letting go of the context, and the variables below carry the
 * state between the two.
 */
#include "tools/prismel/PrismelDevice.h"

#include "Classes/OffscreenShellGLES2.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "platform/gles/GlesPlatform.h"

namespace prismel_device
{
namespace
{
const int kBackBufferSize = 64;
GfxDevice* g_Device = nullptr;
int g_Version = 0;
gles::Context* g_Gles3Context = nullptr;

bool SetUpGles3Context()
{
    // Start hooks this into the shell services; it answers false while there is no context.
    return g_Gles3Context && gles::MakeCurrent(g_Gles3Context);
}
}

bool Start(int version, std::string& error)
{
    if (g_Device)
        Stop();
    if (version == 2)
    {
        if (!offscreen_shell::Start(kBackBufferSize, kBackBufferSize, error))
            return false;
        RegisterGfxDeviceGLES20();
        SetShellRenderingInterface(kShellInterfaceOpenGLES20);
        g_Device = CreateRealGfxDevice(kGfxRendererOpenGLES20, false);
    }
    else
    {
        if (!gles::OpenDisplay(error) || !(g_Gles3Context = gles::CreateContext(3, 0, 0, error)) ||
            !gles::MakeCurrent(g_Gles3Context))
            return false;
        GetShellServicesGLES2().setUpContext = &SetUpGles3Context;
        RegisterGfxDeviceGLES30();
        SetShellRenderingInterface(kShellInterfaceOpenGLES30);
        g_Device = CreateRealGfxDevice(kGfxRendererOpenGLES30, false);
    }
    if (!g_Device)
    {
        error = "the device could not be created";
        return false;
    }
    g_Version = version;
    SetGfxDevice(g_Device);
    SetRenderThreadGfxDevice(g_Device);
    Prismel::InitPassSupportCaps();
    return true;
}

void Stop()
{
    SetGfxDevice(nullptr);
    SetRenderThreadGfxDevice(nullptr);
    // The device is deleted while its context still exists, and after the two calls above have
    // stopped pointing to it.
    delete g_Device;
    g_Device = nullptr;
    if (g_Version == 2)
        offscreen_shell::Stop();
    else if (g_Gles3Context)
    {
        GetShellServicesGLES2() = ShellServicesGLES2();
        gles::ReleaseCurrent();
        gles::DestroyContext(g_Gles3Context);
        g_Gles3Context = nullptr;
    }
    g_Version = 0;
}
}
