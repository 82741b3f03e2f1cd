#pragma once
// MemoryStream: the byte stream through which cooked collision data passes to the physics
// kit. Values are stored and read in the machine's byte order with no header or gaps; a
// read that would run past what was written reads nothing (typed reads then give 0).
#include <cstddef>
#include <cstdint>

class MemoryStream
{
public:
    // With a block the stream reads it and does not own it; without one it allocates
    // capacity bytes of its own.
    MemoryStream(void* block, uint32_t capacity);
    virtual ~MemoryStream();
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    virtual uint8_t ReadByte();
    virtual uint16_t ReadWord();
    virtual uint32_t ReadDword();
    virtual float ReadFloat();
    virtual double ReadDouble();
    // False, with the destination untouched, when fewer than length bytes remain.
    virtual bool ReadBuffer(void* destination, uint32_t length);
    virtual void StoreByte(uint8_t value);
    virtual void StoreWord(uint16_t value);
    virtual void StoreDword(uint32_t value);
    virtual void StoreFloat(float value);
    virtual void StoreDouble(double value);
    virtual void StoreBuffer(const void* source, uint32_t length);

    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetWrittenLength() const { return m_WrittenLength; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }
    const uint8_t* GetBlock() const { return m_Block; }

private:
    bool m_OwnsBlock = false;
    uint32_t m_ReadPosition = 0;
    uint32_t m_WrittenLength = 0;
    uint32_t m_Capacity = 0;
    uint8_t* m_Block = nullptr;
};
