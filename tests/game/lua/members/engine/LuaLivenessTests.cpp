// What the game's Lua holds stays loaded through an unused-asset unload, as a managed static's
// reference would; once Lua lets go and collects, the next unload takes it.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "Runtime/Player/GarbageCollector.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/members/engine/GameLibEngine.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
// Marks every object found at SetUp with an extra hide flag and gives back the old flags in
// TearDown, so the unloads inside a test act on that test's own objects.
class LuaLivenessTest : public WidgetTest
{
protected:
    // What earlier tests of the process left loaded stays out of these unloads.
    void SetUp() override
    {
        WidgetTest::SetUp();
        std::vector<Object*> objects;
        FindAllObjectsOfClass(Object::kClassId, &objects, false);
        for (Object* object : objects)
        {
            // The instance ID is stored rather than the pointer, because an object may be gone by
            // TearDown; the lookup there then yields null and the entry is skipped.
            m_Kept.emplace_back(object->GetInstanceID(), object->GetHideFlags());
            object->SetHideFlags(object->GetHideFlags() | 4);
        }
    }
    void TearDown() override
    {
        Game::LuaVmHolder::Reset();
        // Writes back the whole saved value instead of clearing bit 4, so an object that already
        // carried the bit keeps it.
        for (const auto& [id, flags] : m_Kept)
            if (Object* object = FindObjectByInstanceId(id))
                object->SetHideFlags(flags);
        WidgetTest::TearDown();
    }

    std::vector<std::pair<int32_t, int>> m_Kept;
};
} // namespace

TEST_F(LuaLivenessTest, WhatLuaHoldsStaysUntilLuaLetsGo)
{
    Game::RegisterEngineGameLibMembers();
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    vm->RegisterWrapClasses();
    lua_State* L = vm->GetState();
    Object* held = ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault);
    Object* unused = ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault);
    ASSERT_NE(held, nullptr);
    // Both IDs are read before any unload, since afterwards the pointers may dangle and only a
    // lookup by ID is valid.
    const int32_t heldID = held->GetInstanceID();
    const int32_t unusedID = unused->GetInstanceID();
    Game::LuaMarshal::PushManaged(L, GetScriptingWrapper(held), "Texture2D");
    // Pops the pushed value from the stack, which leaves the global as the one place where Lua
    // holds the texture.
    lua_setglobal(L, "held");

    CollectUnusedAssets(true);
    EXPECT_NE(FindObjectByInstanceId(heldID), nullptr);
    EXPECT_EQ(FindObjectByInstanceId(unusedID), nullptr);

    // Dropping the global must shrink the store by exactly one entry; the unload that follows
    // depends on that entry being gone.
    const int32_t stored = Game::LuaMarshal::StoredObjectCount();
    ASSERT_TRUE(vm->RunChunk("held = nil collectgarbage('collect')"));
    EXPECT_EQ(Game::LuaMarshal::StoredObjectCount(), stored - 1);
    CollectUnusedAssets(true);
    EXPECT_EQ(FindObjectByInstanceId(heldID), nullptr);
}
