/*
 * Lends memory for geometry that is rebuilt every frame and draws it through GL. A chunk goes
 * through GetChunk, which picks the memory, then ReleaseChunk, which uploads it and works out the
 * channel pointers, then DrawChunk, which binds and draws. The three share the kind, channel mask,
 * stride and ring pointers that GetChunk stores, so they must run in that order. BeginRawWrite and
 * EndRawWrite hand out the same memory without the chunk bookkeeping. Data sits either in client
 * vectors or in a ring's staging copy, which Commit sends to the ring's next buffer object.
 */
#include "Runtime/GfxDevice/GLES20/DynamicVBOGLES20.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES20/VBOGLES20.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"

namespace
{
// Integer division drops the remainder: with a multiple of 1024, 1000 gives 1024 and 1025 gives
// 2048, while 0 and exact multiples stay as they are. The multiple must not be zero.
size_t RoundUp(size_t value, size_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// Plain strips draw without indices and quads use the shared quad index buffer, so GetChunk lends
// no index memory for these two kinds.
bool IsIndexedKind(int kind)
{
    return kind != kDrawTriangleStrip && kind != kDrawQuads;
}
}

DynamicBufferRingGLES2::DynamicBufferRingGLES2(GLenum target, int count, size_t bytes)
    : m_Target(target), m_InitialBytes(RoundUp(bytes, 8))
{
    // Zero marks a slot that has no GL name yet, so the first Recreate finds no memory record to
    // forget.
    m_Buffers.assign(static_cast<size_t>(count), 0);
    m_Staging.assign(m_InitialBytes, 0);
    Recreate();
}

DynamicBufferRingGLES2::~DynamicBufferRingGLES2()
{
    // Records are keyed by buffer name, and GL may hand a deleted name out again, so they go
    // before the names do.
    for (GLuint buffer : m_Buffers)
        if (buffer)
            ForgetDeviceMemory(BufferNameMemoryKey(buffer));
    if (!m_Buffers.empty())
        DeleteBuffersGLES(static_cast<GLsizei>(m_Buffers.size()), m_Buffers.data());
}

void DynamicBufferRingGLES2::Recreate()
{
    // Names of a lost context go with their records; the new names get their own.
    for (GLuint buffer : m_Buffers)
        if (buffer)
            ForgetDeviceMemory(BufferNameMemoryKey(buffer));
    // The staging copy only ever grows, so it still holds at least m_InitialBytes for the uploads
    // below, even after larger writes.
    m_Sizes.assign(m_Buffers.size(), m_InitialBytes);
    GLES_CALL(glGenBuffers(static_cast<GLsizei>(m_Buffers.size()), m_Buffers.data()));
    for (GLuint buffer : m_Buffers)
    {
        BindBufferGLES(m_Target, buffer);
        GLES_CALL(glBufferData(m_Target, static_cast<GLsizeiptr>(m_InitialBytes), m_Staging.data(), GL_STREAM_DRAW));
        RecordDeviceMemory(BufferNameMemoryKey(buffer), m_InitialBytes, __FILE__, __LINE__);
    }
    BindBufferGLES(m_Target, 0);
    m_Next = 0;
    // Current answers 0 from here until the next Commit.
    m_LastCommitted = -1;
}

// Makes no GL call: the caller fills the staging copy and Commit uploads it. The pointer holds
// only until a later BeginWrite has to grow the vector, and the size is remembered for Commit(0).
void* DynamicBufferRingGLES2::BeginWrite(size_t bytes)
{
    m_Writing = bytes;
    if (m_Staging.size() < bytes)
        m_Staging.resize(RoundUp(bytes, 8));
    return m_Staging.data();
}

GLuint DynamicBufferRingGLES2::Commit(size_t bytes)
{
    if (bytes == 0)
        bytes = m_Writing;
    // Keeps GL from reading past the staging copy when the caller commits more than it began.
    bytes = std::min(bytes, m_Staging.size());
    m_LastCommitted = m_Next;
    // Moving on with each commit means that in a ring of 32 a buffer is written again only after
    // the 31 others.
    m_Next = (m_Next + 1) % static_cast<int>(m_Buffers.size());
    const size_t index = static_cast<size_t>(m_LastCommitted);
    BindBufferGLES(m_Target, m_Buffers[index]);
    // glBufferData gives the buffer new storage of exactly this many bytes, so the tracked size
    // can shrink as well as grow. The other branch keeps the storage and overwrites its start,
    // leaving old data behind the written part.
    if (m_Sizes[index] < bytes || GetGLESCaps().uploadByMapRange)
    {
        GLES_CALL(glBufferData(m_Target, static_cast<GLsizeiptr>(bytes), m_Staging.data(), GL_STREAM_DRAW));
        m_Sizes[index] = bytes;
        RecordDeviceMemory(BufferNameMemoryKey(m_Buffers[index]), bytes, __FILE__, __LINE__);
    }
    else if (bytes)
    {
        GLES_CALL(glBufferSubData(m_Target, 0, static_cast<GLsizeiptr>(bytes), m_Staging.data()));
    }
    BindBufferGLES(m_Target, 0);
    return m_Buffers[index];
}

DynamicGLES2VBO::DynamicGLES2VBO(GfxDeviceGLES20& device) : m_Device(device)
{
    const GLESCapabilities& gl = GetGLESCaps();
    m_ClientArrays = gl.dynamicDataInClientArrays;
    if (m_ClientArrays)
    {
        m_ClientVertices.assign(8096, 0);
        m_ClientIndices.assign(4096, 0);
    }
    // The rings can be left out only if both vertices and indices are drawn from client memory. If
    // just the vertices are, all four rings are still made, because GetChunk then needs a ring for
    // the indices.
    if (!(gl.dynamicDataInClientArrays && gl.customDrawIndicesInClientMemory))
    {
        m_SmallVertexRing = new DynamicBufferRingGLES2(GL_ARRAY_BUFFER, 32, 8096);
        m_SmallIndexRing = new DynamicBufferRingGLES2(GL_ELEMENT_ARRAY_BUFFER, 16, 4096);
        m_LargeVertexRing = new DynamicBufferRingGLES2(GL_ARRAY_BUFFER, 32, 32768);
        m_LargeIndexRing = new DynamicBufferRingGLES2(GL_ELEMENT_ARRAY_BUFFER, 32, 16384);
    }
}

DynamicGLES2VBO::~DynamicGLES2VBO()
{
    delete m_SmallVertexRing;
    delete m_SmallIndexRing;
    delete m_LargeVertexRing;
    delete m_LargeIndexRing;
    if (m_QuadIndexBuffer)
    {
        ForgetDeviceMemory(BufferNameMemoryKey(m_QuadIndexBuffer));
        DeleteBuffersGLES(1, &m_QuadIndexBuffer);
    }
}

void DynamicGLES2VBO::RebuildAfterContextLoss()
{
    // The old names died with the context: forget them before anything can delete them.
    if (m_QuadIndexBuffer)
        ForgetDeviceMemory(BufferNameMemoryKey(m_QuadIndexBuffer));
    // Zero makes GetQuadIndexBuffer build the buffer again on its next use. The ring objects
    // themselves survive, so pointers to them stay valid.
    m_QuadIndexBuffer = 0;
    for (DynamicBufferRingGLES2* ring : {m_SmallVertexRing, m_SmallIndexRing, m_LargeVertexRing, m_LargeIndexRing})
        if (ring)
            ring->Recreate();
}

DynamicBufferRingGLES2* DynamicGLES2VBO::PickRing(DynamicBufferRingGLES2* small, DynamicBufferRingGLES2* large,
                                                  size_t bytes)
{
    if (!small)
        return nullptr;
    const size_t smallSize = small->CurrentSize();
    // A write goes to the large ring when it is over twice the small size, or when the small
    // buffers have grown to a quarter of the large ones. With vertex rings of 8096 and 32768
    // bytes, 2 x 8096 = 16192 is below 16384, so writes of up to 16192 bytes stay in the small
    // ring.
    if (large && (bytes > 2 * smallSize || 2 * smallSize >= large->CurrentSize() / 2))
        return large;
    return small;
}

// On failure the vertex pointer may already be set, so callers must go by the result. The index
// pointer is filled only for indexed kinds with maxIndices above zero.
bool DynamicGLES2VBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int kind,
                               void** outVertices, void** outIndices)
{
    m_LendsChunk = true;
    m_LastChunkChannelMask = channelMask;
    m_LastChunkKind = kind;
    m_Stride = static_cast<uint32_t>(VertexStrideForChannelMask(channelMask));
    // A null ring tells ReleaseChunk and DrawChunk that the data is in client memory, so a ring
    // left from the previous chunk must not remain.
    m_ChunkVertexRing = m_ChunkIndexRing = nullptr;
    *outVertices = nullptr;
    if (outIndices)
        *outIndices = nullptr;
    // 16-bit indices reach 65536 vertices; quads also need their expanded indices to fit.
    if (maxVertices > 65536 || (kind == kDrawQuads && maxVertices / 4 > kMaxQuads) || m_Stride == 0)
    {
        m_LendsChunk = false;
        return false;
    }
    // Sizes go up in steps of 1024, and zero vertices reserve room for 8. A stride of 24 with 100
    // vertices needs 2400 bytes and gets 3072.
    const size_t vertexBytes = RoundUp(static_cast<size_t>(m_Stride) * (maxVertices ? maxVertices : 8), 1024);
    if (m_ClientArrays)
    {
        if (m_ClientVertices.size() < vertexBytes)
            m_ClientVertices.resize(vertexBytes);
        *outVertices = m_ClientVertices.data();
    }
    else
    {
        m_ChunkVertexRing = PickRing(m_SmallVertexRing, m_LargeVertexRing, vertexBytes);
        *outVertices = m_ChunkVertexRing ? m_ChunkVertexRing->BeginWrite(vertexBytes) : nullptr;
    }
    if (!*outVertices)
    {
        m_LendsChunk = false;
        return false;
    }
    if (maxIndices > 0 && IsIndexedKind(kind))
    {
        // Two bytes per index: 600 indices need 1200 bytes and get 2048.
        const size_t indexBytes = RoundUp(static_cast<size_t>(maxIndices) * 2, 1024);
        void* indices = nullptr;
        if (m_ClientArrays && GetGLESCaps().customDrawIndicesInClientMemory)
        {
            if (m_ClientIndices.size() < indexBytes)
                m_ClientIndices.resize(indexBytes);
            indices = m_ClientIndices.data();
        }
        else
        {
            m_ChunkIndexRing = PickRing(m_SmallIndexRing, m_LargeIndexRing, indexBytes);
            indices = m_ChunkIndexRing ? m_ChunkIndexRing->BeginWrite(indexBytes) : nullptr;
        }
        if (!indices)
        {
            m_LendsChunk = false;
            return false;
        }
        if (outIndices)
            *outIndices = indices;
    }
    return true;
}

// The counts are what was really written and may be below the maxima given to GetChunk; only that
// much is uploaded. A count of zero makes Commit send the whole begun size instead.
void DynamicGLES2VBO::ReleaseChunk(uint32_t vertexCount, uint32_t indexCount)
{
    m_LendsChunk = false;
    m_VertexCount = vertexCount;
    m_IndexCount = indexCount;
    m_LastChunkVertices = vertexCount;
    m_LastChunkIndices = indexCount;
    if (m_ChunkVertexRing)
        m_ChunkVertexRing->Commit(static_cast<size_t>(vertexCount) * m_Stride);
    if (m_ChunkIndexRing)
        m_ChunkIndexRing->Commit(static_cast<size_t>(indexCount) * 2);
    const bool drawable =
        vertexCount > 0 && (m_LastChunkKind == kDrawTriangleStrip || m_LastChunkKind == kDrawQuads || indexCount > 0);
    if (!drawable)
    {
        // An empty mask is what makes DrawChunk return early for a chunk with nothing to draw.
        m_LastChunkChannelMask = 0;
        return;
    }
    // With a buffer object bound, GL reads the pointer as a byte offset, so the base is null for a
    // ring and the real address for client memory.
    const uint8_t* base = m_ChunkVertexRing ? nullptr : m_ClientVertices.data();
    size_t offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        m_ChannelPointers[c] = nullptr;
        if (m_LastChunkChannelMask & (1u << c))
        {
            m_ChannelPointers[c] = GLESSourcePointer(base, offset);
            // Channels are interleaved in channel order and absent ones take no room: if the first
            // present channel has 12 bytes, the next starts at offset 12.
            offset += static_cast<size_t>(VertexChannelByteSize(c));
        }
    }
}

GLuint DynamicGLES2VBO::GetQuadIndexBuffer()
{
    if (!m_QuadIndexBuffer)
    {
        // 16380 quads give 98280 indices, and the highest vertex named is 16379 x 4 + 3 = 65519,
        // which fits in 16 bits.
        std::vector<uint16_t> indices(static_cast<size_t>(kMaxQuads) * 6);
        for (uint32_t q = 0; q < kMaxQuads; ++q)
        {
            uint16_t* p = &indices[q * 6];
            const uint16_t b = static_cast<uint16_t>(q * 4);
            // Each quad becomes two triangles that share the edge between its first and third
            // vertex: quad 1 starts at vertex 4 and gives 5, 6, 4 and 6, 7, 4.
            p[0] = static_cast<uint16_t>(b + 1);
            p[1] = static_cast<uint16_t>(b + 2);
            p[2] = b;
            p[3] = static_cast<uint16_t>(b + 2);
            p[4] = static_cast<uint16_t>(b + 3);
            p[5] = b;
        }
        GLES_CALL(glGenBuffers(1, &m_QuadIndexBuffer));
        BindBufferGLES(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndexBuffer);
        GLES_CALL(glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                               GL_STATIC_DRAW));
        RecordDeviceMemory(BufferNameMemoryKey(m_QuadIndexBuffer), indices.size() * 2, __FILE__, __LINE__);
    }
    return m_QuadIndexBuffer;
}

// Can be called again for the same chunk, since it leaves the released counts and pointers as they
// are.
void DynamicGLES2VBO::DrawChunk(const ShaderChannelBindings& bindings)
{
    if (m_LastChunkChannelMask == 0 || m_VertexCount == 0)
        return;
    const int kind = m_LastChunkKind;
    const GLuint vertexBuffer = m_ChunkVertexRing ? m_ChunkVertexRing->Current() : 0;
    GLuint indexBuffer = 0;
    const void* indices = nullptr;
    if (kind == kDrawQuads)
        indexBuffer = GetQuadIndexBuffer();
    else if (m_ChunkIndexRing)
        indexBuffer = m_ChunkIndexRing->Current();
    else
        indices = m_ClientIndices.data();
    // glVertexAttribPointer takes its source from the array buffer bound at that moment, so this
    // has to precede the attribute setup. Binding 0 makes GL read client memory.
    GLES_CALL(glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer));
    BindBufferGLES(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);

    int topology = kPrimitiveTriangles;
    if (kind == kDrawTriangleStrip || kind == kDrawIndexedTriangleStrip)
        topology = kPrimitiveTriangleStrip;
    else if (kind == kDrawIndexedLines)
        topology = kPrimitiveLines;
    else if (kind == kDrawIndexedPoints)
        topology = kPrimitivePoints;
    m_Device.GetState().SetTopology(topology);
    m_Device.GetState().vertexColorPresent = (m_LastChunkChannelMask & kShaderChannelMaskColor) ? 1 : 0;

    // Component counts by channel number; the colour channel is read as bytes, the others as
    // floats.
    static const GLint kComponents[kShaderChannelCount] = {3, 3, 4, 2, 2, 4};
    ChannelSourceGLES2 sources[6];
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(m_LastChunkChannelMask & (1u << c)))
            continue;
        sources[c].present = true;
        sources[c].pointer = m_ChannelPointers[c];
        sources[c].stride = static_cast<GLsizei>(m_Stride);
        sources[c].components = kComponents[c];
        sources[c].type = c == kShaderChannelColor ? GL_UNSIGNED_BYTE : GL_FLOAT;
    }
    SetupVertexAttributesGLES2(m_Device, bindings, sources);
    m_Device.PrepareForDraw();

    const GLsizei vertices = static_cast<GLsizei>(m_VertexCount);
    const GLsizei count = static_cast<GLsizei>(m_IndexCount);
    int primitives = 0;
    switch (kind)
    {
    case kDrawTriangleStrip:
        GLES_CALL(glDrawArrays(GL_TRIANGLE_STRIP, 0, vertices));
        // A strip of 5 vertices has 3 triangles; the max keeps 1 vertex from counting as -1.
        primitives = std::max(vertices - 2, 0);
        break;
    case kDrawQuads:
        // Whole quads only: vertices / 2 x 3 indices would name vertices past a partial last quad.
        GLES_CALL(glDrawElements(GL_TRIANGLES, vertices / 4 * 6, GL_UNSIGNED_SHORT, nullptr));
        primitives = vertices / 2;
        break;
    case kDrawIndexedTriangleStrip:
        GLES_CALL(glDrawElements(GL_TRIANGLE_STRIP, count, GL_UNSIGNED_SHORT, indices));
        primitives = std::max(count - 2, 0);
        break;
    case kDrawIndexedLines:
        GLES_CALL(glDrawElements(GL_LINES, count, GL_UNSIGNED_SHORT, indices));
        primitives = count / 2;
        break;
    case kDrawIndexedPoints:
        GLES_CALL(glDrawElements(GL_POINTS, count, GL_UNSIGNED_SHORT, indices));
        primitives = count;
        break;
    default:
        GLES_CALL(glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, indices));
        primitives = count / 3;
        break;
    }
    m_Device.GetCurrentStats().AddDrawCall(primitives, vertices);
}

void* DynamicGLES2VBO::BeginRawWrite(GLenum target, size_t bytes, bool forceBuffer)
{
    m_RawRing = nullptr;
    if (m_ClientArrays && !forceBuffer)
    {
        // These are the vectors GetChunk lends too, so a raw write replaces the data of a
        // client-memory chunk that has not been drawn yet, and growing them moves the storage.
        std::vector<uint8_t>& area = target == GL_ARRAY_BUFFER ? m_ClientVertices : m_ClientIndices;
        if (area.size() < bytes)
            area.resize(bytes);
        return area.data();
    }
    if (!m_SmallVertexRing)
    {
        // Rings are made on first forced use when the device otherwise draws from client memory.
        m_SmallVertexRing = new DynamicBufferRingGLES2(GL_ARRAY_BUFFER, 32, 8096);
        m_SmallIndexRing = new DynamicBufferRingGLES2(GL_ELEMENT_ARRAY_BUFFER, 16, 4096);
        m_LargeVertexRing = new DynamicBufferRingGLES2(GL_ARRAY_BUFFER, 32, 32768);
        m_LargeIndexRing = new DynamicBufferRingGLES2(GL_ELEMENT_ARRAY_BUFFER, 32, 16384);
    }
    m_RawRing = target == GL_ARRAY_BUFFER ? PickRing(m_SmallVertexRing, m_LargeVertexRing, bytes)
                                          : PickRing(m_SmallIndexRing, m_LargeIndexRing, bytes);
    return m_RawRing ? m_RawRing->BeginWrite(bytes) : nullptr;
}

// A ring write returns the buffer to bind. Clearing m_RawRing ends the write, so a second call
// without a new BeginRawWrite answers 0, as it does for client memory.
GLuint DynamicGLES2VBO::EndRawWrite(size_t bytes, bool)
{
    if (!m_RawRing)
        return 0;
    const GLuint buffer = m_RawRing->Commit(bytes);
    m_RawRing = nullptr;
    return buffer;
}
