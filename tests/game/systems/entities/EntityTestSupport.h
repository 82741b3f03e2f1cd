/*
 * Runs entity code against a small world held in shared variables: clock, frame count, ground
 * height and blocked cells are read from them, while sent reports and log lines are appended to
 * them. SetUp resets these variables, points the game's hooks at them and creates a new Lua state.
 * A test then starts commands through a controller, advances time with Frame and checks what was
 * gathered. TearDown removes the controllers first, while the Lua state and the hooks they use
 * still exist.
 */
#pragma once
// What the entity tests share: stand-in game objects, a Lua state, the movement reports a
// test's world sends (type and octets), a flat ground at a chosen height and a walk map.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Logging.h"
#include "game/lua/LuaVm.h"
#include "game/systems/entities/EntityController.h"
#include "game/systems/entities/GroundProbe.h"
#include "game/systems/entities/MoveCommands.h"
#include "game/systems/entities/ObjectAgent.h"
#include "platform/tressel/Runtime.h"

namespace EntityTests
{
struct Sent
{
    int32_t type;
    std::vector<uint8_t> octets; // the message after its type
};

inline std::vector<Sent> g_Sent;
inline float g_GroundY = 0.0f;
inline std::set<std::pair<int, int>> g_Blocked;
inline double g_Time = 0.0;
inline int32_t g_Frame = 0;
inline std::vector<std::string> g_Logged;

// Write leaves out the type, so offsets into these octets are two lower than in the full message:
// the flags sit at 16 here and at 18 there.
inline bool CaptureSend(const Game::QNET::GameMessage& message)
{
    Sent sent{message.GetMessageType(), {}};
    message.Write(sent.octets);
    g_Sent.push_back(sent);
    return true;
}
inline bool FlatGround(const Vector3f&, const Vector3f&, float, int32_t, float& hitY)
{
    hitY = g_GroundY;
    return true;
}
// The casts truncate toward zero, so -0.5 and 0.5 both land in cell 0.
inline bool OpenCells(float x, float z) { return !g_Blocked.count({int(x), int(z)}); }
inline void CaptureLog(const char* message, const char*, int) { g_Logged.push_back(message); }
inline int QuietConsole(int, const char*, va_list) { return 0; }

class EntityFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tressel::Initialize("Entity Tests");
        SetScriptLogHandler(&CaptureLog, true);
        SetConsoleOutputHook(&QuietConsole);
        g_Sent.clear();
        g_Logged.clear();
        g_Blocked.clear();
        g_GroundY = 0.0f;
        g_Time = 10.0;
        g_Frame = 100;
        Game::MoveWorld world;
        world.send = &CaptureSend;
        // The hooks read the globals when called, so Frame only has to change g_Time and g_Frame
        // for the game to see the new values.
        world.time = [] { return g_Time; };
        world.frameCount = [] { return g_Frame; };
        world.serverSeconds = [] { return int32_t(1700000000); };
        Game::SetMoveWorld(world);
        Game::EntityController::UpdateAll(0.0f, g_Time); // the controllers' game time starts here
        Game::GroundProbe::SetCasters(&FlatGround, nullptr);
        Game::GroundProbe::SetWalkableQuery(&OpenCells);
        Game::MoveSyncClock::ResetOffset();
        Game::MoveCommandPool::Instance().ClearAll();
        Game::EntityController::ShuttingDown = false;
        Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
        // Borrowed from the holder, which owns the state; the pointer is good until TearDown
        // resets the holder.
        L = Game::LuaVmHolder::Get()->L;
    }
    void TearDown() override
    {
        Game::EntityController::RemoveAll();
        Game::LuaVmHolder::Reset();
        Game::SetMoveWorld({});
        Game::GroundProbe::SetCasters(nullptr, nullptr);
        Game::GroundProbe::SetWalkableQuery(nullptr);
        SetScriptLogHandler(nullptr, false);
        SetConsoleOutputHook(nullptr);
    }
    // One frame of every controller: the frame count moves on first, as the engine's does.
    void Frame(float dt = 0.1f)
    {
        ++g_Frame;
        g_Time += dt;
        Game::EntityController::UpdateAll(dt, g_Time);
    }
    Game::GameObjectStandIn* Object(const char* name, const Vector3f& at)
    {
        Game::GameObjectStandIn* o = Game::GameObjectStandIn::New(name);
        o->x = at.x, o->y = at.y, o->z = at.z;
        return o;
    }
    static Vector3f At(Game::GameObjectStandIn* o) { return Vector3f(o->x, o->y, o->z); }
    // The chunk is a Lua expression, such as a table constructor. Each call overwrites the global
    // "entity", but earlier tables stay alive through their registry references.
    int32_t TableRef(const char* chunk)
    {
        EXPECT_TRUE(Game::LuaVmHolder::Get()->RunChunk(std::string("entity = ") + chunk));
        lua_getglobal(L, "entity");
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    // The text is copied before the pop, since Lua may free the string afterwards. Numbers come
    // back as text, while unset globals, booleans and tables give "nil".
    std::string Global(const char* name)
    {
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string out = text ? text : "nil";
        lua_pop(L, 1);
        return out;
    }
    lua_State* L = nullptr;
    // What the tests' callbacks record; members, so they outlive the controllers.
    std::vector<int32_t> codes;
    // Stays -1 until a callback stores its code, so a test can loop while it is negative.
    int32_t code = -1;
    std::vector<std::pair<char, int32_t>> named;
};
} // namespace EntityTests
