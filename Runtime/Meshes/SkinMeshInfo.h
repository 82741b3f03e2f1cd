#pragma once
// The skinning record of one skinned mesh: where its source vertices, bone influences and
// blend shapes are, the bone matrices and blend-shape weights of this frame and where the
// skinned vertices go. The device points the output at mapped vertex-buffer memory; the
// record owns one block (bone matrices, then weights) that Release frees once the batch is
// done.
#include <cstddef>
#include <cstdint>

struct Matrix4x4f;
struct BlendShapeData;
class VBO;
class GPUSkinningInfo;

struct SkinMeshInfo
{
    // Source vertices: position at byte 0, then a normal and a tangent when present, at
    // their offsets inside a vertex, inStride apart.
    const void* inVertices = nullptr;
    int inStride = 0;
    int vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    int normalOffset = 12;
    int tangentOffset = 24;
    // Per vertex: one bone index, two weights and two indices, or four of each.
    const void* influences = nullptr;
    int bonesPerVertex = 1;
    // boneCount matrices; no bone skinning when boneCount is 0.
    const Matrix4x4f* cachedPose = nullptr;
    int boneCount = 0;
    // Weights of the leading blend-shape channels that take part; none when the count is 0.
    const float* blendShapeWeights = nullptr;
    int blendShapeCount = 0;
    const BlendShapeData* blendShapes = nullptr;

    // Where the skinned vertices are written, outStride apart (the device may redirect it).
    void* outVertices = nullptr;
    int outStride = 0;
    // Memory the record owns for this frame (bone matrices and weights); freed by Release.
    void* tempMemory = nullptr;
    VBO* vbo = nullptr;
    // Skinned by the device on the GPU instead; the CPU routines never see such a record.
    bool onGPU = false;
    GPUSkinningInfo* gpuSkinning = nullptr;

    // Back to an empty record (the owned block must have been released or handed on).
    void Clear() { *this = SkinMeshInfo(); }
    // Bytes each skinned vertex takes in the packed output.
    int GetSkinnedStride() const { return 12 + (hasNormals ? 12 : 0) + (hasTangents ? 16 : 0); }
    // Allocates the owned temporary buffer (freed by Release).
    void* AllocateTempMemory(size_t bytes);
    // One 64-byte aligned block: boneCount matrices, then blendShapeCount floats. Sets the
    // counts, cachedPose (when there are bones) and blendShapeWeights (when there are
    // weights) and returns the writable matrices (null without bones). No block when both
    // counts are 0; false when the block cannot be had (counts left at 0).
    bool AllocateArrays(int bones, int blendShapes);
    Matrix4x4f* GetWritableBoneMatrices() const;
    float* GetWritableBlendShapeWeights() const;
    void Release();
};

// Deforms the record's vertices into its output: blend shapes first, then bones; a plain
// copy with neither. False (reported) for a record that cannot be skinned (no source, no
// output, a bone count it does not support, a bone index out of range, strides too small).
bool DeformSkinnedMesh(SkinMeshInfo& info);
// Job-scheduler entry: the data is a SkinMeshInfo.
void* DeformSkinnedMeshJob(void* info);

// Bone skinning from inVertices to outVertices at the record's real strides and offsets.
void SkinVerticesGeneric(const SkinMeshInfo& info);
// The vector routines for the packed stream (stride 12, 24 or 40, normal at 12, tangent at
// 24); false when they cannot serve the record, which then needs the generic loops.
bool SkinVerticesVector(const SkinMeshInfo& info);
