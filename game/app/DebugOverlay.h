#pragma once
// The debug overlay's data: labels placed by Lua and the memory samples taken at start-up
// milestones (debug builds only).
#include <string>
#include <vector>

#include "game/app/GameHost.h"

namespace Game
{
struct DebugLabel
{
    GuiRect rect;
    std::string text;
};

struct MemorySample
{
    int allocated; // megabytes
    int reserved;
    int unusedReserved;
    std::string label;
};

namespace MemorySampleLog
{
std::vector<MemorySample>& Samples();
}

namespace DebugUtil
{
extern bool enabled;
inline constexpr const char* kMemorySeparator = ": ";
void RecordMemory(const std::string& label);
void DrawMemorySamples();
} // namespace DebugUtil
} // namespace Game
