#include "QuarnEngine/Quarn/Profiler/BinaryBuffer.h"

#include <cstdlib>
#include <cstring>

#include "base/Logging.h"

// A failed assertion is reported and the call goes on safely (the buffer keeps a capacity of
// at least 1; nothing is written from a null source), so a caller's mistake never ends the game.
LBinaryBuffer::LBinaryBuffer(int originReserve)
    : m_originReserve(originReserve)
{
    AssertMsg(m_originReserve > 0, "LBinaryBuffer: m_originReserve > 0 (QuarnEngine/Quarn/Profiler/BinaryBuffer)");
    if (m_originReserve <= 0)
        m_originReserve = 1;
    Reset();
}

LBinaryBuffer::~LBinaryBuffer()
{
    std::free(m_buffer);
}

void LBinaryBuffer::Reset()
{
    if (!m_buffer || m_reserveSize != m_originReserve)
    {
        std::free(m_buffer);
        m_buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(m_originReserve)));
    }
    m_reserveSize = m_buffer ? m_originReserve : 0;
    m_usedSize = 0;
    m_readPos = 0;
}

void LBinaryBuffer::Compact()
{
    int unread = m_usedSize - m_readPos;
    if (unread > 0 && m_readPos > 0)
        std::memmove(m_buffer, m_buffer + m_readPos, static_cast<size_t>(unread));
    m_usedSize = unread;
    m_readPos = 0;
}

void LBinaryBuffer::Reserve(int extra)
{
    if (extra < 0 || m_reserveSize - m_usedSize >= extra)
        return;
    int64_t want = static_cast<int64_t>(m_reserveSize) * 2;
    if (extra > m_reserveSize)
        want += extra;
    if (want > 0x7FFFFFFF)
    {
        ErrorString("LBinaryBuffer::Reserve, buffer would exceed 2 GiB");
        return;
    }
    unsigned char* fresh = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(want)));
    if (!fresh)
    {
        ErrorString("LBinaryBuffer::Reserve, out of memory");
        return;
    }
    if (m_usedSize > 0)
        std::memcpy(fresh, m_buffer, static_cast<size_t>(m_usedSize));
    std::free(m_buffer);
    m_buffer = fresh;
    m_reserveSize = static_cast<int>(want);
}

void LBinaryBuffer::PushBuffer(const void* buff, int length)
{
    AssertMsg(buff != nullptr, "LBinaryBuffer::PushBuffer: buff != NULL (QuarnEngine/Quarn/Profiler/BinaryBuffer)");
    if (!buff || length <= 0)
        return;
    Reserve(length);
    AssertMsg(m_usedSize + length <= m_reserveSize,
              "LBinaryBuffer::PushBuffer: m_usedSize + length <= m_reserveSize (QuarnEngine/Quarn/Profiler/BinaryBuffer)");
    if (m_usedSize + length > m_reserveSize)
        return;
    std::memcpy(m_buffer + m_usedSize, buff, static_cast<size_t>(length));
    m_usedSize += length;
}

void LBinaryBuffer::PushFiller(IDataBufferFiller* filler, int length)
{
    AssertMsg(filler != nullptr, "LBinaryBuffer::PushFiller: filler != NULL (QuarnEngine/Quarn/Profiler/BinaryBuffer)");
    if (!filler || length <= 0)
        return;
    Reserve(length);
    if (m_usedSize + length > m_reserveSize)
        return;
    filler->Fill(m_buffer + m_usedSize, length);
    m_usedSize += length;
}

void LBinaryBuffer::PopBuffer(void* pDest, int length)
{
    // A negative length is refused like a short read: it would copy from before the data.
    if (length < 0 || static_cast<int64_t>(m_readPos) + length > m_usedSize)
        throw LDBException();
    if (length > 0)
        std::memcpy(pDest, m_buffer + m_readPos, static_cast<size_t>(length));
    m_readPos += length;
}

void LBinaryBuffer::PushCString(const char* text)
{
    int32_t len = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    PushBuffer(&len, 4);
    if (len > 0)
        PushBuffer(text, len);
}

void LBinaryBuffer::PushString(const std::string& text)
{
    int32_t len = static_cast<int32_t>(text.size());
    PushBuffer(&len, 4);
    if (len > 0)
        PushBuffer(text.data(), len);
}

void LBinaryBuffer::PopString(std::string& out)
{
    int32_t len = 0;
    PopBuffer(&len, 4);
    // Checked before anything is taken for the text: the length comes from the data.
    if (len < 0 || static_cast<int64_t>(m_readPos) + len > m_usedSize)
        throw LDBException();
    const char* p = reinterpret_cast<const char*>(m_buffer + m_readPos);
    out.assign(p, strnlen(p, static_cast<size_t>(len)));
    m_readPos += len;
}
