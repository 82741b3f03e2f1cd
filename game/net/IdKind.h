#pragma once
// Kind tests of the server's 64-bit object identifiers, whose top 8 bits are the kind.
// The scripts hold an identifier in a number whose double bit pattern is the identifier.
#include <cstdint>

namespace Game
{
struct IdKind
{
    static constexpr int64_t KindMask = int64_t(0xFF00000000000000ull);
    static constexpr int64_t Kind00 = 0;
    static constexpr int64_t Kind01 = 0x0100000000000000;
    static constexpr int64_t Kind02 = 0x0200000000000000;
    static constexpr int64_t Kind03 = 0x0300000000000000;
    static constexpr int64_t Kind04 = 0x0400000000000000;
    static constexpr int64_t Kind80 = int64_t(0x8000000000000000ull);

    static bool IsKind00(double value);
    static bool IsKind01(double value);
    static bool IsKind02(double value);
    static bool IsKind03(double value);
    static bool IsKind04(double value);
    static bool IsKind80(double value);
};
} // namespace Game
