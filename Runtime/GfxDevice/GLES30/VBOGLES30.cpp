/*
 * Draws meshes (GLES3VBO) and transient geometry chunks (DynamicGLES3VBO) from buffers taken out
 * of DataBufferPoolGLES30. Both turn their vertex layout into an AttributeDescriptionGLES30, have
 * the device prepare its state, and pass the description to ApplyVertexAttributes, which compares
 * it with shared records and issues just the GL calls that change something. A mesh keeps CPU
 * copies of its data, for rebuilding after a context loss and for expanding quads. A chunk goes
 * through GetChunk, ReleaseChunk and DrawChunk in that order. Buffers are marked used after a
 * draw, so that later writes can avoid those still in flight.
 */
#include "Runtime/GfxDevice/GLES30/VBOGLES30.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/GLES30/CapsGLES30.h"
#include "Runtime/GfxDevice/GLES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "base/Logging.h"

namespace
{
// Bit i is set while attribute location i is enabled in GL. ApplyVertexAttributes and
// DisableAllVertexAttributes keep it in step; enabling an array elsewhere would make the next diff
// wrong.
uint32_t g_EnabledAttributes = 0;
// Counts up with each description that SetupVertexAttributes fills, so two fillings never share a
// stamp, even at the same address.
uint64_t g_LastDescriptionStamp = 0;
// The stamped description applied last and the records' generation it left.
const AttributeDescriptionGLES30* g_Applied = nullptr;
uint64_t g_AppliedStamp = 0;
uint32_t g_AppliedGeneration = 0;

// Maps an attribute location (the index) to the shader channel target it reads: location 1 reads
// target 2, location 3 reads target 5. Target 4 has no location. From location 3 on, the entries
// belong to texture units 0, 1 and so on, which AddTexGenInputsGLES30 relies on.
const int kLocationTargets[kAttributeLocationCountGLES30] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12};
// Quad chunks index their vertices with 16 bits: 16380 quads is the most one chunk holds.
const uint32_t kMaxQuadChunkVertices = 16380 * 4;
// Indices 0 to 65535 are what 16 bits can reach, hence 65536 vertices.
const uint32_t kMaxIndexedChunkVertices = 65536;

// Rounds up to a multiple of 64: 100 becomes 128, 64 stays 64 and 0 stays 0. The sum is done in 64
// bits so that adding 63 cannot wrap.
uint32_t RoundUp64(uint64_t value)
{
    return static_cast<uint32_t>((value + 63) & ~uint64_t(63));
}

int64_t NowTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Uninitialised memory aligned to 16 bytes, or null for a size of 0. aligned_alloc wants a size
// that is a multiple of the alignment, so 20 bytes become 32. The caller owns the block and
// returns it with std::free, as FreeCpuCopies does.
uint8_t* AllocateCopy(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    return static_cast<uint8_t*>(std::aligned_alloc(16, (bytes + 15) & ~size_t(15)));
}
}

int TargetForLocationGLES30(int location)
{
    return location >= 0 && location < kAttributeLocationCountGLES30 ? kLocationTargets[location] : -1;
}

GLenum GLTypeOfChannelFormatGLES30(int format)
{
    switch (format)
    {
    case kChannelFormatFloat16: return GL_HALF_FLOAT;
    case kChannelFormatColor: return GL_UNSIGNED_BYTE;
    case kChannelFormatByte: return GL_BYTE;
    default: return GL_FLOAT;
    }
}

// The third entry is GL_TRIANGLES again because OpenGL ES has no quad mode: DrawVBO rewrites quad
// indices as triangle lists before it draws. A topology outside the table also yields
// GL_TRIANGLES, and DrawIndexed then draws 0 indices.
GLenum GLModeOfTopologyGLES30(int topology)
{
    static const GLenum kModes[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLES,
                                    GL_LINES,     GL_LINE_STRIP,     GL_POINTS};
    return topology >= 0 && topology < 6 ? kModes[topology] : GL_TRIANGLES;
}

// Primitives for the statistics, with quads counted as two triangles each and incomplete ones
// dropped: 10 quad indices give 2 quads, so 4. Strips share vertices, so 5 indices make 3
// triangles or 4 lines.
int PrimitiveCountGLES30(int topology, int count)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return count / 3;
    case kPrimitiveTriangleStrip: return count - 2;
    case kPrimitiveQuads: return (count / 4) * 2;
    case kPrimitiveLines: return count / 2;
    case kPrimitiveLineStrip: return count - 1;
    case kPrimitivePoints: return count;
    default: return 0;
    }
}

uint32_t GetEnabledAttributeMaskGLES30()
{
    return g_EnabledAttributes;
}

// Brings GL's vertex arrays in line with the description by sending differences. Entries outside
// the mask are ignored, so stale values in them do no harm. A description must get a new stamp
// whenever its contents change, or the early return below would keep the old pointers.
void ApplyVertexAttributes(const AttributeDescriptionGLES30& description)
{
    // The address alone proves nothing, since the same object can be refilled; the stamp tells
    // those fillings apart. The generation catches records changed by others since, and the mask
    // catches arrays disabled since. A stamp of 0 opts out of this shortcut.
    if (description.stamp != 0 && &description == g_Applied && description.stamp == g_AppliedStamp &&
        g_AppliedGeneration == VertexAttributeRecordsGenerationGLES() && g_EnabledAttributes == description.mask)
        return;
    // The array buffer binding only matters to the pointer calls: it is set when one is due.
    // An entry of buffer 0 points into client memory and needs 0 bound.
    VertexAttributeRecordGLES* records = GetVertexAttributeRecordsGLES();
    bool bindingKnown = false;
    GLuint bound = 0;
    // Only the locations wanted now or enabled before need a look, lowest first.
    constexpr uint32_t kLocations = (1u << kAttributeLocationCountGLES30) - 1u;
    // Clearing the lowest set bit each round visits the locations in rising order: a mask of
    // binary 1011 visits 0, 1 and 3.
    for (uint32_t pending = (description.mask | g_EnabledAttributes) & kLocations; pending != 0;
         pending &= pending - 1u)
    {
        const int i = __builtin_ctz(pending);
        const uint32_t bit = 1u << i;
        if (description.mask & bit)
        {
            const AttributeDescriptionGLES30::Entry& entry = description.entries[i];
            if (!(g_EnabledAttributes & bit))
                GLES_CALL(glEnableVertexAttribArray(static_cast<GLuint>(i)));
            // Formats above 1 are mapped to the 0..1 or -1..1 range when the shader reads them,
            // except at location 0, which receives the raw values.
            const GLboolean normalized = entry.format > 1 && i != 0 ? GL_TRUE : GL_FALSE;
            const GLenum type = GLTypeOfChannelFormatGLES30(entry.format);
            VertexAttributeRecordGLES& record = records[i];
            // GL remembers pointer, layout and source buffer per location, so an identical record
            // needs no call and the array buffer binding is left alone. Enabling is handled above,
            // because a location can be disabled while its pointer is still right.
            if (record.known && record.buffer == entry.buffer && record.pointer == entry.pointer &&
                record.stride == entry.stride && record.dimension == entry.dimension && record.type == type &&
                record.normalized == normalized)
                continue;
            // glVertexAttribPointer captures whichever array buffer is bound at that moment, so
            // the binding has to come first. What was bound on entry is unknown, hence the first
            // pointer call always binds, even for buffer 0; later ones bind when the buffer
            // differs.
            if (!bindingKnown || entry.buffer != bound)
            {
                GLES_CALL(glBindBuffer(GL_ARRAY_BUFFER, entry.buffer));
                bound = entry.buffer;
                bindingKnown = true;
            }
            GLES_CALL(glVertexAttribPointer(static_cast<GLuint>(i), entry.dimension, type, normalized, entry.stride,
                                            entry.pointer));
            record.buffer = entry.buffer;
            record.pointer = entry.pointer;
            record.stride = entry.stride;
            record.dimension = entry.dimension;
            record.type = type;
            record.normalized = normalized;
            record.known = true;
        }
        else if (g_EnabledAttributes & bit)
        {
            GLES_CALL(glDisableVertexAttribArray(static_cast<GLuint>(i)));
        }
    }
    g_EnabledAttributes = description.mask;
    // The device state carries a copy of the mask, which has to follow the global one.
    if (GLESDeviceState* state = GetCurrentGLESState())
        state->enabledAttributes = description.mask;
    g_Applied = &description;
    g_AppliedStamp = description.stamp;
    g_AppliedGeneration = VertexAttributeRecordsGenerationGLES();
}

// Turns off the arrays up to the device's limit without consulting the mask, so it also covers
// arrays enabled behind this code's back. The cap of 32 matches the bits in the mask. The records
// are forgotten too, so pointers are set up afresh afterwards.
void DisableAllVertexAttributes()
{
    const int limit = std::min(GetGLESCaps().vertexAttributeLimit, 32);
    for (int i = 0; i < limit; ++i)
        GLES_CALL(glDisableVertexAttribArray(static_cast<GLuint>(i)));
    g_EnabledAttributes = 0;
    ForgetVertexAttributeRecordsGLES();
}

// Feeds position or normal to the texture units that generate their coordinates from it. Unit u
// reads location u + 3, so the entry for unit 2 goes to location 5 and replaces what the bindings
// put there. Normals are added second and therefore win if a unit asks for both.
void AddTexGenInputsGLES30(AttributeDescriptionGLES30& description, bool positionPresent,
                           const AttributeDescriptionGLES30::Entry& position, bool normalPresent,
                           const AttributeDescriptionGLES30::Entry& normal)
{
    GfxDevice& device = GetRenderThreadGfxDevice();
    // Eight units at most: unit 7 lands on location 10, the last one in kLocationTargets.
    const int units = std::min(GetGLESCaps().boundTextureUnits, 8);
    const auto add = [&](const AttributeDescriptionGLES30::Entry& entry, bool needPosition) {
        for (int u = 0; u < units; ++u)
        {
            const bool needed = needPosition ? device.IsPositionRequiredForTexGen(u) : device.IsNormalRequiredForTexGen(u);
            if (!needed || u + 3 >= kAttributeLocationCountGLES30)
                continue;
            description.entries[u + 3] = entry;
            description.mask |= 1u << (u + 3);
        }
    };
    if (positionPresent && device.IsPositionRequiredForAnyTexGen())
        add(position, true);
    if (normalPresent && device.IsNormalRequiredForAnyTexGen())
        add(normal, false);
}

// --- GLES3VBO -----------------------------------------------------------------------------

GLES3VBO::GLES3VBO(GfxDeviceGLES30& device) : m_Device(device)
{
}

GLES3VBO::~GLES3VBO()
{
    ReleaseAllBuffers();
    UnlinkVBO(this);
}

// Counts the CPU copies of the vertex streams alone; GL storage is reported by BufferObjectBytes.
uint64_t GLES3VBO::GetRuntimeMemorySize() const
{
    uint64_t bytes = 0;
    for (const StreamBuffers& s : m_StreamBuffers)
        bytes += s.cpuBytes;
    return bytes;
}

// Drops the CPU copies of the vertices. m_ClientVertexData points into the copy of stream 0, so it
// must be cleared along with it or it would dangle.
void GLES3VBO::FreeCpuCopies()
{
    m_DescriptionValid = false;
    for (StreamBuffers& s : m_StreamBuffers)
    {
        std::free(s.cpu);
        s.cpu = nullptr;
        s.cpuBytes = 0;
    }
    m_ClientVertexData = nullptr;
}

// Releases the index buffer, all ring slots of the streams and the vertex copies. m_Indices stays,
// as it is a vector that frees itself.
void GLES3VBO::ReleaseAllBuffers()
{
    ReleaseDataBuffer(m_IndexBuffer);
    m_IndexBuffer = nullptr;
    for (StreamBuffers& s : m_StreamBuffers)
        for (DataBufferGLES30*& buffer : s.buffers)
        {
            ReleaseDataBuffer(buffer);
            buffer = nullptr;
        }
    FreeCpuCopies();
}

int GLES3VBO::VertexBindingFor(int stream) const
{
    return m_StreamMode[stream] == 2 ? kDataBufferDynamicVertex : kDataBufferStaticVertex;
}

// Replaces all vertex data and the layout. Old buffers are released, not overwritten, so draws
// already issued keep theirs. The description is marked invalid at the top because stride, offsets
// and channels may change even where a buffer name comes back the same.
void GLES3VBO::UpdateVertexData(const VertexBufferData& data)
{
    m_DescriptionValid = false;
    for (StreamBuffers& s : m_StreamBuffers)
        for (DataBufferGLES30*& buffer : s.buffers)
        {
            ReleaseDataBuffer(buffer);
            buffer = nullptr;
        }
    FreeCpuCopies();
    const int vertexCount = std::max(data.vertexCount, 0);
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
    {
        StreamBuffers& s = m_StreamBuffers[stream];
        const VertexStreamInfo& info = data.streams[stream];
        s.channelMask = info.channelMask;
        s.stride = info.stride;
        m_Streams[stream] = info;
        // A stream without channels gets no buffer and no copy; its slots stay null, and the code
        // that walks the streams tests for that.
        if (info.channelMask == 0)
            continue;
        const size_t size = static_cast<size_t>(vertexCount) * info.stride;
        DataBufferGLES30* buffer = DataBufferPoolGLES30::Get().Acquire(static_cast<uint32_t>(size), VertexBindingFor(stream));
        s.buffers[s.current] = buffer;
        const uint8_t* source = data.buffer ? data.buffer + info.offset : nullptr;
        // Without source data the buffer gets its size but no given contents, while the CPU copy
        // below is cleared to zeros.
        buffer->Upload(static_cast<uint32_t>(size), source);
        s.cpu = AllocateCopy(size);
        // The requested size is kept, not the one rounded up by AllocateCopy, because
        // UnmapVertexStream uploads exactly this many bytes.
        s.cpuBytes = size;
        if (s.cpu && source)
            std::memcpy(s.cpu, source, size);
        else if (s.cpu)
            std::memset(s.cpu, 0, size);
    }
    m_VertexCount = vertexCount;
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    m_ClientVertexData = m_StreamBuffers[0].cpu;
}

// Replaces the 16-bit indices, at two bytes each. A buffer the GPU may still be reading is
// exchanged for another from the pool, while an idle one is reused. Null indices or a count of 0
// or less store an empty list.
void GLES3VBO::UpdateIndexData(const IndexBufferData& data)
{
    const uint32_t bytes = data.indices && data.count > 0 ? static_cast<uint32_t>(data.count) * 2 : 0;
    const int binding = m_IndicesDynamic ? kDataBufferDynamicIndex : kDataBufferStaticIndex;
    if (m_IndexBuffer && m_IndexBuffer->IsInFlight())
    {
        ReleaseDataBuffer(m_IndexBuffer);
        m_IndexBuffer = DataBufferPoolGLES30::Get().Acquire(bytes, binding);
    }
    else if (!m_IndexBuffer)
    {
        m_IndexBuffer = DataBufferPoolGLES30::Get().Acquire(bytes, binding);
    }
    m_IndexBuffer->Upload(bytes, bytes ? data.indices : nullptr);
    // The copy lets DrawVBO expand quads and RebuildAfterContextLoss refill the buffer; neither
    // can read the indices back from GL.
    m_Indices.assign(data.indices, data.indices + (bytes ? data.count : 0));
}

// Fills the description from the channels the streams hold and the sources the shader bindings ask
// for. A location whose source is missing stays out of the mask and its array ends up disabled.
// The entries take the buffer in each stream's current slot, so they go stale when the ring moves
// on.
void GLES3VBO::SetupVertexAttributes(AttributeDescriptionGLES30& description,
                                     const ShaderChannelBindings& bindings) const
{
    uint32_t present = 0;
    for (const StreamBuffers& s : m_StreamBuffers)
        present |= s.channelMask;
    const auto entryFor = [&](int channel) {
        AttributeDescriptionGLES30::Entry entry;
        const VertexChannelInfo& info = m_Channels[channel];
        // The mask keeps the index within 0 to 3 whatever the channel data says.
        const StreamBuffers& s = m_StreamBuffers[info.stream & 3];
        entry.format = info.format;
        // A colour is four bytes read as four components, whatever dimension the channel states.
        entry.dimension = info.format == kChannelFormatColor ? 4 : info.dimension;
        // The base is null because the data lies in a buffer object: GL reads the pointer as a
        // byte offset into it.
        entry.pointer = GLESSourcePointer(nullptr, info.offset);
        entry.stride = static_cast<int>(s.stride);
        const DataBufferGLES30* buffer = s.buffers[s.current];
        entry.buffer = buffer ? buffer->GetName() : 0;
        return entry;
    };
    description.mask = 0;
    description.stamp = ++g_LastDescriptionStamp;
    for (int i = 0; i < kAttributeLocationCountGLES30; ++i)
    {
        const int source = bindings.GetSourceForTarget(kLocationTargets[i]);
        if (source < 0 || source >= kShaderChannelCount || !(present & (1u << source)))
            continue;
        description.entries[i] = entryFor(source);
        description.mask |= 1u << i;
    }
    const bool hasPosition = (present & kShaderChannelMaskVertex) != 0;
    const bool hasNormal = (present & kShaderChannelMaskNormal) != 0;
    // Coordinate generation is rare: its inputs are only built when a unit wants one.
    const GfxDevice& device = GetRenderThreadGfxDevice();
    if (!(hasPosition && device.IsPositionRequiredForAnyTexGen()) && !(hasNormal && device.IsNormalRequiredForAnyTexGen()))
        return;
    AddTexGenInputsGLES30(description, hasPosition, hasPosition ? entryFor(kShaderChannelVertex)
                                                                : AttributeDescriptionGLES30::Entry(),
                          hasNormal, hasNormal ? entryFor(kShaderChannelNormal) : AttributeDescriptionGLES30::Entry());
}

// Refreshes m_Description for this draw, or keeps it when nothing it depends on has changed.
// Keeping it also keeps the stamp, which is what lets ApplyVertexAttributes return at once for a
// mesh drawn repeatedly.
void GLES3VBO::DescribeVertexAttributes(const ShaderChannelBindings& bindings)
{
    // The inputs follow from the bindings, the streams' layout (which only new vertex data
    // changes, and that forgets the description) and the streams' buffer names; coordinate
    // generation adds device state, so such a draw always builds them afresh.
    GLuint names[kMaxVertexStreams];
    uint32_t present = 0;
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
    {
        const StreamBuffers& s = m_StreamBuffers[stream];
        const DataBufferGLES30* buffer = s.buffers[s.current];
        names[stream] = buffer ? buffer->GetName() : 0;
        present |= s.channelMask;
    }
    const GfxDevice& device = GetRenderThreadGfxDevice();
    const bool texGen = ((present & kShaderChannelMaskVertex) && device.IsPositionRequiredForAnyTexGen()) ||
                        ((present & kShaderChannelMaskNormal) && device.IsNormalRequiredForAnyTexGen());
    // Comparing buffer names notices a ring step in MapVertexStream or a new transform feedback
    // target, neither of which clears m_DescriptionValid.
    if (m_DescriptionValid && !texGen && std::memcmp(names, m_DescribedNames, sizeof(names)) == 0 &&
        std::memcmp(bindings.channels, m_DescribedChannels, sizeof(m_DescribedChannels)) == 0)
        return;
    SetupVertexAttributes(m_Description, bindings);
    std::memcpy(m_DescribedNames, names, sizeof(names));
    std::memcpy(m_DescribedChannels, bindings.channels, sizeof(m_DescribedChannels));
    // A description with generated coordinates is used for this draw and then counts as invalid,
    // since the device can change those settings without this object knowing.
    m_DescriptionValid = !texGen;
}

// The common end of the mesh draws; indexBuffer holds 16-bit indices and byteOffset is a position
// inside it. Device state is prepared first, then attributes and index buffer are bound right
// before the draw call, so nothing in between can disturb them.
void GLES3VBO::DrawIndexed(const ShaderChannelBindings& bindings, DataBufferGLES30* indexBuffer, int topology,
                           uint32_t count, uint32_t byteOffset, uint32_t vertexCount)
{
    m_Device.SetVertexColorPresent(bindings.GetSourceForTarget(2) == kShaderChannelColor);
    m_Device.GetState().SetTopology(topology);
    m_Device.PrepareForDraw();
    DescribeVertexAttributes(bindings);
    ApplyVertexAttributes(m_Description);
    BindIndexBufferGLES(indexBuffer ? indexBuffer->GetName() : 0);
    // The ticks cover the glDrawElements call on the CPU, not the time the GPU spends drawing.
    const int64_t start = NowTicks();
    // An unknown topology draws 0 indices, which is a valid call without output.
    const GLsizei drawn = topology >= 0 && topology <= 5 ? static_cast<GLsizei>(count) : 0;
    GLES_CALL(glDrawElements(GLModeOfTopologyGLES30(topology), drawn, GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(static_cast<uintptr_t>(byteOffset))));
    GfxDeviceStats& stats = m_Device.GetCurrentStats();
    stats.AddDrawTicks(NowTicks() - start);
    stats.AddDrawCall(PrimitiveCountGLES30(topology, static_cast<int>(count)), static_cast<int>(vertexCount));
    // The index buffer stays bound for the next mesh, which mostly draws from the same one:
    // every indexed draw of this device makes sure of its own indices first (0 for CPU memory).
    for (StreamBuffers& s : m_StreamBuffers)
        if (DataBufferGLES30* buffer = s.buffers[s.current])
            buffer->MarkUsed();
    // Marking comes after the draw, so that IsInFlight can tell UpdateIndexData and
    // MapVertexStream to switch buffers.
    if (indexBuffer)
        indexBuffer->MarkUsed();
}

// Draws a range of the mesh's own indices. All topologies but quads use m_IndexBuffer directly;
// quads are expanded from the CPU copy into a temporary triangle list for this draw.
void GLES3VBO::DrawVBO(const ShaderChannelBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
                       int topology, uint32_t, uint32_t vertexCount)
{
    if (topology != kPrimitiveQuads)
    {
        DrawIndexed(bindings, m_IndexBuffer, topology, indexCount, firstIndexByte, vertexCount);
        return;
    }
    // The offset arrives in bytes and an index takes two of them, so 8 means the fifth index.
    const size_t first = firstIndexByte / 2;
    if (first > m_Indices.size())
        return;
    // The count is cut to whole quads that really exist. With 12 stored indices, first 4 and
    // indexCount 12, three quads are asked for but the 8 remaining indices hold two, so 12
    // triangle indices are written. The check above keeps the subtraction from wrapping.
    const size_t quads = std::min<size_t>(indexCount / 4, (m_Indices.size() - first) / 4);
    if (quads == 0)
        return;
    std::vector<uint16_t> triangles(quads * 6);
    QuadIndicesToTriangles(triangles.data(), triangles.size() * 2, m_Indices.data() + first, quads);
    DataBufferGLES30* buffer =
        DataBufferPoolGLES30::Get().Acquire(static_cast<uint32_t>(quads * 12), kDataBufferDynamicIndex);
    buffer->Upload(static_cast<uint32_t>(quads * 12), triangles.data());
    DrawIndexed(bindings, buffer, kPrimitiveTriangles, static_cast<uint32_t>(quads * 6), 0, vertexCount);
    ReleaseDataBuffer(buffer);
}

// Draws the mesh's vertices with indices supplied by the caller, which live in a pool buffer just
// for this draw and are not kept.
void GLES3VBO::DrawCustomIndexed(const ShaderChannelBindings& bindings, const uint16_t* indices, uint32_t indexCount,
                                 int topology, uint32_t firstVertex, uint32_t endVertex, uint32_t)
{
    if (!indices || indexCount == 0)
        return;
    DataBufferGLES30* buffer = DataBufferPoolGLES30::Get().Acquire(indexCount * 2, kDataBufferDynamicIndex);
    buffer->Upload(indexCount * 2, indices);
    // The vertex count serves the statistics; the comparison keeps the unsigned difference from
    // wrapping when the range is empty or reversed.
    DrawIndexed(bindings, buffer, topology, indexCount, 0, endVertex > firstVertex ? endVertex - firstVertex : 0);
    ReleaseDataBuffer(buffer);
}

// Recreates the GL buffers from m_Indices and the CPU vertex copies. The old objects are deleted
// directly and not released, since their names belong to the lost context, and ForgetName comes
// first so that they no longer carry those names when they are destroyed.
void GLES3VBO::RebuildAfterContextLoss()
{
    m_DescriptionValid = false;
    DataBufferPoolGLES30& pool = DataBufferPoolGLES30::Get();
    if (m_IndexBuffer)
    {
        m_IndexBuffer->ForgetName();
        delete m_IndexBuffer;
        const uint32_t bytes = static_cast<uint32_t>(m_Indices.size() * 2) & ~1u;
        m_IndexBuffer = pool.Acquire(bytes, m_IndicesDynamic ? kDataBufferDynamicIndex : kDataBufferStaticIndex);
        m_IndexBuffer->Upload(bytes, m_Indices.empty() ? nullptr : m_Indices.data());
    }
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
    {
        StreamBuffers& s = m_StreamBuffers[stream];
        for (DataBufferGLES30*& buffer : s.buffers)
        {
            if (buffer)
            {
                buffer->ForgetName();
                delete buffer;
            }
            buffer = nullptr;
        }
        // The three slots are empty now, so the ring starts over and just slot 0 is filled;
        // MapVertexStream acquires the others when it needs them.
        s.current = 0;
        const size_t size = static_cast<size_t>(m_VertexCount) * s.stride;
        if (size > 0 && s.channelMask != 0)
        {
            s.buffers[0] = pool.Acquire(static_cast<uint32_t>(size), VertexBindingFor(stream));
            s.buffers[0]->Upload(static_cast<uint32_t>(size), s.cpu);
        }
    }
}

// Hands out memory for rewriting a stream's vertices and must be paired with UnmapVertexStream. If
// the current buffer is in flight, the ring of three advances, so an unsynchronised write does not
// touch vertices a pending draw still reads. The result tells that the stream index was valid, not
// that out.pointer is set.
bool GLES3VBO::MapVertexStream(VertexStreamMapping& out, int stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams)
        return false;
    StreamBuffers& s = m_StreamBuffers[stream];
    const uint32_t size = static_cast<uint32_t>(m_VertexCount) * s.stride;
    DataBufferGLES30* current = s.buffers[s.current];
    if (current && current->IsInFlight())
    {
        s.current = (s.current + 1) % 3;
        if (!s.buffers[s.current])
            s.buffers[s.current] = DataBufferPoolGLES30::Get().Acquire(size, VertexBindingFor(stream));
    }
    else if (!current)
    {
        s.buffers[s.current] = DataBufferPoolGLES30::Get().Acquire(size, VertexBindingFor(stream));
    }
    void* pointer = nullptr;
    // The mapping discards the old contents, so the caller has to write all vertices it wants to
    // draw. The CPU copy, by contrast, still holds the previous bytes.
    if (GetGLES30Caps().mappedVertexStreams)
        pointer = s.buffers[s.current]->MapRange(0, size, GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_BUFFER_BIT |
                                                              GL_MAP_WRITE_BIT);
    else
        pointer = s.cpu;
    out.channelMask = s.channelMask;
    out.stride = static_cast<int>(s.stride);
    out.vertexCount = m_VertexCount;
    out.pointer = pointer;
    m_StreamMapped[stream] = 1;
    return true;
}

// Completes what MapVertexStream began, on the slot that call made current. With mapping the
// writes are already in the buffer and it is just unmapped; otherwise the whole CPU copy is
// uploaded. Both calls must see the same mappedVertexStreams setting.
void GLES3VBO::UnmapVertexStream(int stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams)
        return;
    StreamBuffers& s = m_StreamBuffers[stream];
    if (DataBufferGLES30* buffer = s.buffers[s.current])
    {
        if (GetGLES30Caps().mappedVertexStreams)
            buffer->Unmap();
        else
            buffer->Upload(static_cast<uint32_t>(s.cpuBytes), s.cpu);
    }
    m_StreamMapped[stream] = 0;
}

// Adds up the index buffer and all three slots of each stream, as the slots not in use at the
// moment occupy memory too.
int GLES3VBO::BufferObjectBytes() const
{
    int bytes = m_IndexBuffer ? static_cast<int>(m_IndexBuffer->GetSize()) : 0;
    for (const StreamBuffers& s : m_StreamBuffers)
        for (const DataBufferGLES30* buffer : s.buffers)
            if (buffer)
                bytes += static_cast<int>(buffer->GetSize());
    return bytes;
}

// Makes stream 0's current buffer one that transform feedback can write, large enough for all
// vertices, and returns its name for binding. The old vertices are not carried over, since the GPU
// output replaces them. The next draw picks up a changed name through DescribeVertexAttributes.
GLuint GLES3VBO::PrepareTransformFeedbackTarget()
{
    StreamBuffers& s = m_StreamBuffers[0];
    const uint32_t size = static_cast<uint32_t>(m_VertexCount) * s.stride;
    DataBufferPoolGLES30& pool = DataBufferPoolGLES30::Get();
    DataBufferGLES30*& current = s.buffers[s.current];
    // A buffer made for another use is exchanged for one with the transform feedback binding;
    // later calls find that one and keep it.
    if (!current || current->GetBinding() != kDataBufferTransformFeedback)
    {
        ReleaseDataBuffer(current);
        current = pool.Acquire(size, kDataBufferTransformFeedback);
        current->Reserve(size);
    }
    else if (current->IsInFlight())
    {
        // The previous output may still be read by a draw, so the next slot is written, after the
        // same check of its binding.
        s.current = (s.current + 1) % 3;
        DataBufferGLES30*& next = s.buffers[s.current];
        if (!next || next->GetBinding() != kDataBufferTransformFeedback)
        {
            ReleaseDataBuffer(next);
            next = pool.Acquire(size, kDataBufferTransformFeedback);
        }
        next->Reserve(size);
    }
    DataBufferGLES30* target = s.buffers[s.current];
    target->Reserve(size);
    target->MarkUpdated();
    return target->GetName();
}

// --- DynamicGLES3VBO ----------------------------------------------------------------------

DynamicGLES3VBO::DynamicGLES3VBO(GfxDeviceGLES30& device) : m_Device(device)
{
}

DynamicGLES3VBO::~DynamicGLES3VBO()
{
    FinishChunk();
    ReleaseDataBuffer(m_QuadIndexBuffer);
    m_QuadIndexBuffer = nullptr;
}

// Ends the current chunk and gives up its buffers. Anything still mapped is unmapped first, which
// happens when GetChunk was not followed by ReleaseChunk. m_CpuVertices keeps its memory for the
// next chunk.
void DynamicGLES3VBO::FinishChunk()
{
    if (m_VerticesMapped && m_VertexBuffer)
        m_VertexBuffer->Unmap();
    if (m_IndicesMapped && m_IndexBuffer)
        m_IndexBuffer->Unmap();
    m_VerticesMapped = m_IndicesMapped = false;
    ReleaseDataBuffer(m_VertexBuffer);
    ReleaseDataBuffer(m_IndexBuffer);
    m_VertexBuffer = m_IndexBuffer = nullptr;
    m_VertexCount = m_IndexCount = 0;
    m_CpuIndices.clear();
}

// Opens a chunk and returns memory for up to maxVertices and maxIndices; the previous chunk ends
// here, even if this one is then refused. The memory is either a mapped buffer or a CPU array, and
// the caller need not know which. Vertices are interleaved, with the channels of the mask in
// rising order.
bool DynamicGLES3VBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int kind,
                               void** outVertices, void** outIndices)
{
    FinishChunk();
    // Chunks beyond the reach of 16-bit indices cannot be drawn: refuse them.
    if ((kind == kDrawQuads && maxVertices > kMaxQuadChunkVertices) ||
        (kind != kDrawTriangleStrip && kind != kDrawQuads && maxVertices > kMaxIndexedChunkVertices))
    {
        ErrorStringMsg("Dynamic geometry chunk of %u vertices is beyond 16-bit indices", maxVertices);
        return false;
    }
    uint32_t stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (channelMask & (1u << c))
            stride += static_cast<uint32_t>(VertexChannelByteSize(c));
    // Ten vertices with a stride of 24 need 240 bytes and get 256.
    const uint32_t vertexBytes = RoundUp64(static_cast<uint64_t>(maxVertices) * stride);
    const uint32_t indexBytes = RoundUp64(static_cast<uint64_t>(maxIndices) * 2);
    const GLESCapabilities& gl = GetGLESCaps();
    const GLES30Capabilities& gl3 = GetGLES30Caps();
    bool verticesInBuffer = false, indicesInBuffer = false;
    // Chunks below 1024 bytes go to CPU memory unless the device prefers mapping for its uploads.
    // Vertices and indices decide separately, so one may be mapped while the other is not.
    if (gl3.mappedVertexStreams && !gl3.dynamicBuffersNeverMapped)
    {
        verticesInBuffer = vertexBytes >= 1024 || gl.uploadByMapRange;
        indicesInBuffer = indexBytes != 0 && (indexBytes >= 1024 || gl.uploadByMapRange);
    }
    DataBufferPoolGLES30& pool = DataBufferPoolGLES30::Get();
    // With explicit flushing, written bytes count once FlushMappedRange names them; ReleaseChunk
    // does so for the part really filled.
    const GLbitfield access =
        GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_WRITE_BIT;
    void* vertices = nullptr;
    void* indices = nullptr;
    if (verticesInBuffer)
    {
        m_VertexBuffer = pool.Acquire(vertexBytes, kDataBufferDynamicVertex);
        m_VertexBuffer->Reserve(vertexBytes);
        vertices = m_VertexBuffer->MapRange(0, vertexBytes, access);
        m_VerticesMapped = vertices != nullptr;
    }
    else
    {
        // The array grows but never shrinks, so chunks of similar size cause no further
        // allocation.
        if (m_CpuVertices.size() < vertexBytes)
            m_CpuVertices.resize(vertexBytes);
        vertices = vertexBytes ? m_CpuVertices.data() : nullptr;
    }
    if (indicesInBuffer)
    {
        m_IndexBuffer = pool.Acquire(indexBytes, kDataBufferDynamicIndex);
        m_IndexBuffer->Reserve(indexBytes);
        indices = m_IndexBuffer->MapRange(0, indexBytes, access);
        m_IndicesMapped = indices != nullptr;
    }
    else
    {
        // Sized to the rounded byte count: 10 indices take 20 bytes, rounded to 64, which is 32
        // elements.
        m_CpuIndices.resize(indexBytes / 2);
        indices = indexBytes ? m_CpuIndices.data() : nullptr;
    }
    m_VertexBytes = vertexBytes;
    m_IndexBytes = indexBytes;
    m_Kind = kind;
    m_Mask = channelMask;
    m_Stride = stride;
    if (outVertices)
        *outVertices = vertices;
    if (outIndices)
        *outIndices = indices;
    m_LastChunkChannelMask = channelMask;
    m_LastChunkKind = kind;
    return true;
}

// Closes the writing phase with the counts really used, which must not exceed those given to
// GetChunk. Mapped memory is flushed and unmapped, as GL cannot draw from a mapped buffer. Larger
// CPU data moves into a pool buffer; small data stays where it is and is drawn from client memory.
void DynamicGLES3VBO::ReleaseChunk(uint32_t vertexCount, uint32_t indexCount)
{
    DataBufferPoolGLES30& pool = DataBufferPoolGLES30::Get();
    const uint32_t vertexBytes = RoundUp64(static_cast<uint64_t>(m_Stride) * vertexCount);
    const uint32_t indexBytes = RoundUp64(static_cast<uint64_t>(indexCount) * 2);
    if (m_VerticesMapped && m_VertexBuffer)
    {
        // Rounding up could pass the end of the mapping, and GL rejects such a flush, hence the
        // minimum.
        if (vertexBytes)
            m_VertexBuffer->FlushMappedRange(0, std::min(vertexBytes, m_VertexBytes));
        m_VertexBuffer->Unmap();
        m_VerticesMapped = false;
    }
    else if (!m_VertexBuffer && static_cast<uint64_t>(m_Stride) * vertexCount >= 1024)
    {
        m_VertexBuffer = pool.Acquire(vertexBytes, kDataBufferDynamicVertex);
        m_VertexBuffer->UploadRange(0, vertexBytes, m_CpuVertices.data());
    }
    if (m_IndicesMapped && m_IndexBuffer)
    {
        if (indexBytes)
            m_IndexBuffer->FlushMappedRange(0, std::min(indexBytes, m_IndexBytes));
        m_IndexBuffer->Unmap();
        m_IndicesMapped = false;
    }
    else if (!m_IndexBuffer && static_cast<uint64_t>(indexCount) * 2 >= 1024)
    {
        m_IndexBuffer = pool.Acquire(indexBytes, kDataBufferDynamicIndex);
        // The upload length is a multiple of 64, so a zero-filled tail makes up the difference:
        // 600 indices take 1200 bytes, are sent as 1216 and gain 8 zeros. The draw uses
        // m_IndexCount and never reaches them.
        std::vector<uint16_t> padded(indexBytes / 2, 0);
        std::memcpy(padded.data(), m_CpuIndices.data(), std::min<size_t>(indexCount, m_CpuIndices.size()) * 2);
        m_IndexBuffer->UploadRange(0, indexBytes, padded.data());
    }
    m_VertexCount = vertexCount;
    m_IndexCount = indexCount;
    m_LastChunkVertices = vertexCount;
    m_LastChunkIndices = indexCount;
}

// Returns an index buffer that draws consecutive groups of four vertices as two triangles each.
// The pattern does not depend on the chunk, so a buffer made for more quads starts with the same
// indices and serves smaller chunks unchanged. It stays owned by this object; callers must not
// release it.
DataBufferGLES30* DynamicGLES3VBO::QuadIndexBuffer(uint32_t vertexCount)
{
    const uint32_t quads = vertexCount / 4;
    const uint32_t bytes = quads * 12;
    if (m_QuadIndexBuffer && m_QuadIndexBuffer->GetSize() >= bytes && m_QuadIndexBuffer->HasStorage())
        return m_QuadIndexBuffer;
    std::vector<uint16_t> indices(static_cast<size_t>(quads) * 6);
    for (uint32_t k = 0; k < quads; ++k)
    {
        // The cast loses nothing, because GetChunk limits quad chunks to 65520 vertices. For k = 1
        // the indices are 5, 6, 4 and 6, 7, 4.
        const uint16_t v = static_cast<uint16_t>(4 * k);
        const uint16_t quad[6] = {static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2), v,
                                  static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3), v};
        std::memcpy(&indices[static_cast<size_t>(k) * 6], quad, sizeof(quad));
    }
    // Growing must not overwrite indices of a pending draw, so a buffer in flight is replaced.
    if (m_QuadIndexBuffer && m_QuadIndexBuffer->IsInFlight())
    {
        ReleaseDataBuffer(m_QuadIndexBuffer);
        m_QuadIndexBuffer = nullptr;
    }
    if (!m_QuadIndexBuffer)
        m_QuadIndexBuffer = DataBufferPoolGLES30::Get().Acquire(bytes, kDataBufferStaticIndex);
    m_QuadIndexBuffer->Upload(bytes, indices.empty() ? nullptr : indices.data());
    return m_QuadIndexBuffer;
}

// Draws the chunk that ReleaseChunk closed. Its state stays until the next GetChunk, so it can be
// drawn again with other bindings. Without vertices, as after a context loss, it does nothing.
void DynamicGLES3VBO::DrawChunk(const ShaderChannelBindings& bindings)
{
    if (m_VertexCount == 0)
        return;
    AttributeDescriptionGLES30 description;
    // With a buffer the attribute pointers are offsets from null; without one they are real
    // addresses in m_CpuVertices and go with buffer name 0.
    const uint8_t* base = m_VertexBuffer ? nullptr : m_CpuVertices.data();
    const GLuint name = m_VertexBuffer ? m_VertexBuffer->GetName() : 0;
    AttributeDescriptionGLES30::Entry channels[kShaderChannelCount];
    bool present[kShaderChannelCount] = {};
    uint32_t offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(m_Mask & (1u << c)))
            continue;
        AttributeDescriptionGLES30::Entry& entry = channels[c];
        entry.format = VertexChannelFormat(c);
        entry.dimension = entry.format == kChannelFormatColor ? 4 : VertexChannelDimension(c);
        entry.pointer = GLESSourcePointer(base, offset);
        entry.stride = static_cast<int>(m_Stride);
        entry.buffer = name;
        present[c] = true;
        // The offset advances for the channels in the mask alone, in the order in which GetChunk
        // summed the stride. With channels of 12 and 4 bytes the second starts at 12.
        offset += static_cast<uint32_t>(VertexChannelByteSize(c));
    }
    for (int i = 0; i < kAttributeLocationCountGLES30; ++i)
    {
        const int source = bindings.GetSourceForTarget(kLocationTargets[i]);
        if (source < 0 || source >= kShaderChannelCount || !present[source])
            continue;
        description.entries[i] = channels[source];
        description.mask |= 1u << i;
    }
    AddTexGenInputsGLES30(description, present[kShaderChannelVertex], channels[kShaderChannelVertex],
                          present[kShaderChannelNormal], channels[kShaderChannelNormal]);
    int topology = kPrimitiveTriangles;
    switch (m_Kind)
    {
    case kDrawTriangleStrip:
    case kDrawIndexedTriangleStrip: topology = kPrimitiveTriangleStrip; break;
    case kDrawIndexedLines: topology = kPrimitiveLines; break;
    case kDrawIndexedPoints: topology = kPrimitivePoints; break;
    default: topology = kPrimitiveTriangles; break;
    }
    m_Device.SetVertexColorPresent(bindings.GetSourceForTarget(2) == kShaderChannelColor);
    m_Device.GetState().SetTopology(topology);
    m_Device.PrepareForDraw();
    ApplyVertexAttributes(description);

    // A mesh draw may have left its index buffer bound: indices in CPU memory need none.
    const void* indices = nullptr;
    BindBufferGLES(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer ? m_IndexBuffer->GetName() : 0);
    // With no index buffer bound, glDrawElements reads this pointer as a memory address; with one
    // bound, the null left in place means its first byte.
    if (!m_IndexBuffer)
        indices = m_CpuIndices.empty() ? nullptr : m_CpuIndices.data();
    const GLsizei vertices = static_cast<GLsizei>(m_VertexCount);
    const GLsizei count = static_cast<GLsizei>(m_IndexCount);
    int primitives = 0;
    bool drawn = true;
    switch (m_Kind)
    {
    case kDrawTriangleStrip:
        GLES_CALL(glDrawArrays(GL_TRIANGLE_STRIP, 0, vertices));
        // A strip forms one triangle per vertex after the first two.
        primitives = vertices - 2;
        break;
    case kDrawQuads:
    {
        // The shared buffer is fetched before it is bound, since fetching may create or refill it.
        DataBufferGLES30* quads = QuadIndexBuffer(m_VertexCount);
        BindBufferGLES(GL_ELEMENT_ARRAY_BUFFER, quads->GetName());
        // Eight vertices are two quads, so 12 indices and, for the statistics below, 4 triangles.
        GLES_CALL(glDrawElements(GL_TRIANGLES, (vertices / 4) * 6, GL_UNSIGNED_SHORT, nullptr));
        BindBufferGLES(GL_ELEMENT_ARRAY_BUFFER, 0);
        quads->MarkUsed();
        primitives = vertices / 2;
        break;
    }
    case kDrawIndexedTriangleStrip:
        GLES_CALL(glDrawElements(GL_TRIANGLE_STRIP, count, GL_UNSIGNED_SHORT, indices));
        primitives = std::max(count - 2, 0);
        break;
    case kDrawIndexedLines:
        GLES_CALL(glDrawElements(GL_LINES, count, GL_UNSIGNED_SHORT, indices));
        primitives = count;
        break;
    case kDrawIndexedPoints:
        GLES_CALL(glDrawElements(GL_POINTS, count, GL_UNSIGNED_SHORT, indices));
        primitives = count * 2;
        break;
    case kDrawIndexedTriangles:
    case kDrawIndexedQuads:
        GLES_CALL(glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, indices));
        primitives = count / 3;
        break;
    // An unknown kind draws nothing and is kept out of the statistics.
    default: drawn = false; break;
    }
    if (m_IndexBuffer)
    {
        BindBufferGLES(GL_ELEMENT_ARRAY_BUFFER, 0);
        m_IndexBuffer->MarkUsed();
    }
    if (m_VertexBuffer)
        m_VertexBuffer->MarkUsed();
    // The attribute pointers captured their buffer when they were set, so unbinding it here does
    // not affect them or their records.
    GLES_CALL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    if (drawn)
        m_Device.GetCurrentStats().AddDrawCall(primitives, vertices);
}

// Drops the open chunk instead of restoring it: with the counts at 0, DrawChunk returns early
// until a new chunk is filled. The mapped flags are cleared so that FinishChunk does not unmap
// memory of the lost context. QuadIndexBuffer builds its buffer again on the next quad draw.
void DynamicGLES3VBO::RebuildAfterContextLoss()
{
    // The names died with the context; the pool (already emptied) does not know these.
    if (m_VertexBuffer)
        m_VertexBuffer->ForgetName();
    if (m_IndexBuffer)
        m_IndexBuffer->ForgetName();
    m_VerticesMapped = m_IndicesMapped = false;
    delete m_VertexBuffer;
    delete m_IndexBuffer;
    m_VertexBuffer = m_IndexBuffer = nullptr;
    m_VertexCount = m_IndexCount = 0;
    if (m_QuadIndexBuffer)
    {
        m_QuadIndexBuffer->ForgetName();
        delete m_QuadIndexBuffer;
        m_QuadIndexBuffer = nullptr;
    }
}
