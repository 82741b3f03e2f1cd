#pragma once
// Frame statistics of a device: draw and batching counters, time sums, screen parameters
// and the frame timing, copied for readers by GfxDevice::GetFrameStats.
#include <cstdint>

class GfxDeviceStats
{
public:
    struct DrawStats
    {
        int32_t calls = 0;
        int32_t triangles = 0;
        int32_t primitives = 0;
        int32_t vertices = 0;
    };
    struct BatchStats
    {
        int32_t batches = 0;
        int32_t batchedCalls = 0;
        int32_t batchedTriangles = 0;
        int32_t batchedVertices = 0;
    };

    GfxDeviceStats() = default;
    virtual ~GfxDeviceStats() = default;
    GfxDeviceStats(const GfxDeviceStats&) = default;
    GfxDeviceStats& operator=(const GfxDeviceStats&) = default;

    // Negative byte sizes and samples keep the stored values.
    virtual void SetScreenParams(int width, int height, int backBufferBPP, int frontBufferBPP, int depthBPP,
                                 int samples);
    // Called before the statistics are copied for reading.
    virtual void Refresh() {}

    void AddDrawCall(int primitives, int vertices)
    {
        m_Draw.calls += 1;
        m_Draw.triangles += primitives;
        m_Draw.primitives += primitives;
        m_Draw.vertices += vertices;
    }
    void AddBatch(int drawCalls, int triangles, int vertices)
    {
        m_Batch.batches += 1;
        m_Batch.batchedCalls += drawCalls;
        m_Batch.batchedTriangles += triangles;
        m_Batch.batchedVertices += vertices;
    }
    void AddDrawTicks(int64_t ticks) { m_DrawTicks += ticks; }
    void AddBatchTicks(int64_t ticks) { m_BatchTicks += ticks; }
    void AddShadowCasters(int count) { m_ShadowCasters += count; }
    // The time of the cameras' target clears, in nanoseconds.
    void AddCameraStepTicks(int64_t ticks) { m_CameraStepTicks += ticks; }
    // A copy of the current render target into a texture.
    void AddScreenGrab() { m_ScreenGrabs += 1; }
    // A mesh skinned on the GPU.
    void AddSkinnedMesh(int vertices)
    {
        m_SkinnedMeshes += 1;
        m_SkinnedVertices += vertices;
    }

    // Zeroes every counter and sum; the screen parameters and the timing stay.
    void ResetCounters();
    // Copies the counters and timing sums of another object.
    void CopyCountersAndTiming(const GfxDeviceStats& source);

    void BeginMeasure(double now)
    {
        m_MeasureStart = now;
        m_Measuring = true;
    }
    // Adds the time since the start to the client frame time (or to the render time).
    void EndMeasure(double now, bool renderThread);

    const DrawStats& GetDrawStats() const { return m_Draw; }
    const BatchStats& GetBatchStats() const { return m_Batch; }
    int64_t GetDrawTicks() const { return m_DrawTicks; }
    int64_t GetBatchTicks() const { return m_BatchTicks; }
    int GetShadowCasters() const { return m_ShadowCasters; }
    int64_t GetCameraStepTicks() const { return m_CameraStepTicks; }
    int GetScreenGrabs() const { return m_ScreenGrabs; }
    int64_t GetSkinnedMeshes() const { return m_SkinnedMeshes; }
    int64_t GetSkinnedVertices() const { return m_SkinnedVertices; }
    int GetScreenWidth() const { return m_ScreenWidth; }
    int GetScreenHeight() const { return m_ScreenHeight; }
    int GetScreenBytes() const { return m_ScreenBytes; }
    int64_t GetRenderTextureBytes() const { return m_RenderTextureBytes; }
    void SetRenderTextureBytes(int64_t bytes) { m_RenderTextureBytes = bytes; }
    float GetClientFrameTime() const { return m_ClientFrameTime; }
    float GetRenderFrameTime() const { return m_RenderFrameTime; }
    void SubtractRenderTime(float seconds) { m_RenderFrameTime -= seconds; }
    bool IsMeasuring() const { return m_Measuring; }

private:
    int64_t m_StateA = 0;
    int64_t m_StateB = 0;
    int32_t m_ScreenGrabs = 0;
    DrawStats m_Draw;
    BatchStats m_Batch;
    int64_t m_DrawTicks = 0;
    int64_t m_BatchTicks = 0;
    int64_t m_SkinnedMeshes = 0;
    int32_t m_ShadowCasters = 0;
    int64_t m_SkinnedVertices = 0;
    int64_t m_CameraStepTicks = 0;
    int32_t m_ScreenWidth = 64;
    int32_t m_ScreenHeight = 64;
    int32_t m_FrontBufferBPP = 4;
    int32_t m_BackBufferBPP = 4;
    int32_t m_DepthBPP = 4;
    int32_t m_Samples = 0;
    int32_t m_ScreenBytes = 49152;
    int64_t m_RenderTextureBytes = 0;
    double m_MeasureStart = 0.0;
    float m_ClientFrameTime = 0.0f;
    float m_RenderFrameTime = 0.0f;
    bool m_Measuring = false;
};
