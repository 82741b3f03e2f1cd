#include "QuarnEngine/Quarn/Codec/CompactInt.h"

#include "QuarnEngine/Quarn/Codec/ByteOrder.h"

namespace QNET::Codec
{
size_t EncodeCompactUInt(uint32_t x, uint8_t* out)
{
    if (x < 0x40)
    {
        out[0] = uint8_t(x);
        return 1;
    }
    if (x < 0x4000)
    {
        StoreBE16(out, uint16_t(x | 0x8000));
        return 2;
    }
    if (x < 0x20000000)
    {
        StoreBE32(out, x | 0xC0000000u);
        return 4;
    }
    out[0] = 0xE0;
    StoreBE32(out + 1, x);
    return 5;
}

size_t EncodeCompactSInt(int32_t x, uint8_t* out)
{
    if (x >= 0)
    {
        uint32_t v = uint32_t(x);
        if (v <= 63)
        {
            out[0] = uint8_t(v);
            return 1;
        }
        if (v < 0x2000)
        {
            StoreBE16(out, uint16_t(v | 0x8000));
            return 2;
        }
        if (v <= 0x0FFFFFFF)
        {
            StoreBE32(out, v | 0xC0000000u);
            return 4;
        }
        out[0] = 0xE0;
        StoreBE32(out + 1, v);
        return 5;
    }
    // Negation in unsigned arithmetic: the most negative value maps to itself.
    uint32_t m = 0u - uint32_t(x);
    if (m <= 63)
    {
        out[0] = uint8_t(m | 0x40);
        return 1;
    }
    if (m <= 0x1FFF)
    {
        StoreBE16(out, uint16_t(m | 0xA000));
        return 2;
    }
    if (m <= 0x0FFFFFFF)
    {
        StoreBE32(out, m | 0xD0000000u);
        return 4;
    }
    out[0] = 0xF0;
    StoreBE32(out + 1, m);
    return 5;
}

namespace
{
CompactRead Short(size_t consumed)
{
    return CompactRead{false, 0, consumed};
}

CompactRead Done(uint32_t value, size_t consumed)
{
    return CompactRead{true, value, consumed};
}
} // namespace

CompactRead DecodeCompactUInt(const uint8_t* p, size_t n)
{
    if (n == 0)
        return Short(0);
    switch (p[0] & 0xE0)
    {
    case 0xE0:
        return n < 5 ? Short(1) : Done(LoadBE32(p + 1), 5);
    case 0xC0:
        return n < 4 ? Short(0) : Done(LoadBE32(p) & 0x3FFFFFFFu, 4);
    case 0x80:
    case 0xA0:
        return n < 2 ? Short(0) : Done(LoadBE16(p) & 0x7FFFu, 2);
    default:
        return Done(p[0], 1);
    }
}

CompactRead DecodeCompactSInt(const uint8_t* p, size_t n)
{
    if (n == 0)
        return Short(0);
    switch (p[0] & 0xF0)
    {
    case 0x00:
    case 0x10:
    case 0x20:
    case 0x30:
        return Done(p[0], 1);
    case 0x40:
    case 0x50:
    case 0x60:
    case 0x70:
        return Done(0u - uint32_t(p[0] & ~0x40u), 1);
    case 0x80:
    case 0x90:
        return n < 2 ? Short(0) : Done(LoadBE16(p) & 0x7FFFu, 2);
    case 0xA0:
    case 0xB0:
        return n < 2 ? Short(0) : Done(0u - (LoadBE16(p) & 0x5FFFu), 2);
    case 0xC0:
        return n < 4 ? Short(0) : Done(LoadBE32(p) & 0x3FFFFFFFu, 4);
    case 0xD0:
        return n < 4 ? Short(0) : Done(0u - (LoadBE32(p) & 0x2FFFFFFFu), 4);
    case 0xE0:
        return n < 5 ? Short(1) : Done(LoadBE32(p + 1), 5);
    default:
        return n < 5 ? Short(1) : Done(0u - LoadBE32(p + 1), 5);
    }
}
} // namespace QNET::Codec
