// Lua-to-native calls through the host's modules against a bare lua_CFunction call, and
// data-table record fetches per second.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/AFile/AFilePackMan.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaBinary.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaHost.h"

namespace
{
// Calls made inside one timed iteration. The cost of entering the Lua function is spread over 1000
// calls and hardly shows in the time per item.
const int kCallsPerRun = 1000;

// The baseline: a C function that reads its two arguments and answers one number.
int BareCall(lua_State* L)
{
    // The result is dropped; the call is here for the cost of reading the argument.
    lua_touserdata(L, 1);
    lua_pushnumber(L, static_cast<lua_Number>(lua_tointeger(L, 2)));
    return 1;
}

// Reads both strings and answers the first one again. lua_pushvalue copies a stack slot, so no
// string is created, and the gap to the next function is the price of making a result.
int BareTwoStrings(lua_State* L)
{
    size_t n = 0;
    lua_tolstring(L, 1, &n);
    lua_tolstring(L, 2, &n);
    lua_pushvalue(L, 1);
    return 1;
}

// The same, answering a new 8-byte string as the 64-bit operations do.
int BareTwoStringsNewValue(lua_State* L)
{
    size_t n = 0;
    const char* a = lua_tolstring(L, 1, &n);
    lua_tolstring(L, 2, &n);
    char out[8];
    // Copies 8 bytes without looking at the length, so the first argument must be a string of at
    // least 8 bytes. The values from LuaInt64.Make are used for this.
    std::memcpy(out, a, 8);
    // Clears the upper four bits of the first byte, so 0x1F would become 0x0F.
    out[0] = static_cast<char>(out[0] & 0x0F);
    lua_pushlstring(L, out, 8);
    return 1;
}

// Owns one Lua state with the host's modules open and the memory regions its scripts read. Lua
// holds the raw address of buffer, so an instance must stay where it was built.
struct LuaBench
{
    LuaBench()
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        luahost_OpenNativeModules(L);
        std::memset(buffer, 7, sizeof(buffer));
        // Registered before any script runs, since BUF hands this address to the native readers.
        LuaBinary_RegisterRegion(buffer, sizeof(buffer));
        // Other live records, as a game has many.
        for (auto& r : others)
            LuaBinary_RegisterRegion(r, sizeof(r));
        // A light userdata is a bare address: Lua neither copies nor frees the memory behind it.
        lua_pushlightuserdata(L, buffer);
        lua_setglobal(L, "BUF");
        lua_pushcfunction(L, BareCall);
        lua_setglobal(L, "bare");
        lua_pushcfunction(L, BareTwoStrings);
        lua_setglobal(L, "bare2");
        lua_pushcfunction(L, BareTwoStringsNewValue);
        lua_setglobal(L, "bare2new");
    }
    // Takes back each region registered in the constructor while its memory still exists, then
    // shuts the host down before the state is closed.
    ~LuaBench()
    {
        LuaBinary_UnregisterRegion(buffer);
        for (auto& r : others)
            LuaBinary_UnregisterRegion(r);
        luahost_Shutdown();
        lua_close(L);
    }

    // Compiles "for i = 1, N do <body> end" once; each run calls it.
    void Run(benchmark::State& state, const std::string& setup, const std::string& body)
    {
        // With the setup "local f, p = bare, BUF" and the body "f(p, 4)", the chunk returns a
        // function that runs f(p, 4) 1000 times. The setup's locals become upvalues, so the
        // lookups of globals and module fields made there stay out of the timed loop.
        std::string chunk = setup + " return function() for i = 1, " + std::to_string(kCallsPerRun) + " do " + body +
                            " end end";
        // On failure the message is on top of the stack and becomes the skip reason.
        if (luaL_dostring(L, chunk.c_str()) != 0)
        {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        // Takes the function off the stack and keeps it in the registry, because each lua_pcall
        // consumes the copy it is given.
        int fn = luaL_ref(L, LUA_REGISTRYINDEX);
        for (auto _ : state)
        {
            lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
            // Asks for no results, so the stack is level again after each iteration.
            if (lua_pcall(L, 0, 0, 0) != 0)
            {
                state.SkipWithError(lua_tostring(L, -1));
                break;
            }
        }
        luaL_unref(L, LUA_REGISTRYINDEX, fn);
        state.SetItemsProcessed(state.iterations() * kCallsPerRun);
    }

    lua_State* L;
    unsigned char buffer[256];
    unsigned char others[64][48];
};

void BM_BareCFunction(benchmark::State& state)
{
    LuaBench b;
    b.Run(state, "local f, p = bare, BUF", "f(p, 4)");
}
BENCHMARK(BM_BareCFunction);

void BM_CBinaryReadInt32(benchmark::State& state)
{
    LuaBench b;
    b.Run(state, "local f, p = cbinary.ReadInt32, BUF", "f(p, 4)");
}
BENCHMARK(BM_CBinaryReadInt32);

void BM_PbVarintSize(benchmark::State& state)
{
    LuaBench b;
    // 300 needs nine bits, so as a varint it takes two bytes and goes past the one-byte case.
    b.Run(state, "local f, p = pb.varint_size, BUF", "f(300, 4)");
}
BENCHMARK(BM_PbVarintSize);

void BM_BareTwoStrings(benchmark::State& state)
{
    LuaBench b;
    // Both operands are made in the setup, so only the call with two strings is timed.
    b.Run(state, "local f, x, y = bare2, LuaInt64.Make(1, 2), LuaInt64.Make(3, 4)", "f(x, y)");
}
BENCHMARK(BM_BareTwoStrings);

void BM_BareTwoStringsNewValue(benchmark::State& state)
{
    LuaBench b;
    b.Run(state, "local f, x, y = bare2new, LuaInt64.Make(1, 2), LuaInt64.Make(3, 4)", "f(x, y)");
}
BENCHMARK(BM_BareTwoStringsNewValue);

void BM_LuaInt64And(benchmark::State& state)
{
    LuaBench b;
    // Uses the same operands as the two bare string functions, so the three times can be compared
    // directly.
    b.Run(state, "local f, x, y = LuaInt64.And, LuaInt64.Make(1, 2), LuaInt64.Make(3, 4)", "f(x, y)");
}
BENCHMARK(BM_LuaInt64And);

void BM_SkillShapeIsCollided(benchmark::State& state)
{
    LuaBench b;
    // The shape and the target table are built once. The method lookup in s:IsCollided stays in
    // the loop and is part of the measured cost.
    b.Run(state,
          "local s = SkillCollision.CreateShape(1, 5, 0, 60, {x=0,y=0,z=0}, {x=0,y=0,z=1}) local t = {x=1,y=0,z=3}",
          "s:IsCollided(t, 0.5)");
}
BENCHMARK(BM_SkillShapeIsCollided);

// A data file of 4096 records of 64 bytes in one table, half stored raw, half zlib.
std::string WriteDataFile()
{
    // The process id in the name keeps runs going on at the same time out of each other's files.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("luahost-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<unsigned char> out;
    // Appends the four bytes in the machine's own byte order.
    auto u32 = [&](uint32_t v) { out.insert(out.end(), reinterpret_cast<unsigned char*>(&v), reinterpret_cast<unsigned char*>(&v) + 4); };
    auto u16 = [&](uint16_t v) { out.insert(out.end(), reinterpret_cast<unsigned char*>(&v), reinterpret_cast<unsigned char*>(&v) + 2); };
    const uint32_t count = 4096;
    std::vector<std::vector<unsigned char>> stored;
    for (uint32_t i = 0; i < count; i++)
    {
        // Every byte of a record is the low byte of its index; record 300 is 64 bytes of 44.
        std::vector<unsigned char> rec(64, static_cast<unsigned char>(i));
        if (i % 2)
        {
            // compressBound gives the worst-case size, compress then sets n to the real one, and
            // the resize drops the unused tail.
            uLongf n = compressBound(64);
            std::vector<unsigned char> z(n);
            compress(z.data(), &n, rec.data(), 64);
            z.resize(n);
            rec = z;
        }
        stored.push_back(rec);
    }
    u32(1);
    u32(0);
    u32(0);
    u32(5);
    u32(64);
    u32(count);
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; i++)
    {
        // Ids start at 1, so index 0 is id 1. Each entry is an id with the stored length in 16
        // bits, which is the compressed length for odd indices.
        u32(i + 1);
        u16(static_cast<uint16_t>(stored[i].size()));
        total += static_cast<uint32_t>(stored[i].size());
    }
    // The sum of the stored lengths comes before the record bodies, which follow in the order of
    // the entries.
    u32(total);
    for (auto& r : stored)
        out.insert(out.end(), r.begin(), r.end());
    u32(0xFFFFFFFFu);
    u32(0);
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the layer is set.
    std::ofstream(dir / "bench.data", std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                              static_cast<std::streamsize>(out.size()));
    // Makes the directory a layer, which lets scripts load the file by its bare name. The caller
    // has to release the layers and remove the returned directory.
    g_AFilePackMan.SetLayer(0, dir.string().c_str(), true);
    return dir.string();
}

void BM_DataTableRecordFetch(benchmark::State& state)
{
    std::string dir = WriteDataFile();
    LuaBench b;
    // The setup fetches every record once, so the loop times repeated fetches. For i from 1 to
    // 1000 the ids are 5, 9 and so on up to 4001; their indices are even, so these are records
    // stored raw.
    b.Run(state,
          "assert(vantreldata.load_data('bench.data', 1)) "
          "local get, read = vantreldata.get_data_ptr, cbinary.ReadByte "
          "for id = 1, 4096 do get(id, 0) end",
          "local p = get(i * 4 % 4096 + 1, 0) read(p, 0)");
    // The layer is released before its directory is deleted.
    g_AFilePackMan.ReleaseAllLayers();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DataTableRecordFetch);

void BM_DataTableLoadAndFirstFetch(benchmark::State& state)
{
    std::string dir = WriteDataFile();
    LuaBench b;
    for (auto _ : state)
    {
        // Loads the file again in each iteration and fetches all 4096 records, raw and compressed.
        // Compiling this short chunk is part of the time too.
        if (luaL_dostring(b.L, "assert(vantreldata.load_data('bench.data', 1)) "
                               "for id = 1, 4096 do vantreldata.get_data_ptr(id, 0) end") != 0)
        {
            state.SkipWithError(lua_tostring(b.L, -1));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 4096);
    g_AFilePackMan.ReleaseAllLayers();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DataTableLoadAndFirstFetch);
}
