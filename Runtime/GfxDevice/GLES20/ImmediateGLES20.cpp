// Immediate mode, frames, buffers and context loss of the OpenGL ES 2.0 device.
#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GLES20/DynamicVBOGLES20.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES20/VBOGLES20.h"
#include "base/Logging.h"

namespace
{
// Immediate-mode batches flush before the count reaches this many vertices.
const size_t kImmediateFlushVertices = 2044;

// Limits the value before the conversion, since a float outside the range of uint8_t has no
// defined result. The fraction is cut off, not rounded: 0.5 gives 127.
uint8_t PackComponent(float value)
{
    if (value < 0.0f)
        return 0;
    if (value > 1.0f)
        return 255;
    return static_cast<uint8_t>(value * 255.0f);
}
}

void GfxDeviceGLES20::SetupAttributeArray(int array, bool wanted, GLint components, GLenum type, GLboolean normalized,
                                          GLsizei stride, const void* pointer)
{
    if (!wanted || array < 0 || array >= 32)
        return;
    const uint32_t bit = 1u << array;
    // Enabling is skipped for arrays already on, but the pointer below is set on each accepted
    // call, as the buffer or offset may differ.
    if (!(m_State.enabledAttributes & bit))
    {
        GLES_CALL(glEnableVertexAttribArray(static_cast<GLuint>(array)));
        m_State.enabledAttributes |= bit;
    }
    GLES_CALL(glVertexAttribPointer(static_cast<GLuint>(array), components, type, normalized, stride, pointer));
    ForgetVertexAttributeRecordGLES(array);
}

// Turns off arrays that are on but not wanted: with 1011 enabled and 0011 wanted, array 3 is
// disabled. It does not enable anything, so wanted arrays must already have gone through
// SetupAttributeArray, or the recorded mask would not match GL.
void GfxDeviceGLES20::FinishAttributeSetup(uint32_t wantedMask)
{
    uint32_t extra = m_State.enabledAttributes & ~wantedMask;
    for (int array = 0; extra; ++array, extra >>= 1)
        if (extra & 1u)
            GLES_CALL(glDisableVertexAttribArray(static_cast<GLuint>(array)));
    m_State.enabledAttributes = wantedMask;
}

void GfxDeviceGLES20::DisableAllAttributeArrays()
{
    FinishAttributeSetup(0);
}

VBO* GfxDeviceGLES20::CreateVBO()
{
    GLES2VBO* vbo = new GLES2VBO(*this);
    // Linking puts the buffer on the list that ReloadResources walks to rebuild vertex data after
    // a lost context.
    LinkVBO(*this, vbo);
    return vbo;
}

void GfxDeviceGLES20::DeleteVBO(VBO* vbo)
{
    delete vbo;
}

// Created on first use and then shared by dynamic geometry and immediate mode.
DynamicGLES2VBO& GfxDeviceGLES20::GetDynamicGLES2VBO()
{
    if (!m_DynamicVBO)
        m_DynamicVBO = std::make_unique<DynamicGLES2VBO>(*this);
    return *m_DynamicVBO;
}

DynamicVBO& GfxDeviceGLES20::GetDynamicVBO()
{
    return GetDynamicGLES2VBO();
}

GLuint GfxDeviceGLES20::QuadIndexBuffer(int)
{
    // Built once and kept; a zero name means not built yet, which is also how ReloadResources asks
    // for a new one.
    if (!m_ImmediateQuadBuffer)
    {
        std::vector<uint16_t> indices(1024 * 6);
        for (uint16_t q = 0; q < 1024; ++q)
        {
            // Two triangles per quad: quad 1 starts at vertex 4 and gives 5, 6, 4 and 6, 7, 4. The
            // 1024 quads reach vertex 4095, which fits 16 bits and lies above the largest batch
            // that immediate mode collects.
            const uint16_t b = static_cast<uint16_t>(q * 4);
            const uint16_t quad[6] = {static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                                      static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3), b};
            std::memcpy(&indices[q * 6u], quad, sizeof(quad));
        }
        GLES_CALL(glGenBuffers(1, &m_ImmediateQuadBuffer));
        BindBufferGLES(GL_ELEMENT_ARRAY_BUFFER, m_ImmediateQuadBuffer);
        GLES_CALL(glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                               GL_STATIC_DRAW));
    }
    return m_ImmediateQuadBuffer;
}

// Drops vertices not yet drawn, but keeps the current normal, colour and texture coordinates.
void GfxDeviceGLES20::ImmediateBegin(int primitiveType)
{
    m_State.immediate.mode = primitiveType;
    m_State.immediate.vertices.clear();
}

void GfxDeviceGLES20::ImmediateVertex(float x, float y, float z)
{
    ImmediateModeGLES& im = m_State.immediate;
    const size_t count = im.vertices.size();
    // Flushes on a whole primitive so none is torn apart. 2044 is a multiple of 4 but not of 3, so
    // triangle lists go on to 2046 vertices.
    if (count >= kImmediateFlushVertices &&
        ((im.mode == kPrimitiveTriangles && count % 3 == 0) || (im.mode != kPrimitiveTriangles && count % 4 == 0)))
        ImmediateFlush(im.mode == kPrimitiveTriangleStrip);
    im.current.position[0] = x;
    im.current.position[1] = y;
    im.current.position[2] = z;
    // The position completes the vertex: the current normal, colour and coordinates are copied
    // with it, so they must be set before this call.
    im.vertices.push_back(im.current);
}

void GfxDeviceGLES20::ImmediateFlush(bool carryStrip)
{
    ImmediateModeGLES& im = m_State.immediate;
    const int mode = im.mode;
    // A strip goes on from its last two vertices so no joining triangle is lost; the
    // flush point is a multiple of four vertices, so the winding stays in step.
    ImmediateVertexGLES carried[2];
    const bool carry = carryStrip && im.vertices.size() >= 2;
    if (carry)
    {
        carried[0] = im.vertices[im.vertices.size() - 2];
        carried[1] = im.vertices[im.vertices.size() - 1];
    }
    // Drawing empties the vertex list, which is why the two vertices were copied first.
    ImmediateEnd();
    ImmediateBegin(mode);
    if (carry)
    {
        // Pushed directly, because ImmediateVertex would replace their colour, normal and
        // coordinates with the current ones.
        im.vertices.push_back(carried[0]);
        im.vertices.push_back(carried[1]);
    }
}

void GfxDeviceGLES20::ImmediateNormal(float x, float y, float z)
{
    ImmediateModeGLES& im = m_State.immediate;
    im.current.normal[0] = x;
    im.current.normal[1] = y;
    im.current.normal[2] = z;
}

void GfxDeviceGLES20::ImmediateColor(float r, float g, float b, float a)
{
    // Red takes the lowest byte, so on a little-endian machine the bytes lie in memory as r, g, b,
    // a, the order in which the colour attribute is read.
    m_State.immediate.current.color = static_cast<uint32_t>(PackComponent(r)) |
                                      (static_cast<uint32_t>(PackComponent(g)) << 8) |
                                      (static_cast<uint32_t>(PackComponent(b)) << 16) |
                                      (static_cast<uint32_t>(PackComponent(a)) << 24);
}

void GfxDeviceGLES20::ImmediateTexCoordAll(float x, float y, float z)
{
    for (float* t : m_State.immediate.current.texCoords)
    {
        t[0] = x;
        t[1] = y;
        t[2] = z;
    }
}

void GfxDeviceGLES20::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit > 7)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    float* t = m_State.immediate.current.texCoords[unit];
    t[0] = x;
    t[1] = y;
    t[2] = z;
}

void GfxDeviceGLES20::ImmediateEnd()
{
    ImmediateModeGLES& im = m_State.immediate;
    if (im.vertices.empty())
        return;
    DisableAllAttributeArrays();
    DynamicGLES2VBO& dynamic = GetDynamicGLES2VBO();
    const size_t bytes = im.vertices.size() * sizeof(ImmediateVertexGLES);
    void* write = dynamic.BeginRawWrite(GL_ARRAY_BUFFER, bytes, false);
    // Without memory to write to, the batch is dropped and no draw follows.
    if (!write)
    {
        im.vertices.clear();
        return;
    }
    std::memcpy(write, im.vertices.data(), bytes);
    const GLuint indexBuffer = im.mode == kPrimitiveQuads ? QuadIndexBuffer(0) : 0;
    const GLuint vertexBuffer = dynamic.EndRawWrite(bytes, false);
    // This must come before the attribute setup, since glVertexAttribPointer captures the buffer
    // bound at the time of the call.
    GLES_CALL(glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer));
    BindBufferGLES(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    // With a buffer bound the pointers are offsets from zero. A zero name means the vertices stay
    // in client memory, and the offsets are added to its real address.
    const uint8_t* base = vertexBuffer ? nullptr : dynamic.ClientVertexArea();
    const GLsizei stride = static_cast<GLsizei>(sizeof(ImmediateVertexGLES));
    uint32_t wanted = 0;
    SetupAttributeArray(0, true, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(ImmediateVertexGLES, position));
    SetupAttributeArray(2, true, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(ImmediateVertexGLES, normal));
    SetupAttributeArray(1, true, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(ImmediateVertexGLES, color));
    wanted |= 7u;
    const int units = std::min(GetGLESCaps().boundTextureUnits, 8);
    // Coordinates take the slots from 3 on, three floats or 12 bytes apart, as far as the
    // attribute limit allows. Two units give the mask 11111.
    for (int i = 0; i < units && 3 + i < GetGLESCaps().vertexAttributeLimit; ++i)
    {
        SetupAttributeArray(3 + i, true, 3, GL_FLOAT, GL_FALSE, stride,
                            base + offsetof(ImmediateVertexGLES, texCoords) + static_cast<size_t>(i) * 12);
        wanted |= 1u << (3 + i);
    }
    m_State.enabledAttributes = wanted;
    m_State.vertexColorPresent = 1;
    // Colour presence and topology have to be recorded before PrepareForDraw, which builds the
    // program key from this state.
    m_State.SetTopology(im.mode == kPrimitiveLines ? kPrimitiveLines : kPrimitiveTriangles);
    PrepareForDraw();
    const GLsizei count = static_cast<GLsizei>(im.vertices.size());
    int primitives = -1;
    switch (im.mode)
    {
    case kPrimitiveTriangles:
        GLES_CALL(glDrawArrays(GL_TRIANGLES, 0, count));
        primitives = count / 3;
        break;
    case kPrimitiveTriangleStrip:
        GLES_CALL(glDrawArrays(GL_TRIANGLE_STRIP, 0, count));
        primitives = std::max(count - 2, 0);
        break;
    case kPrimitiveQuads:
        // Four vertices become six indices: 8 vertices draw 12 indices, or 4 triangles.
        GLES_CALL(glDrawElements(GL_TRIANGLES, count / 2 * 3, GL_UNSIGNED_SHORT, nullptr));
        primitives = count / 2;
        break;
    case kPrimitiveLines:
        GLES_CALL(glDrawArrays(GL_LINES, 0, count));
        primitives = count / 2;
        break;
    default: break;
    }
    // An unknown mode leaves -1, draws nothing and is not counted.
    if (primitives >= 0)
        m_Stats.AddDrawCall(primitives, count);
    GLES_CALL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    BindBufferGLES(GL_ELEMENT_ARRAY_BUFFER, 0);
    DisableAllAttributeArrays();
    im.vertices.clear();
}

void GfxDeviceGLES20::BeginFrame()
{
    m_InsideFrame = true;
    m_BackColor.clearOnBind = m_BackDepth.clearOnBind = true;
    MakeBackBufferPending();
}

void GfxDeviceGLES20::EndFrame()
{
    ApplyPendingScissor();
    // Depth is not needed once the frame is over. The discard acts on the applied targets, so it
    // is made just when the back depth is among them.
    if (m_Applied.depth == &m_BackDepth)
    {
        m_BackDepth.discardOnLeave = GetGLESCaps().framebufferDiscard;
        DiscardAppliedContents(false, true);
    }
    m_FinishedThisFrame = false;
    m_InsideFrame = false;
}

void GfxDeviceGLES20::PresentFrame()
{
    // The shell's present may resolve with a blit, which the scissor test would clip.
    ApplyPendingScissor();
    if (gles_record::g_Active)
        gles_record::RecordPresent(m_BackColor.width, m_BackColor.height);
    if (GetShellServicesGLES2().present)
        GetShellServicesGLES2().present(m_BackColor.width, m_BackColor.height);
}

bool GfxDeviceGLES20::HandleInvalidState()
{
    bool recreated = false;
    // Without this callback the flag stays false, and the loss is handled by resetting tracked
    // state alone.
    if (GetShellServicesGLES2().contextRecreated)
        GetShellServicesGLES2().contextRecreated(recreated);
    if (recreated)
        ReloadResources();
    InvalidateState();
    return true;
}

void GfxDeviceGLES20::FinishRendering()
{
    GLES_CALL(glFinish());
}

void GfxDeviceGLES20::AcquireContext()
{
    if (GetShellServicesGLES2().makeCurrent)
        GetShellServicesGLES2().makeCurrent();
}

void GfxDeviceGLES20::ReleaseContext()
{
    if (GetShellServicesGLES2().releaseCurrent)
        GetShellServicesGLES2().releaseCurrent();
}

void GfxDeviceGLES20::ReloadResources()
{
    // The old context took every GL object with it: forget names, never delete them.
    VBO& head = GetVBOListHead();
    if (m_DynamicVBO)
        m_DynamicVBO->RebuildAfterContextLoss();
    m_ImmediateQuadBuffer = 0;
    m_State.immediate.buffer = 0;
    ReloadEngineResources(kReloadTextures | kReloadShaders | kReloadRenderTextures);
    for (auto& entry : m_Programs)
        entry.second->ForgetProgram();
    m_Programs.clear();
    // The pointer led into the map just emptied, and the equal-key shortcut in
    // PrepareProgramForDraw would still follow it.
    m_LastProgram = nullptr;
    m_VertexShaders.clear();
    m_FragmentShaders.clear();
    RenderTargetSetGLES2 back;
    back.colors[0] = &m_BackColor;
    back.depth = &m_BackDepth;
    // The back buffer's entry outlives the loss, while the other framebuffers are forgotten.
    // Counting first avoids inserting an entry, and 0 is the default framebuffer.
    const GLuint backFramebuffer = m_Framebuffers.count(back) ? m_Framebuffers[back] : 0;
    m_Framebuffers.clear();
    m_Framebuffers[back] = backFramebuffer;
    m_HelperFramebuffers[0] = m_HelperFramebuffers[1] = 0;
    // Rebuilt from their copies, not only forgotten: static meshes never refill, and would draw nothing.
    for (VBO* vbo = head.m_ListNext; vbo && vbo != &head; vbo = vbo->m_ListNext)
        vbo->RebuildAfterContextLoss();
    // The new context has none of the old bindings, so the render targets must be applied again.
    m_TargetsApplied = false;
    InvalidateState();
}
