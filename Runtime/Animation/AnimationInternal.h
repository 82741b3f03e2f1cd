#pragma once
// What the legacy Animation component's sources share: the weight below which a state counts
// as silent, the dirty bits of states and components, and the open end of looping states.
#include <cstdint>
#include <limits>

namespace AnimationUnit
{
constexpr float kWeightThreshold = 1e-4f;
constexpr uint32_t kDirtyRebind = 1;
constexpr uint32_t kDirtySort = 2;
const float kStateInfinity = std::numeric_limits<float>::infinity();
} // namespace AnimationUnit
