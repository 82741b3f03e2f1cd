// movra-gfxcheck --device gles3 [--msaa N]: draws the check scene through the OpenGL ES 3.0
// device over a 256 x 256 off-screen back buffer (multisampled with --msaa, resolved by the
// read-back) and writes it as a PNG.
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "platform/gles/GlesPlatform.h"
#include "tools/gfxcheck/GfxCheckGLES3Device.h"
#include "tools/gfxcheck/GfxCheckPng.h"
#include "tools/gfxcheck/GfxCheckScene.h"

// Starts the ES 3.0 device, gives it a back buffer, draws the shared scene and keeps the result in
// a CPU-side pixel vector, so the device can be stopped before the PNG is written. The sample
// count passes straight to the back buffer. The answer is an exit code: 0 once the picture is
// written, 1 when a step fails.
int RunGLES3Check(const std::string& output, int samples);

namespace
{
// Serves as both width and height, because DrawScene takes a single size.
const int kGles3CheckSize = 256;
}

int RunGLES3Check(const std::string& output, int samples)
{
    GfxDevice* device = gfxcheck::StartGLES3Device();
    if (device == nullptr)
        return 1;
    if (!offscreen_gles3::InstallBackBuffer(kGles3CheckSize, kGles3CheckSize, samples))
    {
        fprintf(stderr, "movra-gfxcheck: the off-screen back buffer is incomplete\n");
        return 1;
    }
    const DeviceCapabilities& caps = GetDeviceCapabilities();
    printf("Renderer: %s\nVendor: %s\nVersion: %s\nDriver version: %s\n", caps.rendererText.c_str(),
           caps.vendorText.c_str(), caps.versionText.c_str(), GetGLESCaps().driverVersionText.c_str());
    printf("back buffer samples: %d\n", samples);
    std::vector<unsigned char> pixels;
    const bool captured = gfxcheck::DrawScene(*device, kGles3CheckSize, pixels);
    // The count has to be read here, since StopGLES3Device deletes the device. The cast relies on
    // StartGLES3Device having asked for kGfxRendererOpenGLES30.
    printf("generated fixed-function programs: %zu\n", static_cast<GfxDeviceGLES30*>(device)->GetGeneratedProgramCount());
    gfxcheck::StopGLES3Device(device);
    if (!captured || !gfxcheck::WriteRgbaPng(output, kGles3CheckSize, kGles3CheckSize, pixels))
    {
        fprintf(stderr, "movra-gfxcheck: cannot write %s\n", output.c_str());
        return 1;
    }
    printf("wrote %s\n", output.c_str());
    return 0;
}
