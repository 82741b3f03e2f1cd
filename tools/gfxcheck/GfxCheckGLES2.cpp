// movra-gfxcheck --device gles2: draws the check scene through the OpenGL ES 2.0 device over a
// 256 x 256 off-screen back buffer: the immediate cube and sphere, a lit textured mesh from a
// vertex buffer, a dynamic batch of quads and a render texture shown on a quad; then reads the
// picture back with CaptureScreenshot and writes it as a PNG.
#include <cstdio>
#include <string>
#include <vector>

#include "Classes/OffscreenShellGLES2.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "tools/gfxcheck/GfxCheckPng.h"
#include "tools/gfxcheck/GfxCheckScene.h"

int RunGLES2Check(const std::string& output);

namespace
{
const int kSize = 256;
}

int RunGLES2Check(const std::string& output)
{
    std::string error;
    if (!offscreen_shell::Start(kSize, kSize, error))
    {
        fprintf(stderr, "movra-gfxcheck: cannot start the off-screen shell: %s\n", error.c_str());
        return 1;
    }
    RegisterGfxDeviceGLES20();
    SetShellRenderingInterface(kShellInterfaceOpenGLES20);
    GfxDevice* created = CreateRealGfxDevice(kGfxRendererOpenGLES20, false);
    GfxDeviceGLES20* device = static_cast<GfxDeviceGLES20*>(created);
    SetGfxDevice(device);
    SetRenderThreadGfxDevice(device);
    if (!offscreen_shell::InstallBackBuffer())
    {
        fprintf(stderr, "movra-gfxcheck: the off-screen back buffer is incomplete\n");
        return 1;
    }
    const DeviceCapabilities& caps = GetDeviceCapabilities();
    printf("Renderer: %s\nVendor: %s\nVersion: %s\nDriver version: %s\n", caps.rendererText.c_str(),
           caps.vendorText.c_str(), caps.versionText.c_str(), GetGLESCaps().driverVersionText.c_str());

    std::vector<unsigned char> pixels;
    const bool captured = gfxcheck::DrawScene(*device, kSize, pixels);
    printf("generated fixed-function programs: %zu\n", device->GetGeneratedProgramCount());
    SetGfxDevice(nullptr);
    SetRenderThreadGfxDevice(nullptr);
    delete device;
    offscreen_shell::Stop();

    if (!captured || !gfxcheck::WriteRgbaPng(output, kSize, kSize, pixels))
    {
        fprintf(stderr, "movra-gfxcheck: cannot write %s\n", output.c_str());
        return 1;
    }
    printf("wrote %s\n", output.c_str());
    return 0;
}
