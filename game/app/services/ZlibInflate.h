#pragma once
// ZlibInflate over a byte array (null for a missing one): the network layer's inflate.
#include "game/net/ZlibInflate.h"

namespace Game
{
inline std::optional<std::vector<uint8_t>> ZlibInflate(const std::vector<uint8_t>* bytes, int32_t size)
{
    return ZlibInflate(bytes && !bytes->empty() ? bytes->data() : nullptr, bytes ? bytes->size() : 0, size);
}
} // namespace Game
