/*
 * Records engine state and turns it into Metal encoder calls when a draw comes. Setters store
 * pointers or values and raise dirty flags. The frame layer m_Frame calls back through hooks
 * installed in the constructor, above all SetupDraw, which picks programs, gets the pipeline,
 * writes constants and sends the dirty state. When the caller gives no vertex or no fragment
 * program, a pair generated from the fixed-function state is used from a process-wide cache.
 * Constants go through a ring in a strict order: begin a layout, reserve regions, allocate the
 * chunk, write values, finish the chunk. The engine sees frame-layer surfaces through handle
 * objects kept in one static map.
 */
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"
#include "Runtime/GfxDevice/Metal/MetalSurfaces.h"
#include "Runtime/Shaders/CombinerDescriptor.h"
#include "Runtime/Shaders/Prismel/RuntimeProgram.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/PropertyBlock.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "base/Logging.h"

namespace
{
// Not an owner: the constructor stores the device here, and the destructor clears it only if it
// still names that device.
GfxDeviceMetal* g_MetalGfxDevice = nullptr;

// Gives -1 for a name the builtin table does not know. Callers keep the result in a function
// static, so the search by name runs once per name and not on every state change.
int BuiltinVector(const char* name)
{
    int index = -1;
    return BuiltinShaderParams::Find(name, index) ? index : -1;
}

// Takes the result of BuiltinVector as it comes: -1 means the name is unknown and the value is
// dropped without an error.
void SetBuiltin(BuiltinShaderParamValues& values, int index, const float* four)
{
    if (index >= 0)
        values.SetVectorParam(index, four);
}

// The engine's surface record the callers read, in front of the frame layer's record.
struct MetalSurfaceHandle : RenderSurfaceBase
{
    // Borrowed from the frame layer; the handle does not keep the record alive.
    MetalRenderSurface* surface = nullptr;
};
// Owns one handle per surface record, keyed by the record's address. The handles sit behind
// unique_ptr, so their addresses stay the same while the map grows, and the engine can hold them
// as plain pointers. Erasing an entry frees the handle and leaves copies of that pointer dangling.
std::map<const MetalRenderSurface*, std::unique_ptr<MetalSurfaceHandle>>& SurfaceHandles()
{
    static std::map<const MetalRenderSurface*, std::unique_ptr<MetalSurfaceHandle>> handles;
    return handles;
}
// Finds or makes the handle of a record and copies the record's fields into it on every call, not
// only on the first. Calling it again is therefore the way to refresh what the engine reads after
// a record has changed; the object returned is the same one. A null record gives an empty handle.
RenderSurfaceHandle HandleOf(MetalRenderSurface* surface)
{
    if (surface == nullptr)
        return RenderSurfaceHandle();
    std::unique_ptr<MetalSurfaceHandle>& handle = SurfaceHandles()[surface];
    if (!handle)
        handle = std::make_unique<MetalSurfaceHandle>();
    handle->surface = surface;
    handle->textureID = surface->textureID;
    handle->width = surface->width;
    handle->height = surface->height;
    handle->samples = surface->samples;
    handle->flags = surface->flags;
    handle->backBuffer = surface->backBuffer != 0;
    return RenderSurfaceHandle(handle.get());
}
// The way back from HandleOf. The cast is valid only for handles made there, as it assumes that
// the object is a MetalSurfaceHandle; an empty handle gives null.
MetalRenderSurface* SurfaceOf(RenderSurfaceHandle handle)
{
    return handle.object ? static_cast<MetalSurfaceHandle*>(handle.object)->surface : nullptr;
}

// The device's combiner record: units, their environments, a texgen override per unit (15:
// none), the pass's combiner words and what each unit names (resolved against the sheet of
// every draw; empty when the pass gave no stages).
struct MetalCombinerSet
{
    // What one unit names, kept unresolved, so that the same set can give other textures, matrices
    // and colours with another property sheet. -1 stands for no name.
    struct Stage
    {
        int textureName = -1;
        int matrixName = -1;
        Prismel::ParserVector constantColor;
    };
    // As given at creation and possibly above 8, while the word arrays below hold 8 entries; code
    // that indexes them must clamp first.
    int count = 0;
    // Borrowed: only the pointer to the caller's array is stored, so that array has to outlive the
    // set. It is read when no stages were copied.
    const Prismel::TexEnv* const* environments = nullptr;
    // Four bits per unit, with unit i at bit 4 * i. If unit 1 is forced to mode 3 and the others
    // are left alone, the word is 0xFFFFFF3F.
    uint32_t overrides = 0;
    uint32_t colorCombiners[8];
    uint32_t alphaCombiners[8];
    std::vector<Stage> stages;
};

// Process-wide fixed-function programs and their two uniform layouts.
struct FixedFunctionPrograms
{
    // Both maps take the full state key but order it differently, so one key can be known to one
    // map and new to the other. A null program is a valid entry: it records a build that failed.
    std::map<FixedFunctionStateKey, std::unique_ptr<GpuProgramMetal>, FixedFunctionVertexOrder> vertex;
    std::map<FixedFunctionStateKey, std::unique_ptr<GpuProgramMetal>, FixedFunctionFragmentOrder> fragment;
    std::unique_ptr<GpuProgramParameters> vertexLayout;
    std::unique_ptr<GpuProgramParameters> fragmentLayout;
};
// Created on first use and not touched by the device's destructor, so the compiled programs remain
// for a device created later.
FixedFunctionPrograms& Programs()
{
    static FixedFunctionPrograms programs;
    return programs;
}

// Finds where a constant buffer starts in a region that holds a program's buffers one after
// another, by adding up the sizes in front of it. With buffers of 256 and 64 bytes at bind points
// 0 and 3, bind point 3 starts at 256. An unknown bind point gives 0, the same as the first
// buffer.
int BufferStart(const GpuProgramParameters& params, int bindPoint)
{
    int start = 0;
    for (const GpuProgramParameters::ConstantBuffer& cb : params.GetConstantBuffers())
    {
        if (cb.bindIndex == bindPoint)
            return start;
        start += cb.size;
    }
    return 0;
}

// Indexed by texture unit, so the order of the names must follow the unit numbers.
const char* kTexEnvColorNames[8] = {"_glesTextureEnvColor0", "_glesTextureEnvColor1", "_glesTextureEnvColor2",
                                    "_glesTextureEnvColor3", "_glesTextureEnvColor4", "_glesTextureEnvColor5",
                                    "_glesTextureEnvColor6", "_glesTextureEnvColor7"};
} // namespace

GfxDeviceMetal* GetMetalGfxDevice() { return g_MetalGfxDevice; }

// Fills the capability record with fixed values; only the renderer text comes from outside, and a
// null name becomes an empty text.
void InitMetalCaps(DeviceCapabilities& caps, const char* rendererName)
{
    ConsolePrintf("Initializing Metal device caps\n");
    caps.rendererText = rendererName ? rendererName : "";
    caps.vendorText = "Apple";
    caps.versionText = "Metal";
    caps.rendererKind = kGfxRendererMetal;
    caps.shaderLevel = 30;
    caps.maxLights = 8;
    caps.maxTextureUnits = 16;
    caps.textureUnitLimit = 16;
    caps.maxTextureSize = caps.maxCubeMapSize = caps.maxRenderTextureSize = kMetalMaxTextureSize;
    caps.nonPowerOfTwoTextures = 2;
    // Of the texture formats only 14, 30 to 33 and 41 to 47 are flagged: no R16 (9), no DXT (10 to 12).
    caps.r16Textures = false;
    caps.dxtTextures = false;
    caps.softShadowsUnavailable = false;
    caps.hasRenderToTexture = caps.hasRenderToCubemap = true;
    caps.hasStencil = caps.hasTwoSidedStencil = true;
    caps.hasNativeDepthTexture = true;
    // The Metal device reads and writes no sRGB either.
    caps.hasSRGBReadWrite = false;
    caps.volumeTextures = true;
    caps.renderTextureMipMaps = true;
    // Has to agree with m_UsesOpenGLTextureCoords, which the device's constructor sets to the same
    // value.
    caps.usesOpenGLTextureCoords = false;
    caps.partialViewportClear = false;
    caps.hasNativeShadowMap = true;
    caps.hasScreenSpaceShadows = false;
    caps.hasSampleableDepthBuffer = true;
    caps.halfFloatVertices = true;
    // Writes each of the 21 entries, so nothing from an earlier fill survives: formats 7, 9, 10
    // and 20 are off, the rest on.
    for (int f = 0; f < 21; ++f)
        caps.renderTextureFormats[f] = !(f == 7 || f == 9 || f == 10 || f == 20);
    for (int f = 0; f < 60; ++f)
        caps.textureFormats[f] = f == 14 || (f >= 30 && f <= 33) || (f >= 41 && f <= 47);
    caps.maxAnisotropy = 16;
    caps.maxRenderTargets = 4;
}

// The factory behind RegisterGfxDeviceMetal. A null result means that there is no Metal device;
// the window rectangle has already been updated by then. Otherwise the caller owns the new device.
GfxDevice* CreateGfxDeviceMetal()
{
    // The shell's display renders first and tells its size; without one the size is the window
    // rectangle the shell already gave the render manager.
    RenderManager& renderManager = GetRenderManager();
    int width = static_cast<int>(renderManager.GetWindowRect().width);
    int height = static_cast<int>(renderManager.GetWindowRect().height);
    if (MetalDisplayRenderingFunction initDisplay = GetMetalDisplayRenderingFunction())
        initDisplay(width, height);
    ConsolePrintf("Init: screen size %ix%i\n", width, height);
    renderManager.SetWindowRect(Rectf(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
    // The Metal device is the shell's, made at start-up; without it there is no device.
    mtl::Device* system = GetMetalSystemDevice();
    if (system == nullptr)
        return nullptr;
    // The capabilities are filled before the device is constructed, and a device without a label
    // gets a fixed name instead of an empty one.
    InitMetalCaps(GetDeviceCapabilities(), system->label.empty() ? "Metal recording device" : system->label.c_str());
    return new GfxDeviceMetal();
}

// The result belongs to the handle map: it stays valid until the surface is forgotten or
// destroyed, or until the device goes away, and must not be deleted by the caller.
RenderSurfaceBase* GetMetalEngineSurfaceHandle(MetalRenderSurface* surface)
{
    return HandleOf(surface).object;
}

// The address serves only as a map key and is not dereferenced. Call it when a record goes away by
// a route other than DestroyRenderSurface, which erases the handle itself.
void ForgetMetalEngineSurfaceHandle(const MetalRenderSurface* surface)
{
    SurfaceHandles().erase(surface);
}

// Only registers; the device itself is made later, when the factory function is called.
void RegisterGfxDeviceMetal()
{
    RegisterRealGfxDeviceFactory(kGfxRendererMetal, &CreateGfxDeviceMetal);
    RegisterMetalGpuPrograms();
}

// The globals are set first, so that code reached from the rest of the constructor can already
// find the device, its frame layer and its constant ring.
GfxDeviceMetal::GfxDeviceMetal()
{
    g_MetalGfxDevice = this;
    m_Renderer = kGfxRendererMetal;
    m_MaxBufferedFrames = -1;
    m_UsesOpenGLTextureCoords = false;
    SetMetalFrameDevice(&m_Frame);
    SetMetalConstantRing(&m_Frame.GetConstantRing());
    // The hooks capture this and live in a member of the same object, so they cannot outlive the
    // device, but the device must also stay at its address: a copied or moved one would call into
    // the old object.
    m_Frame.invalidateState = [this]() { InvalidateState(); };
    m_Frame.setupDraw = [this](const MetalVertexDeclaration* declaration) { return SetupDraw(declaration); };
    // The dynamic buffer is made on first use, so there may be nothing to start yet. The completed
    // frame number is read at the time of the call and not when the hook is installed.
    m_Frame.startDynamicBuffer = [this](int frame) {
        if (m_DynamicVBO)
            m_DynamicVBO->StartFrame(frame, GetMetalFrameState().completedFrame.load());
    };
    m_Frame.clearWithQuad = [this](uint32_t flags, const float color[4]) {
        // A clear inside a pass: a quad over the viewport in the clear colour.
        if ((flags & kMetalClearColor) == 0)
            return;
        // Saved before the view is changed, because SetViewMatrix resets the world matrix to
        // identity. With all three matrices at identity the corners from -1 to 1 span the whole
        // viewport.
        const Matrix4x4f world = m_World, projection = m_Projection;
        Matrix4x4f view;
        GetViewMatrix(view);
        Matrix4x4f identity;
        SetViewMatrix(identity);
        SetProjectionMatrix(identity);
        GpuProgram* none[kShaderKindCount] = {};
        const GpuProgramParameters* noParams[kShaderKindCount] = {};
        const uint8_t* noValues[kShaderKindCount] = {};
        // With no caller programs the quad is drawn by the fixed-function path; with no units and
        // lighting off, neither textures nor lights change its colour.
        SetShadersThreadable(nullptr, none, noParams, noValues);
        m_UnitCount = 0;
        const bool lighting = m_Lighting;
        m_Lighting = false;
        ImmediateBegin(kPrimitiveQuads);
        SetColor(color);
        ImmediateColor(color[0], color[1], color[2], color[3]);
        ImmediateVertex(-1, -1, 0);
        ImmediateVertex(-1, 1, 0);
        ImmediateVertex(1, 1, 0);
        ImmediateVertex(1, -1, 0);
        ImmediateEnd();
        m_Lighting = lighting;
        // The order matters: SetViewMatrix multiplies with the current projection and wipes the
        // world matrix, so the projection has to be back before the view, and the world matrix
        // comes last.
        SetProjectionMatrix(projection);
        SetViewMatrix(view);
        SetWorldMatrix(world);
    };
    MetalFrameState& state = GetMetalFrameState();
    // The two back-buffer records live in the shared frame state, not on the heap of surfaces.
    // Their backBuffer mark is what keeps DestroyRenderSurface from freeing them.
    state.backBufferColor.color = 1;
    state.backBufferColor.backBuffer = 1;
    state.backBufferColor.samples = 1;
    state.backBufferDepth.color = 0;
    state.backBufferDepth.backBuffer = 1;
    state.backBufferDepth.samples = 1;
    m_BackBufferColor = HandleOf(&state.backBufferColor);
    m_BackBufferDepth = HandleOf(&state.backBufferDepth);
    m_Frame.GetConstantRing().BeginFrame(0);
    ResetBase();
    // Set once more after ResetBase, so that these members hold the Metal values whatever that
    // call leaves in them.
    m_Renderer = kGfxRendererMetal;
    m_MaxBufferedFrames = -1;
    m_UsesOpenGLTextureCoords = false;
    m_FramebufferDepthFormat = 2;
    m_BackBufferColor = HandleOf(&state.backBufferColor);
    m_BackBufferDepth = HandleOf(&state.backBufferDepth);
    InvalidateState();
    ResetFrameStats();
}

// Ends the open encoder first, so that no encoding is under way when the pipelines, samplers and
// buffers it may use are released.
GfxDeviceMetal::~GfxDeviceMetal()
{
    MetalEndCurrentEncoder();
    MetalReleaseTransientIndexRings();
    m_DynamicVBO.reset();
    m_Pipelines.Release();
    m_DepthStencils.Release();
    m_Samplers.Release();
    m_Frame.GetConstantRing().Release();
    m_Fog.Release();
    // These programs belong to the caller; they are forgotten here, not deleted.
    for (GpuProgram*& program : m_CallerPrograms)
        program = nullptr;
    // From here on each surface handle given to the engine is invalid, those of the back buffers
    // included.
    SurfaceHandles().clear();
    // Each global is cleared only while it still points into this device, so a device that
    // registered itself later keeps its own entries.
    if (GetMetalConstantRing() == &m_Frame.GetConstantRing())
        SetMetalConstantRing(nullptr);
    if (GetMetalFrameDevice() == &m_Frame)
        SetMetalFrameDevice(nullptr);
    if (g_MetalGfxDevice == this)
        g_MetalGfxDevice = nullptr;
}

// ---- State ------------------------------------------------------------------------------

void GfxDeviceMetal::ResetTextureUnit(int unit) { m_Units[unit].Reset(); }

// Forgets what is believed to be set on the encoder, so that the next draw sends it all again. It
// also runs as the frame layer's invalidateState hook. The state pointers become null, so callers
// have to set their blend, raster, depth and stencil states anew; matrices, lights, material and
// fog are kept.
void GfxDeviceMetal::InvalidateState()
{
    m_Immediate.clear();
    m_CurrentVertex = MetalImmediateVertex{};
    m_Blend = nullptr;
    m_Raster = nullptr;
    m_Depth = nullptr;
    m_Stencil = nullptr;
    m_RasterDirty = m_DepthStencilDirty = true;
    for (int kind = 0; kind < kShaderKindCount; ++kind)
    {
        m_DrawPrograms[kind] = nullptr;
        m_Params[kind] = nullptr;
        m_CallerPrograms[kind] = nullptr;
        // -1 marks the slot as unbound. Without it SetTexture would compare equal for the texture
        // bound last and skip a bind that is needed.
        for (int64_t& id : m_BoundTextures[kind])
            id = -1;
    }
    m_Frame.ForgetEncoderBindings();
    m_LastPipeline = nullptr;
    // Differs from any real reference value, so the next SetStencilState counts as a change even
    // if it passes the null state again.
    m_StencilRef = -1;
    m_UnitCount = 0;
    for (int unit = 0; unit < 8; ++unit)
        ResetTextureUnit(unit);
    m_TexGenPositionMask = m_TexGenNormalMask = 0;
}

// The frame layer decides how to clear; inside a pass it can come back through the clearWithQuad
// hook, which draws with this device and changes its state on the way.
void GfxDeviceMetal::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    m_Frame.Clear(clearFlags, color, depth, stencil);
}

void GfxDeviceMetal::SetInvertProjection(bool invert)
{
    if (invert == m_InvertProjection)
        return;
    GfxDevice::SetInvertProjection(invert);
    m_MatrixDirty |= 4;
    // Both depend on the flip: the front-face winding is worked out from it in SetupDraw, and it
    // is a field of the depth-stencil key.
    m_RasterDirty = m_DepthStencilDirty = true;
}

// Equal descriptions share one entry, so two states are equal exactly when their pointers are; the
// setters rely on this when they compare pointers to detect a change. The map lookup inserts an
// empty slot, which is filled the first time. The device owns the entry and the caller must not
// delete it.
DeviceBlendState* GfxDeviceMetal::CreateBlendState(const GfxBlendState& state)
{
    std::unique_ptr<BlendEntry>& entry = m_BlendStates[state];
    if (!entry)
    {
        entry = std::make_unique<BlendEntry>();
        entry->sourceState = state;
    }
    return entry.get();
}

// Shared in the same way as blend states; SetDepthState and the depth-stencil key work with the
// address of sourceState, which stays put because the entry is on the heap.
DeviceDepthState* GfxDeviceMetal::CreateDepthState(const GfxDepthState& state)
{
    std::unique_ptr<DepthEntry>& entry = m_DepthStates[state];
    if (!entry)
    {
        entry = std::make_unique<DepthEntry>();
        entry->sourceState = state;
    }
    return entry.get();
}

DeviceStencilState* GfxDeviceMetal::CreateStencilState(const GfxStencilState& state)
{
    std::unique_ptr<StencilEntry>& entry = m_StencilStates[state];
    if (!entry)
    {
        entry = std::make_unique<StencilEntry>();
        entry->sourceState = state;
    }
    return entry.get();
}

DeviceRasterState* GfxDeviceMetal::CreateRasterState(const GfxRasterState& state)
{
    std::unique_ptr<RasterEntry>& entry = m_RasterStates[state];
    if (!entry)
    {
        entry = std::make_unique<RasterEntry>();
        entry->sourceState = state;
    }
    return entry.get();
}

// Needs no dirty flag, because the blend pointer is read again for each draw, in the pipeline key
// and in the fixed-function key. The alpha reference is copied to all four components, so a shader
// may read any of them. A null state means no blend state at all.
void GfxDeviceMetal::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    m_Blend = state ? &state->sourceState : nullptr;
    static const int kAlphaRef = BuiltinVector("_glesAlphaTestReference");
    const float four[4] = {alphaRef, alphaRef, alphaRef, alphaRef};
    SetBuiltin(GetBuiltinParamValues(), kAlphaRef, four);
}

// The flag is raised here and lowered in SetupDraw. With a null state it stays raised, because
// SetupDraw waits for a real raster state before it sends anything.
void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    const GfxRasterState* raster = state ? &state->sourceState : nullptr;
    if (raster != m_Raster)
        m_RasterDirty = true;
    m_Raster = raster;
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    const GfxDepthState* depth = state ? &state->sourceState : nullptr;
    if (depth != m_Depth)
        m_DepthStencilDirty = true;
    m_Depth = depth;
}

// The reference value is not part of the shared state object but is sent together with it, so a
// new reference alone has to raise the flag as well.
void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const GfxStencilState* stencil = state ? &state->sourceState : nullptr;
    if (stencil != m_Stencil || stencilRef != m_StencilRef)
        m_DepthStencilDirty = true;
    m_Stencil = stencil;
    m_StencilRef = stencilRef;
}

// Turns the winding chosen in SetupDraw, which is why the raster state has to be sent again even
// though its pointer is unchanged.
void GfxDeviceMetal::SetUserBackfaceMode(bool enable)
{
    if (enable != m_UserBackface)
        m_RasterDirty = true;
    m_UserBackface = enable;
}

void GfxDeviceMetal::SetWireframe(bool wire)
{
    if (wire != m_Wireframe)
        m_RasterDirty = true;
    m_Wireframe = wire;
}

// ---- Matrices ---------------------------------------------------------------------------

void GfxDeviceMetal::UpdateWorldView() const
{
    // Dirty bits: 1 for the world matrix, 2 for the view, 4 for the projection. The product
    // depends only on the first two, so only these are tested and cleared. The result is view
    // times world and is cached until one of them changes.
    if (m_MatrixDirty & 3)
    {
        m_WorldView = GetBuiltinParamValues().GetMatrixParam(kShaderMatView);
        m_WorldView.Multiply(m_World);
        m_MatrixDirty &= ~3u;
    }
}

void GfxDeviceMetal::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_World = matrix;
    m_MatrixDirty |= 1;
}

// Starts a new view and resets the world matrix to identity, so a caller sets the view first and
// the world matrix after it.
void GfxDeviceMetal::SetViewMatrix(const Matrix4x4f& matrix)
{
    BuiltinShaderParamValues& values = GetBuiltinParamValues();
    values.SetMatrixParam(kShaderMatView, matrix);
    // Uses the projection of this moment. SetProjectionMatrix does not renew the combined matrix,
    // so a new projection has to be set before the view for the two to match.
    Matrix4x4f viewProjection = m_DeviceProjection;
    viewProjection.Multiply(matrix);
    values.SetMatrixParam(kShaderMatViewProj, viewProjection);
    m_World.SetIdentity();
    m_MatrixDirty |= 3;
}

// Keeps two copies: the matrix as given, which clearWithQuad saves and puts back, and the one
// converted to the device's conventions, which the shaders get. Feeding the converted one back in
// would convert it twice.
void GfxDeviceMetal::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    m_DeviceProjection = matrix;
    ConvertProjectionToDevice(m_DeviceProjection, false, m_InvertProjection);
    GetBuiltinParamValues().SetMatrixParam(kShaderMatProj, m_DeviceProjection);
    m_MatrixDirty |= 4;
}

void GfxDeviceMetal::GetWorldViewMatrix(Matrix4x4f& out) const
{
    UpdateWorldView();
    out = m_WorldView;
}

void GfxDeviceMetal::GetViewMatrix(Matrix4x4f& out) const { out = GetBuiltinParamValues().GetMatrixParam(kShaderMatView); }

// Kind 1 makes WriteObjectValues take the scale out before it inverts matrices. Mirroring turns
// the triangles' winding, so only a change of that flag touches the raster state.
void GfxDeviceMetal::SetWorldTransformKind(int scaleKind, bool mirrored)
{
    m_TransformKind = scaleKind;
    if (mirrored != m_Mirrored)
        m_RasterDirty = true;
    m_Mirrored = mirrored;
}

// ---- Lighting, material, colour ---------------------------------------------------------

void GfxDeviceMetal::SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial)
{
    // No dirty flag is needed: these values go into the fixed-function key, which is built again
    // for each draw that uses it.
    m_Lighting = on;
    m_SeparateSpecular = separateSpecular;
    m_ColorMaterial = colorMaterial;
}

// Each array must hold four floats. The alpha of ambient, specular and emission is forced to 1, so
// only the diffuse alpha is the caller's.
void GfxDeviceMetal::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                 const float emissive[4], float shininess)
{
    std::memcpy(m_MatAmbient, ambient, 16);
    std::memcpy(m_MatDiffuse, diffuse, 16);
    std::memcpy(m_MatSpecular, specular, 16);
    std::memcpy(m_MatEmission, emissive, 16);
    m_MatAmbient[3] = m_MatSpecular[3] = m_MatEmission[3] = 1.0f;
    // Maps 0..1 to the 0..128 range of fixed-function shininess: 0.5 becomes 64, and an input of 2
    // is clamped and becomes 128.
    m_MatShininess = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
}

void GfxDeviceMetal::SetColor(const float color[4])
{
    static const int kFFColor = BuiltinVector("_glesFFColor");
    SetBuiltin(GetBuiltinParamValues(), kFFColor, color);
}

// Also sets the light count that goes into the fixed-function key. With startLight 3, lights 0 to
// 2 stay and 3 to 7 become black directional lights, so a shader that loops over all eight adds
// nothing for them. It relies on the light parameters having consecutive indices.
void GfxDeviceMetal::DisableLights(int startLight)
{
    m_LightCount = std::clamp(startLight, 0, 8);
    BuiltinShaderParamValues& values = GetBuiltinParamValues();
    for (int i = m_LightCount; i < 8; ++i)
    {
        values.SetVectorParam(kShaderVecLightColor0 + i, 0, 0, 0, 0);
        values.SetVectorParam(kShaderVecLightPosition0 + i, 0, 0, 1, 0);
    }
}

// An index outside 0..7 is ignored. Setting a light does not raise the light count; that comes
// from DisableLights, so both calls are needed to light with it.
void GfxDeviceMetal::SetLight(int light, const VertexLightData& data)
{
    if (light < 0 || light >= 8)
        return;
    m_LightTypes[light] = data.type;
    SetupVertexLightParams(*this, light, data);
}

void GfxDeviceMetal::SetAmbient(const float ambient[4])
{
    GetBuiltinParamValues().SetVectorParam(kShaderVecLightModelAmbient, ambient);
}

// Fog is kept twice: m_FogParams supplies the mode for the fixed-function key and the pipeline
// key, while m_Fog gets the values that are bound at draw time. The current and completed frame
// numbers go along with the values.
void GfxDeviceMetal::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
    MetalFogParams params;
    params.mode = fog.mode;
    params.color[0] = fog.color.r;
    params.color[1] = fog.color.g;
    params.color[2] = fog.color.b;
    params.color[3] = fog.color.a;
    params.start = fog.start;
    params.end = fog.end;
    params.density = fog.density;
    m_Fog.Enable(params, GetBuiltinParamValues(), m_Frame.GetFrameNumber(), GetMetalFrameState().completedFrame.load());
}

// Only the mode and density change here. The values already in m_Fog stay, but SetupDraw does not
// bind them once the key's fog mode is no longer above zero.
void GfxDeviceMetal::DisableFog()
{
    m_FogParams.mode = kFogDisabled;
    m_FogParams.density = 0.0f;
}

// ---- Viewport and scissor ---------------------------------------------------------------

void GfxDeviceMetal::SetViewport(int x, int y, int width, int height) { m_Frame.SetViewport(x, y, width, height); }

// Writes four ints, in the order x, y, width, height; the array must have room for them.
void GfxDeviceMetal::GetViewport(int* outRect) const
{
    const MetalRect r = m_Frame.GetViewport();
    outRect[0] = r.x;
    outRect[1] = r.y;
    outRect[2] = r.width;
    outRect[3] = r.height;
}

void GfxDeviceMetal::SetScissorRect(int x, int y, int width, int height)
{
    m_Frame.SetScissorRect(x, y, width, height);
}

void GfxDeviceMetal::DisableScissor() { m_Frame.DisableScissor(); }

void GfxDeviceMetal::GetScissorRect(int* outRect) const
{
    const MetalRect r = m_Frame.GetScissorRect();
    outRect[0] = r.x;
    outRect[1] = r.y;
    outRect[2] = r.width;
    outRect[3] = r.height;
}

// ---- Texture units and combiners --------------------------------------------------------

TextureCombinersHandle GfxDeviceMetal::CreateTextureCombiners(int count, const Prismel::TexEnv* const* texEnvs,
                                                              const Prismel::PropertySheet* sheet, bool, bool,
                                                              const uint32_t* combinerWords,
                                                              const Prismel::TextureStage* stages)
{
    // An empty handle is the answer to a negative count. A count of 0 still makes a valid set, one
    // that switches all units off when it is used.
    TextureCombinersHandle handle;
    if (count < 0)
        return handle;
    // The handle is the only owner, so the set lives until DeleteTextureCombiners.
    MetalCombinerSet* set = new MetalCombinerSet;
    set->count = count;
    set->environments = texEnvs;
    // Each unit is forced to the texgen mode of the texture it names (15: none found).
    set->overrides = 0;
    // All 8 words are filled, also for units past count, so later reads find no uninitialised
    // entry. The input holds pairs of colour and alpha: unit 2 reads words 4 and 5.
    for (int i = 0; i < 8; ++i)
    {
        const bool given = combinerWords && i < count;
        set->colorCombiners[i] = given ? combinerWords[2 * i] : Prismel::kCombinerTextureTimesPrevious;
        set->alphaCombiners[i] = given ? combinerWords[2 * i + 1] : Prismel::kCombinerTextureTimesPrevious;
        if (sheet)
        {
            const int texGen = stages && i < count ? Prismel::FindTexEnvTexGenAnySheet(sheet, stages[i].textureName) : -1;
            // A mode must fit in four bits and must not be 15, as that value means no override; -1
            // and anything from 15 up therefore become 15.
            const uint32_t mode = texGen >= 0 && texGen < 15 ? static_cast<uint32_t>(texGen) : 15u;
            set->overrides |= mode << (4 * i);
        }
    }
    if (stages)
    {
        // Copies all count stages, even those past 8: SetTextureCombiners compares the two sizes
        // to see whether stages were given.
        set->stages.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            set->stages[static_cast<size_t>(i)] = {stages[i].textureName, stages[i].matrixName,
                                                   stages[i].constantColor};
    }
    handle.object = set;
    return handle;
}

// Also fine for an empty handle. The pointer is cleared in the caller's handle, so deleting
// through it again does nothing.
void GfxDeviceMetal::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    delete static_cast<MetalCombinerSet*>(combiners.object);
    combiners.object = nullptr;
}

// Reports the count from creation, which can be higher than the number of units that are really
// used.
int GfxDeviceMetal::GetCombinerStageCount(TextureCombinersHandle combiners) const
{
    const MetalCombinerSet* set = static_cast<const MetalCombinerSet*>(combiners.object);
    return set ? set->count : 0;
}

// Resolves names against the sheet into plain bindings and colours, then passes them to
// SetTextureCombinersThreadable. An empty handle leaves the current units as they are, whereas the
// threadable call with one switches them all off.
void GfxDeviceMetal::SetTextureCombiners(TextureCombinersHandle combiners, const Prismel::PropertySheet* sheet)
{
    const MetalCombinerSet* set = static_cast<const MetalCombinerSet*>(combiners.object);
    if (set == nullptr)
        return;
    const int count = std::min(set->count, 8);
    TextureUnitBinding bindings[8];
    float colors[8][4] = {};
    // Equal sizes mean that stages were copied at creation. Then the names are looked up afresh
    // for each call; otherwise the ready environments are used, and a missing one leaves its
    // binding at the defaults.
    const bool fromStages = set->stages.size() == static_cast<size_t>(set->count);
    const Prismel::PropertySheet& from = sheet ? *sheet : Prismel::GetGlobalProperties();
    for (int i = 0; i < count; ++i)
    {
        if (fromStages)
        {
            const MetalCombinerSet::Stage& stage = set->stages[static_cast<size_t>(i)];
            from.FindTexEnvOrGlobal(stage.textureName)->PrepareData(i, stage.matrixName, sheet, bindings[i]);
            ResolveCombinerStageColor(stage.constantColor, from, colors[i]);
        }
        else if (set->environments && set->environments[i])
            set->environments[i]->PrepareData(bindings[i]);
        // Reads the unit's four bits back: with 0xFFFFFF3F, unit 1 gives 3 and is forced, while
        // unit 0 gives 15 and keeps its own mode. The flags are rebuilt as a whole because
        // dimension, mode and the identity bit are packed together.
        const int override = static_cast<int>((set->overrides >> (4 * i)) & 0xF);
        if (override != 15)
            bindings[i].flags = TextureUnitBinding::MakeFlags(bindings[i].GetDimension(), override,
                                                              bindings[i].IsIdentity());
    }
    SetTextureCombinersThreadable(combiners, bindings, colors);
}

void GfxDeviceMetal::SetTextureCombinersThreadable(TextureCombinersHandle combiners,
                                                   const TextureUnitBinding* bindings, const float (*texColors)[4])
{
    const MetalCombinerSet* set = static_cast<const MetalCombinerSet*>(combiners.object);
    // The lowest of the three limits wins, since m_Units has 8 entries even where the device
    // allows more texture units. bindings and texColors must hold at least this many entries.
    const int n = set ? std::min({set->count, GetDeviceCapabilities().textureUnitLimit, 8}) : 0;
    m_UnitCount = std::max(n, 0);
    for (int i = 0; i < m_UnitCount; ++i)
    {
        const TextureUnitBinding& binding = bindings[i];
        // Combiner units use the same index for texture and sampler. This call goes to the encoder
        // at once, while the rest of the unit's state is only recorded for the next draw.
        SetTexture(kShaderFragment, i, i, binding.textureID, binding.GetDimension(), binding.mipBias);
        SetTextureTransform(i, binding.GetDimension(), binding.GetTexGen(), binding.IsIdentity(),
                            binding.matrix.GetPtr());
        std::memcpy(m_Units[i].constantColor, texColors[i], 16);
        m_Units[i].colorCombiner = static_cast<int32_t>(set->colorCombiners[i]);
        m_Units[i].alphaCombiner = static_cast<int32_t>(set->alphaCombiners[i]);
        m_Units[i].dimension = static_cast<uint8_t>(binding.GetDimension() & 0xF);
    }
    // Units past the count keep their old contents, which m_UnitCount hides, but the texgen masks
    // are read without looking at the count and have to be cleaned.
    ClearTexGenFrom(m_UnitCount);
}

void GfxDeviceMetal::SetTextureEnvColor(int unit, const float color[4])
{
    if (unit >= 0 && unit < 8)
        std::memcpy(m_Units[unit].constantColor, color, 16);
}

// Keeps the masks true to the units in use: with firstUnit 2 only bits 0 and 1 can remain. A bit
// left over would make the IsPositionRequiredForAnyTexGen and IsNormalRequiredForAnyTexGen queries
// ask for data that no unit uses.
void GfxDeviceMetal::ClearTexGenFrom(int firstUnit)
{
    for (int i = std::max(firstUnit, 0); i < 8; ++i)
    {
        m_TexGenPositionMask &= ~(1u << i);
        m_TexGenNormalMask &= ~(1u << i);
    }
}

// Binds only if the slot does not hold this id already. The id is remembered only after a
// successful bind, so a texture that could not be bound is tried again at the next call. Kinds or
// units out of range are ignored, and dimension and bias are not used.
void GfxDeviceMetal::SetTexture(int programKind, int unit, int samplerUnit, TextureID texture, int, float)
{
    if (programKind < 0 || programKind >= kShaderKindCount || unit < 0 || unit >= 32)
        return;
    if (m_BoundTextures[programKind][unit] == static_cast<int64_t>(texture))
        return;
    mtl::RenderCommandEncoder* encoder = MetalEnsureEncoder();
    if (encoder && MetalBindTexture(m_Samplers, *encoder, programKind, unit, samplerUnit, texture))
        m_BoundTextures[programKind][unit] = static_cast<int64_t>(texture);
}

void GfxDeviceMetal::SetTextureParams(TextureID texture, int, int filter, int wrap, int anisoLevel, bool hasMipMaps,
                                      int)
{
    MetalSetTextureParams(texture, filter, wrap, anisoLevel, hasMipMaps);
}

void GfxDeviceMetal::SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16])
{
    if (unit < 0 || unit >= 8)
        return;
    MetalTextureUnitState& state = m_Units[unit];
    // Must come before the masks below, which copy the usesPosition and usesNormal flags of the
    // new mode.
    MetalSetTexGenMode(state, texGen);
    if (identity || matrix == nullptr)
        std::memcpy(state.matrix, Matrix4x4f().GetPtr(), 64);
    else
        std::memcpy(state.matrix, matrix, 64);
    state.identityMatrix = identity ? 1 : 0;
    const float* m = state.matrix;
    // Elements 3, 7, 11 and 15 are the bottom row of the column-major matrix. At 0, 0, 0, 1 the
    // matrix is affine and w stays 1; with any other values the coordinate has to be divided by w.
    // This is noted only for 2D textures.
    state.projectiveMatrix =
        (dimension == kTexDim2D && !identity && (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f))
            ? 1
            : 0;
    const uint32_t bit = 1u << unit;
    m_TexGenPositionMask = state.usesPosition ? (m_TexGenPositionMask | bit) : (m_TexGenPositionMask & ~bit);
    m_TexGenNormalMask = state.usesNormal ? (m_TexGenNormalMask | bit) : (m_TexGenNormalMask & ~bit);
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name) { MetalSetTextureName(texture, name); }

// ---- Programs ---------------------------------------------------------------------------

void GfxDeviceMetal::SetShadersThreadable(const ShaderChannelBindings* bindings,
                                          GpuProgram* const programs[kShaderKindCount],
                                          const GpuProgramParameters* const params[kShaderKindCount],
                                          const uint8_t* const values[kShaderKindCount])
{
    // Copied, so the caller's bindings need not live until the draw; none given means the default
    // bindings.
    m_Bindings = bindings ? *bindings : ShaderChannelBindings();
    MetalEnsureEncoder();
    MetalConstantBufferRing& ring = m_Frame.GetConstantRing();
    // Two passes are needed: the chunk can be allocated only when the size for each kind has been
    // reserved, and ApplyGpuProgram needs the chunk to write its values. Kind 0 holds no program,
    // so both passes begin at 1.
    ring.BeginLayout();
    for (int kind = 1; kind < kShaderKindCount; ++kind)
    {
        GpuProgram* program = programs ? programs[kind] : nullptr;
        // A program of another type is treated as if none was given, because the cast to
        // GpuProgramMetal would be invalid for it. The draw then takes the fixed-function path.
        GpuProgramMetal* metal = program && (program->GetProgramType() == kGpuProgramMetalVS ||
                                             program->GetProgramType() == kGpuProgramMetalFS)
                                     ? static_cast<GpuProgramMetal*>(program)
                                     : nullptr;
        m_DrawPrograms[kind] = metal;
        // Kept apart from m_DrawPrograms, which SelectFixedFunctionPrograms overwrites; this copy
        // still tells what the caller asked for.
        m_CallerPrograms[kind] = metal;
        m_Params[kind] = params ? params[kind] : nullptr;
        if (metal && m_Params[kind] && !m_Params[kind]->GetConstantBuffers().empty())
            ring.ReserveRegion(kind, m_Params[kind]->GetConstantBuffers()[0].size);
    }
    ring.AllocateChunk();
    for (int kind = 1; kind < kShaderKindCount; ++kind)
        if (m_DrawPrograms[kind] && m_Params[kind])
            m_DrawPrograms[kind]->ApplyGpuProgram(*m_Params[kind], values ? values[kind] : nullptr);
}

// Speaks of the caller's programs. While generated fixed-function programs are drawing, the answer
// is still false.
bool GfxDeviceMetal::IsShaderActive(int programKind) const
{
    return programKind >= 0 && programKind < kShaderKindCount && m_CallerPrograms[programKind] != nullptr;
}

void GfxDeviceMetal::DestroySubProgram(Prismel::SubProgram* subProgram)
{
    Prismel::DestroySubProgram(subProgram);
}

// Builds a key from the recorded state, finds or compiles the two programs for it, then lays out
// and fills their constants. It replaces both draw programs, so it runs when either of the
// caller's programs is missing. The caller must have set m_VertexColorBound for the current
// bindings.
void GfxDeviceMetal::SelectFixedFunctionPrograms()
{
    MetalFixedFunctionInputs inputs;
    inputs.units = m_Units;
    inputs.unitCount = m_UnitCount;
    inputs.lighting = m_Lighting;
    inputs.separateSpecular = m_SeparateSpecular;
    inputs.colorMaterialMode = m_ColorMaterial;
    inputs.lightCount = m_LightCount;
    inputs.lightTypes = m_LightTypes;
    inputs.vertexColor = m_VertexColorBound;
    bool normal = false;
    // The normal counts as present if any vertex target takes its data from the normal channel,
    // whichever target that is.
    for (int target = 1; target <= 12 && target < kVertexCompTargetCount; ++target)
        normal = normal || m_Bindings.GetSourceForTarget(target) == kShaderChannelNormal;
    inputs.normal = normal;
    inputs.fogMode = m_FogParams.mode > 0 ? m_FogParams.mode : 0;
    inputs.alphaTestFunction = m_Blend ? m_Blend->alphaTest : 0;
    // Only modes 0 to 2 are supported. The mode matters only with lighting on, so it is checked
    // only then, and a bad one falls back to 0 for this draw while the stored mode stays.
    if (m_Lighting && (m_ColorMaterial < 0 || m_ColorMaterial > 2))
    {
        ErrorString("Unsupported color material mode");
        inputs.colorMaterialMode = 0;
    }
    FixedFunctionStateKey key;
    MetalBuildFixedFunctionKey(inputs, key);
    m_LastKey = key;

    FixedFunctionPrograms& programs = Programs();
    auto vertex = programs.vertex.find(key);
    auto fragment = programs.fragment.find(key);
    // If both halves are missing, one library is compiled for the two entry points; if only one is
    // missing, only that half is generated. A failed build is stored as null, so a broken key is
    // not compiled again at each draw.
    if (vertex == programs.vertex.end() && fragment == programs.fragment.end())
    {
        mtl::LibraryRef library = CompileMetalLibrary(GenerateFixedFunctionMetalSource(key));
        GpuProgramMetal* vp =
            library ? GpuProgramMetal::CreateFromLibrary(kMetalProgramVertex, library, "ffpMtlVProgMain") : nullptr;
        GpuProgramMetal* fp =
            library ? GpuProgramMetal::CreateFromLibrary(kMetalProgramFragment, library, "ffpMtlFShaderMain") : nullptr;
        vertex = programs.vertex.emplace(key, std::unique_ptr<GpuProgramMetal>(vp)).first;
        fragment = programs.fragment.emplace(key, std::unique_ptr<GpuProgramMetal>(fp)).first;
    }
    else if (vertex == programs.vertex.end())
    {
        GpuProgramMetal* vp = GpuProgramMetal::CreateFromSource(
            kMetalProgramVertex, GenerateFixedFunctionMetalVertexSource(key), "ffpMtlVProgMain");
        vertex = programs.vertex.emplace(key, std::unique_ptr<GpuProgramMetal>(vp)).first;
    }
    else if (fragment == programs.fragment.end())
    {
        GpuProgramMetal* fp = GpuProgramMetal::CreateFromSource(
            kMetalProgramFragment, GenerateFixedFunctionMetalFragmentSource(key), "ffpMtlFShaderMain");
        fragment = programs.fragment.emplace(key, std::unique_ptr<GpuProgramMetal>(fp)).first;
    }
    // Borrowed from the process-wide maps. Map entries do not move when others are added, so the
    // pointers stay good across later draws.
    m_DrawPrograms[kShaderVertex] = vertex->second.get();
    m_DrawPrograms[kShaderFragment] = fragment->second.get();

    // The two layouts are made together, so testing one is enough. They are the same for all keys
    // and are built only once.
    if (!programs.vertexLayout)
    {
        programs.vertexLayout = std::make_unique<GpuProgramParameters>();
        programs.fragmentLayout = std::make_unique<GpuProgramParameters>();
        BuildFixedFunctionMetalUniformLayouts(*programs.vertexLayout, *programs.fragmentLayout);
    }
    m_Params[kShaderVertex] = programs.vertexLayout.get();
    m_Params[kShaderFragment] = programs.fragmentLayout.get();

    // Whatever was reserved for the caller's programs does not fit these layouts, so the ring is
    // laid out anew. Each pass through here gets a new chunk.
    MetalConstantBufferRing& ring = m_Frame.GetConstantRing();
    ring.BeginLayout();
    ring.ReserveRegion(kShaderVertex, programs.vertexLayout->GetConstantBuffers()[0].size);
    ring.ReserveRegion(kShaderFragment, programs.fragmentLayout->GetConstantBuffers()[0].size);
    ring.AllocateChunk();

    BuiltinShaderParamValues& values = GetBuiltinParamValues();
    for (int i = 0; i < m_UnitCount && i < 8; ++i)
    {
        // -2 means not looked up yet and -1 looked up but unknown. The difference keeps a name
        // missing from the table from being searched for at every draw.
        static int indices[8] = {-2, -2, -2, -2, -2, -2, -2, -2};
        if (indices[i] == -2)
            indices[i] = BuiltinVector(kTexEnvColorNames[i]);
        SetBuiltin(values, indices[i], m_Units[i].constantColor);
    }
    if (m_Lighting)
    {
        static const int kEmission = BuiltinVector("_glesFrontMaterial.emission");
        static const int kAmbient = BuiltinVector("_glesFrontMaterial.ambient");
        static const int kDiffuse = BuiltinVector("_glesFrontMaterial.diffuse");
        static const int kSpecular = BuiltinVector("_glesFrontMaterial.specular");
        static const int kShininess = BuiltinVector("_glesFrontMaterial.shininess");
        SetBuiltin(values, kEmission, m_MatEmission);
        SetBuiltin(values, kAmbient, m_MatAmbient);
        SetBuiltin(values, kDiffuse, m_MatDiffuse);
        SetBuiltin(values, kSpecular, m_MatSpecular);
        const float shininess[4] = {m_MatShininess, m_MatShininess, m_MatShininess, m_MatShininess};
        SetBuiltin(values, kShininess, shininess);
    }
    // Has to stay last: it copies out of the builtin values, so the environment colours and
    // material set above must be there already. A program that failed to build is null and is
    // skipped.
    if (m_DrawPrograms[kShaderVertex])
        m_DrawPrograms[kShaderVertex]->WriteBuiltinParameterValues(*m_Params[kShaderVertex], values);
    if (m_DrawPrograms[kShaderFragment])
        m_DrawPrograms[kShaderFragment]->WriteBuiltinParameterValues(*m_Params[kShaderFragment], values);
}

// ---- Draw set-up ------------------------------------------------------------------------

bool GfxDeviceMetal::SetupDraw(const MetalVertexDeclaration* declaration)
{
    // Reached through the frame layer's setupDraw hook; false tells it that this draw cannot be
    // made.
    if (declaration == nullptr)
        return false;
    // Must be known before the fixed-function programs are chosen, as it is part of their key.
    m_VertexColorBound = m_Bindings.GetSourceForTarget(2) == kShaderChannelColor;
    // Without caller programs the fixed-function state may have changed since the last draw
    // (lights, units, fog): the key is looked up again for every draw.
    if (m_CallerPrograms[kShaderVertex] == nullptr || m_CallerPrograms[kShaderFragment] == nullptr)
        SelectFixedFunctionPrograms();

    const bool callerVertex = m_CallerPrograms[kShaderVertex] != nullptr;
    // Filled only now because the choice above may have replaced the draw programs. The number of
    // colour targets is passed next to the key, since it too decides which pipeline fits.
    const MetalPipelineKey key =
        MetalFillPipelineKey(m_DrawPrograms[kShaderVertex], m_DrawPrograms[kShaderFragment], declaration, m_Blend,
                             m_Depth, m_FogParams.mode, callerVertex);
    const mtl::RenderPipelineStateRef state = m_Pipelines.Get(key, GetMetalFrameState().target.colorCount);
    PrepareForDraw();
    mtl::RenderCommandEncoder* encoder = MetalEnsureEncoder();
    if (encoder == nullptr)
        return false;
    // A pipeline that could not be made cannot draw: the draw is skipped.
    if (!MetalSetPipelineState(*encoder, state, m_LastPipeline))
        return false;

    // Depth and stencil share one state object in Metal, so a change to either sends both,
    // together with the reference value.
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        MetalDepthStencilKey dsKey;
        dsKey.depth = m_Depth;
        dsKey.stencil = m_Stencil;
        dsKey.invertProjection = m_InvertProjection ? 1 : 0;
        encoder->setDepthStencilState(m_DepthStencils.Get(dsKey));
        encoder->setStencilReferenceValue(static_cast<uint32_t>(m_StencilRef));
    }
    // If no raster state is set, the flag stays up and the work is done at the first draw that has
    // one.
    if (m_RasterDirty && m_Raster)
    {
        m_RasterDirty = false;
        const uint32_t cull = MetalCullMode(m_Raster->cullMode);
        encoder->setCullMode(cull);
        // Mirroring, the user's backface mode and the inverted projection each turn the winding
        // once, so two of them cancel out. With all three off, the inner test is true and differs
        // from false, which gives clockwise; an inverted projection alone gives counter-clockwise.
        // Without culling the winding is left at clockwise.
        const bool counterClockwise = cull != 0 && ((m_Mirrored == m_UserBackface) == m_InvertProjection);
        encoder->setFrontFacingWinding(counterClockwise ? 1 : 0);
        encoder->setDepthBias(static_cast<float>(m_Raster->depthBias), m_Raster->slopeScaledDepthBias, 0.0f);
        encoder->setTriangleFillMode(m_Wireframe ? 1 : 0);
    }
    if (key.fogMode > 0)
        m_Fog.Bind(*encoder);
    return true;
}

// Gives the matrix for a unit's texture coordinates, identity for units not in use. It reads
// m_WorldView directly, so UpdateWorldView must have run before, as PrepareForDraw sees to. The
// unit must not be negative.
Matrix4x4f GfxDeviceMetal::TextureMatrix(int unit) const
{
    Matrix4x4f m;
    if (unit >= m_UnitCount)
        return m;
    const MetalTextureUnitState& state = m_Units[unit];
    Matrix4x4f unitMatrix;
    unitMatrix.CopyFrom(state.matrix);
    switch (state.texGen)
    {
        // The coordinates are generated from eye-space positions, so the vertex goes through world
        // and view before the unit's own matrix.
        case 3:
            m = unitMatrix;
            m.Multiply(m_WorldView);
            break;
        case 4:
        case 5:
        {
            // Turns directions into eye space, so translation is dropped and scale removed. The
            // length of the world matrix's first column is taken as the scale of all axes: an
            // object scaled by 2 gives length 2 and factor 0.5. The unit's own matrix takes no
            // part here.
            m = m_WorldView;
            const float length = std::sqrt(m_World[0] * m_World[0] + m_World[1] * m_World[1] + m_World[2] * m_World[2]);
            // A degenerate world matrix keeps the scale rather than dividing by zero.
            const float s = length > 0.0f ? 1.0f / length : 1.0f;
            for (int k = 0; k < 12; ++k)
                m[k] *= s;
            m[12] = m[13] = m[14] = 0.0f;
            break;
        }
        case 0:
        case 1:
        case 2:
            if (!state.identityMatrix)
                m = unitMatrix;
            break;
        default:
            ErrorStringMsg("Unknown TexGen mode %d", state.texGen);
            break;
    }
    return m;
}

// Writes the matrices a program asks for into its region of the ring and binds the region. A
// negative location means that the program does not use that parameter. Without parameters or a
// region nothing is written or bound.
void GfxDeviceMetal::WriteObjectValues(int kind)
{
    const GpuProgramParameters* params = m_Params[kind];
    MetalConstantBufferRing& ring = m_Frame.GetConstantRing();
    uint8_t* region = ring.RegionAddress(kind);
    if (params == nullptr || region == nullptr)
        return;
    const BuiltinObjectParamTable& table = params->GetBuiltinParams();
    const float inverseScale = GetBuiltinParamValues().GetInstanceVectorParam()[3];
    // For transform kind 1, multiplies the upper 3x3 part by the inverse scale, so that a
    // uniformly scaled matrix can be inverted as if unscaled. It takes its matrix by value, so the
    // device's own matrices are not changed.
    const auto scaled = [&](Matrix4x4f m) {
        if (m_TransformKind == 1)
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    m.Get(r, c) *= inverseScale;
        return m;
    };
    for (int i = 0; i < kBuiltinObjectMatrixParamCount; ++i)
    {
        const BuiltinParamEntry& entry = table.entries[i];
        if (entry.location < 0)
            continue;
        Matrix4x4f m;
        switch (i)
        {
            case 0:
                m = m_DeviceProjection;
                m.Multiply(m_WorldView);
                break;
            case 1: m = m_WorldView; break;
            case 2: m = m_World; break;
            case 3: scaled(m_World).InvertAffine(m); break;
            case 4:
                m = m_WorldView;
                m.Transpose();
                break;
            // The inverse transpose is what normals need: it keeps them perpendicular to the
            // surface where the plain matrix would not.
            case 5:
                scaled(m_WorldView).InvertAffine(m);
                m.Transpose();
                break;
            case 14:
                m = scaled(m_WorldView);
                m[12] = m[13] = m[14] = 0.0f;
                break;
            // Entries 6 to 13 are the texture matrices of units 0 to 7: entry 9 asks for unit 3.
            default: m = TextureMatrix(i - 6); break;
        }
        // A location counts from the start of its own constant buffer, so the buffer's place in
        // the region is added to it.
        const int offset = BufferStart(*params, entry.cbBindPoint) + entry.location;
        std::memcpy(region + offset, m.GetPtr(), 64);
    }
    const BuiltinParamEntry& scale = table.entries[kBuiltinInstanceVectorIndex];
    if (scale.location >= 0)
    {
        const int offset = BufferStart(*params, scale.cbBindPoint) + scale.location;
        // Copies only as many floats as the program declares, 4 to 16 bytes, so that a shorter
        // vector does not overwrite the constant behind it.
        const int count = std::clamp<int>(scale.columns, 1, 4);
        std::memcpy(region + offset, GetBuiltinParamValues().GetInstanceVectorParam(),
                    static_cast<size_t>(count) * 4);
    }
    if (mtl::RenderCommandEncoder* encoder = GetMetalFrameState().encoder.get())
        ring.Bind(kind, *encoder);
}

// Puts the pending per-draw properties over the values already written for this kind. Names the
// program does not have are skipped without an error, as one block serves both vertex and fragment
// programs.
void GfxDeviceMetal::ApplyPropertyBlock(int kind)
{
    GpuProgramMetal* program = m_DrawPrograms[kind];
    const GpuProgramParameters* params = m_Params[kind];
    const PropertyBlock& block = GetPendingMaterialProperties();
    if (program == nullptr || params == nullptr || block.IsEmpty())
        return;
    uint8_t* region = m_Frame.GetConstantRing().RegionAddress(kind);
    for (const PropertyBlockEntry& entry : block.entries)
    {
        // Drops entries whose data would start outside the block's values, before a pointer is
        // formed.
        if (entry.offset < 0 || static_cast<size_t>(entry.offset) >= block.values.size())
            continue;
        const float* value = &block.values[static_cast<size_t>(entry.offset)];
        if (entry.textureDimension != 0)
        {
            const GpuProgramParameters::TextureParameter* texture =
                params->FindTextureParam(entry.nameID, entry.textureDimension);
            if (texture)
            {
                // The texture id is stored as the bit pattern of a float, so its bytes are copied;
                // converting the float's value would give another number.
                uint32_t id = 0;
                std::memcpy(&id, value, 4);
                SetTexture(kind, texture->index, texture->samplerIndex, id, entry.textureDimension, 0.0f);
            }
            continue;
        }
        int cbIndex = -1;
        const GpuProgramParameters::ValueParameter* param = params->FindParam(entry.nameID, &cbIndex);
        if (param == nullptr || region == nullptr)
            continue;
        // Adds up the buffers in front of the one that was found: for cbIndex 2 these are buffers
        // 0 and 1. An index of -1 or 0 gives start 0.
        int start = 0;
        const auto& buffers = params->GetConstantBuffers();
        for (int b = 0; b < cbIndex && b < static_cast<int>(buffers.size()); ++b)
            start += buffers[static_cast<size_t>(b)].size;
        // The floats left from this entry to the end of the block. A matrix that would need more
        // than that is skipped rather than read past the end.
        const size_t available = block.values.size() - static_cast<size_t>(entry.offset);
        if (entry.rows == 4)
        {
            if (available < 16)
                continue;
            // Matrices are floats or, for any other type, halves.
            MetalWriteConstantValues(region + start + param->index, param->type == 0 ? 0 : 3, value, 16);
        }
        else
        {
            // An entry without four columns gives only its first float, and the rest are 0. The
            // same happens if fewer than four floats are left.
            float four[4] = {value[0], 0, 0, 0};
            if (entry.columns == 4 && available >= 4)
                std::memcpy(four, value, 16);
            MetalWriteConstantValues(region + start + param->index, param->type, four, param->colCount);
        }
    }
}

// The order is fixed: the world-view product first, because the object values use it; then the
// object values; then the property blocks, so that they win; and the chunk is finished once
// nothing more is written.
void GfxDeviceMetal::PrepareForDraw()
{
    UpdateWorldView();
    MetalEnsureEncoder();
    for (int kind = 1; kind < kShaderKindCount; ++kind)
        if (m_DrawPrograms[kind] && m_Params[kind])
            WriteObjectValues(kind);
    for (int kind = 1; kind < kShaderKindCount; ++kind)
        ApplyPropertyBlock(kind);
    // Pending properties count for one draw only; left in place, they would leak into the next
    // one.
    if (m_PendingProperties)
        m_PendingProperties->Clear();
    m_Frame.GetConstantRing().FinishChunk();
}

// Only fixed-function texgen needs the position from the vertex data. With a caller's vertex
// program the answer is no, whatever the units hold.
bool GfxDeviceMetal::IsPositionRequiredForTexGen(int unit) const
{
    return !IsShaderActive(kShaderVertex) && unit >= 0 && unit < m_UnitCount && m_Units[unit].usesPosition;
}

bool GfxDeviceMetal::IsNormalRequiredForTexGen(int unit) const
{
    return !IsShaderActive(kShaderVertex) && unit >= 0 && unit < m_UnitCount && m_Units[unit].usesNormal;
}

// Looks at the mask alone, without the unit count, and so depends on ClearTexGenFrom having
// removed the bits of unused units.
bool GfxDeviceMetal::IsPositionRequiredForAnyTexGen() const
{
    return !IsShaderActive(kShaderVertex) && m_TexGenPositionMask != 0;
}

bool GfxDeviceMetal::IsNormalRequiredForAnyTexGen() const
{
    return !IsShaderActive(kShaderVertex) && m_TexGenNormalMask != 0;
}

// ---- Vertex buffers ---------------------------------------------------------------------

VBO* GfxDeviceMetal::CreateVBO()
{
    // The buffer is linked to the device, so it must go back through DeleteVBO, which unlinks it;
    // a plain delete would leave the link behind.
    MetalVBO* vbo = new MetalVBO(m_Frame, m_Declarations);
    LinkVBO(*this, vbo);
    return vbo;
}

void GfxDeviceMetal::DeleteVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    UnlinkVBO(vbo);
    delete vbo;
}

// Made on first use. The object is a DynamicMetalVBO, which ImmediateEnd counts on when it casts
// the result.
DynamicVBO& GfxDeviceMetal::GetDynamicVBO()
{
    if (!m_DynamicVBO)
        m_DynamicVBO = std::make_unique<DynamicMetalVBO>(m_Frame, m_Declarations);
    return *m_DynamicVBO;
}

// ---- Surfaces, textures, read-back ------------------------------------------------------

RenderSurfaceHandle GfxDeviceMetal::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                             int, int dimension, int format, uint32_t flags)
{
    // If no surface record is made, HandleOf turns the null into an empty handle.
    return HandleOf(MetalCreateColorSurface(texture, width, height, samples, dimension, format, flags));
}

RenderSurfaceHandle GfxDeviceMetal::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                             int dimension, int depthFormat, uint32_t flags)
{
    return HandleOf(MetalCreateDepthSurface(texture, width, height, samples, dimension, depthFormat, flags));
}

// Clears the caller's handle in each case but frees only surfaces that are not back buffers. The
// record is first taken out of the current render target, which would otherwise keep pointing to
// freed memory.
void GfxDeviceMetal::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    MetalRenderSurface* record = SurfaceOf(surface);
    if (record && !record->backBuffer)
    {
        MetalFrameState& state = GetMetalFrameState();
        for (MetalRenderSurface*& color : state.target.colors)
            if (color == record)
                color = nullptr;
        if (state.target.depth == record)
            state.target.depth = nullptr;
        SurfaceHandles().erase(record);
        MetalDestroySurface(record);
    }
    surface = RenderSurfaceHandle();
}

// Takes at most four colour surfaces; a higher count is cut and a negative one counts as 0.
void GfxDeviceMetal::SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                      int mipLevel, int face)
{
    MetalRenderSurface* records[4] = {};
    const int n = std::clamp(count, 0, 4);
    for (int i = 0; i < n; ++i)
        records[i] = colors ? SurfaceOf(colors[i]) : nullptr;
    m_Frame.SetRenderTargets(n, records, SurfaceOf(depth), mipLevel, face);
    m_ActiveRenderColorSurfaceCount = n;
    // Goes over all slots, not just the n in use, so that no surface of an earlier call remains
    // listed as active.
    for (int i = 0; i < kMaxColorTargets; ++i)
        m_ActiveRenderColorSurfaces[i] = i < n ? colors[i] : RenderSurfaceHandle();
}

void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    MetalResolveColorSurface(SurfaceOf(source), SurfaceOf(destination));
}

void GfxDeviceMetal::RefreshSurfaceFlags(RenderSurfaceHandle& surface)
{
    MetalRenderSurface* record = SurfaceOf(surface);
    MetalRefreshSurfaceFlags(record);
    // Called for its side effect: it copies the new flags into the handle object the engine
    // already holds, so the result is not needed.
    if (record)
        HandleOf(record);
}

RenderSurfaceHandle GfxDeviceMetal::GetActiveRenderColorSurface(int index) const
{
    return HandleOf(m_Frame.GetActiveRenderColorSurface(index));
}

RenderSurfaceHandle GfxDeviceMetal::GetActiveRenderDepthSurface() const
{
    return HandleOf(m_Frame.GetActiveRenderDepthSurface());
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    RegisterNativeTextureThreadable(texture, nativeTexture);
}

namespace
{
// The native value is a texture of this layer; the record retains it. One that no reference
// holds stays the caller's to keep alive.
mtl::TextureRef RetainNativeTexture(intptr_t nativeTexture)
{
    mtl::Texture* native = reinterpret_cast<mtl::Texture*>(nativeTexture);
    // A texture held by a shared pointer gives a second owner here. Otherwise the new reference
    // gets a deleter that does nothing, so dropping it does not free the caller's texture. The
    // address must not be null; both callers check that first.
    mtl::TextureRef retained = native->weak_from_this().lock();
    if (!retained)
        retained = mtl::TextureRef(native, [](mtl::Texture*) {});
    return retained;
}
} // namespace

// Turns a texture into a record address that RegisterNativeTextureThreadable recognises. Zero and
// addresses that are records already come back unchanged, so wrapping twice does no harm.
intptr_t GfxDeviceMetal::WrapNativeTexture(intptr_t nativeTexture)
{
    if (nativeTexture == 0 || GetMetalTextureRecordPool().Owns(reinterpret_cast<const void*>(nativeTexture)))
        return nativeTexture;
    return reinterpret_cast<intptr_t>(MetalWrapTexture(RetainNativeTexture(nativeTexture)));
}

// Takes either form of native value: an address inside the record pool is a wrapped record, any
// other is read as a texture. Returns 1 if it was registered and 0 for a null value.
int GfxDeviceMetal::RegisterNativeTextureThreadable(TextureID texture, intptr_t nativeTexture)
{
    if (nativeTexture == 0)
        return 0;
    if (GetMetalTextureRecordPool().Owns(reinterpret_cast<const void*>(nativeTexture)))
        MetalRegisterWrappedTexture(texture, reinterpret_cast<MetalTextureRecord*>(nativeTexture));
    else
        MetalRegisterTexture(texture, RetainNativeTexture(nativeTexture), false);
    return 1;
}

bool GfxDeviceMetal::UnregisterNativeTexture(TextureID texture) { return MetalUnregisterTexture(texture); }

void GfxDeviceMetal::UploadTexture2D(TextureID texture, int, const uint8_t* data, int dataSize, int width, int height,
                                     int format, int mipCount, uint32_t, int skipMipLevels, int, int colorSpace)
{
    // Negative sizes become 0 before the cast, because -1 as size_t would be a huge length.
    MetalUploadTexture2D(texture, data, static_cast<size_t>(std::max(dataSize, 0)), width, height, format, mipCount,
                         skipMipLevels, colorSpace);
    // SetTexture compares ids only. If these entries stayed, the next bind of this id would be
    // skipped and the encoder would go on with what was bound before the upload.
    for (auto& kind : m_BoundTextures)
        for (int64_t& id : kind)
            if (id == static_cast<int64_t>(texture))
                id = -1;
}

void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                            int y, int width, int height, int format, int colorSpace)
{
    MetalUploadTextureSubData2D(texture, data, static_cast<size_t>(std::max(dataSize, 0)), mipLevel, x, y, width,
                                height, format, colorSpace);
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize,
                                       int size, int format, int mipCount, uint32_t, int colorSpace)
{
    MetalUploadTextureCube(texture, data, static_cast<size_t>(std::max(dataSize, 0)),
                           static_cast<size_t>(std::max(faceDataSize, 0)), size, format, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                     int depth, int format, int mipCount, uint32_t)
{
    MetalUploadTexture3D(texture, data, static_cast<size_t>(std::max(dataSize, 0)), width, height, depth, format,
                         mipCount);
}

void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    MetalDeleteTexture(texture);
    // A later texture may get the same id; with the old entry left in place it would pass for
    // bound already.
    for (auto& kind : m_BoundTextures)
        for (int64_t& id : kind)
            if (id == static_cast<int64_t>(texture))
                id = -1;
}

// A borrowed pointer, valid while the texture's record keeps it; an unknown id gives null.
void* GfxDeviceMetal::GetNativeTexturePointer(TextureID texture)
{
    MetalTextureRecord* record = MetalFindTexture(texture);
    return record ? record->texture.get() : nullptr;
}

bool GfxDeviceMetal::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    return MetalCaptureScreenshot(left, bottom, width, height, rgba32);
}

bool GfxDeviceMetal::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                   int destY)
{
    return MetalReadbackImage(image, left, bottom, width, height, destX, destY);
}

void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width,
                                           int height)
{
    MetalGrabIntoRenderTexture(SurfaceOf(color), x, y, width, height);
}

// ---- Frames -----------------------------------------------------------------------------

void GfxDeviceMetal::BeginFrame()
{
    // The shell fills the back-buffer records at each frame start.
    m_BackBufferColor = HandleOf(&GetMetalFrameState().backBufferColor);
    // HandleOf returns the same handle objects each frame with refreshed fields, so handles the
    // engine kept from earlier frames see a new size too.
    m_BackBufferDepth = HandleOf(&GetMetalFrameState().backBufferDepth);
    m_Frame.BeginFrame();
    m_InsideFrame = true;
}

void GfxDeviceMetal::EndFrame()
{
    m_Frame.EndFrame();
    m_InsideFrame = false;
}

void GfxDeviceMetal::PresentFrame() { m_Frame.PresentFrame(); }

// ---- Immediate mode ---------------------------------------------------------------------

void GfxDeviceMetal::ImmediateBegin(int primitiveType)
{
    // Vertices left from a batch that was not ended are thrown away. The current normal, colour
    // and texture coordinates stay as they were last set.
    m_ImmediateMode = primitiveType;
    m_Immediate.clear();
}

void GfxDeviceMetal::ImmediateVertex(float x, float y, float z)
{
    const size_t count = m_Immediate.size();
    const size_t primitive = m_ImmediateMode == kPrimitiveTriangles ? 3 : 4;
    // Draws a long batch in parts, cut only between whole primitives. Quads are cut at 2044
    // vertices, which is 4 * 511; triangles at 2046, since 2044 and 2045 are not multiples of 3.
    if (count > 2043 && count % primitive == 0)
    {
        // Kept in a local because the draw in ImmediateEnd can itself run immediate mode, for a
        // clear drawn as a quad, and change m_ImmediateMode.
        const int mode = m_ImmediateMode;
        ImmediateEnd();
        ImmediateBegin(mode == kPrimitiveTriangles ? kPrimitiveTriangles : mode);
    }
    m_CurrentVertex.position[0] = x;
    m_CurrentVertex.position[1] = y;
    m_CurrentVertex.position[2] = z;
    // Stores a copy of the whole current vertex, so normal, colour and coordinates have to be set
    // before the position they belong to.
    m_Immediate.push_back(m_CurrentVertex);
}

void GfxDeviceMetal::ImmediateNormal(float x, float y, float z)
{
    m_CurrentVertex.normal[0] = x;
    m_CurrentVertex.normal[1] = y;
    m_CurrentVertex.normal[2] = z;
}

void GfxDeviceMetal::ImmediateColor(float r, float g, float b, float a)
{
    // Clamped before the conversion, as a value above 1 would not fit in a byte; 0.5 gives 127.5,
    // which rounds to 128.
    const float c[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
        m_CurrentVertex.color[i] = static_cast<uint8_t>(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
}

void GfxDeviceMetal::ImmediateTexCoordAll(float x, float y, float z)
{
    for (auto& coordinate : m_CurrentVertex.texCoords)
    {
        coordinate[0] = x;
        coordinate[1] = y;
        coordinate[2] = z;
    }
}

void GfxDeviceMetal::ImmediateTexCoord(int unit, float x, float y, float z)
{
    // Only four coordinate sets are stored per vertex, fewer than the eight combiner units; any
    // other unit is reported and ignored.
    if (unit < 0 || unit >= 4)
    {
        ErrorStringMsg("Invalid unit for GL texcoord (got %i but only 0..%i valid)", unit, 3);
        return;
    }
    m_CurrentVertex.texCoords[unit][0] = x;
    m_CurrentVertex.texCoords[unit][1] = y;
    m_CurrentVertex.texCoords[unit][2] = z;
}

// Draws the collected vertices and leaves the list empty; without vertices there is no draw and
// the bindings stay untouched.
void GfxDeviceMetal::ImmediateEnd()
{
    if (m_Immediate.empty())
        return;
    int units = 0;
    // Without a caller's vertex program the bindings are replaced by position alone, and the unit
    // count tells the draw how many units take coordinates. With such a program its own bindings
    // are used and the count is 0.
    if (!IsShaderActive(kShaderVertex))
    {
        units = m_UnitCount;
        m_Bindings = ShaderChannelBindings();
        m_Bindings.Bind(kShaderChannelVertex, 1);
    }
    // Move the array out: the draw may restart immediate mode (a clear drawn as a quad).
    std::vector<MetalImmediateVertex> vertices;
    vertices.swap(m_Immediate);
    static_cast<DynamicMetalVBO&>(GetDynamicVBO())
        .DrawImmediate(m_ImmediateMode, units, m_Bindings, static_cast<uint32_t>(vertices.size()), vertices.data(),
                       m_TexGenPositionMask, m_TexGenNormalMask);
    vertices.clear();
    // Gives the emptied array back, so that the next batch reuses its memory. If the draw left new
    // vertices in the list, these are kept instead.
    if (m_Immediate.empty())
        m_Immediate.swap(vertices);
}
