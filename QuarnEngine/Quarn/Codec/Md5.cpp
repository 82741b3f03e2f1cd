#include "QuarnEngine/Quarn/Codec/Md5.h"

#include <cstring>

namespace QNET::Codec
{
namespace
{
inline uint32_t Rotl(uint32_t x, int s)
{
    return (x << s) | (x >> (32 - s));
}

inline uint32_t LoadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void StoreLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Per-step shift amounts and sine-derived constants of RFC 1321.
const int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                        14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                        4,  11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

void Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    for (int k = 0; k < 16; ++k)
        x[k] = LoadLE32(block + 4 * k);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int step = 0; step < 64; ++step)
    {
        uint32_t f;
        int g;
        if (step < 16)
        {
            f = (b & c) | (~b & d);
            g = step;
        }
        else if (step < 32)
        {
            f = (d & b) | (~d & c);
            g = (5 * step + 1) & 15;
        }
        else if (step < 48)
        {
            f = b ^ c ^ d;
            g = (3 * step + 5) & 15;
        }
        else
        {
            f = c ^ (b | ~d);
            g = (7 * step) & 15;
        }
        uint32_t next = b + Rotl(a + f + kSine[step] + x[g], kShift[step]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}
} // namespace

void Md5Init(Md5Context& ctx)
{
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xEFCDAB89;
    ctx.state[2] = 0x98BADCFE;
    ctx.state[3] = 0x10325476;
    ctx.count[0] = ctx.count[1] = 0;
    std::memset(ctx.buffer, 0, sizeof(ctx.buffer));
}

void Md5Update(Md5Context& ctx, const uint8_t* data, size_t length)
{
    if (length == 0)
        return;
    size_t index = (ctx.count[0] >> 3) & 0x3F;
    // Bit count in two words: the low word carries into the high one, which also takes length / 2^29.
    uint32_t lowBits = uint32_t(uint64_t(length) << 3);
    ctx.count[0] += lowBits;
    if (ctx.count[0] < lowBits)
        ++ctx.count[1];
    ctx.count[1] += uint32_t(uint64_t(length) >> 29);

    size_t room = kMd5BlockSize - index;
    size_t k = 0;
    if (length >= room)
    {
        std::memcpy(ctx.buffer + index, data, room);
        Transform(ctx.state, ctx.buffer);
        for (k = room; k + kMd5BlockSize <= length; k += kMd5BlockSize)
            Transform(ctx.state, data + k);
        index = 0;
    }
    std::memcpy(ctx.buffer + index, data + k, length - k);
}

void Md5Final(Md5Context& ctx, uint8_t digest[kMd5DigestSize])
{
    uint8_t bits[8];
    StoreLE32(bits, ctx.count[0]);
    StoreLE32(bits + 4, ctx.count[1]);
    size_t index = (ctx.count[0] >> 3) & 0x3F;
    size_t padLength = index < 56 ? 56 - index : 120 - index;
    static const uint8_t kPadding[kMd5BlockSize] = {0x80};
    Md5Update(ctx, kPadding, padLength);
    Md5Update(ctx, bits, 8);
    for (int k = 0; k < 4; ++k)
        StoreLE32(digest + 4 * k, ctx.state[k]);
}

void Md5Digest(const uint8_t* data, size_t length, uint8_t digest[kMd5DigestSize])
{
    Md5Context ctx;
    Md5Init(ctx);
    Md5Update(ctx, data, length);
    Md5Final(ctx, digest);
}

void HmacMd5Pads(const uint8_t* key, size_t keyLength, uint8_t innerPad[kMd5BlockSize],
                 uint8_t outerPad[kMd5BlockSize])
{
    uint8_t hashedKey[kMd5DigestSize];
    if (keyLength > kMd5BlockSize)
    {
        Md5Digest(key, keyLength, hashedKey);
        key = hashedKey;
        keyLength = kMd5DigestSize;
    }
    for (size_t k = 0; k < kMd5BlockSize; ++k)
    {
        uint8_t b = k < keyLength ? key[k] : 0;
        innerPad[k] = b ^ 0x36;
        outerPad[k] = b ^ 0x5C;
    }
}

void HmacMd5(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t length,
             uint8_t digest[kMd5DigestSize])
{
    uint8_t innerPad[kMd5BlockSize], outerPad[kMd5BlockSize];
    HmacMd5Pads(key, keyLength, innerPad, outerPad);
    Md5Context ctx;
    Md5Init(ctx);
    Md5Update(ctx, innerPad, kMd5BlockSize);
    Md5Update(ctx, data, length);
    uint8_t inner[kMd5DigestSize];
    Md5Final(ctx, inner);
    Md5Init(ctx);
    Md5Update(ctx, outerPad, kMd5BlockSize);
    Md5Update(ctx, inner, kMd5DigestSize);
    Md5Final(ctx, digest);
}
} // namespace QNET::Codec
