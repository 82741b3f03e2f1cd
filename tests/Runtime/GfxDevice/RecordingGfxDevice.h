/*
 * Engine code calls these classes through its usual interfaces, and they leave traces instead of
 * drawing: formatted lines in one ordered list, counters, and copies of the latest arguments. The
 * device creates vertex buffers linked to itself and owns a single dynamic buffer, whose chunks
 * are plain vectors. Public fields such as refuse, refuseMap, positionTexGen and unitLimit decide
 * what the stubs answer, so a test sets them first, runs the code, then reads the traces.
 */
#pragma once
// A device for testing the base: it derives from GfxThreadableDevice, supplies every pure
// operation by recording its call, and keeps what the base hands to the back end (matrices,
// texture bindings, immediate-mode vertices, dynamic-buffer chunks, custom-indexed draws).
#include <cstdarg>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace Prismel
{
class SubProgram;
// Being weak, the function may have no definition in a test program: its address is then null
// instead of the link failing. DestroySubProgram in the device below checks that address before
// calling.
void DestroySubProgram(SubProgram* subProgram) __attribute__((weak));
}

class RecordingVBO : public VBO
{
public:
    void UpdateVertexData(const VertexBufferData&) override {}
    // Keeps the count and the mask but not the indices themselves.
    void UpdateIndexData(const IndexBufferData& data) override
    {
        indexCount = data.count;
        indexTopologyMask = data.topologyMask;
        ++indexUpdates;
    }
    void DrawVBO(const ShaderChannelBindings&, uint32_t, uint32_t, int, uint32_t, uint32_t) override {}
    // The parameter indexCount hides the field of that name, so the field still holds the count
    // from the last UpdateIndexData after a draw.
    void DrawCustomIndexed(const ShaderChannelBindings&, const uint16_t* indices, uint32_t indexCount, int topology,
                           uint32_t firstVertex, uint32_t endVertex, uint32_t vertexCount) override
    {
        // Copied, so a test can read the indices after the caller's array is gone. Each draw
        // replaces those of the one before.
        drawnIndices.assign(indices, indices + indexCount);
        drawTopology = topology;
        drawFirstVertex = firstVertex;
        drawEndVertex = endVertex;
        drawVertexCount = vertexCount;
        ++draws;
    }
    // Hands out the same block of memory whichever stream is asked for, and marks that stream in
    // the base class's array, which stream must be a valid index into.
    bool MapVertexStream(VertexStreamMapping& out, int stream) override
    {
        // Counted before the refusal, so maps includes failed attempts; a refused map leaves out
        // and the stream's mark untouched.
        ++maps;
        if (refuseMap)
            return false;
        out.pointer = mapped.data();
        // The block is read as 12-byte vertices: the default 768 bytes give 64. Resizing mapped in
        // a test changes the count reported here.
        out.vertexCount = static_cast<int>(mapped.size() / 12);
        out.stride = 12;
        m_StreamMapped[stream] = 1;
        return true;
    }
    void UnmapVertexStream(int stream) override
    {
        ++unmaps;
        m_StreamMapped[stream] = 0;
    }
    bool VertexBufferNeedsRefill() const override { return false; }
    int BufferObjectBytes() const override { return 0; }
    uint64_t GetRuntimeMemorySize() const override { return 0; }
    void RebuildAfterContextLoss() override { ++rebuilds; }

    // Fills the base's client-side copy directly, since UpdateVertexData is empty here. Only the
    // pointer is stored, so the caller must keep the bytes alive while the buffer may read them.
    void SetClientCopy(const uint8_t* data, int vertexCount, const VertexStreamInfo& stream0)
    {
        m_ClientVertexData = data;
        m_VertexCount = vertexCount;
        m_Streams[0] = stream0;
    }

    std::vector<uint16_t> drawnIndices;
    int drawTopology = -1;
    uint32_t drawFirstVertex = 0, drawEndVertex = 0, drawVertexCount = 0;
    // draws counts custom-indexed draws only, as DrawVBO does nothing.
    int draws = 0, maps = 0, unmaps = 0, rebuilds = 0;
    // -1 means no index update has come yet, which tells that case from an update with a count of
    // 0.
    int indexUpdates = 0, indexCount = -1;
    uint32_t indexTopologyMask = 0;
    bool refuseMap = false;
    std::vector<uint8_t> mapped = std::vector<uint8_t>(12 * 64);
};

// Stands in for the shared dynamic buffer. The last request's arguments and the memory handed out
// stay readable after the chunk is released and drawn.
class RecordingDynamicVBO : public DynamicVBO
{
public:
    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int kind, void** outVertices,
                  void** outIndices) override
    {
        // The request is noted before refuse is looked at, so a refused one is visible to the test
        // as well.
        ++chunkRequests;
        lastMask = channelMask;
        lastKind = kind;
        lastMaxIndices = maxIndices;
        // A refusal clears both output pointers but leaves the vectors of the previous chunk as
        // they were.
        if (refuse)
        {
            *outVertices = nullptr;
            *outIndices = nullptr;
            return false;
        }
        // The 0xCD fill makes bytes that the caller never wrote easy to spot. Four vertices with a
        // stride of 16 would give 64 bytes. The next request refills the same vector, so pointers
        // from an earlier chunk must not be used after it.
        vertices.assign(static_cast<size_t>(maxVertices) * VertexStrideForChannelMask(channelMask), 0xCD);
        // With maxIndices 0 the vector is empty, but its data() may still be non-null, so the
        // pointer does not tell whether indices were asked for.
        indices.assign(maxIndices, 0xFFFF);
        *outVertices = vertices.data();
        *outIndices = indices.data();
        return true;
    }
    // The vectors keep the size that was requested; only the first releasedVertices and
    // releasedIndices entries count as used.
    void ReleaseChunk(uint32_t vertexCount, uint32_t indexCount) override
    {
        ++releases;
        releasedVertices = vertexCount;
        releasedIndices = indexCount;
    }
    void DrawChunk(const ShaderChannelBindings&) override { ++draws; }
    void Recreate() override { ++recreates; }

    bool refuse = false;
    int chunkRequests = 0, releases = 0, draws = 0, recreates = 0;
    uint32_t lastMask = 0, lastMaxIndices = 0, releasedVertices = 0, releasedIndices = 0;
    int lastKind = -1;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
};

class RecordingGfxDevice : public GfxThreadableDevice
{
public:
    // All fields are initialised before this body runs, so recording already works here. The
    // closing InvalidateState() puts an entry in calls, which a test that checks the whole list
    // has to expect.
    explicit RecordingGfxDevice(int renderer = kGfxRendererOpenGLES30)
    {
        ResetBase();
        m_Renderer = renderer;
        // Every renderer other than Metal is treated as using OpenGL's texture coordinates.
        m_UsesOpenGLTextureCoords = renderer != kGfxRendererMetal;
        InvalidateState();
    }

    std::vector<std::string> calls;
    // In the format attribute the hidden this argument is number 1, so the format string is 2 and
    // the values start at 3.
    void Record(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        calls.push_back(VFormatString(format, args));
        va_end(args);
    }
    // Counts the entries that begin with prefix; rfind from position 0 tests the start only.
    // "SetTexture" therefore also matches "SetTextureTransform 0 2 0 1", while "SetTexture " with
    // a space at the end does not.
    int CountCalls(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    // What the back end received.
    Matrix4x4f world;
    int scaleKind = -1;
    bool mirrored = false;
    struct Vertex
    {
        float x, y, z;
    };
    std::vector<Vertex> immediateVertices;
    std::vector<int> immediateBegins;
    int immediateNormals = 0;
    bool positionTexGen = false;
    bool normalTexGen = false;
    int combinerStages = 0;
    int unitLimit = 8;
    RecordingDynamicVBO dynamicVBO;

    void InvalidateState() override { Record("InvalidateState"); }
    void Clear(uint32_t flags, const float*, float, int) override { Record("Clear %u", flags); }
    // Equal descriptors get the same object back, so pointers can be compared to see whether a
    // state was reused. Map entries do not move when others are added, so the pointer stays good
    // as long as the device lives, and the caller must not delete it. The depth, stencil and
    // raster versions work the same way.
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override
    {
        DeviceBlendState& s = m_Blend[state];
        s.sourceState = state;
        return &s;
    }
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override
    {
        DeviceDepthState& s = m_Depth[state];
        s.sourceState = state;
        return &s;
    }
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override
    {
        DeviceStencilState& s = m_Stencil[state];
        s.sourceState = state;
        return &s;
    }
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override
    {
        DeviceRasterState& s = m_Raster[state];
        s.sourceState = state;
        return &s;
    }
    void SetBlendState(const DeviceBlendState*, float) override { Record("SetBlendState"); }
    void SetRasterState(const DeviceRasterState*) override { Record("SetRasterState"); }
    void SetDepthState(const DeviceDepthState*) override { Record("SetDepthState"); }
    void SetStencilState(const DeviceStencilState*, int) override { Record("SetStencilState"); }
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetUserBackfaceMode(bool) override {}
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetWorldMatrix(const Matrix4x4f& m) override
    {
        world = m;
        Record("SetWorldMatrix");
    }
    // View and projection live in the base's built-in parameters, where the getters below read
    // them back, while the world matrix has a field of its own. Neither of these two setters adds
    // to calls.
    void SetViewMatrix(const Matrix4x4f& m) override { m_BuiltinParamValues.SetMatrixParam(kShaderMatView, m); }
    void SetProjectionMatrix(const Matrix4x4f& m) override { m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, m); }
    void GetWorldViewMatrix(Matrix4x4f& out) const override { out = world; }
    void GetWorldMatrix(Matrix4x4f& out) const override { out = world; }
    void GetViewMatrix(Matrix4x4f& out) const override { out = m_BuiltinParamValues.GetMatrixParam(kShaderMatView); }
    void GetProjectionMatrix(Matrix4x4f& out) const override
    {
        out = m_BuiltinParamValues.GetMatrixParam(kShaderMatProj);
    }
    // No conversion to a device clip space is made: the result equals the projection that was set.
    void GetDeviceProjectionMatrix(Matrix4x4f& out) const override { GetProjectionMatrix(out); }
    void SetWorldTransformKind(int kind, bool mirror) override
    {
        scaleKind = kind;
        mirrored = mirror;
    }
    void SetFixedFunctionLighting(bool, bool, int) override {}
    void SetMaterial(const float*, const float*, const float*, const float*, float) override {}
    void SetColor(const float*) override { Record("SetColor"); }
    void SetViewport(int, int, int, int) override {}
    // SetViewport keeps nothing, so the answer is four zeros whatever was set; the scissor
    // rectangle behaves alike.
    void GetViewport(int* r) const override { r[0] = r[1] = r[2] = r[3] = 0; }
    void SetScissorRect(int, int, int, int) override {}
    void DisableScissor() override {}
    bool IsScissorEnabled() const override { return false; }
    void GetScissorRect(int* r) const override { r[0] = r[1] = r[2] = r[3] = 0; }
    TextureCombinersHandle CreateTextureCombiners(int, const Prismel::TexEnv* const*, const Prismel::PropertySheet*,
                                                  bool, bool, const uint32_t* = nullptr,
                                                  const Prismel::TextureStage* = nullptr) override
    {
        return TextureCombinersHandle();
    }
    void DeleteTextureCombiners(TextureCombinersHandle& h) override { h.object = nullptr; }
    void SetTextureCombiners(TextureCombinersHandle, const Prismel::PropertySheet*) override {}
    void SetTexture(int kind, int unit, int sampler, TextureID texture, int dimension, float bias) override
    {
        // The order is kind, unit, sampler, texture, dimension, bias: texture 77 on unit 1 might
        // read "SetTexture 1 1 0 77 2 0.5". The casts make the values match %llu and %g whatever
        // width TextureID has.
        Record("SetTexture %d %d %d %llu %d %g", kind, unit, sampler, static_cast<unsigned long long>(texture),
               dimension, static_cast<double>(bias));
    }
    void SetTextureParams(TextureID, int, int, int, int, bool, int) override {}
    void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float*) override
    {
        // The matrix itself is not recorded, only whether it was the identity, as 1 or 0.
        Record("SetTextureTransform %d %d %d %d", unit, dimension, texGen, identity ? 1 : 0);
    }
    void SetTextureName(TextureID, const char*) override {}
    bool IsShaderActive(int) const override { return false; }
    void DestroySubProgram(Prismel::SubProgram* subProgram) override
    {
        Record("DestroySubProgram");
        // Only programs that link the shader module make sub-programs.
        if (&Prismel::DestroySubProgram != nullptr)
            Prismel::DestroySubProgram(subProgram);
    }
    void DisableLights(int) override {}
    void SetLight(int index, const VertexLightData& data) override { SetupVertexLightParams(*this, index, data); }
    void SetAmbient(const float* a) override { m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient, a); }
    void EnableFog(const GfxFogParams& fog) override { m_FogParams = fog; }
    // Only the mode and the density are reset; the other fog values stay as EnableFog left them.
    void DisableFog() override
    {
        m_FogParams.mode = kFogDisabled;
        m_FogParams.density = 0.0f;
    }
    // The caller owns the buffer and gives it back through DeleteVBO. Linking ties it to this
    // device, for base code that walks the device's buffers, as ReloadResources does.
    VBO* CreateVBO() override
    {
        RecordingVBO* vbo = new RecordingVBO;
        LinkVBO(*this, vbo);
        return vbo;
    }
    void DeleteVBO(VBO* vbo) override { delete vbo; }
    // The same member is returned each time, so a test can look at dynamicVBO for whatever the
    // base did through this reference.
    DynamicVBO& GetDynamicVBO() override { return dynamicVBO; }
    GPUSkinningInfo* CreateGPUSkinningInfo() override { return nullptr; }
    void DeleteGPUSkinningInfo(GPUSkinningInfo*) override {}
    void SkinOnGPU(GPUSkinningInfo*, bool) override {}
    void UpdateSkinSourceData(GPUSkinningInfo*, const void*, const void*, bool) override {}
    void UpdateSkinBonePoses(GPUSkinningInfo*, int, const Matrix4x4f*) override {}
    // Surfaces are empty handles, here and in the depth version, so code under test must not
    // expect anything behind them.
    RenderSurfaceHandle CreateRenderColorSurface(TextureID, int, int, int, int, int, int, uint32_t) override
    {
        return RenderSurfaceHandle();
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID, int, int, int, int, int, uint32_t) override
    {
        return RenderSurfaceHandle();
    }
    void DestroyRenderSurface(RenderSurfaceHandle& s) override { s = RenderSurfaceHandle(); }
    void SetRenderTargets(int count, const RenderSurfaceHandle*, RenderSurfaceHandle, int, int) override
    {
        Record("SetRenderTargets %d", count);
    }
    void ResolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) override {}
    void RefreshSurfaceFlags(RenderSurfaceHandle&) override {}
    RenderSurfaceHandle GetActiveRenderColorSurface(int) const override { return RenderSurfaceHandle(); }
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return RenderSurfaceHandle(); }
    void SetSurfaceFlags(RenderSurfaceHandle, uint32_t, uint32_t) override {}
    void UploadTexture2D(TextureID, int, const uint8_t*, int, int, int, int, int, uint32_t, int, int, int) override {}
    void UploadTextureSubData2D(TextureID, const uint8_t*, int, int, int, int, int, int, int, int) override {}
    void UploadTextureCube(TextureID, const uint8_t*, int, int, int, int, int, uint32_t, int) override {}
    void UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, int, int, uint32_t) override {}
    // Uploads store nothing, so the only thing to undo is the base's entry for the texture.
    void DeleteTexture(TextureID texture) override { RemoveNativeTexture(texture); }
    bool PresentsAfterRendering() const override { return true; }
    void BeginFrame() override
    {
        // The base's flag is kept up to date here, as no other line of this class sets it when a
        // frame starts or ends.
        m_InsideFrame = true;
        Record("BeginFrame");
    }
    void EndFrame() override
    {
        m_InsideFrame = false;
        Record("EndFrame");
    }
    void PresentFrame() override { Record("PresentFrame"); }
    bool IsValidState() override { return true; }
    void FinishRendering() override { Record("FinishRendering"); }
    // Vertices pile up over successive batches, because ImmediateBegin does not clear them. A test
    // that wants one batch alone must empty the vector itself.
    void ImmediateVertex(float x, float y, float z) override { immediateVertices.push_back(Vertex{x, y, z}); }
    void ImmediateNormal(float, float, float) override { ++immediateNormals; }
    void ImmediateColor(float, float, float, float) override {}
    void ImmediateTexCoordAll(float, float, float) override {}
    void ImmediateTexCoord(int, float, float, float) override {}
    void ImmediateBegin(int type) override { immediateBegins.push_back(type); }
    void ImmediateEnd() override { Record("ImmediateEnd"); }
    bool CaptureScreenshot(int, int, int, int, uint8_t*) override { return false; }
    bool ReadbackImage(ImageReference&, int, int, int, int, int, int) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int, int, int, int) override {}
    void PrepareForDraw() override {}
    // One switch answers for every unit, and for the "any unit" question too, so the two cannot
    // disagree.
    bool IsPositionRequiredForTexGen(int) const override { return positionTexGen; }
    bool IsNormalRequiredForTexGen(int) const override { return normalTexGen; }
    bool IsPositionRequiredForAnyTexGen() const override { return positionTexGen; }
    bool IsNormalRequiredForAnyTexGen() const override { return normalTexGen; }
    void ReloadResources() override { ForEachVBORecreate(*this); }
    // Only the call is noted; none of the pointer arrays is read.
    void SetShadersThreadable(const ShaderChannelBindings*, GpuProgram* const*, const GpuProgramParameters* const*,
                              const uint8_t* const*) override
    {
        Record("SetShadersThreadable");
    }
    void CreateShaderParameters(Prismel::SubProgram*, int fogMode) override
    {
        Record("CreateShaderParameters %d", fogMode);
    }

    // Base state the tests read.
    GfxDeviceStats& Stats() { return m_Stats; }
    // Opens the base's reset to tests. It has no line that clears calls or the other recording
    // fields, so a test empties those itself where needed.
    void ResetForTest() { ResetBase(); }

protected:
    // The handle is ignored: CreateTextureCombiners gives out empty ones, so the test sets the
    // stage count through combinerStages.
    int GetCombinerStageCount(TextureCombinersHandle) const override { return combinerStages; }
    int GetTextureUnitCount() const override { return unitLimit; }
    void SetTextureEnvColor(int unit, const float*) override { Record("SetTextureEnvColor %d", unit); }
    void ClearTexGenFrom(int unit) override { Record("ClearTexGenFrom %d", unit); }

private:
    // DescriptorOrder gives the map its sorting; two descriptors of which neither sorts before the
    // other count as equal and share an entry.
    std::map<GfxBlendState, DeviceBlendState, DescriptorOrder<GfxBlendState>> m_Blend;
    std::map<GfxDepthState, DeviceDepthState, DescriptorOrder<GfxDepthState>> m_Depth;
    std::map<GfxStencilState, DeviceStencilState, DescriptorOrder<GfxStencilState>> m_Stencil;
    std::map<GfxRasterState, DeviceRasterState, DescriptorOrder<GfxRasterState>> m_Raster;
};

// Collects the engine's reports (errors, warnings, logs) and console prints during a test.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> messages;
    std::vector<std::string> console;
    int Count(const std::string& text) const;
    int CountConsole(const std::string& text) const;
};
