#pragma once
// Vertex buffers of the OpenGL ES 3.0 device: GLES3VBO keeps each stream in up to three
// pooled buffers used in rotation (a buffer the GPU may still read is never rewritten) with
// a CPU copy, and the indices in a pooled buffer with a CPU copy; DynamicGLES3VBO hands out
// per-frame chunks, small ones from CPU memory, larger ones in mapped pooled buffers.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GLES30/ApiGLES30.h"
#include "Runtime/GfxDevice/VBO.h"

struct ShaderChannelBindings;
class DataBufferGLES30;
class GfxDeviceGLES30;

enum { kAttributeLocationCountGLES30 = 11 };

// One draw's vertex attributes, by location 0-10.
struct AttributeDescriptionGLES30
{
    struct Entry
    {
        int format = 0;
        int dimension = 0;
        int stride = 0;
        // An address in client memory, or the offset inside buffer (GLESSourcePointer).
        const void* pointer = nullptr;
        GLuint buffer = 0;
    };
    Entry entries[kAttributeLocationCountGLES30];
    uint32_t mask = 0;
    // Unique to each fill by GLES3VBO::SetupVertexAttributes; 0 for a description filled by
    // hand. Applying the same stamped description again, with nothing applied or forgotten
    // in between, has nothing to do.
    uint64_t stamp = 0;
};

// The bindings target input carried by a location (1, 2, 3, 5 .. 12).
int TargetForLocationGLES30(int location);
GLenum GLTypeOfChannelFormatGLES30(int format);
GLenum GLModeOfTopologyGLES30(int topology);
int PrimitiveCountGLES30(int topology, int count);
void ApplyVertexAttributes(const AttributeDescriptionGLES30& description);
void DisableAllVertexAttributes();
// The process-wide mask of enabled attribute arrays.
uint32_t GetEnabledAttributeMaskGLES30();
// Adds the position and normal inputs of fixed-function coordinate generation.
void AddTexGenInputsGLES30(AttributeDescriptionGLES30& description, bool positionPresent,
                           const AttributeDescriptionGLES30::Entry& position, bool normalPresent,
                           const AttributeDescriptionGLES30::Entry& normal);

class GLES3VBO : public VBO
{
public:
    explicit GLES3VBO(GfxDeviceGLES30& device);
    ~GLES3VBO() override;

    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const IndexBufferData& data) override;
    void DrawVBO(const ShaderChannelBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                 uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawCustomIndexed(const ShaderChannelBindings& bindings, const uint16_t* indices, uint32_t indexCount,
                           int topology, uint32_t firstVertex, uint32_t endVertex, uint32_t vertexCount) override;
    void RebuildAfterContextLoss() override;
    bool MapVertexStream(VertexStreamMapping& out, int stream) override;
    void UnmapVertexStream(int stream) override;
    bool VertexBufferNeedsRefill() const override { return false; }
    bool IndexBufferNeedsRefill() const override { return false; }
    bool KeepsVerticesInClientMemory() const override { return false; }
    bool KeepsIndicesInClientMemory() const override { return true; }
    int BufferObjectBytes() const override;
    // The CPU copies kept of the streams that may be mapped.
    uint64_t GetRuntimeMemorySize() const override;
    void ReleaseAllBuffers();

    // Stream 0's buffer as a transform-feedback destination of vertex count x stride bytes.
    GLuint PrepareTransformFeedbackTarget();
    void SetupVertexAttributes(AttributeDescriptionGLES30& description, const ShaderChannelBindings& bindings) const;
    int GetCurrentBufferIndex(int stream) const { return m_StreamBuffers[stream].current; }
    DataBufferGLES30* GetStreamBuffer(int stream, int slot) const { return m_StreamBuffers[stream].buffers[slot]; }
    DataBufferGLES30* GetIndexBuffer() const { return m_IndexBuffer; }
    int GetVertexCount() const { return m_VertexCount; }
    uint32_t GetStreamStride(int stream) const { return m_StreamBuffers[stream].stride; }

private:
    struct StreamBuffers
    {
        uint32_t channelMask = 0;
        uint32_t stride = 0;
        int current = 0;
        DataBufferGLES30* buffers[3] = {};
        uint8_t* cpu = nullptr;
        size_t cpuBytes = 0;
    };
    int VertexBindingFor(int stream) const;
    void DrawIndexed(const ShaderChannelBindings& bindings, DataBufferGLES30* indexBuffer, int topology,
                     uint32_t count, uint32_t byteOffset, uint32_t vertexCount);
    void FreeCpuCopies();
    // Fills m_Description for the bindings unless it already holds their inputs.
    void DescribeVertexAttributes(const ShaderChannelBindings& bindings);

    GfxDeviceGLES30& m_Device;
    StreamBuffers m_StreamBuffers[kMaxVertexStreams];
    VertexChannelInfo m_Channels[6];
    DataBufferGLES30* m_IndexBuffer = nullptr;
    std::vector<uint16_t> m_Indices;
    // The last draw's inputs, kept while its bindings and stream buffers stand: only the
    // entries of the mask are meaningful.
    AttributeDescriptionGLES30 m_Description;
    uint8_t m_DescribedChannels[kVertexCompTargetCount] = {};
    GLuint m_DescribedNames[kMaxVertexStreams] = {};
    bool m_DescriptionValid = false;
};

class DynamicGLES3VBO : public DynamicVBO
{
public:
    explicit DynamicGLES3VBO(GfxDeviceGLES30& device);
    ~DynamicGLES3VBO() override;

    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int kind, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(uint32_t vertexCount, uint32_t indexCount) override;
    void DrawChunk(const ShaderChannelBindings& bindings) override;
    void RebuildAfterContextLoss();

    bool ChunkVerticesInBuffer() const { return m_VertexBuffer != nullptr; }
    bool ChunkIndicesInBuffer() const { return m_IndexBuffer != nullptr; }
    DataBufferGLES30* GetQuadIndexBuffer() const { return m_QuadIndexBuffer; }

private:
    void FinishChunk();
    DataBufferGLES30* QuadIndexBuffer(uint32_t vertexCount);

    GfxDeviceGLES30& m_Device;
    std::vector<uint8_t> m_CpuVertices;
    std::vector<uint16_t> m_CpuIndices;
    DataBufferGLES30* m_VertexBuffer = nullptr;
    DataBufferGLES30* m_IndexBuffer = nullptr;
    DataBufferGLES30* m_QuadIndexBuffer = nullptr;
    uint32_t m_VertexBytes = 0;
    uint32_t m_IndexBytes = 0;
    int m_Kind = 0;
    uint32_t m_Mask = 0;
    uint32_t m_Stride = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
    bool m_VerticesMapped = false;
    bool m_IndicesMapped = false;
};
