// The Lua module "LuaAllocProfiler": counts growing allocations of a state by its Lua
// traceback and reports them sorted by bytes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/LuaUtility/HostServices.h"

namespace
{
struct Counts
{
    int32_t count = 0;
    int32_t bytes = 0;
};

std::unique_ptr<std::map<std::string, Counts>> g_traces;
lua_Alloc g_savedAlloc = nullptr;
void* g_savedUd = nullptr;
const size_t kTracebackLimit = 65535;

std::string& TracebackBuffer()
{
    static std::string s_buffer = [] {
        std::string b;
        b.reserve(kTracebackLimit + 1);
        return b;
    }();
    return s_buffer;
}

void BuildTraceback(lua_State* L, std::string& out)
{
    out.clear();
    lua_Debug ar;
    // A chunk loaded from a string is named by its whole text: each line is as long as its
    // source, and only the buffer as a whole is bounded.
    for (int level = 0; lua_getstack(L, level, &ar); ++level)
    {
        lua_getinfo(L, "Sl", &ar);
        const std::string number = std::to_string(level);
        const std::string currentLine = std::to_string(ar.currentline);
        const size_t sourceSize = ar.source != nullptr ? std::strlen(ar.source) : 0;
        const size_t n = 2 + number.size() + 1 + sourceSize + 1 + currentLine.size() + 1;
        if (out.size() + n > kTracebackLimit)
            break;
        out += '[';
        out += number;
        out += "] ";
        out.append(ar.source != nullptr ? ar.source : "", sourceSize);
        out += ':';
        out += currentLine;
        out += '\n';
    }
}

void* ProfilingAlloc(void* ud, void* block, size_t oldSize, size_t newSize)
{
    if (newSize > oldSize && g_traces)
    {
        std::string& trace = TracebackBuffer();
        BuildTraceback(static_cast<lua_State*>(ud), trace);
        Counts& c = (*g_traces)[trace];
        c.count += 1;
        c.bytes += static_cast<int32_t>(newSize - oldSize);
    }
    return g_savedAlloc(g_savedUd, block, oldSize, newSize);
}

int L_start(lua_State* L)
{
    g_traces = std::make_unique<std::map<std::string, Counts>>();
    if (!g_savedAlloc)
        g_savedAlloc = lua_getallocf(L, &g_savedUd);
    lua_setallocf(L, ProfilingAlloc, L);
    return 0;
}

int L_stop(lua_State* L)
{
    if (g_savedAlloc)
    {
        lua_setallocf(L, g_savedAlloc, g_savedUd);
        g_savedAlloc = nullptr;
        g_savedUd = nullptr;
    }
    g_traces.reset();
    return 0;
}

int L_getinfo(lua_State* L)
{
    if (!g_traces)
    {
        lua_pushstring(L, "");
        return 1;
    }
    std::vector<std::pair<std::string, Counts>> entries(g_traces->begin(), g_traces->end());
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.second.bytes > b.second.bytes; });
    long long bytes = 0, count = 0;
    for (const auto& e : entries)
    {
        bytes += e.second.bytes;
        count += e.second.count;
    }
    char line[96];
    std::snprintf(line, sizeof(line), "total (%lld in %lld)\n\n", bytes, count);
    std::string text = line;
    for (const auto& e : entries)
    {
        std::snprintf(line, sizeof(line), "(%d in %d):\n", e.second.bytes, e.second.count);
        text += line;
        text += e.first;
        text += "\n";
    }
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

const luaL_Reg kFunctions[] = {
    {"start", L_start},
    {"stop", L_stop},
    {"getinfo", L_getinfo},
    {nullptr, nullptr},
};
}

extern "C" int luaopen_LuaAllocProfiler(lua_State* L)
{
    luaL_register(L, "LuaAllocProfiler", kFunctions);
    return 1;
}
