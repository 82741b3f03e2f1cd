// Drawing meshes: the batch vertex transform of 1,024 vertices against memcpy of the same
// bytes and against a plain scalar loop; Mesh.vertices read and written through the
// internal calls against memcpy; and twenty cubes in one dynamic batch against twenty
// single draws, a whole frame each on Mesa's llvmpipe (OpenGL ES 3.0); 1,000 sprites in
// batches against 1,000 single sprite draws, the same way; the line strip builder for 165
// points against memcpy of the vertex bytes it writes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/BatchTransforms.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Fonts/LineStrip.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/RuntimeBuild.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tools/prismel/PrismelDevice.h"

namespace
{
constexpr uint32_t kVertices = 1024;

// Eight floats without padding, 32 bytes. This is also the layout of the output, position then
// normal then uv, so a memcpy of the array moves as many bytes as the transform writes.
struct PNUVertex
{
    float position[3];
    float normal[3];
    float uv[2];
};

// Built once and then only read, so the three vertex benchmarks work on identical data. Vertex 10,
// for example, has position (10, 3, 0.5) and uv (1, 0.25).
std::vector<PNUVertex>& Input()
{
    static std::vector<PNUVertex> vertices = [] {
        std::vector<PNUVertex> v(kVertices);
        for (uint32_t i = 0; i < kVertices; ++i)
            v[i] = PNUVertex{{float(i), float(i % 7), 0.5f}, {0, 1, 0}, {float(i % 3), 0.25f}};
        return v;
    }();
    return vertices;
}

// A turn of 45 degrees about y (0.382683 and 0.92388 are the sine and cosine of 22.5 degrees), a
// scale of 2 and an offset. The scale must stay uniform, because the scalar loop corrects normals
// with a single factor.
Matrix4x4f BenchMatrix()
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.0f, 0.382683f, 0.0f, 0.92388f), Vector3f(2, 2, 2));
    return m;
}

void BM_TransformVertices(benchmark::State& state)
{
    const std::vector<PNUVertex>& in = Input();
    // The slot index selects the channel: 0 for position, 1 for normal, 3 for uv. All three point
    // into the same interleaved array, so each has the full vertex size as its stride.
    StridedSource sources[kBatchSourceCount];
    sources[0] = {in[0].position, sizeof(PNUVertex)};
    sources[1] = {in[0].normal, sizeof(PNUVertex)};
    sources[3] = {in[0].uv, sizeof(PNUVertex)};
    // Allocated before the loop and overwritten by every iteration, so the heap is not part of the
    // time.
    std::vector<uint8_t> out(kVertices * sizeof(PNUVertex));
    const Matrix4x4f m = BenchMatrix();
    for (auto _ : state)
    {
        TransformVertices(sources, out.data(), m, kVertices, false);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_MemcpyVertices(benchmark::State& state)
{
    const std::vector<PNUVertex>& in = Input();
    std::vector<uint8_t> out(kVertices * sizeof(PNUVertex));
    for (auto _ : state)
    {
        memcpy(out.data(), in.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// The same work written out plainly, one vertex and one channel at a time.
void BM_ScalarTransformVertices(benchmark::State& state)
{
    const std::vector<PNUVertex>& in = Input();
    std::vector<PNUVertex> out(kVertices);
    const Matrix4x4f m = BenchMatrix();
    // The first column of the matrix, whose length is the scale along x. For BenchMatrix that is
    // 2, so inverse becomes 0.5.
    const float x = m.Get(0, 0), y = m.Get(1, 0), z = m.Get(2, 0);
    const float inverse = 1.0f / std::sqrt(x * x + y * y + z * z);
    for (auto _ : state)
    {
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            for (int r = 0; r < 3; ++r)
            {
                // The position starts from the translation column and the normal from zero, since
                // a direction must not be moved by the offset.
                out[v].position[r] = m.Get(r, 3);
                out[v].normal[r] = 0.0f;
                for (int c = 0; c < 3; ++c)
                {
                    out[v].position[r] += m.Get(r, c) * in[v].position[c];
                    // The factor takes the scale out again: the input normal (0, 1, 0) becomes 2 *
                    // 0.5 = 1 along y and keeps unit length.
                    out[v].normal[r] += m.Get(r, c) * inverse * in[v].normal[c];
                }
            }
            out[v].uv[0] = in[v].uv[0];
            out[v].uv[1] = in[v].uv[1];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// The object system, the managed run time with the mesh bodies, and a mesh of 1,024 vertices.
struct ScriptedMesh
{
    Mesh* mesh = nullptr;
    // The managed object that stands for mesh in the internal calls. It can be null, which the
    // benchmark checks before use.
    ScriptingObjectPtr managed = nullptr;
    // A native copy of the positions given to the mesh, so the memcpy baseline can run without
    // touching the mesh.
    std::vector<Vector3f> positions;
};

// Starts the class system and the scripting runtime once, on first use. GetCubeScene also calls
// this, only to have the classes registered before it produces objects.
ScriptedMesh& GetScriptedMesh()
{
    static ScriptedMesh fixture = [] {
        ScriptedMesh f;
        // The callback has to register every class that a later ProduceObject in this file asks
        // for, including the sprite and texture classes used by the drawing scenes.
        StartClassSystem([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterMeshClasses();
            RegisterTextureClasses();
        });
        // The internal calls are registered before the runtime starts, and the benchmark later
        // finds them by name.
        MovraEngine::RegisterMovraEngineScripting();
        RegisterRenderingBindings();
        const char* argv[] = {""};
        InitScriptingRuntime(".", ".", 1, argv);
        auto* manager = dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        // The names must be in place before OnAfterLoad is called on the manager.
        manager->GetAssemblyNames() = {"MovraEngine.dll"};
        manager->OnAfterLoad(0);
        f.mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        f.positions.resize(kVertices);
        for (uint32_t i = 0; i < kVertices; ++i)
            f.positions[i] = Vector3f(float(i), 1.0f, 2.0f);
        f.mesh->SetVertices(f.positions.data(), f.positions.size());
        // Taken last, once the runtime and the manager are up and the mesh has its vertices.
        f.managed = GetScriptingWrapper(f.mesh);
        return f;
    }();
    return fixture;
}

using GetVerticesBody = tressel::InternalCaller<ScriptingArrayPtr (*)(ScriptingObjectPtr)>;
using SetVerticesBody = tressel::InternalCaller<void (*)(ScriptingObjectPtr, ScriptingArrayPtr)>;

void BM_MeshVerticesGetSet(benchmark::State& state)
{
    ScriptedMesh& f = GetScriptedMesh();
    // Checks the names before resolving them, so that a missing body is reported as a skipped
    // benchmark. SkipWithError does not leave the function, hence the return.
    if (ScriptApi::LookupInternalCall("MovraEngine.Mesh::get_vertices") == nullptr ||
        ScriptApi::LookupInternalCall("MovraEngine.Mesh::set_vertices") == nullptr || f.managed == nullptr)
    {
        state.SkipWithError("the mesh bodies or the managed mesh are missing");
        return;
    }
    // Resolved outside the loop, so the lookup by name is not timed.
    const GetVerticesBody get = GetVerticesBody::Resolve("MovraEngine.Mesh::get_vertices");
    const SetVerticesBody set = SetVerticesBody::Resolve("MovraEngine.Mesh::set_vertices");
    for (auto _ : state)
    {
        // The array that get returns goes straight back through set, so the mesh holds the same
        // positions after each iteration and all iterations do equal work.
        ScriptingArrayPtr vertices = get(f.managed);
        set(f.managed, vertices);
        benchmark::DoNotOptimize(vertices);
    }
}

// The bytes of the same positions copied out and back in.
void BM_MemcpyMeshVertices(benchmark::State& state)
{
    ScriptedMesh& f = GetScriptedMesh();
    std::vector<Vector3f> copy(kVertices);
    for (auto _ : state)
    {
        // Two copies, one for the get and one for the set. The bytes come back unchanged, so the
        // shared positions are still valid for other benchmarks.
        memcpy(copy.data(), f.positions.data(), copy.size() * sizeof(Vector3f));
        memcpy(f.positions.data(), copy.data(), copy.size() * sizeof(Vector3f));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

// Twenty cubes on Mesa: a frame is clear, pass, the draws and a one-pixel read-back that
// waits for the GPU.
struct CubeScene
{
    // Stays false when any step of the setup returns early. The drawing functions must test it
    // before they touch the shader or the entries.
    bool ready = false;
    std::unique_ptr<Prismel::Shader> shader;
    Prismel::PropertySheet sheet;
    // The entries hold plain pointers to renderers, which have to live as long as this static
    // scene.
    std::vector<BatchInstanceData> entries;
};

CubeScene& GetCubeScene()
{
    static CubeScene scene = [] {
        CubeScene s;
        // Called for its side effect; the returned mesh is not used here.
        GetScriptedMesh();
        std::string error;
        // The order matters: the back buffer is installed only if the device has started, because
        // the second test is skipped when the first fails.
        if (!prismel_device::Start(3, error) || !offscreen_gles3::InstallBackBuffer(256, 256, 1))
            return s;
        // The cast is unchecked and relies on Start(3) having made the OpenGL ES 3 device the
        // current one.
        static_cast<GfxDeviceGLES30&>(GetGfxDevice()).BindDefaultFramebuffer();
        // Run from the source folder, as scripts/bench.sh does.
        std::ifstream in("data/demo/shaders/Unlit-Color.shader", std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration. If the file cannot be opened, text is empty and the parser's
        // result decides what follows.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ShaderErrors errors;
        s.shader.reset(Prismel::ParseShader(text.data(), text.size(), Prismel::kPlatformGLES3, errors, nullptr, nullptr));
        if (!s.shader)
            return s;
        s.sheet.SetVector(FastPropertyName("_Color").index, 0.3f, 0.8f, 0.4f, 1.0f);
        Mesh* cube = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        BuildPrimitiveMesh(3, *cube);
        cube->OnAfterLoad(4);
        for (int i = 0; i < 20; ++i)
        {
            auto* renderer = dynamic_cast<MeshRenderer*>(ProduceObject(MeshRenderer::kClassId, 0, 40, kCreateObjectDefault));
            // All twenty renderers refer to one mesh by its instance ID, so the entries differ
            // only in renderer and matrix.
            renderer->SetSharedMesh(cube->GetInstanceID());
            Matrix4x4f world;
            // Ten columns and two rows: i = 13 gives column 3 and row 1, which is x = -0.9 + 0.6 =
            // -0.3 and y = 0.
            world.SetTranslate(Vector3f(-0.9f + float(i % 10) * 0.2f, -0.5f + float(i / 10) * 0.5f, 0));
            world.Scale(Vector3f(0.08f, 0.08f, 0.08f));
            s.entries.push_back(BatchInstanceData{world, renderer, 0, 1});
        }
        // Reached only when everything above has succeeded.
        s.ready = true;
        return s;
    }();
    return scene;
}

// Both modes share the clear, the pass and the read-back, so the difference between their times is
// the cost of the draws.
void DrawCubeFrames(benchmark::State& state, bool batched)
{
    CubeScene& scene = GetCubeScene();
    if (!scene.ready)
    {
        state.SkipWithError("no OpenGL ES 3 device on Mesa");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // The first pass of the sub-shader chosen for this device. Valid only after the ready test,
    // since the shader pointer may be null before it.
    Prismel::Pass& pass = *scene.shader->subShaders[scene.shader->activeSubShader]->passes[0];
    const float black[4] = {0, 0, 0, 1};
    uint8_t pixel[4];
    for (auto _ : state)
    {
        device.SetViewport(0, 0, 256, 256);
        device.Clear(7, black, 1.0f, 0);
        // Applied once per frame in both modes and before any draw, because the draws need the
        // channel bindings it returns.
        const ShaderChannelBindings* bindings = Prismel::Pass::ApplyPass(pass, 0, &scene.sheet, nullptr);
        // The single draws go through the same function with a count of one, so each call has
        // nothing to merge with. The comparison is therefore one call with twenty entries against
        // twenty calls with one.
        if (batched)
            MeshRenderer::RenderMultiple(scene.entries.data(), scene.entries.size(), *bindings);
        else
            for (const BatchInstanceData& entry : scene.entries)
                MeshRenderer::RenderMultiple(&entry, 1, *bindings);
        device.CaptureScreenshot(128, 128, 1, 1, pixel);
        benchmark::DoNotOptimize(pixel);
    }
}

void BM_TwentyCubesDynamicBatch(benchmark::State& state) { DrawCubeFrames(state, true); }
void BM_TwentyCubesSingleDraws(benchmark::State& state) { DrawCubeFrames(state, false); }

// A thousand quad sprites of one 2 x 2 texture in a 40 x 25 grid, drawn with the sprite shader.
struct SpriteScene
{
    bool ready = false;
    std::unique_ptr<Prismel::Shader> shader;
    Prismel::PropertySheet sheet;
    std::vector<BatchInstanceData> entries;
};

SpriteScene& GetSpriteScene()
{
    static SpriteScene scene = [] {
        SpriteScene s;
        // The cube scene brings up the device, the back buffer and the classes. If it is not ready
        // for whatever reason, even its own shader, the sprites are skipped too.
        if (!GetCubeScene().ready)
            return s;
        std::ifstream in("data/demo/shaders/Sprites-Default.shader", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ShaderErrors errors;
        s.shader.reset(Prismel::ParseShader(text.data(), text.size(), Prismel::kPlatformGLES3, errors, nullptr, nullptr));
        if (!s.shader)
            return s;
        auto* texture = dynamic_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
        auto* sprite = dynamic_cast<Sprite*>(ProduceObject(Sprite::kClassId, 0, 40, kCreateObjectDefault));
        // The texture is initialized inside the test, after both null checks, so a failed cast
        // never reaches InitTexture.
        if (texture == nullptr || sprite == nullptr || !texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1))
            return s;
        texture->UploadToGfxDevice();
        SpriteRenderData& data = sprite->GetRenderData();
        // The sprite refers to its texture by instance ID, not by pointer.
        data.texture = PPtr<Texture2D>(texture->GetInstanceID());
        data.vertices.resize(4);
        // Corners in order from lower left around to upper left. The uv formula below maps -1 to 0
        // and 1 to 1, so the quad shows the whole texture.
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 4; ++i)
        {
            data.vertices[size_t(i)].pos = Vector3f(corners[i][0], corners[i][1], 0);
            data.vertices[size_t(i)].uv = Vector2f(corners[i][0] * 0.5f + 0.5f, corners[i][1] * 0.5f + 0.5f);
        }
        // Two triangles that share the diagonal from corner 0 to corner 2, both wound the same
        // way.
        data.indices = {0, 2, 1, 0, 3, 2};
        for (int i = 0; i < 1000; ++i)
        {
            auto* renderer =
                dynamic_cast<SpriteRenderer*>(ProduceObject(SpriteRenderer::kClassId, 0, 40, kCreateObjectDefault));
            renderer->SetSprite(sprite->GetInstanceID());
            Matrix4x4f world;
            // Forty columns and twenty-five rows: i = 999 gives column 39 and row 24, so x = 0.975
            // and y = 0.96, mirroring the first sprite. The quad is 2 units wide, so the scale of
            // 0.02 makes it 0.04, less than the column step of 0.05.
            world.SetTranslate(Vector3f(-0.975f + float(i % 40) * 0.05f, -0.96f + float(i / 40) * 0.08f, 0));
            world.Scale(Vector3f(0.02f, 0.02f, 0.02f));
            s.entries.push_back(BatchInstanceData{world, renderer, 0, 2});
        }
        s.ready = true;
        return s;
    }();
    return scene;
}

void DrawSpriteFrames(benchmark::State& state, bool batched)
{
    SpriteScene& scene = GetSpriteScene();
    if (!scene.ready)
    {
        state.SkipWithError("no OpenGL ES 3 device on Mesa or no sprite shader");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    Prismel::Pass& pass = *scene.shader->subShaders[scene.shader->activeSubShader]->passes[0];
    const float black[4] = {0, 0, 0, 1};
    uint8_t pixel[4];
    for (auto _ : state)
    {
        device.SetViewport(0, 0, 256, 256);
        device.Clear(7, black, 1.0f, 0);
        const ShaderChannelBindings* bindings = Prismel::Pass::ApplyPass(pass, 0, &scene.sheet, nullptr);
        if (batched)
            SpriteRenderer::RenderMultiple(scene.entries.data(), scene.entries.size(), *bindings);
        else
            for (const BatchInstanceData& entry : scene.entries)
            {
                // Unlike the cubes, the single path does by hand what a draw needs. The matrix and
                // the custom properties are set first, because Render receives neither of them as
                // an argument.
                SetupObjectMatrix(entry.xform, entry.xformType);
                SetupCustomProperties(*entry.renderer);
                entry.renderer->Render(0, *bindings);
            }
        device.CaptureScreenshot(128, 128, 1, 1, pixel);
        benchmark::DoNotOptimize(pixel);
    }
    // Reports the number of sprites in a frame, so a frame time can be divided by it.
    state.counters["sprites"] = double(scene.entries.size());
}

void BM_ThousandSpritesBatched(benchmark::State& state) { DrawSpriteFrames(state, true); }
void BM_ThousandSpritesSingle(benchmark::State& state) { DrawSpriteFrames(state, false); }

// 165 points: what the line renderer stages on its stack at most.
constexpr int kLinePoints = 165;

// Packed x, y, z triples, three floats per point, which is the form BuildLineStrip is given. Point
// 10 starts at element 30 and holds (1, sin 3, 5).
std::vector<float>& LinePoints()
{
    static std::vector<float> points = [] {
        std::vector<float> p(kLinePoints * 3);
        for (int i = 0; i < kLinePoints; ++i)
        {
            p[size_t(i) * 3] = float(i) * 0.1f;
            p[size_t(i) * 3 + 1] = std::sin(float(i) * 0.3f);
            p[size_t(i) * 3 + 2] = 5.0f;
        }
        return p;
    }();
    return points;
}

void BM_BuildLineStrip165(benchmark::State& state)
{
    // The strip has two vertices per point, 330 here. The builder gets only a raw pointer, so this
    // size must follow kLinePoints.
    std::vector<LineStripVertex> out(2 * kLinePoints);
    float bounds[6];
    LineParameters parameters;
    // The parameters keep plain pointers to out and bounds, so neither may be resized or go out of
    // scope while the loop runs.
    parameters.vertexOutput = out.data();
    parameters.boundsOutput = bounds;
    // Colour and width both differ between the two ends, so neither is constant along the line.
    parameters.m_StartColor = ColorRGBA32(255, 0, 0, 255);
    parameters.m_EndColor = ColorRGBA32(0, 0, 255, 255);
    parameters.startWidth = 0.2f;
    parameters.endWidth = 0.05f;
    const std::vector<float>& points = LinePoints();
    for (auto _ : state)
    {
        BuildLineStrip(parameters, points.data(), kLinePoints);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_MemcpyLineStrip165(benchmark::State& state)
{
    // As many vertices as the builder writes. Their values do not matter to a memcpy.
    std::vector<LineStripVertex> source(2 * kLinePoints), out(2 * kLinePoints);
    for (auto _ : state)
    {
        std::memcpy(out.data(), source.data(), out.size() * sizeof(LineStripVertex));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(BM_TransformVertices);
BENCHMARK(BM_MemcpyVertices);
BENCHMARK(BM_ScalarTransformVertices);
BENCHMARK(BM_MeshVerticesGetSet);
BENCHMARK(BM_MemcpyMeshVertices);
// Wall time is used because llvmpipe rasterizes on worker threads, whose work the CPU time of the
// calling thread would not show.
BENCHMARK(BM_TwentyCubesDynamicBatch)->UseRealTime();
BENCHMARK(BM_TwentyCubesSingleDraws)->UseRealTime();
BENCHMARK(BM_ThousandSpritesBatched)->UseRealTime();
BENCHMARK(BM_ThousandSpritesSingle)->UseRealTime();
BENCHMARK(BM_BuildLineStrip165);
BENCHMARK(BM_MemcpyLineStrip165);

