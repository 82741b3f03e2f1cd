#pragma once
// The Lua sampling profiler: a call/return debug hook keeps a flat profile per function and
// a call tree per game frame; kept frames feed the XML report and the remote stream.
#include <cstdint>
#include <map>
#include <string>
#include <sys/time.h>
#include <vector>

#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"

class LBinaryBuffer;

struct FuncRecord
{
    int64_t count = 0;
    std::vector<timeval> entry_times;
    std::vector<int64_t> entry_counters;
    float max_time = 0;
    float total_time = 0;
    std::string name;
    int64_t subcalls = 0;
};

struct StackNode
{
    const std::string* id = nullptr;
    StackNode* parent = nullptr;
    StackNode* first_child = nullptr;
    StackNode* next_sibling = nullptr;
    float time = 0;
    float max_time = 0;
    int32_t calls = 0;
    int32_t stat = 0;
    int32_t alloc = 0;
};

// Read access for the report writers (the profiler module and the remote profiler).
namespace SampleProfiler
{
// Ordered by byte-wise key comparison.
const std::map<std::string, FuncRecord*>& FunctionTable();
std::vector<StackNode*>& KeptFrames();
// Gives a kept root (and its subtree) back to the node pool.
void ReleaseTree(StackNode* root);
float PerStatOverhead();
float PerGetTimeOverhead();
float HighThreshold();
lua_State* ProfiledState();
// "short_src:TNNN" (four characters: the thousands, each added to '0', so line 12345 gives
// "<345"), short_src alone past 54 characters, the native function's name or "UNKNOWN".
std::string FunctionKey(const lua_Debug& ar);
}

extern "C"
{
void SampleProfiler_Start(lua_State* L, float pruneThreshold, float highThreshold);
void SampleProfiler_Hook(lua_State* L, lua_Debug* ar);
void SampleProfiler_FrameEnd(int32_t frame);
int SampleProfiler_PerfStart(lua_State* L, float pruneThreshold, float highThreshold);
int SampleProfiler_PerfImp(int32_t frame, LBinaryBuffer* buffer);
void SampleProfiler_PerfStop();
}
