/*
 * Owns a mesh's vertices, 16-bit indices, sub-meshes, skin and blend shapes, and keeps the data
 * derived from them in step. Edits first wait for the render thread's fence, then change the
 * arrays, then mark channels dirty, which drops stale caches and messages the registered users.
 * Sub-meshes are consecutive byte ranges in one shared index buffer, so resizing one moves those
 * behind it. Bone boxes and reduced skins are built on first request and cleared when their
 * sources change. Loaded data passes through ValidateAfterRead, which empties or drops the parts
 * that do not fit together.
 */
#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Maths/Matrix3x3.h"
#include "Runtime/Memory/FixedSizeAllocator.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialize/CopySerializedData.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
// The function-local static is constructed on first use, so the list exists whenever the first
// mesh asks for an ID.
IndexFreeList& MeshIDList()
{
    static IndexFreeList list;
    return list;
}

void RegisterMeshClassRecord()
{
    // NamedObject has to be registered first because the mesh record refers to it as its base.
    if (FindClassRecord(NamedObject::kClassId) == nullptr)
        EnsureClassRegistered(NamedObject::kClassId);
    RegisterClass(Mesh::kClassId, NamedObject::kClassId, Mesh::GetClassStringStatic(), sizeof(Mesh),
                  &ProduceObjectOf<Mesh>, false);
}

// Grows a box point by point from an inside-out start, so the first point sets both corners. For
// points (1,0,0) and (3,0,0) the result has centre (2,0,0) and extent (1,0,0).
struct BoundsAccumulator
{
    Vector3f low{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                 std::numeric_limits<float>::infinity()};
    Vector3f high{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity()};
    bool any = false;
    void Add(const Vector3f& p)
    {
        for (int a = 0; a < 3; ++a)
        {
            low[a] = std::min(low[a], p[a]);
            high[a] = std::max(high[a], p[a]);
        }
        any = true;
    }
    AABB Get() const
    {
        // With no point added, adding the opposite infinities would give NaN, so a default box is
        // returned instead.
        if (!any)
            return AABB();
        Vector3f center, extent;
        for (int a = 0; a < 3; ++a)
        {
            center[a] = (high[a] + low[a]) * 0.5f;
            extent[a] = (high[a] - low[a]) * 0.5f;
        }
        return AABB(center, extent);
    }
};

// The index counts 16-bit entries from the start of the whole buffer, not from a sub-mesh. Copying
// through memcpy avoids any demand on the byte buffer's alignment, and the caller has to keep the
// index in range.
uint16_t ReadIndex(const MeshIndexBuffer& buffer, size_t index)
{
    uint16_t value;
    memcpy(&value, buffer.data() + index * 2, 2);
    return value;
}

Vector3f TransformPoint(const Matrix4x4f& m, const Vector3f& p)
{
    Vector3f out;
    TransformPoints3x4(m, &p, &out, 1);
    return out;
}

Vector3f TransformNormal(const Matrix3x3f& normalMatrix, const Vector3f& n)
{
    Vector3f r = normalMatrix.MultiplyVector3(n);
    const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    // A degenerate matrix or normal can shrink the result to almost nothing; dividing by that
    // length would give huge or NaN components.
    if (length > 1e-5f)
        return Vector3f(r.x / length, r.y / length, r.z / length);
    return Vector3f();
}
} // namespace

// A new mesh already has one empty sub-mesh, so sub-mesh 0 can be filled without a call to
// SetSubMeshCount.
Mesh::Mesh(MemoryLabel label, int mode)
    : NamedObject(label, mode), m_SubMeshes(1, SubMesh(), STLAllocator<SubMesh>(kMemoryLabelSubMeshes))
{
}

// CleanupBeforeDestroy clears m_VBO and m_MeshID after freeing them, so when it has run first,
// neither is freed a second time here.
Mesh::~Mesh()
{
    m_CollisionCache.Release();
    if (m_VBO != nullptr && CurrentGfxDevice() != nullptr)
        CurrentGfxDevice()->DeleteVBO(m_VBO);
    m_VBO = nullptr;
    if (m_MeshID != 0)
        MeshIDList().Release(m_MeshID);
}

// Waits for the render thread before freeing anything, and tells the users while the mesh still
// has its buffer and ID. The members are then reset, which leaves nothing for the destructor to
// free again.
bool Mesh::CleanupBeforeDestroy()
{
    WaitOnRenderThreadUse();
    NotifyObjectUsers(kDidDeleteMesh);
    m_CollisionCache.Release();
    if (m_VBO != nullptr && CurrentGfxDevice() != nullptr)
        CurrentGfxDevice()->DeleteVBO(m_VBO);
    m_VBO = nullptr;
    // A later buffer (another device) starts from nothing uploaded.
    m_UploadedChannels = 0;
    m_VerticesDirty = true;
    m_IndicesDirty = true;
    if (m_MeshID != 0)
        MeshIDList().Release(m_MeshID);
    m_MeshID = 0;
    return NamedObject::CleanupBeforeDestroy();
}

void Mesh::OnAfterLoad(int mode)
{
    // The collision cache sees the loaded mesh before UploadMeshData is told whether the data has
    // to stay readable.
    m_CollisionCache.OnMeshLoaded(*this, mode);
    UploadMeshData(!m_IsReadable);
    // ID 0 means none, so a mesh that is loaded again keeps the ID it already holds.
    if (m_MeshID == 0)
        m_MeshID = MeshIDList().Acquire();
}

void Mesh::OnAfterLoadThreaded()
{
    // Collision meshes the data asks to have ready are cooked here, off the main thread.
    m_CollisionCache.PrepareCookedData(*this);
}

// ---------------------------------------------------------------------------------------
// Layout and vertices

VertexStreamLayout Mesh::GetStreamLayout() const
{
    // Skin and blend shapes both select the skinned layout. Code that adds or removes either has
    // to refresh the vertex layout afterwards, as SetSkin does.
    if (!m_Skin.empty() || !m_Shapes.channels.empty())
        return SkinnedStreamLayout;
    return SingleStreamLayout;
}

const VertexChannelLayout& Mesh::GetChannelLayout() const
{
    // Compressed layouts need both device support and compression level 1 or 2; other cases fall
    // back to plain floats. The same mesh can therefore have different vertex formats on different
    // devices.
    if (GetDeviceCapabilities().halfFloatVertices && (m_StreamCompression == 1 || m_StreamCompression == 2))
        return GetVertexChannelLayout(m_StreamCompression);
    return GetVertexChannelLayout(kFloatChannelLayout);
}

// Changes the vertex count, channels or layout and returns the channels that are new. With mask
// 0001 before and 1001 after, it returns 1000. When everything already matches it returns 0
// without waiting for the render thread.
uint32_t Mesh::ResizeVertices(uint32_t count, uint32_t channelMask, const VertexStreamLayout& streams,
                              const VertexChannelLayout& channels)
{
    const uint32_t before = m_VertexData.GetChannelMask();
    // A count without a block (data that lost its vertices) still gets one allocated.
    if (count == m_VertexData.GetVertexCount() && channelMask == before && m_VertexData.ConformsToStreamLayout(streams) &&
        m_VertexData.ConformsToChannelLayout(channels) && (m_VertexData.GetDataPtr() != nullptr || count == 0))
        return 0;
    WaitOnRenderThreadUse();
    m_VertexData.Resize(count, channelMask, streams, channels);
    // A skin holds one entry per vertex, so it follows the new count. An empty skin means
    // unskinned and has to stay empty.
    if (!m_Skin.empty())
        m_Skin.resize(count);
    return m_VertexData.GetChannelMask() & ~before;
}

uint32_t Mesh::ResizeVerticesDefault(uint32_t count, uint32_t channelMask)
{
    // The stream layout depends on the skin and blend shapes, not on the vertices.
    return ResizeVertices(count, channelMask, GetStreamLayout(), GetChannelLayout());
}

void Mesh::RefreshVertexLayout()
{
    // Passes the current count and channels back in, so just a changed stream or channel layout
    // causes work.
    ResizeVerticesDefault(m_VertexData.GetVertexCount(), m_VertexData.GetChannelMask());
}

void Mesh::InitChannelsToDefault(uint32_t first, uint32_t count, uint32_t channelMask)
{
    const uint32_t total = m_VertexData.GetVertexCount();
    // This test has to precede the subtraction below, because total - first is unsigned and would
    // wrap.
    if (first >= total)
        return;
    count = std::min(count, total - first);
    const VertexData& vd = m_VertexData;
    auto fill = [&](int channel, auto value) {
        using T = decltype(value);
        if ((channelMask & (1u << channel)) == 0 || !vd.HasChannel(channel))
            return;
        const ChannelInfo& info = vd.GetChannel(channel);
        // A channel narrower than T is skipped, since writing a whole T would run over the data
        // that follows. Two 2-byte components take 4 bytes, less than the 8 of a Vector2f. Colour
        // channels are exempt from the size test.
        if (size_t(GetVertexFormatSize(info.format)) * info.dimension < sizeof(T) && info.format != kVertexFormatColor)
            return;
        StrideIterator<T> it = vd.GetChannelIterator<T>(channel);
        for (uint32_t i = 0; i < count; ++i)
            it[first + i] = value;
    };
    fill(kVertexChannelVertex, Vector3f());
    fill(kVertexChannelNormal, Vector3f());
    ColorRGBA32 white;
    white.r = white.g = white.b = white.a = 255;
    fill(kVertexChannelColor, white);
    fill(kVertexChannelTexCoord0, Vector2f());
    fill(kVertexChannelTangent, Vector4f());
    // The second UV set copies the first when both have the same format and dimension, and is
    // zeroed otherwise. It comes after the first set's fill, so if both are requested it picks up
    // the new defaults.
    if ((channelMask & kVertexMaskTexCoord1) != 0 && vd.HasChannel(kVertexChannelTexCoord1))
    {
        StrideIterator<Vector2f> uv2 = vd.GetChannelIterator<Vector2f>(kVertexChannelTexCoord1);
        StrideIterator<Vector2f> uv = vd.GetChannelIterator<Vector2f>(kVertexChannelTexCoord0);
        const ChannelInfo& a = vd.GetChannel(kVertexChannelTexCoord0);
        const ChannelInfo& b = vd.GetChannel(kVertexChannelTexCoord1);
        const bool copy = uv && a.format == b.format && a.dimension == b.dimension;
        for (uint32_t i = 0; i < count; ++i)
            uv2[first + i] = copy ? uv[first + i] : Vector2f();
    }
}

// The destination needs room for GetVertexCount() entries. Without a position channel it is left
// untouched, so the caller cannot tell that case from the contents.
void Mesh::GetVertices(Vector3f* destination) const
{
    StrideIterator<Vector3f> it = m_VertexData.GetChannelIterator<Vector3f>(kVertexChannelVertex);
    if (!it)
        return;
    for (uint32_t i = 0; i < m_VertexData.GetVertexCount(); ++i)
        destination[i] = it[i];
}

std::vector<Vector3f> Mesh::GetVertices() const
{
    std::vector<Vector3f> out;
    // The channel is tested before resizing so that a mesh without positions yields an empty
    // vector, not a full one of default points.
    if (m_VertexData.GetChannelIterator<Vector3f>(kVertexChannelVertex))
    {
        out.resize(m_VertexData.GetVertexCount());
        GetVertices(out.data());
    }
    return out;
}

void Mesh::GetUV(int set, Vector2f* destination) const
{
    // A set number other than 0 selects the second UV channel. The destination stays untouched
    // when the channel is absent or not stored as plain floats.
    const int channel = set == 0 ? kVertexChannelTexCoord0 : kVertexChannelTexCoord1;
    const ChannelInfo& info = m_VertexData.GetChannel(channel);
    StrideIterator<Vector2f> it = m_VertexData.GetChannelIterator<Vector2f>(channel);
    if (!it || info.format != kVertexFormatFloat)
        return;
    for (uint32_t i = 0; i < m_VertexData.GetVertexCount(); ++i)
        destination[i] = it[i];
}

// ---------------------------------------------------------------------------------------
// Sub-meshes and indices

void Mesh::SetSubMeshCount(int count, bool recalculateBounds)
{
    // The index data is about to move or shrink, so the render thread must have finished with it.
    WaitOnRenderThreadUse();
    if (count <= 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
        return;
    }
    const size_t wanted = static_cast<size_t>(count);
    if (wanted < m_SubMeshes.size())
    {
        // Cutting the buffer at the first removed sub-mesh relies on sub-meshes lying in order.
        // With first bytes 0, 12 and 24, shrinking to one keeps 12 bytes.
        m_IndexBuffer.resize(std::min<size_t>(m_SubMeshes[wanted].firstByte, m_IndexBuffer.size()));
        m_SubMeshes.resize(wanted);
        return;
    }
    if (wanted == m_SubMeshes.size())
        return;
    SubMesh added;
    // Added sub-meshes are empty and start at the end of the buffer, where SetIndexData will
    // insert their indices.
    added.firstByte = static_cast<uint32_t>(m_IndexBuffer.size());
    m_SubMeshes.resize(wanted, added);
    if (recalculateBounds)
    {
        UpdateLocalBounds();
        NotifyBoundsChanged();
    }
}

// Resizes one sub-mesh's byte range in place and shifts those behind it. The caller has checked
// that subMesh is in range. The source must not point into m_IndexBuffer, because the insert or
// erase can move those bytes.
void Mesh::SetIndexData(int subMesh, uint32_t count, const void* indices, int flags)
{
    SubMesh& target = m_SubMeshes[static_cast<size_t>(subMesh)];
    // Start and old length are clamped to the real buffer, so a stored range that reaches past the
    // end cannot produce iterators beyond it.
    const size_t start = std::min<size_t>(target.firstByte, m_IndexBuffer.size());
    const size_t oldBytes = std::min<size_t>(size_t(target.indexCount) * 2, m_IndexBuffer.size() - start);
    const size_t newBytes = size_t(count) * 2;
    // Growing sub-mesh 0 from 3 to 6 indices inserts 6 zero bytes at offset 6, right behind its
    // old data, and sub-mesh 1 then starts at 12 instead of 6.
    if (newBytes > oldBytes)
        m_IndexBuffer.insert(m_IndexBuffer.begin() + static_cast<ptrdiff_t>(start + oldBytes), newBytes - oldBytes, 0);
    else if (newBytes < oldBytes)
        m_IndexBuffer.erase(m_IndexBuffer.begin() + static_cast<ptrdiff_t>(start + newBytes),
                            m_IndexBuffer.begin() + static_cast<ptrdiff_t>(start + oldBytes));
    target.firstByte = static_cast<uint32_t>(start);
    target.indexCount = count;
    // Each later start is computed from its predecessor, which must therefore be updated first;
    // the result is a buffer without gaps.
    for (size_t k = static_cast<size_t>(subMesh) + 1; k < m_SubMeshes.size(); ++k)
        m_SubMeshes[k].firstByte = m_SubMeshes[k - 1].firstByte + 2 * m_SubMeshes[k - 1].indexCount;
    // A reserve request stops here: the range has its new size and the added part reads as index 0
    // until someone fills it.
    if ((flags & kIndicesOnlyReserve) != 0 || indices == nullptr)
        return;
    uint8_t* out = m_IndexBuffer.data() + start;
    if ((flags & kIndices16Bit) != 0)
        memcpy(out, indices, newBytes);
    else
        for (uint32_t i = 0; i < count; ++i)
        {
            // Indices are stored 16 bits wide whatever the width of the input.
            const uint16_t value = static_cast<uint16_t>(static_cast<const uint32_t*>(indices)[i]);
            memcpy(out + 2 * i, &value, 2);
        }
}

// Checks the input completely before changing anything, so a false return leaves the indices and
// sub-meshes as they were. On success it stores the indices, refreshes the sub-mesh's vertex range
// and, depending on the flags, its box, and then marks the index data dirty.
bool Mesh::SetSubMeshIndices(const void* indices, uint32_t count, int subMesh, int topology, int flags)
{
    WaitOnRenderThreadUse();
    if (indices == nullptr && count != 0 && (flags & kIndicesOnlyReserve) == 0)
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", GetInstanceID());
        return false;
    }
    if (subMesh < 0 || static_cast<size_t>(subMesh) >= m_SubMeshes.size())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    if (topology == kTopologyTriangles && count % 3 != 0)
    {
        ErrorStringObject("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
                          GetInstanceID());
        return false;
    }
    // A reserve request carries no values yet, so there is nothing to compare against the vertex
    // count.
    if ((flags & kIndicesOnlyReserve) == 0)
    {
        const uint32_t vertexCount = m_VertexData.GetVertexCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t value = (flags & kIndices16Bit) != 0 ? static_cast<const uint16_t*>(indices)[i]
                                                                 : static_cast<const uint32_t*>(indices)[i];
            if (value >= vertexCount)
            {
                ErrorStringObject("Failed setting triangles. Some indices are referencing out of bounds vertices.",
                                  GetInstanceID());
                return false;
            }
        }
    }
    SetIndexData(subMesh, count, indices, flags);
    SubMesh& target = m_SubMeshes[static_cast<size_t>(subMesh)];
    target.topology = topology;
    // The whole-range flag skips the scan of the indices: the sub-mesh claims all the vertices and
    // borrows the mesh's current box, which should be up to date by then.
    if ((flags & kIndicesWholeRange) != 0)
    {
        target.firstVertex = 0;
        target.vertexCount = m_VertexData.GetVertexCount();
        target.localAABB = m_LocalAABB;
    }
    else
    {
        // The vertex range is refreshed even when the caller suppresses the box update and its
        // message.
        UpdateSubMeshVertexRange(subMesh);
        if ((flags & kIndicesNoBoundsOrNotify) == 0)
        {
            UpdateSubMeshBounds(subMesh);
            NotifyBoundsChanged();
        }
    }
    if ((flags & kIndicesMarkPhysicsStale) != 0)
        MarkPhysicsStale();
    SetChannelsDirty(0, true);
    return true;
}

// Replaces the mesh's indices with a single sub-mesh. Out-of-range indices are rejected before the
// sub-mesh count is touched. Bounds are not recomputed here, so a caller that needs them follows
// with RecalculateBounds.
bool Mesh::SetIndices(const uint16_t* indices, size_t count, int topology)
{
    const uint32_t vertexCount = m_VertexData.GetVertexCount();
    for (size_t i = 0; i < count; ++i)
        if (indices[i] >= vertexCount)
            return false;
    SetSubMeshCount(1, false);
    if (m_SubMeshes.empty())
        m_SubMeshes.resize(1);
    return SetSubMeshIndices(indices, static_cast<uint32_t>(count), 0, topology, kIndices16Bit | kIndicesNoBoundsOrNotify);
}

// Finds the span of vertices a sub-mesh refers to by scanning its indices. Indices 4, 7 and 5 give
// firstVertex 4 and vertexCount 7 - 4 + 1 = 4, so unused vertices inside the span are counted too.
void Mesh::UpdateSubMeshVertexRange(int subMesh)
{
    SubMesh& target = m_SubMeshes[static_cast<size_t>(subMesh)];
    const uint16_t* indices = GetSubMeshIndexPointer(subMesh);
    if (indices == nullptr || target.indexCount == 0)
    {
        target.firstVertex = 0;
        target.vertexCount = 0;
        return;
    }
    uint32_t low = 0xFFFFFFFFu, high = 0;
    const uint32_t count =
        static_cast<uint32_t>(std::min<size_t>(target.indexCount, (m_IndexBuffer.size() - target.firstByte) / 2));
    // Without this exit, low and high would keep their start values and the unsigned formula below
    // would report 2 vertices for none.
    if (count == 0)
    {
        target.firstVertex = 0;
        target.vertexCount = 0;
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t value;
        memcpy(&value, indices + i, 2);
        low = std::min<uint32_t>(low, value);
        high = std::max<uint32_t>(high, value);
    }
    target.firstVertex = low;
    target.vertexCount = high - low + 1;
}

// A non-null result promises only that the start lies inside the buffer. Callers still have to
// limit the length to indexCount and to the bytes left, as the range and bounds updates do. The
// pointer is good until the index buffer next changes.
const uint16_t* Mesh::GetSubMeshIndexPointer(int subMesh) const
{
    if (subMesh < 0 || static_cast<size_t>(subMesh) >= m_SubMeshes.size() || m_IndexBuffer.empty())
        return nullptr;
    const SubMesh& target = m_SubMeshes[static_cast<size_t>(subMesh)];
    if (target.firstByte >= m_IndexBuffer.size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data() + target.firstByte);
}

// Returns the shared buffer as it lies, with the sub-meshes back to back and their topologies not
// converted. An odd trailing byte is dropped by the division.
std::vector<uint16_t> Mesh::GetIndices() const
{
    std::vector<uint16_t> out(m_IndexBuffer.size() / 2);
    if (!out.empty())
        memcpy(out.data(), m_IndexBuffer.data(), out.size() * 2);
    return out;
}

bool Mesh::GetTriangle(uint32_t triangle, uint32_t* outIndices) const
{
    // The full triangle list is rebuilt on each call, so looping over triangles through this
    // method costs a whole conversion per step.
    std::vector<uint32_t> all;
    GetTriangles(all);
    if (size_t(triangle) >= all.size() / 3)
        return false;
    for (int k = 0; k < 3; ++k)
        outIndices[k] = all[size_t(triangle) * 3 + k];
    return true;
}

// Quads count as two triangles and incomplete groups are dropped: 10 quad indices make 2 quads, so
// 4 primitives. A triangle strip of 5 indices makes 3.
int Mesh::GetPrimitiveCount() const
{
    int total = 0;
    for (const SubMesh& sm : m_SubMeshes)
    {
        const int n = static_cast<int>(sm.indexCount);
        switch (sm.topology)
        {
        case kTopologyTriangles: total += n / 3; break;
        // Strips too short for one primitive count none instead of a negative number.
        case kTopologyTriangleStrip: total += std::max(n - 2, 0); break;
        case kTopologyQuads: total += (n / 4) * 2; break;
        case kTopologyLines: total += n / 2; break;
        case kTopologyLineStrip: total += std::max(n - 1, 0); break;
        case kTopologyPoints: total += n; break;
        default: break;
        }
    }
    return total;
}

// ---------------------------------------------------------------------------------------
// Bounds and change

void Mesh::UpdateLocalBounds()
{
    // The mesh box also covers blend shape targets: each shape entry is an offset, added to its
    // base vertex at full strength. A vertex at x = 1 with an offset of 2 stretches the box to x =
    // 3. Without positions the box is the default one.
    BoundsAccumulator box;
    StrideIterator<Vector3f> it = m_VertexData.GetChannelIterator<Vector3f>(kVertexChannelVertex);
    const uint32_t count = m_VertexData.GetVertexCount();
    if (it)
    {
        for (uint32_t i = 0; i < count; ++i)
            box.Add(it[i]);
        for (const BlendShapeVertex& v : std::as_const(m_Shapes.vertices))
        {
            // An entry for a vertex that does not exist has no base position to add its offset to.
            if (v.index >= count)
                continue;
            Vector3f p = it[v.index];
            p += v.vertex;
            box.Add(p);
        }
    }
    m_LocalAABB = box.Get();
    // The sub-mesh boxes are refreshed as well, but from base positions alone, without the blend
    // shape offsets.
    for (int i = 0; i < GetSubMeshCount(); ++i)
        UpdateSubMeshBounds(i);
}

void Mesh::UpdateSubMeshBounds(int subMesh)
{
    if (subMesh < 0 || static_cast<size_t>(subMesh) >= m_SubMeshes.size())
        return;
    SubMesh& target = m_SubMeshes[static_cast<size_t>(subMesh)];
    BoundsAccumulator box;
    StrideIterator<Vector3f> it = m_VertexData.GetChannelIterator<Vector3f>(kVertexChannelVertex);
    const uint16_t* indices = GetSubMeshIndexPointer(subMesh);
    if (it && indices != nullptr)
    {
        // The subtraction cannot wrap, because a non-null index pointer already means that
        // firstByte is below the buffer size.
        const size_t available = (m_IndexBuffer.size() - target.firstByte) / 2;
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(target.indexCount, available));
        for (uint32_t i = 0; i < n; ++i)
        {
            const uint16_t index = ReadIndex(m_IndexBuffer, target.firstByte / 2 + i);
            if (index < m_VertexData.GetVertexCount())
                box.Add(it[index]);
        }
    }
    target.localAABB = box.Get();
}

void Mesh::NotifyBoundsChanged()
{
    NotifyObjectUsers(kDidModifyBounds);
}

void Mesh::RecalculateBounds()
{
    UpdateLocalBounds();
    NotifyBoundsChanged();
}

// Just the mesh's own box is replaced; the sub-mesh boxes keep their values until the next update.
void Mesh::SetBounds(const Vector3f& center, const Vector3f& extent)
{
    m_LocalAABB = AABB(center, extent);
    NotifyBoundsChanged();
}

// Marks data for upload and drops what was derived from it. Collision data and bone boxes depend
// on positions and indices, so a change of colours or UVs alone leaves them valid. The users are
// told even when both arguments are empty.
void Mesh::SetChannelsDirty(uint32_t channels, bool indices)
{
    if (channels != 0)
        m_VerticesDirty = true;
    if (indices)
        m_IndicesDirty = true;
    if ((channels & kVertexMaskVertex) != 0 || indices)
    {
        MarkPhysicsStale();
        m_CachedBonesAABB.clear();
    }
    NotifyObjectUsers(kDidModifyMesh);
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    // A receiver may unlink itself while being told.
    const std::vector<Object*> users = m_ObjectUsers;
    for (Object* user : users)
    {
        MessageData data;
        data.data.pointer = this;
        SendMessageToObject(user, message, data);
    }
    // The draw-now renderers hear only of bounds changes and of the delete.
    if (&message == &kDidDeleteMesh)
        MeshUsers::Notify(m_MeshUsers, MeshUsers::kEventDestroyed);
    else if (&message == &kDidModifyBounds)
        MeshUsers::Notify(m_MeshUsers, MeshUsers::kEventChanged);
}

// Null and repeated objects are ignored, so a user gets one message per event and a single
// RemoveObjectUser call is enough to unlink it.
void Mesh::AddObjectUser(Object* object)
{
    if (object != nullptr && std::find(m_ObjectUsers.begin(), m_ObjectUsers.end(), object) == m_ObjectUsers.end())
        m_ObjectUsers.push_back(object);
}

void Mesh::RemoveObjectUser(Object* object)
{
    m_ObjectUsers.erase(std::remove(m_ObjectUsers.begin(), m_ObjectUsers.end(), object), m_ObjectUsers.end());
}

// Records the latest point at which the render thread uses this mesh; WaitOnRenderThreadUse does
// the waiting later, when the data is about to change.
void Mesh::SetRenderFence(uint32_t fence)
{
    m_RenderFence = fence;
    m_RenderFencePending = true;
}

// Call this before touching vertex, index or skin memory that a draw may still be reading. The
// pending flag makes repeated calls cheap. Without a device there is nothing to wait on and the
// flag is simply cleared.
void Mesh::WaitOnRenderThreadUse()
{
    if (!m_RenderFencePending)
        return;
    if (GfxDevice* device = CurrentGfxDevice())
        device->WaitOnCPUFence(m_RenderFence);
    m_RenderFencePending = false;
}

void Mesh::Clear(bool keepVertexLayout)
{
    WaitOnRenderThreadUse();
    // The mask is taken before the vertex data goes away, since the final SetChannelsDirty call
    // has to name the channels that were lost.
    const uint32_t before = m_VertexData.GetChannelMask();
    m_SubMeshes.assign(1, SubMesh());
    m_Shapes.Clear();
    m_IndexBuffer.clear();
    if (m_VertexData.GetVertexCount() != 0 || m_VertexData.GetDataPtr() != nullptr)
    {
        // Keeping the layout leaves zero vertices with the same channels. Otherwise the data is
        // swapped into a local, which takes the old block with it at the end of the scope.
        if (keepVertexLayout)
            ResizeVerticesDefault(0, before);
        else
        {
            VertexData empty;
            m_VertexData.Swap(empty);
        }
    }
    m_Skin.clear();
    FreeDerivedSkinData();
    SetChannelsDirty(before, true);
}

// ---------------------------------------------------------------------------------------
// Copies and skin

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    const VertexData& src = source.m_VertexData;
    const uint32_t count = src.GetVertexCount();
    ResizeVerticesDefault(count, src.GetChannelMask());
    // Normals need the inverse transpose to stay perpendicular under uneven scale. Scaling x by 2
    // turns the slope direction (1,-1,0) into (2,-1,0), and the normal (1,1,0) has to become a
    // multiple of (0.5,1,0), not (2,1,0).
    Matrix3x3f normalMatrix;
    normalMatrix.FromMatrix4x4(matrix);
    normalMatrix.InvertTranspose();
    StrideIterator<Vector3f> sp = src.GetChannelIterator<Vector3f>(kVertexChannelVertex);
    StrideIterator<Vector3f> dp = m_VertexData.GetChannelIterator<Vector3f>(kVertexChannelVertex);
    // The loops below read and write whole float vectors, so source and target must both hold the
    // channel as plain floats before it is transformed.
    auto floatChannel = [](const VertexData& vd, int c) {
        return vd.HasChannel(c) && vd.GetChannel(c).format == kVertexFormatFloat;
    };
    if (sp && dp)
        for (uint32_t i = 0; i < count; ++i)
            dp[i] = TransformPoint(matrix, sp[i]);
    if (floatChannel(src, kVertexChannelNormal) && floatChannel(m_VertexData, kVertexChannelNormal))
    {
        StrideIterator<Vector3f> s = src.GetChannelIterator<Vector3f>(kVertexChannelNormal);
        StrideIterator<Vector3f> d = m_VertexData.GetChannelIterator<Vector3f>(kVertexChannelNormal);
        for (uint32_t i = 0; i < count; ++i)
            d[i] = TransformNormal(normalMatrix, s[i]);
    }
    if (floatChannel(src, kVertexChannelTangent) && floatChannel(m_VertexData, kVertexChannelTangent))
    {
        StrideIterator<Vector4f> s = src.GetChannelIterator<Vector4f>(kVertexChannelTangent);
        StrideIterator<Vector4f> d = m_VertexData.GetChannelIterator<Vector4f>(kVertexChannelTangent);
        for (uint32_t i = 0; i < count; ++i)
        {
            const Vector3f t = TransformNormal(normalMatrix, Vector3f(s[i].x, s[i].y, s[i].z));
            d[i] = Vector4f{t.x, t.y, t.z, s[i].w};
        }
    }
    // Colours and UVs do not depend on the matrix and are copied over as they are.
    CopyVertexDataChannels(count, kVertexMaskColor | kVertexMaskTexCoord0 | kVertexMaskTexCoord1, src, m_VertexData);
    m_IndexBuffer = source.m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    m_Skin = source.m_Skin;
    m_LocalAABB = source.m_LocalAABB;
    SetChannelsDirty(src.GetChannelMask(), true);
    FreeDerivedSkinData();
}

void Mesh::SetSkin(const std::vector<BoneInfluence>& skin)
{
    WaitOnRenderThreadUse();
    // This compares the old skin with the new one, so it has to run before the assignment. Going
    // from unskinned to skinned, or back, needs a different stream layout.
    const bool layoutChanges = m_Skin.empty() != skin.empty();
    m_Skin = skin;
    // One entry per vertex is enforced here; a shorter or longer input is extended or cut. An
    // empty skin is left empty, which is how an unskinned mesh is recognised.
    if (!m_Skin.empty())
        m_Skin.resize(m_VertexData.GetVertexCount());
    FreeDerivedSkinData();
    if (layoutChanges)
        RefreshVertexLayout();
    SetChannelsDirty(0, false);
    NotifyObjectUsers(kDidModifyMesh);
}

// Has to run whenever the skin changes, because the getters rebuild a cache only when they find it
// empty, or the highest index at -1.
void Mesh::FreeDerivedSkinData()
{
    m_CachedBonesAABB.clear();
    m_CachedSkin2.clear();
    m_CachedSkin1.clear();
    m_MaxBoneIndex = -1;
}

int Mesh::GetMaxBoneIndex()
{
    if (m_MaxBoneIndex == -1)
    {
        // Starting at 0 gives an empty skin the answer 0, which also differs from the -1 that
        // means not computed. Influences with zero weight count too.
        int highest = 0;
        // Going through std::as_const selects read access to the array, as in GetBoneInfluences.
        for (const BoneInfluence& b : std::as_const(m_Skin))
            for (int k = 0; k < 4; ++k)
                highest = std::max(highest, b.boneIndex[k]);
        m_MaxBoneIndex = highest;
    }
    return m_MaxBoneIndex;
}

// The element type depends on the argument: BoneInfluence for 4, BoneInfluence2 for 2 and bare
// bone indices for 1. Other values, or an empty skin, give null. The reduced forms are cached, so
// their pointers hold until FreeDerivedSkinData runs.
const void* Mesh::GetBoneInfluences(int bonesPerVertex)
{
    // Read through const access: a skin in a resource image is used where it lies.
    const InPlaceArray<BoneInfluence>& skin = m_Skin;
    if (skin.empty())
        return nullptr;
    if (bonesPerVertex == 4)
        return skin.data();
    if (bonesPerVertex == 2)
    {
        if (m_CachedSkin2.empty())
        {
            m_CachedSkin2.resize(skin.size());
            for (size_t i = 0; i < skin.size(); ++i)
            {
                const BoneInfluence& b = skin[i];
                BoneInfluence2& out = m_CachedSkin2[i];
                // The first two weights are rescaled to sum to 1: 0.5 and 0.3 become 0.625 and
                // 0.375. Without this the vertex would lose the share of the dropped bones.
                const float sum = b.weight[0] + b.weight[1];
                // Two zero weights carry no share: the first bone takes the whole vertex.
                out.weight[0] = sum != 0.0f ? b.weight[0] / sum : 1.0f;
                out.weight[1] = sum != 0.0f ? b.weight[1] / sum : 0.0f;
                out.boneIndex[0] = b.boneIndex[0];
                out.boneIndex[1] = b.boneIndex[1];
            }
        }
        return m_CachedSkin2.data();
    }
    if (bonesPerVertex == 1)
    {
        if (m_CachedSkin1.empty())
        {
            m_CachedSkin1.resize(skin.size());
            for (size_t i = 0; i < skin.size(); ++i)
                m_CachedSkin1[i] = skin[i].boneIndex[0];
        }
        return m_CachedSkin1.data();
    }
    return nullptr;
}

// The cache counts as current when it has one box per bind pose; clearing it is how other methods
// mark it stale. A bone that moves no vertex keeps its inside-out box, with min at +infinity, so
// callers have to expect that.
const std::vector<MinMaxAABB>& Mesh::GetCachedBoneBounds()
{
    if (m_CachedBonesAABB.size() != m_BindPose.size())
    {
        const float inf = std::numeric_limits<float>::infinity();
        m_CachedBonesAABB.assign(m_BindPose.size(), MinMaxAABB{Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf)});
        ComputeBoneBounds();
    }
    return m_CachedBonesAABB;
}

// Expects m_CachedBonesAABB to be sized and set inside out already, as GetCachedBoneBounds does,
// and only grows those boxes.
void Mesh::ComputeBoneBounds()
{
    StrideIterator<Vector3f> it = m_VertexData.GetChannelIterator<Vector3f>(kVertexChannelVertex);
    if (!it)
        return;
    // Taking the smaller count keeps both arrays in range if the skin and the vertices differ in
    // length.
    const uint32_t count = std::min<uint32_t>(m_VertexData.GetVertexCount(), static_cast<uint32_t>(m_Skin.size()));
    // Per-vertex boxes stay on the stack up to 1999 bytes, else a block under the mesh's label.
    constexpr size_t kStackBoxes = 1999 / sizeof(MinMaxAABB);
    MinMaxAABB stackBoxes[kStackBoxes];
    std::vector<MinMaxAABB, STLAllocator<MinMaxAABB>> heapBoxes{STLAllocator<MinMaxAABB>(GetMemoryLabel())};
    MinMaxAABB* perVertex = nullptr;
    if (!m_Shapes.vertices.empty())
    {
        perVertex = stackBoxes;
        if (count > kStackBoxes)
        {
            heapBoxes.resize(count);
            perVertex = heapBoxes.data();
        }
        // Each vertex starts as a box of zero size at its base position, and the shape offsets
        // then stretch it. A null perVertex means there are no shapes, and the plain vertex is
        // used.
        for (uint32_t i = 0; i < count; ++i)
            perVertex[i] = MinMaxAABB{it[i], it[i]};
        for (const BlendShapeVertex& v : std::as_const(m_Shapes.vertices))
            if (v.index < count)
            {
                Vector3f p = it[v.index];
                p += v.vertex;
                for (int a = 0; a < 3; ++a)
                {
                    perVertex[v.index].m_Min[a] = std::min(perVertex[v.index].m_Min[a], p[a]);
                    perVertex[v.index].m_Max[a] = std::max(perVertex[v.index].m_Max[a], p[a]);
                }
            }
    }
    auto add = [](MinMaxAABB& box, const Vector3f& p) {
        for (int a = 0; a < 3; ++a)
        {
            box.m_Min[a] = std::min(box.m_Min[a], p[a]);
            box.m_Max[a] = std::max(box.m_Max[a], p[a]);
        }
    };
    for (uint32_t i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k)
        {
            const BoneInfluence& b = std::as_const(m_Skin)[i];
            // Bones outside the bind poses have no space to be bounded in.
            if (b.weight[k] <= 0.0f || b.boneIndex[k] < 0 || size_t(b.boneIndex[k]) >= m_BindPose.size())
                continue;
            // The bind pose takes the vertex from mesh space into the bone's own space, which is
            // where the cached box is expressed.
            const Matrix4x4f& pose = std::as_const(m_BindPose)[size_t(b.boneIndex[k])];
            MinMaxAABB& box = m_CachedBonesAABB[size_t(b.boneIndex[k])];
            if (perVertex == nullptr)
                add(box, TransformPoint(pose, it[i]));
            else
            {
                add(box, TransformPoint(pose, perVertex[i].m_Min));
                add(box, TransformPoint(pose, perVertex[i].m_Max));
            }
        }
}

// An index outside the channel list yields an empty name instead of an error.
std::string Mesh::GetBlendShapeName(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Shapes.channels.size())
        return std::string();
    return m_Shapes.channels[static_cast<size_t>(index)].name;
}

int Mesh::GetBlendShapeIndex(const std::string& name) const
{
    return m_Shapes.FindChannelByName(name);
}

// ---------------------------------------------------------------------------------------
// Load checks

bool Mesh::ValidateAfterRead()
{
    // The checks run in order of dependence: vertices first, because the skin, sub-meshes and
    // blend shapes are all measured against the vertex count. A false return means something was
    // emptied or dropped, and the mesh can still be used in its reduced form.
    bool intact = true;
    if (!m_VertexData.LayoutFitsData() ||
        (m_VertexData.HasChannel(kVertexChannelVertex) &&
         (m_VertexData.GetChannel(kVertexChannelVertex).format != kVertexFormatFloat ||
          m_VertexData.GetChannel(kVertexChannelVertex).dimension < 3)))
    {
        ErrorStringObject(FormatString("Mesh '%s' has vertex data that does not fit its layout; it loads empty.", GetName()),
                          GetInstanceID());
        VertexData empty;
        m_VertexData.Swap(empty);
        m_IndexBuffer.clear();
        m_SubMeshes.assign(1, SubMesh());
        m_Skin.clear();
        m_Shapes.Clear();
        return false;
    }
    const uint32_t vertexCount = m_VertexData.GetVertexCount();
    if (!m_Skin.empty() && m_Skin.size() != vertexCount)
    {
        ErrorStringObject(FormatString("Mesh '%s' has %zu skin entries for %u vertices; the skin is dropped.", GetName(),
                                       m_Skin.size(), vertexCount),
                          GetInstanceID());
        m_Skin.clear();
        intact = false;
    }
    // Indices are two bytes wide, so a trailing odd byte belongs to none.
    if (m_IndexBuffer.size() % 2 != 0)
        m_IndexBuffer.pop_back();
    for (size_t i = 0; i < m_SubMeshes.size(); ++i)
    {
        SubMesh& sm = m_SubMeshes[i];
        // The sums are made in 64 bits because damaged counts could wrap: an indexCount of 2^31
        // times 2 is 0 in 32 bits and would pass.
        bool bad = uint64_t(sm.firstByte) + uint64_t(sm.indexCount) * 2 > m_IndexBuffer.size() || (sm.firstByte & 1) != 0 ||
                   uint64_t(sm.firstVertex) + sm.vertexCount > vertexCount;
        // Index values are read only once the byte range has passed, since the loop does not start
        // when bad is already set.
        for (uint32_t k = 0; !bad && k < sm.indexCount; ++k)
            bad = ReadIndex(m_IndexBuffer, sm.firstByte / 2 + k) >= vertexCount;
        if (bad)
        {
            ErrorStringObject(FormatString("Mesh '%s': sub-mesh %zu lies outside the index or vertex data; it is emptied.",
                                           GetName(), i),
                              GetInstanceID());
            // The emptied sub-mesh keeps a usable start, made even and held inside the buffer, so
            // that SetIndexData can still insert there. A start of 7 becomes 6.
            const uint32_t first = std::min<uint32_t>(sm.firstByte & ~1u, static_cast<uint32_t>(m_IndexBuffer.size()));
            sm = SubMesh();
            sm.firstByte = first;
            intact = false;
        }
    }
    if (!m_Shapes.Validate(vertexCount, GetName()))
        intact = false;
    return intact;
}

// ---------------------------------------------------------------------------------------

Mesh* InstantiateMeshForOwner(Mesh* shared, Object* owner)
{
    // ID 0 stands for no owner. A mesh that already belongs to this owner is returned as it is, so
    // repeated calls do not pile up copies.
    const int32_t ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    if (shared != nullptr && shared->GetOwner() == ownerID)
        return shared;
    // This only reports; the mesh is still instantiated below.
    if (!IsWorldPlaying())
        ErrorStringObject("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. "
                          "Please use MeshFilter.sharedMesh instead.",
                          ownerID);
    // A shared mesh with vertex data is copied and the original stays untouched. If no copy can be
    // created, the caller gets the shared mesh itself.
    if (shared != nullptr && shared->GetVertexData().GetDataPtr() != nullptr)
    {
        Mesh* copy = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, shared->GetMemoryLabel(), kCreateObjectDefault));
        if (copy == nullptr)
            return shared;
        CopySerializedData(*shared, *copy);
        copy->SetName((std::string(shared->GetName()) + " Instance").c_str());
        copy->SetOwner(ownerID);
        return copy;
    }
    // A mesh without vertex data is not copied: it is reset to defaults, renamed and taken over by
    // this owner. With no mesh at all, a new one is created for the same treatment.
    Mesh* mesh = shared;
    if (mesh == nullptr)
        mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->SetDefaultValues();
    mesh->SetName(owner != nullptr ? owner->GetName() : "");
    mesh->SetOwner(ownerID);
    // The load step gives the mesh its ID and first upload, which a freshly produced object does
    // not have yet.
    mesh->OnAfterLoad(4);
    return mesh;
}

void RegisterMeshClass()
{
    // The channel layout tables are set up before the class is registered, so they are ready when
    // a mesh first asks GetChannelLayout for one.
    InitVertexChannelLayouts();
    AddClassRegistration(Mesh::kClassId, &RegisterMeshClassRecord);
}
