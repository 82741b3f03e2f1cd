#pragma once
// ZlibInflate: restores zlib-compressed protocol texts through the native Lua host's zlib.
#include <cstdint>
#include <optional>
#include <vector>

namespace Game
{
// The server sets the expected size; anything larger is refused before allocating.
inline constexpr int32_t kZlibInflateMaxSize = 16 * 1024 * 1024;

// Exactly `size` inflated bytes, or none: corrupt data, a size above the cap, or data that
// inflates to more or to fewer bytes than expected.
std::optional<std::vector<uint8_t>> ZlibInflate(const std::vector<uint8_t>* bytes, int32_t size);
} // namespace Game
