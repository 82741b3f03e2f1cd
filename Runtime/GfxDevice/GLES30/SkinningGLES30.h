#pragma once
// GPU skinning of the OpenGL ES 3.0 device by transform feedback: a generated vertex
// program blends each source vertex by its bone matrices and writes position, normal and
// tangent straight into stream 0 of the destination vertex buffer, with rasterisation off.
// The bone matrices live in a uniform array, a uniform buffer or a float texture, chosen by
// the bone count and the device's limits. Jobs are queued and run in one pass, by program.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES30/ApiGLES30.h"
#include "Runtime/GfxDevice/GPUSkinningInfo.h"

class DataBufferGLES30;

enum TFMethodKind
{
    kTFMethodUniform = 0,
    kTFMethodUniformBuffer = 1,
    kTFMethodTexture = 2,
};

class TFMethod
{
public:
    explicit TFMethod(int kind) : m_Kind(kind) {}
    virtual ~TFMethod() = default;
    virtual float* Map(int floatCount) = 0;
    virtual void Commit() = 0;
    virtual void Bind(GLint location) = 0;
    virtual void Unbind() = 0;
    virtual bool CanHandle(int boneCount) const = 0;
    int GetKind() const { return m_Kind; }

private:
    int m_Kind;
};

// The bone store for a bone count (rounded to 8) under the current capabilities.
std::unique_ptr<TFMethod> CreateTFMethodFor(int boneCount);
bool UniformTFMethodCanHandle(int boneCount);
bool UniformBufferTFMethodCanHandle(int boneCount);
bool TextureTFMethodCanHandle(int boneCount);

// The generated vertex text of a skinning program.
std::string GenerateSkinningVertexText(uint32_t channelMask, int bonesPerVertex, int methodKind, int boneCount);
// The cache key of a skinning program.
uint64_t SkinningProgramKey(uint32_t channelMask, int bonesPerVertex, int methodKind, int boneCount);
// Deletes every cached skinning program and the shared fragment shader.
void ReleaseSkinningPrograms();
size_t GetSkinningProgramCount();
// Runs every queued job (with rasterisation discarded), then empties the queue.
void RunSkinningQueue();
size_t GetQueuedSkinCount();
// Forgets the queue (a skin being destroyed leaves it).
void RemoveFromSkinningQueue(class TransformFeedbackSkinningInfo* skin);

class TransformFeedbackSkinningInfo : public GPUSkinningInfo
{
public:
    TransformFeedbackSkinningInfo() = default;
    ~TransformFeedbackSkinningInfo() override;

    int GetVertexCount() const override { return m_VertexCount; }
    uint32_t GetChannelMask() const override { return m_ChannelMask; }
    int GetStride() const override { return m_Stride; }
    VBO* GetDestVBO() const override { return m_DestVBO; }
    int GetBonesPerVertex() const override { return m_BonesPerVertex; }
    void SetVertexCount(int count) override { m_VertexCount = count; }
    void SetChannelMask(uint32_t mask) override { m_ChannelMask = mask; }
    void SetStride(int stride) override { m_Stride = stride; }
    void SetDestVBO(VBO* vbo) override { m_DestVBO = vbo; }
    void SetBonesPerVertex(int bones) override { m_BonesPerVertex = bones; }
    void UpdateSourceData(const void* vertices, const void* influences, bool force) override;
    void UpdateSourceBones(int boneCount, const Matrix4x4f* boneMatrices) override;
    void SkinToDestVBO(bool runNow) override;

    // Runs this job now (inside the queue's pass).
    void RunJob();
    int GetBoneCount() const { return m_BoneCount; }
    const TFMethod* GetBoneStore() const { return m_BoneStore.get(); }
    GLuint GetProgramName() const;
    GLuint GetSourceBuffer() const { return m_SourceBuffer; }
    uint32_t GetSourceCapacity() const { return m_SourceCapacity; }
    int FloatsPerVertex() const;

private:
    void PrepareProgram();

    int m_VertexCount = 0;
    uint32_t m_ChannelMask = 0;
    int m_Stride = 0;
    VBO* m_DestVBO = nullptr;
    int m_BonesPerVertex = 4;
    GLuint m_SourceBuffer = 0;
    uint32_t m_SourceCapacity = 0;
    std::unique_ptr<TFMethod> m_BoneStore;
    int m_BoneCount = 0;
    GLuint m_VertexArray = 0;
    GLuint m_TransformFeedback = 0;
    const struct SkinningProgramGLES30* m_Program = nullptr;
};
