/*
 * Starts the player on the demo data and checks the world it builds, then starts it on damaged
 * copies and checks that it refuses with the expected message. The demo tests share the single
 * start that StartDemoPlayer makes per process, so they only read the world. The damaged starts go
 * through StartAndExit in a death-test child, because a start cannot be repeated in the same
 * process and its result has to come back as an exit code and text on standard error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "PlayerTestSupport.h"
#include "Runtime/Objects/BuildSettings.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Scene/Transform.h"

using namespace PlayerTestSupport;

namespace
{
// Returns the first match in the order the object search delivers, or null when no game object has
// the name. The cast holds because the search is limited to the GameObject class.
GameObject* FindGameObjectInPlayerStartup(const std::string& name)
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

// EXPECT_EXIT matches its pattern against the child's standard error, so console text has to go
// there instead of into the capture string.
int ConsoleToStderr(int, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return 0;
}

// Starts the player on the application folder in this process; exits 0 on success and 1
// on a start-up failure, with the console on standard error.
void StartAndExit(const std::string& app)
{
    // Set before the first start-up call, since a refusal message printed without the hook would
    // not reach the pattern match.
    SetConsoleOutputHook(ConsoleToStderr);
    // The && stops at the first failing stage: graphics start-up is not tried on data the first
    // stage refused, and no scene is loaded after either failure.
    const bool ok = PlayerInitEngineNoGraphics(app + "/Data", app) && PlayerInitEngineGraphics();
    if (ok)
        LoadFirstScene();
    fprintf(stderr, ok ? "started\n" : "refused\n");
    fflush(stderr);
    // _exit runs no exit handlers or static destructors, so tearing down a half-started engine
    // cannot alter the exit code. It does not flush stdio either, hence the fflush before it.
    _exit(ok ? 0 : 1);
}

// Size 0 leaves an empty file in place, which is a different case from a missing one. A path that
// does not exist makes resize_file throw.
void Truncate(const std::string& path, size_t size)
{
    std::filesystem::resize_file(path, size);
}

// Opening with in and out together keeps the existing content; out alone would empty the file.
// Four bytes at offset 8 replace bytes 8 to 11 and leave the length as it was.
void Overwrite(const std::string& path, size_t offset, const std::vector<uint8_t>& bytes)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
}

class PlayerStartupTest : public PlayerTest
{
};

TEST_F(PlayerStartupTest, DemoDataStartsTheWorld)
{
    // The false says this test leaves the world alone, so later tests may still use it. If an
    // earlier test changed the world, the macro runs this test in a new process and returns from
    // here.
    REQUIRE_DEMO_WORLD_AS_LOADED(false);

    PlayerSettings* settings = GetPlayerSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->productName, "Movra Demo");
    EXPECT_EQ(settings->companyName, "Movra");
    ASSERT_NE(GetBuildSettings(), nullptr);
    EXPECT_EQ(GetBuildSettings()->GetLevelCount(), 4);
    ASSERT_NE(GetQualitySettings(), nullptr);
    EXPECT_EQ(GetQualitySettings()->GetLevelCount(), 6);
    ASSERT_NE(GetResourceManager(), nullptr);
    EXPECT_EQ(ApplicationImpl::get_loadedLevel(), 0);
    EXPECT_EQ(ApplicationImpl::get_loadedLevelName(), "Demo");
    EXPECT_EQ(ApplicationImpl::get_levelCount(), 4);

    // Every global manager slot is filled, and the first scene's objects are awake.
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
        EXPECT_NE(GetManagerFromTable(slot), nullptr) << GetManagerSlotClassName(slot);
    GameObject* player = FindGameObjectInPlayerStartup("Player");
    GameObject* sword = FindGameObjectInPlayerStartup("Sword");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(sword, nullptr);
    EXPECT_NE(FindGameObjectInPlayerStartup("Main Camera"), nullptr);
    Transform* swordTransform = static_cast<Transform*>(sword->GetTransform());
    ASSERT_NE(swordTransform, nullptr);
    // The parent link shows that references between loaded objects were resolved, not only that
    // both objects exist.
    EXPECT_EQ(swordTransform->GetParent(), player->GetTransform());
    // The fixture's SetUp empties the capture, so the single occurrence has to come from a start
    // made during this test.
    EXPECT_EQ(CountOccurrences(Output(), "Initialize engine version: 2.6.3r1 (c41d9e02b7a5)"), 1);
    EXPECT_EQ(Output().find("Loading manager failed"), std::string::npos) << Output();
}

TEST_F(PlayerStartupTest, BuiltinResourcesAnswerByNameAndClass)
{
    ASSERT_TRUE(StartDemoPlayer()) << Output();
    const BuiltinResourceTable& table = GetBuiltinResourceTable();
    // The font and its texture share one name, so the class is part of the key. A lookup by name
    // alone could return the wrong one of the two.
    Object* font = table.GetResource(ClassNameToId("Font"), "BuiltinFont.ttf");
    Object* texture = table.GetResource(ClassNameToId("Texture2D"), "BuiltinFont.ttf");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(font, texture);
    EXPECT_STREQ(texture->GetName(), "BuiltinFont.ttf");
    // Emptied here so that the check for no output covers just the two failing lookups: a miss
    // returns null without a console message.
    Captured().clear();
    // The name exists, but not under this class, and that counts as a miss just like an unknown
    // name.
    EXPECT_EQ(table.GetResource(ClassNameToId("Shader"), "BuiltinFont.ttf"), nullptr);
    EXPECT_EQ(table.GetResource(ClassNameToId("Shader"), "No such shader"), nullptr);
    EXPECT_EQ(Output(), "");
    EXPECT_NE(table.GetResource(ClassNameToId("Shader"), "Internal-ErrorShader.shader"), nullptr);
    EXPECT_NE(table.GetResource(ClassNameToId("MovraScript"), "Terrain"), nullptr);
}

TEST_F(PlayerStartupTest, SecondGraphicsStartupDoesNothing)
{
    ASSERT_TRUE(StartDemoPlayer()) << Output();
    // Registering the resources again would raise this count, so it is taken before the second
    // call and compared after it.
    const size_t entries = GetBuiltinResourceTable().GetEntries().size();
    Captured().clear();
    EXPECT_TRUE(InitializeEngineGraphics());
    EXPECT_EQ(Output().find("Initialize engine version"), std::string::npos);
    EXPECT_EQ(GetBuiltinResourceTable().GetEntries().size(), entries);
}

// One row of the table. The name becomes part of the test's name, so it must be unique and use
// only letters, digits and underscores. The damage step is a plain function pointer, so its lambda
// cannot capture anything.
struct BrokenData
{
    const char* name;
    void (*damage)(const std::string& data);
    // Used as a regular expression that may match anywhere in the child's output. Each dot stands
    // for any one character, so "Could....." accepts "Could" followed by any five characters.
    const char* message;
};

class BrokenDataStartupTest : public ::testing::TestWithParam<BrokenData>
{
};

TEST_P(BrokenDataStartupTest, RefusesCleanlyWithItsMessage)
{
    // In this style the child runs the program again and repeats the test from its top, so it
    // makes and damages a copy of its own. A plain fork would carry over only the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempFolder root;
    const std::string app = CopyDemoApplication(root.Path());
    GetParam().damage(app + "/Data");
    // Both conditions must hold: exit code 1 and the row's message. A crash ends in a signal and
    // fails the test even if the message was printed first.
    EXPECT_EXIT(StartAndExit(app), ::testing::ExitedWithCode(1), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenDataStartupTest,
    ::testing::Values(
        BrokenData{"MissingMainData", [](const std::string& data) { std::filesystem::remove(data + "/mainData"); },
                   "No mainData file was found, quitting player!"},
        BrokenData{"MainDataIsAFolder",
                   [](const std::string& data) {
                       // The file has to go first, because a directory cannot be created over it.
                       // The path then exists without being a file, so a check for mere existence
                       // would not catch this case.
                       std::filesystem::remove(data + "/mainData");
                       std::filesystem::create_directory(data + "/mainData");
                   },
                   "No mainData file was found, quitting player!"},
        BrokenData{"TruncatedMainData", [](const std::string& data) { Truncate(data + "/mainData", 40); },
                   "PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #0   i=0"},
        BrokenData{"EmptyMainData", [](const std::string& data) { Truncate(data + "/mainData", 0); },
                   "PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #0"},
        // The header's version word (bytes 8 to 11, big-endian) names a layout this reader does not know.
        BrokenData{"WrongVersion", [](const std::string& data) { Overwrite(data + "/mainData", 8, {0, 0, 0, 99}); },
                   "PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #0"},
        BrokenData{"GarbageMainData",
                   [](const std::string& data) {
                       // The fixed formula gives the same bytes on each run: 11, 48, 85 and so on,
                       // wrapping at 256, so i = 7 gives 270 and is stored as 14.
                       std::ofstream out(data + "/mainData", std::ios::binary | std::ios::trunc);
                       for (int i = 0; i < 4096; ++i)
                           out.put(static_cast<char>(i * 37 + 11));
                   },
                   "PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #0"}),
    [](const ::testing::TestParamInfo<BrokenData>& info) { return std::string(info.param.name); });
