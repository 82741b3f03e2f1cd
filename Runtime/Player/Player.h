#pragma once
// The top of the engine's native code as the application shell drives it: start-up
// without and with graphics, the first scene, pause and focus, the quit sequence and
// shutdown; the level state shared by level loads and the level queries of scripts.
#include <cstdint>
#include <string>
#include <vector>

class LoadAwakeQueue;
class Object;

enum PlayerPauseState
{
    kPlayerRunning = 0,
    kPlayerPaused = 1,
    kPlayerPausedWithNotification = 2,
};

struct LevelState
{
    int loadedLevelIndex = -1;
    bool loadedByName = false;
    std::vector<int32_t> keepList;
    std::string loadedLevelName;
    std::string pendingLevelName;
};
LevelState& GetLevelState();
void ResetLevelState(int index);

void RecordMainThreadAndArgs();
// The process exit handler's work; runs once, only after RecordMainThreadAndArgs.
void PlayerExitHandler();
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder);
bool PlayerInitEngineGraphics();
void LoadFirstScene();
void LoadFirstLevel();
// A level of the build to start in instead of the first scene (empty: the first scene). The
// global managers still come from mainData; nothing of the first scene is loaded.
void SetStartLevel(const std::string& name);
const std::string& GetStartLevel();
// False, with the reason, when the start level is not a level of the build.
bool CheckStartLevel(std::string& error);
// After LoadFirstScene: false when the start level's file could not be read (the persistent
// manager has reported it once); true without a start level.
bool StartLevelWasRead();

void SetPlayerPause(int state);
int GetPlayerPauseState();
void SetPlayerFocus(bool focused);
bool RunQuitSequence(bool force);
// False when a script cancelled the quit.
bool ShutdownPlayer(bool cleanupEngine, bool force);

bool ResolveLevelFiles(const std::string& name, int index, std::string& levelFile, std::string& sharedAssetsFile,
                       int& resolvedIndex);
void PlayerLoadLevel(int levelIndex, const std::string& levelFile, LoadAwakeQueue& queue);

int GetTargetFrameRate();

namespace ApplicationImpl
{
int get_loadedLevel();
std::string get_loadedLevelName();
int get_levelCount();
bool CanStreamedLevelBeLoadedByName(const std::string& name);
bool get_runInBackground();
void set_runInBackground(bool value);
int get_targetFrameRate();
void set_targetFrameRate(int rate);
bool get_isLoadingLevel();
int get_backgroundLoadingPriority();
void set_backgroundLoadingPriority(int priority);
}

namespace ObjectImpl
{
void DontDestroyOnLoad(Object* object);
}

// Collects an object and every object its hierarchy holds through strong references (a game
// object with its components and children, recursively); weak references such as a transform's
// parent are not followed.
void CollectReferencedObjectIds(Object* root, std::vector<int32_t>& out);
