#include "Runtime/Meshes/SkinMeshInfo.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Core/Logging.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/VectorRoutines.h"

namespace
{
typedef void (*SkinRoutine)(const Matrix4x4f*, const void*, const void*, const void*, void*);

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
    if (info.hasTangents && !info.hasNormals)
        return nullptr;
    return kRoutines[row][column];
}

int InfluenceBytes(int bonesPerVertex)
{
    return bonesPerVertex == 1 ? 4 : bonesPerVertex * 8;
}

bool IndicesInRange(const SkinMeshInfo& info)
{
    const uint8_t* record = static_cast<const uint8_t*>(info.influences);
    const int stride = InfluenceBytes(info.bonesPerVertex);
    const int indexOffset = info.bonesPerVertex == 1 ? 0 : info.bonesPerVertex * 4;
    for (int v = 0; v < info.vertexCount; ++v, record += stride)
    {
        for (int b = 0; b < info.bonesPerVertex; ++b)
        {
            uint32_t index;
            memcpy(&index, record + indexOffset + 4 * b, 4);
            if (index >= static_cast<uint32_t>(info.boneCount))
                return false;
        }
    }
    return true;
}
}

void* SkinMeshInfo::AllocateTempMemory(size_t bytes)
{
    free(tempMemory);
    tempMemory = malloc(bytes);
    return tempMemory;
}

void SkinMeshInfo::Release()
{
    free(tempMemory);
    tempMemory = nullptr;
}

bool DeformSkinnedMesh(SkinMeshInfo& info)
{
    SkinRoutine routine = ChooseRoutine(info);
    const int packed = info.GetSkinnedStride();
    if (routine == nullptr || info.inVertices == nullptr || info.outVertices == nullptr ||
        info.influences == nullptr || info.cachedPose == nullptr || info.vertexCount < 0 ||
        info.inStride < packed || info.outStride < packed || !IndicesInRange(info))
    {
        ErrorString("Skinned mesh cannot be skinned: incomplete or inconsistent skinning data");
        return false;
    }
    if (info.vertexCount == 0)
        return true;

    // The routines read and write packed streams; gather and scatter when the strides are wider.
    const uint8_t* source = static_cast<const uint8_t*>(info.inVertices);
    std::vector<uint8_t> packedSource;
    if (info.inStride != packed)
    {
        packedSource.resize(static_cast<size_t>(info.vertexCount) * packed);
        for (int v = 0; v < info.vertexCount; ++v)
            memcpy(&packedSource[static_cast<size_t>(v) * packed], source + static_cast<size_t>(v) * info.inStride,
                   packed);
        source = packedSource.data();
    }
    uint8_t* destination = static_cast<uint8_t*>(info.outVertices);
    std::vector<uint8_t> packedOut;
    if (info.outStride != packed)
    {
        packedOut.resize(static_cast<size_t>(info.vertexCount) * packed);
        destination = packedOut.data();
    }
    routine(info.cachedPose, source, source + static_cast<size_t>(info.vertexCount) * packed, info.influences,
            destination);
    if (!packedOut.empty())
    {
        uint8_t* out = static_cast<uint8_t*>(info.outVertices);
        for (int v = 0; v < info.vertexCount; ++v)
            memcpy(out + static_cast<size_t>(v) * info.outStride, &packedOut[static_cast<size_t>(v) * packed], packed);
    }
    return true;
}

void* DeformSkinnedMeshJob(void* info)
{
    DeformSkinnedMesh(*static_cast<SkinMeshInfo*>(info));
    return nullptr;
}
