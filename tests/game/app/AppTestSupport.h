#pragma once
// Fixture of the game application tests: a host with a hand-driven clock, captured log
// lines, and a run of GameMain over a temporary data root whose Lua scripts are packed
// with the package tool into the streaming folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/app/services/ShakeDetector.h"
#include "game/app/GameHost.h"
#include "game/app/GameMain.h"

namespace AppTest
{
struct LogLine
{
    std::string message;
    std::string stack;
    int type;
};

class FakeHost : public Game::GameHost
{
public:
    double Time() override { return time; }
    float DeltaTime() override { return delta; }
    int32_t FrameCount() override { return frame; }
    double RealtimeSinceStartup() override { return time; }
    int32_t TickCountMs() override { return tickMs; }
    bool IsDebugBuild() override { return debugBuild; }
    std::string OperatingSystem() override { return "TestOS 1.0"; }
    std::string DataPath() override { return dataPath; }
    std::string StreamingAssetsPath() override { return streamingPath; }
    std::string TemporaryCachePath() override { return cachePath; }
    void Quit() override { ++quits; }
    bool OnCarrierNetwork() override { return carrier; }
    bool PlayFullScreenMovie(const std::string& path, int, int) override
    {
        movies.push_back(path);
        movieFrames.push_back(frame);
        return true;
    }
    void Label(const Game::GuiRect& rect, const std::string& text, int fontSize) override
    {
        labels.push_back({rect, text, fontSize});
    }
    bool GetKeyDown(int32_t key) override { return keysDown.count(key) != 0; }
    bool GetKey(int32_t key) override { return keysHeld.count(key) != 0; }
    void DestroyGameMainObject() override { ++destroyed; }
    void ReloadFirstScene() override { reloadRequested = true; }
    void CollectAndUnload() override { ++collectAndUnloads; }
    // Each unload finishes when unloadDone is set.
    std::function<bool()> UnloadUnusedAssets() override
    {
        ++unloads;
        return [this] { return unloadDone; };
    }
    uint64_t TotalAllocatedMemory() override { return allocated; }
    bool ShowSplash() override
    {
        ++splashesShown;
        splashFrame = frame;
        return hasSplash;
    }
    bool TakeSplashProgressLabel(std::string& text) override
    {
        if (!hasProgressLabel)
            return false;
        text = progressPrefix;
        labelTaken = true;
        return true;
    }
    bool SplashProgressLabelAlive() override { return labelTaken && labelAlive; }
    void SetSplashProgressText(const std::string& text) override { progressTexts.push_back(text); }
    void DestroySplash() override { ++splashesDestroyed; }

    struct Label_
    {
        Game::GuiRect rect;
        std::string text;
        int fontSize;
    };
    double time = 0.0;
    float delta = 1.0f / 30.0f;
    int32_t frame = 0;
    int32_t tickMs = 100000;
    bool debugBuild = true;
    bool carrier = false;
    std::string dataPath, streamingPath, cachePath;
    int quits = 0;
    int destroyed = 0;
    bool reloadRequested = false;
    int collectAndUnloads = 0;
    int unloads = 0;
    bool unloadDone = true;
    uint64_t allocated = 64ull << 20;
    std::vector<std::string> movies;
    std::vector<int32_t> movieFrames;  // the frame each movie started on
    int32_t splashFrame = -1;
    // The splash: whether the prefab and its progress label exist, what the label first says.
    bool hasSplash = false, hasProgressLabel = false, labelAlive = true, labelTaken = false;
    std::string progressPrefix = "Loading ";
    int splashesShown = 0, splashesDestroyed = 0;
    std::vector<std::string> progressTexts;
    std::vector<Label_> labels;
    std::set<int32_t> keysDown, keysHeld;
};

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Packs the files (names relative to the script folder) into <streaming>/packages/lua.pck.
    void PackScripts(const std::map<std::string, std::string>& files);
    void WriteLaunchConfig(const std::string& json);
    // A new GameMain with the scene values of the demo, started (a failed Start is logged).
    void Boot();
    // One frame: Update, one coroutine step, LateUpdate, OnGUI; a restart reloads after.
    void Frame();
    void Frames(int n);

    std::vector<LogLine> Logs() const;
    std::vector<std::string> Messages() const;
    // Index of the first line containing text at or after `from`; -1 when none.
    int Find(const std::string& text, int from = 0) const;
    int Count(const std::string& text) const;
    void ClearLogs();

    std::filesystem::path m_Dir;
    std::filesystem::path m_DataRoot;
    std::filesystem::path m_Streaming;
    std::shared_ptr<FakeHost> m_Host;
    std::unique_ptr<Game::GameMain> m_Main;
    int m_Boots = 0;
    // Set on each new GameMain before it starts.
    std::function<void()> m_KeepAcrossLoads;
    int m_CaptureHandle = 0;
};

// The demo's scripts with an optional body appended to main.lua.
std::map<std::string, std::string> DemoScripts(const std::string& extra = std::string());

// The engine's input and reachability for suites without the engine's bindings: the local
// network, and the accelerometer events of EngineAccelerationEvents (none unless a test adds them).
// Registered by the fixture's SetUp; other fixtures call it themselves.
void RegisterEngineStandIns();
std::vector<Game::AccelerationSample>& EngineAccelerationEvents();
} // namespace AppTest
