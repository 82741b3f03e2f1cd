// The threaded device client against the device called directly: main-thread time of one
// frame of a scene (the worker draws meanwhile), records through the stream against a plain
// memcpy of the same bytes, and the round trip of a blocking call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Classes/OffscreenShellGLES2.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"

namespace
{
// Compares driving a graphics device directly with driving it through a client that passes calls
// to a worker thread. MakeScene, DrawFrame and TearDownScene take only the device interface, so
// both scene benchmarks issue exactly the same calls and differ just in setup and shutdown order.
// The later benchmarks put a device with an empty matrix call behind the client, which leaves the
// cost of writing records, submitting them and waiting for the worker.
const int kSize = 128;

struct Vertex
{
    // Two packed groups of three floats, 24 bytes in all. MakeScene states the normal's offset as
    // a literal 12, so a change to this layout must be made there too.
    float position[3];
    float normal[3];
};

// Resources of the frame, made once on whichever device draws.
struct Scene
{
    VBO* vbo = nullptr;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    DeviceDepthState* depth = nullptr;
    TextureCombinersHandle combiners;
    // The upload structures point into these arrays instead of owning data, and keeping them in
    // the scene keeps those pointers valid as long as the scene lives.
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
};

void MakeScene(GfxDevice& device, Scene& scene)
{
    const int rings = 12, segments = 16;
    // Both loops include their end value, giving 13 rows of 17 vertices, 221 in all. The last
    // vertex of a row lies where the first does, which closes the sphere without wrapping indices.
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s)
        {
            // phi runs from pole to pole and theta once around. The unit vector serves as the
            // normal, and scaled by 0.3 as the position.
            const float phi = 3.14159265f * r / rings, theta = 6.2831853f * s / segments;
            const float n[3] = {std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            scene.vertices.push_back({{n[0] * 0.3f, n[1] * 0.3f, n[2] * 0.3f}, {n[0], n[1], n[2]}});
        }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            // A row is segments + 1 = 17 vertices long, so b lies directly below a. For r = 1, s =
            // 2, a is 19 and b is 36, giving triangles 19, 36, 20 and 20, 36, 37. The whole mesh
            // has 12 * 16 * 6 = 1152 indices.
            const uint16_t a = static_cast<uint16_t>(r * (segments + 1) + s), b = static_cast<uint16_t>(a + segments + 1);
            const uint16_t quad[6] = {a, b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1), b,
                                      static_cast<uint16_t>(b + 1)};
            scene.indices.insert(scene.indices.end(), quad, quad + 6);
        }
    scene.vbo = device.CreateVBO();
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    data.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
    data.streams[0] = {kShaderChannelMaskVertex | kShaderChannelMaskNormal, 0, sizeof(Vertex)};
    data.vertexCount = static_cast<int>(scene.vertices.size());
    data.buffer = reinterpret_cast<uint8_t*>(scene.vertices.data());
    scene.vbo->UpdateVertexData(data);
    IndexBufferData indices;
    indices.indices = scene.indices.data();
    indices.count = static_cast<int>(scene.indices.size());
    scene.vbo->UpdateIndexData(indices);
    scene.indexCount = static_cast<uint32_t>(scene.indices.size());
    scene.vertexCount = static_cast<uint32_t>(scene.vertices.size());
    GfxDepthState depth;
    depth.depthFunc = kFuncLEqual;
    scene.depth = device.CreateDepthState(depth);
    // The combiner count passed is zero; this array only supplies a pointer for the argument.
    const Prismel::TexEnv* none[1] = {nullptr};
    scene.combiners = device.CreateTextureCombiners(0, none, nullptr, false, false);
}

// One frame: 64 lit spheres from the buffer and a few immediate shapes.
void DrawFrame(GfxDevice& device, Scene& scene)
{
    device.BeginFrame();
    RenderSurfaceHandle back = device.GetBackBufferColorSurface();
    device.SetRenderTargets(1, &back, device.GetBackBufferDepthSurface(), 0, 0);
    device.SetViewport(0, 0, kSize, kSize);
    const float clear[4] = {0.1f, 0.1f, 0.2f, 1.0f};
    device.Clear(7, clear, 1.0f, 0);
    device.SetDepthState(scene.depth);
    device.SetTextureCombiners(scene.combiners, nullptr);
    Matrix4x4f projection;
    projection.SetPerspective(45.0f, 1.0f, 0.5f, 50.0f);
    device.SetProjectionMatrix(projection);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -8));
    device.SetViewMatrix(view);
    device.SetFixedFunctionLighting(true, false, 0);
    VertexLightData light;
    light.type = kLightTypeDirectional;
    light.position[2] = -1.0f;
    light.color = ColorRGBAf(1, 1, 1, 1);
    device.SetLight(0, light);
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, ShaderChannelBindings::DefaultTarget(kShaderChannelVertex));
    bindings.Bind(kShaderChannelNormal, ShaderChannelBindings::DefaultTarget(kShaderChannelNormal));
    const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    for (int i = 0; i < 64; ++i)
    {
        const float colour[4] = {0.2f + 0.01f * i, 0.5f, 0.8f - 0.01f * i, 1.0f};
        // The material and world matrix change before every draw, so each of the 64 draws carries
        // fresh state and cannot simply repeat the last.
        device.SetMaterial(colour, colour, black, black, 0.2f);
        Matrix4x4f world;
        // Places the spheres on an 8 by 8 grid one unit apart, using integer division for the row.
        // Sphere 10 has column 2 and row 1, so it sits at (-1.5, -2.5).
        world.SetTranslate(Vector3f(-3.5f + (i % 8), -3.5f + (i / 8), 0));
        device.SetWorldMatrix(world);
        scene.vbo->DrawVBO(bindings, 0, scene.indexCount, kPrimitiveTriangles, 0, scene.vertexCount);
    }
    // Lighting goes off and the world matrix returns to identity, since the shapes would otherwise
    // inherit the last sphere's offset and lit state.
    device.SetFixedFunctionLighting(false, false, 0);
    device.SetWorldMatrix(Matrix4x4f());
    device.SetColor(white);
    // Alternates between shape kinds 0 and 1, stepping x from -3 to 4.
    for (int i = 0; i < 8; ++i)
        device.ImmediateShape(i % 2, -3.0f + i, 3.5f, 0, 0.3f);
    device.EndFrame();
    device.PresentFrame();
}

// Used with either device. FinishRendering comes last so that the deletions queued before it are
// also carried out before the caller destroys the device.
void TearDownScene(GfxDevice& device, Scene& scene)
{
    device.DeleteVBO(scene.vbo);
    device.DeleteTextureCombiners(scene.combiners);
    device.FinishRendering();
}

void BM_SceneFrameDirectDevice(benchmark::State& state)
{
    std::string error;
    if (!offscreen_shell::Start(kSize, kSize, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    RegisterGfxDeviceGLES20();
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererOpenGLES20, false);
    // In the direct case one object plays both roles: the device the caller uses and the device of
    // the render thread.
    SetGfxDevice(device);
    SetRenderThreadGfxDevice(device);
    offscreen_shell::InstallBackBuffer();
    Scene scene;
    MakeScene(*device, scene);
    for (auto _ : state)
        DrawFrame(*device, scene);
    TearDownScene(*device, scene);
    // Both global pointers are cleared before the object they point to is deleted.
    SetGfxDevice(nullptr);
    SetRenderThreadGfxDevice(nullptr);
    delete device;
    offscreen_shell::Stop();
}
BENCHMARK(BM_SceneFrameDirectDevice)->Unit(benchmark::kMicrosecond);

void BM_SceneFrameThreadedClient(benchmark::State& state)
{
    std::string error;
    if (!offscreen_shell::Start(kSize, kSize, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    RegisterGfxDeviceGLES20();
    GfxDevice* device = CreateGfxDeviceClient(kGfxRendererOpenGLES20, kGfxClientThreaded);
    SetGfxDevice(device);
    // The back buffer is installed from this thread, so the context is taken over for that step
    // and handed back before any scene call, because the worker draws with it.
    device->AcquireContext();
    offscreen_shell::InstallBackBuffer();
    device->ReleaseContext();
    Scene scene;
    MakeScene(*device, scene);
    // No explicit wait for the worker stands in this loop, so the figure is the caller's share of
    // the frame plus any blocking inside the device calls. The wait comes in TearDownScene.
    for (auto _ : state)
        DrawFrame(*device, scene);
    TearDownScene(*device, scene);
    SetGfxDevice(nullptr);
    // The order differs from the direct case: the client is deleted first, so the render thread's
    // device is still registered while the client shuts down.
    delete device;
    SetRenderThreadGfxDevice(nullptr);
    offscreen_shell::Stop();
}
BENCHMARK(BM_SceneFrameThreadedClient)->Unit(benchmark::kMicrosecond);

// A device that does nothing, so the stream and the worker are measured alone.
class IdleDevice : public RecordingGfxDevice
{
public:
    IdleDevice() : RecordingGfxDevice(kGfxRendererOpenGLES30) {}
    // The one call the stream benchmark sends in bulk. The empty override replaces the base
    // class's handling, so the worker does next to nothing for each record.
    void SetWorldMatrix(const Matrix4x4f&) override {}
};

GfxDevice* MakeIdleDevice()
{
    return new IdleDevice;
}

GfxDeviceClient* IdleClient()
{
    // The factory has to be registered before the client is created, since the client is asked for
    // by renderer type alone.
    RegisterRealGfxDeviceFactory(kGfxRendererOpenGLES30, &MakeIdleDevice);
    // The cast gives access to Submit, and holds because the creation function is asked for a
    // threaded client.
    return static_cast<GfxDeviceClient*>(CreateGfxDeviceClient(kGfxRendererOpenGLES30, kGfxClientThreaded));
}

// One record: the id and a 64-byte matrix, submitted every 64 records.
void BM_StreamRecords(benchmark::State& state)
{
    GfxDeviceClient* client = IdleClient();
    Matrix4x4f matrix;
    int64_t records = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 64; ++i)
            client->SetWorldMatrix(matrix);
        client->Submit();
        records += 64;
    }
    // Drains what the worker still has queued, outside the timed loop, before the client is
    // deleted.
    client->FinishRendering();
    state.SetItemsProcessed(records);
    // 68 bytes is the 4-byte id plus the 64-byte matrix, so one iteration of 64 records counts as
    // 4352 bytes.
    state.SetBytesProcessed(records * 68);
    delete client;
    SetRenderThreadGfxDevice(nullptr);
}
BENCHMARK(BM_StreamRecords);

void BM_MemcpySameBytes(benchmark::State& state)
{
    std::vector<uint8_t> ring(8 * 1024 * 1024);
    Matrix4x4f matrix;
    size_t at = 0;
    int64_t records = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 64; ++i)
        {
            // Wraps before a record that would not fit whole, so no record is split. The 8 MiB
            // buffer takes 123361 records and leaves 60 bytes unused at its end.
            if (at + 68 > ring.size())
                at = 0;
            const int32_t id = kGfxCmd_SetWorldMatrix;
            std::memcpy(&ring[at], &id, 4);
            std::memcpy(&ring[at + 4], matrix.GetPtr(), 64);
            at += 68;
        }
        benchmark::DoNotOptimize(ring.data());
        records += 64;
    }
    state.SetItemsProcessed(records);
    state.SetBytesProcessed(records * 68);
}
BENCHMARK(BM_MemcpySameBytes);

void BM_BlockingCallRoundTrip(benchmark::State& state)
{
    GfxDeviceClient* client = IdleClient();
    // No records are sent in between, so each pass costs little more than the hand-over to the
    // worker and back.
    for (auto _ : state)
        client->FinishRendering();
    delete client;
    SetRenderThreadGfxDevice(nullptr);
}
BENCHMARK(BM_BlockingCallRoundTrip)->Unit(benchmark::kMicrosecond);
}
