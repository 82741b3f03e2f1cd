/*
 * Takes a dying buffer out of its device's list of live buffers and answers questions about its
 * streams and CPU copy.
 */
#include "Runtime/GfxDevice/VBO.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"

VBO::VBO() = default;

VBO::~VBO()
{
    UnlinkVBO(this);
}

bool VBO::HasStreamForChannels(uint32_t channelMask) const
{
    for (const VertexStreamInfo& stream : m_Streams)
    {
        if (stream.channelMask == channelMask && stream.stride != 0)
            return true;
    }
    return false;
}

size_t VBO::CopyChannelData(void* destination, int stream) const
{
    if (m_ClientVertexData == nullptr || destination == nullptr || stream < 0 || stream >= kMaxVertexStreams ||
        m_VertexCount <= 0)
        return 0;
    const VertexStreamInfo& info = m_Streams[stream];
    // The destination must hold this many bytes: 100 vertices of stride 24 write 2400.
    const size_t bytes = static_cast<size_t>(m_VertexCount) * info.stride;
    memcpy(destination, m_ClientVertexData + info.offset, bytes);
    return bytes;
}
