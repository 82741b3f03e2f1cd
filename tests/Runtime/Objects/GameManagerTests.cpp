/*
 * Follows the manager table from binding its slots to classes, through preloading and loading
 * global managers, to waking and destroying those of a level. A fake persistent manager supplies
 * the list of stored managers as pairs of class and instance identifiers, and the load functions
 * return an error text that is empty on success. The slots are shared by the whole executable, so
 * a test that fills them has to leave them empty for the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/BuildSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "tests/Runtime/Objects/ObjectTestSupport.h"

using namespace ObjectTestSupport;

namespace
{
class GameManagerTest : public ObjectTest
{
protected:
    // Destroys whatever the test left in the slots before the base fixture cleans up. Managers
    // created by the load code are not tracked there and would otherwise stay alive into the next
    // test.
    void TearDown() override
    {
        for (int slot = 0; slot < kManagerCount; ++slot)
        {
            if (Object* manager = GetManagerFromTable(slot))
                DestroyObjectNoChecks(manager);
        }
        ObjectTest::TearDown();
    }
};
}

TEST_F(GameManagerTest, SlotsAreBoundToTheirClassesByName)
{
    const ManagerTable& table = GetManagerTable();
    EXPECT_EQ(table.classIds[kPlayerSettings], 129);
    EXPECT_EQ(table.classIds[kTagManager], 78);
    EXPECT_EQ(table.classIds[kBuildSettings], 141);
    EXPECT_EQ(table.classIds[kNavMeshLayers], 126);
    EXPECT_EQ(table.classIds[kPhysics2DSettings], 19);
    EXPECT_EQ(table.classIds[kSceneSettings], 29);
    EXPECT_EQ(table.classIds[kNavMeshSettings], 196);
    EXPECT_STREQ(GetManagerSlotClassName(kMovraManager), "MovraManager");
    // A slot number outside the table gives null and is not used as an index.
    EXPECT_EQ(GetManagerFromTable(99), nullptr);
    EXPECT_TRUE(IsWorldPlaying());
}

TEST_F(GameManagerTest, PreloadFailsAtTheFirstMissingManager)
{
    FakePersistentManager manager;
    SetPersistentManager(&manager);
    Object* player = Make(129);
    Object* input = Make(13);
    // Just the first two managers that preloading asks for are present. The order of this list
    // does not matter, as lookup goes by class.
    manager.managers = {{13, input->GetInstanceID()}, {129, player->GetInstanceID()}};
    // The i in the message counts from zero, so i=2 is the third manager wanted, the build
    // settings. The two before it are already in their slots and stay there despite the failure.
    EXPECT_EQ(PreloadGlobalManagers("mainData"), "Could..... not preload global game manager #10   i=2");
    EXPECT_EQ(GetManagerFromTable(kPlayerSettings), player);
    EXPECT_EQ(GetManagerFromTable(kInputManager), input);
    EXPECT_EQ(GetManagerFromTable(kBuildSettings), nullptr);

    Object* build = Make(141);
    Object* graphics = Make(30);
    Object* quality = Make(47);
    manager.managers.push_back({141, build->GetInstanceID()});
    manager.managers.push_back({30, graphics->GetInstanceID()});
    manager.managers.push_back({47, quality->GetInstanceID()});
    // These three additions are enough, so preloading does not ask for the other global managers.
    EXPECT_EQ(PreloadGlobalManagers("mainData"), "");
    EXPECT_EQ(GetBuildSettingsRaw(), build);
    // Empties the slots so that TearDown does not destroy these objects; they came from Make,
    // which the base fixture tracks.
    for (int slot = 0; slot < kManagerCount; ++slot)
        SetManagerInTable(slot, nullptr);
}

TEST_F(GameManagerTest, LoadCreatesMissingManagersFromCodeVerifiesAndReserves)
{
    FakePersistentManager manager;
    SetPersistentManager(&manager);
    Object* tags = Make(78);
    // Only the tag manager is stored, so the load has to create every other global manager itself.
    manager.managers = {{78, tags->GetInstanceID()}};
    EXPECT_EQ(LoadGlobalManagers("mainData"), "");
    EXPECT_EQ(GetManagerFromTable(kTagManager), tags);
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        ASSERT_NE(GetManagerFromTable(slot), nullptr) << slot;
        EXPECT_EQ(GetManagerFromTable(slot)->GetClassID(), GetManagerTable().classIds[slot]);
    }
    EXPECT_STREQ(GetManagerFromTable(kNavMeshLayers)->GetName(), "NavMeshLayers");
    // Slots from kGlobalManagerCount on belong to level managers, which a global load leaves
    // empty.
    EXPECT_EQ(GetManagerFromTable(kSceneSettings), nullptr);
    EXPECT_NE(Output().find("Loading manager failed, creating from code 126\n"), std::string::npos);
    EXPECT_EQ(Output().find("Loading manager failed, creating from code 78\n"), std::string::npos);
    EXPECT_TRUE(manager.reserved);
    // Runtime identifiers count downwards, so the load must have moved the counter to -10000 or
    // below.
    EXPECT_LE(GetRuntimeInstanceIdCounter(), -10000);

    // A second load finds two of each and reports them.
    Object* extra = Make(5);
    (void)extra;
    const std::string error = LoadGlobalManagers("mainData");
    EXPECT_NE(error.find("PlayerLoadGlobalManagers: "), std::string::npos);
    EXPECT_NE(error.find(" Too many instances of TimeManager"), std::string::npos);
    // Managers created from code are not tracked by the fixture.
    std::vector<Object*> all;
    // GameManager (9) is abstract, so what this finds are objects of the classes derived from it.
    FindAllObjectsOfClass(9, &all, true);
    for (Object* object : all)
        DestroyObjectNoChecks(object);
}

TEST_F(GameManagerTest, DestroyedManagersLeaveTheirSlot)
{
    Object* time = ProduceObject(5, 0, 40, kCreateObjectDefault);
    SetManagerInTable(kTimeManager, time);
    EXPECT_TRUE(IsManagerPresent(kTimeManager));
    // Destroying the object must clear its slot as well, or the table would keep a pointer to
    // freed memory.
    DestroyObjectNoChecks(time);
    EXPECT_FALSE(IsManagerPresent(kTimeManager));
    EXPECT_EQ(GetManagerFromTable(kTimeManager), nullptr);
}

TEST_F(GameManagerTest, AwakeKeepsTheLowestIdentifierAmongDuplicatesAndCreatesMissingLevelManagers)
{
    // Two managers of class 104 compete for one slot; 20000 is the lower identifier and has to win
    // over 20002.
    Object* first = ProduceObject(104, 20000, 40, kCreateObjectDefault);
    Object* second = ProduceObject(104, 20002, 40, kCreateObjectDefault);
    Object* lightmaps = ProduceObject(157, 20004, 40, kCreateObjectDefault);
    LoadAwakeQueue queue(79);
    queue.Add(first);
    queue.Add(second);
    queue.Add(lightmaps);
    EXPECT_EQ(queue.GetBucket(0).size(), 3u);
    AwakeLoadedManagers(queue);
    // Waking takes the managers out of the queue, so a later pass over it cannot wake them twice.
    EXPECT_TRUE(queue.GetBucket(0).empty());
    EXPECT_EQ(GetManagerFromTable(kRenderSettings), first);
    EXPECT_EQ(GetManagerFromTable(kLightmapSettings), lightmaps);
    EXPECT_EQ(CountOccurrences(Output(), "Multiple managers are loaded of type: RenderSettings"), 1);
    ASSERT_NE(GetManagerFromTable(kSceneSettings), nullptr);
    EXPECT_EQ(GetManagerFromTable(kSceneSettings)->GetClassID(), 29);

    std::vector<int32_t> levelIds;
    CollectLevelManagerIds(levelIds);
    // The five classes derived from LevelGameManager: 29, 104, 127, 157 and 196. Two were loaded
    // and three were created to fill the gaps; the duplicate is not counted.
    EXPECT_EQ(levelIds.size(), 5u);
    DestroyLevelManagers();
    EXPECT_EQ(FindObjectByInstanceId(20000), nullptr);
    EXPECT_EQ(GetManagerFromTable(kHaloManager), nullptr);
    // The losing duplicate is in no slot, so DestroyLevelManagers does not reach it and the test
    // has to remove it.
    DestroyObjectNoChecks(second);
}

TEST_F(GameManagerTest, DefaultCursorNeedsATexture)
{
    // A null texture leaves the cursor state as it was, hotspot included.
    SetDefaultCursor(nullptr, 1, 2);
    EXPECT_FALSE(GetDefaultCursor().changed);
    Object* texture = Make(28);
    SetDefaultCursor(texture, 3, 4);
    EXPECT_TRUE(GetDefaultCursor().changed);
    // The cursor refers to its texture by instance identifier, and one call sets both the current
    // and the default cursor.
    EXPECT_EQ(GetDefaultCursor().currentCursor.textureInstanceID, texture->GetInstanceID());
    EXPECT_EQ(GetDefaultCursor().defaultCursor.hotspotY, 4.0f);
    CleanupDefaultCursor();
}
