// The mesh's vertex buffer: created on demand, refilled only when something is dirty or
// more channels are asked for, and the CPU copies dropped after a non-readable upload.
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"

VBO* Mesh::GetMeshBuffer(uint32_t wantedChannels)
{
    // Such a mesh may have given up its CPU copies in UploadMeshData. Going on could refill the
    // buffer from freed vertices or, with the indices gone, delete it, so the buffer is returned
    // as it is, whatever channels are wanted.
    if (!m_IsReadable && !m_KeepVertices && m_VBO != nullptr)
        return m_VBO;
    if (m_Dynamic && m_VBO != nullptr && m_VBO->VertexBufferNeedsRefill())
        m_VerticesDirty = true;
    const uint32_t channels = wantedChannels != 0 ? wantedChannels : kVertexMaskVertex;
    // The mask test finds wanted channels that were not uploaded yet: wanted 5 with uploaded 1
    // leaves 4 and refills, while wanted 1 with uploaded 5 leaves 0.
    if (m_VBO == nullptr || (channels & ~m_UploadedChannels) != 0 || m_VerticesDirty || m_IndicesDirty)
        UpdateVertexBuffer(channels);
    return m_VBO;
}

VBO* Mesh::UpdateVertexBuffer(uint32_t channels)
{
    GfxDevice* device = CurrentGfxDevice();
    // Without indices there is nothing to draw, so an existing buffer is given up and callers get
    // null.
    if (m_IndexBuffer.empty())
    {
        if (m_VBO != nullptr && device != nullptr)
            device->DeleteVBO(m_VBO);
        m_VBO = nullptr;
        return nullptr;
    }
    if (device == nullptr)
        return m_VBO;
    if (m_VBO == nullptr)
    {
        m_VBO = device->CreateVBO();
        if (m_VBO == nullptr)
            return nullptr;
        m_VBO->SetBufferFlag(m_BufferFlag);
        // A new buffer holds nothing yet.
        m_VerticesDirty = true;
        m_IndicesDirty = true;
    }
    // Earlier channels are kept in the request, so users asking for different sets do not make the
    // buffer switch back and forth. Asking for 1 after 4 uploads 5.
    const uint32_t uploaded = channels | m_UploadedChannels;
    if (m_VerticesDirty || uploaded != m_UploadedChannels)
    {
        if (m_Dynamic)
            m_VBO->SetStreamUsage(0, 2);
        VertexBufferData data;
        GetVertexBufferData(data, uploaded);
        m_VBO->UpdateVertexData(data);
    }
    if (m_IndicesDirty)
    {
        if (m_Dynamic)
            m_VBO->SetIndexUsageDynamic(true);
        IndexBufferData data;
        GetIndexBufferData(data);
        m_VBO->UpdateIndexData(data);
    }
    m_VerticesDirty = false;
    m_IndicesDirty = false;
    m_UploadedChannels = uploaded;
    return m_VBO;
}

void Mesh::EnsureColorChannel(uint32_t channels)
{
    // Colour is added on request, and just when there is vertex data to extend. The fill that
    // follows names the colour channel alone, so existing channels are not reset.
    if (m_VertexData.GetDataPtr() == nullptr || (channels & kVertexMaskColor) == 0 ||
        m_VertexData.HasChannel(kVertexChannelColor))
        return;
    ResizeVerticesDefault(m_VertexData.GetVertexCount(), m_VertexData.GetChannelMask() | kVertexMaskColor);
    InitChannelsToDefault(0, m_VertexData.GetVertexCount(), kVertexMaskColor);
}

void Mesh::GetVertexBufferData(VertexBufferData& out, uint32_t channels)
{
    // Has to come first: adding colour resizes the vertex data, which would outdate the offsets
    // and the pointer read below.
    EnsureColorChannel(channels);
    out = VertexBufferData();
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        const ChannelInfo& info = m_VertexData.GetChannel(c);
        out.channels[c].stream = info.stream;
        out.channels[c].offset = info.offset;
        out.channels[c].format = info.format;
        out.channels[c].dimension = info.dimension;
    }
    for (int s = 0; s < kVertexStreamCount; ++s)
    {
        const StreamInfo& stream = m_VertexData.GetStream(s);
        out.streams[s].channelMask = stream.channelMask;
        out.streams[s].offset = stream.offset;
        out.streams[s].stride = stream.stride;
    }
    // A mesh with uv but no uv2 hands its uv to the buffer as uv2 too; never the reverse.
    int last = -1;
    for (int c = kVertexChannelTexCoord0; c <= kVertexChannelTexCoord1; ++c)
    {
        if (out.channels[c].dimension != 0)
            last = c;
        else if (last != -1)
        {
            out.channels[c] = out.channels[last];
            // The stream must list uv2 as well, since its channel entry now points at the uv data
            // there. No vertex data is duplicated.
            out.streams[out.channels[c].stream & 3].channelMask |= 1u << c;
        }
    }
    // A borrowed pointer, good until the mesh's vertex data is resized or freed.
    out.buffer = m_VertexData.GetDataPtr();
    out.dataSize = m_VertexData.GetDataSize();
    out.vertexCount = static_cast<int>(m_VertexData.GetVertexCount());
}

void Mesh::GetIndexBufferData(IndexBufferData& out) const
{
    out.indices = m_IndexBuffer.empty() ? nullptr : reinterpret_cast<const uint16_t*>(m_IndexBuffer.data());
    // The index buffer is held as bytes, two per index: 12 bytes are 6 indices.
    out.count = static_cast<int>(m_IndexBuffer.size() / 2);
    out.topologyMask = 0;
    for (const SubMesh& subMesh : m_SubMeshes)
        if (subMesh.topology >= 0 && subMesh.topology < 32)
            out.topologyMask |= 1u << subMesh.topology;
}

// Fills a buffer the caller supplies. The mesh's dirty flags and uploaded channels stay as they
// are, since they describe its own buffer.
bool Mesh::UploadToVBO(uint32_t channels, VBO* vbo)
{
    if (m_IndexBuffer.empty() || vbo == nullptr)
        return false;
    VertexBufferData vertices;
    GetVertexBufferData(vertices, channels);
    vbo->UpdateVertexData(vertices);
    IndexBufferData indices;
    GetIndexBufferData(indices);
    vbo->UpdateIndexData(indices);
    return true;
}

void Mesh::UploadMeshData(bool noLongerReadable)
{
    if (noLongerReadable)
        m_IsReadable = false;
    FreeDerivedSkinData();
    if (m_VertexData.GetDataPtr() != nullptr)
        RefreshVertexLayout();
    // A skinned mesh leaves here with its vertices and indices still in memory and no buffer
    // filled by this call.
    if (!m_Skin.empty())
        return;
    if (m_IsReadable)
    {
        UpdateVertexBuffer(m_VertexData.GetChannelMask());
        return;
    }
    // Colour is added now because EnsureColorChannel needs the CPU vertices, which may be freed
    // just below. Later requests then find it already in the buffer.
    UpdateVertexBuffer(m_VertexData.GetChannelMask() | (m_KeepVertices ? 0u : uint32_t(kVertexMaskColor)));
    // A buffer that keeps its vertices in client memory still needs them, so the data is freed for
    // other buffers only.
    if (!m_KeepVertices && m_VBO != nullptr && !m_VBO->KeepsVerticesInClientMemory())
    {
        m_VertexData.FreeData();
        m_VBO->DropVertexCopy();
    }
    if (!m_KeepIndices && m_VBO != nullptr && !m_VBO->KeepsIndicesInClientMemory())
        MeshIndexBuffer(m_IndexBuffer.get_allocator()).swap(m_IndexBuffer);
}
