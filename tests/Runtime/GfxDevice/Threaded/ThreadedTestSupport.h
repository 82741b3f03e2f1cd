#pragma once
// Support of the threaded device tests: movra-gfxcheck's check scene drawn on any device (the
// real one or a client before it), a recording device that stands behind a worker, and log
// capture.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"

namespace threaded_test
{
const int kSceneSize = 128;

// Starts the off-screen shell with an OpenGL ES 2.0 context; fails the test with one line
// when Mesa's EGL display cannot be opened.
bool StartShell(int size = kSceneSize);
void StopShell();

// The real OpenGL ES 2.0 device alone, made current and over the shell's back buffer.
GfxDevice* CreateDirectGLES2();
// A client before an OpenGL ES 2.0 device; flags as CreateGfxDeviceClient takes them. The
// shell's back buffer is installed while the client holds the context.
GfxDeviceClient* CreateClientGLES2(uint32_t flags, uint32_t streamSize = 0);
// Destroys a device made by the two above and clears the current devices.
void DestroyDevice(GfxDevice* device);

// Draws movra-gfxcheck's check scene (render texture, immediate shapes, lit textured mesh
// from a buffer, a dynamic batch of quads) kSceneSize square and reads it back bottom-up,
// RGBA; then waits until the device has finished.
std::vector<uint8_t> DrawShapesScene(GfxDevice& device);

// A recording device behind the worker; the counters are touched by the worker thread and
// read by the test after a blocking call.
class FakeDevice : public RecordingGfxDevice
{
public:
    explicit FakeDevice(int renderer = kGfxRendererOpenGLES30) : RecordingGfxDevice(renderer) {}
    // Every format is usable; the back buffer has backBufferFormat. Asking from the main
    // thread while the worker runs is what the client may do.
    int DefaultRenderTextureFormatFor(int colorFormat) const override
    {
        return colorFormat >= 0 ? colorFormat : backBufferFormat;
    }
    void AcquireContext() override { ++acquires; }
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override
    {
        Record("CreateBlendState");
        return RecordingGfxDevice::CreateBlendState(state);
    }
    void ReleaseContext() override { ++releases; }
    void SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int, int) override
    {
        Record("SetRenderTargets %d", count);
        lastColor = count > 0 ? colors[0] : RenderSurfaceHandle();
        lastDepth = depth;
    }
    void UploadTexture2D(TextureID texture, int, const uint8_t* data, int dataSize, int, int, int, int, uint32_t, int,
                         int, int) override
    {
        Record("UploadTexture2D %llu %d", static_cast<unsigned long long>(texture), dataSize);
        uploaded.assign(data, data + (data ? dataSize : 0));
    }
    void SetTextureName(TextureID, const char* name) override { Record("SetTextureName %s", name); }
    // 0 takes every combiner word.
    bool IsCombinerSupported(uint32_t word) const override { return refusedCombinerWord == 0 || word != refusedCombinerWord; }
    // Combiners are a token; applying them records each unit's texture, tex-gen mode and colour.
    TextureCombinersHandle CreateTextureCombiners(int count, const Prismel::TexEnv* const*, const Prismel::PropertySheet*,
                                                  bool, bool, const uint32_t* = nullptr,
                                                  const Prismel::TextureStage* = nullptr) override
    {
        combinerCount = count;
        TextureCombinersHandle handle;
        handle.object = &combinerCount;
        return handle;
    }
    void SetTextureCombinersThreadable(TextureCombinersHandle combiners, const TextureUnitBinding* bindings,
                                       const float (*colors)[4]) override
    {
        std::string line = "SetTextureCombinersThreadable";
        for (int i = 0; combiners.object && i < combinerCount; ++i)
            line += FormatString(" %d:%llu/%d %.2f %.2f %.2f %.2f", i,
                                 static_cast<unsigned long long>(bindings[i].textureID), bindings[i].GetTexGen(),
                                 static_cast<double>(colors[i][0]), static_cast<double>(colors[i][1]),
                                 static_cast<double>(colors[i][2]), static_cast<double>(colors[i][3]));
        Record("%s", line.c_str());
    }
    void SkinOnGPU(GPUSkinningInfo*, bool last) override { Record("SkinOnGPU %d", last ? 1 : 0); }
    void DeleteGPUSkinningInfo(GPUSkinningInfo* info) override { Record("DeleteGPUSkinningInfo %p", info); }
    void AddBatchingStats(int triangles, int vertices, int drawCalls) override
    {
        Record("AddBatchingStats %d %d %d", triangles, vertices, drawCalls);
    }
    void UpdateSkinSourceData(GPUSkinningInfo*, const void*, const void*, bool) override
    {
        Record("UpdateSkinSourceData");
    }
    // While colours are held, SetColor returns only when they are let go: the worker stops
    // reading and the ring fills up.
    void SetColor(const float* c) override
    {
        Record("SetColor %.2f %.2f %.2f %.2f", c[0], c[1], c[2], c[3]);
        std::unique_lock<std::mutex> lock(holdMutex);
        holdChanged.wait(lock, [this] { return !holdColors; });
    }
    void HoldColors(bool hold)
    {
        {
            std::lock_guard<std::mutex> lock(holdMutex);
            holdColors = hold;
        }
        holdChanged.notify_all();
    }
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override
    {
        Record("GetComputeBufferData %u %p %zu", buffer, destination, size);
    }
    // Real constant buffers are 100 + the size; every argument is recorded.
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeBufferID* buffers) override
    {
        std::string line = "CreateComputeConstantBuffers " + std::to_string(count);
        for (int i = 0; i < count; ++i)
        {
            buffers[i] = 100 + sizes[i];
            line += " " + std::to_string(sizes[i]);
        }
        Record("%s", line.c_str());
    }
    void DestroyComputeConstantBuffers(int count, ComputeBufferID* buffers) override
    {
        std::string line = "DestroyComputeConstantBuffers " + std::to_string(count);
        for (int i = 0; i < count; ++i)
            line += " " + std::to_string(buffers[i]);
        Record("%s", line.c_str());
    }
    void UpdateComputeConstantBuffers(int count, const ComputeBufferID* buffers, uint32_t mask, size_t size,
                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int* bindings) override
    {
        std::string line = "UpdateComputeConstantBuffers " + std::to_string(count) + " " + std::to_string(mask) +
                           " " + std::to_string(size) + " " + std::string(reinterpret_cast<const char*>(data), size);
        for (int i = 0; i < count; ++i)
            line += " " + std::to_string(buffers[i]) + ":" + std::to_string(sizes[i]) + ":" +
                    std::to_string(offsets[i]) + ":" + std::to_string(bindings[i]);
        Record("%s", line.c_str());
    }
    void UpdateComputeResources(int textureCount, const TextureID* textures, const int* textureUnits, int samplerCount,
                                const int* samplers, int bufferCount, const ComputeBufferID* buffers,
                                const int* bufferUnits, int rwCount, const ComputeBufferID* rwBuffers,
                                const ComputeBufferID* rwCounters, const int* rwUnits) override
    {
        std::string line = "UpdateComputeResources";
        for (int i = 0; i < textureCount; ++i)
            line += " t" + std::to_string(static_cast<unsigned long long>(textures[i])) + ":" +
                    std::to_string(textureUnits[i]);
        for (int i = 0; i < samplerCount; ++i)
            line += " s" + std::to_string(samplers[i]);
        for (int i = 0; i < bufferCount; ++i)
            line += " b" + std::to_string(buffers[i]) + ":" + std::to_string(bufferUnits[i]);
        for (int i = 0; i < rwCount; ++i)
            line += " rw" + std::to_string(rwBuffers[i]) + "/" + std::to_string(rwCounters[i]) + ":" +
                    std::to_string(rwUnits[i]);
        Record("%s", line.c_str());
    }
    void ReservedTextureUpdate(TextureID, int b, int c, int d, const void* data, int size, int last) override
    {
        Record("ReservedTextureUpdate %d %d %d %s %d %d", b, c, d, data ? "data" : "null", size, last);
    }

    std::atomic<int> acquires{0};
    std::atomic<int> releases{0};
    RenderSurfaceHandle lastColor, lastDepth;
    std::vector<uint8_t> uploaded;
    uint32_t refusedCombinerWord = 0;
    int combinerCount = 0;
    std::mutex holdMutex;
    std::condition_variable holdChanged;
    bool holdColors = false;
    int backBufferFormat = 0;
};

// A skinning info that only keeps its settings.
class FakeSkinningInfo : public GPUSkinningInfo
{
public:
    int GetVertexCount() const override { return vertexCount; }
    uint32_t GetChannelMask() const override { return 0; }
    int GetStride() const override { return 0; }
    VBO* GetDestVBO() const override { return dest; }
    int GetBonesPerVertex() const override { return 4; }
    void SetVertexCount(int count) override { vertexCount = count; }
    void SetChannelMask(uint32_t) override {}
    void SetStride(int) override {}
    void SetDestVBO(VBO* vbo) override { dest = vbo; }
    void SetBonesPerVertex(int) override {}
    void UpdateSourceData(const void*, const void*, bool) override {}
    void UpdateSourceBones(int, const Matrix4x4f*) override {}
    void SkinToDestVBO(bool) override {}
    int vertexCount = 0;
    VBO* dest = nullptr;
};

// Registers FakeDevice as the factory of renderer kind 11 and answers the last one made.
void UseFakeDevice();
FakeDevice* LastFakeDevice();
// A client before a FakeDevice of a renderer kind (OpenGL ES 3.0 unless given). A fake
// OpenGL ES 2.0 device stands in its kind's factory until the next StartShell.
GfxDeviceClient* CreateFakeClient(uint32_t flags, uint32_t streamSize = 0, int renderer = kGfxRendererOpenGLES30);

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    int Count(const std::string& text) const;
    std::vector<std::string> Lines() const;

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Lines;
    std::vector<std::string> m_Console;
    static void Handler(const char* message, const char*, int);
    static int Console(int, const char* format, va_list args);
};
}
