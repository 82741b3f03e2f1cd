/*
 * Supplies the fallback answers for everything the application asks of its surroundings: real
 * clocks, folders and memory figures, and inert replies for drawing, input, movies and the splash.
 * One shared slot holds the current host; callers reach it through Get, and Set swaps in another
 * one.
 */
#include "game/app/GameHost.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "game/lua/LuaLog.h"
#include "platform/uikit/UIDevice.h"

namespace Game
{
namespace
{
using Clock = std::chrono::steady_clock;
// Taken during static initialisation, so Time and RealtimeSinceStartup count from the program's
// load and give the same value in this host.
const Clock::time_point g_Start = Clock::now();

// Created on first use, which lets other static initialisers call Get without depending on the
// order of initialisation.
std::shared_ptr<GameHost>& Slot()
{
    static std::shared_ptr<GameHost> host = std::make_shared<GameHost>();
    return host;
}

double Seconds() { return std::chrono::duration<double>(Clock::now() - g_Start).count(); }
} // namespace

double GameHost::Time() { return Seconds(); }
float GameHost::DeltaTime() { return 0.0f; }
int32_t GameHost::FrameCount() { return 0; }
double GameHost::RealtimeSinceStartup() { return Seconds(); }

int32_t GameHost::TickCountMs()
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    // Going through the unsigned type keeps the low 32 bits, so the count wraps into negative
    // numbers: 2,500,000,000 ms becomes -1,794,967,296.
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

bool GameHost::IsDebugBuild()
{
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

std::string GameHost::OperatingSystem()
{
    const DeviceRecord device = UIDevice::currentDevice().record();
    return device.systemName + " " + device.systemVersion;
}

// The working directory at the time of the call stands in for the application's folder, so a later
// change of directory changes the answer.
std::string GameHost::DataPath() { return std::filesystem::current_path().string(); }
std::string GameHost::StreamingAssetsPath() { return (std::filesystem::path(DataPath()) / "Raw").string(); }

std::string GameHost::TemporaryCachePath()
{
    return (std::filesystem::temp_directory_path() / "movra-cache").string();
}

void GameHost::Quit() { LuaLog::Info("Application quit requested"); }
bool GameHost::OnCarrierNetwork() { return false; }

// False means not played, which GameMain logs as an error before its intro goes on.
bool GameHost::PlayFullScreenMovie(const std::string&, int, int) { return false; }

void GameHost::Label(const GuiRect&, const std::string&, int) {}
int32_t GameHost::ScreenWidth() { return 1280; }
int32_t GameHost::ScreenHeight() { return 720; }
bool GameHost::GetKeyDown(int32_t) { return false; }
bool GameHost::GetKey(int32_t) { return false; }
void GameHost::DestroyGameMainObject() {}
void GameHost::CollectAndUnload() {}
std::function<bool()> GameHost::UnloadUnusedAssets()
{
    return [] { return true; };
}
void GameHost::ReloadFirstScene() {}
bool GameHost::ShowSplash() { return false; }
bool GameHost::TakeSplashProgressLabel(std::string&) { return false; }
bool GameHost::SplashProgressLabelAlive() { return false; }
void GameHost::SetSplashProgressText(const std::string&) {}
void GameHost::DestroySplash() {}

uint64_t GameHost::TotalAllocatedMemory()
{
    // The system reports the peak resident size, not the present one, so the figure does not go
    // down when memory is freed.
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024u;
}
uint64_t GameHost::TotalReservedMemory() { return TotalAllocatedMemory(); }
uint64_t GameHost::TotalUnusedReservedMemory() { return 0; }

GameHost& GameHost::Get() { return *Slot(); }

void GameHost::Set(std::shared_ptr<GameHost> host)
{
    // Replacing the slot can destroy the previous host, so a reference obtained from Get must not
    // be kept across a call to Set.
    Slot() = host ? std::move(host) : std::make_shared<GameHost>();
}
} // namespace Game
