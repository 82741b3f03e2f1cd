/*
 * Tells the kind of an identifier from the top byte of the double's bit pattern.
 */
#include "game/net/IdKind.h"

#include <bit>

namespace Game
{
namespace
{
bool Is(double value, int64_t kind)
{
    // bit_cast keeps all 64 bits, which a numeric conversion would not. The pattern
    // 0x03000000000000AB masks to Kind03.
    return (std::bit_cast<int64_t>(value) & IdKind::KindMask) == kind;
}
} // namespace

bool IdKind::IsKind00(double value)
{
    if (std::bit_cast<int64_t>(value) < 0)
        return false;
    return Is(value, Kind00);
}

bool IdKind::IsKind01(double value) { return Is(value, Kind01); }
bool IdKind::IsKind02(double value) { return Is(value, Kind02); }
bool IdKind::IsKind03(double value) { return Is(value, Kind03); }
bool IdKind::IsKind04(double value) { return Is(value, Kind04); }
bool IdKind::IsKind80(double value) { return Is(value, Kind80); }
} // namespace Game
