#pragma once
// What the crowd's sources share: the open distance of a member with no end in reach.
#include <limits>

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();
} // namespace
