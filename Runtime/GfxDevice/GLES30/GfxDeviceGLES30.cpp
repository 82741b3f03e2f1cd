/*
 * Implements the OpenGL ES 3.0 device on top of the 2.0 one, adding uniform blocks, pooled
 * buffers, transform-feedback skinning and its own immediate mode. State setters compare a request
 * with m_State, the record of what GL currently holds, and skip calls that would change nothing;
 * code that changes GL behind that record must update it or clear the matching m_Current pointer.
 * Immediate vertices collect in m_Immediate and are drawn by ImmediateEnd, which passes through
 * PrepareForDraw to fill and bind the program's uniform blocks. EndFrame ages the buffer pool once
 * a frame, which decides when released buffers can be reused. After a context loss ReloadResources
 * drops the old GL names before anything is built again.
 */
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GLES30/CapsGLES30.h"
#include "Runtime/GfxDevice/GLES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES30/SkinningGLES30.h"
#include "Runtime/GfxDevice/GLES30/VBOGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/PropertyBlock.h"
#include "base/Logging.h"

namespace
{
// Set by the constructor and null when no device lives. The destructor clears it just when it
// still points at itself, so destroying an older device does not unregister a newer one.
GfxDeviceGLES30* g_Device30 = nullptr;

// Compare function 0 (disabled) maps to GL_ALWAYS, as for the state objects of both devices.
const GLenum kCompareFunctions[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// Indexed by the engine's blend factor number, so the order has to follow the engine's numbering
// and not GL's.
const GLenum kBlendFactors[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE,
                                GL_ONE_MINUS_SRC_ALPHA};
const GLenum kBlendOps[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
const GLenum kWrapModes[] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
// Indexed by filter 0 to 2 for textures with mip levels; textures without them use a plain filter
// instead, see SetTextureParams.
const GLenum kMipFilters[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};

// Immediate batches flush at a primitive boundary past this many vertices, so a quad batch
// never needs more than the 512 quads of the quad index buffer.
const size_t kImmediateFlushVertices = 2044;
// Batches of at least this many bytes are copied to a pooled buffer; smaller ones are drawn
// straight from the vector's memory.
const size_t kImmediateBufferBytes = 2048;
// 512 quads use vertices 0 to 2047, which fit the 16-bit indices.
const int kQuadIndexQuads = 512;

// Bounds-checked table lookup. The sign is tested before the cast, since a negative index would
// turn into a huge size_t.
template <class T, size_t N>
T Pick(const T (&table)[N], int index, T fallback)
{
    return index >= 0 && static_cast<size_t>(index) < N ? table[index] : fallback;
}

// Gives 0 for a dimension without a target here; SetTexture and SetTextureParams take that as
// nothing to bind.
GLenum TextureTarget(int dimension)
{
    switch (dimension)
    {
    case kTexDim2D: return GL_TEXTURE_2D;
    case 3: return GL_TEXTURE_3D;
    case kTexDimCube: return GL_TEXTURE_CUBE_MAP;
    default: return 0;
    }
}

// The negated comparison also sends NaN to 0, which would otherwise reach the cast and be
// undefined. Values in between are cut off, not rounded: 0.5 gives 127.
uint8_t PackComponent(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<uint8_t>(value * 255.0f);
}

GfxDevice* Factory()
{
    return CreateGfxDeviceGLES30();
}
}

GfxDeviceGLES30* GetGLES30Device()
{
    return g_Device30;
}

// The order matters: the shell's hook, if set, makes the context ready, the capabilities are
// detected next, and the device comes last because its methods read them. The caller owns the
// result.
GfxDevice* CreateGfxDeviceGLES30()
{
    if (GetShellServicesGLES2().setUpContext)
        GetShellServicesGLES2().setUpContext();
    DetectCapsGLES30(GetDeviceCapabilities());
    return new GfxDeviceGLES30();
}

GfxDevice* CreateGLES30GfxDevice()
{
    return CreateGfxDeviceGLES30();
}

void RegisterGfxDeviceGLES30()
{
    RegisterRealGfxDeviceFactory(kGfxRendererOpenGLES30, &Factory);
    RegisterGlslProgramsGLES();
}

GfxDeviceGLES30::GfxDeviceGLES30() : GfxDeviceGLES20(false)
{
    g_Device30 = this;
    ConsolePrintf("Creating OpenGL ES 3.0 graphics device\n");
    // The largest batch fits in this reserve, so adding vertices does not reallocate: triangles
    // flush at 2046 vertices, the other modes at 2044, and 2048 are reserved.
    m_Immediate.reserve(kImmediateFlushVertices + 4);
    InvalidateState();
    m_Renderer = kGfxRendererOpenGLES30;
    m_CurrentBlend = nullptr;
    m_CurrentStencil = nullptr;
    m_CurrentRaster = nullptr;
    // The placeholders stand for the default framebuffer's colour and depth. The device owns them,
    // while the back-buffer handles set below merely point at them.
    m_ColorPlaceholder = std::make_unique<DummyRenderSurfaceGLES30>(0, 0, true);
    m_DepthPlaceholder = std::make_unique<DummyRenderSurfaceGLES30>(0, 0, false);
    m_ColorPlaceholder->backBuffer = m_DepthPlaceholder->backBuffer = true;
    SetBackBufferColorSurface(RenderSurfaceHandle(m_ColorPlaceholder.get()));
    SetBackBufferDepthSurface(RenderSurfaceHandle(m_DepthPlaceholder.get()));
}

// Needs the context still current, because buffers are deleted in GL. The quad index buffer goes
// back to the pool ahead of the purge, so that the purge takes it too.
GfxDeviceGLES30::~GfxDeviceGLES30()
{
    ReleaseSkinningPrograms();
    m_UniformBuffers.Clear();
    m_DynamicVBO3.reset();
    m_FramebufferCache.reset();
    m_ActiveFramebuffer = m_DefaultFramebuffer = nullptr;
    ReleaseImmediateQuadBuffer();
    // The pool outlives the device: its buffers are names of this context, which a later
    // device's context would not know (or would know as other objects).
    DataBufferPoolGLES30::Get().Purge();
    // The placeholder is freed with the device's members, so a handle still pointing at it would
    // dangle. A handle that was since set to another surface is left alone.
    if (GetBackBufferColorSurface().object == m_ColorPlaceholder.get())
        SetBackBufferColorSurface(RenderSurfaceHandle());
    if (GetBackBufferDepthSurface().object == m_DepthPlaceholder.get())
        SetBackBufferDepthSurface(RenderSurfaceHandle());
    if (g_Device30 == this)
        g_Device30 = nullptr;
}

// Setting the pointer to null makes the next quad batch in ImmediateEnd build the indices again.
// Calling this with no buffer does nothing.
void GfxDeviceGLES30::ReleaseImmediateQuadBuffer()
{
    ReleaseDataBuffer(m_QuadIndexBuffer);
    m_QuadIndexBuffer = nullptr;
}

// Makes the cached state stop counting as what GL holds, for use when the context is new or
// foreign code has changed it. Any vertices collected since ImmediateBegin are dropped.
void GfxDeviceGLES30::InvalidateState()
{
    GfxDeviceGLES20::InvalidateState();
    // The 3.0 state block's reset also hands back the quad buffer and disables the arrays.
    ReleaseImmediateQuadBuffer();
    m_Immediate.clear();
    m_CurrentVertex = ImmediateVertexGLES30{};
    DisableAllVertexAttributes();
    m_State.enabledAttributes = 0;
    // With no unit counted as in use, SetTexture sends its next bind to GL even if the recorded
    // name is the same.
    m_UnitsInUse = 0;
}

// True for a depth-only target. With no active framebuffer the answer is false, so colour writes
// stay on.
bool GfxDeviceGLES30::ActiveFramebufferLacksColor() const
{
    if (!m_ActiveFramebuffer)
        return false;
    const FramebufferKeyGLES30& key = m_ActiveFramebuffer->GetKey();
    for (int i = 0; i < key.colorCount && i < 4; ++i)
        if (key.colors[i])
            return false;
    return true;
}

// Bit 1 of the flags clears colour, 2 depth and 4 stencil. glClear obeys the write masks and the
// scissor, so each requested part first opens its mask, and the cached state is then adjusted so
// that the next draw sets its own again.
void GfxDeviceGLES30::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    ApplyPendingScissor();
    if (ActiveFramebufferLacksColor())
        clearFlags &= ~1u;
    GLbitfield bits = 0;
    if (clearFlags & 1)
    {
        if (m_State.colorMask != 15)
        {
            GLES_CALL(glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
            m_State.colorMask = 15;
            // Forgetting the blend state forces the next SetBlendState past its early return;
            // otherwise the same state set again would keep the fully open mask.
            m_CurrentBlend = nullptr;
        }
        GLES_CALL(glClearColor(color[0], color[1], color[2], color[3]));
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & 2)
    {
        GfxDepthState clearDepth;
        clearDepth.depthWrite = 1;
        clearDepth.depthFunc = kFuncDisabled;
        // The depth cache is pointed at a state object with writes on and the test off, so a later
        // comparison sees that the draw's own depth state differs.
        m_CurrentDepth = static_cast<const DeviceDepthStateGLES2*>(CreateDepthState(clearDepth));
        GLES_CALL(glDepthFunc(GL_NEVER));
        GLES_CALL(glDisable(GL_DEPTH_TEST));
        GLES_CALL(glDepthMask(GL_TRUE));
        GLES_CALL(glClearDepthf(depth));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & 4)
    {
        // A null state and a reference of -1 mark the stencil settings as unknown, because the
        // test and the write mask are changed right below.
        m_CurrentStencil = nullptr;
        m_CurrentStencilRef = -1;
        GLES_CALL(glDisable(GL_STENCIL_TEST));
        GLES_CALL(glStencilMask(255));
        GLES_CALL(glClearStencil(stencil));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // If colour was the only request and the target has none, bits is 0 and the call clears
    // nothing.
    GLES_CALL(glClear(bits));
}

// Applies a blend state piece by piece, calling GL just for the pieces that differ from m_State. A
// null state is remembered but changes nothing in GL.
void GfxDeviceGLES30::SetBlendState(const DeviceBlendState* baseState, float alphaRef)
{
    const DeviceBlendStateGLES2* state = static_cast<const DeviceBlendStateGLES2*>(baseState);
    if (state == m_CurrentBlend && alphaRef == m_State.alphaValue)
        return;
    m_CurrentBlend = state;
    if (!state)
        return;
    const GfxBlendState& desc = state->sourceState;
    const int mask = ActiveFramebufferLacksColor() ? 0 : (desc.renderTargetWriteMask & 15);
    if (mask != m_State.colorMask)
    {
        // The engine's mask has red in bit 8, green in 4, blue in 2 and alpha in 1, so 14 writes
        // colour but leaves alpha untouched.
        GLES_CALL(glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0));
        m_State.colorMask = mask;
    }
    if (desc.IsBlendingOff())
    {
        if (m_State.blendEnabled != 0)
        {
            GLES_CALL(glDisable(GL_BLEND));
            m_State.blendEnabled = 0;
        }
    }
    else
    {
        // Unknown factors fall back to ONE for the source and ZERO for the destination, which is
        // the same as drawing opaque.
        const GLenum src = Pick(kBlendFactors, desc.srcBlend, static_cast<GLenum>(GL_ONE));
        const GLenum dst = Pick(kBlendFactors, desc.dstBlend, static_cast<GLenum>(GL_ZERO));
        const GLenum srcA = Pick(kBlendFactors, desc.srcBlendAlpha, static_cast<GLenum>(GL_ONE));
        const GLenum dstA = Pick(kBlendFactors, desc.dstBlendAlpha, static_cast<GLenum>(GL_ZERO));
        if (static_cast<int>(src) != m_State.srcBlend || static_cast<int>(dst) != m_State.dstBlend ||
            static_cast<int>(srcA) != m_State.srcBlendAlpha || static_cast<int>(dstA) != m_State.dstBlendAlpha)
        {
            GLES_CALL(glBlendFuncSeparate(src, dst, srcA, dstA));
            m_State.srcBlend = static_cast<int>(src);
            m_State.dstBlend = static_cast<int>(dst);
            m_State.srcBlendAlpha = static_cast<int>(srcA);
            m_State.dstBlendAlpha = static_cast<int>(dstA);
        }
        const GLenum op = Pick(kBlendOps, desc.blendOp, static_cast<GLenum>(GL_FUNC_ADD));
        const GLenum opA = Pick(kBlendOps, desc.blendOpAlpha, static_cast<GLenum>(GL_FUNC_ADD));
        if (static_cast<int>(op) != m_State.blendOp || static_cast<int>(opA) != m_State.blendOpAlpha)
        {
            GLES_CALL(glBlendEquationSeparate(op, opA));
            m_State.blendOp = static_cast<int>(op);
            m_State.blendOpAlpha = static_cast<int>(opA);
        }
        if (m_State.blendEnabled != 1)
        {
            GLES_CALL(glEnable(GL_BLEND));
            m_State.blendEnabled = 1;
        }
    }
    const GLESCapabilities& gl = GetGLESCaps();
    const GLESEntryPointTable& table = GetGLESEntryPoints();
    const int function = desc.alphaTest;
    // The fixed-function alpha test exists in ES 3.0 just through the Qualcomm extension, so both
    // the capability and the entry point are checked.
    if (gl.qcomAlphaTest && table.alphaFunc && (function != m_State.alphaFunc || alphaRef != m_State.alphaValue))
    {
        if (function == kFuncDisabled)
            GLES_CALL(glDisable(0x0BC0 /* GL_ALPHA_TEST_QCOM */));
        else
        {
            GLES_CALL(table.alphaFunc(Pick(kCompareFunctions, function, static_cast<GLenum>(GL_ALWAYS)), alphaRef));
            GLES_CALL(glEnable(0x0BC0));
        }
    }
    // Recorded even where the extension is absent, because the early return at the top compares
    // alphaRef with this value.
    m_State.alphaFunc = function;
    m_State.alphaValue = alphaRef;
}

// m_Viewport keeps what the engine asked for and m_State.viewport what GL was given. They are
// separate because BeginFrame changes GL's viewport for its clear and restores it from m_Viewport.
void GfxDeviceGLES30::SetViewport(int x, int y, int width, int height)
{
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
    if (m_State.viewportKnown && std::memcmp(m_State.viewport, m_Viewport, sizeof(m_Viewport)) == 0)
        return;
    std::memcpy(m_State.viewport, m_Viewport, sizeof(m_Viewport));
    m_State.viewportKnown = true;
    GLES_CALL(glViewport(x, y, width, height));
}

void GfxDeviceGLES30::SetScissorRect(int x, int y, int width, int height)
{
    // A scissor disable may still be waiting to be applied. It is cancelled here, or the next
    // ApplyPendingScissor would switch off the test this call wants on.
    m_ScissorOffPending = false;
    if (m_State.scissorEnabled != 1)
    {
        GLES_CALL(glEnable(GL_SCISSOR_TEST));
        m_State.scissorEnabled = 1;
    }
    m_Scissor[0] = x;
    m_Scissor[1] = y;
    m_Scissor[2] = width;
    m_Scissor[3] = height;
    // GL keeps the rectangle while the test is off, so turning the test on again with the same
    // rectangle needs no glScissor call.
    if (m_State.scissorRectKnown && std::memcmp(m_State.scissorRect, m_Scissor, sizeof(m_Scissor)) == 0)
        return;
    std::memcpy(m_State.scissorRect, m_Scissor, sizeof(m_Scissor));
    m_State.scissorRectKnown = true;
    GLES_CALL(glScissor(x, y, width, height));
}

void GfxDeviceGLES30::SetTexture(int, int unit, int, TextureID texture, int dimension, float mipBias)
{
    if (unit < 0 || unit >= kMaxGLESTextureUnits)
        return;
    const GLenum target = TextureTarget(dimension);
    const GLuint name = GetTextureName(texture, false);
    if (dimension == 1 || name == 0 || target == 0)
        return;
    TextureUnitStateGLES& state = m_State.units[unit];
    // The recorded name counts just for units below m_UnitsInUse, which starts at 0 after
    // InvalidateState.
    if (unit < m_UnitsInUse && state.texture == static_cast<int>(name))
        return;
    if (unit != m_State.activeTextureUnit)
    {
        GLES_CALL(glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit)));
        m_State.activeTextureUnit = unit;
    }
    GLES_CALL(glBindTexture(target, name));
    m_UnitsInUse = std::max(m_UnitsInUse, unit + 1);
    state.texture = static_cast<int>(name);
    state.dimension = dimension;
    if (state.texGen == -1)
        state.texGen = 0;
    // The texgen masks hold one bit per unit; unit 2 owns the value 4. Its bits are rebuilt from
    // the unit's own flags while the other units' bits stay as they are.
    const uint32_t bit = 1u << unit;
    m_State.texGenPositionMask =
        state.texGenNeedsPosition ? (m_State.texGenPositionMask | bit) : (m_State.texGenPositionMask & ~bit);
    m_State.texGenNormalMask =
        state.texGenNeedsNormal ? (m_State.texGenNormalMask | bit) : (m_State.texGenNormalMask & ~bit);
    // Infinity means that the caller has no bias to give and the stored one stays, as when
    // SetTextureParams binds a texture.
    if (mipBias != std::numeric_limits<float>::infinity())
        state.bias = mipBias;
}

void GfxDeviceGLES30::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                       bool hasMipMaps, int)
{
    GetTextureName(texture, true);
    const GLenum target = TextureTarget(dimension);
    if (target == 0)
        return;
    SetTexture(kShaderFragment, 0, 0, texture, dimension, std::numeric_limits<float>::infinity());
    const GLESCapabilities& gl = GetGLESCaps();
    // The requested level is capped at the device's limit: a request of 16 on a device with a
    // limit of 8 sets 8.
    if (gl.anisotropicFiltering)
        GLES_CALL(glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                  static_cast<float>(std::min(gl.anisotropyLimit, anisoLevel))));
    const GLint wrapMode = static_cast<GLint>(Pick(kWrapModes, wrap, static_cast<GLenum>(GL_CLAMP_TO_EDGE)));
    GLES_CALL(glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode));
    GLES_CALL(glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode));
    // Filter 2 blends between mip levels, so without them it is reduced to 1, plain linear.
    if (filter == 2 && !hasMipMaps)
        filter = 1;
    const GLint mag = (filter == 1 || filter == 2) ? GL_LINEAR : GL_NEAREST;
    // A mipmap filter on a texture without its mip levels makes it incomplete and it samples as
    // black, so such textures reuse the magnification filter. With mips, filter 1 gives
    // GL_LINEAR_MIPMAP_NEAREST.
    const GLint min =
        hasMipMaps ? static_cast<GLint>(Pick(kMipFilters, filter, static_cast<GLenum>(GL_NEAREST_MIPMAP_NEAREST))) : mag;
    GLES_CALL(glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mag));
    GLES_CALL(glTexParameteri(target, GL_TEXTURE_MIN_FILTER, min));
}

void GfxDeviceGLES30::SetConstantBufferInfo(int id, int size)
{
    m_UniformBuffers.Add(id, size);
}

void GfxDeviceGLES30::UseProgram(GLuint program)
{
    m_State.UseProgram(static_cast<int>(program));
}

// Prefers the parameters of the directly set program and otherwise takes those of the last linked
// one. The result can be null, and callers have to check it.
GpuProgramParameters* GfxDeviceGLES30::CurrentProgramParameters()
{
    if (m_Program)
        return m_ProgramParams;
    return m_LastProgram && m_LastProgram->GetProgram() ? &m_LastProgram->GetParameters() : nullptr;
}

// Searches the current program's blocks for the one at this binding point and returns its index in
// m_UniformBuffers. Returns -1 with no program or no such block; the upload methods then drop the
// value.
int GfxDeviceGLES30::BuiltinUniformBuffer(int bindPoint)
{
    const GpuProgramParameters* params = CurrentProgramParameters();
    if (!params)
        return -1;
    for (const GpuProgramParameters::ConstantBuffer& block : params->GetConstantBuffers())
        if (block.bindIndex == bindPoint)
            return m_UniformBuffers.Find(block.nameID, block.size, block.bindIndex);
    return -1;
}

void GfxDeviceGLES30::UploadBuiltinMatrix(const BuiltinParamEntry& entry, const Matrix4x4f& matrix)
{
    // A negative binding point marks a plain uniform, which the 2.0 path uploads. Otherwise
    // entry.location is a byte offset inside the block.
    if (entry.cbBindPoint < 0)
    {
        GfxDeviceGLES20::UploadBuiltinMatrix(entry, matrix);
        return;
    }
    const int index = BuiltinUniformBuffer(entry.cbBindPoint);
    if (index < 0)
        return;
    if (entry.rows == 3)
    {
        const float m3[9] = {matrix[0], matrix[1], matrix[2], matrix[4], matrix[5],
                             matrix[6], matrix[8], matrix[9], matrix[10]};
        m_UniformBuffers.SetBytes(index, entry.location, m3, sizeof(m3));
    }
    else
    {
        m_UniformBuffers.SetBytes(index, entry.location, matrix.GetPtr(), 64);
    }
}

void GfxDeviceGLES30::UploadBuiltinVector(const BuiltinParamEntry& entry, const float vector[4])
{
    if (entry.cbBindPoint < 0)
    {
        GfxDeviceGLES20::UploadBuiltinVector(entry, vector);
        return;
    }
    const int index = BuiltinUniformBuffer(entry.cbBindPoint);
    // Writes just the bytes the member has: 3 columns give 12 bytes, so a scalar packed right
    // behind a vec3 is not overwritten.
    if (index >= 0)
        m_UniformBuffers.SetBytes(index, entry.location, vector, std::clamp<int>(entry.columns, 1, 4) * 4);
}

// Copies the block members out of the packed m_ProgramValues into the uniform buffers. The walk
// must use the same order and sizes as the code that packed the stream, since nothing in it marks
// where a parameter begins.
void GfxDeviceGLES30::WriteConstantBufferValues()
{
    if (!m_Program || !m_ProgramParams || m_ProgramParams->GetConstantBuffers().empty() || m_ProgramValues.empty())
        return;
    // The packed stream holds the plain uniforms first, then each block's members.
    size_t at = 0;
    // Skips the plain uniforms. A matrix takes 68 bytes, a 4-byte header and 16 floats, and a
    // vector takes 16 whatever its column count. One matrix and two vectors put the first block at
    // byte 100.
    for (const GpuProgramParameters::ValueParameter& param : m_ProgramParams->GetValueParams())
        at += param.isMatrix ? 4 + 64 : 16;
    for (const GpuProgramParameters::ConstantBuffer& block : m_ProgramParams->GetConstantBuffers())
    {
        const int index = m_UniformBuffers.Find(block.nameID, block.size, block.bindIndex);
        for (const GpuProgramParameters::ValueParameter& param : block.valueParams)
        {
            const size_t bytes = param.isMatrix ? 4 + 64 : 16;
            // A stream that ends early stops the copying; members not reached keep what their
            // buffer held.
            if (at + bytes > m_ProgramValues.size())
                return;
            if (index >= 0)
            {
                if (param.isMatrix)
                    m_UniformBuffers.SetBytes(index, param.index, m_ProgramValues.data() + at + 4, 64);
                else
                    m_UniformBuffers.SetBytes(index, param.index, m_ProgramValues.data() + at, param.colCount * 4);
            }
            // Advances even when the block was not found, so that the following blocks are still
            // read from their right place.
            at += bytes;
        }
    }
}

void GfxDeviceGLES30::PrepareForDraw()
{
    // Binding points belong to the draw's program: another program's blocks may use the same
    // points, so the points are set again from the program that draws.
    m_UniformBuffers.ResetBindings();
    GfxDeviceGLES20::PrepareForDraw();
    // Find is called for its effect and its result is ignored: it brings in the blocks that got no
    // value on this draw, so that they are bound as well.
    if (const GpuProgramParameters* params = CurrentProgramParameters())
        for (const GpuProgramParameters::ConstantBuffer& block : params->GetConstantBuffers())
            m_UniformBuffers.Find(block.nameID, block.size, block.bindIndex);
    WriteConstantBufferValues();
    // Has to come last, because bytes written to a block after the upload would miss this draw.
    m_UniformBuffers.UploadAndBind();
}

// ReloadResources walks the VBO list to rebuild buffers after a context loss, so a new VBO is
// linked before it is handed out. The caller gives it back through DeleteVBO.
VBO* GfxDeviceGLES30::CreateVBO()
{
    GLES3VBO* vbo = new GLES3VBO(*this);
    LinkVBO(*this, vbo);
    return vbo;
}

void GfxDeviceGLES30::DeleteVBO(VBO* vbo)
{
    delete vbo;
}

// Created on first use and kept until the device is destroyed, so the reference must not outlive
// the device.
DynamicGLES3VBO& GfxDeviceGLES30::GetDynamicGLES3VBO()
{
    if (!m_DynamicVBO3)
        m_DynamicVBO3 = std::make_unique<DynamicGLES3VBO>(*this);
    return *m_DynamicVBO3;
}

DynamicVBO& GfxDeviceGLES30::GetDynamicVBO()
{
    return GetDynamicGLES3VBO();
}

// Returns null when the device cannot skin with transform feedback. The update and skin methods
// below accept that null and do nothing, and the caller frees a real one with
// DeleteGPUSkinningInfo.
GPUSkinningInfo* GfxDeviceGLES30::CreateGPUSkinningInfo()
{
    if (!GetGLES30Caps().transformFeedbackSkinning)
        return nullptr;
    return new TransformFeedbackSkinningInfo();
}

void GfxDeviceGLES30::DeleteGPUSkinningInfo(GPUSkinningInfo* info)
{
    delete info;
}

void GfxDeviceGLES30::SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame)
{
    if (info)
        info->SkinToDestVBO(lastThisFrame);
}

void GfxDeviceGLES30::UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* influences,
                                           bool dirty)
{
    if (info)
        info->UpdateSourceData(vertices, influences, dirty);
}

void GfxDeviceGLES30::UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* poses)
{
    if (info)
        info->UpdateSourceBones(boneCount, poses);
}

void GfxDeviceGLES30::BeginFrame()
{
    m_InsideFrame = true;
    ApplyPendingScissor();
    // Whatever drew between frames may have pointed the arrays elsewhere.
    ForgetVertexAttributeRecordsGLES();
    if (!GetGLESCaps().clearOnFrameStart)
        return;
    if (!m_ActiveFramebuffer || m_ActiveFramebuffer != m_DefaultFramebuffer)
        BindDefaultFramebuffer();
    // The test is switched off around the clear without touching m_State, which stays correct
    // because it is switched on again below.
    const bool scissor = m_State.scissorEnabled == 1;
    if (scissor)
        GLES_CALL(glDisable(GL_SCISSOR_TEST));
    // glClear is bounded by the framebuffer, not the viewport: this clears a larger back
    // buffer whole as well.
    GLES_CALL(glViewport(0, 0, 4096, 4096));
    GLES_CALL(glClearColor(0.0f, 0.0f, 0.0f, 1.0f));
    GLES_CALL(glClearStencil(0));
    GLES_CALL(glClearDepthf(1.0f));
    GLES_CALL(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
    // The clear used a viewport of its own, so the requested one is restored and recorded as what
    // GL now holds.
    GLES_CALL(glViewport(m_Viewport[0], m_Viewport[1], m_Viewport[2], m_Viewport[3]));
    std::memcpy(m_State.viewport, m_Viewport, sizeof(m_Viewport));
    m_State.viewportKnown = true;
    if (scissor)
        GLES_CALL(glEnable(GL_SCISSOR_TEST));
}

void GfxDeviceGLES30::EndFrame()
{
    ApplyPendingScissor();
    if (!m_ActiveFramebuffer)
    {
        const GLenum depth = GL_DEPTH_ATTACHMENT;
        GLES_CALL(glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &depth));
    }
    // Must run once per frame: the pool counts frames here to tell when the GPU can no longer be
    // reading a released buffer.
    DataBufferPoolGLES30::Get().EndFrame();
    m_InsideFrame = false;
}

// Native code given the context finds the GL it expects: no scissor left pending and no index
// buffer bound (mesh draws leave theirs bound for the next one).
void GfxDeviceGLES30::PrepareForPluginEvent()
{
    ApplyPendingScissor();
    BindBufferGLES(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GfxDeviceGLES30::PresentFrame()
{
    // The shell's present may resolve with a blit, which the scissor test would clip.
    ApplyPendingScissor();
    if (gles_record::g_Active)
        gles_record::RecordPresent(m_ColorPlaceholder->width, m_ColorPlaceholder->height);
    if (GetShellServicesGLES2().present)
    {
        GetShellServicesGLES2().present(m_ColorPlaceholder->width, m_ColorPlaceholder->height);
        // The shell's present blits with arrays of its own.
        ForgetVertexAttributeRecordsGLES();
    }
}

void GfxDeviceGLES30::ReloadResources()
{
    // The old context took every GL object with it: names are forgotten, never deleted. The
    // quad index buffer's name goes first so that emptying the pool cannot delete it later
    // under a name another object now has.
    if (m_QuadIndexBuffer)
    {
        m_QuadIndexBuffer->ForgetName();
        delete m_QuadIndexBuffer;
        m_QuadIndexBuffer = nullptr;
    }
    // Emptied before the VBOs rebuild, so that no request can be served with a buffer whose name
    // died with the old context.
    DataBufferPoolGLES30::Get().Forget();
    VBO& head = GetVBOListHead();
    // The list is a ring through the head, so reaching the head again ends the walk.
    for (VBO* vbo = head.m_ListNext; vbo && vbo != &head; vbo = vbo->m_ListNext)
        vbo->RebuildAfterContextLoss();
    if (m_DynamicVBO3)
        m_DynamicVBO3->RebuildAfterContextLoss();
    // Names are dropped before the clear, so the clear has none left to delete in the new context,
    // where they could belong to other objects.
    m_UniformBuffers.ForgetNames();
    m_UniformBuffers.Clear();
    ReloadEngineResources(kReloadTextures | kReloadShaders | kReloadRenderTextures);
    for (auto& entry : m_Programs)
        entry.second->ForgetProgram();
    m_Programs.clear();
    // It would otherwise dangle, since the map that held the programs has just been emptied.
    m_LastProgram = nullptr;
    m_VertexShaders.clear();
    m_FragmentShaders.clear();
    if (m_FramebufferCache)
        m_FramebufferCache->Forget();
    m_ActiveFramebuffer = m_DefaultFramebuffer = nullptr;
    // Comes last so that the cached state, which still describes the old context, is not trusted
    // by the first draw in the new one.
    InvalidateState();
}

void GfxDeviceGLES30::ImmediateBegin(int primitiveType)
{
    m_ImmediateMode = primitiveType;
    m_Immediate.clear();
}

// Stores the position together with the colour, normal and texture coordinates set so far, so
// those must be set before the vertex they belong to. A full batch is drawn first, and just where
// a primitive ends: triangles go at 2046 vertices because 2044 is not divisible by 3, the other
// modes at 2044.
void GfxDeviceGLES30::ImmediateVertex(float x, float y, float z)
{
    const size_t count = m_Immediate.size();
    if (count >= kImmediateFlushVertices &&
        ((m_ImmediateMode == kPrimitiveTriangles && count % 3 == 0) ||
         (m_ImmediateMode != kPrimitiveTriangles && count % 4 == 0)))
    {
        // A strip goes on from its last two vertices so no joining triangle is lost.
        const int mode = m_ImmediateMode;
        // The flush count is even, so the continued strip begins on an even triangle and keeps its
        // winding.
        const bool carry = mode == kPrimitiveTriangleStrip && count >= 2;
        // Copied out first because ImmediateEnd empties the vector.
        ImmediateVertexGLES30 carried[2];
        if (carry)
        {
            carried[0] = m_Immediate[count - 2];
            carried[1] = m_Immediate[count - 1];
        }
        ImmediateEnd();
        ImmediateBegin(mode);
        if (carry)
        {
            m_Immediate.push_back(carried[0]);
            m_Immediate.push_back(carried[1]);
        }
    }
    m_CurrentVertex.position[0] = x;
    m_CurrentVertex.position[1] = y;
    m_CurrentVertex.position[2] = z;
    m_Immediate.push_back(m_CurrentVertex);
}

void GfxDeviceGLES30::ImmediateNormal(float x, float y, float z)
{
    m_CurrentVertex.normal[0] = x;
    m_CurrentVertex.normal[1] = y;
    m_CurrentVertex.normal[2] = z;
}

void GfxDeviceGLES30::ImmediateColor(float r, float g, float b, float a)
{
    // Red goes in the lowest byte, giving R, G, B, A in memory on a little-endian machine. The
    // colour (1, 0.5, 0, 1) becomes 0xFF007FFF.
    m_CurrentVertex.color = static_cast<uint32_t>(PackComponent(r)) | (static_cast<uint32_t>(PackComponent(g)) << 8) |
                            (static_cast<uint32_t>(PackComponent(b)) << 16) |
                            (static_cast<uint32_t>(PackComponent(a)) << 24);
}

void GfxDeviceGLES30::ImmediateTexCoordAll(float x, float y, float z)
{
    const int sets = std::clamp(GetGLESCaps().textureUnits, 0, 32);
    for (int i = 0; i < sets; ++i)
    {
        m_CurrentVertex.texCoords[i][0] = x;
        m_CurrentVertex.texCoords[i][1] = y;
        m_CurrentVertex.texCoords[i][2] = z;
    }
}

void GfxDeviceGLES30::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit > 7)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    m_CurrentVertex.texCoords[unit][0] = x;
    m_CurrentVertex.texCoords[unit][1] = y;
    m_CurrentVertex.texCoords[unit][2] = z;
}

// Draws the collected vertices and empties the batch, so a second call in a row does nothing. The
// steps are: choose the vertex source, describe the attributes, prepare the state, draw, and hand
// the buffer back.
void GfxDeviceGLES30::ImmediateEnd()
{
    if (m_Immediate.empty())
        return;
    const size_t count = m_Immediate.size();
    const size_t bytes = count * sizeof(ImmediateVertexGLES30);
    DataBufferGLES30* buffer = nullptr;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(m_Immediate.data());
    if (bytes >= kImmediateBufferBytes)
    {
        buffer = DataBufferPoolGLES30::Get().Acquire(static_cast<uint32_t>(bytes), kDataBufferDynamicVertex);
        buffer->UploadRange(0, static_cast<uint32_t>(bytes), m_Immediate.data());
        // With a buffer bound, attribute pointers are offsets from its start, so the base becomes
        // null. Without one they point into m_Immediate, which must stay unchanged until the draw
        // call is made.
        base = nullptr;
    }
    m_LastImmediateUsedBuffer = buffer != nullptr;
    // The index pattern is the same for all quad batches, so it is built once and kept. Quad 1
    // gives the triangles 5, 6, 4 and 6, 7, 4.
    if (m_ImmediateMode == kPrimitiveQuads && !m_QuadIndexBuffer)
    {
        std::vector<uint16_t> indices(static_cast<size_t>(kQuadIndexQuads) * 6);
        for (int q = 0; q < kQuadIndexQuads; ++q)
        {
            const uint16_t v = static_cast<uint16_t>(q * 4);
            const uint16_t quad[6] = {static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2), v,
                                      static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3), v};
            std::memcpy(&indices[static_cast<size_t>(q) * 6], quad, sizeof(quad));
        }
        m_QuadIndexBuffer = DataBufferPoolGLES30::Get().Acquire(static_cast<uint32_t>(indices.size() * 2),
                                                                kDataBufferStaticIndex);
        m_QuadIndexBuffer->Upload(static_cast<uint32_t>(indices.size() * 2), indices.data());
    }

    AttributeDescriptionGLES30 layout;
    const GLuint name = buffer ? buffer->GetName() : 0;
    const int stride = static_cast<int>(sizeof(ImmediateVertexGLES30));
    const auto describe = [&](int location, int format, int dimension, size_t offset) {
        AttributeDescriptionGLES30::Entry& entry = layout.entries[location];
        entry.format = format;
        entry.dimension = dimension;
        entry.stride = stride;
        entry.pointer = GLESSourcePointer(base, offset);
        entry.buffer = name;
        layout.mask |= 1u << location;
    };
    // The programs bind colour to location 1 and the normal to 2: the other way round every
    // vertex would be tinted by its normal.
    describe(0, kChannelFormatFloat, 3, offsetof(ImmediateVertexGLES30, position));
    describe(1, kChannelFormatColor, 4, offsetof(ImmediateVertexGLES30, color));
    describe(2, kChannelFormatFloat, 3, offsetof(ImmediateVertexGLES30, normal));
    // Locations from 3 up carry texture coordinates of three floats, 12 bytes a set: location 5
    // reads the third set, 24 bytes into texCoords. The device's attribute limit may cut the later
    // sets off.
    const int limit = std::min(GetGLESCaps().vertexAttributeLimit, static_cast<int>(kAttributeLocationCountGLES30));
    for (int location = 3; location < limit; ++location)
        describe(location, kChannelFormatFloat, 3,
                 offsetof(ImmediateVertexGLES30, texCoords) + static_cast<size_t>(location - 3) * 12);
    m_State.vertexColorPresent = 1;
    m_State.SetTopology(m_ImmediateMode == kPrimitiveLines ? kPrimitiveLines : kPrimitiveTriangles);
    PrepareForDraw();
    ApplyVertexAttributes(layout);
    const GLsizei n = static_cast<GLsizei>(count);
    // Stays at -1 for an unknown mode, which draws nothing and is then left out of the statistics.
    int primitives = -1;
    switch (m_ImmediateMode)
    {
    case kPrimitiveTriangles:
        GLES_CALL(glDrawArrays(GL_TRIANGLES, 0, n));
        primitives = n / 3;
        break;
    case kPrimitiveTriangleStrip:
        GLES_CALL(glDrawArrays(GL_TRIANGLE_STRIP, 0, n));
        // A strip of n vertices has n - 2 triangles; one or two vertices would go to zero or
        // below, hence the lower bound.
        primitives = std::max(n - 2, 0);
        break;
    case kPrimitiveQuads:
        BindBufferGLES(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndexBuffer->GetName());
        // The integer division drops an unfinished quad. 8 vertices give 12 indices, four
        // triangles, and the largest batch of 2044 vertices needs 511 of the 512 prepared quads.
        GLES_CALL(glDrawElements(GL_TRIANGLES, n / 4 * 6, GL_UNSIGNED_SHORT, nullptr));
        BindBufferGLES(GL_ELEMENT_ARRAY_BUFFER, 0);
        m_QuadIndexBuffer->MarkUsed();
        primitives = n / 2;
        break;
    case kPrimitiveLines:
        GLES_CALL(glDrawArrays(GL_LINES, 0, n));
        primitives = n / 2;
        break;
    default: break;
    }
    GLES_CALL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    if (primitives >= 0)
        m_Stats.AddDrawCall(primitives, n);
    if (buffer)
    {
        // Stamps the buffer with the current frame before it goes back, so the pool holds it until
        // the GPU is done with this draw. Released unmarked, it could be handed out and
        // overwritten too early.
        buffer->MarkUsed();
        ReleaseDataBuffer(buffer);
    }
    // Clearing keeps the vector's memory, so the reserve made in the constructor serves later
    // batches too.
    m_Immediate.clear();
}
