#pragma once
// The compact variable-length forms of counts, lengths and type numbers on the
// game server wire (1, 2, 4 or 5 bytes, big-endian), shared by the managed and
// the native marshal streams.
#include <cstddef>
#include <cstdint>

namespace QNET::Codec
{
enum { kCompactMaxBytes = 5 };

// Writes the form into out (room for kCompactMaxBytes) and answers its length.
size_t EncodeCompactUInt(uint32_t value, uint8_t* out);
size_t EncodeCompactSInt(int32_t value, uint8_t* out);

// Result of reading one compact form. When complete is false the form was cut
// short; consumed then says how much the reader had already taken (1 for the
// 0xE0 and 0xF0 marker byte, else 0), since the streams keep that behaviour.
struct CompactRead
{
    bool complete;
    uint32_t value;
    size_t consumed;
};

CompactRead DecodeCompactUInt(const uint8_t* data, size_t available);
CompactRead DecodeCompactSInt(const uint8_t* data, size_t available);
} // namespace QNET::Codec
