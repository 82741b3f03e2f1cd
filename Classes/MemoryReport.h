#pragma once
// With MOVRA_MEMORY_REPORT set, the player writes where its memory went at the end of a
// run to standard error, one "memory: NAME BYTES" line per figure, for the memory
// benchmark and for reading by hand.
#include <cstddef>

// luaBytes: what the game's Lua state holds, or SIZE_MAX when there is none; renderTargetBytes:
// what the live render textures take in the driver.
void ReportProcessMemoryIfAsked(size_t luaBytes, long long renderTargetBytes);
