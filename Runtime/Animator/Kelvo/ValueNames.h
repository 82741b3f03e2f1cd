#pragma once
// Built-in value names of the animation runtime: the values it defines itself, addressed
// by a fixed built-in index, identified like every animation name by the CRC-32 of the name.
#include <cstdint>

namespace Kelvo
{
struct ValueNameEntry
{
    uint32_t id;
    const char* name;
};

constexpr int kBuiltinValueCount = 103;
// Index of "GravityWeight", the value the animation set bindings look for.
constexpr int kBuiltinGravityWeight = 43;

// The table of all built-in names in index order; built on the first call (thread-safe).
const ValueNameEntry* KelvoValueNameTable();
// The id of built-in `index` (0..102; not checked).
inline uint32_t KelvoGetBuiltinValueID(int index) { return KelvoValueNameTable()[index].id; }
} // namespace Kelvo
