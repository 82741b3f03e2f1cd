// Temporary render textures on Mesa's OpenGL ES 3 device: GetTempBuffer plus ReleaseTempBuffer
// with 20 other textures waiting in the free list, against making, creating, releasing and
// destroying a render texture each time (the ratio of the two is the pool's gain).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/RenderTexturePool.h"
#include "Runtime/Textures/Objects/TexturePlayerHooks.h"
#include "platform/gles/GlesPlatform.h"

namespace
{
// Compares borrowing a 256 x 256 render texture from a pool with building and destroying one on
// each pass. StartDevice comes first in both benchmarks and does its work once: it records the
// attempt before trying, so a failure is remembered and both benchmarks skip. The GL context is
// made current before the device is created, and the device is installed before the back buffer,
// the texture classes and the capabilities are set up. The pool benchmark fills its free list
// before timing, so its loop takes and returns a texture that already exists.
bool StartDevice()
{
    static bool started = false;
    static bool ok = false;
    if (started)
        return ok;
    started = true;
    std::string error;
    gles::Context* context = nullptr;
    if (!gles::OpenDisplay(error) || !(context = gles::CreateContext(3, 0, 0, error)) || !gles::MakeCurrent(context))
        return false;
    RegisterGfxDeviceGLES30();
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererOpenGLES30, false);
    SetGfxDevice(device);
    SetRenderThreadGfxDevice(device);
    offscreen_gles3::InstallBackBuffer(64, 64, 1);
    StartClassSystem([] { RegisterTextureClasses(); });
    ApplyDeviceTextureCapabilities();
    ok = true;
    return ok;
}

void BM_PoolTemporary(benchmark::State& state)
{
    if (!StartDevice())
    {
        state.SkipWithError("no OpenGL ES 3 context on Mesa");
        return;
    }
    RenderTexturePool pool;
    // Twenty textures of other sizes wait in the free list, older than the one asked for.
    std::vector<RenderTexture*> others;
    // Widths run from 64 to 140 in steps of 4, so none of them matches the 256 x 256 request. All
    // twenty are taken before any goes back.
    for (int i = 0; i < 20; ++i)
        others.push_back(pool.GetTempBuffer(64 + 4 * i, 64, kDepthFormat24, 0, kRTPoolDiscardOnReuse, 0, 1));
    for (RenderTexture* texture : others)
    {
        texture->Create();
        pool.ReleaseTempBuffer(texture);
    }
    // Taken, created and returned once before timing, and released after the others, so the loop
    // starts with a matching texture in the free list.
    RenderTexture* first = pool.GetTempBuffer(256, 256, kDepthFormat24, 0, kRTPoolDiscardOnReuse, 0, 1);
    first->Create();
    pool.ReleaseTempBuffer(first);
    for (auto _ : state)
    {
        RenderTexture* texture = pool.GetTempBuffer(256, 256, kDepthFormat24, 0, kRTPoolDiscardOnReuse, 0, 1);
        // Called in both benchmarks, so both loops include the check for whether a texture still
        // has to be created.
        RenderTexture::CreateIfNeeded(texture);
        pool.ReleaseTempBuffer(texture);
        // Only the pointer's value is used, as the texture has already gone back to the pool.
        benchmark::DoNotOptimize(texture);
    }
    pool.ReleaseAll();
}
BENCHMARK(BM_PoolTemporary);

void BM_CreateReleaseEachTime(benchmark::State& state)
{
    if (!StartDevice())
    {
        state.SkipWithError("no OpenGL ES 3 context on Mesa");
        return;
    }
    for (auto _ : state)
    {
        auto* texture =
            static_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassId, 0, 13, kCreateObjectDefault));
        // The size is set before OnAfterLoad and creation, and is the same 256 x 256 that the pool
        // is asked for.
        texture->SetWidth(256);
        texture->SetHeight(256);
        texture->OnAfterLoad(4);
        RenderTexture::CreateIfNeeded(texture);
        // What was created is released first, then the object itself is destroyed. The pointer
        // passed to DoNotOptimize afterwards is not followed.
        texture->Release();
        DestroyObjectNoChecks(texture);
        benchmark::DoNotOptimize(texture);
    }
}
BENCHMARK(BM_CreateReleaseEachTime);
} // namespace

BENCHMARK_MAIN();
