/*
 * Converts floats to halves by looking up a base and a mantissa shift for each of the 256 float
 * exponents. BuildHalfFloatTables must fill a table before FloatToHalf uses it;
 * ConvertFloatsToHalves sees to that with a shared static table.
 */
#include "Runtime/Core/HalfFloat.h"

#include <cstring>

void BuildHalfFloatTables(HalfFloatTables& table)
{
    for (int e = 0; e < 256; ++e)
    {
        const int i = e - 127;
        // Below 2^-24 the result is a signed zero: a shift of 24 clears the whole 23-bit mantissa.
        if (i < -24)
        {
            table.base[e] = 0;
            table.shift[e] = 24;
        }
        else if (i <= -15)
        {
            // Subnormal halves have no implicit leading one, so the base supplies it as an
            // explicit bit. For 2^-24 this is 1024 >> 10 = 1, the smallest half.
            table.base[e] = static_cast<uint16_t>(1024 >> (-14 - i));
            table.shift[e] = static_cast<uint8_t>(-1 - i);
        }
        else if (i <= 15)
        {
            table.base[e] = static_cast<uint16_t>((i + 15) << 10);
            table.shift[e] = 13;
        }
        else if (i <= 127)
        {
            table.base[e] = 0x7C00;
            table.shift[e] = 24;
        }
        else
        {
            // Infinity and NaN: a shift of 13 keeps the top ten payload bits.
            table.base[e] = 0x7C00;
            table.shift[e] = 13;
        }
    }
    table.built = 1;
}

uint16_t FloatToHalf(const HalfFloatTables& table, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const uint32_t exponent = (bits >> 23) & 0xFF;
    const uint32_t mantissa = bits & 0x7FFFFF;
    // The base and the shifted mantissa never share bits, so OR acts as addition: 1.5 gives 0x3C00
    // | 0x200 = 0x3E00.
    uint16_t half = static_cast<uint16_t>(table.base[exponent] | ((bits >> 16) & 0x8000) |
                                          (mantissa >> table.shift[exponent]));
    // A NaN whose payload lies only in the dropped bits would otherwise read as infinity.
    if (exponent == 0xFF && mantissa != 0 && (half & 0x3FF) == 0)
        half |= 0x200;
    return half;
}

namespace
{
const HalfFloatTables& ProcessHalfFloatTables()
{
    static const HalfFloatTables tables = [] {
        HalfFloatTables t;
        BuildHalfFloatTables(t);
        return t;
    }();
    return tables;
}
}

void ConvertFloatsToHalves(const float* source, uint16_t* destination, size_t count)
{
    if (!source || !destination)
        return;
    const HalfFloatTables& table = ProcessHalfFloatTables();
    for (size_t i = 0; i < count; ++i)
        destination[i] = FloatToHalf(table, source[i]);
}
