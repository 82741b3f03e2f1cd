// The networking kit's bit stream: bits fill each byte from its most significant bit; raw
// n-bit writes take little-endian words low byte first, integers go in network byte order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace netkit
{
class BitStream
{
public:
    BitStream() = default;
    // A stream over a copy of the given bytes, read from the start.
    BitStream(const uint8_t* data, size_t bytes);

    void Reset();
    void ResetReadPointer() { m_ReadOffset = 0; }
    // Replaces the contents with a copy of the bytes; the read pointer goes to the start.
    void SetData(const uint8_t* data, size_t bytes);
    // Keeps only the first bits written (a call's bit count below its padded bytes).
    void TruncateBits(size_t bits)
    {
        if (bits < m_BitsUsed)
            m_BitsUsed = bits;
        if (m_ReadOffset > m_BitsUsed)
            m_ReadOffset = m_BitsUsed;
    }

    void WriteBit(bool bit);
    // Writes the low bits of the little-endian word at data: whole bytes first, then the
    // bits mod 8 low bits of the last byte, highest first.
    void WriteBits(const uint8_t* data, size_t bits);
    void WriteBytes(const void* data, size_t bytes);
    void WriteUInt8(uint8_t value);
    void WriteUInt16(uint16_t value);
    void WriteUInt32(uint32_t value);
    void WriteUInt64(uint64_t value);
    void WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
    void WriteFloat(float value);
    void WriteDouble(double value);

    // Reads fail (false, target unchanged) when too few bits are left.
    bool ReadBit(bool& bit);
    bool ReadBits(uint8_t* out, size_t bits);
    bool ReadBytes(void* out, size_t bytes);
    bool ReadUInt8(uint8_t& value);
    bool ReadUInt16(uint16_t& value);
    bool ReadUInt32(uint32_t& value);
    bool ReadUInt64(uint64_t& value);
    bool ReadInt32(int32_t& value);
    bool ReadFloat(float& value);
    bool ReadDouble(double& value);
    bool IgnoreBits(size_t bits);
    bool IgnoreBytes(size_t bytes) { return IgnoreBits(bytes * 8); }

    size_t GetNumberOfBitsUsed() const { return m_BitsUsed; }
    size_t GetNumberOfBytesUsed() const { return (m_BitsUsed + 7) / 8; }
    size_t GetReadOffset() const { return m_ReadOffset; }
    void SetReadOffset(size_t bits) { m_ReadOffset = bits < m_BitsUsed ? bits : m_BitsUsed; }
    size_t GetNumberOfUnreadBits() const { return m_BitsUsed - m_ReadOffset; }
    const uint8_t* GetData() const { return m_Data.data(); }

private:
    bool ReadBigEndian(uint8_t* out, size_t bytes);
    void WriteBigEndian(const uint8_t* in, size_t bytes);

    std::vector<uint8_t> m_Data;
    size_t m_BitsUsed = 0;
    size_t m_ReadOffset = 0;
};
}
