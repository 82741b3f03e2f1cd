/*
 * Runs level loads through the player loop and checks what is left of the world afterwards. A load
 * is started through ApplicationImpl, frames are run until the returned operation is done, and the
 * operation is released before game objects are looked up by name. Log text collects over a test,
 * so it is cleared before a load whose messages are counted or must be absent.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PlayerTestSupport.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/RenderTexturePool.h"

using namespace PlayerTestSupport;

namespace
{
// The first object whose name matches wins, so duplicates go unnoticed; no match gives null. The
// cast relies on the search being limited to GameObject's class id.
GameObject* FindGameObject(const std::string& name)
{
    std::vector<Object*> objects;
    FindAllObjectsOfClass(GameObject::kClassId, &objects, true);
    for (Object* object : objects)
    {
        if (name == object->GetName())
            return static_cast<GameObject*>(object);
    }
    return nullptr;
}

Object* FindNamedObject(int classId, const std::string& name)
{
    std::vector<Object*> objects;
    FindAllObjectsOfClass(classId, &objects, true);
    for (Object* object : objects)
    {
        if (name == object->GetName())
            return object;
    }
    return nullptr;
}

int CountObjectsOfClass(const char* className)
{
    return FindAllObjectsOfClass(ClassNameToId(className), nullptr, false);
}

// Runs frames until the operation is done; false when it never finishes.
bool RunFramesUntilDone(AsyncOperation* operation)
{
    // The limit of 500 frames turns a stuck load into a failed test instead of a hang. The pause
    // leaves the preload thread time to work and is skipped after the frame that finishes the
    // operation.
    for (int frame = 0; frame < 500 && !operation->IsDone(); ++frame)
    {
        PlayerLoop(true, false, nullptr);
        if (!operation->IsDone())
            Thread::Sleep(0.002);
    }
    return operation->IsDone();
}

// Takes the count from the first log line of the form "Unloading N unused Assets". For "Unloading
// 12 unused Assets to", strtol stops at the blank after 12, the rest starts with the expected
// words, and 12 is returned. Other lines starting with "Unloading " are passed over. The result is
// -1 when no line fits, which fails a lower-bound check.
int UnloadedCount(const std::string& output)
{
    const std::string marker = "\nUnloading ";
    for (size_t at = output.find(marker); at != std::string::npos; at = output.find(marker, at + 1))
    {
        const char* number = output.c_str() + at + marker.size();
        char* end = nullptr;
        const long count = std::strtol(number, &end, 10);
        // With position 0, rfind can match only at the start, so this is a prefix test.
        if (std::string(end).rfind(" unused Assets", 0) == 0)
            return static_cast<int>(count);
    }
    return -1;
}

class LevelSwitchTest : public PlayerTest
{
};
}

TEST_F(LevelSwitchTest, SingleLevelReplacesTheWorldAndUnloadsUnusedAssets)
{
    REQUIRE_FRESH_DEMO_WORLD();
    GameObject* player = FindGameObject("Player");
    ASSERT_NE(player, nullptr);
    ObjectImpl::DontDestroyOnLoad(player);
    // A kept object destroyed before the switch is dropped from the list silently.
    GameObject* light = FindGameObject("Light");
    ASSERT_NE(light, nullptr);
    ObjectImpl::DontDestroyOnLoad(light);
    DestroyObjectWithRules(light);
    // The texture has to be present now, or its absence after the switch would prove nothing.
    ASSERT_NE(FindNamedObject(ClassNameToId("Texture2D"), "logo"), nullptr);
    Captured().clear();

    // A level asked for by name takes index -1; the two flags are additive loading and completion
    // within the next frame.
    AsyncOperation* operation = ApplicationImpl::LoadLevelAsyncByName("Arena", -1, false, false);
    ASSERT_NE(operation, nullptr);
    ASSERT_TRUE(RunFramesUntilDone(operation)) << Output();
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    // The progress is read first because the operation is not to be used after its release.
    operation->Release();

    EXPECT_EQ(ApplicationImpl::get_loadedLevel(), 1);
    EXPECT_EQ(ApplicationImpl::get_loadedLevelName(), "Arena");
    EXPECT_EQ(CountOccurrences(Output(), "UnloadTime: "), 1) << Output();
    EXPECT_NE(Output().find(" unused Assets to reduce memory usage. Loaded Objects now: "), std::string::npos);
    EXPECT_NE(Output().find("Total: "), std::string::npos);
    // Shared assets of both levels that nothing in the scene refers to, at least.
    EXPECT_GE(UnloadedCount(Output()), 7) << Output();
    EXPECT_EQ(FindNamedObject(ClassNameToId("Texture2D"), "logo"), nullptr);
    EXPECT_EQ(FindNamedObject(ClassNameToId("Texture2D"), "arenaFloor"), nullptr);

    // The old scene is gone except the kept hierarchy; the new one is awake.
    EXPECT_EQ(FindGameObject("Main Camera"), nullptr);
    EXPECT_NE(FindGameObject("Player"), nullptr);
    EXPECT_NE(FindGameObject("Sword"), nullptr);
    EXPECT_NE(FindGameObject("Arena"), nullptr);
    EXPECT_NE(FindGameObject("Gate"), nullptr);
    EXPECT_NE(FindGameObject("Enemy"), nullptr);
    // Two objects were registered, Player and Light; the destroyed Light is gone, so one entry
    // stays.
    EXPECT_TRUE(GetLevelState().keepList.size() == 1u);
    EXPECT_EQ((FindGameObject("Player")->GetHideFlags() & 4), 0);
    // The new level's managers replaced the old ones.
    EXPECT_EQ(CountObjectsOfClass("RenderSettings"), 1);
    EXPECT_EQ(CountObjectsOfClass("LightmapSettings"), 1);
}

// The kept set follows strong references only: a kept child does not keep the root it hangs
// under (the transform's parent is a weak reference), so it goes with that root.
TEST_F(LevelSwitchTest, AKeptChildGoesWithTheRootItHangsUnder)
{
    // Sword hangs under Player, which is not registered itself, so Player, Shield and Sword are
    // all expected to go.
    REQUIRE_FRESH_DEMO_WORLD();
    GameObject* sword = FindGameObject("Sword");
    ASSERT_NE(sword, nullptr);
    ObjectImpl::DontDestroyOnLoad(sword);
    AsyncOperation* operation = ApplicationImpl::LoadLevelAsyncByName("Arena", -1, false, false);
    ASSERT_NE(operation, nullptr);
    ASSERT_TRUE(RunFramesUntilDone(operation)) << Output();
    operation->Release();
    EXPECT_NE(FindGameObject("Arena"), nullptr);
    EXPECT_EQ(FindGameObject("Player"), nullptr);
    EXPECT_EQ(FindGameObject("Shield"), nullptr);
    EXPECT_EQ(FindGameObject("Sword"), nullptr);
}

// An additive load leaves the old scene in place, logs no unloading and keeps the current level
// index. The lower-case name also shows that level names are matched without regard to case.
TEST_F(LevelSwitchTest, AdditiveLevelJoinsTheWorld)
{
    REQUIRE_FRESH_DEMO_WORLD();
    const int levelBefore = ApplicationImpl::get_loadedLevel();
    Captured().clear();
    AsyncOperation* operation = ApplicationImpl::LoadLevelAsyncByName("arena", -1, true, false);
    ASSERT_NE(operation, nullptr);
    ASSERT_TRUE(RunFramesUntilDone(operation)) << Output();
    operation->Release();

    EXPECT_NE(FindGameObject("Main Camera"), nullptr);
    EXPECT_NE(FindGameObject("Arena"), nullptr);
    EXPECT_EQ(Output().find("UnloadTime"), std::string::npos);
    EXPECT_EQ(Output().find("unused Assets"), std::string::npos);
    EXPECT_EQ(ApplicationImpl::get_loadedLevel(), levelBefore);
    // The added level's render settings were skipped and its lightmap settings merged away.
    EXPECT_EQ(CountObjectsOfClass("RenderSettings"), 1);
    EXPECT_EQ(CountObjectsOfClass("LightmapSettings"), 1);
}

TEST_F(LevelSwitchTest, MustCompleteNextFrameFinishesWithinOneFrame)
{
    REQUIRE_FRESH_DEMO_WORLD();
    // A temporary released just before the load is younger than the frame collection's limit:
    // only the clean-up after the load, which keeps no free texture, destroys it.
    RenderTexturePool* pool = GetRenderTexturePoolPtr();
    ASSERT_NE(pool, nullptr) << "the player has no render-texture pool";
    RenderTexture* temporary = pool->GetTempBuffer(16, 16, 0, kRTFormatARGB32, 0, 0, 1);
    ASSERT_NE(temporary, nullptr) << "the device gives no temporary render texture";
    // The id is taken while the texture exists, because the pointer is of no use once the texture
    // is destroyed.
    const int32_t temporaryID = temporary->GetInstanceID();
    pool->ReleaseTempBuffer(temporary);
    AsyncOperation* operation = ApplicationImpl::LoadLevelAsyncByName("", 1, false, true);
    ASSERT_NE(operation, nullptr);
    // Exactly one frame is run, with no waiting loop, so the whole load has to fit in this call.
    PlayerLoop(true, false, nullptr);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(FindObjectByInstanceId(temporaryID), nullptr) << "free pool textures are destroyed after a load";
    EXPECT_FALSE(ApplicationImpl::get_isLoadingLevel());
    operation->Release();
    EXPECT_NE(FindGameObject("Enemy"), nullptr);
}

TEST_F(LevelSwitchTest, UnknownLevelIsReportedAndQueuesNothing)
{
    // Start-up operations are drained first, so that a load still running from them cannot make
    // get_isLoadingLevel true at the end.
    ASSERT_TRUE(StartDemoPlayer()) << Output();
    GetPreloadManager().WaitForAllOperations();
    Captured().clear();
    EXPECT_EQ(ApplicationImpl::LoadLevelAsyncByName("Nowhere", -1, false, false), nullptr);
    EXPECT_EQ(ApplicationImpl::LoadLevelAsyncByName("", 7, false, false), nullptr);
    // One message for each refused request: the unknown name and the index 7.
    EXPECT_EQ(CountOccurrences(Output(), "couldn't be loaded because it has not been added to the build settings."), 2);
    EXPECT_NE(Output().find("Level 'Nowhere' (-1)"), std::string::npos);
    EXPECT_FALSE(ApplicationImpl::get_isLoadingLevel());
    EXPECT_FALSE(ApplicationImpl::CanStreamedLevelBeLoadedByName("Nowhere"));
    EXPECT_TRUE(ApplicationImpl::CanStreamedLevelBeLoadedByName("ARENA"));
}
