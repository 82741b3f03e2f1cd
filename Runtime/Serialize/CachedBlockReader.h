#pragma once
// Byte-stream reader and writer over block sources and sinks: a fast path that
// copies inside the current block and a slow path that crosses into the next one.
// The reader only touches its permitted range; reads past it yield zero bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ResourceImage.h"


class CachedBlockReader
{
public:
    CachedBlockReader() = default;
    CachedBlockReader(const CachedBlockReader&) = delete;
    CachedBlockReader& operator=(const CachedBlockReader&) = delete;

    void InitRead(CacheReaderBase& source, size_t position, size_t size);
    void SetPosition(size_t position);
    size_t End();

    void Read(void* destination, size_t size)
    {
        // The pointer test comes first: the distance is only taken when it cannot be negative.
        if (m_Current != nullptr && m_Current <= m_BlockEnd && size <= static_cast<size_t>(m_BlockEnd - m_Current))
        {
            memcpy(destination, m_Current, size);
            m_Current += size;
            return;
        }
        ReadMore(destination, size);
    }
    void ReadSlow(void* destination, size_t size);
    void ReadByte(uint8_t* destination)
    {
        if (m_Current != nullptr && m_Current + 1 <= m_BlockEnd)
            *destination = *m_Current++;
        else
            ReadSlow(destination, 1);
    }
    void Skip(size_t size);
    void Align();

    size_t GetPosition() const
    {
        return static_cast<size_t>(m_Current - m_BlockStart) + m_Block * m_BlockSize;
    }
    // Bytes the reader may still take before the end of its range (and of the source).
    size_t BytesLeft() const;
    bool IsOutOfRange() const { return m_OutOfRange; }
    // Marks the read as failed (a damaged length or count), so nothing further is taken from the stream.
    void MarkOutOfRange() { m_OutOfRange = true; }
    std::string GetSourceName() const { return m_Source ? m_Source->GetName() : std::string(); }

    // The address of [offset, offset + size) inside the active resource image; null (reported)
    // when there is no image or the range does not lie inside it.
    const uint8_t* FetchRange(size_t offset, size_t size);
    void SetActiveResourceImage(const ResourceImage* image) { m_ActiveImage = image; }
    const ResourceImage* GetActiveResourceImage() const { return m_ActiveImage; }
    // The side images of the file being read, in the order "resG", "res", "resS".
    void SetResourceImages(ResourceImage* const images[3])
    {
        for (int i = 0; i < 3; ++i)
            m_Images[i] = images ? images[i] : nullptr;
    }
    const ResourceImage* GetResourceImage(int index) const { return index >= 0 && index < 3 ? m_Images[index] : nullptr; }
    struct ImageRange
    {
        size_t offset;
        size_t size;
        std::string path;
    };
    void GetActiveImageRange(size_t offset, size_t size, ImageRange& out) const;

private:
    void ReadMore(void* destination, size_t size);
    bool CheckRange(size_t position, size_t size);
    void AcquireBlockAt(size_t block);

    uint8_t* m_Current = nullptr;
    uint8_t* m_BlockStart = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    CacheReaderBase* m_Source = nullptr;
    size_t m_Block = static_cast<size_t>(-1);
    size_t m_BlockSize = 0;
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    bool m_OutOfRange = false;
    const ResourceImage* m_ActiveImage = nullptr;
    const ResourceImage* m_Images[3] = {nullptr, nullptr, nullptr};
};

class CachedBlockWriter
{
public:
    CachedBlockWriter() = default;
    CachedBlockWriter(const CachedBlockWriter&) = delete;
    CachedBlockWriter& operator=(const CachedBlockWriter&) = delete;

    void InitWrite(CacheWriterBase& sink);
    void Write(const void* source, size_t size)
    {
        if (m_Current + size < m_BlockEnd)
        {
            memcpy(m_Current, source, size);
            m_Current += size;
            return;
        }
        WriteInPieces(source, size);
    }
    void WriteSlow(const void* source, size_t size);
    void WriteByte(uint8_t value)
    {
        if (m_Current + 1 < m_BlockEnd)
            *m_Current++ = value;
        else
            WriteSlow(&value, 1);
    }
    void Align();
    size_t GetPosition() const
    {
        return static_cast<size_t>(m_Current - m_BlockStart) + m_Block * (m_Sink ? m_Sink->GetBlockSize() : 0);
    }
    bool Finish();

private:
    void WriteInPieces(const void* source, size_t size);

    uint8_t* m_Current = nullptr;
    uint8_t* m_BlockStart = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    size_t m_Block = 0;
    CacheWriterBase* m_Sink = nullptr;
};
