#include "QuarnEngine/Quarn/LuaUtility/DataBlock.h"

#include <cstring>

namespace
{
const int kMaxBlockInput = 9217;
const int kChunkMax = 8192;

class BitReader
{
public:
    BitReader(const unsigned char* data, int len) : m_pData(data), m_nBits(static_cast<int64_t>(len) * 8) {}

    int64_t Left() const { return m_nBits - m_nPos; }

    // The next n bits (n <= 24), most significant first; false when the input ends first.
    bool Take(int n, uint32_t& out)
    {
        if (Left() < n)
            return false;
        uint32_t v = 0;
        for (int i = 0; i < n; i++)
        {
            int64_t p = m_nPos + i;
            v = (v << 1) | ((m_pData[p >> 3] >> (7 - (p & 7))) & 1u);
        }
        m_nPos += n;
        out = v;
        return true;
    }

private:
    const unsigned char* m_pData;
    int64_t m_nBits;
    int64_t m_nPos = 0;
};

bool ReadLength(BitReader& br, uint32_t& length)
{
    int k = 0;
    uint32_t bit = 0;
    for (;;)
    {
        if (!br.Take(1, bit))
            return false;
        if (!bit)
            break;
        if (++k == 12)
            return false;
    }
    if (k == 0)
    {
        length = 3;
        return true;
    }
    uint32_t x = 0;
    if (!br.Take(k + 1, x))
        return false;
    length = (1u << (k + 1)) + x;
    return true;
}
}

int LzBits_Decompress(const unsigned char* in, unsigned char* out, int inLen, int outCap)
{
    if (!in || inLen < 0 || inLen > kMaxBlockInput || outCap < 0 || (!out && outCap > 0))
        return -1;
    // A private copy of the input, as the stored bytes may lie in a buffer the caller reuses.
    unsigned char work[kMaxBlockInput + 4];
    std::memcpy(work, in, static_cast<size_t>(inLen));
    std::memset(work + inLen, 0, 4);
    BitReader br(work, inLen);
    int produced = 0;
    while (br.Left() >= 8)
    {
        uint32_t v = 0;
        br.Take(1, v);
        if (v == 0)
        {
            br.Take(7, v);
            if (produced >= outCap)
                return -1;
            out[produced++] = static_cast<unsigned char>(v);
            continue;
        }
        if (!br.Take(1, v))
            return -1;
        if (v == 0)
        {
            if (!br.Take(7, v))
                return -1;
            if (produced >= outCap)
                return -1;
            out[produced++] = static_cast<unsigned char>(0x80 | v);
            continue;
        }
        uint32_t distance = 0;
        if (!br.Take(1, v))
            return -1;
        if (v == 0)
        {
            // 110: 13 bits
            if (!br.Take(13, distance))
                return -1;
            distance += 320;
        }
        else
        {
            if (!br.Take(1, v))
                return -1;
            if (v)
            {
                // 1111: 6 bits
                if (!br.Take(6, distance))
                    return -1;
            }
            else
            {
                // 1110: 8 bits
                if (!br.Take(8, distance))
                    return -1;
                distance += 64;
            }
        }
        uint32_t length = 0;
        if (!ReadLength(br, length))
            return -1;
        // A distance of 0 names no earlier byte: the block is corrupt.
        if (distance == 0 || distance > static_cast<uint32_t>(produced))
            return -1;
        if (length > static_cast<uint32_t>(outCap - produced))
            return -1;
        unsigned char* dst = out + produced;
        const unsigned char* src = dst - distance;
        for (uint32_t i = 0; i < length; i++)
            dst[i] = src[i];
        produced += static_cast<int>(length);
    }
    return produced;
}

int LzBits_DecompressBlock(unsigned char* out, int* pSize, const unsigned char* in, int inLen)
{
    if (!pSize)
        return -1;
    int cap = *pSize;
    int n = LzBits_Decompress(in, out, inLen, cap);
    if (n <= 0 || n > cap)
        return -1;
    *pSize = n;
    return 0;
}

int DataBlock_DecompressChunked(unsigned char* out, int* pSize, const unsigned char* in, int inLen)
{
    if (!pSize || !in || inLen < 0)
        return -1;
    int remaining = *pSize;
    int total = 0;
    int pos = 0;
    while (inLen - pos >= 3 && remaining > 0)
    {
        unsigned header = static_cast<unsigned>(in[pos]) | (static_cast<unsigned>(in[pos + 1]) << 8);
        int n = static_cast<int>(header & 0x7FFF);
        bool compressed = (header & 0x8000) != 0;
        if (n == 0 || n > kChunkMax || inLen - pos < n + 2)
            return -1;
        int produced;
        if (compressed)
        {
            produced = LzBits_Decompress(in + pos + 2, out + total, n, remaining);
            if (produced <= 0 || produced > remaining || produced > kChunkMax)
                return -1;
        }
        else
        {
            if (n > remaining)
                return -1;
            std::memcpy(out + total, in + pos + 2, static_cast<size_t>(n));
            produced = n;
        }
        total += produced;
        remaining -= produced;
        pos += n + 2;
    }
    if (pos != inLen)
        return -1;
    *pSize = total;
    return 0;
}

int DataBlock_Decompress(const unsigned char* src, int srcLen, unsigned char* dst, int dstCap)
{
    int size = dstCap;
    int rc = srcLen > kChunkMax ? DataBlock_DecompressChunked(dst, &size, src, srcLen)
                                : LzBits_DecompressBlock(dst, &size, src, srcLen);
    return rc == 0 ? size : -1;
}
