/*
 * Checks the inputs, then builds the combined mesh in two passes: one writes the vertices, the
 * other rebases triangle indices onto them. Both passes skip inputs by the same validity test and
 * walk the list in the same order, so the running offset of the index pass matches the place where
 * the vertex pass put each mesh. The vertex pass must come first, because it clears the target.
 * Channels other than colour are read as floats, so sources with different vertex formats can be
 * mixed, and a channel one mesh lacks gets a default. Indices come out as 16-bit triangle lists,
 * hence the cap on vertices.
 */
#include "Runtime/Meshes/MeshCombiner.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Meshes/Mesh.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
// A 3x3 matrix for directions, stored column by column: row r, column c sits at m[r + 3 * c]. It
// has no translation, since moving a mesh does not turn its normals.
struct CombineNormalMatrix
{
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool renormalise = false;

    Vector3f Apply(float x, float y, float z) const
    {
        Vector3f r(m[0] * x + m[3] * y + m[6] * z, m[1] * x + m[4] * y + m[7] * z, m[2] * x + m[5] * y + m[8] * z);
        if (renormalise)
        {
            // Uneven scaling changes each direction's length differently, so the length is taken
            // per vector. A zero vector stays zero instead of being divided by zero.
            const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
            if (length > 0.0f)
                r = Vector3f(r.x / length, r.y / length, r.z / length);
        }
        return r;
    }
};

// Picks the matrix by the kind of scale found. Kind 2 takes the inverse transpose, which keeps
// normals perpendicular to their surface: with a stretch of 2 along x, (1, 1, 0) becomes (0.5, 1,
// 0), about (0.447, 0.894, 0) once renormalised. Other kinds keep the transform's own 3x3 part,
// divided by the scale for kind 1.
CombineNormalMatrix MakeCombineNormalMatrix(const Matrix4x4f& transform)
{
    CombineNormalMatrix result;
    float scale = 1.0f;
    const int kind = transform.ClassifyScale(scale, 1e-5f);
    if (kind == 2)
    {
        Matrix4x4f inverse;
        transform.InvertAffine(inverse);
        // Reading the inverse at (c, r) while storing at (r, c) does the transposing.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                result.m[r + 3 * c] = inverse.Get(c, r);
        result.renormalise = true;
    }
    else
    {
        // With a scale of 2, an axis entry of 2 times 0.5 gives 1, so unit normals stay unit
        // without a square root per vertex. A scale of 0 falls back to 1 to avoid the division.
        const float inverseScale = kind == 1 && scale != 0.0f ? 1.0f / scale : 1.0f;
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                result.m[r + 3 * c] = transform.Get(r, c) * inverseScale;
    }
    return result;
}

// One value of a source channel as floats, whatever its stored format.
void ReadCombineChannel(const VertexData& data, int channel, uint32_t vertex, float* out, int dimension)
{
    const ChannelInfo& info = data.GetChannel(channel);
    const StreamInfo& stream = data.GetStream(info.stream);
    // The stream's start, the channel's place in a vertex and the vertex's stride add up. With
    // offsets 96 and 12 and a stride of 24, vertex 2 is read at 96 + 12 + 48 = 156.
    const uint8_t* at = data.GetDataPtr() + stream.offset + info.offset + size_t(vertex) * stream.stride;
    for (int k = 0; k < dimension; ++k)
    {
        // Components the source does not store are set to 0, even where the caller had put a
        // default in out. A two-component position read as three gets z = 0.
        if (k >= info.dimension)
        {
            out[k] = 0.0f;
            continue;
        }
        switch (info.format)
        {
        case kVertexFormatFloat:
            // Copied bytewise, so the channel data need not be aligned for a float.
            memcpy(out + k, at + 4 * k, 4);
            break;
        case kVertexFormatHalf:
        {
            uint16_t half;
            memcpy(&half, at + 2 * k, 2);
            out[k] = HalfToFloat(half);
            break;
        }
        case kVertexFormatByte:
            out[k] = SignedByteToFloat(static_cast<int8_t>(at[k]));
            break;
        default:
            // Remaining formats are read as unsigned bytes mapped to 0..1: 255 gives 1 and 51
            // gives 0.2.
            out[k] = at[k] / 255.0f;
            break;
        }
    }
}

bool HasSourceChannel(const Mesh* mesh, int channel)
{
    return mesh->GetVertexData().HasChannel(channel);
}

// Exact comparison is intended for the untouched default of scale 1 and offset 0; a value that is
// merely close still counts as a lightmap transform.
bool DefaultLightmap(const CombineInstance& instance)
{
    return instance.lightmapScaleOffset[0] == 1.0f && instance.lightmapScaleOffset[1] == 1.0f &&
           instance.lightmapScaleOffset[2] == 0.0f && instance.lightmapScaleOffset[3] == 0.0f;
}

// An upper bound on the triangle-list indices a sub-mesh can yield. A strip of 5 indices holds 3
// triangles, so 9; 10 quad indices hold 2 whole quads, so 12, and the 2 left over are ignored. The
// test on n keeps n - 2 from wrapping around for short strips. Topologies without triangles need
// no room.
size_t CombinedTriangleRoom(const SubMesh& subMesh)
{
    const size_t n = subMesh.indexCount;
    switch (subMesh.topology)
    {
    case kTopologyTriangles:
        return n;
    case kTopologyTriangleStrip:
        return n > 2 ? 3 * (n - 2) : 0;
    case kTopologyQuads:
        return n / 4 * 6;
    default:
        return 0;
    }
}

// Used for its sign: a negative value means the transform mirrors. A scale of (-1, 1, 1) gives -1,
// while (-1, -1, 1) gives 1, because two flips amount to a rotation.
double Determinant3x3(const Matrix4x4f& m)
{
    const double a = m.Get(0, 0), b = m.Get(0, 1), c = m.Get(0, 2);
    const double d = m.Get(1, 0), e = m.Get(1, 1), f = m.Get(1, 2);
    const double g = m.Get(2, 0), h = m.Get(2, 1), i = m.Get(2, 2);
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}
} // namespace

namespace StaticBatchingUtility
{
// The checks run left to right, so the mesh is tested for null before it is used. Counting, vertex
// copying and index copying must agree on this test, or offsets would drift apart from the
// vertices they point at.
bool IsValidInstance(const CombineInstance& instance)
{
    return instance.mesh != nullptr && instance.mesh->GetVertexData().GetDataPtr() != nullptr &&
           instance.subMeshIndex >= 0 && instance.subMeshIndex < instance.mesh->GetSubMeshCount();
}

uint32_t CountCombinedVertices(const std::vector<CombineInstance>& instances)
{
    // Summed in 64 bits and clamped: a true total of 4294967306 would otherwise wrap to 10 and
    // slip under the vertex limit.
    uint64_t total = 0;
    for (const CombineInstance& instance : instances)
        if (IsValidInstance(instance))
            total += static_cast<uint64_t>(instance.mesh->GetVertexCount());
    return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
}

bool CombineVertices(const std::vector<CombineInstance>& instances, const char* name, Mesh& target, bool useMatrices)
{
    const uint32_t total = CountCombinedVertices(instances);
    // Refused rather than combined: past 65535 vertices the 16-bit indices would wrap onto
    // the wrong vertices.
    if (total > kMaxCombinedVertices)
    {
        ErrorStringObject(FormatString("Cannot combine meshes into '%s': the result would have %u vertices, more than "
                                       "the 65535 its 16-bit indices can address.",
                                       name != nullptr ? name : "", total),
                          target.GetInstanceID());
        return false;
    }
    // The target gets the union of the inputs' channels, so one mesh with normals is enough to
    // give normals to the whole result.
    uint32_t channels = kVertexMaskVertex;
    bool skin = false;
    size_t bindPoseTotal = 0;
    for (const CombineInstance& instance : instances)
    {
        if (!IsValidInstance(instance))
            continue;
        const uint32_t mask = instance.mesh->GetAvailableChannels();
        channels |= mask & (kVertexMaskNormal | kVertexMaskColor | kVertexMaskTexCoord0 | kVertexMaskTangent);
        // A lightmap scale or offset needs uv2 to be stored in, even when no input has that
        // channel.
        if ((mask & kVertexMaskTexCoord1) != 0 || !DefaultLightmap(instance))
            channels |= kVertexMaskTexCoord1;
        if (!instance.mesh->GetSkin().empty() && !instance.mesh->GetBindPose().empty())
            skin = true;
        // Bind poses are counted for unskinned inputs too. The copy further down walks the same
        // valid instances, so the total matches what it writes.
        bindPoseTotal += instance.mesh->GetBindPose().size();
    }

    // From here on the target's old contents are gone, so none of the inputs may be the target
    // itself. CombineMeshes refuses that case; a direct caller has to rule it out.
    target.Clear(true);
    target.ResizeVertices(total, channels, target.GetStreamLayout(), target.GetChannelLayout());
    target.SetName(name != nullptr ? name : "");
    if (skin)
    {
        target.GetSkin().assign(total, BoneInfluence());
        target.GetBindPose().assign(bindPoseTotal, Matrix4x4f());
        target.m_BoneNameHashes.assign(bindPoseTotal, 0u);
    }

    // One entry per input, including those that are skipped, so the loop below can use the same
    // index k for the instance and its matrix.
    std::vector<CombineNormalMatrix> normalMatrices;
    if ((channels & (kVertexMaskNormal | kVertexMaskTangent)) != 0)
    {
        normalMatrices.reserve(instances.size());
        for (const CombineInstance& instance : instances)
            normalMatrices.push_back(MakeCombineNormalMatrix(instance.transform));
    }

    VertexData& out = target.GetVertexData();
    // The floats are copied raw, so a target channel in another format is left untouched.
    auto writeFloats = [&](int channel, uint32_t vertex, const float* values, int count) {
        const ChannelInfo& info = out.GetChannel(channel);
        if (!info.IsValid() || info.format != kVertexFormatFloat)
            return;
        const StreamInfo& stream = out.GetStream(info.stream);
        memcpy(out.GetDataPtr() + stream.offset + info.offset + size_t(vertex) * stream.stride, values,
               sizeof(float) * size_t(count));
    };
    auto writeColor = [&](uint32_t vertex, const uint8_t* rgba) {
        const ChannelInfo& info = out.GetChannel(kVertexChannelColor);
        if (!info.IsValid())
            return;
        const StreamInfo& stream = out.GetStream(info.stream);
        memcpy(out.GetDataPtr() + stream.offset + info.offset + size_t(vertex) * stream.stride, rgba, 4);
    };

    // First target vertex of the current mesh. For meshes of 4 and 6 vertices it is 0, then 4, and
    // ends at 10; a skipped input does not move it.
    uint32_t position = 0;
    for (size_t k = 0; k < instances.size(); ++k)
    {
        const CombineInstance& instance = instances[k];
        if (!IsValidInstance(instance))
            continue;
        const Mesh& mesh = *instance.mesh;
        const VertexData& source = mesh.GetVertexData();
        const uint32_t count = static_cast<uint32_t>(mesh.GetVertexCount());
        const bool hasNormals = HasSourceChannel(&mesh, kVertexChannelNormal);
        const bool hasTangents = HasSourceChannel(&mesh, kVertexChannelTangent);
        const bool hasUV = HasSourceChannel(&mesh, kVertexChannelTexCoord0);
        const bool hasUV2 = HasSourceChannel(&mesh, kVertexChannelTexCoord1);
        const bool hasColor = HasSourceChannel(&mesh, kVertexChannelColor);
        const bool lightmap = !DefaultLightmap(instance);
        for (uint32_t v = 0; v < count; ++v)
        {
            const uint32_t at = position + v;
            float p[4] = {};
            if (HasSourceChannel(&mesh, kVertexChannelVertex))
                ReadCombineChannel(source, kVertexChannelVertex, v, p, 3);
            if (useMatrices)
            {
                Vector3f in(p[0], p[1], p[2]), result;
                TransformPoints3x4(instance.transform, &in, &result, 1);
                p[0] = result.x;
                p[1] = result.y;
                p[2] = result.z;
            }
            writeFloats(kVertexChannelVertex, at, p, 3);
            if (channels & kVertexMaskNormal)
            {
                // A mesh without normals points them up, and the instance's transform is not
                // applied to this default.
                float n[3] = {0.0f, 1.0f, 0.0f};
                if (hasNormals)
                {
                    ReadCombineChannel(source, kVertexChannelNormal, v, n, 3);
                    if (useMatrices)
                    {
                        const Vector3f r = normalMatrices[k].Apply(n[0], n[1], n[2]);
                        n[0] = r.x;
                        n[1] = r.y;
                        n[2] = r.z;
                    }
                }
                writeFloats(kVertexChannelNormal, at, n, 3);
            }
            if (channels & kVertexMaskTangent)
            {
                float t[4] = {1.0f, 0.0f, 0.0f, 1.0f};
                if (hasTangents)
                {
                    ReadCombineChannel(source, kVertexChannelTangent, v, t, 4);
                    if (useMatrices)
                    {
                        const Vector3f r = normalMatrices[k].Apply(t[0], t[1], t[2]);
                        t[0] = r.x;
                        t[1] = r.y;
                        t[2] = r.z;
                    }
                }
                writeFloats(kVertexChannelTangent, at, t, 4);
            }
            if (channels & kVertexMaskTexCoord0)
            {
                float uv[2] = {0.0f, 0.0f};
                if (hasUV)
                    ReadCombineChannel(source, kVertexChannelTexCoord0, v, uv, 2);
                writeFloats(kVertexChannelTexCoord0, at, uv, 2);
            }
            if (channels & kVertexMaskTexCoord1)
            {
                // Uv2 comes from the mesh's own uv2, else from its uv, else it is 0. The lightmap
                // transform then applies to whichever was found: scale 0.5 and offset 0.25 turn
                // 0.5 into 0.25 + 0.5 * 0.5 = 0.5.
                float uv2[2] = {0.0f, 0.0f};
                if (hasUV2)
                    ReadCombineChannel(source, kVertexChannelTexCoord1, v, uv2, 2);
                else if (hasUV)
                    ReadCombineChannel(source, kVertexChannelTexCoord0, v, uv2, 2);
                if (lightmap)
                {
                    uv2[0] = instance.lightmapScaleOffset[2] + instance.lightmapScaleOffset[0] * uv2[0];
                    uv2[1] = instance.lightmapScaleOffset[3] + instance.lightmapScaleOffset[1] * uv2[1];
                }
                writeFloats(kVertexChannelTexCoord1, at, uv2, 2);
            }
            if (channels & kVertexMaskColor)
            {
                // Opaque white where a mesh has no colours. Colours skip the float path and are
                // copied as four bytes.
                uint8_t rgba[4] = {255, 255, 255, 255};
                if (hasColor)
                {
                    const ChannelInfo& info = source.GetChannel(kVertexChannelColor);
                    const StreamInfo& stream = source.GetStream(info.stream);
                    memcpy(rgba, source.GetDataPtr() + stream.offset + info.offset + size_t(v) * stream.stride, 4);
                }
                writeColor(at, rgba);
            }
        }
        position += count;
    }

    if (skin)
    {
        auto& skinOut = target.GetSkin();
        auto& poses = target.GetBindPose();
        // Both bases restart at 0 and advance as in the vertex loop, so influences land on the
        // vertices copied above.
        uint32_t vertexBase = 0;
        size_t bindBase = 0;
        for (const CombineInstance& instance : instances)
        {
            if (!IsValidInstance(instance))
                continue;
            const Mesh& mesh = *instance.mesh;
            const uint32_t count = static_cast<uint32_t>(mesh.GetVertexCount());
            const auto& influences = mesh.GetSkin();
            for (uint32_t v = 0; v < count; ++v)
            {
                BoneInfluence b;
                // A mesh with no skin, or with fewer influences than vertices, leaves the rest at
                // the default BoneInfluence, with no bone shift added.
                if (v < influences.size())
                {
                    b = influences[v];
                    // Bone indices point into the mesh's own bind poses, which now start at
                    // bindBase. After a mesh with 20 poses, bone 3 of the next one becomes 23.
                    for (int j = 0; j < 4; ++j)
                        b.boneIndex[j] += static_cast<int32_t>(bindBase);
                }
                skinOut[vertexBase + v] = b;
            }
            const auto& sourcePoses = mesh.GetBindPose();
            for (size_t j = 0; j < sourcePoses.size(); ++j)
            {
                poses[bindBase + j] = sourcePoses[j];
                // Hashes are taken over when there is one for each bind pose; otherwise indexing
                // them by pose could run past their end, and 0 is stored.
                target.m_BoneNameHashes[bindBase + j] =
                    mesh.m_BoneNameHashes.size() == sourcePoses.size() ? mesh.m_BoneNameHashes[j] : 0u;
            }
            bindBase += sourcePoses.size();
            vertexBase += count;
        }
        // The root bone comes from the first input alone, whatever roots the other inputs name.
        if (!instances.empty() && instances[0].mesh != nullptr)
            target.m_RootBoneNameHash = instances[0].mesh->m_RootBoneNameHash;
    }
    target.SetChannelsDirty(channels, false);
    return true;
}

uint32_t CopyInstanceIndices(std::vector<uint32_t>& temporary, const CombineInstance& instance,
                             bool useInstanceVertexOffset, uint32_t& runningOffset, uint16_t* out)
{
    // The caller must pass an instance with a mesh, and an out buffer with room for the sub-mesh's
    // full triangle list.
    const Mesh& mesh = *instance.mesh;
    if (instance.subMeshIndex < 0 || instance.subMeshIndex >= mesh.GetSubMeshCount())
        return 0;
    const uint32_t base = useInstanceVertexOffset ? static_cast<uint32_t>(instance.vertexOffset) : runningOffset;
    // Advances by the whole vertex count although one sub-mesh is copied, because CombineVertices
    // copies all of a mesh's vertices. It advances with instance offsets as well, where the value
    // goes unused.
    runningOffset += static_cast<uint32_t>(mesh.GetVertexCount());
    mesh.GetSubMeshTriangles(instance.subMeshIndex, temporary);
    const size_t count = temporary.size();
    // A mirroring transform turns every triangle inside out: write the list backwards.
    const bool mirrored = Determinant3x3(instance.transform) < 0.0;
    for (size_t j = 0; j < count; ++j)
    {
        // Reading the flat list backwards flips each triangle and also reverses their order: 0 1
        // 2, 2 1 3 becomes 3 1 2, 2 1 0. This relies on the count being a multiple of 3.
        const uint32_t index = mirrored ? temporary[count - 1 - j] : temporary[j];
        // The sum has to fit 16 bits. With running offsets the cap in CombineVertices ensures it,
        // the highest index being 65534; with instance offsets the caller's values must keep to
        // that range.
        out[j] = static_cast<uint16_t>(base + index);
    }
    return static_cast<uint32_t>(count);
}

void CombineIndices(const std::vector<CombineInstance>& instances, Mesh& target, bool mergeSubMeshes,
                    bool useInstanceVertexOffsets)
{
    // Room for what the copy writes: quads give six indices per four stored, strips up to
    // three per stored index, so the stored count alone could fall short.
    size_t largest = 0;
    size_t sum = 0;
    std::vector<uint32_t> temporary;
    for (const CombineInstance& instance : instances)
    {
        if (!IsValidInstance(instance))
            continue;
        const size_t room = CombinedTriangleRoom(instance.mesh->GetSubMesh(instance.subMeshIndex));
        largest = std::max(largest, room);
        sum += room;
    }
    // Merging appends the inputs one after another and needs the sum; separate sub-meshes reuse
    // the buffer in turn and need the largest. The extra element keeps the vector non-empty, so
    // data() is a usable pointer even with no triangles.
    std::vector<uint16_t> buffer((mergeSubMeshes ? sum : largest) + 1);
    uint32_t running = 0;
    if (mergeSubMeshes)
    {
        target.SetSubMeshCount(1, true);
        uint32_t total = 0;
        // The total doubles as the write position, so each input's indices follow the previous
        // ones.
        for (const CombineInstance& instance : instances)
            if (IsValidInstance(instance))
                total += CopyInstanceIndices(temporary, instance, useInstanceVertexOffsets, running, buffer.data() + total);
        target.SetSubMeshIndices(buffer.data(), total, 0, kTopologyTriangles, kIndices16Bit);
        return;
    }
    // Skipped inputs keep their slot, so sub-mesh k belongs to input k. The running offset still
    // carries over from one input to the next.
    target.SetSubMeshCount(static_cast<int>(instances.size()), true);
    for (size_t k = 0; k < instances.size(); ++k)
    {
        if (!IsValidInstance(instances[k]))
            continue;
        const uint32_t count = CopyInstanceIndices(temporary, instances[k], useInstanceVertexOffsets, running, buffer.data());
        target.SetSubMeshIndices(buffer.data(), count, static_cast<int>(k), kTopologyTriangles, kIndices16Bit);
    }
}
} // namespace StaticBatchingUtility

void Mesh::CombineMeshes(const std::vector<CombineInstance>& instances, Mesh& target, bool mergeSubMeshes,
                         bool useMatrices)
{
    if (!target.CanAccessFromScript())
    {
        ErrorStringObject(FormatString("Cannot combine into mesh that does not allow access: %s", target.GetName()),
                          target.GetInstanceID());
        return;
    }
    // Inputs are checked before the target is touched. A null mesh or a bad sub-mesh index brings
    // a warning and is left out later by IsValidInstance; an unreadable mesh, or the target among
    // the inputs, ends the whole call.
    for (size_t k = 0; k < instances.size(); ++k)
    {
        const CombineInstance& instance = instances[k];
        if (instance.mesh == nullptr)
        {
            WarningStringObject(FormatString("Combine mesh instance %zu is null.", k), target.GetInstanceID());
            continue;
        }
        const Mesh& mesh = *instance.mesh;
        if (instance.subMeshIndex < 0 || instance.subMeshIndex >= mesh.GetSubMeshCount())
            WarningStringObject(FormatString("Submesh index %d is invalid for mesh %s.", instance.subMeshIndex,
                                             mesh.GetName()),
                                mesh.GetInstanceID());
        if (!mesh.CanAccessFromScript())
        {
            ErrorStringObject(FormatString("Cannot combine mesh that does not allow access: %s", mesh.GetName()),
                              mesh.GetInstanceID());
            return;
        }
        if (&mesh == &target)
        {
            ErrorStringObject(FormatString("Cannot combine into a mesh that is also in the CombineInstances input: %s",
                                           target.GetName()),
                              target.GetInstanceID());
            return;
        }
    }
    // A copy, because CombineVertices clears and renames the target while still using this name.
    const std::string name = target.GetName();
    if (!StaticBatchingUtility::CombineVertices(instances, name.c_str(), target, useMatrices))
        return;
    // The vertices were just laid end to end, so running offsets are right and the instances' own
    // vertexOffset is ignored.
    StaticBatchingUtility::CombineIndices(instances, target, mergeSubMeshes, false);
    target.RecalculateBounds();
    target.RefreshVertexLayout();
}
