// Draw calls through the OpenGL ES 3.0 device against the same raw GL calls on the same
// context, plain and with every state set redundantly before each draw (the counters give
// the GL calls per draw; compare items per second of each pair for the ratio), and pooled
// buffer objects against creating and deleting one buffer per use.
#include <benchmark/benchmark.h>

#include <string>

#include "Runtime/GfxDevice/GLES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "platform/gles/GlesPlatform.h"

namespace
{
// Draws one quad through the device and through raw GL calls on the same context, and compares two
// ways of supplying a buffer. Device creates the context, device and quad on first use, and later
// calls share them. Prepare opens a frame and makes a warm-up draw; RawDraws then reads back the
// bindings that draw left and reuses them. The draw benchmarks close the frame with EndFrame and
// report GL calls per draw next to the time.
GfxDeviceGLES30* g_Device = nullptr;
// Set by Device after g_Device, so use it only once Device has returned a non-null pointer.
VBO* g_Quad = nullptr;
const float kQuad[4][3] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
// Two triangles that share the diagonal from corner 0 to corner 2.
const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};

// Returns the existing device or builds it. On failure it returns null and g_Device stays null, so
// the next caller tries again; callers turn the null into a skipped benchmark.
GfxDeviceGLES30* Device()
{
    if (g_Device)
        return g_Device;
    std::string error;
    gles::Context* context = nullptr;
    // The order matters: each step runs only if the one before it succeeded, so MakeCurrent never
    // gets a null context. The device is created only after a context is current.
    if (!gles::OpenDisplay(error) || !(context = gles::CreateContext(3, 0, 0, error)) || !gles::MakeCurrent(context))
        return nullptr;
    RegisterGfxDeviceGLES30();
    g_Device = static_cast<GfxDeviceGLES30*>(CreateRealGfxDevice(kGfxRendererOpenGLES30, false));
    SetGfxDevice(g_Device);
    SetRenderThreadGfxDevice(g_Device);
    // The same 64 by 64 size as the viewport that Prepare sets.
    offscreen_gles3::InstallBackBuffer(64, 64, 1);
    g_Quad = g_Device->CreateVBO();
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    // The stride is three floats of 4 bytes, 12 in all, the same stride the raw loop gives to
    // glVertexAttribPointer.
    data.streams[0] = {kShaderChannelMaskVertex, 0, 12};
    data.vertexCount = 4;
    // The cast is needed because the field points to non-const bytes. kQuad itself is const, so
    // nothing may write through this pointer.
    data.buffer = reinterpret_cast<uint8_t*>(const_cast<float*>(&kQuad[0][0]));
    g_Quad->UpdateVertexData(data);
    IndexBufferData indices;
    indices.indices = kIndices;
    indices.count = 6;
    g_Quad->UpdateIndexData(indices);
    return g_Device;
}

ShaderChannelBindings Bindings()
{
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, ShaderChannelBindings::DefaultTarget(kShaderChannelVertex));
    return bindings;
}

struct States
{
    DeviceBlendState* blend;
    DeviceDepthState* depth;
    DeviceRasterState* raster;
    DeviceStencilState* stencil;
};

// Describes alpha blending, a less-or-equal depth test and no culling, the settings that RawDraws
// makes by hand when stateEachTime is set. Fields not assigned here, and the whole stencil state,
// keep their defaults.
States MakeStates(GfxDeviceGLES30* device)
{
    GfxBlendState blend;
    blend.srcBlend = kBlendSrcAlpha;
    blend.dstBlend = kBlendOneMinusSrcAlpha;
    GfxDepthState depth;
    depth.depthFunc = kFuncLEqual;
    GfxRasterState raster;
    raster.cullMode = kCullOff;
    GfxStencilState stencil;
    return {device->CreateBlendState(blend), device->CreateDepthState(depth), device->CreateRasterState(raster),
            device->CreateStencilState(stencil)};
}

// Leaves a frame open: the caller has to end it with EndFrame, as both draw functions do after
// their loops.
void Prepare(GfxDeviceGLES30* device)
{
    device->BeginFrame();
    device->SetViewport(0, 0, 64, 64);
    const float black[4] = {0, 0, 0, 1};
    device->Clear(7, black, 1.0f, 0);
    Matrix4x4f identity;
    device->SetProjectionMatrix(identity);
    device->SetViewMatrix(identity);
    const States s = MakeStates(device);
    device->SetBlendState(s.blend, 0.0f);
    device->SetDepthState(s.depth);
    device->SetRasterState(s.raster);
    device->SetStencilState(s.stencil, 0);
    // One draw makes the program and binds everything the loop reuses.
    g_Quad->DrawVBO(Bindings(), 0, 6, kPrimitiveTriangles, 0, 4);
    // Waits for the clear and the warm-up draw, so their work doesn't run on into the timed loop.
    glFinish();
}

// With redundantState, the states that Prepare has already set are set again before each draw. The
// call counter then shows how many GL calls this adds.
void DeviceDraws(benchmark::State& state, bool redundantState)
{
    GfxDeviceGLES30* device = Device();
    if (!device)
    {
        state.SkipWithError("no EGL display with an OpenGL ES 3 context");
        return;
    }
    Prepare(device);
    const States s = MakeStates(device);
    const ShaderChannelBindings bindings = Bindings();
    // Read after Prepare, so the set-up and the warm-up draw don't count.
    const uint64_t start = gles_api::CallCount();
    for (auto _ : state)
    {
        if (redundantState)
        {
            device->SetBlendState(s.blend, 0.0f);
            device->SetDepthState(s.depth);
            device->SetRasterState(s.raster);
            device->SetStencilState(s.stencil, 0);
        }
        g_Quad->DrawVBO(bindings, 0, 6, kPrimitiveTriangles, 0, 4);
    }
    // The wait for queued draws comes after the timed loop, here and in RawDraws, so the times
    // mostly cover issuing the calls.
    glFinish();
    state.SetItemsProcessed(state.iterations());
    // Averaged over the run: 500 calls in 100 iterations would give 5.
    state.counters["gl_calls_per_draw"] =
        static_cast<double>(gles_api::CallCount() - start) / static_cast<double>(state.iterations());
    device->EndFrame();
}

void RawDraws(benchmark::State& state, bool stateEachTime)
{
    GfxDeviceGLES30* device = Device();
    if (!device)
    {
        state.SkipWithError("no EGL display with an OpenGL ES 3 context");
        return;
    }
    Prepare(device);
    // The device's program, uniform buffer and vertex buffer stay bound: the raw loop
    // issues the same draw with the matrix sent through the uniform buffer.
    GLint vertexBuffer = 0, uniformBuffer = 0, program = 0;
    // These must be queried after Prepare, whose warm-up draw made the bindings; the loop then
    // binds the same objects again for each draw.
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &vertexBuffer);
    glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &uniformBuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    const Matrix4x4f identity;
    int calls = 0;
    for (auto _ : state)
    {
        // Restarted in each iteration, so the counter reported at the end is for one draw: 5 calls
        // plain, or 7 + 5 = 12 with the state calls. A call added to the loop must be added to
        // these sums by hand.
        calls = 0;
        if (stateEachTime)
        {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_TRUE);
            glDisable(GL_CULL_FACE);
            glDisable(GL_STENCIL_TEST);
            calls += 7;
        }
        glUseProgram(static_cast<GLuint>(program));
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, static_cast<GLuint>(uniformBuffer));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(vertexBuffer));
        // With a buffer bound to GL_ARRAY_BUFFER the null pointer is an offset of 0 into it, so
        // the bind has to come first.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kIndices);
        calls += 5;
    }
    glFinish();
    state.SetItemsProcessed(state.iterations());
    state.counters["gl_calls_per_draw"] = calls;
    device->EndFrame();
}

// Cases with the same flag form a pair, device against raw GL; only within a pair is the work
// comparable.
void BM_DeviceDraw(benchmark::State& state) { DeviceDraws(state, false); }
void BM_RawGLDraw(benchmark::State& state) { RawDraws(state, false); }
void BM_DeviceDrawRedundantState(benchmark::State& state) { DeviceDraws(state, true); }
void BM_RawGLDrawStateEachTime(benchmark::State& state) { RawDraws(state, true); }

// 4 KiB of dynamic vertex data per use: from the pool (recycled after two frames) ...
void BM_PooledBuffer(benchmark::State& state)
{
    // Called for its side effect too: it makes the GL context current, which the buffer calls
    // need.
    if (!Device())
    {
        state.SkipWithError("no EGL display with an OpenGL ES 3 context");
        return;
    }
    static uint8_t data[4096] = {};
    DataBufferPoolGLES30& pool = DataBufferPoolGLES30::Get();
    for (auto _ : state)
    {
        DataBufferGLES30* buffer = pool.Acquire(sizeof(data), kDataBufferDynamicVertex);
        buffer->UploadRange(0, sizeof(data), data);
        buffer->MarkUsed();
        pool.Release(buffer);
        // Each iteration counts as one frame, so buffers released a few iterations earlier become
        // available again and the pool need not create a new one every time.
        pool.EndFrame();
    }
    glFinish();
    state.SetItemsProcessed(state.iterations());
}

// ... against a buffer object created, filled and deleted for every use.
void BM_BufferPerUse(benchmark::State& state)
{
    if (!Device())
    {
        state.SkipWithError("no EGL display with an OpenGL ES 3 context");
        return;
    }
    static uint8_t data[4096] = {};
    for (auto _ : state)
    {
        // The whole life of the buffer is timed: naming it, allocating and filling 4096 bytes, and
        // deleting it.
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(data), data, GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &buffer);
    }
    glFinish();
    state.SetItemsProcessed(state.iterations());
}
}

BENCHMARK(BM_DeviceDraw);
BENCHMARK(BM_RawGLDraw);
BENCHMARK(BM_DeviceDrawRedundantState);
BENCHMARK(BM_RawGLDrawStateEachTime);
BENCHMARK(BM_PooledBuffer);
BENCHMARK(BM_BufferPerUse);
