#pragma once
// GameHost: what the game application asks of the engine and the platform: time and
// frames, the application's folders, quitting, network reachability, full-screen movies,
// GUI labels, key state, and the teardown and reload of the start behaviour's scene.
// The player installs a host over the engine; tests install their own. The default host
// keeps time with the steady clock and draws nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Game
{
struct GuiRect
{
    float x, y, width, height;
};

class GameHost
{
public:
    virtual ~GameHost() = default;

    // Time.time, Time.deltaTime, Time.frameCount, Time.realtimeSinceStartup.
    virtual double Time();
    virtual float DeltaTime();
    virtual int32_t FrameCount();
    virtual double RealtimeSinceStartup();
    // The system's millisecond tick count (a signed 32-bit counter).
    virtual int32_t TickCountMs();

    virtual bool IsDebugBuild();
    virtual std::string OperatingSystem();

    // Application.dataPath, streamingAssetsPath, temporaryCachePath.
    virtual std::string DataPath();
    virtual std::string StreamingAssetsPath();
    virtual std::string TemporaryCachePath();

    virtual void Quit();
    // Application.internetReachability is the carrier data network.
    virtual bool OnCarrierNetwork();
    // Handheld.PlayFullScreenMovie; false when the movie cannot be played.
    virtual bool PlayFullScreenMovie(const std::string& path, int controlMode, int scalingMode);

    // GUI.Label with the label style's font size and content colour white.
    virtual void Label(const GuiRect& rect, const std::string& text, int fontSize);
    virtual int32_t ScreenWidth();
    virtual int32_t ScreenHeight();

    // Input: the key went down this frame / is held.
    virtual bool GetKeyDown(int32_t keyCode);
    virtual bool GetKey(int32_t keyCode);

    // Object.Destroy of the start behaviour's game object.
    virtual void DestroyGameMainObject();
    // Full collection, unused assets, full collection.
    virtual void CollectAndUnload();
    // Resources.UnloadUnusedAssets: starts the unload and answers a test that is true once
    // it has finished. The default host has nothing to unload: its test is true at once.
    virtual std::function<bool()> UnloadUnusedAssets();
    // After a restart teardown: the first scene comes back with a new start behaviour.
    virtual void ReloadFirstScene();

    // The splash: the splash prefab (Resources.Load of kSplashResource, kept only when it is
    // exactly a game object) instantiated under the UI camera, its progress child
    // (kSplashProgressChild) hidden. False when there is no splash.
    virtual bool ShowSplash();
    // Shows the splash's progress child and takes its first label; false when the child is
    // gone or has no label. text is the label's current text.
    virtual bool TakeSplashProgressLabel(std::string& text);
    // Whether the taken label is still alive; setting the text of a dead one does nothing.
    virtual bool SplashProgressLabelAlive();
    virtual void SetSplashProgressText(const std::string& text);
    // Destroys the splash when it is alive and lets go of it and its label.
    virtual void DestroySplash();
    static constexpr const char* kSplashResource = "ui/Splash";
    static constexpr const char* kSplashProgressChild = "Progress";

    // Memory of the engine's profiler, in bytes.
    virtual uint64_t TotalAllocatedMemory();
    virtual uint64_t TotalReservedMemory();
    virtual uint64_t TotalUnusedReservedMemory();

    static GameHost& Get();
    // Null restores the default host.
    static void Set(std::shared_ptr<GameHost> host);
};
} // namespace Game
