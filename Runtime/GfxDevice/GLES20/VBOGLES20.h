#pragma once
// Vertex buffers of the OpenGL ES 2.0 device: a mesh's vertices and indices in GL buffer
// objects (a ring of three when a stream is rewritten often), or drawn from the CPU copy
// where that is cheaper, and the attribute set-up every draw of the device shares.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GLES/ApiGLES.h"
#include "Runtime/GfxDevice/BufferedVBO.h"

struct ShaderChannelBindings;
class GfxDeviceGLES20;

// Where one source channel's data is for a draw.
struct ChannelSourceGLES2
{
    const void* pointer = nullptr; // address, or offset into the bound buffer
    GLsizei stride = 0;
    GLint components = 0;
    GLenum type = GL_FLOAT;
    bool present = false;
};

// Enables and points the attribute arrays the bindings want; channels not present are left
// out. Adds the position and normal inputs of fixed-function coordinate generation.
void SetupVertexAttributesGLES2(GfxDeviceGLES20& device, const ShaderChannelBindings& bindings,
                                const ChannelSourceGLES2 sources[6]);
// The attribute array of a bindings target input, or -1.
int AttributeArrayForTarget(int target);

// The CPU copy of the vertices is the BufferedVBO block: what is uploaded, drawn from as
// client arrays and handed out when a stream is mapped.
class GLES2VBO : public BufferedVBO
{
public:
    explicit GLES2VBO(GfxDeviceGLES20& device);
    ~GLES2VBO() override;

    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const IndexBufferData& data) override;
    void DrawVBO(const ShaderChannelBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                 uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawCustomIndexed(const ShaderChannelBindings& bindings, const uint16_t* indices, uint32_t indexCount,
                           int topology, uint32_t firstVertex, uint32_t endVertex, uint32_t vertexCount) override;
    void RebuildAfterContextLoss() override;
    bool MapVertexStream(VertexStreamMapping& out, int stream) override;
    void UnmapVertexStream(int stream) override;
    bool VertexBufferNeedsRefill() const override;
    bool IndexBufferNeedsRefill() const override;
    bool KeepsVerticesInClientMemory() const override { return m_VertexBuffers[0] == 0; }
    bool KeepsIndicesInClientMemory() const override { return m_IndexBuffer == 0; }
    int BufferObjectBytes() const override { return 0; }
    void ForgetBufferObjects() override;
    // A skin target is written from the CPU each frame: its buffer objects go, and the
    // refill that follows specifies them afresh.
    void PrepareAsSkinTarget() override { DeleteBuffers(); }
    // Readers of the client data must not see the freed block.
    void DropVertexCopy() override
    {
        FreeData();
        m_ClientVertexData = nullptr;
    }

    // Whether the rules pick buffer objects for the vertices and the indices.
    bool WantsVertexBuffer() const;
    bool WantsIndexBuffer() const;
    int GetVertexBufferCount() const { return m_BufferCount; }
    GLuint GetVertexBufferName(int index) const { return index >= 0 && index < 3 ? m_VertexBuffers[index] : 0; }
    GLuint GetIndexBufferName() const { return m_IndexBuffer; }

private:
    bool HasDynamicStream() const;
    void UploadVertices(bool recreate);
    void DeleteBuffers();
    // Drops the memory records of the vertex buffers from the given one on, and of the index buffer.
    void ForgetMemoryRecords(int firstVertexBuffer, bool index) const;
    void Draw(const ShaderChannelBindings& bindings, GLuint indexBuffer, const void* indices, uint32_t count,
              int topology, uint32_t vertexCount);

    GfxDeviceGLES20& m_Device;
    GLuint m_VertexBuffers[3] = {};
    int m_BufferCount = 0;
    int m_CurrentBuffer = 0;
    GLuint m_IndexBuffer = 0;
    std::vector<uint16_t> m_Indices;
    // Mapped through the buffer-mapping extensions; else the CPU copy was handed out.
    bool m_MappedDirectly = false;
};
