// The display surface's frame cost on Mesa (llvmpipe): bracket and present with a
// half-resolution target against a clear and finish of the same surface, and a screenshot
// capture against a bare glReadPixels of the same frame.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Classes/Movra/DisplayManager.h"
#include "Classes/Movra/GlesHelper.h"
#include "Runtime/Player/Screenshot.h"
#include "platform/gles/GlesPlatform.h"
#include "platform/uikit/EAGLContext.h"
#include "platform/uikit/UIScreen.h"

namespace
{
DisplayConnection* MakeMainDisplay(int width, int height, int renderW, int renderH)
{
    DisplayManager::Destroy();
    SetSurfaceFallbackAPI(2);
    SetGLESSurfaceDeviceFunctions(2, GLES2SurfaceDeviceFunctions());
    GetRenderingExtensions().framebufferDiscard = true;
    UIScreen::SetMainScreenSize(width, height);
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    main->createView(true, true);
    RenderingSurfaceParams params;
    params.renderW = renderW;
    params.renderH = renderH;
    main->recreateSurface(params);
    EAGLContext::setCurrentContext(main->surfaceGLES()->context);
    return main;
}

bool OpenDisplay(benchmark::State& state)
{
    std::string error;
    if (!gles::OpenDisplay(error))
    {
        state.SkipWithError(error.c_str());
        return false;
    }
    return true;
}

void ClearEngineBuffer(MovraDisplaySurfaceGLES* surface)
{
    glBindFramebuffer(GL_FRAMEBUFFER, surface->targetFB ? surface->targetFB : surface->systemFB);
    glViewport(0, 0, GLsizei(surface->targetW), GLsizei(surface->targetH));
    glClearColor(0.3f, 0.5f, 0.7f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Frame bracket, half-resolution target, blit and present (with the layer's read-back).
void BM_BracketAndPresentHalfResolution(benchmark::State& state)
{
    if (!OpenDisplay(state))
        return;
    DisplayConnection* main = MakeMainDisplay(1136, 640, 568, 320);
    DisplayManager& manager = DisplayManager::Instance();
    for (auto _ : state)
    {
        manager.prepareFrameRendering();
        ClearEngineBuffer(main->surfaceGLES());
        manager.teardownRendering();
        manager.present();
    }
    DisplayManager::Destroy();
}
BENCHMARK(BM_BracketAndPresentHalfResolution)->Unit(benchmark::kMicrosecond);

// The same surface size cleared and finished, nothing presented.
void BM_ClearAndFinish(benchmark::State& state)
{
    if (!OpenDisplay(state))
        return;
    DisplayConnection* main = MakeMainDisplay(1136, 640, 568, 320);
    for (auto _ : state)
    {
        ClearEngineBuffer(main->surfaceGLES());
        glFinish();
    }
    DisplayManager::Destroy();
}
BENCHMARK(BM_ClearAndFinish)->Unit(benchmark::kMicrosecond);

// The capture the frame pays: read-back and hand-over to the writer (the write of the
// previous capture is waited for outside the timing).
void BM_CaptureScreenshot(benchmark::State& state)
{
    if (!OpenDisplay(state))
        return;
    DisplayConnection* main = MakeMainDisplay(1136, 640, -1, -1);
    InstallDisplayScreenshotServices();
    ClearEngineBuffer(main->surfaceGLES());
    const std::string path = "/tmp/movra-surface-bench.png";
    for (auto _ : state)
    {
        state.PauseTiming();
        WaitForScreenshotWriter();
        RequestScreenshotToPath(path, 0);
        state.ResumeTiming();
        CaptureScreenshotNow();
    }
    WaitForScreenshotWriter();
    remove(path.c_str());
    DisplayManager::Destroy();
}
BENCHMARK(BM_CaptureScreenshot)->Unit(benchmark::kMicrosecond);

void BM_BareReadPixels(benchmark::State& state)
{
    if (!OpenDisplay(state))
        return;
    DisplayConnection* main = MakeMainDisplay(1136, 640, -1, -1);
    ClearEngineBuffer(main->surfaceGLES());
    std::vector<uint8_t> pixels(size_t(1136) * 640 * 4);
    for (auto _ : state)
    {
        glReadPixels(0, 0, 1136, 640, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    DisplayManager::Destroy();
}
BENCHMARK(BM_BareReadPixels)->Unit(benchmark::kMicrosecond);
}

