/*
 * Waits, frame by frame, for a Lua global to become a function, then once creates a pick-up beside
 * the Player and hands both objects to that function. Update does the polling and the started flag
 * ends it; the movement itself is left to the HomingPickup component and the Lua side.
 */
#include "data/demo/scripts/DemoMarkup.h"

#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/ui-glue/markup/engine/HomingMover.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
// The Lua chat demo defines this global once its handlers are registered.
constexpr const char* kStartPickupGlobal = "DemoStartPickup";

bool LuaFunctionReady(lua_State* L)
{
    // The global is pushed whatever its type, nil included, so one pop leaves the stack as it was
    // on either result.
    lua_getglobal(L, kStartPickupGlobal);
    bool ready = lua_type(L, -1) == LUA_TFUNCTION;
    lua_pop(L, 1);
    return ready;
}

struct DemoMarkup : MovraEngine::MovraBehaviour
{
    bool started;

    void Update()
    {
        using namespace MovraEngine;
        Game::LuaVm* vm = Game::LuaVmHolder::Get();
        if (vm == nullptr || vm->L == nullptr)
            return;
        if (started || !LuaFunctionReady(vm->L))
            return;
        // Set before the Player is looked up, so a level without one is not searched again every
        // frame.
        started = true;
        GameObject* player = GameObject::Find(tressel::NewString("Player"));
        if (!Object::op_Implicit(player))
            return;
        GameObject* pickup = GameObject::New("DemoPickup");
        Vector3 at = player->get_transform()->get_position();
        pickup->get_transform()->set_position(Vector3(at.x + 1.5f, at.y + 0.5f, at.z));
        Game::HomingPickup* mover = pickup->AddComponent<Game::HomingPickup>();

        lua_State* L = vm->L;
        // The function goes on the stack first, then its arguments in order; the 2 passed to
        // PCallNoResults must match the number pushed.
        lua_getglobal(L, kStartPickupGlobal);
        Game::LuaMarshal::PushManaged(L, mover, "HomingPickup");
        Game::LuaMarshal::PushManaged(L, player, "GameObject");
        vm->PCallNoResults(2);
    }
};

tressel::ClassDef<DemoMarkup, MovraEngine::MovraBehaviour> s_DemoMarkup(
    "Game.dll", "Demo", "DemoMarkup", [](tressel::ClassBuilder<DemoMarkup>& c) {
        c.Field("started", &DemoMarkup::started, tressel::kFieldPrivate);
        c.Method<&DemoMarkup::Update>("Update");
    });
} // namespace
} // namespace Demo

void RegisterDemoMarkup() { Game::RegisterMarkupEngineLuaBindings(); }
