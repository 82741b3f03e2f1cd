#pragma once
// What the sound system's sources share: little-endian sample reads and the rule by which a
// mode change keeps the bits it does not name.
#include <cstdint>

#include "platform/audiokit/AudioKit.h"

namespace AudioKit
{
namespace
{
inline uint32_t ReadLe(const uint8_t* p, int bytes)

{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// A mode change: the loop pair and the 2D/3D pair each change only when the new mode names a
// bit of that pair, so setting the loop keeps a sound positional.

inline uint32_t ChangedMode(uint32_t current, uint32_t mode)
{
    if (mode & (kLoopOff | kLoopNormal))
        current = (current & ~(kLoopOff | kLoopNormal)) | ((mode & kLoopNormal) ? kLoopNormal : kLoopOff);
    if (mode & (k2D | k3D))
        current = (current & ~(k2D | k3D)) | ((mode & k3D) ? k3D : k2D);
    return current;
}
} // namespace
} // namespace AudioKit
