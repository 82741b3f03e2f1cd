// movra-gfxcheck --device gles2|gles3 --client direct|threaded: draws the check scene once on
// the device called directly and once through the device client (passing calls through, or
// as a command stream replayed by the worker thread "MovraGfxDeviceWorker"), compares the
// two pictures byte for byte and writes the client's as a PNG. Threaded, it also reads the
// worker's frame statistics back through the stream and compares them with the device's.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Classes/OffscreenShellGLES2.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "platform/gles/GlesPlatform.h"
#include "tools/gfxcheck/GfxCheckPng.h"
#include "tools/gfxcheck/GfxCheckScene.h"

// Renders one scene twice on the same kind of device and fails unless the results agree.
// RunClientCheck registers the device, lets DrawDirect and then DrawThroughClient each fill a
// pixel buffer, and compares the two; a threaded client's counters are compared as well. Each run
// starts its own context, installs a back buffer, draws and takes everything down, so the first
// context is gone before the second run begins. StartContext and StopContext must stay paired,
// because the OpenGL ES 3 context and the shell's callbacks are shared by the whole process.
int RunClientCheck(const std::string& device, const std::string& clientMode, const std::string& output);

namespace
{
const int kClientCheckSize = 256;

// The frame counters the check compares: the direct device's own, the worker's as read back.
struct SceneCounts
{
    int32_t drawCalls = 0, triangles = 0, vertices = 0, batches = 0;
    // Compares all four counters; a field added later joins the comparison by itself.
    bool operator==(const SceneCounts&) const = default;
};

SceneCounts CountsOf(const GfxDeviceStats& stats)
{
    return {stats.GetDrawStats().calls, stats.GetDrawStats().triangles, stats.GetDrawStats().vertices,
            stats.GetBatchStats().batches};
}

void PrintCounts(const char* whose, const SceneCounts& c)
{
    printf("%s statistics: %d draw calls, %d triangles, %d vertices, %d batches\n", whose, c.drawCalls, c.triangles,
           c.vertices, c.batches);
}

// Global because the shell's callbacks are plain functions without a context argument.
// StartContext sets it and StopContext clears it; while it is null, the first two callbacks do
// nothing.
gles::Context* g_Gles3Context = nullptr;

bool SetUpGles3Context()
{
    return g_Gles3Context && gles::MakeCurrent(g_Gles3Context);
}

void MakeGles3Current()
{
    if (g_Gles3Context)
        gles::MakeCurrent(g_Gles3Context);
}

void ReleaseGles3Current()
{
    gles::ReleaseCurrent();
}

// The context and, once the device exists, the back buffer of one device kind.
bool StartContext(bool gles3, std::string& error)
{
    if (!gles3)
        return offscreen_shell::Start(kClientCheckSize, kClientCheckSize, error);
    // The order matters, as each step needs the one before. The context is created with size 0 by
    // 0; the picture's size goes to InstallBackBuffer instead.
    if (!gles::OpenDisplay(error) || !(g_Gles3Context = gles::CreateContext(3, 0, 0, error)) ||
        !gles::MakeCurrent(g_Gles3Context))
        return false;
    // A reference to the shared table, so these assignments take effect for everyone who uses it.
    ShellServicesGLES2& services = GetShellServicesGLES2();
    services.setUpContext = &SetUpGles3Context;
    services.makeCurrent = &MakeGles3Current;
    services.releaseCurrent = &ReleaseGles3Current;
    return true;
}

bool InstallBackBuffer(bool gles3)
{
    // The OpenGL ES 2 branch passes no size, because StartContext already gave it to the shell.
    return gles3 ? offscreen_gles3::InstallBackBuffer(kClientCheckSize, kClientCheckSize, 1) : offscreen_shell::InstallBackBuffer();
}

void StopContext(bool gles3)
{
    if (!gles3)
    {
        offscreen_shell::Stop();
        return;
    }
    // The callbacks go first, so none is left pointing at a context about to be destroyed. The
    // context is then released before it is destroyed.
    GetShellServicesGLES2() = ShellServicesGLES2();
    gles::ReleaseCurrent();
    gles::DestroyContext(g_Gles3Context);
    g_Gles3Context = nullptr;
}

bool DrawDirect(bool gles3, int kind, std::vector<unsigned char>& pixels, SceneCounts& counts, std::string& error)
{
    if (!StartContext(gles3, error))
        return false;
    GfxDevice* device = CreateRealGfxDevice(kind, false);
    if (!device)
    {
        error = "the device could not be made";
        StopContext(gles3);
        return false;
    }
    SetGfxDevice(device);
    SetRenderThreadGfxDevice(device);
    // From here on failures only clear ok, so the teardown below runs on every path.
    bool ok = InstallBackBuffer(gles3);
    ok = ok && gfxcheck::DrawScene(*device, kClientCheckSize, pixels);
    // Must be read before the device is deleted.
    counts = CountsOf(device->GetCurrentStats());
    if (gles3)
        offscreen_gles3::RemoveBackBuffer();
    // Both global pointers are cleared before the delete, so neither is left dangling.
    SetGfxDevice(nullptr);
    SetRenderThreadGfxDevice(nullptr);
    delete device;
    StopContext(gles3);
    if (!ok)
        error = "drawing on the device failed";
    return ok;
}

bool DrawThroughClient(bool gles3, int kind, bool threaded, std::vector<unsigned char>& pixels, SceneCounts& counts,
                       std::string& error)
{
    if (!StartContext(gles3, error))
        return false;
    GfxDevice* created = CreateGfxDeviceClient(kind, threaded ? kGfxClientThreaded : 0);
    if (!created)
    {
        error = "the device client could not be made";
        StopContext(gles3);
        return false;
    }
    GfxDeviceClient* client = static_cast<GfxDeviceClient*>(created);
    SetGfxDevice(client);
    // The shell's back buffer is made on this thread while the client holds the context.
    client->AcquireContext();
    bool ok = InstallBackBuffer(gles3);
    client->ReleaseContext();
    ok = ok && gfxcheck::DrawScene(*client, kClientCheckSize, pixels);
    ok = ok && client->IsValidState();
    if (ok && threaded)
    {
        // The worker answers through the stream with the fixed part of its device's capabilities.
        StoreSharedDeviceStats(nullptr, 0);
        client->ReadbackStats();
        uint32_t size = 0;
        const uint8_t* shared = GetSharedDeviceStats(&size);
        uint8_t expected[kDeviceCapabilitiesFixedBytes];
        WriteDeviceCapabilitiesFixedPart(GetDeviceCapabilities(), expected);
        // The size is tested first, so memcmp never reads past a short answer. If nothing arrived,
        // the size is 0 and the check fails.
        if (size != sizeof(expected) || std::memcmp(shared, expected, sizeof(expected)) != 0)
        {
            error = "the worker's capabilities could not be read back";
            ok = false;
        }
        // Its counters come over with two synchronisations around its finishing the frame.
        client->SynchronizeStats();
        client->FinishRendering();
        client->SynchronizeStats();
        GfxDeviceStats worker;
        client->GetWorker()->GetFrameStats(worker);
        // Without a worker this is never reached and counts keeps its zeros, which RunClientCheck
        // then does not compare.
        counts = CountsOf(worker);
    }
    if (gles3)
    {
        // Removing the back buffer takes GL calls, so this thread borrows the context again, and
        // does so while the client still exists.
        client->AcquireContext();
        offscreen_gles3::RemoveBackBuffer();
        client->ReleaseContext();
    }
    SetGfxDevice(nullptr);
    delete client;
    // Cleared only after the client is gone; this function never sets that pointer itself.
    SetRenderThreadGfxDevice(nullptr);
    StopContext(gles3);
    if (!ok)
        error = "drawing through the client failed";
    return ok;
}
}

int RunClientCheck(const std::string& device, const std::string& clientMode, const std::string& output)
{
    const bool gles3 = device == "gles3";
    const int kind = gles3 ? kGfxRendererOpenGLES30 : kGfxRendererOpenGLES20;
    // Registration comes before either run, since both create their device from kind.
    if (gles3)
        RegisterGfxDeviceGLES30();
    else
        RegisterGfxDeviceGLES20();
    SetShellRenderingInterface(gles3 ? kShellInterfaceOpenGLES30 : kShellInterfaceOpenGLES20);
    std::string error;
    std::vector<unsigned char> direct, through;
    SceneCounts directCounts, workerCounts;
    if (!DrawDirect(gles3, kind, direct, directCounts, error))
    {
        fprintf(stderr, "movra-gfxcheck: %s\n", error.c_str());
        return 1;
    }
    if (!DrawThroughClient(gles3, kind, clientMode == "threaded", through, workerCounts, error))
    {
        fprintf(stderr, "movra-gfxcheck: %s\n", error.c_str());
        return 1;
    }
    size_t differing = direct.size() == through.size() ? 0 : direct.size();
    // Counts bytes, not pixels: a pixel that differs in red and green adds 2.
    for (size_t i = 0; i < direct.size() && i < through.size(); ++i)
        differing += direct[i] != through[i] ? 1 : 0;
    printf("client: %s on %s\n", clientMode.c_str(), device.c_str());
    if (differing != 0)
    {
        fprintf(stderr, "movra-gfxcheck: the client's picture differs from the device's in %zu bytes\n", differing);
        return 1;
    }
    printf("the client's picture equals the device's byte for byte\n");
    if (clientMode == "threaded")
    {
        PrintCounts("device", directCounts);
        printf("the capabilities read back from the worker equal the device's\n");
        PrintCounts("worker", workerCounts);
        // Two empty sets of counters would be equal too, so a scene without draw calls is refused
        // as proof of nothing.
        if (!(workerCounts == directCounts) || directCounts.drawCalls == 0)
        {
            fprintf(stderr, "movra-gfxcheck: the worker's statistics differ from the device's\n");
            return 1;
        }
        printf("the worker's statistics equal the device's\n");
    }
    // Reached only after the comparisons have passed, so a mismatch writes no picture.
    if (!gfxcheck::WriteRgbaPng(output, kClientCheckSize, kClientCheckSize, through))
    {
        fprintf(stderr, "movra-gfxcheck: cannot write %s\n", output.c_str());
        return 1;
    }
    printf("wrote %s\n", output.c_str());
    return 0;
}
