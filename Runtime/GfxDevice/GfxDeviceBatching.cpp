// Device-side batching, CPU skinning and immediate shapes, implemented once for every device.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Concurrency/JobScheduler.h"
#include "Runtime/Core/SystemClock.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Maths/Matrix3x3.h"
#include "Runtime/Maths/VectorRoutines.h"
#include "Runtime/Meshes/SkinMeshInfo.h"
#include "base/Logging.h"

namespace
{
// Both sizes count units of the code below: the static index buffer holds 49152 16-bit indices
// (98304 bytes), strip joins included, and source vertices for TransformAndAppendBatchVertices lie
// 20 bytes apart.
enum
{
    kStaticBatchIndexCapacity = 49152,
    kSpriteVertexBytes = 20,
};

// Nanoseconds on the monotonic clock. Batches store this at their start and report only the
// difference, so 0.002 s becomes 2,000,000.
int64_t NowTicks()
{
    return static_cast<int64_t>(GetMonotonicSeconds() * 1e9);
}

// The index buffer outlives a batch; the other fields are reset by BeginStaticBatching. indexCount
// includes strip join indices, and firstVertex up to but excluding endVertex is the union of the
// ranges appended so far.
struct StaticBatchState
{
    uint16_t* indices = nullptr;
    ShaderChannelBindings bindings;
    uint32_t indexCount = 0;
    uint32_t vertexSum = 0;
    uint32_t meshCount = 0;
    int topology = kPrimitiveTriangles;
    // Starts at the maximum so that the first std::min takes the first mesh's value.
    uint32_t firstVertex = ~0u;
    uint32_t endVertex = 0;
    int64_t startTicks = 0;
    bool open = false;
};

// State of a batch whose vertices and indices go straight into a chunk of the dynamic VBO. The
// write pointers move forward with each append and are valid only while granted is true.
struct DynamicBatchState
{
    ShaderChannelBindings bindings;
    uint32_t channelMask = 0;
    uint32_t stride = 0;
    uint32_t maxVertices = 0;
    // Counted in indices as written, so quads are already expanded to six per quad here.
    uint32_t indexCapacity = 0;
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    bool granted = false;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    uint32_t meshCount = 0;
    int topology = kPrimitiveTriangles;
    int64_t startTicks = 0;
};

// One static and one dynamic batch can be open at a time, shared by all devices because the state
// lives outside GfxDevice. Each runs as Begin, any number of appends, then End. Nothing here
// locks, so a batch's calls must not overlap between threads.
StaticBatchState g_Static;
DynamicBatchState g_Dynamic;

// One queued skinning task. mappedVBO is set only after its stream was mapped, which tells
// EndSkinning what to unmap.
struct SkinRecord
{
    SkinMeshInfo info;
    VBO* mappedVBO = nullptr;
};
// Records live apart so that a running job's record never moves when the array grows.
std::vector<std::unique_ptr<SkinRecord>> g_SkinRecords;
// Job group between BeginSkinning and EndSkinning; -1 means none, and SkinMesh then deforms on the
// calling thread.
JobGroupID g_SkinGroup = -1;

// Used for the statistics. Quads count as two triangles, an incomplete last primitive is dropped,
// and an unknown topology gives 0.
int PrimitiveCount(int topology, uint32_t indices)
{
    switch (topology)
    {
    case kPrimitiveTriangles:
        return static_cast<int>(indices / 3);
    case kPrimitiveTriangleStrip:
        // The guard keeps the unsigned subtraction from wrapping for 0 or 1 indices; 5 indices
        // give 3 triangles.
        return indices >= 2 ? static_cast<int>(indices - 2) : 0;
    case kPrimitiveQuads:
        return static_cast<int>(indices / 4 * 2);
    case kPrimitiveLines:
        return static_cast<int>(indices / 2);
    case kPrimitiveLineStrip:
        return indices >= 1 ? static_cast<int>(indices - 1) : 0;
    case kPrimitivePoints:
        return static_cast<int>(indices);
    default:
        return 0;
    }
}

// Appends strip indices with the degenerate join and the winding fix; others as they are.
uint32_t AppendIndices(uint16_t* destination, uint32_t written, const uint16_t* source, uint32_t count, int topology,
                       int offset)
{
    uint16_t* out = destination + written;
    // Repeating the last old index and the first new one links two strips through zero-area
    // triangles. With 3 written last, source 0,1,2,3 and offset 4, this writes 3,4 and then
    // 4,5,6,7. The first strip has nothing before it to repeat, hence written > 0.
    if (topology == kPrimitiveTriangleStrip && written > 0 && count > 0)
    {
        *out++ = destination[written - 1];
        *out++ = static_cast<uint16_t>(source[0] + offset);
    }
    if (offset == 0)
    {
        memcpy(out, source, count * sizeof(uint16_t));
        out += count;
    }
    else
    {
        for (uint32_t i = 0; i < count; ++i)
            *out++ = static_cast<uint16_t>(source[i] + offset);
    }
    // Strip winding alternates by position, so each strip must start at an even one. Five indices
    // are padded to 6, the join makes 8, and the next strip starts at 8. Without the padding its
    // triangles would face the other way.
    if (topology == kPrimitiveTriangleStrip && (count & 1) != 0)
    {
        *out = out[-1];
        ++out;
    }
    // The new total, not the number added; DynamicBatchMesh subtracts the old count to move its
    // pointer.
    return static_cast<uint32_t>(out - destination);
}

// Extra indices AppendIndices writes besides the source ones.
uint32_t JoinOverhead(int topology, uint32_t written, uint32_t count)
{
    if (topology != kPrimitiveTriangleStrip)
        return 0;
    // Must stay in step with AppendIndices, because the capacity checks rely on it before anything
    // is written. With 6 written and 5 to add, the overhead is 2 + 1, so 8 indices go in.
    return (written > 0 && count > 0 ? 2 : 0) + (count & 1);
}

// Takes w as 1 and adds column 3 as the translation. in and out must be separate arrays, since out
// is written while in is still being read.
void TransformPoint(const Matrix4x4f& m, const float* in, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m.Get(r, 0) * in[0] + m.Get(r, 1) * in[1] + m.Get(r, 2) * in[2] + m.Get(r, 3);
}

// Leaves out column 3, since moving an object does not turn its directions. The result is not
// renormalised, so scale in the matrix changes its length.
void TransformDirection(const Matrix4x4f& m, const float* in, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m.Get(r, 0) * in[0] + m.Get(r, 1) * in[1] + m.Get(r, 2) * in[2];
}

// Normals turn by the inverse transpose of the matrix's 3x3 part (the raw part tilts them
// towards a stretched axis under non-uniform scale) and keep the length they came with.
void TransformNormal(const Matrix3x3f& normalMatrix, const float* in, float* out)
{
    const Vector3f n(in[0], in[1], in[2]);
    const Vector3f t = normalMatrix.MultiplyVector3(n);
    const float inLength = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    const float outLength = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
    // Restores the incoming length. For a scale of 2 along x, (0.6, 0.8, 0) becomes (0.3, 0.8, 0)
    // with length 0.854, and the factor 1.17 gives about (0.351, 0.936, 0). A result of almost no
    // length becomes zero instead of being divided by.
    const float scale = outLength > 1e-20f ? inLength / outLength : 0.0f;
    out[0] = t.x * scale;
    out[1] = t.y * scale;
    out[2] = t.z * scale;
}

// Writes the masked channels of each vertex interleaved: positions by the matrix, normals
// by its inverse transpose, tangents by its 3x3 part, the other channels copied.
void TransformMeshVertices(const Matrix4x4f& matrix, const VertexBufferData& data, uint32_t firstVertex,
                           uint32_t vertexCount, uint32_t channelMask, uint8_t* out)
{
    // Worked out once per call, as the matrix is the same for all the vertices.
    Matrix3x3f normalMatrix;
    normalMatrix.FromMatrix4x4(matrix);
    normalMatrix.InvertTranspose();
    const uint8_t* sources[kShaderChannelCount] = {};
    uint32_t strides[kShaderChannelCount] = {};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        const VertexChannelInfo& channel = data.channels[c];
        const VertexStreamInfo& stream = data.streams[channel.stream % kMaxVertexStreams];
        strides[c] = stream.stride;
        // Points at the first wanted vertex, so the loop below counts from 0. With firstVertex 10,
        // stride 32, stream offset 0 and channel offset 12, reading starts at byte 332.
        sources[c] = data.buffer + stream.offset + channel.offset + static_cast<size_t>(firstVertex) * stream.stride;
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        // Channels are packed without gaps in ascending channel number. The sizes added to out
        // must sum to the stride by which DynamicBatchMesh advances its pointer, or the next mesh
        // would land in the wrong place.
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (!(channelMask & (1u << c)))
                continue;
            const uint8_t* src = sources[c] + static_cast<size_t>(v) * strides[c];
            const int size = VertexChannelByteSize(c);
            float in[4];
            float result[4];
            if (c == kShaderChannelVertex)
            {
                memcpy(in, src, 12);
                TransformPoint(matrix, in, result);
                memcpy(out, result, 12);
            }
            else if (c == kShaderChannelNormal || c == kShaderChannelTangent)
            {
                // The locals hold four floats, so a normal or tangent channel may take at most 16
                // bytes.
                memcpy(in, src, static_cast<size_t>(size));
                if (c == kShaderChannelNormal)
                    TransformNormal(normalMatrix, in, result);
                else
                    TransformDirection(matrix, in, result);
                // TransformDirection fills three components only; the tangent's fourth is carried
                // over unchanged.
                if (c == kShaderChannelTangent)
                    result[3] = in[3];
                memcpy(out, result, static_cast<size_t>(size));
            }
            else
            {
                memcpy(out, src, static_cast<size_t>(size));
            }
            out += size;
        }
    }
}

// Entry point for the scheduler, also called directly by SkinMesh. data must be a SkinRecord that
// stays alive until the job is done.
void* SkinJob(void* data)
{
    return DeformSkinnedMeshJob(&static_cast<SkinRecord*>(data)->info);
}
}

// The limit is in indices, and strip joins and padding use it up as well, so a strip batch fits
// fewer source indices than this.
uint32_t GetStaticBatchIndexLimit()
{
    return kStaticBatchIndexCapacity;
}

// Splits each quad along its 0-2 diagonal, so 0,1,2,3 becomes 0,1,2 and 0,2,3. A quad needs 12
// bytes of output; quads that do not fit are dropped, so 40 bytes take 3. Returns the position
// after the last index written.
uint16_t* QuadIndicesToTriangles(uint16_t* destination, size_t destinationBytes, const uint16_t* quads,
                                 size_t quadCount)
{
    const size_t count = std::min(destinationBytes / 12, quadCount);
    for (size_t q = 0; q < count; ++q, quads += 4)
    {
        *destination++ = quads[0];
        *destination++ = quads[1];
        *destination++ = quads[2];
        *destination++ = quads[0];
        *destination++ = quads[2];
        *destination++ = quads[3];
    }
    return destination;
}

// Both destinations are the current write positions, not the start of the batch. baseVertex is the
// number of vertices already in the batch. There are no bounds checks here; DynamicBatchVertices
// checks the room first.
void TransformAndAppendBatchVertices(uint8_t* destVertices, uint16_t* destIndices, uint32_t channelMask,
                                     const Matrix4x4f& matrix, const void* vertices, uint32_t vertexCount,
                                     const uint16_t* indices, uint32_t indexCount, uint32_t packedColor,
                                     uint32_t baseVertex)
{
    const uint8_t* begin = static_cast<const uint8_t*>(vertices);
    const uint8_t* end = begin + static_cast<size_t>(vertexCount) * kSpriteVertexBytes;
    if (vertexCount > 0)
    {
        // The mask picks the routine, and with it the output layout. Tangents are written only
        // together with normals.
        if ((channelMask & kShaderChannelMaskNormal) && (channelMask & kShaderChannelMaskTangent))
            TransformPositionUVVerticesNormalTangent(begin, end, &matrix, destVertices, packedColor);
        else if (channelMask & kShaderChannelMaskNormal)
            TransformPositionUVVerticesNormal(begin, end, &matrix, destVertices, packedColor);
        else
            TransformPositionUVVertices(begin, end, &matrix, destVertices, packedColor);
    }
    if (baseVertex == 0)
    {
        if (indexCount > 0)
            memcpy(destIndices, indices, indexCount * sizeof(uint16_t));
        return;
    }
    // Source indices count from the mesh's own first vertex, so they are shifted past the earlier
    // ones: index 2 with baseVertex 8 becomes 10.
    for (uint32_t i = 0; i < indexCount; ++i)
        destIndices[i] = static_cast<uint16_t>(indices[i] + baseVertex);
}

void GfxDevice::BeginStaticBatching(const ShaderChannelBindings& bindings, int topology)
{
    // Allocated on first use and kept for later batches until FreeStaticBatchIndexBuffer. The size
    // is a multiple of 32, as aligned_alloc expects.
    if (g_Static.indices == nullptr)
        g_Static.indices = static_cast<uint16_t*>(aligned_alloc(32, kStaticBatchIndexCapacity * sizeof(uint16_t)));
    g_Static.startTicks = NowTicks();
    g_Static.bindings = bindings;
    g_Static.indexCount = 0;
    g_Static.vertexSum = 0;
    g_Static.meshCount = 0;
    g_Static.topology = topology;
    g_Static.firstVertex = ~0u;
    g_Static.endVertex = 0;
    g_Static.open = true;
}

void GfxDevice::StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const IndexBufferData& indices,
                                uint32_t firstIndexByte, uint32_t indexCount)
{
    // Also covers a failed allocation: the batch then stays empty and EndStaticBatching draws
    // nothing.
    if (!g_Static.open || g_Static.indices == nullptr)
        return;
    // The offset arrives in bytes and indices are 16-bit, so byte 600 is index 300. The 64-bit
    // type keeps the sum in the range check from wrapping.
    const uint64_t firstIndex = firstIndexByte / 2;
    if (indices.indices == nullptr || firstIndex + indexCount > static_cast<uint64_t>(std::max(indices.count, 0)) ||
        g_Static.indexCount + indexCount + JoinOverhead(g_Static.topology, g_Static.indexCount, indexCount) >
            kStaticBatchIndexCapacity)
    {
        ErrorString("Static batch: sub-mesh indices outside the mesh or past the batch index limit; skipped");
        return;
    }
    // Overlapping ranges count twice in the sum but once in the range: vertices 0-99 and 50-149
    // give a sum of 200 and a range of 0 to 150.
    g_Static.vertexSum += vertexCount;
    g_Static.firstVertex = std::min(g_Static.firstVertex, firstVertex);
    g_Static.endVertex = std::max(g_Static.endVertex, firstVertex + vertexCount);
    // The offset is 0 because the meshes share one vertex buffer, so their indices are already
    // right for the draw.
    g_Static.indexCount = AppendIndices(g_Static.indices, g_Static.indexCount, indices.indices + firstIndex,
                                        indexCount, g_Static.topology, 0);
    ++g_Static.meshCount;
}

void GfxDevice::EndStaticBatching(VBO& vbo, const Matrix4x4f& matrix, uint32_t transformType, uint32_t)
{
    if (!g_Static.open)
        return;
    // Vertices of a static batch are not transformed on the CPU, so the one matrix given here
    // applies to all its meshes.
    SetWorldMatrixAndType(matrix, transformType);
    // An empty batch has no vertex range (its first vertex is still the maximum): nothing to draw or count.
    if (g_Static.meshCount > 0)
    {
        vbo.DrawCustomIndexed(g_Static.bindings, g_Static.indices, g_Static.indexCount, g_Static.topology,
                              g_Static.firstVertex, g_Static.endVertex, g_Static.vertexSum);
        m_Stats.AddBatch(static_cast<int>(g_Static.meshCount), PrimitiveCount(g_Static.topology, g_Static.indexCount),
                         static_cast<int>(g_Static.vertexSum));
    }
    m_Stats.AddBatchTicks(NowTicks() - g_Static.startTicks);
    // Later appends are ignored until the next BeginStaticBatching.
    g_Static.open = false;
}

void GfxDevice::BeginDynamicBatching(const ShaderChannelBindings& bindings, uint32_t channelMask,
                                     uint32_t maxVertices, uint32_t maxIndices, int topology)
{
    g_Dynamic.startTicks = NowTicks();
    g_Dynamic.bindings = bindings;
    g_Dynamic.channelMask = channelMask;
    g_Dynamic.maxVertices = maxVertices;
    // Quads are stored as triangles, so room is reserved for six indices per four: 100 becomes
    // 150.
    g_Dynamic.indexCapacity = topology == kPrimitiveQuads ? maxIndices / 4 * 6 : maxIndices;
    g_Dynamic.indexCount = 0;
    g_Dynamic.vertexCount = 0;
    g_Dynamic.meshCount = 0;
    g_Dynamic.topology = topology;
    g_Dynamic.stride = static_cast<uint32_t>(VertexStrideForChannelMask(channelMask));
    int kind = kDrawIndexedTriangles;
    switch (topology)
    {
    case kPrimitiveTriangleStrip:
        kind = kDrawIndexedTriangleStrip;
        break;
    case kPrimitiveQuads:
        kind = kDrawIndexedQuads;
        break;
    case kPrimitiveLines:
        kind = kDrawIndexedLines;
        break;
    case kPrimitivePoints:
        kind = kDrawIndexedPoints;
        break;
    default:
        break;
    }
    void* vertexPointer = nullptr;
    void* indexPointer = nullptr;
    g_Dynamic.granted = GetDynamicVBO().GetChunk(channelMask, maxVertices, g_Dynamic.indexCapacity, kind,
                                                 &vertexPointer, &indexPointer);
    // A refused chunk fails the whole batch: nothing is appended, drawn or counted.
    if (!g_Dynamic.granted || vertexPointer == nullptr || indexPointer == nullptr)
    {
        g_Dynamic.granted = false;
        vertexPointer = nullptr;
        indexPointer = nullptr;
    }
    g_Dynamic.vertexWrite = static_cast<uint8_t*>(vertexPointer);
    g_Dynamic.indexWrite = static_cast<uint16_t*>(indexPointer);
}

// All checks come before the first write, so a rejected mesh leaves the batch as it was and later
// meshes can still be added.
void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, uint32_t firstVertex,
                                 uint32_t vertexCount, const IndexBufferData& indices, uint32_t firstIndexByte,
                                 uint32_t indexCount)
{
    if (!g_Dynamic.granted)
        return;
    const uint64_t firstIndex = firstIndexByte / 2;
    const bool quads = g_Dynamic.topology == kPrimitiveQuads;
    const uint32_t writtenIndices = quads ? indexCount / 4 * 6 : indexCount;
    // Negative counts are raised to 0 first; cast directly to unsigned they would pass as huge
    // limits.
    if (indices.indices == nullptr || vertices.buffer == nullptr ||
        firstIndex + indexCount > static_cast<uint64_t>(std::max(indices.count, 0)) ||
        static_cast<uint64_t>(firstVertex) + vertexCount > static_cast<uint64_t>(std::max(vertices.vertexCount, 0)) ||
        g_Dynamic.vertexCount + vertexCount > g_Dynamic.maxVertices ||
        g_Dynamic.indexCount + writtenIndices +
                JoinOverhead(g_Dynamic.topology, g_Dynamic.indexCount, writtenIndices) >
            g_Dynamic.indexCapacity)
    {
        ErrorString("Dynamic batch: mesh outside its data or past the batch's reserved room; skipped");
        return;
    }

    const uint16_t* source = indices.indices + firstIndex;
    std::vector<uint16_t> triangles;
    uint32_t sourceCount = indexCount;
    if (quads)
    {
        // AppendIndices only shifts and joins indices, so quads are expanded into a scratch array
        // beforehand. It is sized for exactly the whole quads in the source.
        triangles.resize(writtenIndices);
        QuadIndicesToTriangles(triangles.data(), triangles.size() * sizeof(uint16_t), source, indexCount / 4);
        source = triangles.data();
        sourceCount = writtenIndices;
    }
    // Moves indices from the mesh's vertex numbering to the batch's and may be negative. With
    // firstVertex 100 and 40 vertices already in the batch it is -60, so index 100 becomes 40.
    const int offset = static_cast<int>(g_Dynamic.vertexCount) - static_cast<int>(firstVertex);
    // The strip join repeats the last index written: AppendIndices reads it just before the write pointer.
    uint16_t* base = g_Dynamic.indexWrite - g_Dynamic.indexCount;
    const uint32_t newCount = AppendIndices(base, g_Dynamic.indexCount, source, sourceCount, g_Dynamic.topology, offset);
    const uint32_t added = newCount - g_Dynamic.indexCount;

    TransformMeshVertices(matrix, vertices, firstVertex, vertexCount, g_Dynamic.channelMask, g_Dynamic.vertexWrite);
    // added includes any strip join and padding, so the pointer and indexCount stay in step; the
    // next call derives the chunk's start from the two.
    g_Dynamic.indexWrite += added;
    g_Dynamic.vertexWrite += static_cast<size_t>(vertexCount) * g_Dynamic.stride;
    g_Dynamic.indexCount = newCount;
    g_Dynamic.vertexCount += vertexCount;
    ++g_Dynamic.meshCount;
}

// Indices are only shifted, with no quad expansion or strip join, so they must arrive in the form
// to be drawn. They count from 0 at the first vertex passed.
void GfxDevice::DynamicBatchVertices(const Matrix4x4f& matrix, const void* vertices, uint32_t vertexCount,
                                     const uint16_t* indices, uint32_t indexCount, uint32_t packedColor)
{
    if (!g_Dynamic.granted)
        return;
    if ((vertexCount > 0 && vertices == nullptr) || (indexCount > 0 && indices == nullptr) ||
        g_Dynamic.vertexCount + vertexCount > g_Dynamic.maxVertices ||
        g_Dynamic.indexCount + indexCount > g_Dynamic.indexCapacity)
    {
        ErrorString("Dynamic batch: vertices past the batch's reserved room; skipped");
        return;
    }
    // vertexCount is passed as the base before it is raised below; the other order would point the
    // indices past the new vertices.
    TransformAndAppendBatchVertices(g_Dynamic.vertexWrite, g_Dynamic.indexWrite, g_Dynamic.channelMask, matrix,
                                    vertices, vertexCount, indices, indexCount, packedColor, g_Dynamic.vertexCount);
    g_Dynamic.indexWrite += indexCount;
    g_Dynamic.vertexWrite += static_cast<size_t>(vertexCount) * g_Dynamic.stride;
    g_Dynamic.indexCount += indexCount;
    g_Dynamic.vertexCount += vertexCount;
    ++g_Dynamic.meshCount;
}

void GfxDevice::EndDynamicBatching(uint32_t transformType)
{
    // A refused batch, or a second End, has no chunk to release or draw.
    if (!g_Dynamic.granted)
    {
        g_Dynamic.vertexWrite = nullptr;
        g_Dynamic.indexWrite = nullptr;
        return;
    }
    DynamicVBO& vbo = GetDynamicVBO();
    // The chunk was reserved for the maximum; this reports what was really filled, and must come
    // before the draw.
    vbo.ReleaseChunk(g_Dynamic.vertexCount, g_Dynamic.indexCount);
    // The meshes' own matrices were applied while appending, so none of them is set for the draw.
    SetWorldMatrixAndType(Matrix4x4f(), transformType);
    vbo.DrawChunk(g_Dynamic.bindings);
    // Quads were written as six indices each: count them as the triangles they are.
    const int primitives = g_Dynamic.topology == kPrimitiveQuads ? static_cast<int>(g_Dynamic.indexCount / 3)
                                                                  : PrimitiveCount(g_Dynamic.topology, g_Dynamic.indexCount);
    m_Stats.AddBatch(static_cast<int>(g_Dynamic.meshCount), primitives, static_cast<int>(g_Dynamic.vertexCount));
    m_Stats.AddBatchTicks(NowTicks() - g_Dynamic.startTicks);
    g_Dynamic.granted = false;
    g_Dynamic.vertexWrite = nullptr;
    g_Dynamic.indexWrite = nullptr;
}

void GfxDevice::AddBatchingStats(int triangles, int vertices, int drawCalls)
{
    // AddBatch takes the draw count first, so the arguments change places here.
    m_Stats.AddBatch(drawCalls, triangles, vertices);
}

void GfxDevice::BeginSkinning(int maxSkinCount)
{
    JobScheduler* scheduler = GetJobScheduler();
    g_SkinGroup = scheduler ? scheduler->BeginGroup(std::max(maxSkinCount, 1)) : -1;
    // Saves regrowing the pointer array; more records than this can still be added.
    g_SkinRecords.reserve(static_cast<size_t>(std::max(maxSkinCount, 0)));
}

// Takes over the skin's temporary memory whether it succeeds or fails. After success the deformed
// vertices may not be ready until EndSkinning returns.
bool GfxDevice::SkinMesh(SkinMeshInfo& skin, VBO* vbo)
{
    VertexStreamMapping mapping;
    // Mapping comes first, so a failure has queued nothing and only the skin needs releasing.
    if (vbo != nullptr && !vbo->MapVertexStream(mapping, 0))
    {
        skin.Release();
        return false;
    }
    std::unique_ptr<SkinRecord> record(new SkinRecord);
    record->info = skin;
    record->info.vbo = vbo;
    // The copy owns the temporary memory from here on.
    skin.tempMemory = nullptr;
    if (vbo != nullptr)
    {
        record->mappedVBO = vbo;
        // The job writes straight into the mapped stream. Without a VBO the caller's own
        // outVertices stays in place.
        record->info.outVertices = mapping.pointer;
    }
    // Taken before the move below, which leaves record empty.
    SkinRecord* job = record.get();
    g_SkinRecords.push_back(std::move(record));
    JobScheduler* scheduler = GetJobScheduler();
    // With no scheduler, no group or a refused submission, the work is done here at once, so a
    // record is never left without its deformation.
    if (scheduler == nullptr || g_SkinGroup < 0 || !scheduler->SubmitJob(g_SkinGroup, &SkinJob, job, nullptr))
        SkinJob(job);
    return true;
}

void GfxDevice::EndSkinning()
{
    JobScheduler* scheduler = GetJobScheduler();
    // Jobs still write to mapped streams and read their records, so the wait must precede the
    // unmapping, releasing and clearing below.
    if (scheduler != nullptr && g_SkinGroup >= 0)
        scheduler->WaitForGroup(g_SkinGroup);
    g_SkinGroup = -1;
    for (std::unique_ptr<SkinRecord>& record : g_SkinRecords)
    {
        if (record->mappedVBO != nullptr)
            record->mappedVBO->UnmapVertexStream(0);
        record->info.Release();
    }
    g_SkinRecords.clear();
}

// Drops a batch that is still open. The null pointer makes the next BeginStaticBatching allocate
// again.
void FreeStaticBatchIndexBuffer()
{
    free(g_Static.indices);
    g_Static.indices = nullptr;
    g_Static.open = false;
}

namespace
{
// The corners below have a length of about 1. Face 0 lies at z = 0.795, and 0.795 * 1.258408 is
// about 1, so that face ends up about size away from the centre.
const float kDodecahedronRadius = 1.258408f;
const float kDodecahedronCorners[20][3] = {
    {0.607f, 0.0f, 0.795f},    {0.188f, 0.577f, 0.795f},   {-0.491f, 0.357f, 0.795f},  {-0.491f, -0.357f, 0.795f},
    {0.188f, -0.577f, 0.795f}, {0.982f, 0.0f, 0.188f},     {0.795f, 0.577f, -0.188f},  {0.304f, 0.934f, 0.188f},
    {-0.304f, 0.934f, -0.188f}, {-0.795f, 0.577f, 0.188f}, {-0.982f, 0.0f, -0.188f},   {-0.795f, -0.577f, 0.188f},
    {-0.304f, -0.934f, -0.188f}, {0.304f, -0.934f, 0.188f}, {0.795f, -0.577f, -0.188f}, {0.491f, 0.357f, -0.795f},
    {-0.188f, 0.577f, -0.795f}, {-0.607f, 0.0f, -0.795f},   {-0.188f, -0.577f, -0.795f}, {0.491f, -0.357f, -0.795f},
};
// Each row goes round one pentagon in order, which the triangle fan in ImmediateShape depends on.
const uint8_t kDodecahedronFaces[12][5] = {
    {0, 1, 2, 3, 4},     {0, 5, 6, 7, 1},     {1, 7, 8, 9, 2},      {2, 9, 10, 11, 3},
    {3, 11, 12, 13, 4},  {4, 13, 14, 5, 0},   {15, 16, 8, 7, 6},    {16, 17, 10, 9, 8},
    {17, 18, 12, 11, 10}, {18, 19, 14, 13, 12}, {19, 15, 6, 5, 14}, {15, 19, 18, 17, 16},
};
// Four corners per face, counter-clockwise seen from outside in right-handed axes. Keep that order
// when editing, or a face turns its back.
const int8_t kCubeCorners[24][3] = {
    {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1},   // z-
    {-1, -1, 1}, {1, -1, 1},   {1, 1, 1},   {-1, 1, 1},   // z+
    {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1},   // x-
    {1, -1, -1}, {1, 1, -1},   {1, 1, 1},   {1, -1, 1},   // x+
    {-1, -1, -1}, {1, -1, -1}, {1, -1, 1},  {-1, -1, 1},  // y-
    {1, 1, -1},  {-1, 1, -1},  {-1, 1, 1},  {1, 1, 1},    // y+
};
}

// Shape 0 is a cube and 1 a dodecahedron, both centred on x, y, z; other values only log an error.
// size is half the cube's edge, so 0.5 gives a unit cube.
void GfxDevice::ImmediateShape(int shape, float x, float y, float z, float size)
{
    if (shape == 0)
    {
        ImmediateBegin(kPrimitiveQuads);
        ImmediateNormal(0.0f, 0.0f, 0.0f);
        for (const int8_t* corner : kCubeCorners)
            ImmediateVertex(x + corner[0] * size, y + corner[1] * size, z + corner[2] * size);
        ImmediateEnd();
    }
    else if (shape == 1)
    {
        ImmediateBegin(kPrimitiveTriangles);
        ImmediateNormal(0.0f, 0.0f, 0.0f);
        const float scale = kDodecahedronRadius * size;
        for (const uint8_t* face : kDodecahedronFaces)
        {
            // Fans the pentagon from its first corner: 0,5,6,7,1 gives 0,5,6 then 0,6,7 then
            // 0,7,1. Twelve faces make 36 triangles.
            for (int t = 1; t <= 3; ++t)
            {
                const int corners[3] = {face[0], face[t], face[t + 1]};
                for (int corner : corners)
                {
                    const float* d = kDodecahedronCorners[corner];
                    ImmediateVertex(x + d[0] * scale, y + d[1] * scale, z + d[2] * scale);
                }
            }
        }
        ImmediateEnd();
    }
    else
    {
        ErrorString("Unknown ImmediateShape");
    }
}
