// One lit frame on llvmpipe: every camera culled and rendered by the engine, then glFinish,
// against a minimal OpenGL ES 3 program on the same context that draws the same triangles
// with the same GLSL programs (the demo's "Diffuse" base and additive passes) and values, and
// no engine code. Each reports the CPU time its submitting thread spent per frame
// (thread_cpu_us): the engine's minus the bare program's is the engine's time outside GL.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Rendering/ForwardLights.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Rendering/RenderLoop.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"

namespace
{
constexpr int kWidth = 1136;
constexpr int kHeight = 640;
constexpr int kCubes = 24;

double ThreadCpuMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

Vector3f CubePosition(int i)
{
    return Vector3f(-5.0f + 2.0f * static_cast<float>(i % 6), -1.0f + 1.5f * static_cast<float>(i / 6 % 2),
                    2.0f + 2.5f * static_cast<float>(i / 12));
}

// The demo-like scene: a sun, two point lights, cubes with "Diffuse", pixel light limit 2.
struct FrameScene
{
    std::unique_ptr<rendering_test::Scene> scene;
    Camera* camera = nullptr;

    bool Start()
    {
        scene = std::make_unique<rendering_test::Scene>(3, kWidth, kHeight);
        if (!scene->Started())
            return false;
        scene->Quality().SetPixelLightCount(2);
        scene->Settings().SetAmbientLight(ColorRGBAf(0.3f, 0.3f, 0.35f, 1.0f));
        Material* material = scene->MakeMaterial(scene->LoadShader("Diffuse.shader"), ColorRGBAf(0.8f, 0.7f, 0.6f, 1));
        camera = scene->AddCamera(Vector3f(0, 1, -8), kRenderPathForward);
        for (int i = 0; i < kCubes; ++i)
            scene->AddMesh("Cube", kPrimitiveCube, CubePosition(i), Vector3f(1, 1, 1), material);
        scene->AddLight("Sun", kLightDirectional, Vector3f(0, 5, 0), Vector3f(50, -30, 0), ColorRGBAf(1, 0.95f, 0.85f, 1),
                        0.6f, 10);
        scene->AddLight("Orange", kLightPoint, Vector3f(-2, 0.5f, 0), Vector3f(0, 0, 0), ColorRGBAf(1, 0.5f, 0.25f, 1),
                        1.4f, 5);
        scene->AddLight("Blue", kLightPoint, Vector3f(3, 0.5f, 1), Vector3f(0, 0, 0), ColorRGBAf(0.35f, 0.55f, 1, 1),
                        1.5f, 5);
        return true;
    }
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The n-th quoted "!!GLES3" program text of the shader file, split into its two stages.
bool ProgramText(const std::string& shader, int n, std::string& vertex, std::string& fragment)
{
    size_t at = 0;
    for (int i = 0; i <= n; ++i)
    {
        at = shader.find("\"!!GLES3", at);
        if (at == std::string::npos)
            return false;
        if (i < n)
            at += 8;
    }
    const size_t start = shader.find('\n', at) + 1;
    const size_t end = shader.find('"', start);
    const std::string body = shader.substr(start, end - start);
    vertex = "#version 300 es\n#define VERTEX\n" + body;
    fragment = "#version 300 es\n#define FRAGMENT\n" + body;
    return true;
}

GLuint Compile(const std::string& vertex, const std::string& fragment)
{
    auto stage = [](GLenum kind, const std::string& text) {
        GLuint s = glCreateShader(kind);
        const char* source = text.c_str();
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        return s;
    };
    GLuint program = glCreateProgram();
    glAttachShader(program, stage(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, stage(GL_FRAGMENT_SHADER, fragment));
    glBindAttribLocation(program, 0, "_glesVertex");
    glBindAttribLocation(program, 1, "_glesNormal");
    glBindAttribLocation(program, 2, "_glesMultiTexCoord0");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked ? program : 0;
}

void Engine(benchmark::State& state)
{
    FrameScene frame;
    if (!frame.Start())
    {
        state.SkipWithError("no OpenGL ES 3 device on Mesa");
        return;
    }
    frame.scene->Render();
    double cpu = 0.0;
    for (auto _ : state)
    {
        const double before = ThreadCpuMicroseconds();
        frame.scene->Render();
        cpu += ThreadCpuMicroseconds() - before;
        glFinish();
    }
    const RenderLoopContext& context = GetRenderLoopContext(*frame.camera);
    state.counters["thread_cpu_us"] = cpu / static_cast<double>(state.iterations());
    state.counters["base_passes"] = context.stats.forwardPasses[4];
    state.counters["add_passes"] = context.stats.forwardPasses[5];
}
BENCHMARK(Engine)->Name("BM_CameraDemoFrame")->Unit(benchmark::kMillisecond)->UseRealTime();

void Bare(benchmark::State& state)
{
    FrameScene frame;
    if (!frame.Start())
    {
        state.SkipWithError("no OpenGL ES 3 device on Mesa");
        return;
    }
    // What the engine draws, worked out once outside the timing: the culled cubes' world
    // matrices for the base passes, and per cube its per-pixel lights with their screen
    // rectangles for the additive passes.
    frame.scene->Render();
    RenderManager::UpdateAllRenderers();
    CullResults results;
    frame.camera->CullForRendering(results);
    struct AddDraw
    {
        Matrix4x4f world;
        Vector3f light;
        int scissor[4];
    };
    std::vector<Matrix4x4f> baseDraws;
    std::vector<AddDraw> addDraws;
    std::vector<uint8_t> records;
    for (const VisibleNode& node : results.nodes)
    {
        baseDraws.push_back(node.transformInfo.worldMatrix);
        const size_t offset = ForwardLights::ComputeForObject(
            records, results.objectLightIndices.data() + node.lightIndexStart, static_cast<int>(node.lightIndexCount),
            results.visibleLights, node, false, false, false, 2, false, ColorRGBAf(0.3f, 0.3f, 0.35f, 1));
        const ForwardLightRecord* record = ForwardLightRecordAt(records, offset);
        for (int k = 0; k < record->perPixelLightCount; ++k)
        {
            const VisibleLight& light = *record->GetLights()[k];
            AddDraw draw;
            draw.world = node.transformInfo.worldMatrix;
            draw.light = light.light->GetWorldPosition();
            const Rectf& r = light.screenRect;
            draw.scissor[0] = static_cast<int>(r.x * kWidth);
            draw.scissor[1] = static_cast<int>(r.y * kHeight);
            draw.scissor[2] = static_cast<int>(std::ceil(r.width * kWidth));
            draw.scissor[3] = static_cast<int>(std::ceil(r.height * kHeight));
            addDraws.push_back(draw);
        }
    }
    const int additive = static_cast<int>(addDraws.size());
    // Front to back, as the engine's opaque order draws them (early depth rejection).
    const Vector3f eye = frame.camera->GetPosition();
    auto distance = [&eye](const Matrix4x4f& m) {
        return SqrMagnitude(Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3)) - eye);
    };
    std::sort(baseDraws.begin(), baseDraws.end(),
              [&](const Matrix4x4f& a, const Matrix4x4f& b) { return distance(a) < distance(b); });

    std::string baseV, baseF, addV, addF;
    const std::string text = ReadText(MOVRA_SOURCE_DIR "/data/demo/shaders/Diffuse.shader");
    // gles3 programs: base, base with vertex lights, additive.
    if (!ProgramText(text, 0, baseV, baseF) || !ProgramText(text, 2, addV, addF))
    {
        state.SkipWithError("the Diffuse shader's programs were not found");
        return;
    }
    const GLuint base = Compile(baseV, baseF);
    const GLuint add = Compile(addV, addF);
    if (base == 0 || add == 0)
    {
        state.SkipWithError("the Diffuse programs did not link");
        return;
    }
    // The cube's triangles from the engine's primitive mesh, normals per face.
    Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    BuildPrimitiveMesh(kPrimitiveCube, *mesh);
    const std::vector<Vector3f> positions = mesh->GetVertices();
    std::vector<Vector2f> uv(positions.size());
    mesh->GetUV(0, uv.data());
    const std::vector<uint16_t> indices = mesh->GetIndices();
    std::vector<Vector3f> normals(positions.size());
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        const Vector3f& a = positions[indices[t]];
        const Vector3f n = Normalize(Cross(positions[indices[t + 1]] - a, positions[indices[t + 2]] - a));
        for (int k = 0; k < 3; ++k)
            normals[indices[t + static_cast<size_t>(k)]] = n;
    }
    std::vector<float> interleaved;
    for (size_t i = 0; i < positions.size(); ++i)
        interleaved.insert(interleaved.end(), {positions[i].x, positions[i].y, positions[i].z, normals[i].x, normals[i].y,
                                               normals[i].z, uv[i].x, uv[i].y});
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * 4), interleaved.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    for (GLuint k = 0; k < 3; ++k)
        glEnableVertexAttribArray(k);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));

    Matrix4x4f projection;
    projection.SetPerspective(60.0f, static_cast<float>(kWidth) / kHeight, 0.3f, 1000.0f);
    const Matrix4x4f view = frame.camera->GetWorldToCameraMatrix();
    // Uniform locations looked up once, as a hand-written program would.
    std::vector<std::pair<std::pair<GLuint, std::string>, GLint>> locations;
    auto location = [&locations](GLuint program, const char* name) {
        for (const auto& entry : locations)
            if (entry.first.first == program && entry.first.second == name)
                return entry.second;
        const GLint found = glGetUniformLocation(program, name);
        locations.push_back({{program, name}, found});
        return found;
    };
    const float sh[7][4] = {{0, 0, 0, 0.3f}, {0, 0, 0, 0.3f}, {0, 0, 0, 0.35f}, {}, {}, {}, {0, 0, 0, 1}};
    const char* shNames[7] = {"movra_SHAr", "movra_SHAg", "movra_SHAb", "movra_SHBr", "movra_SHBg", "movra_SHBb", "movra_SHC"};
    const float white[4] = {1, 1, 1, 1};
    const float color[4] = {0.8f, 0.7f, 0.6f, 1};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char pixel[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);

    double cpu = 0.0;
    for (auto _ : state)
    {
        const double before = ThreadCpuMicroseconds();
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        // The engine's meshes wind their front faces clockwise.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LEQUAL);
        glUseProgram(base);
        for (int s = 0; s < 7; ++s)
            glUniform4fv(location(base, shNames[s]), 1, sh[s]);
        const float sun[4] = {0.3f, 0.8f, -0.5f, 0};
        glUniform4fv(location(base, "_WorldSpaceLightPos0"), 1, sun);
        glUniform4fv(location(base, "_LightColor0"), 1, white);
        glUniform4fv(location(base, "_Color"), 1, color);
        for (const Matrix4x4f& world : baseDraws)
        {
            Matrix4x4f mvp = projection;
            mvp.Multiply(view);
            mvp.Multiply(world);
            glUniformMatrix4fv(location(base, "glstate_matrix_mvp"), 1, GL_FALSE, mvp.GetPtr());
            glUniformMatrix4fv(location(base, "_Object2World"), 1, GL_FALSE, world.GetPtr());
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        }
        glUseProgram(add);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glDepthMask(GL_FALSE);
        glUniform4fv(location(add, "_Color"), 1, color);
        glUniform4fv(location(add, "_LightColor0"), 1, white);
        glEnable(GL_SCISSOR_TEST);
        for (const AddDraw& draw : addDraws)
        {
            const Matrix4x4f& world = draw.world;
            Matrix4x4f mvp = projection;
            mvp.Multiply(view);
            mvp.Multiply(world);
            glScissor(draw.scissor[0], draw.scissor[1], draw.scissor[2], draw.scissor[3]);
            const float point[4] = {draw.light.x, draw.light.y, draw.light.z, 1};
            glUniform4fv(location(add, "_WorldSpaceLightPos0"), 1, point);
            glUniformMatrix4fv(location(add, "_LightMatrix0"), 1, GL_FALSE, world.GetPtr());
            glUniformMatrix4fv(location(add, "glstate_matrix_mvp"), 1, GL_FALSE, mvp.GetPtr());
            glUniformMatrix4fv(location(add, "_Object2World"), 1, GL_FALSE, world.GetPtr());
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        }
        glDisable(GL_SCISSOR_TEST);
        cpu += ThreadCpuMicroseconds() - before;
        glFinish();
    }
    state.counters["thread_cpu_us"] = cpu / static_cast<double>(state.iterations());
    state.counters["add_passes"] = additive;
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(2, buffers);
    glDeleteTextures(1, &texture);
    glDeleteProgram(base);
    glDeleteProgram(add);
    DestroyObjectImmediately(mesh);
}
BENCHMARK(Bare)->Name("BM_BareGLDemoFrame")->Unit(benchmark::kMillisecond)->UseRealTime();
}
