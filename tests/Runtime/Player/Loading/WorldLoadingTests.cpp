// The World level loaded again and again in one process, read by the preload thread while the
// main thread runs frames back to back: the loading thread packs the terrain's detail atlas and
// queues textures for upload while the main thread uploads the queue and integrates. Each load
// hands over a terrain whose atlas was packed whole before anything else saw it. Run under
// ThreadSanitizer (scripts/tsan.sh) and AddressSanitizer, where a texture handed over too early
// is reported.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "tests/Runtime/Player/PlayerTestSupport.h"

using namespace PlayerTestSupport;

namespace
{
// The World level's shared assets hold a terrain: its classes besides the player tests' own.
const bool g_TerrainClassesAdded = (AddNativeClassRegistrar(&RegisterTerrainClasses), true);

constexpr int kRounds = 40;

TerrainData* FindTerrainData(const char* name)
{
    std::vector<Object*> objects;
    FindAllObjectsOfClass(TerrainData::kClassId, &objects, true);
    for (Object* object : objects)
        if (std::strcmp(object->GetName(), name) == 0)
            return static_cast<TerrainData*>(object);
    return nullptr;
}

// Frames back to back until the operation is done, so that the main thread looks at the upload
// queue as often as it can while the preload thread fills it; false when it never finishes.
bool LoadLevel(const char* name, bool additive)
{
    AsyncOperation* operation = ApplicationImpl::LoadLevelAsyncByName(name, -1, additive, false);
    if (operation == nullptr)
        return false;
    for (long frame = 0; frame < 10000000 && !operation->IsDone(); ++frame)
        PlayerLoop(true, false, nullptr);
    const bool done = operation->IsDone();
    operation->Release();
    return done && (additive || ApplicationImpl::get_loadedLevelName() == name);
}

class WorldLoadingTest : public PlayerTest
{
};

TEST_F(WorldLoadingTest, TheWorldLevelLoadsAgainAndAgainWhileTheMainThreadUploads)
{
    ASSERT_TRUE(g_TerrainClassesAdded);
    ASSERT_TRUE(StartDemoPlayer()) << Output();
    GetPreloadManager().WaitForAllOperations();
    std::vector<uint8_t> firstAtlas;
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        // Added to the scene: a single load unloads the assets no scene object refers to at its
        // end, the terrain data among them here (the scripts that refer to it are not loaded).
        ASSERT_TRUE(LoadLevel("World", true)) << Output();
        TerrainData* hills = FindTerrainData("DemoHills");
        ASSERT_NE(hills, nullptr) << "the World level's terrain data was not loaded\n" << Output();
        // Packed by the loading thread, registered by the main thread when the terrain woke.
        const DetailDatabase& details = hills->GetDetailDatabase();
        EXPECT_TRUE(details.IsAtlasPackedWhileLoading());
        Texture2D* atlas = details.GetAtlas();
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(FindObjectByInstanceId(atlas->GetInstanceID()), atlas);
        EXPECT_GT(atlas->GetDataWidth(), 2) << "the atlas was handed over before it was packed";
        ASSERT_NE(atlas->GetRawImageData(), nullptr);
        const uint8_t* pixels = atlas->GetRawImageData();
        const std::vector<uint8_t> packed(pixels, pixels + atlas->GetCompleteImageSize());
        if (round == 0)
            firstAtlas = packed;
        else
            EXPECT_TRUE(packed == firstAtlas) << "the atlas differs from the first load's";
        // Another level alone between two loads: World's shared assets are unloaded, so that the
        // next load reads the terrain and its textures again.
        ASSERT_TRUE(LoadLevel("Arena", false)) << Output();
        EXPECT_EQ(FindTerrainData("DemoHills"), nullptr) << "the terrain outlived its level";
    }
}
} // namespace
