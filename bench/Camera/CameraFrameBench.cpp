// One lit frame on llvmpipe: every camera culled and rendered by the engine, then glFinish,
// against a minimal OpenGL ES 3 program on the same context that draws the same triangles
// with the same GLSL programs (the demo's "Diffuse" base and additive passes) and values, and
// no engine code. Each reports the CPU time its submitting thread spent per frame
// (thread_cpu_us): the engine's minus the bare program's is the engine's time outside GL.
//
// The two sides are measured alike and side by side: both benchmarks run blocks of engine
// frames and blocks of bare frames in turn, so a change of load or clock on a shared machine
// lands on both; each block starts with a frame that is not counted (it takes the context's
// state over from the other side), and each side's figure is the median of its blocks'
// per-frame means. A benchmark's iterations and time are its own side's frames (wall time
// with glFinish); the other side's figure from the same run and the ratio of the two
// (paired_ratio) are reported next to it, with the engine's device calls per frame alone and
// between the bare program's frames (sharing the context must not change them).
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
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
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/Rendering/RenderLoop.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GLES/ApiGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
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

// The bare program: the engine's draws worked out once from its scene (the same programs per
// draw, the same uniform values and scissor rectangles, taken from the engine's own light
// set-up), replayed with plain ES 3 calls on the scene's context. Like any program that knows
// its frame, it sets a uniform or the scissor only where the value changes from what the
// program last had: those changes are worked out once, over the frame as it repeats.
class BareReplay
{
public:
    BareReplay() = default;
    BareReplay(const BareReplay&) = delete;
    BareReplay& operator=(const BareReplay&) = delete;
    ~BareReplay()
    {
        if (m_Vao != 0)
        {
            glBindVertexArray(0);
            glDeleteVertexArrays(1, &m_Vao);
        }
        if (m_Buffers[0] != 0)
            glDeleteBuffers(2, m_Buffers);
        if (m_Texture != 0)
            glDeleteTextures(1, &m_Texture);
        for (Program& program : m_Programs)
            if (program.name != 0)
                glDeleteProgram(program.name);
        if (m_Mesh != nullptr)
            DestroyObjectImmediately(m_Mesh);
    }

    // Empty when ready, else why not. The scene has rendered once.
    std::string Start(FrameScene& frame)
    {
        std::string error = BuildPrograms();
        if (!error.empty())
            return error;
        error = BuildMesh();
        if (!error.empty())
            return error;
        CollectDraws(frame);
        WorkOutChanges();
        return std::string();
    }

    int AdditiveDraws() const { return m_AddDraws; }

    // Takes the context over from the engine: its vertex array and texture.
    void Enter()
    {
        glBindVertexArray(m_Vao);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_Texture);
    }

    // Hands the context back: the engine draws from the default vertex array.
    void Leave() { glBindVertexArray(0); }

    // Out of line, so that a profile can tell the replay's own frame apart.
    [[gnu::noinline]] void Frame()
    {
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
        int current = -1;
        for (const Draw& draw : m_Draws)
        {
            if (draw.program != current)
            {
                if (draw.program == kAdd)
                {
                    glEnable(GL_BLEND);
                    glBlendFunc(GL_ONE, GL_ONE);
                    glDepthMask(GL_FALSE);
                    glEnable(GL_SCISSOR_TEST);
                }
                glUseProgram(m_Programs[draw.program].name);
                current = draw.program;
            }
            if (draw.setScissor)
                glScissor(draw.scissor[0], draw.scissor[1], draw.scissor[2], draw.scissor[3]);
            for (uint32_t w = draw.firstWrite; w < draw.firstWrite + draw.writeCount; ++w)
            {
                const Write& write = m_Writes[w];
                if (write.matrix)
                    glUniformMatrix4fv(write.location, 1, GL_FALSE, write.value);
                else
                    glUniform4fv(write.location, 1, write.value);
            }
            if (draw.setTransform)
            {
                const Program& program = m_Programs[draw.program];
                Matrix4x4f mvp = m_Projection;
                mvp.Multiply(m_View);
                mvp.Multiply(draw.world);
                glUniformMatrix4fv(program.mvp, 1, GL_FALSE, mvp.GetPtr());
                glUniformMatrix4fv(program.world, 1, GL_FALSE, draw.world.GetPtr());
            }
            glDrawElements(GL_TRIANGLES, m_IndexCount, GL_UNSIGNED_SHORT, nullptr);
        }
        if (current == kAdd)
            glDisable(GL_SCISSOR_TEST);
    }

private:
    // The Diffuse shader's ES 3 programs the frame uses: the base pass, the base pass with
    // vertex lights, and the additive pass of a point light.
    enum ProgramKind
    {
        kBase = 0,
        kBaseVertexLights = 1,
        kAdd = 2,
        kProgramKinds = 3,
    };
    // Their places among the shader's "!!GLES3" programs.
    static constexpr int kProgramTexts[kProgramKinds] = {0, 1, 4};

    // The uniforms the light set-up fills, by their built-in names; the last is a matrix.
    static constexpr int kUniforms = 19;
    static constexpr int kLightMatrix = kUniforms - 1;
    static constexpr const char* kUniformNames[kUniforms] = {
        "movra_SHAr",        "movra_SHAg",          "movra_SHAb",        "movra_SHBr",        "movra_SHBg",
        "movra_SHBb",        "movra_SHC",           "_WorldSpaceLightPos0", "_LightColor0",   "movra_4LightPosX0",
        "movra_4LightPosY0", "movra_4LightPosZ0",   "movra_4LightAtten0", "movra_LightColor0", "movra_LightColor1",
        "movra_LightColor2", "movra_LightColor3",   "_Color",            "_LightMatrix0"};

    struct Program
    {
        GLuint name = 0;
        GLint uniforms[kUniforms] = {};
        GLint mvp = -1;
        GLint world = -1;
    };

    struct Draw
    {
        int program = kBase;
        Matrix4x4f world;
        int scissor[4] = {};
        bool setScissor = false;
        bool setTransform = false;
        uint32_t firstWrite = 0;
        uint32_t writeCount = 0;
    };

    // Every uniform value of a draw as the engine sets it up (16 floats for the matrix).
    struct Values
    {
        float values[kUniforms][16] = {};
    };

    struct Write
    {
        GLint location;
        bool matrix;
        const float* value;
    };

    std::string BuildPrograms()
    {
        const std::string text = ReadText(MOVRA_SOURCE_DIR "/data/demo/shaders/Diffuse.shader");
        for (int kind = 0; kind < kProgramKinds; ++kind)
        {
            std::string vertex, fragment;
            if (!ProgramText(text, kProgramTexts[kind], vertex, fragment))
                return "the Diffuse shader's programs were not found";
            Program& program = m_Programs[kind];
            program.name = Compile(vertex, fragment);
            if (program.name == 0)
                return "the Diffuse programs did not link";
            // Uniform locations looked up once, as a hand-written program would keep them.
            for (int u = 0; u < kUniforms; ++u)
                program.uniforms[u] = glGetUniformLocation(program.name, kUniformNames[u]);
            program.mvp = glGetUniformLocation(program.name, "glstate_matrix_mvp");
            program.world = glGetUniformLocation(program.name, "_Object2World");
        }
        return std::string();
    }

    // The cube's triangles from the engine's primitive mesh, normals per face, in a vertex
    // array of their own.
    std::string BuildMesh()
    {
        m_Mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        if (m_Mesh == nullptr)
            return "no mesh object";
        BuildPrimitiveMesh(kPrimitiveCube, *m_Mesh);
        const std::vector<Vector3f> positions = m_Mesh->GetVertices();
        std::vector<Vector2f> uv(positions.size());
        m_Mesh->GetUV(0, uv.data());
        const std::vector<uint16_t> indices = m_Mesh->GetIndices();
        m_IndexCount = static_cast<GLsizei>(indices.size());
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
            interleaved.insert(interleaved.end(), {positions[i].x, positions[i].y, positions[i].z, normals[i].x,
                                                   normals[i].y, normals[i].z, uv[i].x, uv[i].y});
        glGenBuffers(2, m_Buffers);
        glBindBuffer(GL_ARRAY_BUFFER, m_Buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * 4), interleaved.data(),
                     GL_STATIC_DRAW);
        glGenVertexArrays(1, &m_Vao);
        glBindVertexArray(m_Vao);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                     GL_STATIC_DRAW);
        for (GLuint k = 0; k < 3; ++k)
            glEnableVertexAttribArray(k);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
        glBindVertexArray(0);
        glGenTextures(1, &m_Texture);
        glBindTexture(GL_TEXTURE_2D, m_Texture);
        const unsigned char pixel[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        return std::string();
    }

    // Reads the values the engine's light set-up left in the device's built-in table.
    static Values TakeValues()
    {
        static const auto indices = [] {
            std::array<int, kUniforms> found{};
            for (int u = 0; u < kUniforms; ++u)
            {
                found[u] = -1;
                if (u == kLightMatrix ? !BuiltinShaderParams::FindMatrix(kUniformNames[u], found[u])
                                      : !BuiltinShaderParams::Find(kUniformNames[u], found[u]))
                    found[u] = -1;
            }
            return found;
        }();
        const BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
        Values taken;
        for (int u = 0; u < kUniforms; ++u)
        {
            if (indices[u] < 0)
                continue;
            if (u == kLightMatrix)
                std::memcpy(taken.values[u], values.GetMatrixParam(indices[u]).GetPtr(), 64);
            else
                std::memcpy(taken.values[u], values.GetVectorParam(indices[u]), 16);
        }
        // The material's colour, as the scene made it.
        static constexpr float kColor[4] = {0.8f, 0.7f, 0.6f, 1};
        std::memcpy(taken.values[kUniforms - 2], kColor, sizeof(kColor));
        return taken;
    }

    // What the engine draws: the culled cubes front to back (its opaque order, for early depth
    // rejection) with their base passes, then per cube its per-pixel lights' additive passes.
    void CollectDraws(FrameScene& frame)
    {
        RenderManager::UpdateAllRenderers();
        CullResults results;
        frame.camera->CullForRendering(results);
        std::vector<const VisibleNode*> nodes;
        for (const VisibleNode& node : results.nodes)
            nodes.push_back(&node);
        const Vector3f eye = frame.camera->GetPosition();
        auto distance = [&eye](const VisibleNode* node) {
            const Matrix4x4f& m = node->transformInfo.worldMatrix;
            return SqrMagnitude(Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3)) - eye);
        };
        std::stable_sort(nodes.begin(), nodes.end(),
                         [&](const VisibleNode* a, const VisibleNode* b) { return distance(a) < distance(b); });

        GfxDevice& device = GetGfxDevice();
        const RectInt32 viewport = RectfToRectInt(frame.camera->GetScreenViewportRect());
        std::vector<uint8_t> records;
        std::vector<size_t> offsets;
        for (const VisibleNode* node : nodes)
            offsets.push_back(ForwardLights::ComputeForObject(
                records, results.objectLightIndices.data() + node->lightIndexStart,
                static_cast<int>(node->lightIndexCount), results.visibleLights, *node, false, false, false, 2, false,
                ColorRGBAf(0.3f, 0.3f, 0.35f, 1)));
        std::vector<Draw> adds;
        std::vector<Values> addValues;
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const ForwardLightRecord* record = ForwardLightRecordAt(records, offsets[i]);
            Draw base;
            base.program = record->vertexLightCount > 0 ? kBaseVertexLights : kBase;
            base.world = nodes[i]->transformInfo.worldMatrix;
            SetupVertexLights(*record);
            m_Values.push_back(TakeValues());
            m_Draws.push_back(base);
            for (int k = 0; k < record->perPixelLightCount; ++k)
            {
                const VisibleLight& light = *record->GetLights()[k];
                Draw add;
                add.program = kAdd;
                add.world = base.world;
                SetupForwardAddLight(light, k == record->perPixelLightCount - 1 ? record->lastPixelLightFade : 1.0f);
                addValues.push_back(TakeValues());
                SetLightScissorRect(light.screenRect, viewport, false, device);
                device.GetScissorRect(add.scissor);
                adds.push_back(add);
            }
        }
        device.DisableScissor();
        m_AddDraws = static_cast<int>(adds.size());
        m_Draws.insert(m_Draws.end(), adds.begin(), adds.end());
        m_Values.insert(m_Values.end(), addValues.begin(), addValues.end());
        m_View = frame.camera->GetWorldToCameraMatrix();
        m_Projection.SetPerspective(60.0f, static_cast<float>(kWidth) / kHeight, 0.3f, 1000.0f);
    }

    // Each draw's writes: the uniforms whose values differ from what its program had at that
    // point of the repeating frame, the scissor where it moves, the transforms where the object
    // changes. The programs start with the values they have at the end of a frame.
    void WorkOutChanges()
    {
        struct State
        {
            float values[kUniforms][16];
            const Matrix4x4f* world = nullptr;
        };
        State end[kProgramKinds] = {};
        const int* endScissor = nullptr;
        for (size_t d = 0; d < m_Draws.size(); ++d)
        {
            const Draw& draw = m_Draws[d];
            std::memcpy(end[draw.program].values, m_Values[d].values, sizeof(Values));
            end[draw.program].world = &draw.world;
            if (draw.program == kAdd)
                endScissor = draw.scissor;
        }
        State state[kProgramKinds];
        for (int kind = 0; kind < kProgramKinds; ++kind)
            state[kind] = end[kind];
        const int* scissor = endScissor;
        for (size_t d = 0; d < m_Draws.size(); ++d)
        {
            Draw& draw = m_Draws[d];
            const float(&values)[kUniforms][16] = m_Values[d].values;
            State& now = state[draw.program];
            const Program& program = m_Programs[draw.program];
            draw.firstWrite = static_cast<uint32_t>(m_Writes.size());
            for (int u = 0; u < kUniforms; ++u)
            {
                const size_t bytes = u == kLightMatrix ? 64 : 16;
                if (program.uniforms[u] < 0 || std::memcmp(now.values[u], values[u], bytes) == 0)
                    continue;
                std::memcpy(now.values[u], values[u], bytes);
                m_Writes.push_back({program.uniforms[u], u == kLightMatrix, values[u]});
            }
            draw.writeCount = static_cast<uint32_t>(m_Writes.size()) - draw.firstWrite;
            draw.setTransform = now.world == nullptr || std::memcmp(now.world, &draw.world, sizeof(Matrix4x4f)) != 0;
            now.world = &draw.world;
            if (draw.program == kAdd)
            {
                draw.setScissor = scissor == nullptr || std::memcmp(scissor, draw.scissor, sizeof(draw.scissor)) != 0;
                scissor = draw.scissor;
            }
        }
        // The values the programs keep from one frame to the next.
        for (int kind = 0; kind < kProgramKinds; ++kind)
        {
            const Program& program = m_Programs[kind];
            glUseProgram(program.name);
            for (int u = 0; u < kUniforms; ++u)
            {
                if (program.uniforms[u] < 0)
                    continue;
                if (u == kLightMatrix)
                    glUniformMatrix4fv(program.uniforms[u], 1, GL_FALSE, end[kind].values[u]);
                else
                    glUniform4fv(program.uniforms[u], 1, end[kind].values[u]);
            }
            if (end[kind].world != nullptr)
            {
                Matrix4x4f mvp = m_Projection;
                mvp.Multiply(m_View);
                mvp.Multiply(*end[kind].world);
                glUniformMatrix4fv(program.mvp, 1, GL_FALSE, mvp.GetPtr());
                glUniformMatrix4fv(program.world, 1, GL_FALSE, end[kind].world->GetPtr());
            }
        }
        glUseProgram(0);
    }

    std::vector<Draw> m_Draws;
    // Read only while the writes are worked out; the writes point into it.
    std::vector<Values> m_Values;
    std::vector<Write> m_Writes;
    int m_AddDraws = 0;
    Program m_Programs[kProgramKinds];
    Matrix4x4f m_Projection;
    Matrix4x4f m_View;
    Mesh* m_Mesh = nullptr;
    GLsizei m_IndexCount = 0;
    GLuint m_Buffers[2] = {};
    GLuint m_Vao = 0;
    GLuint m_Texture = 0;
};

enum Side
{
    kEngineSide = 0,
    kBareSide = 1,
};

// Frames per block, the first of which is not counted, and the frames each side draws before
// the first block.
constexpr int kBlockFrames = 16;
constexpr int kWarmUpFrames = 32;

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Both sides on one context, a block of frames of one and then of the other.
class FramePair
{
public:
    std::string Start()
    {
        if (!m_Frame.Start())
            return "no OpenGL ES 3 device on Mesa";
        m_Frame.scene->Render();
        std::string error = m_Bare.Start(m_Frame);
        if (!error.empty())
            return error;
        for (const Side side : {kEngineSide, kBareSide})
        {
            Switch(side);
            for (int i = 0; i < kWarmUpFrames; ++i)
                Draw(side);
            // The engine's calls per frame on its own, to compare with its frames between the
            // bare program's.
            if (side == kEngineSide)
                m_CallsAlone = static_cast<double>(m_LastEngineCalls);
        }
        return error;
    }

    // The engine's device calls in a frame alone and in its counted frames between the bare
    // program's (the median): the same when sharing the context changes nothing for it.
    double EngineCallsAlone() const { return m_CallsAlone; }
    double EngineCallsPaired() const { return Median(m_EngineCalls); }

    const FrameScene& Scene() const { return m_Frame; }
    int AdditiveDraws() const { return m_Bare.AdditiveDraws(); }

    // One frame of the side: its submitting thread's CPU time in microseconds and the wall
    // time to the end of glFinish in seconds.
    void Draw(Side side, double* cpu = nullptr, double* wall = nullptr)
    {
        const uint64_t calls = gles_api::CallCount();
        const auto start = std::chrono::steady_clock::now();
        const double before = ThreadCpuMicroseconds();
        if (side == kEngineSide)
            m_Frame.scene->Render();
        else
            m_Bare.Frame();
        const double used = ThreadCpuMicroseconds() - before;
        glFinish();
        if (side == kEngineSide)
        {
            m_LastEngineCalls = gles_api::CallCount() - calls;
            if (cpu != nullptr)
                m_EngineCalls.push_back(static_cast<double>(m_LastEngineCalls));
        }
        if (cpu != nullptr)
            *cpu = used;
        if (wall != nullptr)
            *wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Hands the context to the side; its next frame takes the state over.
    void Switch(Side side)
    {
        if (side == m_Current)
            return;
        // The bare program takes the context over as a native plug-in would: the device
        // settles what it still owes GL first, and forgets what it knew afterwards.
        if (side == kBareSide)
        {
            GetGfxDevice().PrepareForPluginEvent();
            m_Bare.Enter();
        }
        else
        {
            m_Bare.Leave();
            GetGfxDevice().RecoverFromPluginEvent();
        }
        m_Current = side;
    }

    // A block of the side: its uncounted first frame, then the counted ones, whose mean CPU
    // time goes into the side's blocks.
    void RunBlock(Side side)
    {
        Switch(side);
        Draw(side);
        double sum = 0.0;
        for (int i = 1; i < kBlockFrames; ++i)
        {
            double cpu = 0.0;
            Draw(side, &cpu);
            sum += cpu;
        }
        m_Blocks[side].push_back(sum / (kBlockFrames - 1));
    }

    // Starts a block of the side whose frames the benchmark counts itself.
    void BeginOwnBlock(Side side)
    {
        Switch(side);
        Draw(side);
        m_OwnSum = 0.0;
        m_OwnFrames = 0;
    }

    void CountOwnFrame(Side side, double cpu)
    {
        m_OwnSum += cpu;
        if (++m_OwnFrames == kBlockFrames - 1)
            m_Blocks[side].push_back(m_OwnSum / m_OwnFrames);
    }

    double MedianBlock(Side side) const { return Median(m_Blocks[side]); }
    size_t Blocks(Side side) const { return m_Blocks[side].size(); }

private:
    FrameScene m_Frame;
    BareReplay m_Bare;
    Side m_Current = kEngineSide;
    std::vector<double> m_Blocks[2];
    std::vector<double> m_EngineCalls;
    uint64_t m_LastEngineCalls = 0;
    double m_CallsAlone = 0.0;
    double m_OwnSum = 0.0;
    int m_OwnFrames = 0;
};

// The benchmark's iterations are frames of its own side; a block of the other side's frames
// comes before each block of its own.
void Paired(benchmark::State& state, Side own)
{
    FramePair pair;
    const std::string error = pair.Start();
    if (!error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const Side other = own == kEngineSide ? kBareSide : kEngineSide;
    int inBlock = 0;
    for (auto _ : state)
    {
        if (inBlock == 0)
        {
            pair.RunBlock(other);
            pair.BeginOwnBlock(own);
        }
        double cpu = 0.0;
        double wall = 0.0;
        pair.Draw(own, &cpu, &wall);
        state.SetIterationTime(wall);
        pair.CountOwnFrame(own, cpu);
        inBlock = inBlock + 1 == kBlockFrames - 1 ? 0 : inBlock + 1;
    }
    const double engine = pair.MedianBlock(kEngineSide);
    const double bare = pair.MedianBlock(kBareSide);
    state.counters["thread_cpu_us"] = own == kEngineSide ? engine : bare;
    state.counters[own == kEngineSide ? "bare_thread_cpu_us" : "engine_thread_cpu_us"] =
        own == kEngineSide ? bare : engine;
    state.counters["paired_ratio"] = bare > 0.0 ? engine / bare : 0.0;
    state.counters["blocks"] = static_cast<double>(pair.Blocks(own));
    state.counters["add_passes"] = pair.AdditiveDraws();
    if (own == kEngineSide)
    {
        const RenderLoopContext& context = GetRenderLoopContext(*pair.Scene().camera);
        state.counters["base_passes"] = context.stats.forwardPasses[4];
        state.counters["add_passes"] = context.stats.forwardPasses[5];
    }
    state.counters["engine_gl_calls"] = pair.EngineCallsPaired();
    state.counters["engine_gl_calls_alone"] = pair.EngineCallsAlone();
}

void Engine(benchmark::State& state)
{
    Paired(state, kEngineSide);
}
BENCHMARK(Engine)->Name("BM_CameraDemoFrame")->Unit(benchmark::kMillisecond)->UseManualTime();

void Bare(benchmark::State& state)
{
    Paired(state, kBareSide);
}
BENCHMARK(Bare)->Name("BM_BareGLDemoFrame")->Unit(benchmark::kMillisecond)->UseManualTime();
}
