/*
 * Sets up and tears down the devices the threaded tests draw with, and collects what the code
 * under test logs. The real path needs StartShell first, then one of the GLES2 creators, then
 * DestroyDevice and StopShell. The fake path registers factories that build a FakeDevice and
 * remember it in g_LastFake, so a test holding only the client can still inspect the device behind
 * it. Log capture goes through g_Capture, because the hooks are plain functions without an object
 * of their own.
 */
#include "tests/Runtime/GfxDevice/Threaded/ThreadedTestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "Classes/OffscreenShellGLES2.h"
#include "Runtime/GfxDevice/GLES/ContextGLES.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "base/Logging.h"
#include "tests/TestTempDir.h"
#include "tools/gfxcheck/GfxCheckScene.h"

namespace threaded_test
{
namespace
{
// Does not own the device: the pointer is good only while that device lives, and the next fake
// made replaces it.
FakeDevice* g_LastFake = nullptr;
LogCapture* g_Capture = nullptr;

GfxDevice* MakeFake()
{
    g_LastFake = new FakeDevice;
    return g_LastFake;
}

GfxDevice* MakeFakeGLES2()
{
    g_LastFake = new FakeDevice(kGfxRendererOpenGLES20);
    return g_LastFake;
}
}

bool StartShell(int size)
{
    std::string error;
    if (!offscreen_shell::Start(size, size, error))
    {
        ADD_FAILURE() << "Mesa's EGL display is needed for these tests: " << error;
        return false;
    }
    RegisterGfxDeviceGLES20();
    static bool cacheSet = false;
    if (!cacheSet)
    {
        cacheSet = true;
        // Static, so one folder serves every later StartShell in the process instead of going away
        // when this call returns.
        static const TestTempDir cache("movra-threaded-tests");
        SetProgramBinaryCacheFolder(cache.String() + "/");
    }
    return true;
}

void StopShell()
{
    offscreen_shell::Stop();
}

GfxDevice* CreateDirectGLES2()
{
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererOpenGLES20, false);
    if (!device)
        return nullptr;
    SetGfxDevice(device);
    // One object fills both roles here, since no worker stands between the caller and the device.
    SetRenderThreadGfxDevice(device);
    EXPECT_TRUE(offscreen_shell::InstallBackBuffer());
    return device;
}

GfxDeviceClient* CreateClientGLES2(uint32_t flags, uint32_t streamSize)
{
    GfxDevice* created = CreateGfxDeviceClient(kGfxRendererOpenGLES20, flags, streamSize);
    GfxDeviceClient* client = static_cast<GfxDeviceClient*>(created);
    if (!client)
        return nullptr;
    SetGfxDevice(client);
    client->AcquireContext();
    EXPECT_TRUE(offscreen_shell::InstallBackBuffer());
    client->ReleaseContext();
    return client;
}

void DestroyDevice(GfxDevice* device)
{
    if (CurrentGfxDevice() == device)
        SetGfxDevice(nullptr);
    // True for a direct device only. A client is a different object from the real device behind
    // it, so that one stays set until the delete has returned.
    if (GetRealGfxDevice() == device)
        SetRenderThreadGfxDevice(nullptr);
    delete device;
    SetGfxDevice(nullptr);
    SetRenderThreadGfxDevice(nullptr);
}

std::vector<uint8_t> DrawShapesScene(GfxDevice& device)
{
    std::vector<uint8_t> pixels;
    EXPECT_TRUE(gfxcheck::DrawScene(device, kSceneSize, pixels));
    device.FinishRendering();
    return pixels;
}

void UseFakeDevice()
{
    RegisterRealGfxDeviceFactory(kGfxRendererOpenGLES30, &MakeFake);
}

FakeDevice* LastFakeDevice()
{
    return g_LastFake;
}

GfxDeviceClient* CreateFakeClient(uint32_t flags, uint32_t streamSize, int renderer)
{
    UseFakeDevice();
    if (renderer == kGfxRendererOpenGLES20)
        RegisterRealGfxDeviceFactory(kGfxRendererOpenGLES20, &MakeFakeGLES2);
    GfxDevice* created = CreateGfxDeviceClient(renderer, flags, streamSize);
    return static_cast<GfxDeviceClient*>(created);
}

LogCapture::LogCapture()
{
    // Set before the hooks go in, so the first message already finds its capture; the destructor
    // undoes this in reverse order.
    g_Capture = this;
    SetScriptLogHandler(&LogCapture::Handler, true);
    SetConsoleOutputHook(&LogCapture::Console);
}

LogCapture::~LogCapture()
{
    SetScriptLogHandler(nullptr, false);
    SetConsoleOutputHook(nullptr);
    g_Capture = nullptr;
}

void LogCapture::Handler(const char* message, const char*, int)
{
    if (g_Capture)
    {
        std::lock_guard<std::mutex> lock(g_Capture->m_Mutex);
        g_Capture->m_Lines.push_back(message ? message : "");
    }
}

int LogCapture::Console(int, const char* format, va_list args)
{
    if (g_Capture)
    {
        // Text beyond 4095 characters is cut off.
        char buffer[4096];
        vsnprintf(buffer, sizeof(buffer), format, args);
        std::lock_guard<std::mutex> lock(g_Capture->m_Mutex);
        g_Capture->m_Console.push_back(buffer);
    }
    return 1;
}

// Counts matching lines, not occurrences. An error seen once by each side gives max(1, 1) = 1, not
// 2.
int LogCapture::Count(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Errors reach both the log handler and the console: count the side that saw more.
    int logged = 0, printed = 0;
    for (const std::string& line : m_Lines)
        logged += line.find(text) != std::string::npos ? 1 : 0;
    for (const std::string& line : m_Console)
        printed += line.find(text) != std::string::npos ? 1 : 0;
    return std::max(logged, printed);
}

// Handler lines come first, then console lines, so the order is not chronological and a message
// that reached both appears twice.
std::vector<std::string> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::string> all = m_Lines;
    all.insert(all.end(), m_Console.begin(), m_Console.end());
    return all;
}
}
