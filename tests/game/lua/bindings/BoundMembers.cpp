/*
 * Hands out one shared row list, built on the first call.
 */
#include "tests/game/lua/bindings/BoundMembers.h"

namespace LuaTest
{
const std::vector<BoundClassRow>& BoundClassRows()
{
    static const std::vector<BoundClassRow> rows = {
    };
    return rows;
}
} // namespace LuaTest
