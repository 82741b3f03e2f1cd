#pragma once
// Conversion of 32-bit floats to 16-bit half floats through a table indexed by the float's
// exponent. The mantissa is truncated, not rounded; too large values become infinity.
#include <cstddef>
#include <cstdint>

struct HalfFloatTables
{
    uint16_t base[256];
    uint8_t shift[256];
    uint8_t built;
};

void BuildHalfFloatTables(HalfFloatTables& table);
uint16_t FloatToHalf(const HalfFloatTables& table, float value);
// Through the process-wide table, built on first use.
void ConvertFloatsToHalves(const float* source, uint16_t* destination, size_t count);
