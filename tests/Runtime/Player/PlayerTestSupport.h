// Shared set-up of the player tests: the engine started once per process, console
// capture, temporary folders, copies of the demo data folder and the start of the
// player on it. CTest runs every test in a process of its own; a test that needs the
// first scene as the demo data made it runs again, alone, in a fresh copy of the program when
// an earlier test in the same process changed the world.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Fonts/Font.h"
#include "Runtime/IMGUI/GUIElements/GUILayer.h"
#include "Runtime/IMGUI/GUIElements/GUIText.h"
#include "Runtime/IMGUI/GUIElements/GUITexture.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Objects/TexturePlayerHooks.h"
#include "Runtime/Textures/Procedural/ProctexArchive.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "platform/uikit/NSUserDefaults.h"
#include "tests/Runtime/Player/PlayerMessageProbe.h"
#include "tests/TestTempDir.h"
#include "tests/ToolProcess.h"

namespace PlayerTestSupport
{
inline std::string& Captured()
{
    static std::string text;
    return text;
}

inline int CaptureConsole(int, const char* format, va_list args)
{
    Captured() += VFormatString(format, args);
    return 0;
}

inline int CountOccurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A folder of its own in the test process's temporary folder, removed at the end.
class TempFolder : public TestTempFolder
{
public:
    TempFolder() : TestTempFolder("movra-player") {}
};

inline std::string DemoDataFolder()
{
    return MOVRA_DEMO_DATA_FOLDER;
}

// The application folder with a copy of the demo "Data" folder in it.
inline std::string CopyDemoApplication(const std::string& root)
{
    const std::filesystem::path app = std::filesystem::path(root) / "app";
    std::filesystem::create_directories(app);
    std::filesystem::copy(DemoDataFolder(), app / "Data", std::filesystem::copy_options::recursive);
    return app.string();
}

// The engine with its classes and the preferences in a folder of the test's own.
class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_Config = std::make_unique<TempFolder>();
        setenv("XDG_CONFIG_HOME", m_Config->Path().c_str(), 1);
        NSUserDefaults::resetStandardUserDefaults();
        SetConsoleOutputHook(CaptureConsole);
        RecordMainThreadAndArgs();
        // The demo data holds lights, primitives' classes and textures: registered as the player does.
        AddNativeClassRegistrar(&RegisterMeshClasses);
        AddNativeClassRegistrar(&RegisterTextureClasses);
        AddNativeClassRegistrar(&ProctexArchive::RegisterClass);
        AddNativeClassRegistrar(&RegisterFontClass);
        AddNativeClassRegistrar(&RegisterGUITextClasses);
        AddNativeClassRegistrar(&RegisterGUITextureClass);
        AddNativeClassRegistrar(&RegisterGUILayerClass);
        AddNativeClassRegistrar(&RegisterPlayerMessageProbe);
        InstallTexturePlayerHooks();
        PhysicsModule::Register();
        InitializeEngine();
        SetConsoleOutputHook(nullptr);
    }
    // The preload thread ends before the process's exit handlers take down the memory manager
    // it allocates from, as the player's quit sequence stops it.
    void TearDown() override
    {
        if (IsPreloadManagerCreated())
            GetPreloadManager().Stop();
    }

private:
    std::unique_ptr<TempFolder> m_Config;
};

inline ::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new PlayerEnvironment);

class PlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Captured().clear();
        SetConsoleOutputHook(CaptureConsole);
    }
    void TearDown() override { SetConsoleOutputHook(nullptr); }
    std::string Output() const { return Captured(); }
};

// The player started on a copy of the demo data: start-up without graphics, with
// graphics and the first scene. Once per process; false when a step failed.
inline bool StartDemoPlayer()
{
    static TempFolder* root = nullptr;
    static int result = -1;
    if (result >= 0)
        return result == 1;
    root = new TempFolder();
    const std::string app = CopyDemoApplication(root->Path());
    const bool ok = PlayerInitEngineNoGraphics(app + "/Data", app) && PlayerInitEngineGraphics();
    if (ok)
        LoadFirstScene();
    result = ok ? 1 : 0;
    return ok;
}

inline bool& DemoWorldChanged()
{
    static bool changed = false;
    return changed;
}

// Set in the copy of the program that runs one test in a fresh world.
inline constexpr const char* kFreshWorldVariable = "MOVRA_PLAYER_TESTS_FRESH_WORLD";

// Runs the current test alone in a fresh copy of this program; a failure there fails the test
// here, with the copy's output.
inline void RunCurrentTestInFreshProcess()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0) << "the test program's own path is unknown";
    setenv(kFreshWorldVariable, "1", 1);
    // The copy runs the one test whatever shard of the program this is.
    std::vector<std::pair<std::string, std::string>> shardSettings;
    for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
        if (const char* value = getenv(name))
        {
            shardSettings.emplace_back(name, value);
            unsetenv(name);
        }
    const movra_test::ToolRun run = movra_test::RunTool(
        self, std::string("'--gtest_filter=") + info->test_suite_name() + "." + info->name() + "'");
    unsetenv(kFreshWorldVariable);
    for (const auto& [name, value] : shardSettings)
        setenv(name.c_str(), value.c_str(), 1);
    EXPECT_EQ(run.status, 0) << "the test failed in a fresh copy of the program (an earlier test here changed the "
                                "world):\n"
                             << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << "the fresh copy ran no test:\n"
                                                                          << run.output;
}

// Goes on only with the first scene as loaded from the demo data; otherwise the test runs in a
// fresh copy of the program and returns here. willChange: the test changes the world.
#define REQUIRE_DEMO_WORLD_AS_LOADED(willChange)                                                      \
    do                                                                                                \
    {                                                                                                 \
        ASSERT_TRUE(::PlayerTestSupport::StartDemoPlayer()) << Output();                              \
        if (::PlayerTestSupport::DemoWorldChanged())                                                  \
        {                                                                                             \
            ASSERT_EQ(getenv(::PlayerTestSupport::kFreshWorldVariable), nullptr)                      \
                << "the world was changed before the test in a fresh copy of the program";            \
            ::PlayerTestSupport::RunCurrentTestInFreshProcess();                                      \
            return;                                                                                   \
        }                                                                                             \
        if (willChange)                                                                               \
            ::PlayerTestSupport::DemoWorldChanged() = true;                                           \
    } while (0)

// The first scene as loaded from the demo data, for a test that will change it.
#define REQUIRE_FRESH_DEMO_WORLD() REQUIRE_DEMO_WORLD_AS_LOADED(true)
}
