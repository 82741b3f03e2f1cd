/*
 * Keeps the per-frame counters, the time sums and an estimate of the screen's memory use. Counters
 * grow through the inline adders until ResetCounters, while BeginMeasure and EndMeasure work as a
 * pair that adds elapsed time to the client or the render sum.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <algorithm>

void GfxDeviceStats::SetScreenParams(int width, int height, int backBufferBPP, int frontBufferBPP, int depthBPP,
                                     int samples)
{
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    // Zero is a real value here and replaces the stored one; width and height are stored whatever
    // their sign.
    if (backBufferBPP >= 0)
        m_BackBufferBPP = backBufferBPP;
    if (frontBufferBPP >= 0)
        m_FrontBufferBPP = frontBufferBPP;
    if (depthBPP >= 0)
        m_DepthBPP = depthBPP;
    if (samples >= 0)
        m_Samples = samples;
    // The front buffer counts once, the back and depth buffers once per sample, with 0 samples
    // taken as 1. The defaults give 64 * 64 * (4 + 1 * (4 + 4)) = 49152; with 4 samples it would
    // be 64 * 64 * 36 = 147456.
    m_ScreenBytes = m_ScreenWidth * m_ScreenHeight *
                    (m_FrontBufferBPP + std::max(m_Samples, 1) * (m_BackBufferBPP + m_DepthBPP));
}

void GfxDeviceStats::ResetCounters()
{
    m_StateA = 0;
    m_StateB = 0;
    m_ScreenGrabs = 0;
    m_Draw = DrawStats();
    m_Batch = BatchStats();
    m_DrawTicks = 0;
    m_BatchTicks = 0;
    m_SkinnedMeshes = 0;
    m_ShadowCasters = 0;
    m_SkinnedVertices = 0;
    m_CameraStepTicks = 0;
}

void GfxDeviceStats::CopyCountersAndTiming(const GfxDeviceStats& source)
{
    m_StateA = source.m_StateA;
    m_StateB = source.m_StateB;
    m_ScreenGrabs = source.m_ScreenGrabs;
    m_Draw = source.m_Draw;
    m_Batch = source.m_Batch;
    m_DrawTicks = source.m_DrawTicks;
    m_BatchTicks = source.m_BatchTicks;
    m_SkinnedMeshes = source.m_SkinnedMeshes;
    m_ShadowCasters = source.m_ShadowCasters;
    m_SkinnedVertices = source.m_SkinnedVertices;
    m_CameraStepTicks = source.m_CameraStepTicks;
    m_ClientFrameTime = source.m_ClientFrameTime;
    m_RenderFrameTime = source.m_RenderFrameTime;
}

void GfxDeviceStats::EndMeasure(double now, bool renderThread)
{
    m_Measuring = false;
    const float elapsed = static_cast<float>(now - m_MeasureStart);
    if (renderThread)
        m_RenderFrameTime += elapsed;
    else
        m_ClientFrameTime += elapsed;
}
