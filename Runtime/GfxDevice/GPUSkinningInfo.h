#pragma once
// GPUSkinningInfo: a skinned mesh deformed on the GPU into its destination vertex buffer.
// The device that skins on the GPU makes the object; the threaded client wraps one.
#include <cstdint>

class VBO;
struct Matrix4x4f;

class GPUSkinningInfo
{
public:
    GPUSkinningInfo() = default;
    virtual ~GPUSkinningInfo() = default;
    GPUSkinningInfo(const GPUSkinningInfo&) = delete;
    GPUSkinningInfo& operator=(const GPUSkinningInfo&) = delete;

    virtual int GetVertexCount() const = 0;
    virtual uint32_t GetChannelMask() const = 0;
    virtual int GetStride() const = 0;
    virtual VBO* GetDestVBO() const = 0;
    virtual int GetBonesPerVertex() const = 0;
    virtual void SetVertexCount(int count) = 0;
    virtual void SetChannelMask(uint32_t mask) = 0;
    virtual void SetStride(int stride) = 0;
    virtual void SetDestVBO(VBO* vbo) = 0;
    virtual void SetBonesPerVertex(int bones) = 0;
    // Vertices: stride bytes each; influences: 4, 16 or 32 bytes per vertex for 1, 2 or 4 bones.
    virtual void UpdateSourceData(const void* vertices, const void* influences, bool force) = 0;
    virtual void UpdateSourceBones(int boneCount, const Matrix4x4f* boneMatrices) = 0;
    virtual void SkinToDestVBO(bool runNow) = 0;
};
