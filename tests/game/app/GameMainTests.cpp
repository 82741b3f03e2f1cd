// GameMain over a packed demo: the start-up order, the per-frame Lua calls, failures of
// the start-up, Lua errors while running, pause, and restart.
#include <filesystem>
#include <fstream>

#include "game/app/AppLog.h"
#include "game/app/services/AppServices.h"
#include "game/app/services/BiLogNative.h"
#include "game/app/services/LogServices.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/native/LuaHostBridge.h"
#include "game/lua/native/ProfilerHooks.h"
#include "game/net/NetSession.h"
#include "game/systems/frame/FrameServices.h"
#include "tests/game/app/AppTestSupport.h"

using namespace Game;
using AppTest::Fixture;

namespace
{
// Frames from Start until `started` for the demo: 4 end-of-frame waits, 2 x 21 movie waits,
// then the preparation and start-up phases.
constexpr int kFramesToStart = 60;

class GameMainTest : public Fixture
{
protected:
    // Frames until the start-up has finished (or the frame budget ran out).
    void RunUntilStarted()
    {
        // The limit of 70 frames ends the loop if the start-up hangs, so callers assert started
        // afterwards. The condition reads m_Main afresh each time, because Frame can replace the
        // object on a restart.
        for (int i = 0; i < kFramesToStart + 10 && !m_Main->started; ++i)
            Frame();
    }
};

TEST_F(GameMainTest, DemoStartsInOrderAndTicksEveryFrame)
{
    PackScripts(AppTest::DemoScripts());
    WriteLaunchConfig(R"({"skip_patch": true})");
    Boot();
    RunUntilStarted();
    ASSERT_TRUE(m_Main->started);

    // Each search begins at the previous hit, so together they prove the order of the lines. The
    // assertion after each one matters: Find treats a start of -1 as 0, so without it a missing
    // line would let the next search begin again at the top.
    int at = Find("Data root: " + m_DataRoot.string());
    ASSERT_GE(at, 0);
    at = Find("Streaming data folder:", at);
    ASSERT_GE(at, 0);
    at = Find("Package layers: 0 " + m_DataRoot.string() + "/primary", at);
    ASSERT_GE(at, 0);
    at = Find("Package lua.pck opened into layers 3", at);
    ASSERT_GE(at, 0);
    at = Find("Packages opened into the package layers", at);
    ASSERT_GE(at, 0);
    at = Find("Running the start chunk: require \"main\"", at);
    ASSERT_GE(at, 0);
    at = Find("main module loaded", at);
    ASSERT_GE(at, 0);
    at = Find("StartupReady polled", at);
    ASSERT_GE(at, 0);
    at = Find("OnAppStart demo 7 skipPatch=true", at);
    ASSERT_GE(at, 0);
    at = Find("OnStartOption false", at);
    ASSERT_GE(at, 0);
    at = Find("OnStartupComplete", at);
    ASSERT_GE(at, 0);
    EXPECT_EQ(Count("OnUpdate"), 0) << "Lua is not ticked before the start-up finished";

    // Drops the lines of the start-up, including a late update that the frame of its end may have
    // logged, so the counts below cover exactly three frames.
    ClearLogs();
    const int64_t ticks = FrameServices::get_Instance().TickCount();
    Frames(3);
    EXPECT_EQ(Count("OnUpdate"), 3);
    EXPECT_EQ(Count("OnLateUpdate"), 3);
    const int update = Find("OnUpdate ");
    ASSERT_GE(update, 0);
    // The host's delta of 1/30 s, printed with four decimals by the demo script.
    EXPECT_NE(Messages()[static_cast<size_t>(update)].find(" 0.0333"), std::string::npos);
    // The late update's line comes directly after the update's, so nothing else was logged between
    // the two calls.
    EXPECT_EQ(Find("OnLateUpdate "), update + 1);

    // Both numbers come from the demo's GetLuaProtocols. The bundle names from GetResidentBundles
    // are stored in lower case, so "UI/Common" is looked up as "ui/common".
    EXPECT_TRUE(NetSession::Instance().IsLuaHandledType(101));
    EXPECT_TRUE(NetSession::Instance().IsLuaHandledType(202));
    EXPECT_EQ(AssetLoader::ResidentBundles(), (std::set<std::string>{"ui/common", "fonts"}));
    EXPECT_EQ(FrameServices::get_Instance().TickCount() - ticks, 3);
    EXPECT_EQ(m_Host->movies.size(), 2u);
}

// The intro's steps, one frame each from the first frame on: four end-of-frame waits, the first
// movie with the first of its 21 wait steps, the milestone's own yield, the second movie and its
// loop, the second milestone's yield, then the splash.
TEST_F(GameMainTest, TheIntroMoviesAndTheSplashStartOnTheirOwnFrames)
{
    PackScripts(AppTest::DemoScripts());
    WriteLaunchConfig(R"({"skip_patch": true})");
    Boot();
    RunUntilStarted();
    ASSERT_TRUE(m_Main->started);
    // Frame counts the host's frame up before it runs anything, so the first step happens on frame
    // 1. After four waits the first movie begins on frame 5, the second on 5 + 21 = 26 and the
    // splash on 26 + 21 = 47.
    EXPECT_EQ(m_Host->movieFrames, (std::vector<int32_t>{5, 26}));
    EXPECT_EQ(m_Host->splashFrame, 47);
}

// The splash's progress label counts the start-up's steps after the label's own text, from
// the end of the preparation on; without a splash nothing is counted. Destroying the splash
// lets go of the label.
TEST_F(GameMainTest, TheSplashsProgressLabelCountsTheStartUpSteps)
{
    PackScripts(AppTest::DemoScripts());
    WriteLaunchConfig(R"({"skip_patch": true})");
    m_Host->hasSplash = true;
    m_Host->hasProgressLabel = true;
    Game::GameMain::progressStep = 0;
    Boot();
    RunUntilStarted();
    ASSERT_TRUE(m_Main->started);
    EXPECT_EQ(m_Host->splashesShown, 1);
    EXPECT_TRUE(m_Main->splash);
    ASSERT_FALSE(m_Host->progressTexts.empty());
    // The first text shows step 1 of kProgressSteps as a whole percentage, with the fraction cut
    // off.
    EXPECT_EQ(m_Host->progressTexts.front(), "Loading 1%");
    const size_t steps = m_Host->progressTexts.size();
    // One text is written for each step, so the number of texts is also the last step. The
    // multiplication comes before the integer division; the other way round the result would be 0
    // until the last step.
    EXPECT_EQ(m_Host->progressTexts.back(),
              "Loading " + std::to_string(static_cast<int>(steps) * 100 / Game::GameMain::kProgressSteps) + "%");

    m_Main->DestroySplash();
    EXPECT_EQ(m_Host->splashesDestroyed, 1);
    // With the splash gone the call must not reach the host, so the number of texts stays the
    // same.
    m_Main->UpdateProgress();
    EXPECT_EQ(m_Host->progressTexts.size(), steps);
    m_Main->DestroySplash();
    EXPECT_EQ(m_Host->splashesDestroyed, 1) << "a splash is destroyed once";
}

TEST_F(GameMainTest, WithoutASplashOrWithADeadLabelNothingIsCounted)
{
    PackScripts(AppTest::DemoScripts());
    WriteLaunchConfig(R"({"skip_patch": true})");
    // The host would hand out a label if asked. labelTaken staying false shows that GameMain does
    // not ask when ShowSplash returns false.
    m_Host->hasSplash = false;
    m_Host->hasProgressLabel = true;
    Boot();
    RunUntilStarted();
    ASSERT_TRUE(m_Main->started);
    EXPECT_EQ(m_Host->splashesShown, 1);
    EXPECT_FALSE(m_Host->labelTaken);
    EXPECT_TRUE(m_Host->progressTexts.empty());

    // The second half builds by hand the state of a label that was taken and has since died:
    // SplashProgressLabelAlive then returns false although GameMain still believes it has a label.
    m_Host->labelTaken = true;
    m_Host->labelAlive = false;
    m_Main->progressLabel = true;
    // The counter is static and may already have moved during the start-up, so the test compares
    // it with its present value. A dead label must stop the counting as well as the text.
    const int32_t step = Game::GameMain::progressStep;
    m_Main->UpdateProgress();
    EXPECT_TRUE(m_Host->progressTexts.empty());
    EXPECT_EQ(Game::GameMain::progressStep, step);
}

TEST_F(GameMainTest, LaunchParamsAreARequirableModule)
{
    // The appended function replaces the demo's OnStartupComplete, so the module is read from a
    // script after the start-up has filled it.
    PackScripts(AppTest::DemoScripts(R"LUA(
function OnStartupComplete()
  local p = require "LaunchParams"
  printlog(string.format("params %s %s %s %s %s %s", tostring(p.option), tostring(p.skipPatch), p.dataRoot,
    p.secondaryRoot, tostring(p.profilerOn), tostring(p.reserved)))
end
)LUA"));
    WriteLaunchConfig(R"({"skip_patch": true, "option_number": 5})");
    Boot();
    RunUntilStarted();
    ASSERT_TRUE(m_Main->started);
    // The 5 comes from option_number in the launch configuration, and "lua" is the secondary root
    // that Boot sets. The profiler's value is taken from the running GameMain, so the test holds
    // with either setting.
    EXPECT_GE(Find("params 5 true " + m_DataRoot.string() + " lua " + (m_Main->profilerEnabled ? "true" : "false") +
                   " false"),
              0);
}

// The game-wide flag of the flag switches is set in the first phase, before the packages open
// and the start chunk creates any UI, from the launch option or the device's flag.
TEST_F(GameMainTest, TheGlobalFlagIsSetBeforeTheStartChunkRuns)
{
    // The hook is a plain function pointer, so its lambda cannot capture anything and has to write
    // to a static variable.
    static bool s_Flag = false;
    void (*saved)(bool) = GameMain::onGlobalFlag;
    GameMain::onGlobalFlag = [](bool value)
    {
        s_Flag = value;
        // The log line gives the call a place among the other lines, which the order checks below
        // compare.
        AppLog::Info(std::string("global flag set ") + (value ? "true" : "false"));
    };
    PackScripts(AppTest::DemoScripts());
    WriteLaunchConfig(R"({"skip_patch": true, "option_e": true})");
    Boot();
    RunUntilStarted();
    // Put back before the first ASSERT, which may leave the test early. The fixture does not reset
    // this static pointer, so a later test would otherwise call this lambda.
    GameMain::onGlobalFlag = saved;
    ASSERT_TRUE(m_Main->started);
    EXPECT_TRUE(s_Flag);
    const int flag = Find("global flag set true");
    ASSERT_GE(flag, 0);
    EXPECT_LT(flag, Find("Packages opened into the package layers"));
    EXPECT_LT(flag, Find("Running the start chunk"));
    // A single line also rules out a first call with false that is corrected later.
    EXPECT_EQ(Count("global flag set"), 1);
}

// Phase 1 puts the UI's event hooks in place before the start chunk runs any script.
TEST_F(GameMainTest, TheUIStartUpRunsBeforeTheStartChunk)
{
    void (*saved)(lua_State*) = GameMain::onUIStartup;
    GameMain::onUIStartup = [](lua_State* L) { AppLog::Info(L != nullptr ? "ui start-up" : "ui start-up without Lua"); };
    PackScripts(AppTest::DemoScripts());
    WriteLaunchConfig(R"({"skip_patch": true})");
    Boot();
    RunUntilStarted();
    // Restored ahead of the assertions, so an early return cannot leave the test's hook installed.
    GameMain::onUIStartup = saved;
    ASSERT_TRUE(m_Main->started);
    const int ui = Find("ui start-up");
    ASSERT_GE(ui, 0);
    EXPECT_LT(ui, Find("Running the start chunk"));
    EXPECT_EQ(Count("ui start-up"), 1);
}

// The start hands the profiler the hooks the scripts bind: its frame pump reaches their
// onUpdate in the game's Lua state.
TEST_F(GameMainTest, TheStartLetsTheProfilerCallTheScriptsHooks)
{
    PackScripts(AppTest::DemoScripts());
    WriteLaunchConfig(R"({"skip_patch": true})");
    Boot();
    RunUntilStarted();
    ASSERT_TRUE(m_Main->started);
    const ProfilerLuaHooks& hooks = LuaProfiler::InstalledLuaHooks();
    ASSERT_TRUE(hooks.callUpdate && hooks.callLateUpdate && hooks.notifyRunning);
    lua_State* L = LuaVmHolder::Get()->GetState();
    // Leaves the returned table on top of the Lua stack, where Bind takes it from. Bind does not
    // remove it, so the pop after it keeps the stack balanced.
    ASSERT_EQ(luaL_dostring(L, "return { onUpdate = function() profiled = (profiled or 0) + 1 end }"), 0);
    ProfilerHooks::get_Instance().Bind(L);
    lua_pop(L, 1);
    // The update hook is called by hand, with no frame in between, so the counter is exactly 2.
    hooks.callUpdate();
    hooks.callUpdate();
    lua_getglobal(L, "profiled");
    EXPECT_EQ(::lua_tointeger(L, -1), 2);
    lua_pop(L, 1);
    // ProfilerHooks is a singleton and outlives the test, so an empty table is bound in place of
    // the counting one.
    ASSERT_EQ(luaL_dostring(L, "return {}"), 0);
    ProfilerHooks::get_Instance().Bind(L);
    lua_pop(L, 1);
}

TEST_F(GameMainTest, FileLogAndMarkerSitUnderTheDataRoot)
{
    // Raises an error on each update, so one update after the start-up is enough to put "boom"
    // into the log.
    PackScripts(AppTest::DemoScripts("function OnUpdate() error('boom') end\n"));
    WriteLaunchConfig(R"({"skip_patch": true})");
    Boot();
    Frames(kFramesToStart + 1);
    const std::filesystem::path log = m_DataRoot / FileLogger::kLogFolder / FileLogger::kLogFile;
    const std::filesystem::path marker = m_DataRoot / FileLogger::kLogFolder / FileLogger::kMarkerFile;
    EXPECT_TRUE(std::filesystem::exists(log));
    EXPECT_TRUE(std::filesystem::exists(marker));
    // The file is read while GameMain is still running, so the lines have to reach it without
    // waiting for the shutdown.
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("==== Device ===="), std::string::npos);
    EXPECT_NE(text.find("boom"), std::string::npos);
}

TEST_F(GameMainTest, LuaErrorAtAFixedFrameIsLoggedWithItsTracebackAndFramesGoOn)
{
    // The third of six updates fails and logs no tick. Ticks 1, 2, 4, 5 and 6 remain, so the count
    // is 5, and "tick 6" shows that the error did not stop the calls.
    PackScripts(AppTest::DemoScripts(R"LUA(
local n = 0
function OnUpdate(dt)
  n = n + 1
  if n == 3 then
    local t = nil
    return t.field
  end
  printlog("tick " .. n)
end
)LUA"));
    WriteLaunchConfig(R"({"skip_patch": true})");
    Boot();
    RunUntilStarted();
    ASSERT_TRUE(m_Main->started);
    ClearLogs();
    Frames(6);
    int error = -1;
    // Type 0 marks an error line. Checking it as well as the text makes sure the message was
    // logged as an error and not as plain output.
    for (size_t i = 0; i < Logs().size(); ++i)
        if (Logs()[i].type == 0 && Logs()[i].message.find("attempt to index") != std::string::npos)
            error = static_cast<int>(i);
    ASSERT_GE(error, 0);
    const std::string text = Logs()[static_cast<size_t>(error)].message;
    EXPECT_NE(text.find("main.lua:18:"), std::string::npos) << text;
    EXPECT_NE(text.find("stack traceback"), std::string::npos) << text;
    EXPECT_GE(Find("tick 6"), 0);
    EXPECT_EQ(Count("tick "), 5);
}

// One row of the failure table. The name also becomes part of the test's name, so names have to
// stay different after their special characters are replaced.
struct FailureCase
{
    const char* name;
    std::string extra;   // appended to main.lua
    std::string launch;  // launch configuration
    const char* expected; // a log line of the failure
};

class StartupFailureTest : public Fixture, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(StartupFailureTest, EndsTheStartUpAndNeverTicksLua)
{
    const FailureCase& c = GetParam();
    PackScripts(AppTest::DemoScripts(c.extra));
    WriteLaunchConfig(c.launch);
    Boot();
    // There is no started state to wait for, so the whole frame budget runs, with a few frames
    // more than a good start needs. An update that came late would still be caught.
    Frames(kFramesToStart + 5);
    EXPECT_FALSE(m_Main->started);
    // The routine has to end on failure; one that kept waiting would also leave started false.
    EXPECT_FALSE(m_Main->RoutineRunning());
    EXPECT_EQ(Count("OnUpdate"), 0);
    EXPECT_EQ(Count("OnStartupComplete"), 0);
    EXPECT_GE(Find(c.expected), 0) << c.name;
}

// The appended text runs after the demo's definitions, which is how "GetLuaProtocols = nil"
// removes a function that was already defined. A syntax error stops main.lua from loading at all.
// In the last row the scripts are sound, but without skip_patch the package is looked for in the
// data root, while the fixture packs it into the streaming folder.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupFailureTest,
    ::testing::Values(
        FailureCase{"start chunk syntax error", "local = broken", R"({"skip_patch": true})", "'<name>' expected"},
        FailureCase{"StartupReady raising", "function StartupReady() error('not ready at all') end",
                    R"({"skip_patch": true})", "StartupReady failed:"},
        FailureCase{"GetLuaProtocols missing", "GetLuaProtocols = nil", R"({"skip_patch": true})",
                    "attempt to call a nil value"},
        FailureCase{"no skip_patch", "", R"({})", "Package could not be opened from the data root: lua.pck"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
        // GoogleTest accepts letters, digits and underscores in a parameter's name, so "no
        // skip_patch" becomes "no_skip_patch". The cast is needed because isalnum is undefined for
        // negative char values.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(GameMainTest, NoSkipPatchQuitsTheApplication)
{
    // No launch configuration is written at all, which has to act like one without skip_patch. The
    // count of 1 after 60 frames shows that Quit is not repeated.
    PackScripts(AppTest::DemoScripts());
    Boot();
    Frames(kFramesToStart);
    EXPECT_EQ(m_Host->quits, 1);
}

TEST_F(GameMainTest, StartupReadyIsPolledUntilItAnswersTrue)
{
    // The counter is a local of the chunk that the function keeps hold of, so it goes up from one
    // poll to the next.
    PackScripts(AppTest::DemoScripts(R"LUA(
local polls = 0
function StartupReady() polls = polls + 1 printlog("poll " .. polls) return polls >= 5 end
)LUA"));
    WriteLaunchConfig(R"({"skip_patch": true})");
    Boot();
    Frames(kFramesToStart + 5);
    ASSERT_TRUE(m_Main->started);
    // Exactly five polls: four that answer false and one that answers true, with no further poll
    // after that.
    EXPECT_EQ(Count("poll "), 5);
    EXPECT_LT(Find("poll 5"), Find("OnAppStart"));
}

TEST_F(GameMainTest, PauseAndResumeReachOnAppPause)
{
    PackScripts(AppTest::DemoScripts());
    WriteLaunchConfig(R"({"skip_patch": true})");
    Boot();
    m_Main->OnApplicationPause(true); // before the start-up: analytics only
    EXPECT_EQ(Count("OnAppPause"), 0);
    // The scripts have to be running by the end of these frames, because the calls below must
    // reach Lua, unlike the one above.
    Frames(kFramesToStart);
    m_Main->OnApplicationPause(true);
    m_Main->OnApplicationPause(false);
    EXPECT_LT(Find("OnAppPause true"), Find("OnAppPause false"));
    int pauses = 0;
    // A search backwards from position 0 can match at the start of the line alone, so this is a
    // prefix test.
    for (const std::string& line : BiLogNative::Recorded())
        if (line.rfind("UploadLogByLogCodeAndExtInfo|pause|", 0) == 0)
            ++pauses;
    // One record comes from the pause before the start-up and two from the pause and resume after
    // it. The resume is recorded under the same "pause" prefix.
    EXPECT_EQ(pauses, 3);
}

TEST_F(GameMainTest, RestartTearsDownAndStartsAFreshState)
{
    // The request is made while the start-up is finishing. It sets a flag that the next frame's
    // Update acts on, so the first run still reaches started.
    PackScripts(AppTest::DemoScripts(R"LUA(
function OnStartupComplete() GameLib.RequestRestart() end
)LUA"));
    WriteLaunchConfig(R"({"skip_patch": true})");
    Boot();
    RunUntilStarted();
    ASSERT_TRUE(m_Main->started);
    const int firstStart = Find("OnAppStart");
    ASSERT_GE(firstStart, 0);
    // The line ends with the number of live objects. Comparing the whole text with the second
    // start's line shows that the first run left none behind.
    const std::string startCount = Messages()[static_cast<size_t>(firstStart)];
    EXPECT_TRUE(GameMain::restartRequested);

    // Update asks the host for the first scene, and Fixture::Frame answers by destroying the old
    // GameMain and calling Boot again, which is why m_Boots becomes 2.
    Frame(); // tears down and loads the first scene again
    EXPECT_EQ(m_Host->destroyed, 1);
    EXPECT_EQ(m_Host->collectAndUnloads, 1);
    EXPECT_EQ(m_Boots, 2);
    EXPECT_FALSE(GameMain::restartRequested);
    EXPECT_GE(Find("Restart: tearing the game down"), 0);

    // The packed script is still the same and asks for another restart when this start-up ends.
    // The loop stops at started, before a further frame could act on it.
    RunUntilStarted();
    ASSERT_TRUE(m_Main->started);
    // The captured lines of both runs are in one list, so the search begins after the first
    // start's line.
    const int secondStart = Find("OnAppStart", firstStart + 1);
    ASSERT_GE(secondStart, 0);
    EXPECT_EQ(Messages()[static_cast<size_t>(secondStart)], startCount) << "object count back at its start value";
}

TEST_F(GameMainTest, MalformedLaunchConfigurationStartsWithDefaults)
{
    PackScripts(AppTest::DemoScripts());
    WriteLaunchConfig(R"({"skip_patch": true,, })");
    Boot();
    Frames(kFramesToStart);
    // The valid skip_patch before the mistake is dropped too: a malformed file gives the defaults
    // for all options, not a mixture.
    EXPECT_FALSE(m_Main->skipPatch);
    EXPECT_EQ(m_Main->logThreshold, 3);
    EXPECT_GE(Find("is malformed, defaults apply"), 0);
    // The second comma is the 21st character: the bracket is 1, the key with its quotes 2 to 13,
    // the colon 14, the space 15, "true" 16 to 19 and the first comma 20.
    EXPECT_GE(Find("at line 1, column 21"), 0);
    EXPECT_EQ(Count("is malformed"), 1);
}

TEST_F(GameMainTest, TheObjectIsKeptAcrossLoadsBeforeThePathsAndServices)
{
    PackScripts(AppTest::DemoScripts());
    int kept = 0;
    // Begins at -1 so that a callback that never ran cannot pass for one that ran before the paths
    // were logged, which gives 0.
    int pathsLoggedBefore = -1;
    m_KeepAcrossLoads = [&] {
        ++kept;
        pathsLoggedBefore = Count("Data root: ");
    };
    Boot();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(pathsLoggedBefore, 0);
    // No frame has run yet, so both the callback and the path set-up belong to Start itself.
    EXPECT_EQ(Count("Data root: "), 1);
}

TEST_F(GameMainTest, PathSetUpResolvesPrefixesAgainstTheRightFolders)
{
    // SetupPaths is called without Boot, so the fields hold exactly what the test puts into them.
    GameMain main;
    main.dataRoot = "";
    main.secondaryRoot = "./scripts";
    main.SetupPaths();
    EXPECT_EQ(main.dataRoot, m_Host->cachePath);
    // The prefix is joined as plain text and not shortened, so "./" stays in the result.
    EXPECT_EQ(main.secondaryRoot, m_Host->cachePath + "/./scripts");
    EXPECT_EQ(main.streamingDataFolder, (m_Streaming / "packages").string());

    GameMain relative;
    relative.dataRoot = "../save";
    relative.secondaryRoot = "";
    relative.SetupPaths();
    // A path that begins with "../" is resolved against the data path and not the cache path as
    // above. An empty secondary root takes over the finished data root, so the data root has to be
    // resolved first.
    EXPECT_EQ(relative.dataRoot, m_Host->dataPath + "/../save");
    EXPECT_EQ(relative.secondaryRoot, relative.dataRoot);
}

TEST_F(GameMainTest, LaunchOptionsOverwriteTheConstructorValues)
{
    WriteLaunchConfig(R"({"option_e": true})");
    GameMain main;
    // The constructor's value is 2. The file does not name option_number, yet reading sets it to
    // 0: a missing option takes the configuration's default and does not keep the constructor's
    // value.
    EXPECT_EQ(main.optionNumber, 2);
    main.ReadLaunchOptions();
    EXPECT_EQ(main.optionNumber, 0);
    EXPECT_EQ(main.logThreshold, 3);
    EXPECT_TRUE(main.optionE);
    EXPECT_TRUE(main.IsOptionEOrDeviceFlag());
    EXPECT_TRUE(main.CombinedOption());
}
} // namespace

namespace
{
// The demo's own scripts and launch configuration, as the player's data folder carries them.
// This library links neither the shell's dictation and recording modules nor GameLib's
// members: the demos' start stops with an error at the first demo that needs them (the
// player's run covers the rest), and that is the only error.
TEST_F(GameMainTest, DemoScriptsRunClean)
{
    const std::filesystem::path demo = std::filesystem::path(MOVRA_SOURCE_DIR) / "data/demo/lua";
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(demo / "scripts"))
    {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // The key is the path below the scripts folder, so PackScripts builds the same subfolders
        // again and the module names stay valid.
        files[std::filesystem::relative(entry.path(), demo / "scripts").string()] =
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    PackScripts(files);
    // copy_file throws if the target already exists. Here it does not, because the folder is new
    // for each test and WriteLaunchConfig is not called.
    std::filesystem::copy_file(demo / "launch.json", m_Streaming / "launch.json");
    Boot();
    RunUntilStarted();
    ASSERT_TRUE(m_Main->started);
    Frames(5);
    EXPECT_GE(Find("demo: OnAppStart demo 7 (skipPatch=true"), 0);
    EXPECT_EQ(Count("demo: OnUpdate frame"), 5);
    // The start-up ends in the routine's step, which Frame runs after Update and before
    // LateUpdate. That frame adds one late update without an update: 5 + 1 = 6. The lines are not
    // cleared in this test, so it is counted.
    EXPECT_EQ(Count("demo: OnLateUpdate frame"), 6) << "the late update of the frame the start-up ended in";
    std::vector<std::string> errors;
    for (const auto& line : Logs())
        if (line.type == 0 || line.type == 4)
            errors.push_back(line.message);
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? std::string() : errors.front());
    EXPECT_NE(errors.front().find("media demo: the speech or ReplayKit module is missing"), std::string::npos)
        << errors.front();
}
} // namespace
