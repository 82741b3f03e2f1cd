/*
 * Stands in for the clock, the server connection and the player scripts around the task code.
 * TaskDirFixture::SetUp empties the recorders, resets the clock and releases the task singletons;
 * a test then writes a pack text, loads it and feeds in server bytes built with Wire or
 * ActiveBlock. What the task code does in answer is read back from Host::Sent, Log and the Lua
 * table Events. The clock, the recorders and the singletons live as long as the process, so one
 * test's changes reach the next unless SetUp resets them.
 */
#pragma once
// Shared fixture of the task tests: a private data folder served by the package layers, a
// test host (clock, time zone, recorded notifications), a Lua state with the "task" module
// and a scripted "LuaTaskInterface", and a big-endian writer for the server's task blocks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The Lua headers declare no C linkage themselves; without this block the calls would be linked by
// C++ names and not be found in a C build of Lua.
extern "C"
{
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/AFile/AFilePackMan.h"
#include "QuarnEngine/Quarn/Task/TaskClient.h"
#include "QuarnEngine/Quarn/Task/TaskLuaModule.h"
#include "QuarnEngine/Quarn/Task/TaskTempl.h"
#include "QuarnEngine/Quarn/Task/TaskTemplStore.h"
#include "QuarnEngine/Quarn/Task/VT_TaskInterface.h"
#include "tests/TestTempDir.h"
#include "tools/taskpack/TaskPackWriter.h"

namespace tasktest
{
namespace fs = std::filesystem;

struct Host
{
    // Returned by reference so that a test moves time by assigning, as in Now() += 3; it does not
    // advance by itself.
    static uint32_t& Now()
    {
        static uint32_t s_Now = 1700000000;
        return s_Now;
    }
    static int32_t& Bias()
    {
        static int32_t s_Bias = 0;
        return s_Bias;
    }
    static std::vector<std::vector<unsigned char>>& Sent()
    {
        static std::vector<std::vector<unsigned char>> s_Sent;
        return s_Sent;
    }
    static uint32_t CurTime() { return Now(); }
    static int32_t TimeZoneBias() { return Bias(); }
    static int Notify(const unsigned char* p, uint32_t n)
    {
        // Copies the bytes, so the record stays valid after the sender's buffer is gone.
        Sent().emplace_back(p, p + n);
        return 1;
    }
    static void Install()
    {
        task_SetCurTimeCallback(&CurTime);
        task_SetTimeZoneBiasCallback(&TimeZoneBias);
        task_SetNotifyServerCallback(&Notify);
    }
    // Notifications of one kind, as (kind, task) pairs for the 5-byte ones.
    static std::vector<uint32_t> TasksOfKind(uint8_t kind)
    {
        // Holds only the ids, in sending order. Longer notifications of the kind count too,
        // shorter ones are skipped: {9, 0, 0, 0, 0, 7, 0, 0, 0} adds 0 for kind 9.
        std::vector<uint32_t> out;
        for (const auto& s : Sent())
            if (!s.empty() && s[0] == kind && s.size() >= 5)
            {
                uint32_t id;
                // The id starts at offset 1, so it is copied out rather than read through a
                // possibly misaligned pointer.
                std::memcpy(&id, s.data() + 1, 4);
                out.push_back(id);
            }
        return out;
    }
};

inline std::vector<std::string>& Log()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

inline void CaptureLog(int, const char* text)
{
    Log().push_back(text);
}

// Searches every line since the last Log().clear(), so a test clears the log before the step it
// checks.
inline bool LogHas(const std::string& part)
{
    for (const auto& l : Log())
        if (l.find(part) != std::string::npos)
            return true;
    return false;
}

inline std::string SourceDir()
{
    // The environment variable wins over the path compiled in.
    const char* env = std::getenv("MOVRA_SOURCE_DIR");
    return env ? env : MOVRA_SOURCE_DIR;
}

inline std::string ReadText(const std::string& path)
{
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<unsigned char> ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& p, const std::vector<unsigned char>& d)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
}

// Big-endian writer with the compact length forms of the server wire.
struct Wire
{
    std::vector<unsigned char> b;
    Wire& Raw(const void* p, size_t n)
    {
        const unsigned char* c = static_cast<const unsigned char*>(p);
        b.insert(b.end(), c, c + n);
        return *this;
    }
    Wire& Text(const char* s) { return Raw(s, std::strlen(s)); }
    Wire& U8(uint8_t v) { return Raw(&v, 1); }
    Wire& U16(uint16_t v)
    {
        U8(uint8_t(v >> 8));
        return U8(uint8_t(v));
    }
    Wire& U32(uint32_t v)
    {
        U16(uint16_t(v >> 16));
        return U16(uint16_t(v));
    }
    // The top bits of the first byte tell the length: 85 is written as 55, 2000 (0x7D0) as 87 D0,
    // and 0x0FFFFFFF as CF FF FF FF. Bits 30 and 31 of a value are lost in the marker, so it must
    // stay below 0x40000000.
    Wire& CU(uint32_t v)
    {
        if (v < 0x80)
            return U8(uint8_t(v));
        if (v < 0x4000)
            return U16(uint16_t(v | 0x8000));
        return U32(v | 0xC0000000u);
    }
    // An empty vector still writes its length, a single 0 byte.
    Wire& Octets(const std::vector<unsigned char>& o)
    {
        CU(static_cast<uint32_t>(o.size()));
        return Raw(o.data(), o.size());
    }
    // Copies the value as it lies in memory, which is little-endian on a little-endian host: 1001
    // gives E9 03 00 00. Notices carry their task ids this way, while the blocks use U32.
    Wire& LE32(uint32_t v) { return Raw(&v, 4); }
    Wire& LE16(uint16_t v) { return Raw(&v, 2); }
};

struct EntrySpec
{
    // Links are positions in the entry list, not task ids, and 255 means no link. The deliver
    // value is the number of seconds elapsed since delivery, not a time. The constructor is
    // implicit, so a list can be written as {{1001}, {1002}}.
    EntrySpec(uint32_t id_, uint8_t parent_ = 255, uint8_t prev_ = 255, uint8_t next_ = 255, uint8_t child_ = 255,
              uint32_t state_ = TASK_STATE_SUCCESS, uint32_t deliver_ = 0)
        : id(id_), parent(parent_), prev(prev_), next(next_), child(child_), state(state_), deliver(deliver_)
    {
    }
    uint32_t id;
    uint8_t parent, prev, next, child;
    uint32_t state;
    uint32_t deliver;
    std::vector<unsigned char> progress;
};

inline ATaskTemplStore* Store()
{
    return ATaskTemplStore::GetInstance();
}

// The field order and the version conditions must match what the client reads, since nothing in
// the block names a field. With empty progress an entry takes 38 bytes in version 6 and 30 in
// version 2.
inline Wire& PutEntry(Wire& w, const EntrySpec& e, uint32_t version = 6)
{
    w.U32(e.id).U8(e.parent).U8(e.prev).U8(e.next).U8(e.child).U32(e.state).U32(e.deliver).U32(0);
    if (version >= 6)
        w.U32(0);
    w.U32(0);
    if (version >= 3)
        w.U32(1);
    w.Octets(e.progress);
    w.U32(0).Octets({});  // no extension fields
    return w;
}

// One version 6 entry gives 9 bytes of header, 38 of entry and 14 of trailer. Tests cut bytes off
// the end, so a change of layout moves the place where those cuts fall. The default week reset
// lies far ahead of the test clock; one in the past would be reported by every update pass.
inline std::vector<unsigned char> ActiveBlock(const std::vector<EntrySpec>& entries, uint32_t weekReset = 0xFFFFFFF0u,
                                              uint32_t version = 6)
{
    Wire w;
    w.Text("TSK\n").U32(version).CU(static_cast<uint32_t>(entries.size()));
    for (const auto& e : entries)
        PutEntry(w, e, version);
    // Two empty lists, the second being the storages.
    w.CU(0).CU(0).U32(0).U32(weekReset);
    if (version >= 3)
        w.U32(100);
    return w.b;
}

// The Lua state of the tests: the "task" module and a LuaTaskInterface whose answers come
// from the table "Player", so a test changes the player by assigning fields.
class LuaHost
{
public:
    LuaHost()
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        luaopen_task(L);
        // Drops what luaopen_task left, so the stack starts level; tests compare lua_gettop before
        // and after their calls.
        lua_pop(L, 1);
        luahost_SetMainState(L);
        // The functions read Player at each call, so an assignment takes effect at the next query.
        // The raw string leaves the escapes of the player id for Lua to decode; real zero bytes
        // would end the chunk early, as it is passed on as a C string.
        Run(R"(
Player = { level = 10, vip = 0, gold = 1000, trade = 1000, items = {}, pack = 0, occupation = 0,
           occupationLev = 0, nation = 1, sceneNation = 1, phase = 2, fight = false, faction = false,
           pos = {0, 0, 0}, scene = 1, instance = 0, deliverItem = true, slots = 30 }
Events = {}
LuaTaskInterface = {
  GetPlayerLevel = function() return Player.level end,
  GetPlayerVipLevel = function() return Player.vip end,
  GetVIPLevelValue = function(k) return false, 0 end,
  GetGoldNum = function() return Player.gold end,
  GetCanTakeAwayTradeMoney = function() return Player.trade end,
  GetItemCount = function(id) return Player.items[id] or 0 end,
  GetCanTakeAwayItemCount = function(id) return Player.items[id] or 0 end,
  GetItemPackByItemID = function(id) return Player.pack end,
  GetTaskExpFactorByLevel = function(a, b) return -1 end,
  IsActivityEnable = function(id) return true end,
  IsActivityOpen = function(id) return true end,
  GetHejiuStateTid = function() return 0 end,
  IsInFightState = function() return Player.fight end,
  GetFactionId = function() return 0 end,
  IsInFaction = function() return Player.faction end,
  GetFactionLev = function() return 0 end,
  GetFactionRole = function() return 0 end,
  GetFactionType = function() return 0 end,
  GetPlayerId = function() return "\1\0\0\0\0\0\0\0" end,
  GetBackpackEmptySlot = function() return Player.slots end,
  GetPlayerOccupation = function() return Player.occupation end,
  GetPlayerOccupationLev = function() return Player.occupationLev end,
  GetPos = function() return Player.pos[1], Player.pos[2], Player.pos[3], Player.scene, Player.instance end,
  GetReputation = function(k) return 0 end,
  GetCorpsReputation = function(k) return 0 end,
  CanDeliverItem = function(...) return Player.deliverItem end,
  GetPlayerNation = function() return Player.nation end,
  GetCurrentSceneNation = function() return Player.sceneNation end,
  GetNationWarPhase = function() return Player.phase end,
  IsAllianceNation = function(n) return false end,
  GetBuffStateLevel = function(id) return 0 end,
  GetBuffStateData = function(id) return false end,
  IsInNationEscort = function() return false end,
  CheckScriptContentPrerequisite = function(h, id) return 0 end,
}
function OnTaskUpdate() Events[#Events + 1] = "update" end
function OnStorageUpdate(i) Events[#Events + 1] = "storage " .. i end
function OnTaskSimpleNotify(id, r) Events[#Events + 1] = "simple " .. id .. " " .. r end
function OnTaskErrorMessage(id, a, b) Events[#Events + 1] = "error " .. id .. " " .. a .. " " .. b end
)");
    }
    ~LuaHost()
    {
        // Unregistered first, so that the host does not keep a pointer to a closed state.
        luahost_SetMainState(nullptr);
        lua_close(L);
    }
    // Runs a chunk; answers the error text or "".
    std::string Run(const std::string& code)
    {
        if (luaL_loadstring(L, code.c_str()) || lua_pcall(L, 0, 0, 0))
        {
            // Load and run failures both leave their message on top of the stack. It is copied
            // before the pop, after which Lua may free it.
            std::string err = lua_tostring(L, -1);
            lua_pop(L, 1);
            return err;
        }
        return "";
    }
    // Evaluates an expression to a string (tostring of the first result).
    std::string Eval(const std::string& expr)
    {
        // Further results are dropped, so tests wrap a call in select(2, ...) to see the second. A
        // call that returns nothing makes tostring raise an error, hence select('#', ...) for
        // those. The prefix keeps a failure from passing for a value.
        std::string err = Run("__r = tostring(" + expr + ")");
        if (!err.empty())
            return "ERROR: " + err;
        lua_getglobal(L, "__r");
        std::string r = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return r;
    }
    lua_State* L;
};

// A private folder served as package layer 0; the pack lives in its data/ folder.
class TaskDirFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string tmpl = (TestProcessTempDir() / "tasktest-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer.
        m_Dir = mkdtemp(tmpl.data());
        fs::create_directories(m_Dir / "data");
        g_AFilePackMan.SetLayer(0, m_Dir.string().c_str(), true);
        Log().clear();
        af_SetLogCallback(&CaptureLog);
        Host::Install();
        Host::Sent().clear();
        Host::Now() = 1700000000;
        Host::Bias() = 0;
        // The singletons outlive a test; the log and host callbacks are already in place when they
        // are released.
        TaskInterface::GetInstance()->Release();
        // The store keeps its deliver back-off over a release (as over a reload of the pack),
        // and the task clock it reads runs on from test to test: the tasks of the fixtures'
        // packs start without one, whichever test asked for them before.
        for (uint32_t id = 1000; id < 2000; ++id)
            ATaskTemplStore::GetInstance()->ResetDeliverRetry(id);
        ATaskTemplStore::GetInstance()->Release();
    }
    void TearDown() override
    {
        // The task data and the store go before the layer and the folder that served their pack.
        TaskInterface::GetInstance()->Release();
        ATaskTemplStore::GetInstance()->Release();
        g_AFilePackMan.ReleaseLayer(0);
        af_SetLogCallback(nullptr);
        // With an error code remove_all does not throw, so a failed cleanup does not fail the
        // test.
        std::error_code ec;
        fs::remove_all(m_Dir, ec);
    }
    std::string PackPath() const { return (m_Dir / "data" / "tasks.data").string(); }
    // Turns the text into a binary pack on disk but does not load it. A parse or write error is
    // recorded as a test failure, and false lets the caller stop with ASSERT_TRUE.
    bool Write(const std::string& text)
    {
        TaskPackDescription d;
        std::string err;
        if (!ParseTaskPackText(text, d, err))
        {
            ADD_FAILURE() << err;
            return false;
        }
        if (!WriteTaskPack(d, PackPath(), err))
        {
            ADD_FAILURE() << err;
            return false;
        }
        return true;
    }
    // Loads straight into the store without Lua; the name is relative to layer 0 and leads to the
    // file at PackPath.
    bool Load() { return LoadTasksFromPack(ATaskTemplStore::GetInstance(), "data/tasks.data"); }

    fs::path m_Dir;
};
} // namespace tasktest
