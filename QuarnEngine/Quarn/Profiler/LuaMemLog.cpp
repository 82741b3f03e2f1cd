#include "QuarnEngine/Quarn/Profiler/LuaMemLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "QuarnEngine/Quarn/AFile/AFI.h"

namespace
{
struct HookData
{
    lua_State* L;
    lua_Alloc prev;
    void* prevUd;
    LuaAllocStats stats;
};

struct BlockRecord
{
    uint64_t size;
    std::string file;
    std::string stack;
};

// Both live as long as the process: states may still free blocks during exit.
std::map<lua_State*, HookData*>& Hooks()
{
    static auto* s_hooks = new std::map<lua_State*, HookData*>();
    return *s_hooks;
}

std::unordered_map<void*, BlockRecord>& Blocks()
{
    static auto* s_blocks = new std::unordered_map<void*, BlockRecord>(193);
    return *s_blocks;
}

uint64_t g_runningTotal = 0;
bool g_busy = false;

void CollectStack(lua_State* L, std::string* file, std::string* stack)
{
    int taken = 0;
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar); ++level)
    {
        lua_getinfo(L, "Sl", &ar);
        bool isLua = std::strcmp(ar.what, "Lua") == 0 || std::strcmp(ar.what, "main") == 0;
        if (!isLua)
        {
            if (taken > 0)
                break;
            continue;
        }
        if (strcasecmp(ar.source, "@lplus.lua") == 0)
            continue;
        char line[512];
        std::snprintf(line, sizeof(line), "%s:%d\n", ar.source, ar.currentline);
        if (taken == 0)
            *file = ar.source;
        *stack += line;
        if (++taken == 3)
            break;
    }
    if (taken == 0)
        *file = "UnknownSource";
}
}

extern "C" void luahost_InstallAllocHook(lua_State* L)
{
    if (!L || Hooks().count(L))
        return;
    HookData* data = new HookData{L, nullptr, nullptr, {0, 0}};
    data->prev = lua_getallocf(L, &data->prevUd);
    Hooks()[L] = data;
    lua_setallocf(L, MemLog_AllocHook, data);
}

extern "C" void* MemLog_AllocHook(void* ud, void* block, size_t oldSize, size_t newSize)
{
    HookData* data = static_cast<HookData*>(ud);
    if (block)
    {
        auto it = Blocks().find(block);
        if (it != Blocks().end())
        {
            g_runningTotal -= oldSize;
            Blocks().erase(it);
        }
    }
    // Blocks made before the hook came from the state's own allocator: forward every request
    // to it rather than to realloc/free.
    void* result = data->prev(data->prevUd, block, oldSize, newSize);
    if (newSize == 0)
    {
        if (block)
            data->stats.frees++;
        // The state's own block is the last one lua_close frees: its hook goes with it.
        if (block == static_cast<void*>(data->L))
        {
            Hooks().erase(data->L);
            delete data;
        }
        return result;
    }
    if (!result)
        return result;
    if (!block)
        data->stats.allocations++;
    BlockRecord record{newSize, std::string(), std::string()};
    if (g_busy)
        record.file = "UnknownSource";
    else
    {
        g_busy = true;
        CollectStack(data->L, &record.file, &record.stack);
        g_busy = false;
    }
    Blocks()[result] = std::move(record);
    g_runningTotal += newSize;
    return result;
}

bool luahost_GetAllocStats(lua_State* L, LuaAllocStats* pStats)
{
    auto it = Hooks().find(L);
    if (it == Hooks().end())
        return false;
    if (pStats)
        *pStats = it->second->stats;
    return true;
}

uint64_t MemLog_RunningTotal()
{
    return g_runningTotal;
}

std::string MemLog_ReportText()
{
    struct Group
    {
        int64_t times = 0;
        uint64_t bytes = 0;
        uint64_t max = 0;
    };
    struct FileGroup
    {
        uint64_t total = 0;
        std::map<std::string, Group> stacks;
    };
    std::map<std::string, FileGroup> files;
    for (const auto& kv : Blocks())
    {
        FileGroup& f = files[kv.second.file];
        f.total += kv.second.size;
        Group& g = f.stacks[kv.second.stack];
        g.times += 1;
        g.bytes += kv.second.size;
        g.max = std::max(g.max, kv.second.size);
    }
    uint64_t byFiles = 0;
    for (const auto& kv : files)
        byFiles += kv.second.total;

    std::string out;
    char line[1024];
    std::snprintf(line, sizeof(line), "lua total alloc %d bytes, by files %d bytes\n",
                  static_cast<int32_t>(g_runningTotal), static_cast<int32_t>(byFiles));
    out += line;
    std::vector<const std::pair<const std::string, FileGroup>*> order;
    for (const auto& kv : files)
        order.push_back(&kv);
    std::stable_sort(order.begin(), order.end(), [](auto a, auto b) { return a->second.total > b->second.total; });
    for (const auto* f : order)
    {
        std::snprintf(line, sizeof(line), "file alloc %d bytes in file: ", static_cast<int32_t>(f->second.total));
        out += line + f->first + "\n\n";
        std::vector<const std::pair<const std::string, Group>*> groups;
        for (const auto& kv : f->second.stacks)
            groups.push_back(&kv);
        std::stable_sort(groups.begin(), groups.end(), [](auto a, auto b) { return a->second.bytes > b->second.bytes; });
        for (const auto* g : groups)
        {
            std::snprintf(line, sizeof(line), "sub alloc %d times %d bytes, max mem %d in line, \n",
                          static_cast<int32_t>(g->second.times), static_cast<int32_t>(g->second.bytes),
                          static_cast<int32_t>(g->second.max));
            out += line;
            // Each stack line on a line of its own.
            out += g->first;
        }
        out += "\n";
    }
    return out;
}

extern "C" void MemLog_Dump()
{
    const char* folder = af_GetLayerFolder(1);
    if (!folder)
        folder = af_GetLayerFolder(0);
    std::string path = std::string(folder ? folder : ".") + "/luamemlog.txt";
    std::string text = MemLog_ReportText();
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}
