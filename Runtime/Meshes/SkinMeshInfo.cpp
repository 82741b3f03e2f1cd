/*
 * Deforms the vertices of one skinned mesh on the processor, blend shapes first and bones second,
 * and manages the memory block behind a skinning record. DeformSkinnedMesh is the gate: it
 * validates the whole record before a vertex is touched, and the loops behind it do no checks of
 * their own. Blended vertices go through a scratch buffer when bones still have to follow. Bone
 * skinning tries the vector routines, which accept just the packed layout, and falls back to
 * strided template loops for other strides and offsets.
 */
#include "Runtime/Meshes/SkinMeshInfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/VectorRoutines.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "base/Logging.h"

namespace
{
typedef void (*SkinRoutine)(const Matrix4x4f*, const void*, const void*, const void*, void*);

// Picks a vector routine by channel set (row) and bones per vertex (column), or null for a bone
// count other than 1, 2 or 4. Tangents alone select the third row, so the caller must already have
// turned away tangents without normals.
SkinRoutine ChooseRoutine(const SkinMeshInfo& info)
{
    const int bones = info.bonesPerVertex;
    const int column = bones == 1 ? 0 : bones == 2 ? 1 : bones == 4 ? 2 : -1;
    if (column < 0)
        return nullptr;
    static const SkinRoutine kRoutines[3][3] = {
        {SkinVerticesPositions1, SkinVerticesPositions2, SkinVerticesPositions4},
        {SkinVerticesPositionsNormals1, SkinVerticesPositionsNormals2, SkinVerticesPositionsNormals4},
        {SkinVerticesPositionsNormalsTangents1, SkinVerticesPositionsNormalsTangents2,
         SkinVerticesPositionsNormalsTangents4},
    };
    const int row = info.hasTangents ? 2 : info.hasNormals ? 1 : 0;
    return kRoutines[row][column];
}

// Size of one influence record. A single bone is a bare 4-byte index; otherwise each bone adds a
// 4-byte weight and a 4-byte index, so two bones take 16 bytes and four take 32.
int InfluenceBytes(int bonesPerVertex)
{
    return bonesPerVertex == 1 ? 4 : bonesPerVertex * 8;
}

// Scans the influences of every vertex for a bone index outside the matrices. It needs a supported
// bone count and non-null influences, which the caller tests first.
bool IndicesInRange(const SkinMeshInfo& info)
{
    const uint8_t* record = static_cast<const uint8_t*>(info.influences);
    const int stride = InfluenceBytes(info.bonesPerVertex);
    // The weights come before the indices: with two bones the indices start at byte 8 of a 16-byte
    // record.
    const int indexOffset = info.bonesPerVertex == 1 ? 0 : info.bonesPerVertex * 4;
    for (int v = 0; v < info.vertexCount; ++v, record += stride)
    {
        for (int b = 0; b < info.bonesPerVertex; ++b)
        {
            uint32_t index;
            memcpy(&index, record + indexOffset + 4 * b, 4);
            // Read as unsigned, a negative index becomes a huge one and fails the same test.
            if (index >= static_cast<uint32_t>(info.boneCount))
                return false;
        }
    }
    return true;
}

// Bytes of one vertex the skinning reads and writes: the end of the last channel it uses.
// A stream with tangents but no normals is skinned as positions only.
int SkinnedBytes(const SkinMeshInfo& info)
{
    // Example: a normal at 12 and a tangent at 24 give max(12, 24, 40) = 40 bytes.
    int bytes = 12;
    if (info.hasNormals)
    {
        bytes = std::max(bytes, info.normalOffset + 12);
        if (info.hasTangents)
            bytes = std::max(bytes, info.tangentOffset + 16);
    }
    return bytes;
}

// The position fills bytes 0 to 11, so a normal or tangent starting lower would overwrite it.
// Negative offsets fail here too. Channels that skinning ignores are not tested.
bool OffsetsValid(const SkinMeshInfo& info)
{
    if (info.hasNormals && info.normalOffset < 12)
        return false;
    return !(info.hasNormals && info.hasTangents && info.tangentOffset < 12);
}

// The weighted sum of the vertex's bone matrices, 3x4 part only (column-major like the bones).
template <int Bones>
void BlendBoneMatrices(const Matrix4x4f* bones, const uint8_t* influence, float m[12])
{
    // One bone has no weight in its record, so its matrix is copied as it is.
    if constexpr (Bones == 1)
    {
        int32_t index;
        memcpy(&index, influence, 4);
        const float* b = bones[index].GetPtr();
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                m[c * 3 + r] = b[c * 4 + r];
    }
    else
    {
        float weights[Bones];
        int32_t indices[Bones];
        memcpy(weights, influence, sizeof(weights));
        memcpy(indices, influence + sizeof(weights), sizeof(indices));
        for (int i = 0; i < 12; ++i)
            m[i] = 0.0f;
        for (int k = 0; k < Bones; ++k)
        {
            const float* b = bones[indices[k]].GetPtr();
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 3; ++r)
                    m[c * 3 + r] += weights[k] * b[c * 4 + r];
        }
    }
}

// Applies the 3x3 part only, since a direction must not pick up the translation in m[9] to m[11].
// The result is not renormalised. Copies through local arrays keep it independent of the alignment
// of the stream.
void TransformDirection(const float m[12], const uint8_t* in, uint8_t* out)
{
    float v[3];
    memcpy(v, in, sizeof(v));
    float r[3];
    for (int row = 0; row < 3; ++row)
        r[row] = m[row] * v[0] + m[3 + row] * v[1] + m[6 + row] * v[2];
    memcpy(out, r, sizeof(r));
}

// One loop for the nine strided routines: bones per vertex 1, 2 or 4, positions; positions
// and normals; positions, normals and tangents (w carried over).
template <int Bones, bool Normals, bool Tangents>
void SkinStrided(const SkinMeshInfo& info)
{
    const uint8_t* in = static_cast<const uint8_t*>(info.inVertices);
    uint8_t* out = static_cast<uint8_t*>(info.outVertices);
    const uint8_t* influence = static_cast<const uint8_t*>(info.influences);
    const int influenceBytes = InfluenceBytes(Bones);
    for (int v = 0; v < info.vertexCount; ++v, in += info.inStride, out += info.outStride, influence += influenceBytes)
    {
        // The blended matrix is built once per vertex and shared by position, normal and tangent.
        float m[12];
        BlendBoneMatrices<Bones>(info.cachedPose, influence, m);
        float p[3];
        memcpy(p, in, sizeof(p));
        float r[3];
        for (int row = 0; row < 3; ++row)
            r[row] = m[row] * p[0] + m[3 + row] * p[1] + m[6 + row] * p[2] + m[9 + row];
        memcpy(out, r, sizeof(r));
        if constexpr (Normals)
            TransformDirection(m, in + info.normalOffset, out + info.normalOffset);
        if constexpr (Tangents)
        {
            TransformDirection(m, in + info.tangentOffset, out + info.tangentOffset);
            // The fourth tangent component is no direction, so it passes through untouched.
            memcpy(out + info.tangentOffset + 12, in + info.tangentOffset + 12, 4);
        }
    }
}

// Lets unique_ptr release memory from aligned_alloc, which must go back through free and not
// delete.
struct AlignedFree
{
    void operator()(void* p) const { free(p); }
};
}

// Frees the previous block first, so pointers into it, such as cachedPose, end here. The new
// memory is uninitialised, and null when the allocation fails.
void* SkinMeshInfo::AllocateTempMemory(size_t bytes)
{
    free(tempMemory);
    tempMemory = malloc(bytes);
    return tempMemory;
}

// Everything is reset before the arguments are tested, so each failing path leaves zero counts,
// null pointers and no block. On success the matrices and weights are still uninitialised; the
// caller fills them through the two GetWritable methods.
bool SkinMeshInfo::AllocateArrays(int bones, int blendShapes)
{
    Release();
    boneCount = 0;
    blendShapeCount = 0;
    cachedPose = nullptr;
    blendShapeWeights = nullptr;
    if (bones < 0 || blendShapes < 0)
        return false;
    if (bones == 0 && blendShapes == 0)
        return true;
    // aligned_alloc wants a size that is a multiple of the alignment. Three 64-byte matrices and
    // five weights need 212 bytes, which round up to 256.
    const size_t bytes = sizeof(Matrix4x4f) * size_t(bones) + sizeof(float) * size_t(blendShapes);
    tempMemory = aligned_alloc(64, (bytes + 63) / 64 * 64);
    if (tempMemory == nullptr)
        return false;
    boneCount = bones;
    blendShapeCount = blendShapes;
    if (bones != 0)
        cachedPose = static_cast<const Matrix4x4f*>(tempMemory);
    // The weights start right behind the last matrix. GetWritableBlendShapeWeights repeats this
    // sum, so the two must change together.
    if (blendShapes != 0)
        blendShapeWeights = reinterpret_cast<const float*>(static_cast<uint8_t*>(tempMemory) +
                                                           sizeof(Matrix4x4f) * size_t(bones));
    return true;
}

Matrix4x4f* SkinMeshInfo::GetWritableBoneMatrices() const
{
    return boneCount != 0 && tempMemory != nullptr ? static_cast<Matrix4x4f*>(tempMemory) : nullptr;
}

float* SkinMeshInfo::GetWritableBlendShapeWeights() const
{
    if (blendShapeCount == 0 || tempMemory == nullptr)
        return nullptr;
    return reinterpret_cast<float*>(static_cast<uint8_t*>(tempMemory) + sizeof(Matrix4x4f) * size_t(boneCount));
}

// May be called repeatedly, since free accepts null. The counts and the pointers into the block
// stay set, so they must not be followed afterwards.
void SkinMeshInfo::Release()
{
    free(tempMemory);
    tempMemory = nullptr;
}

// Does no validation beyond the bone count; strides, offsets and indices are taken on trust from
// DeformSkinnedMesh. Output bytes outside the skinned channels are not written.
void SkinVerticesGeneric(const SkinMeshInfo& info)
{
    typedef void (*Loop)(const SkinMeshInfo&);
    static const Loop kLoops[3][3] = {
        {SkinStrided<1, false, false>, SkinStrided<2, false, false>, SkinStrided<4, false, false>},
        {SkinStrided<1, true, false>, SkinStrided<2, true, false>, SkinStrided<4, true, false>},
        {SkinStrided<1, true, true>, SkinStrided<2, true, true>, SkinStrided<4, true, true>},
    };
    const int bones = info.bonesPerVertex;
    const int column = bones == 1 ? 0 : bones == 2 ? 1 : bones == 4 ? 2 : -1;
    if (column < 0)
        return;
    // Tangents without normals fall into row 0, the same reading of the record that SkinnedBytes
    // uses.
    const int row = !info.hasNormals ? 0 : info.hasTangents ? 2 : 1;
    kLoops[row][column](info);
}

bool SkinVerticesVector(const SkinMeshInfo& info)
{
    // Must come before ChooseRoutine, which would pick a routine that also handles normals.
    if (info.hasTangents && !info.hasNormals)
        return false;
    // The vector routines know only the packed layout.
    const int packed = info.GetSkinnedStride();
    if (info.inStride != packed || info.outStride != packed || (info.hasNormals && info.normalOffset != 12) ||
        (info.hasTangents && info.tangentOffset != 24))
        return false;
    SkinRoutine routine = ChooseRoutine(info);
    if (routine == nullptr)
        return true;
    const uint8_t* begin = static_cast<const uint8_t*>(info.inVertices);
    // The routines take an end pointer instead of a count: 100 vertices of 24 bytes end 2400 bytes
    // past the start.
    routine(info.cachedPose, begin, begin + size_t(info.inStride) * size_t(info.vertexCount), info.influences,
            info.outVertices);
    return true;
}

bool DeformSkinnedMesh(SkinMeshInfo& info)
{
    const int needed = SkinnedBytes(info);
    const bool bones = info.boneCount != 0;
    const bool shapes = info.blendShapeCount != 0;
    // Checked up front: a bone index past the matrices or a stride shorter than the channels
    // would read or write outside the buffers.
    bool valid = info.vertexCount >= 0 && info.boneCount >= 0 && info.blendShapeCount >= 0 && OffsetsValid(info) &&
                 info.inStride >= needed && info.outStride >= needed;
    // Null buffers are accepted for an empty mesh, which has nothing to read or write.
    if (valid && info.vertexCount > 0)
        valid = info.inVertices != nullptr && info.outVertices != nullptr;
    // The order of these tests matters: IndicesInRange computes its stride from the bone count and
    // reads the influences.
    if (valid && bones)
        valid = (info.bonesPerVertex == 1 || info.bonesPerVertex == 2 || info.bonesPerVertex == 4) &&
                info.cachedPose != nullptr && info.influences != nullptr && IndicesInRange(info);
    if (valid && shapes)
        valid = info.blendShapeWeights != nullptr;
    if (!valid)
    {
        ErrorString("Skinned mesh cannot be skinned: incomplete or inconsistent skinning data");
        return false;
    }
    if (info.vertexCount == 0)
        return true;

    const size_t count = size_t(info.vertexCount);
    if (!bones && !shapes)
    {
        // With equal strides one copy moves whole vertices, including bytes of other channels;
        // with different strides only the skinned bytes of each vertex move.
        if (info.inStride == info.outStride)
            memcpy(info.outVertices, info.inVertices, size_t(info.inStride) * count);
        else
            for (size_t v = 0; v < count; ++v)
                memcpy(static_cast<uint8_t*>(info.outVertices) + v * size_t(info.outStride),
                       static_cast<const uint8_t*>(info.inVertices) + v * size_t(info.inStride), size_t(needed));
        return true;
    }

    // A shallow copy whose input can be redirected without changing the caller's record. It shares
    // the owned block and so must not be released.
    SkinMeshInfo pass = info;
    std::unique_ptr<uint8_t, AlignedFree> scratch;
    if (shapes)
    {
        BlendShapeJob job;
        job.inVertices = info.inVertices;
        job.inStride = info.inStride;
        job.normalOffset = info.normalOffset;
        job.tangentOffset = info.tangentOffset;
        job.hasNormals = info.hasNormals;
        job.hasTangents = info.hasTangents;
        job.vertexCount = info.vertexCount;
        job.blendShapeWeights = info.blendShapeWeights;
        job.blendShapeCount = info.blendShapeCount;
        job.blendShapes = info.blendShapes;
        // The blend job is given just the input stride, so it can write directly only where the
        // output has the same one.
        if (!bones && info.inStride == info.outStride)
        {
            // Blended straight into the destination: nothing else is left to do.
            ApplyBlendShapes(job, static_cast<uint8_t*>(info.outVertices));
            return true;
        }
        const size_t bytes = size_t(info.inStride) * count;
        // The size is rounded up to the 16-byte alignment: 3 vertices of 12 bytes need 36 and get
        // 48.
        scratch.reset(static_cast<uint8_t*>(aligned_alloc(16, (bytes + 15) / 16 * 16)));
        if (scratch == nullptr)
        {
            ErrorString("Skinned mesh cannot be skinned: out of memory for blend shapes");
            return false;
        }
        ApplyBlendShapes(job, scratch.get());
        pass.inVertices = scratch.get();
        if (!bones)
        {
            for (size_t v = 0; v < count; ++v)
                memcpy(static_cast<uint8_t*>(info.outVertices) + v * size_t(info.outStride),
                       scratch.get() + v * size_t(info.inStride), size_t(needed));
            return true;
        }
    }
    // From here pass reads the blended scratch vertices if there were shapes, otherwise the
    // source.
    if (!SkinVerticesVector(pass))
        SkinVerticesGeneric(pass);
    return true;
}

// The result is dropped, so a failed record shows up only through the error that DeformSkinnedMesh
// reports.
void* DeformSkinnedMeshJob(void* info)
{
    DeformSkinnedMesh(*static_cast<SkinMeshInfo*>(info));
    return nullptr;
}
