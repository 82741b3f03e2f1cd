#include "Runtime/Serialize/CachedBlockReader.h"

#include <algorithm>

#include "base/Logging.h"

void CachedBlockReader::AcquireBlockAt(size_t block)
{
    m_Block = block;
    m_Source->AcquireBlock(block, &m_BlockStart, &m_BlockEnd);
    m_Current = m_BlockStart;
}

void CachedBlockReader::InitRead(CacheReaderBase& source, size_t position, size_t size)
{
    m_Source = &source;
    m_BlockSize = source.GetBlockSize();
    m_RangeStart = position;
    m_RangeEnd = position + size;
    m_OutOfRange = false;
    AcquireBlockAt(position / m_BlockSize);
    if (m_BlockStart != nullptr)
    {
        uint8_t* rangeEnd = m_BlockStart + (m_RangeEnd - m_Block * m_BlockSize);
        if (rangeEnd < m_BlockEnd)
            m_BlockEnd = rangeEnd;
    }
    SetPosition(position);
}

bool CachedBlockReader::CheckRange(size_t position, size_t size)
{
    if (m_OutOfRange)
        return false;
    const size_t end = position + size;
    const std::string name = GetSourceName();
    const char* format = "The file '%s' is corrupted! Remove it and launch movra again!\n[Position out of bounds! %zu %s %zu]";
    if (end > m_Source->GetLength())
    {
        MOVRA_REPORT(FormatString(format, name.c_str(), end, ">", m_Source->GetLength()).c_str(), 17, 0);
        m_OutOfRange = true;
    }
    if (end > m_RangeEnd)
    {
        MOVRA_REPORT(FormatString(format, name.c_str(), end, ">", m_RangeEnd).c_str(), 17, 0);
        m_OutOfRange = true;
    }
    if (position < m_RangeStart)
    {
        MOVRA_REPORT(FormatString(format, name.c_str(), position, "<", m_RangeStart).c_str(), 17, 0);
        m_OutOfRange = true;
    }
    return !m_OutOfRange;
}

void CachedBlockReader::SetPosition(size_t position)
{
    if (!CheckRange(position, 0))
        return;
    const size_t block = position / m_BlockSize;
    if (block != m_Block)
    {
        if (m_Block != static_cast<size_t>(-1))
            m_Source->ReleaseBlock(m_Block);
        AcquireBlockAt(block);
    }
    m_Current = m_BlockStart + (position - block * m_BlockSize);
}

size_t CachedBlockReader::End()
{
    const size_t position = GetPosition();
    CheckRange(position, 0);
    if (m_Block != static_cast<size_t>(-1) && m_Source != nullptr)
        m_Source->ReleaseBlock(m_Block);
    m_Block = static_cast<size_t>(-1);
    m_Current = m_BlockStart = m_BlockEnd = nullptr;
    return position;
}

size_t CachedBlockReader::BytesLeft() const
{
    if (m_OutOfRange || m_Source == nullptr)
        return 0;
    const size_t position = GetPosition();
    const size_t end = std::min(m_RangeEnd, m_Source->GetLength());
    return position < end ? end - position : 0;
}

void CachedBlockReader::ReadSlow(void* destination, size_t size)
{
    const size_t position = GetPosition();
    if (!CheckRange(position, size))
    {
        memset(destination, 0, size);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    SetPosition(position);
    const size_t first = std::min(size, static_cast<size_t>(m_BlockEnd - m_Current));
    memcpy(out, m_Current, first);
    if (first == size)
    {
        m_Current += size;
        return;
    }
    SetPosition(position + first);
    // The rest lies in the following block(s); a read never spans more than one block here.
    const size_t rest = size - first;
    const size_t available = std::min(rest, static_cast<size_t>(m_BlockEnd - m_Current));
    memcpy(out + first, m_Current, available);
    m_Current += available;
    if (available < rest)
        memset(out + first + available, 0, rest - available);
}

void CachedBlockReader::ReadMore(void* destination, size_t size)
{
    size_t position = GetPosition();
    if (!CheckRange(position, size))
    {
        memset(destination, 0, size);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (position % m_BlockSize != 0)
    {
        const size_t n = std::min(m_BlockSize - position % m_BlockSize, size);
        ReadSlow(out, n);
        out += n;
        position += n;
        size -= n;
    }
    const size_t whole = (std::min(m_Source->GetLength(), position + size) - position) / m_BlockSize;
    if (whole >= 1)
    {
        m_Source->ReadDirect(out, position, whole * m_BlockSize);
        out += whole * m_BlockSize;
        position += whole * m_BlockSize;
        size -= whole * m_BlockSize;
        SetPosition(position);
    }
    while (size > 0)
    {
        const size_t n = std::min(size, m_BlockSize);
        ReadSlow(out, n);
        out += n;
        size -= n;
    }
}

void CachedBlockReader::Skip(size_t size)
{
    if (m_Current == nullptr || m_Current > m_BlockEnd || size > static_cast<size_t>(m_BlockEnd - m_Current))
        SetPosition(GetPosition() + size);
    else
        m_Current += size;
}

void CachedBlockReader::Align()
{
    if (m_Current == nullptr)
        return;
    const size_t offset = static_cast<size_t>(m_Current - m_BlockStart);
    const size_t aligned = (offset + 3) & ~static_cast<size_t>(3);
    const size_t length = static_cast<size_t>(m_BlockEnd - m_BlockStart);
    if (aligned <= length)
    {
        m_Current = m_BlockStart + aligned;
        return;
    }
    // Only the end of the range or of the source ends a block short of a multiple of 4: the padding
    // is missing, so the record is cut. The pointer stays at the end, the cut is reported, and later
    // reads take the checked path and yield zeros.
    m_Current = m_BlockEnd;
    CheckRange(m_Block * m_BlockSize + aligned, 0);
}

const uint8_t* CachedBlockReader::FetchRange(size_t offset, size_t size)
{
    if (m_ActiveImage == nullptr || m_ActiveImage->data == nullptr)
    {
        ErrorString("Resource image for '" + GetSourceName() + "' couldn't be loaded!");
        return nullptr;
    }
    // The offset and size come from the file: they must lie inside the image.
    if (offset > m_ActiveImage->size || size > m_ActiveImage->size - offset)
    {
        ErrorString(FormatString("The file '%s' is corrupted! Remove it and launch movra again!\n"
                                 "[Resource range out of bounds! %zu + %zu > %u in '%s']",
                                 GetSourceName().c_str(), offset, size, m_ActiveImage->size,
                                 m_ActiveImage->path.c_str()));
        return nullptr;
    }
    return m_ActiveImage->data + offset;
}

void CachedBlockReader::GetActiveImageRange(size_t offset, size_t size, ImageRange& out) const
{
    out.offset = offset;
    out.size = size;
    out.path = m_ActiveImage ? m_ActiveImage->path : std::string();
}

void CachedBlockWriter::InitWrite(CacheWriterBase& sink)
{
    m_Sink = &sink;
    m_Block = 0;
    sink.AcquireBlock(0, &m_BlockStart, &m_BlockEnd);
    m_Current = m_BlockStart;
}

void CachedBlockWriter::WriteInPieces(const void* source, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const size_t blockSize = m_Sink->GetBlockSize();
    while (size > 0)
    {
        const size_t n = std::min(size, blockSize);
        WriteSlow(in, n);
        in += n;
        size -= n;
    }
}

void CachedBlockWriter::WriteSlow(const void* source, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const size_t fits = std::min(size, static_cast<size_t>(m_BlockEnd - m_Current));
    memcpy(m_Current, in, fits);
    m_Current += fits;
    const size_t endPosition = GetPosition() + (size - fits);
    const size_t blockSize = m_Sink->GetBlockSize();
    const size_t block = endPosition / blockSize;
    if (block != m_Block)
    {
        m_Sink->ReleaseBlock(m_Block);
        m_Block = block;
        m_Sink->AcquireBlock(block, &m_BlockStart, &m_BlockEnd);
        m_Current = m_BlockStart;
    }
    memcpy(m_Current, in + fits, size - fits);
    m_Current += size - fits;
}

void CachedBlockWriter::Align()
{
    while ((m_Current - m_BlockStart) % 4 != 0)
        WriteByte(0);
}

bool CachedBlockWriter::Finish()
{
    if (m_Sink == nullptr)
        return false;
    const size_t position = GetPosition();
    m_Sink->ReleaseBlock(m_Block);
    const bool result = m_Sink->FinishWriting(position);
    m_Sink = nullptr;
    return result;
}
