/*
 * Gives each test a Lua state of its own, held by the VM holder from SetUp until TearDown, and a
 * few helpers that act on it. Chunks run through Run, which turns a Lua error into a test failure;
 * handlers append to the global log table, and Log joins it inside Lua and copies the text out.
 * Run and Log put the stack back to the height they found, so a row can compare heights around its
 * own calls.
 */
#include "tests/game/ui-glue/lua-events/LuaEventsTestSupport.h"

#include <memory>

#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/ui-glue/lua-events/UIGlueLua.h"
#include "game/ui-widgets/events/UICamera.h"

namespace LuaEventsTests
{
int RegistryEntries(lua_State* L)
{
    int count = 0;
    ::lua_pushnil(L);
    while (::lua_next(L, LUA_REGISTRYINDEX) != 0)
    {
        // Released references leave numbers behind on the free list.
        if (::lua_type(L, -1) != LUA_TNUMBER)
            ++count;
        // Only the value goes; the key stays because lua_next needs it for the next step.
        lua_pop(L, 1);
    }
    return count;
}

void LuaEventsTest::SetUp()
{
    WidgetTest::SetUp();
    XUI::UICamera::ResetState();
    XUI::RegisterUIGlueLuaBindings();
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVmHolder::Get()->RegisterWrapClasses();
    Run("log = {}");
}

void LuaEventsTest::TearDown()
{
    WidgetTest::TearDown();
    XUI::UICamera::ResetState();
    Game::LuaVmHolder::Reset();
}

lua_State* LuaEventsTest::L() const { return Game::LuaVmHolder::Get()->L; }

void LuaEventsTest::Run(const std::string& chunk)
{
    lua_State* S = L();
    const int top = ::lua_gettop(S);
    if (::luaL_loadbuffer(S, chunk.data(), chunk.size(), "=test") != 0 || ::lua_pcall(S, 0, 0, 0) != 0)
        ADD_FAILURE() << ::lua_tostring(S, -1);
    ::lua_settop(S, top);
}

std::string LuaEventsTest::Log()
{
    lua_State* S = L();
    const int top = ::lua_gettop(S);
    Run("logText = table.concat(log, '|')");
    ::lua_getglobal(S, "logText");
    // A nil logText gives a null pointer, which std::string must not be built from.
    std::string text = ::lua_tostring(S, -1) != nullptr ? ::lua_tostring(S, -1) : "";
    ::lua_settop(S, top);
    return text;
}

void LuaEventsTest::ClearLog() { Run("log = {}"); }

void LuaEventsTest::SetObject(const char* global, MovraEngine::GameObject* object)
{
    Game::LuaMarshal::PushManaged(L(), object, "GameObject");
    ::lua_setglobal(L(), global);
}
} // namespace LuaEventsTests
