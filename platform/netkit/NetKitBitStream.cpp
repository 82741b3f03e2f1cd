/*
 * Packs values into a byte vector bit by bit, highest bit first, and reads them back in the same
 * order. Writes append at the end while reads advance a separate offset, so both can be mixed on
 * one stream. Multi-byte numbers travel in big-endian order, and floating-point values travel as
 * their raw bit patterns. A read that asks for more than is left returns false and leaves the read
 * position where it was.
 */
#include "platform/netkit/NetKitBitStream.h"

#include <cstring>

namespace netkit
{
BitStream::BitStream(const uint8_t* data, size_t bytes)
{
    SetData(data, bytes);
}

void BitStream::Reset()
{
    m_Data.clear();
    m_BitsUsed = 0;
    m_ReadOffset = 0;
}

// Copies the input, so the caller's memory may go away afterwards. The length counts whole bytes:
// a 10-bit stream passed on as 2 bytes has 16 readable bits here, padding included.
void BitStream::SetData(const uint8_t* data, size_t bytes)
{
    if (bytes == 0 || data == nullptr)
        m_Data.clear();
    else
        m_Data.assign(data, data + bytes);
    m_BitsUsed = m_Data.size() * 8;
    m_ReadOffset = 0;
}

void BitStream::WriteBit(bool bit)
{
    // A new byte starts at zero, so only set bits need storing. With 10 bits used, the next bit
    // goes to byte 1 under mask 0x80 >> 2 = 0x20.
    if (m_BitsUsed % 8 == 0)
        m_Data.push_back(0);
    if (bit)
        m_Data[m_BitsUsed / 8] |= static_cast<uint8_t>(0x80u >> (m_BitsUsed % 8));
    ++m_BitsUsed;
}

void BitStream::WriteBits(const uint8_t* data, size_t bits)
{
    size_t whole = bits / 8;
    for (size_t i = 0; i < whole; ++i)
        for (int b = 7; b >= 0; --b)
            WriteBit((data[i] >> b) & 1u);
    // The leftover bits are taken from the low end of the last byte. Writing 10 bits of AB 02
    // (hex) stores AB, then bits 1 and 0, giving AB 80; ReadBits returns AB 02 again.
    size_t rest = bits % 8;
    for (size_t b = rest; b-- > 0;)
        WriteBit((data[whole] >> b) & 1u);
}

void BitStream::WriteBytes(const void* data, size_t bytes)
{
    const uint8_t* in = static_cast<const uint8_t*>(data);
    // On a byte boundary the bytes can be appended whole; otherwise each one straddles two stored
    // bytes and must go bit by bit.
    if (m_BitsUsed % 8 == 0)
    {
        m_Data.insert(m_Data.end(), in, in + bytes);
        m_BitsUsed += bytes * 8;
        return;
    }
    WriteBits(in, bytes * 8);
}

// Reverses the bytes, so 0x01020304, held in memory as 04 03 02 01, is written as 01 02 03 04. At
// most 8 bytes fit the local buffer.
void BitStream::WriteBigEndian(const uint8_t* in, size_t bytes)
{
    // in holds the value's native (little-endian) bytes.
    uint8_t out[8];
    for (size_t i = 0; i < bytes; ++i)
        out[i] = in[bytes - 1 - i];
    WriteBytes(out, bytes);
}

void BitStream::WriteUInt8(uint8_t value)
{
    WriteBytes(&value, 1);
}

void BitStream::WriteUInt16(uint16_t value)
{
    WriteBigEndian(reinterpret_cast<const uint8_t*>(&value), 2);
}

void BitStream::WriteUInt32(uint32_t value)
{
    WriteBigEndian(reinterpret_cast<const uint8_t*>(&value), 4);
}

void BitStream::WriteUInt64(uint64_t value)
{
    WriteBigEndian(reinterpret_cast<const uint8_t*>(&value), 8);
}

void BitStream::WriteFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    WriteUInt32(bits);
}

void BitStream::WriteDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    WriteUInt64(bits);
}

bool BitStream::ReadBit(bool& bit)
{
    if (m_ReadOffset >= m_BitsUsed)
        return false;
    bit = (m_Data[m_ReadOffset / 8] >> (7 - m_ReadOffset % 8)) & 1u;
    ++m_ReadOffset;
    return true;
}

bool BitStream::ReadBits(uint8_t* out, size_t bits)
{
    // Checking the full length first means the ReadBit calls below cannot fail, and a short stream
    // leaves both the output and the offset untouched.
    if (GetNumberOfUnreadBits() < bits)
        return false;
    size_t whole = bits / 8;
    bool bit = false;
    for (size_t i = 0; i < whole; ++i)
    {
        uint8_t byte = 0;
        for (int b = 0; b < 8; ++b)
        {
            ReadBit(bit);
            byte = static_cast<uint8_t>((byte << 1) | (bit ? 1 : 0));
        }
        out[i] = byte;
    }
    size_t rest = bits % 8;
    if (rest)
    {
        uint8_t byte = 0;
        for (size_t b = 0; b < rest; ++b)
        {
            ReadBit(bit);
            byte = static_cast<uint8_t>((byte << 1) | (bit ? 1 : 0));
        }
        // The remaining bits end up right-aligned with zeros above them, matching what WriteBits
        // expects.
        out[whole] = byte;
    }
    return true;
}

bool BitStream::ReadBytes(void* out, size_t bytes)
{
    if (GetNumberOfUnreadBits() < bytes * 8)
        return false;
    if (m_ReadOffset % 8 == 0)
    {
        // With zero bytes, either pointer may be null, which memcpy does not allow.
        if (bytes)
            std::memcpy(out, m_Data.data() + m_ReadOffset / 8, bytes);
        m_ReadOffset += bytes * 8;
        return true;
    }
    return ReadBits(static_cast<uint8_t*>(out), bytes * 8);
}

bool BitStream::ReadBigEndian(uint8_t* out, size_t bytes)
{
    uint8_t in[8];
    // Reading into a local buffer first keeps the caller's value unchanged on failure.
    if (!ReadBytes(in, bytes))
        return false;
    for (size_t i = 0; i < bytes; ++i)
        out[i] = in[bytes - 1 - i];
    return true;
}

bool BitStream::ReadUInt8(uint8_t& value)
{
    return ReadBytes(&value, 1);
}

bool BitStream::ReadUInt16(uint16_t& value)
{
    return ReadBigEndian(reinterpret_cast<uint8_t*>(&value), 2);
}

bool BitStream::ReadUInt32(uint32_t& value)
{
    return ReadBigEndian(reinterpret_cast<uint8_t*>(&value), 4);
}

bool BitStream::ReadUInt64(uint64_t& value)
{
    return ReadBigEndian(reinterpret_cast<uint8_t*>(&value), 8);
}

bool BitStream::ReadInt32(int32_t& value)
{
    uint32_t raw;
    if (!ReadUInt32(raw))
        return false;
    value = static_cast<int32_t>(raw);
    return true;
}

bool BitStream::ReadFloat(float& value)
{
    uint32_t bits;
    if (!ReadUInt32(bits))
        return false;
    std::memcpy(&value, &bits, 4);
    return true;
}

bool BitStream::ReadDouble(double& value)
{
    uint64_t bits;
    if (!ReadUInt64(bits))
        return false;
    std::memcpy(&value, &bits, 8);
    return true;
}

// Skips all the requested bits or none of them.
bool BitStream::IgnoreBits(size_t bits)
{
    if (GetNumberOfUnreadBits() < bits)
        return false;
    m_ReadOffset += bits;
    return true;
}
}
