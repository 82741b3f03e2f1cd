#pragma once
// ZlibInflate: restores zlib-compressed bytes whose uncompressed size the caller knows.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Game
{
// Largest size ZlibInflateExact accepts: its sizes come from the peer and are checked
// before anything is allocated.
inline constexpr int32_t kZlibInflateMaxSize = 16 * 1024 * 1024;

// `size` bytes: the inflated data, the rest zero when it inflates to fewer bytes. None when
// the data is corrupt or missing, inflates to more than `size`, or `size` is negative or
// cannot be allocated.
std::optional<std::vector<uint8_t>> ZlibInflate(const uint8_t* data, size_t length, int32_t size);
// For sizes a peer sends: exactly `size` inflated bytes, or none (also for data that
// inflates to fewer bytes, or a size above kZlibInflateMaxSize).
std::optional<std::vector<uint8_t>> ZlibInflateExact(const uint8_t* data, size_t length, int32_t size);
} // namespace Game
