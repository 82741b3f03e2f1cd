// Power-of-two sizes, as textures, render targets and atlases need them.
#pragma once

#include <cstdint>

// 1, 2, 4, ...: zero and negative sizes are not powers of two.
constexpr bool IsPowerOfTwo(int64_t x)
{
    return x > 0 && (x & (x - 1)) == 0;
}

// The smallest power of two not below x (1 for x <= 1), capped at 2^30.
constexpr int NextPowerOfTwo(int64_t x)
{
    int64_t p = 1;
    while (p < x && p < (int64_t(1) << 30))
        p <<= 1;
    return static_cast<int>(p);
}
