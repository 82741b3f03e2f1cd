// What scripts do to a mesh: whole channels set and read, skin and bind poses, triangles and
// indices per sub-mesh, normals recalculated. Every refusal reports its error and leaves the
// mesh as it was; a mesh with compressed streams ignores the vertex setters.
#include <algorithm>
#include <cstring>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/Meshes/VertexNormals.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
// 16-bit indices address at most this many vertices.
constexpr size_t kMaxScriptVertices = 65535;

// Clamps to 0..1 and rounds to the nearest byte by adding a half before truncation: 0.5 becomes
// 127.5 + 0.5 = 128. Without the clamp an out-of-range value could not be represented in the byte.
uint8_t ColorComponentToByte(float c)
{
    if (c < 0.0f)
        return 0;
    if (c > 1.0f)
        return 255;
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}
} // namespace

void Mesh::SetVertices(const Vector3f* vertices, size_t count)
{
    if (m_StreamCompression != 0)
        return;
    // The render thread may still be reading these streams, so wait for it before anything is
    // changed.
    WaitOnRenderThreadUse();
    if (count > kMaxScriptVertices)
    {
        ErrorStringObject("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", GetInstanceID());
        return;
    }
    if (count > 0 && vertices == nullptr)
        return;
    const uint32_t oldCount = m_VertexData.GetVertexCount();
    // Shrinking is the one case that can leave indices pointing past the end, so the whole index
    // buffer is scanned first. If the highest index in use is 9, a count of 10 passes and 9 is
    // refused.
    if (count < oldCount)
    {
        const size_t indexCount = m_IndexBuffer.size() / 2;
        for (size_t i = 0; i < indexCount; ++i)
        {
            uint16_t index;
            // The index buffer is raw bytes holding 16-bit values; memcpy reads one without
            // assuming alignment.
            memcpy(&index, m_IndexBuffer.data() + 2 * i, 2);
            if (index >= count)
            {
                ErrorStringObject("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                                  "referenced by the triangles array.",
                                  GetInstanceID());
                return;
            }
        }
    }
    // Channels other than position. Their entries for added vertices have no source data and are
    // filled with defaults below, while position is written in full.
    const uint32_t others = m_VertexData.GetChannelMask() & ~uint32_t(kVertexMaskVertex);
    ResizeVerticesDefault(static_cast<uint32_t>(count), m_VertexData.GetChannelMask() | kVertexMaskVertex);
    // Growing from 4 to 10 vertices fills entries 4 to 9 of the other channels; the first 4 keep
    // their values. A mesh that had no vertices skips this step.
    if (oldCount != 0 && count > oldCount && others != 0)
        InitChannelsToDefault(oldCount, static_cast<uint32_t>(count - oldCount), others);
    // The iterator is taken after the resize, which can change both the storage and the layout.
    StrideIterator<Vector3f> it = m_VertexData.GetChannelIterator<Vector3f>(kVertexChannelVertex);
    if (it)
        for (size_t i = 0; i < count; ++i)
            it[i] = vertices[i];
    SetChannelsDirty(kVertexMaskVertex, false);
    // With an unchanged count the bounds stay as they are and users get no bounds message.
    if (count != oldCount)
    {
        UpdateLocalBounds();
        NotifyObjectUsers(kDidModifyBounds);
    }
}

namespace
{
// The shared path of the per-channel setters: checks the count, adds or removes the channel
// and copies `count` values of `bytes` each (converted by `write` when given).
template <class Source, class Write>
void SetScriptChannel(Mesh& mesh, int channel, const char* name, const Source* values, size_t count, Write write)
{
    if (mesh.m_StreamCompression != 0)
        return;
    mesh.WaitOnRenderThreadUse();
    VertexData& data = mesh.GetVertexData();
    const uint32_t bit = 1u << channel;
    const uint32_t vertexCount = data.GetVertexCount();
    // Null or empty input is not an error: it means the channel is to be removed, which the else
    // branch does.
    if (values != nullptr && count != 0)
    {
        if (count != vertexCount)
        {
            ErrorStringObject(FormatString("Mesh.%s is out of bounds. The supplied array needs to be the same size as "
                                           "the Mesh.vertices array.",
                                           name),
                              mesh.GetInstanceID());
            return;
        }
        // Adding the channel keeps the vertex count and extends the mask. An existing channel is
        // overwritten where it lies, without a new layout.
        if (!data.HasChannel(channel))
            mesh.ResizeVerticesDefault(vertexCount, data.GetChannelMask() | bit);
        // Layout and data pointer are read only now, because the resize above may have replaced
        // both.
        const ChannelInfo& info = data.GetChannel(channel);
        uint8_t* base = data.GetDataPtr();
        if (base != nullptr && info.IsValid())
        {
            const StreamInfo& stream = data.GetStream(info.stream);
            // Channels can be interleaved, so writing steps by the stream's stride and not by the
            // value size. With stream offset 0, channel offset 12 and stride 24, values land at
            // bytes 12, 36 and 60.
            uint8_t* at = base + stream.offset + info.offset;
            for (size_t i = 0; i < count; ++i, at += stream.stride)
                write(at, values[i], info.format);
        }
    }
    else
    {
        mesh.ResizeVerticesDefault(vertexCount, data.GetChannelMask() & ~bit);
    }
    mesh.SetChannelsDirty(bit, false);
}

template <class T>
void WriteFloats(uint8_t* at, const T& value, int format)
{
    // Script meshes keep float channels; a narrower layout is never written over.
    if (format == kVertexFormatFloat)
        memcpy(at, &value, sizeof(T));
}
} // namespace

void Mesh::SetNormals(const Vector3f* normals, size_t count)
{
    SetScriptChannel(*this, kVertexChannelNormal, "normals", normals, count, &WriteFloats<Vector3f>);
}

void Mesh::SetTangents(const Vector4f* tangents, size_t count)
{
    SetScriptChannel(*this, kVertexChannelTangent, "tangents", tangents, count, &WriteFloats<Vector4f>);
}

void Mesh::SetUV(int set, const Vector2f* uv, size_t count)
{
    // Set 1 selects the second coordinate set; any other number falls to the first.
    const bool second = set == 1;
    SetScriptChannel(*this, second ? kVertexChannelTexCoord1 : kVertexChannelTexCoord0, second ? "uv2" : "uv", uv, count,
                     &WriteFloats<Vector2f>);
}

void Mesh::SetColors(const ColorRGBAf* colors, size_t count)
{
    // Colours are stored as four bytes per vertex, so the 16-byte float colour is converted here
    // and not copied. The writer takes the format argument only to fit SetScriptChannel.
    SetScriptChannel(*this, kVertexChannelColor, "colors", colors, count, [](uint8_t* at, const ColorRGBAf& c, int) {
        const uint8_t bytes[4] = {ColorComponentToByte(c.r), ColorComponentToByte(c.g), ColorComponentToByte(c.b),
                                  ColorComponentToByte(c.a)};
        memcpy(at, bytes, 4);
    });
}

void Mesh::SetColors32(const ColorRGBA32* colors, size_t count)
{
    SetScriptChannel(*this, kVertexChannelColor, "colors", colors, count,
                     [](uint8_t* at, const ColorRGBA32& c, int) { memcpy(at, &c, 4); });
}

void Mesh::GetColors32(ColorRGBA32* destination) const
{
    // The destination must have room for one colour per vertex. A mesh without the channel leaves
    // it untouched, so the caller has to initialise it if that matters.
    StrideIterator<ColorRGBA32> it = m_VertexData.GetChannelIterator<ColorRGBA32>(kVertexChannelColor);
    if (!it || destination == nullptr)
        return;
    for (uint32_t i = 0; i < m_VertexData.GetVertexCount(); ++i)
        destination[i] = it[i];
}

void Mesh::GetColors(ColorRGBAf* destination) const
{
    StrideIterator<ColorRGBA32> it = m_VertexData.GetChannelIterator<ColorRGBA32>(kVertexChannelColor);
    if (!it || destination == nullptr)
        return;
    for (uint32_t i = 0; i < m_VertexData.GetVertexCount(); ++i)
    {
        const ColorRGBA32 c = it[i];
        // Returns the stored bytes, not the floats once set: 0.5 was stored as 128 and reads back
        // as about 0.502.
        destination[i] = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }
}

bool Mesh::SetBoneWeights(const BoneInfluence* weights, size_t count)
{
    WaitOnRenderThreadUse();
    FreeDerivedSkinData();
    if (count != 0 && weights != nullptr)
    {
        if (count != m_VertexData.GetVertexCount())
        {
            ErrorStringObject("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                              "Mesh.vertices array.",
                              GetInstanceID());
            return false;
        }
        // The input is copied, so the caller keeps its array.
        m_Skin.assign(weights, weights + count);
        NotifyObjectUsers(kDidModifyMesh);
    }
    else
    {
        // Swapping with an empty temporary leaves the skin empty; the old contents go to the
        // temporary, which is destroyed at the end of the statement.
        InPlaceArray<BoneInfluence>().swap(m_Skin);
    }
    // Gaining or losing the skin moves the channels between the single and skinned layouts.
    RefreshVertexLayout();
    return true;
}

void Mesh::SetBindposes(const Matrix4x4f* poses, size_t count)
{
    // Null clears the poses: the count is forced to 0 so that assign receives an empty range.
    if (poses == nullptr)
        count = 0;
    m_BindPose.assign(poses, poses + count);
}

// Appends to out without clearing it, which lets GetTriangles join all sub-meshes into one list.
// False means a refused request; a sub-mesh without index data adds nothing and still returns
// true.
bool Mesh::AppendSubMeshTriangles(std::vector<uint32_t>& out, int subMesh) const
{
    if (subMesh < 0 || static_cast<size_t>(subMesh) >= m_SubMeshes.size())
    {
        ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    const SubMesh& sm = m_SubMeshes[static_cast<size_t>(subMesh)];
    if (sm.topology != kTopologyTriangles && sm.topology != kTopologyTriangleStrip && sm.topology != kTopologyQuads)
    {
        ErrorStringObject("Failed getting triangles. Submesh topology is lines or points.", GetInstanceID());
        return false;
    }
    const uint16_t* indices = GetSubMeshIndexPointer(subMesh);
    if (indices == nullptr)
        return true;
    // Never past the index buffer, whatever the sub-mesh claims.
    const size_t available = (m_IndexBuffer.size() - sm.firstByte) / 2;
    // With 100 bytes of indices and a sub-mesh starting at byte 40, 30 indices remain, so a
    // claimed 36 is cut to 30.
    const size_t count = std::min<size_t>(sm.indexCount, available);
    std::vector<uint16_t> local(count);
    if (count != 0)
        memcpy(local.data(), indices, count * 2);
    if (sm.topology == kTopologyTriangles)
        out.insert(out.end(), local.begin(), local.end());
    else if (sm.topology == kTopologyTriangleStrip)
        AppendTrianglesFromStrip(local.data(), count, out);
    else
        for (size_t i = 0; i + 3 < count; i += 4)
        {
            // Splits a quad along the diagonal from its first to its third corner, giving
            // triangles 0 1 2 and 0 2 3 with the winding kept. Leftover indices that do not
            // complete a quad are ignored.
            const uint32_t quad[6] = {local[i], local[i + 1], local[i + 2], local[i], local[i + 2], local[i + 3]};
            out.insert(out.end(), quad, quad + 6);
        }
    return true;
}

void Mesh::GetSubMeshTriangles(int subMesh, std::vector<uint32_t>& out) const
{
    out.clear();
    AppendSubMeshTriangles(out, subMesh);
}

void Mesh::GetTriangles(std::vector<uint32_t>& out) const
{
    out.clear();
    // A sub-mesh of lines or points reports its error and adds nothing, but the remaining ones are
    // still collected.
    for (int i = 0; i < GetSubMeshCount(); ++i)
        AppendSubMeshTriangles(out, i);
}

void Mesh::GetIndices(std::vector<uint32_t>& out, int subMesh) const
{
    out.clear();
    if (subMesh < 0 || static_cast<size_t>(subMesh) >= m_SubMeshes.size())
    {
        ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const uint16_t* indices = GetSubMeshIndexPointer(subMesh);
    if (indices == nullptr)
        return;
    const SubMesh& sm = m_SubMeshes[static_cast<size_t>(subMesh)];
    const size_t count = std::min<size_t>(sm.indexCount, (m_IndexBuffer.size() - sm.firstByte) / 2);
    // Indices are returned as stored, whatever the topology: strips and quads are not turned into
    // triangles here. Each 16-bit value is widened to 32 bits.
    out.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        uint16_t value;
        memcpy(&value, m_IndexBuffer.data() + sm.firstByte + 2 * i, 2);
        out[i] = value;
    }
}

bool Mesh::SetTrianglesFromScript(const uint32_t* indices, size_t count, int subMesh, int topology)
{
    // SetSubMeshIndices does the work and its result is passed straight back; the flag marks this
    // as a change that makes physics data stale.
    return SetSubMeshIndices(indices, static_cast<uint32_t>(count), subMesh, topology, kIndicesMarkPhysicsStale);
}

void Mesh::RecalculateNormals()
{
    if (m_StreamCompression != 0)
        return;
    WaitOnRenderThreadUse();
    const uint32_t count = m_VertexData.GetVertexCount();
    // Positions must be floats, because they are read as Vector3f below.
    if (count != 0 && m_VertexData.HasChannel(kVertexChannelVertex) &&
        m_VertexData.GetChannel(kVertexChannelVertex).format == kVertexFormatFloat)
    {
        // The normal channel is created before the iterators are taken, since a resize afterwards
        // could leave them pointing at old storage.
        if (!m_VertexData.HasChannel(kVertexChannelNormal))
            ResizeVerticesDefault(count, m_VertexData.GetChannelMask() | kVertexMaskNormal);
        std::vector<uint32_t> triangles;
        // One list across the sub-meshes, with strips and quads already split, so a single call
        // covers the mesh and every three entries form a triangle.
        GetTriangles(triangles);
        StrideIterator<Vector3f> positions = m_VertexData.GetChannelIterator<Vector3f>(kVertexChannelVertex);
        StrideIterator<Vector3f> normals = m_VertexData.GetChannelIterator<Vector3f>(kVertexChannelNormal);
        if (positions && normals && m_VertexData.GetChannel(kVertexChannelNormal).format == kVertexFormatFloat)
            CalculateVertexNormals(positions.GetPointer(), positions.GetStride(), triangles.data(),
                                   static_cast<int>(count), static_cast<int>(triangles.size() / 3),
                                   normals.GetPointer(), normals.GetStride());
    }
    SetChannelsDirty(kVertexMaskNormal, false);
}
