// movra-gfxcheck --device metal [--trace FILE]: draws the check scene on the OpenGL ES 3.0
// device and on the Metal device over the recording layer, and compares each draw's blend,
// depth and cull state and its uniforms (the matrix, the material, the ambient and the light
// colour). The ES side is read back from Mesa after each draw, the Metal side from what the
// device set on the encoder and wrote into the draw's constants. Metal rasterises nothing:
// pixels are not compared.
#include <GLES3/gl3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalSurfaces.h"
#include "tools/gfxcheck/GfxCheckGLES3Device.h"
#include "tools/gfxcheck/GfxCheckScene.h"

// Runs the same scene twice, one device after the other, and compares what each draw left behind.
// A draw observer fires after each named draw and turns the device's state into a DrawState:
// ReadGLES asks the GL context, ReadMetal asks the Metal device and its constant memory. The two
// lists are then paired by position, so both runs must issue their draws in the same order.
// Differences names the groups that disagree in a pair, and the result is 0 only when the counts
// match and no pair differs.
int RunMetalCheck(const std::string& tracePath);

namespace
{
const int kMetalCheckSize = 256;

// One draw's state in the engine's own numbers.
struct DrawState
{
    std::string name;
    int blending = 0;
    int factors[4] = {}; // source, destination colour; source, destination alpha
    int depthFunc = 0;   // 0 disabled
    int depthWrite = 0;
    int cull = 0;
    // Held with Metal's clip-space depth range on both sides; ReadGLES converts its matrix to get
    // there.
    float mvp[16] = {};
    // The three colours below are read only when this is set, and compared only when it is set on
    // both sides.
    bool lit = false;
    float diffuse[4] = {};
    float ambient[4] = {};
    float lightColor[4] = {};
};

// Translates a GL blend factor into the number the Metal side keeps in its GfxBlendState, so the
// two can be compared directly: GL_SRC_ALPHA gives 5, GL_ONE_MINUS_SRC_ALPHA gives 10. A factor
// outside the table, such as GL_CONSTANT_COLOR, gives -1, which no listed factor maps to.
int EngineFactor(GLint factor)
{
    switch (factor)
    {
        case GL_ZERO: return kBlendZero;
        case GL_ONE: return kBlendOne;
        case GL_DST_COLOR: return 2;
        case GL_SRC_COLOR: return 3;
        case GL_ONE_MINUS_DST_COLOR: return 4;
        case GL_SRC_ALPHA: return 5;
        case GL_ONE_MINUS_SRC_COLOR: return 6;
        case GL_DST_ALPHA: return 7;
        case GL_ONE_MINUS_DST_ALPHA: return 8;
        case GL_SRC_ALPHA_SATURATE: return 9;
        case GL_ONE_MINUS_SRC_ALPHA: return 10;
        default: return -1;
    }
}

// Copies a mat4 (64 bytes) or a vec4 (16 bytes) out of the program. When the uniform is not
// active, it returns false and leaves out untouched, so callers can try a second name or keep
// their zeros.
bool ReadUniform(GLint program, const char* name, float* out, bool matrix)
{
    const GLint location = glGetUniformLocation(static_cast<GLuint>(program), name);
    if (location < 0)
        return false;
    // Room for a full mat4, because glGetUniformfv writes as many floats as the uniform's type
    // has, whatever the caller asked to copy.
    float values[16] = {};
    glGetUniformfv(static_cast<GLuint>(program), location, values);
    std::memcpy(out, values, matrix ? 64 : 16);
    return true;
}

// A matrix of a uniform block: its offset in the block, read from the buffer bound there.
bool ReadBlockMatrix(GLint program, const char* block, const char* name, float* out)
{
    const GLuint p = static_cast<GLuint>(program);
    const GLuint blockIndex = glGetUniformBlockIndex(p, block);
    if (blockIndex == GL_INVALID_INDEX)
        return false;
    GLint binding = 0;
    // A block does not name its buffer: it names a binding point, and the indexed queries below
    // give the buffer and the start of the range bound at that point. The matrix then lies at
    // start + offset; a range starting at 256 with the matrix at offset 64 is read from byte 320.
    glGetActiveUniformBlockiv(p, blockIndex, GL_UNIFORM_BLOCK_BINDING, &binding);
    GLuint index = GL_INVALID_INDEX;
    glGetUniformIndices(p, 1, &name, &index);
    if (index == GL_INVALID_INDEX)
        return false;
    GLint offset = 0;
    glGetActiveUniformsiv(p, 1, &index, GL_UNIFORM_OFFSET, &offset);
    GLint buffer = 0;
    GLint64 start = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, static_cast<GLuint>(binding), &buffer);
    glGetInteger64i_v(GL_UNIFORM_BUFFER_START, static_cast<GLuint>(binding), &start);
    if (buffer == 0)
        return false;
    // glBindBuffer changes the context's general uniform buffer binding, so the old one is saved
    // here and put back below. The device goes on drawing after this read and must find the
    // binding it left. The early returns above come before the bind and have nothing to restore.
    GLint previous = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &previous);
    glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(buffer));
    // OpenGL ES 3.0 has no glGetBufferSubData, so the 64 bytes are read through a read-only
    // mapping, which must be unmapped before the buffer is used again.
    const void* data = glMapBufferRange(GL_UNIFORM_BUFFER, static_cast<GLintptr>(start) + offset, 64, GL_MAP_READ_BIT);
    const bool mapped = data != nullptr;
    if (mapped)
    {
        std::memcpy(out, data, 64);
        glUnmapBuffer(GL_UNIFORM_BUFFER);
    }
    glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(previous));
    return mapped;
}

DrawState ReadGLES(const char* name)
{
    DrawState s;
    s.name = name;
    s.blending = glIsEnabled(GL_BLEND) ? 1 : 0;
    GLint v[4] = {};
    glGetIntegerv(GL_BLEND_SRC_RGB, &v[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &v[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &v[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &v[3]);
    // With blending off the factors are left at 0, as ReadMetal does, so that stale factors in the
    // GL context do not count as a difference.
    for (int i = 0; i < 4; ++i)
        s.factors[i] = s.blending ? EngineFactor(v[i]) : 0;
    if (glIsEnabled(GL_DEPTH_TEST))
    {
        GLint func = GL_ALWAYS;
        glGetIntegerv(GL_DEPTH_FUNC, &func);
        // The GL comparison functions are consecutive from GL_NEVER, so this yields 1 to 8 and
        // leaves 0 for a disabled test: GL_LEQUAL (0x0203) becomes 0x0203 - 0x0200 + 1 = 4.
        s.depthFunc = func - GL_NEVER + 1;
    }
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    s.depthWrite = mask ? 1 : 0;
    if (glIsEnabled(GL_CULL_FACE))
    {
        GLint face = GL_BACK;
        glGetIntegerv(GL_CULL_FACE_MODE, &face);
        s.cull = face == GL_FRONT ? kCullFront : kCullBack;
    }
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // The matrix may be a plain uniform or a member of the _ffTransform block, depending on the
    // program, so the block is tried when the plain uniform is absent.
    if (!ReadUniform(program, "glstate_matrix_mvp", s.mvp, true))
        ReadBlockMatrix(program, "_ffTransform", "glstate_matrix_mvp", s.mvp);
    // The ES device keeps the caller's projection: bring its depth range to Metal's.
    Matrix4x4f m;
    m.CopyFrom(s.mvp);
    // Applied to the whole product instead of the projection alone. A change of clip-space depth
    // multiplies from the left, so C * (P * V * W) is the same matrix as (C * P) * V * W.
    ConvertProjectionToDevice(m, false, false);
    std::memcpy(s.mvp, m.GetPtr(), 64);
    // Whether the draw is lit is told by the current program: it counts as lit when the diffuse
    // material colour is an active uniform.
    s.lit = ReadUniform(program, "_glesFrontMaterial.diffuse", s.diffuse, false);
    if (s.lit)
    {
        if (!ReadUniform(program, "glstate_lightmodel_ambient", s.ambient, false))
            ReadUniform(program, "_glesLightModel.ambient", s.ambient, false);
        ReadUniform(program, "movra_LightColor0", s.lightColor, false);
    }
    return s;
}

// Where a built-in vector lies in the fixed-function vertex block (-1: not there).
int VertexBlockOffset(const GpuProgramParameters& layout, const char* name)
{
    // Layout parameters carry name ids, not strings, so the name is turned into its id once and
    // the constant buffers are searched for it. The first match wins.
    const int32_t id = FastPropertyName(name).index;
    for (const GpuProgramParameters::ConstantBuffer& cb : layout.GetConstantBuffers())
        for (const GpuProgramParameters::ValueParameter& param : cb.valueParams)
            if (param.nameID == id)
                return param.index;
    return -1;
}

// Must run right after the draw, as the observer does: the current states, the last fixed-function
// key and the vertex region of the constant ring all describe the latest draw. A state the device
// does not have leaves its fields at zero.
DrawState ReadMetal(GfxDeviceMetal& device, const char* name, const GpuProgramParameters& layout)
{
    DrawState s;
    s.name = name;
    if (const GfxBlendState* blend = device.GetCurrentBlend())
    {
        // A write mask other than 15 also counts as blending here, even when the factors
        // themselves mean no blending.
        s.blending = !blend->IsBlendingOff() || blend->renderTargetWriteMask != 15 ? 1 : 0;
        if (s.blending)
        {
            s.factors[0] = blend->srcBlend;
            s.factors[1] = blend->dstBlend;
            s.factors[2] = blend->srcBlendAlpha;
            s.factors[3] = blend->dstBlendAlpha;
        }
    }
    if (const GfxDepthState* depth = device.GetCurrentDepth())
    {
        s.depthFunc = depth->depthFunc;
        s.depthWrite = depth->depthWrite;
    }
    if (const GfxRasterState* raster = device.GetCurrentRaster())
        s.cull = raster->cullMode;
    const uint8_t* region = device.GetFrameDevice().GetConstantRing().RegionAddress(kShaderVertex);
    // Without a vertex region the matrix stays zero and the draw counts as unlit, while the blend,
    // depth and cull state read above is still returned.
    if (region == nullptr)
        return s;
    // Built-in entry 0 is taken as the model-view-projection matrix; its location is a byte offset
    // into the region, and a negative one means the layout has none.
    const int mvp = layout.GetBuiltinParams().entries[0].location;
    if (mvp >= 0)
        std::memcpy(s.mvp, region + mvp, 64);
    s.lit = (device.GetLastFixedFunctionKey().flags & kMtlFFLighting) != 0;
    const auto read = [&](const char* builtin, float* out) {
        const int offset = VertexBlockOffset(layout, builtin);
        if (offset >= 0)
            std::memcpy(out, region + offset, 16);
    };
    if (s.lit)
    {
        read("_glesFrontMaterial.diffuse", s.diffuse);
        read("glstate_lightmodel_ambient", s.ambient);
        read("movra_LightColor0", s.lightColor);
    }
    return s;
}

// The tolerance is absolute for small values and relative for large ones: 0.0001 while |a| is at
// most 1, but 0.02 for a = 200. This absorbs rounding where the two devices multiply their
// matrices differently.
bool Near(const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-4f * std::max(1.0f, std::fabs(a[i])))
            return false;
    return true;
}

// Returns an empty string for equal draws, otherwise one word per differing group, each with a
// leading space, such as " blend cull". The lighting words exclude each other: a differing
// material hides a differing light, and colours are not looked at when only one side is lit.
std::string Differences(const DrawState& es, const DrawState& metal)
{
    std::string out;
    if (es.blending != metal.blending || std::memcmp(es.factors, metal.factors, sizeof(es.factors)) != 0)
        out += " blend";
    if (es.depthFunc != metal.depthFunc || es.depthWrite != metal.depthWrite)
        out += " depth";
    if (es.cull != metal.cull)
        out += " cull";
    if (!Near(es.mvp, metal.mvp, 16))
        out += " matrix";
    if (es.lit != metal.lit)
        out += " lighting";
    else if (es.lit && !Near(es.diffuse, metal.diffuse, 4))
        out += " material";
    else if (es.lit && (!Near(es.ambient, metal.ambient, 4) || !Near(es.lightColor, metal.lightColor, 4)))
        out += " light";
    return out;
}

MetalRenderSurface* BackBufferSurface(bool color)
{
    // The system device must already be set, since the texture is created from it.
    MetalRenderSurface* s = MetalCreateRenderSurface(nullptr, color, 0,
                                                     MetalSurfaceSize{kMetalCheckSize, kMetalCheckSize, 1, 1}, 0);
    mtl::TextureDescriptor d;
    d.pixelFormat = color ? mtl::PixelFormatBGRA8Unorm : mtl::PixelFormatDepth32Float;
    d.width = d.height = kMetalCheckSize;
    s->texture = GetMetalSystemDevice()->newTextureWithDescriptor(d);
    s->backBuffer = 1;
    return s;
}
} // namespace

int RunMetalCheck(const std::string& tracePath)
{
    std::vector<DrawState> es;
    std::vector<unsigned char> pixels;
    {
        // This scope ends with the ES device stopped, before any Metal device exists, so the
        // global device never refers to both.
        GfxDevice* device = gfxcheck::StartGLES3Device();
        if (device == nullptr)
            return 1;
        if (!offscreen_gles3::InstallBackBuffer(kMetalCheckSize, kMetalCheckSize, 1))
        {
            fprintf(stderr, "movra-gfxcheck: the off-screen back buffer is incomplete\n");
            return 1;
        }
        gfxcheck::SetDrawObserver([&es](GfxDevice&, const char* draw) { es.push_back(ReadGLES(draw)); });
        gfxcheck::DrawScene(*device, kMetalCheckSize, pixels);
        // The observer holds a reference to the local list, so it is cleared as soon as the scene
        // is drawn.
        gfxcheck::SetDrawObserver(nullptr);
        gfxcheck::StopGLES3Device(device);
    }

    std::vector<DrawState> metal;
    if (!tracePath.empty() && std::filesystem::path(tracePath).has_parent_path())
    {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(tracePath).parent_path(), ignored);
    }
    // The set-up order matters: the recording layer is enabled before the system device is
    // requested, the queue is made from that device, and the engine's Metal device is created
    // last, on top of both.
    mtl::EnableRecordingDevice(tracePath);
    SetMetalSystemDevice(mtl::CreateSystemDefaultDevice());
    mtl::CommandQueueRef queue = GetMetalSystemDevice()->newCommandQueue();
    MetalSetCommandQueue(queue);
    RegisterGfxDeviceMetal();
    GfxDeviceMetal* device = static_cast<GfxDeviceMetal*>(CreateRealGfxDevice(kGfxRendererMetal, false));
    if (device == nullptr)
    {
        fprintf(stderr, "movra-gfxcheck: no Metal device over the recording layer\n");
        return 1;
    }
    SetGfxDevice(device);
    SetRenderThreadGfxDevice(device);
    MetalRenderSurface* color = BackBufferSurface(true);
    MetalRenderSurface* depth = BackBufferSurface(false);
    MetalBeginFrameWithBackBuffer(color, depth, 1);
    GpuProgramParameters vertexLayout, fragmentLayout;
    // The same kind of layout tells ReadMetal where each built-in value lies in the vertex
    // constants, so it is built before the observer that captures it.
    BuildFixedFunctionMetalUniformLayouts(vertexLayout, fragmentLayout);
    gfxcheck::SetDrawObserver([&](GfxDevice&, const char* draw) { metal.push_back(ReadMetal(*device, draw, vertexLayout)); });
    gfxcheck::DrawScene(*device, kMetalCheckSize, pixels);
    gfxcheck::SetDrawObserver(nullptr);
    // DrawScene leaves the frame's command buffer open; it is taken over here, given its
    // completion handler before the commit, and the queue is drained before anything it may use is
    // destroyed.
    mtl::CommandBufferRef buffer = MetalReleaseCommandBuffer();
    if (buffer)
    {
        buffer->addCompletedHandler([](mtl::CommandBuffer&) { MetalNotifyFrameCompleted(1); });
        buffer->commit();
    }
    queue->Drain();
    // Read now because the device is deleted a few lines below.
    const size_t pipelines = device->PipelineStateCount();
    // Both global pointers are cleared before the delete so that neither is left dangling. The
    // surfaces, the queue and the system device follow, and the recording layer they came from is
    // switched off last.
    SetGfxDevice(nullptr);
    SetRenderThreadGfxDevice(nullptr);
    delete device;
    MetalResetFrameState();
    MetalDestroyRenderSurface(color);
    MetalDestroyRenderSurface(depth);
    queue.reset();
    SetMetalSystemDevice(nullptr);
    mtl::DisableRecordingDevice();

    int failures = 0;
    // A count mismatch adds one failure; the loop below then compares only the draws both lists
    // have, adding one for each pair that differs.
    if (es.size() != metal.size())
    {
        printf("draws: %zu on OpenGL ES 3.0, %zu on Metal\n", es.size(), metal.size());
        ++failures;
    }
    for (size_t i = 0; i < std::min(es.size(), metal.size()); ++i)
    {
        const std::string diff = Differences(es[i], metal[i]);
        // The temporary string behind c_str() lives until the end of the full printf call, so the
        // pointer stays valid while it is printed.
        printf("draw %zu (%s): %s\n", i + 1, es[i].name.c_str(), diff.empty() ? "equal" : ("differs:" + diff).c_str());
        failures += !diff.empty();
    }
    printf("Metal pipeline states: %zu\n", pipelines);
    if (!tracePath.empty())
        printf("wrote %s\n", tracePath.c_str());
    printf(failures == 0 ? "every draw equal on both devices\n" : "%d draws differ\n", failures);
    return failures == 0 ? 0 : 1;
}
