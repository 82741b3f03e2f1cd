#pragma once
// The device's buffer for geometry built every frame: chunks in client memory, or in rings
// of GL buffer objects so a buffer the GPU may still read is not rewritten in the same frame.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GLES/ApiGLES.h"
#include "Runtime/GfxDevice/VBO.h"

class GfxDeviceGLES20;

class DynamicBufferRingGLES2
{
public:
    DynamicBufferRingGLES2(GLenum target, int count, size_t bytes);
    ~DynamicBufferRingGLES2();
    DynamicBufferRingGLES2(const DynamicBufferRingGLES2&) = delete;
    DynamicBufferRingGLES2& operator=(const DynamicBufferRingGLES2&) = delete;

    void* BeginWrite(size_t bytes);
    // Commits the write (0: the begun size) and answers the buffer to draw from.
    GLuint Commit(size_t bytes);
    GLuint Current() const { return m_LastCommitted < 0 ? 0 : m_Buffers[static_cast<size_t>(m_LastCommitted)]; }
    size_t CurrentSize() const { return m_Sizes.empty() ? 0 : m_Sizes[0]; }
    int GetCount() const { return static_cast<int>(m_Buffers.size()); }
    int GetLastCommitted() const { return m_LastCommitted; }
    // Makes the buffers again after the context was lost.
    void Recreate();

private:
    GLenum m_Target;
    std::vector<GLuint> m_Buffers;
    std::vector<size_t> m_Sizes;
    size_t m_InitialBytes;
    int m_Next = 0;
    int m_LastCommitted = -1;
    std::vector<uint8_t> m_Staging;
    size_t m_Writing = 0;
};

class DynamicGLES2VBO : public DynamicVBO
{
public:
    explicit DynamicGLES2VBO(GfxDeviceGLES20& device);
    ~DynamicGLES2VBO() override;

    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int kind, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(uint32_t vertexCount, uint32_t indexCount) override;
    void DrawChunk(const ShaderChannelBindings& bindings) override;
    void Recreate() override { RebuildAfterContextLoss(); }
    void RebuildAfterContextLoss();

    // Raw writes for other draw paths: client memory unless a buffer object is forced or the
    // device draws dynamic data from buffers. EndRawWrite answers the buffer to bind (0: client).
    void* BeginRawWrite(GLenum target, size_t bytes, bool forceBuffer);
    GLuint EndRawWrite(size_t bytes, bool forceBuffer);
    uint8_t* ClientVertexArea() { return m_ClientVertices.data(); }
    bool UsesRings() const { return m_SmallVertexRing != nullptr; }
    // The largest number of quads a chunk may hold: every index must reach its vertex in 16 bits.
    static constexpr uint32_t kMaxQuads = 16380;
    GLuint GetQuadIndexBuffer();

private:
    DynamicBufferRingGLES2* PickRing(DynamicBufferRingGLES2* small, DynamicBufferRingGLES2* large, size_t bytes);

    GfxDeviceGLES20& m_Device;
    std::vector<uint8_t> m_ClientVertices;
    std::vector<uint8_t> m_ClientIndices;
    bool m_ClientArrays = false;
    DynamicBufferRingGLES2* m_SmallVertexRing = nullptr;
    DynamicBufferRingGLES2* m_SmallIndexRing = nullptr;
    DynamicBufferRingGLES2* m_LargeVertexRing = nullptr;
    DynamicBufferRingGLES2* m_LargeIndexRing = nullptr;
    DynamicBufferRingGLES2* m_ChunkVertexRing = nullptr;
    DynamicBufferRingGLES2* m_ChunkIndexRing = nullptr;
    DynamicBufferRingGLES2* m_RawRing = nullptr;
    uint32_t m_Stride = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
    const void* m_ChannelPointers[6] = {};
    GLuint m_QuadIndexBuffer = 0;
};
