#pragma once
// MD5 (RFC 1321) and HMAC-MD5 (RFC 2104) over raw bytes; the one implementation
// behind the managed and the native digest objects.
#include <cstddef>
#include <cstdint>

namespace QNET::Codec
{
enum
{
    kMd5DigestSize = 16,
    kMd5BlockSize = 64,
};

// Laid out as the native digest keeps it: chaining words, bit count (low, high), block buffer.
struct Md5Context
{
    uint32_t state[4];
    uint32_t count[2];
    uint8_t buffer[kMd5BlockSize];
};

void Md5Init(Md5Context& ctx);
void Md5Update(Md5Context& ctx, const uint8_t* data, size_t length);
// Pads and writes the digest; the context is left as padded, not reset.
void Md5Final(Md5Context& ctx, uint8_t digest[kMd5DigestSize]);
void Md5Digest(const uint8_t* data, size_t length, uint8_t digest[kMd5DigestSize]);

// The two 64-byte pads of HMAC-MD5; keys longer than a block are first replaced by their digest.
void HmacMd5Pads(const uint8_t* key, size_t keyLength, uint8_t innerPad[kMd5BlockSize],
                 uint8_t outerPad[kMd5BlockSize]);
void HmacMd5(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t length,
             uint8_t digest[kMd5DigestSize]);
} // namespace QNET::Codec
