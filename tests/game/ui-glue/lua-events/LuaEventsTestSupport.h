#pragma once
// A real Lua 5.1 state for the UI glue's suites (made with the glue's Lua classes bound), and
// the probes the rows check: the stack height and the registry's references.
#include <string>

#include "game/lua/LuaApi.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace LuaEventsTests
{
// Entries of the registry table (references taken and not released count).
int RegistryEntries(lua_State* L);

class LuaEventsTest : public WidgetTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    lua_State* L() const;
    // Runs a chunk; fails the test with the error text.
    void Run(const std::string& chunk);
    // The global `log` table's entries joined with "|" (handlers append to it).
    std::string Log();
    void ClearLog();
    // Sets a global to a game object.
    void SetObject(const char* global, MovraEngine::GameObject* object);
};
} // namespace LuaEventsTests
