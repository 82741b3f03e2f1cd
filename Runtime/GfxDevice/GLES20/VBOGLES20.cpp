/*
 * Keeps a mesh's vertices and indices in client copies, mirrors them into GL buffer objects when
 * the device and the stream modes call for it, and draws from whichever is in use. Static meshes
 * have one vertex buffer; a mesh with a dynamic stream has three, and mapping a stream moves on to
 * the next. The draw methods settle where the indices come from and end in Draw, which describes
 * the vertex channels, has SetupVertexAttributesGLES2 set the arrays and issues the GL call. After
 * a lost context the buffers are refilled from the copies still held.
 */
#include "Runtime/GfxDevice/GLES20/VBOGLES20.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Runtime/GfxDevice/GLES20/DynamicVBOGLES20.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "base/Logging.h"

namespace
{
// ES has no quad primitive, so quads land in the default branch; DrawVBO has expanded them to
// triangle indices before it gets here.
GLenum ModeFor(int topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStrip: return GL_TRIANGLE_STRIP;
    case kPrimitiveLines: return GL_LINES;
    case kPrimitiveLineStrip: return GL_LINE_STRIP;
    case kPrimitivePoints: return GL_POINTS;
    default: return GL_TRIANGLES;
    }
}

// Counts primitives for the statistics, with quads counted as two triangles. Incomplete ones are
// dropped: 7 quad indices give 2 triangles, a strip of 5 gives 3, and a strip of 1 gives 0 rather
// than a negative number.
int PrimitiveCount(int topology, int count)
{
    switch (topology)
    {
    case kPrimitiveTriangleStrip: return std::max(count - 2, 0);
    case kPrimitiveQuads: return count / 4 * 2;
    case kPrimitiveLines: return count / 2;
    case kPrimitiveLineStrip: return std::max(count - 1, 0);
    case kPrimitivePoints: return count;
    default: return count / 3;
    }
}

// Uses the steady clock, so the difference of two readings is not disturbed by changes to the
// system time.
int64_t NowTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The colour array is normalised, the position array never; any other by its type.
GLboolean NormalizedForArray(int array, GLenum type)
{
    if (array == 1)
        return GL_TRUE;
    if (array == 0)
        return GL_FALSE;
    // Signed bytes are scaled to the range -1 to 1, so 127 reads as 1.0; floats and half floats
    // keep their values.
    return type == GL_BYTE ? GL_TRUE : GL_FALSE;
}
}

// Closes the gap at target 4, which has no array: targets 1 to 3 use arrays 0 to 2, and 5 to 12
// use 3 to 10. Texture unit i therefore reads array 3 + i, which the coordinate generation code
// relies on.
int AttributeArrayForTarget(int target)
{
    if (target >= 1 && target <= 3)
        return target - 1;
    if (target >= 5 && target <= 12)
        return target - 2;
    return -1;
}

// Points the attribute arrays at the channels the shader bindings ask for. The sources are indexed
// by shader channel, and their pointers refer to the GL_ARRAY_BUFFER bound at the time of the
// call, so the caller binds it first.
void SetupVertexAttributesGLES2(GfxDeviceGLES20& device, const ShaderChannelBindings& bindings,
                                const ChannelSourceGLES2 sources[6])
{
    uint32_t wanted = 0;
    const int limit = GetGLESCaps().vertexAttributeLimit;
    for (int target = 1; target < kVertexCompTargetCount; ++target)
    {
        const int source = bindings.GetSourceForTarget(target);
        const int array = AttributeArrayForTarget(target);
        // The range tests on source stand before sources[source] is read. A target without a
        // source, an array or data is left out of the mask.
        if (source < 0 || source >= kShaderChannelCount || array < 0 || array >= limit || !sources[source].present)
            continue;
        const ChannelSourceGLES2& s = sources[source];
        device.SetupAttributeArray(array, true, s.components, s.type, NormalizedForArray(array, s.type), s.stride,
                                   s.pointer);
        // One bit for each array in use; target 5 uses array 3 and sets the value 8.
        wanted |= 1u << array;
    }
    // Fixed-function coordinate generation reads the position or normal on the unit's array.
    if (!device.IsShaderActive(kShaderVertex))
    {
        GLESDeviceState& state = device.GetState();
        // Eight units at most, which keeps the arrays within 3 to 10, the same range the texture
        // targets map to.
        const int units = std::min(device.GetCombinerUnitCount(), 8);
        for (int i = 0; i < units && 3 + i < limit; ++i)
        {
            // Position wins when a unit has both bits set. This loop runs after the bindings, so
            // generated coordinates replace a texture coordinate source already set on the same
            // array.
            const ChannelSourceGLES2* input = nullptr;
            if ((state.texGenPositionMask >> i) & 1u)
                input = &sources[kShaderChannelVertex];
            else if ((state.texGenNormalMask >> i) & 1u)
                input = &sources[kShaderChannelNormal];
            if (!input || !input->present)
                continue;
            device.SetupAttributeArray(3 + i, true, input->components, input->type,
                                       NormalizedForArray(3 + i, input->type), input->stride, input->pointer);
            wanted |= 1u << (3 + i);
        }
    }
    // Hands over the mask of arrays that this draw feeds, which tells them apart from arrays left
    // over from an earlier draw.
    device.FinishAttributeSetup(wanted);
}

GLES2VBO::GLES2VBO(GfxDeviceGLES20& device) : m_Device(device)
{
}

GLES2VBO::~GLES2VBO()
{
    DeleteBuffers();
}

// Drops the memory records of vertex buffers from firstVertexBuffer on, and of the index buffer if
// asked. The keys are made from the buffer names, so this has to run before the names are zeroed.
void GLES2VBO::ForgetMemoryRecords(int firstVertexBuffer, bool index) const
{
    for (int i = firstVertexBuffer; i < m_BufferCount; ++i)
        if (m_VertexBuffers[i])
            ForgetDeviceMemory(BufferNameMemoryKey(m_VertexBuffers[i]));
    if (index && m_IndexBuffer)
        ForgetDeviceMemory(BufferNameMemoryKey(m_IndexBuffer));
}

// Releases the GL buffers while keeping the client copies, so a later upload can create them
// again. Calling it twice is harmless because the names and the count are cleared.
void GLES2VBO::DeleteBuffers()
{
    ForgetMemoryRecords(0, true);
    if (m_BufferCount > 0)
        DeleteBuffersGLES(m_BufferCount, m_VertexBuffers);
    std::fill(std::begin(m_VertexBuffers), std::end(m_VertexBuffers), 0u);
    m_BufferCount = 0;
    if (m_IndexBuffer)
        DeleteBuffersGLES(1, &m_IndexBuffer);
    m_IndexBuffer = 0;
}

// For names that died with their context. They are cleared without a GL delete, since the same
// numbers may already belong to other buffers in the new context.
void GLES2VBO::ForgetBufferObjects()
{
    ForgetMemoryRecords(0, true);
    std::fill(std::begin(m_VertexBuffers), std::end(m_VertexBuffers), 0u);
    m_BufferCount = 0;
    m_IndexBuffer = 0;
}

bool GLES2VBO::HasDynamicStream() const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_StreamMode[s] == 2)
            return true;
    return false;
}

// Client arrays are used only when a stream is dynamic, the device is not threaded, the
// capabilities favour them and the data is at most 1024 bytes. Failing one of these puts the
// vertices in a buffer object, so 1025 bytes are enough to need one.
bool GLES2VBO::WantsVertexBuffer() const
{
    const GLESCapabilities& gl = GetGLESCaps();
    return !HasDynamicStream() || GetGfxThreadingMode() == kGfxThreadingModeThreaded ||
           !gl.dynamicDataInClientArrays || gl.dynamicDataInBufferObjects || GetDataSize() > 1024;
}

bool GLES2VBO::WantsIndexBuffer() const
{
    // The limit of 512 indices is 1024 bytes at 16 bits each, the same threshold as for vertices.
    const bool clientIndices = m_IndicesDynamic && GetGfxThreadingMode() != kGfxThreadingModeThreaded &&
                               GetGLESCaps().dynamicDataInClientArrays && m_Indices.size() <= 512;
    return !clientIndices;
}

bool GLES2VBO::VertexBufferNeedsRefill() const
{
    // Names are filled from slot 0 upwards, so an empty first slot means there are no vertex
    // buffers at all.
    return WantsVertexBuffer() && m_VertexBuffers[0] == 0;
}

bool GLES2VBO::IndexBufferNeedsRefill() const
{
    return WantsIndexBuffer() && m_IndexBuffer == 0;
}

// Takes a new copy of the mesh's vertices, then brings the GL buffers into line with it.
void GLES2VBO::UpdateVertexData(const VertexBufferData& data)
{
    // Read before BufferData replaces the copy. With no copy held the old size counts as 0, so new
    // vertices lead to a fresh allocation.
    const uint32_t oldBytes = GetData() != nullptr ? GetDataSize() : 0;
    // A layout that cannot be copied leaves no vertices: the draws then do nothing.
    if (!BufferData(data, kBufferAllModes))
        FreeData();
    // glBufferSubData cannot enlarge a buffer, so growth needs a new store. Going from 4000 bytes
    // to 3000 keeps the store; going from 3000 to 3500 allocates again.
    const bool recreate = GetDataSize() > oldBytes || m_BufferCount == 0;
    // The base records describe the copy, so that readers of the client data find the streams.
    for (int s = 0; s < kMaxVertexStreams; ++s)
        m_Streams[s] = GetBufferedStream(s);
    m_VertexCount = GetData() != nullptr ? data.vertexCount : 0;
    // Points into the copy and does not own it, so it has to be set again after BufferData or
    // FreeData.
    m_ClientVertexData = GetData();
    UploadVertices(recreate);
}

// Brings the number of vertex buffers to none, one or three and fills those it keeps with the same
// data. With recreate false, the caller vouches that the existing stores are large enough.
void GLES2VBO::UploadVertices(bool recreate)
{
    const int wantedCount = HasDynamicStream() ? 3 : 1;
    // The draws will read the copy directly, so buffers from an earlier choice are released.
    if (!WantsVertexBuffer())
    {
        ForgetMemoryRecords(0, false);
        if (m_BufferCount)
            DeleteBuffersGLES(m_BufferCount, m_VertexBuffers);
        std::fill(std::begin(m_VertexBuffers), std::end(m_VertexBuffers), 0u);
        m_BufferCount = 0;
        return;
    }
    if (m_BufferCount != wantedCount)
    {
        if (m_BufferCount > wantedCount)
        {
            ForgetMemoryRecords(wantedCount, false);
            DeleteBuffersGLES(m_BufferCount - wantedCount, m_VertexBuffers + wantedCount);
        }
        else
            GLES_CALL(glGenBuffers(wantedCount - m_BufferCount, m_VertexBuffers + m_BufferCount));
        for (int i = wantedCount; i < 3; ++i)
            m_VertexBuffers[i] = 0;
        m_BufferCount = wantedCount;
        // Newly generated names have no storage for glBufferSubData to write to, and a buffer kept
        // through the change needs the new usage hint.
        recreate = true;
    }
    const GLenum usage = wantedCount == 3 ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    const uint32_t bytes = GetData() != nullptr ? GetDataSize() : 0;
    for (int i = 0; i < m_BufferCount; ++i)
    {
        GLES_CALL(glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[i]));
        // glBufferData allocates and fills in one call and renews the memory record; the other
        // branch writes into the store already there, whose record stays valid.
        if (recreate || GetGLESCaps().uploadByMapRange)
        {
            GLES_CALL(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), bytes ? GetData() : nullptr, usage));
            RecordDeviceMemory(BufferNameMemoryKey(m_VertexBuffers[i]), bytes, __FILE__, __LINE__);
        }
        else if (bytes)
            GLES_CALL(glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GetData()));
    }
    // The copy stays after the upload, static streams too: the mesh never refills a static
    // buffer, so a lost context would otherwise lose its geometry.
    GLES_CALL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    // The buffers now hold identical data, so starting again at 0 is right, and the index stays in
    // range when three buffers have become one.
    m_CurrentBuffer = 0;
}

void GLES2VBO::UpdateIndexData(const IndexBufferData& data)
{
    // Null indices or a count of zero or less leave the list empty. The list is set first because
    // WantsIndexBuffer looks at its size. The source must not point into m_Indices itself, as
    // assign would read from what it overwrites.
    m_Indices.assign(data.indices && data.count > 0 ? data.indices : nullptr,
                     data.indices && data.count > 0 ? data.indices + data.count : nullptr);
    if (WantsIndexBuffer())
    {
        if (!m_IndexBuffer)
            GLES_CALL(glGenBuffers(1, &m_IndexBuffer));
        BindBufferGLES(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
        GLES_CALL(glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_Indices.size() * 2),
                               m_Indices.empty() ? nullptr : m_Indices.data(),
                               m_IndicesDynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW));
        // Unbound again because, with an index buffer bound, GL takes an index pointer for an
        // offset into it.
        BindBufferGLES(GL_ELEMENT_ARRAY_BUFFER, 0);
        RecordDeviceMemory(BufferNameMemoryKey(m_IndexBuffer), m_Indices.size() * 2, __FILE__, __LINE__);
    }
    else if (m_IndexBuffer)
    {
        // The mesh has moved to client indices. The zeroed name is what makes DrawVBO choose
        // m_Indices.
        ForgetDeviceMemory(BufferNameMemoryKey(m_IndexBuffer));
        DeleteBuffersGLES(1, &m_IndexBuffer);
        m_IndexBuffer = 0;
    }
}

void GLES2VBO::DrawVBO(const ShaderChannelBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
                       int topology, uint32_t, uint32_t vertexCount)
{
    // The start arrives in bytes and indices are 16 bits wide. The check below subtracts instead
    // of adding, so a huge count cannot wrap around: with 6 indices and a start of 6 bytes, 3
    // indices pass and 4 do not.
    const size_t first = firstIndexByte / 2;
    // A range outside the mesh's indices draws nothing.
    if (first > m_Indices.size() || indexCount > m_Indices.size() - first)
        return;
    if (topology == kPrimitiveQuads)
    {
        // Four quad indices become six triangle indices, and leftovers that do not fill a quad are
        // dropped: 10 indices give 2 quads and 12 indices.
        const uint32_t quads = indexCount / 4;
        const uint32_t count = quads * 6;
        if (GetGLESCaps().dynamicDataInClientArrays)
        {
            // A local array is enough, because glDrawElements reads client indices before it
            // returns.
            std::vector<uint16_t> expanded(count);
            QuadIndicesToTriangles(expanded.data(), expanded.size() * 2, m_Indices.data() + first, quads);
            Draw(bindings, 0, expanded.data(), count, kPrimitiveTriangles, vertexCount);
            return;
        }
        DynamicGLES2VBO& dynamic = m_Device.GetDynamicGLES2VBO();
        void* write = dynamic.BeginRawWrite(GL_ELEMENT_ARRAY_BUFFER, count * 2u, true);
        if (!write)
            return;
        QuadIndicesToTriangles(static_cast<uint16_t*>(write), count * 2u, m_Indices.data() + first, quads);
        // The write has to be ended before the draw uses the buffer. Draw gets a null offset, so
        // the indices are read from the buffer's first byte.
        const GLuint buffer = dynamic.EndRawWrite(count * 2u, true);
        Draw(bindings, buffer, nullptr, count, kPrimitiveTriangles, vertexCount);
        return;
    }
    // With an index buffer the pointer argument carries a byte offset; without one it is the
    // address of the first index in the client copy.
    if (m_IndexBuffer)
        Draw(bindings, m_IndexBuffer, reinterpret_cast<const void*>(static_cast<uintptr_t>(firstIndexByte)), indexCount,
             topology, vertexCount);
    else
        Draw(bindings, 0, m_Indices.data() + first, indexCount, topology, vertexCount);
}

// Draws with the caller's indices in place of the mesh's own. They are read or copied during the
// call and not kept.
void GLES2VBO::DrawCustomIndexed(const ShaderChannelBindings& bindings, const uint16_t* indices, uint32_t indexCount,
                                 int topology, uint32_t, uint32_t, uint32_t vertexCount)
{
    if (!indices || indexCount == 0)
        return;
    // Where indices may not come from client memory, they pass through the device's shared dynamic
    // buffer; if no space can be had there, the draw is dropped.
    if (!GetGLESCaps().customDrawIndicesInClientMemory)
    {
        DynamicGLES2VBO& dynamic = m_Device.GetDynamicGLES2VBO();
        void* write = dynamic.BeginRawWrite(GL_ELEMENT_ARRAY_BUFFER, indexCount * 2u, true);
        if (!write)
            return;
        std::memcpy(write, indices, indexCount * 2u);
        const GLuint buffer = dynamic.EndRawWrite(indexCount * 2u, true);
        Draw(bindings, buffer, nullptr, indexCount, topology, vertexCount);
        return;
    }
    Draw(bindings, 0, indices, indexCount, topology, vertexCount);
}

// The common end of the draw methods. indices is an offset when indexBuffer is set and an address
// when it is 0; vertexCount serves the statistics alone.
void GLES2VBO::Draw(const ShaderChannelBindings& bindings, GLuint indexBuffer, const void* indices, uint32_t count,
                    int topology, uint32_t vertexCount)
{
    // m_BufferCount is tested first because m_CurrentBuffer means nothing while the mesh draws
    // from client arrays.
    const GLuint vertexBuffer = m_BufferCount ? m_VertexBuffers[m_CurrentBuffer] : 0;
    if (!vertexBuffer && GetData() == nullptr)
        return;
    // Offsets inside the bound buffer, or addresses inside the copy for client arrays.
    uint32_t offsets[6];
    uint32_t strides[6];
    GetChannelOffsetsAndStrides(offsets, strides);
    const uint8_t* base = vertexBuffer ? nullptr : GetData();
    ChannelSourceGLES2 sources[6];
    const GLESCapabilities& gl = GetGLESCaps();
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const VertexChannelInfo& channel = GetBufferedChannel(c);
        // A channel that is absent or has no stride is not marked present, so the attribute setup
        // passes over it.
        if (channel.dimension == 0 || channel.stream >= kMaxVertexStreams || strides[c] == 0)
            continue;
        ChannelSourceGLES2& s = sources[c];
        switch (channel.format)
        {
        case kChannelFormatFloat: s.type = GL_FLOAT; break;
        // The value comes from the capabilities because the ES 2.0 extension and later GL versions
        // use different numbers for half floats.
        case kChannelFormatFloat16: s.type = static_cast<GLenum>(gl.halfFloatTypeEnum); break;
        case kChannelFormatColor: s.type = GL_UNSIGNED_BYTE; break;
        case kChannelFormatByte: s.type = GL_BYTE; break;
        // The continue leaves the switch and moves on to the next channel, so one with an unknown
        // format is reported and not marked present while the rest still draw.
        default: ErrorString("Vertex channel has invalid type for GLES"); continue;
        }
        s.present = true;
        // A colour is four packed bytes whatever its dimension says.
        s.components = channel.format == kChannelFormatColor ? 4 : channel.dimension;
        s.stride = static_cast<GLsizei>(strides[c]);
        s.pointer = GLESSourcePointer(base, offsets[c]);
    }
    // Set to 1 when the colour target is fed by the colour channel itself and that channel has
    // data; a colour target fed from another channel gives 0.
    m_Device.GetState().vertexColorPresent =
        bindings.GetSourceForTarget(ShaderChannelBindings::DefaultTarget(kShaderChannelColor)) == kShaderChannelColor &&
                sources[kShaderChannelColor].present
            ? 1
            : 0;
    BindBufferGLES(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    // Bound before the attribute setup, because GL ties each attribute pointer to the array buffer
    // bound when it is set. Name 0 makes the pointers client addresses.
    GLES_CALL(glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer));
    SetupVertexAttributesGLES2(m_Device, bindings, sources);
    m_Device.GetState().SetTopology(topology);
    m_Device.PrepareForDraw();
    // The ticks cover the CPU time of the GL call, not the time the GPU takes to draw.
    const int64_t start = NowTicks();
    GLES_CALL(glDrawElements(ModeFor(topology), static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, indices));
    GfxDeviceStats& stats = m_Device.GetCurrentStats();
    stats.AddDrawTicks(NowTicks() - start);
    stats.AddDrawCall(PrimitiveCount(topology, static_cast<int>(count)), static_cast<int>(vertexCount));
}

// Recreates the buffers in a new context. The old names are dropped first, so the uploads see no
// buffers and generate fresh ones. If the vertex copy is gone, the name stays 0 and
// VertexBufferNeedsRefill can report it.
void GLES2VBO::RebuildAfterContextLoss()
{
    ForgetBufferObjects();
    if (GetData() != nullptr)
        UploadVertices(true);
    if (!m_Indices.empty())
    {
        IndexBufferData data;
        // UpdateIndexData assigns to m_Indices, so it is given a separate copy to read from.
        std::vector<uint16_t> copy = m_Indices;
        data.indices = copy.data();
        data.count = static_cast<int>(copy.size());
        UpdateIndexData(data);
    }
}

// Gives the caller memory to write one stream into: the GL buffer itself when it can be mapped,
// otherwise the client copy. Each successful mapping needs an UnmapVertexStream before the mesh is
// drawn.
bool GLES2VBO::MapVertexStream(VertexStreamMapping& out, int stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams || GetStreamMode(stream) == 0)
        return false;
    // Moves to the next of the three buffers, 0, 1, 2 and back to 0, so the write avoids the one
    // the latest draws may still be reading.
    if (HasDynamicStream() && m_BufferCount == 3)
        m_CurrentBuffer = (m_CurrentBuffer + 1) % 3;
    m_MappedDirectly = false;
    const GLESCapabilities& gl = GetGLESCaps();
    const GLESEntryPointTable& api = GetGLESEntryPoints();
    const VertexStreamInfo& info = GetBufferedStream(stream);
    const uint32_t size = info.stride * GetBufferedVertexCount();
    // True when the stream fills the whole buffer. glMapBufferOES has no range argument and is
    // used only in that case; range mapping can also take one stream out of several.
    const bool whole = info.offset == 0 && size == GetDataSize();
    const GLuint buffer = m_BufferCount > 0 ? m_VertexBuffers[m_CurrentBuffer] : 0;
    const bool byRange = gl.bufferRangeMapping && api.mapBufferRange && api.unmapBuffer;
    const bool byBuffer = gl.bufferMapping && whole && api.mapBuffer && api.unmapBuffer;
    if (buffer == 0 || size == 0 || (!byRange && !byBuffer))
    {
        // Written into the CPU copy and uploaded again on unmap.
        if (GetData() == nullptr)
            return false;
        return BufferedVBO::MapVertexStream(out, stream);
    }
    GLES_CALL(glBindBuffer(GL_ARRAY_BUFFER, buffer));
    uint8_t* pointer = nullptr;
    if (byRange)
    {
        // Either invalidate flag lets the driver throw away the old contents, so the caller must
        // write the full stream and cannot read earlier vertices back.
        const GLbitfield access =
            GL_MAP_WRITE_BIT_EXT | (whole ? GL_MAP_INVALIDATE_BUFFER_BIT_EXT : GL_MAP_INVALIDATE_RANGE_BIT_EXT);
        // The range's own address: it already starts at the stream.
        pointer = static_cast<uint8_t*>(GLES_CALL(api.mapBufferRange(GL_ARRAY_BUFFER, info.offset, size, access)));
    }
    else if (void* mapped = GLES_CALL(api.mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES)))
        pointer = static_cast<uint8_t*>(mapped) + info.offset;
    if (pointer == nullptr)
    {
        GLES_CALL(glBindBuffer(GL_ARRAY_BUFFER, 0));
        return false;
    }
    out.pointer = pointer;
    out.channelMask = info.channelMask;
    out.stride = static_cast<int>(info.stride);
    out.vertexCount = static_cast<int>(GetBufferedVertexCount());
    // The buffer object holds the vertices from now on.
    DropVertexCopy();
    m_StreamMapped[stream] = 1;
    // Tells UnmapVertexStream that a GL mapping has to be closed, rather than a client copy
    // uploaded.
    m_MappedDirectly = true;
    return true;
}

// Ends a mapping by closing the GL mapping or by uploading the written client copy. With no
// buffers there is nothing to send, as the draws read the copy.
void GLES2VBO::UnmapVertexStream(int stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams)
        return;
    BufferedVBO::UnmapVertexStream(stream);
    if (m_BufferCount == 0)
        return;
    if (m_MappedDirectly)
    {
        m_MappedDirectly = false;
        // glUnmapBufferOES acts on the bound buffer, so the mapped one is bound again.
        // m_CurrentBuffer still names it, provided no other mapping or upload came in between.
        GLES_CALL(glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentBuffer]));
        GLES_CALL(GetGLESEntryPoints().unmapBuffer(GL_ARRAY_BUFFER));
        GLES_CALL(glBindBuffer(GL_ARRAY_BUFFER, 0));
        return;
    }
    if (GetData() == nullptr)
        return;
    const GLenum usage = m_BufferCount == 3 ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    // The whole copy is sent, not just the mapped stream, because the buffer just rotated to may
    // hold older data for the other streams.
    GLES_CALL(glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentBuffer]));
    // A new store spares the driver from waiting for draws that still use the old one. The other
    // branch writes in place, which fits because UploadVertices sized the store for this copy.
    if (GetGLESCaps().uploadByMapRange)
        GLES_CALL(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(GetDataSize()), GetData(), usage));
    else
        GLES_CALL(glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(GetDataSize()), GetData()));
    GLES_CALL(glBindBuffer(GL_ARRAY_BUFFER, 0));
}
