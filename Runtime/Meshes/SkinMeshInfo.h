#pragma once
// The skinning record of one skinned mesh for CPU skinning: where its source vertices and
// bone influences are, the bone matrices of this frame and where the skinned vertices go.
// The device points the output at mapped vertex-buffer memory; the record owns a temporary
// buffer that Release frees once the batch is done.
#include <cstddef>
#include <cstdint>

struct Matrix4x4f;
class VBO;

struct SkinMeshInfo
{
    // Source vertices: position, then a normal and a tangent when present, inStride apart.
    const void* inVertices = nullptr;
    int inStride = 0;
    int vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    // Per vertex: one bone index, two weights and two indices, or four of each.
    const void* influences = nullptr;
    int bonesPerVertex = 1;
    const Matrix4x4f* cachedPose = nullptr;
    int boneCount = 0;

    // Where the skinned vertices are written, outStride apart (the device may redirect it).
    void* outVertices = nullptr;
    int outStride = 0;
    // Memory the record owns for this frame (bone matrices, staging); freed by Release.
    void* tempMemory = nullptr;
    VBO* vbo = nullptr;

    // Bytes each skinned vertex takes in the output.
    int GetSkinnedStride() const { return 12 + (hasNormals ? 12 : 0) + (hasTangents ? 16 : 0); }
    // Allocates the owned temporary buffer (freed by Release).
    void* AllocateTempMemory(size_t bytes);
    void Release();
};

// Skins the record's vertices into its output; false (reported) for a record that cannot
// be skinned (no source, no output, a bone count it does not support, strides too small).
bool DeformSkinnedMesh(SkinMeshInfo& info);
// Job-scheduler entry: the data is a SkinMeshInfo.
void* DeformSkinnedMeshJob(void* info);
