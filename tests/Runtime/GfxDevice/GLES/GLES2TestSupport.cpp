/*
 * Starts a single off-screen GLES2 device on the first request and hands the same pointer to each
 * later caller. The drawing and pixel helpers go through that device, so they need it to have
 * started. Log capture is separate: two hooks forward messages to whichever LogLines object is
 * registered in a file-level pointer, and drop them when there is none.
 */
#include "tests/Runtime/GfxDevice/GLES/GLES2TestSupport.h"

#include <unistd.h>

#include <algorithm>

#include "Classes/OffscreenShellGLES2.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "base/Logging.h"
#include "tests/TestTempDir.h"

namespace gles2_test
{
namespace
{
LogLines* g_Lines = nullptr;

void Handler(const char* message, const char*, int)
{
    if (g_Lines)
        g_Lines->lines.push_back(message ? message : "");
}

// Lines longer than 4095 characters are cut to the buffer, so a search for text beyond that point
// finds nothing.
int Console(int, const char* format, va_list args)
{
    if (g_Lines)
    {
        char buffer[4096];
        vsnprintf(buffer, sizeof(buffer), format, args);
        g_Lines->console.push_back(buffer);
    }
    return 1;
}

GfxDeviceGLES20* g_Device = nullptr;
bool g_Tried = false;
std::string g_Error;
}

GfxDeviceGLES20* Device()
{
    if (!g_Tried)
    {
        // Set before the start is attempted, so a failed start is not repeated: later calls skip
        // this block and report the saved g_Error again.
        g_Tried = true;
        if (!offscreen_shell::Start(kBackBufferSize, kBackBufferSize, g_Error))
        {
            ADD_FAILURE() << "Mesa's EGL display is needed for these tests: " << g_Error;
            return nullptr;
        }
        RegisterGfxDeviceGLES20();
        g_Device = static_cast<GfxDeviceGLES20*>(CreateRealGfxDevice(kGfxRendererOpenGLES20, false));
        SetGfxDevice(g_Device);
        SetRenderThreadGfxDevice(g_Device);
        // Program binaries of the tests stay out of the user's cache folder.
        static const TestTempDir cache("movra-gles2-tests");
        // The cache object is static, so it outlives this call and lasts until the program ends.
        SetProgramBinaryCacheFolder(cache.String() + "/");
        if (!offscreen_shell::InstallBackBuffer())
            ADD_FAILURE() << "the off-screen back buffer is incomplete";
    }
    if (!g_Device)
        ADD_FAILURE() << "Mesa's EGL display is needed for these tests: " << g_Error;
    return g_Device;
}

// Only one instance may be live at a time: a second one takes over g_Lines, and its destructor
// leaves null there instead of the first.
LogLines::LogLines()
{
    g_Lines = this;
    SetScriptLogHandler(&Handler, true);
    SetConsoleOutputHook(&Console);
}

LogLines::~LogLines()
{
    SetScriptLogHandler(nullptr, false);
    SetConsoleOutputHook(nullptr);
    g_Lines = nullptr;
}

// Takes the larger of the two list counts, not their sum: one report present in both lists gives
// 1.
int LogLines::Count(const std::string& text) const
{
    // A report reaches both the handler and the console; count it once.
    const auto count = [&](const std::vector<std::string>& list) {
        return static_cast<int>(std::count_if(list.begin(), list.end(),
                                              [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    };
    return std::max(count(lines), count(console));
}

std::vector<uint8_t> Pixel(int x, int y)
{
    std::vector<uint8_t> rgba(4);
    Device()->CaptureScreenshot(x, y, 1, 1, rgba.data());
    return rgba;
}

// Culling, depth test, depth writes, lighting, texture combiners and fog are all turned off, so
// that what a test draws is not hidden or tinted by state left from an earlier one.
void BeginPlainPass(float r, float g, float b)
{
    GfxDeviceGLES20* device = Device();
    device->BeginFrame();
    device->SetViewport(0, 0, kBackBufferSize, kBackBufferSize);
    const float color[4] = {r, g, b, 1.0f};
    device->Clear(7, color, 1.0f, 0);
    GfxBlendState blend;
    GfxRasterState raster;
    raster.cullMode = kCullOff;
    GfxDepthState depth;
    depth.depthFunc = kFuncDisabled;
    depth.depthWrite = 0;
    device->SetBlendState(device->CreateBlendState(blend), 0.0f);
    device->SetRasterState(device->CreateRasterState(raster));
    device->SetDepthState(device->CreateDepthState(depth));
    Matrix4x4f ortho;
    ortho.SetOrthoLike(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    device->SetProjectionMatrix(ortho);
    device->SetViewMatrix(Matrix4x4f());
    device->SetFixedFunctionLighting(false, false, 0);
    TextureCombinersHandle none = device->CreateTextureCombiners(0, nullptr, nullptr, true, false);
    device->SetTextureCombiners(none, nullptr);
    device->DeleteTextureCombiners(none);
    device->DisableFog();
}

// Bit c of the mask binds channel c to its default target: a mask of 5 binds channels 0 and 2.
ShaderChannelBindings BindingsFor(uint32_t channelMask)
{
    ShaderChannelBindings bindings;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (channelMask & (1u << c))
            bindings.Bind(c, ShaderChannelBindings::DefaultTarget(c));
    return bindings;
}
}
