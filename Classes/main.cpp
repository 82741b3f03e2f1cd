// The process entry of movra-player: puts the shell in place, hands the command
// line to the engine and runs the application with its delegate.
#include <cxxabi.h>
#include <execinfo.h>
#include <link.h>
#include <signal.h>
#include <syslog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "Classes/Movra/DisplayBindings.h"
#include "Classes/Movra/GlesHelper.h"
#include "Classes/MemoryReport.h"
#include "Classes/MovraAppController.h"
#include "Classes/MoviePlayerContext.h"
#include "Classes/UI/MovraViewController.h"
#include "Classes/ClassCounts.h"
#include "Classes/GameShutdown.h"
#include "Classes/PlayerStandIns.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/seams/PlayerSeams.h"
#include "Classes/ScreenRecording.h"
#include "Classes/WebRequest.h"
#include "Classes/NativeViewCompositor.h"
#include "QuarnEngine/Quarn/LuaUtility/HostServices.h"
#include "QuarnEngine/SDK/GateSDK/GateSDKPlayer.h"
#include "QuarnEngine/SDK/LBSSDK/LBSSDK.h"
#include "Runtime/ScriptingBindings/GameCenter/GameCenterBindings.h"
#include "iOSTarnekSDK/TKSDKLib/ITKAuthon.h"
#include "scripting-api/MovraEngine/SocialPlatforms/SocialPlatforms.h"
#include "QuarnEngine/SDK/TKUtil/PVBrowsers.h"
#include "QuarnEngine/SDK/TKUtil/TKUtility.h"
#include "Classes/HardwareStatsReport.h"
#include "platform/services/DeviceStatus.h"
#include "platform/media/CameraCapture.h"
#include "platform/services/AdKit.h"
#include "platform/uikit/NSNotificationCenter.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIWebView.h"
#include "Runtime/Core/StandIns.h"
#include "Runtime/Core/Word.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Platform/ShellGlue.h"
#include "Runtime/Audio/AudioManager.h"
#include "Classes/Movra/MetalHelper.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GLES30/RenderSurfacesGLES30.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Physics/PhysicsStep.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/ScriptSerialization/ScriptFieldTransferInstall.h"
#include "Runtime/ScriptSerialization/ScriptLayoutHash.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Objects/TexturePlayerHooks.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "Runtime/Player/Web/AssetBundle.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"
#include "Runtime/ScriptingBindings/Input/InputBindings.h"
#include "Runtime/ScriptingBindings/Input/ScriptMessageDelivery.h"
#include "Runtime/ScriptingBindings/WWW/WWWBindings.h"
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"
#include "Runtime/ScriptingBindings/Canvas/CanvasBindings.h"
#include "Runtime/ScriptingBindings/Text/TextBindings.h"
#include "Runtime/ScriptingBindings/Physics/PhysicsBindings.h"
#include "Runtime/ScriptingBindings/Terrain/TerrainBindings.h"
#include "Runtime/ScriptingBindings/Audio/AudioBindings.h"
#include "scripting-api/MovraEngine/Audio/Audio.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorManager.h"
#include "Runtime/ScriptingBindings/Animation/AnimationBindings.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "Runtime/Camera/Atlas/TexturePacking.h"
#include "Runtime/CanvasUI/CanvasManager.h"
#include "data/demo/scripts/DemoCameras.h"
#include "data/demo/scripts/DemoInspector.h"
#include "data/demo/scripts/DemoPrimitives.h"
#include "data/demo/scripts/DemoTextures.h"
#include "data/demo/scripts/DemoMeshes.h"
#include "data/demo/scripts/DemoMaterials.h"
#include "data/demo/scripts/DemoProctex.h"
#include "data/demo/scripts/DemoObjects.h"
#include "data/demo/scripts/DemoSkin.h"
#include "data/demo/scripts/DemoEffects.h"
#include "data/demo/scripts/DemoSprites.h"
#include "data/demo/scripts/DemoCanvas.h"
#include "data/demo/scripts/DemoEngineUI.h"
#include "data/demo/scripts/DemoEngineGraphics.h"
#include "data/demo/scripts/DemoEngineSelectables.h"
#include "data/demo/scripts/DemoParticles.h"
#include "data/demo/scripts/DemoAudio.h"
#include "data/demo/scripts/DemoPhysics.h"
#include "data/demo/scripts/DemoTerrain.h"
#include "data/demo/scripts/DemoPhysics2D.h"
#include "data/demo/scripts/DemoBeacon.h"
#include "data/demo/scripts/DemoNativeViews.h"
#include "data/demo/scripts/DemoMovie.h"
#include "data/demo/scripts/DemoDancer.h"
#include "data/demo/scripts/DemoSocial.h"
#include "data/demo/scripts/DemoTweens.h"
#include "data/demo/scripts/DemoText.h"
#include "data/demo/scripts/DemoGui.h"
#include "data/demo/scripts/DemoScripts.h"
#include "data/demo/scripts/DemoWalker.h"
#include "data/demo/scripts/DemoXUI.h"
#include "game/app/behaviour/GameMainBehaviour.h"
#include "game/app/services/BiLogNative.h"
#include "game/app/voice/behaviour/VoiceMessageBehaviour.h"
#include "game/app/sound/SoundManager.h"
#include "game/lua/LuaVm.h"
#include "game/net/NetStandIn.h"
#include "game/ui-glue/scene/SceneRecords.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Core/CoreRegistration.h"
#include "scripting-api/MovraEngine/Events/EngineEvents.h"
#include "scripting-api/UI/EventSystems/EventDispatch.h"
#include "scripting-api/UI/UILibrary.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Web/WWW.h"
#include "Classes/Fonts/ShellFonts.h"
#include "Runtime/Core/CommandLine.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/TextLayout/TextMeshGenerator.h"
#include "Runtime/IMGUI/GUIElements/GUILayer.h"
#include "Runtime/IMGUI/GUIElements/GUIText.h"
#include "Runtime/IMGUI/GUIElements/GUITexture.h"
#include "Runtime/IMGUI/Drawing/GUIDrawing.h"
#include "Runtime/IMGUI/IMGUIManager.h"
#include "Runtime/ScriptingBindings/IMGUI/EventBindings.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Camera/RenderTrace.h"
#include "Runtime/Particles/Legacy/LegacyParticleClasses.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Player/PlayerScene.h"
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/LowerResBlitTexture.h"
#include "Runtime/Textures/Procedural/ProctexSystem.h"
#include "Runtime/Camera/Rendering/ImageFilters.h"
#include "base/Logging.h"
#include "Runtime/Input/InputModule.h"
#include "Runtime/Input/InputScript.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Platform/DeviceModel.h"
#include "Runtime/Platform/PlatformUtilities.h"
#include "Runtime/Platform/ShellGlue.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Shaders/ShaderAssetClasses.h"
#include "platform/gles/GlesPlatform.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/SDLWindow.h"
#include "platform/uikit/UIViewAnimation.h"
#include "iOSTarnekSDK/TKSDKLib/TkCsdk.h"
#include "platform/uikit/ShellEnvironment.h"
#include "platform/uikit/ShellOptions.h"
#include "platform/services/PushService.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/tressel/Runtime.h"

namespace
{
std::terminate_handler g_PreviousTerminateHandler = nullptr;

// --server with --level: a thread queues one session tick at a time on the main queue, which
// runs between frames; it is stopped and joined once the run loop has ended, before the
// engine's shut-down frees what its queueing allocates.
class LevelSessionPump
{
public:
    explicit LevelSessionPump(std::string server) : m_Server(std::move(server)), m_Thread([this] { Body(); }) {}
    ~LevelSessionPump()
    {
        m_Stop.store(true);
        m_Thread.join();
    }

private:
    void Body()
    {
        while (!m_Stop.load())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            bool expected = false;
            if (m_Queued.compare_exchange_strong(expected, true))
                DispatchMainAsync([this] {
                    m_Queued.store(false);
                    Game::TickLevelSession(m_Server);
                });
        }
    }

    std::string m_Server;
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_Queued{false};
    std::thread m_Thread;
};

// Made after the main run loop, so that an exit that skips the stop still ends the pump first.
std::unique_ptr<LevelSessionPump>& LevelSessionPumpHolder()
{
    RunLoop::Main();
    static std::unique_ptr<LevelSessionPump> pump;
    return pump;
}

void StartLevelSessionPump(const std::string& server)
{
    if (!LevelSessionPumpHolder())
        LevelSessionPumpHolder() = std::make_unique<LevelSessionPump>(server);
}

std::string Demangle(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && readable != nullptr ? readable : name;
    free(readable);
    return result;
}

std::string CallStackSymbols()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    std::string text;
    for (int i = 0; symbols != nullptr && i < count; ++i)
    {
        text += symbols[i];
        text += '\n';
    }
    free(symbols);
    return text;
}

// Reports an exception that nothing caught, then lets the handler before it end the process.
[[noreturn]] void UncaughtExceptionHandler()
{
    if (std::exception_ptr current = std::current_exception())
    {
        std::string name = "unknown exception";
        std::string reason;
        try
        {
            std::rethrow_exception(current);
        }
        catch (const std::exception& exception)
        {
            name = Demangle(typeid(exception).name());
            reason = exception.what();
        }
        catch (...)
        {
            if (const std::type_info* type = abi::__cxa_current_exception_type())
                name = Demangle(type->name());
        }
        ConsolePrintf("Uncaught exception: %s: %s\n%s", name.c_str(), reason.c_str(), CallStackSymbols().c_str());
    }
    if (g_PreviousTerminateHandler != nullptr)
        g_PreviousTerminateHandler();
    abort();
}

// Engine log lines also go to the system log; they still reach standard output.
int SystemLogHook(int /*level*/, const char* format, va_list args)
{
    vsyslog(LOG_NOTICE, format, args);
    return 1;
}

int FindReadOnlySegment(dl_phdr_info* info, size_t /*size*/, void* data)
{
    // The first object listed is the program itself.
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD && (header.p_flags & (PF_W | PF_X)) == 0)
        {
            *static_cast<const void**>(data) = reinterpret_cast<const void*>(info->dlpi_addr + header.p_vaddr);
            break;
        }
    }
    return 1;
}

// Start of the program's read-only constant data.
const void* ReadOnlyDataStart()
{
    const void* start = nullptr;
    dl_iterate_phdr(&FindReadOnlySegment, &start);
    return start;
}

MovraAppController* g_Controller = nullptr;

std::string& StartupError()
{
    static std::string error;
    return error;
}

unsigned CurrentShellFrame()
{
    const uint64_t frame = g_Controller != nullptr ? g_Controller->CurrentFrame() : 0;
    return frame > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(frame);
}

// --terrain-trace: one line per terrain, camera and frame.
void PrintTerrainTrace(const TerrainRenderHost& host, int32_t cameraID, const TerrainPatchTrace& trace)
{
    std::string levels;
    for (size_t level = 0; level < trace.patchesPerLevel.size(); ++level)
        levels += FormatString("%s%d", level == 0 ? "" : ",", trace.patchesPerLevel[level]);
    const Object* camera = InstanceIdToObject(cameraID);
    Movra::GameObject* owner = host.GetGameObject();
    // Trees and grass follow when the camera drew them.
    std::string foliage;
    if (trace.meshTrees >= 0)
        foliage += FormatString(" mesh trees %d billboards %d batches %d atlas renders %d", trace.meshTrees,
                                trace.billboards, trace.batches, trace.atlasRenders);
    if (trace.detailPatches >= 0)
        foliage += FormatString(" grass patches %d%s", trace.detailPatches,
                                trace.detailAtlasFromLoading ? " (atlas packed while loading)" : "");
    ConsolePrintf("frame %u terrain \"%s\" camera \"%s\" patches per level %s near %d (splat passes %d) far %d "
                  "(base map) renderers %d%s\n",
                  CurrentShellFrame(), owner != nullptr ? owner->GetName() : "", camera != nullptr ? camera->GetName() : "",
                  levels.c_str(), trace.nearPatches, trace.splatPasses, trace.farPatches, trace.renderers,
                  foliage.c_str());
}

// Ctrl-C and a polite kill end the run loop as a frame limit would: the termination
// callbacks, a requested screenshot and the shutdown still run.
void StopOnSignal(int /*signal*/)
{
    UIApplication::RequestStopFromSignal();
}

void InstallStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = &StopOnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume: the engine's reads and waits need not expect EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The checks that would otherwise fail deep inside the start-up or, for pictures, only
// after the whole run: one line naming what is wrong.
bool CheckShellPaths(const ShellOptions& options, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code code;
    // Without a display SDL may fall back to a video driver that shows nothing.
    const char* display = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if (!options.headless && (display == nullptr || *display == 0) && (wayland == nullptr || *wayland == 0))
    {
        error = "--window needs a display and there is none (DISPLAY is not set): run it under X or Xvfb, or "
                "without --window";
        return false;
    }
    // The --server stand-in reads no data (with a level the session runs beside it).
    const bool standIn = !options.server.empty() && options.levelName.empty();
    if (!standIn && !fs::is_directory(options.dataFolder, code))
    {
        error = "no data folder at " + options.dataFolder + " (--data names a folder called Data)";
        return false;
    }
    if (!standIn && !fs::is_regular_file(fs::path(options.dataFolder) / "mainData", code))
    {
        error = "no mainData file in the data folder " + options.dataFolder;
        return false;
    }
    // Every file the run writes: its folder exists and the path is no folder.
    std::vector<std::pair<std::string, std::string>> outputs;
    if (!options.screenshotPath.empty())
        outputs.emplace_back("screenshot", options.screenshotPath);
    for (const auto& shot : options.frameScreenshots)
        outputs.emplace_back("screenshot", shot.second);
    if (!options.metalRecordPath.empty())
        outputs.emplace_back("Metal record", options.metalRecordPath);
    for (const auto& [what, path] : outputs)
    {
        const fs::path folder = fs::path(path).parent_path();
        if (!folder.empty() && !fs::is_directory(folder, code))
        {
            error = "cannot write the " + what + " " + path + ": there is no folder " + folder.string();
            return false;
        }
        if (fs::is_directory(path, code))
        {
            error = "cannot write the " + what + " " + path + ": it is a folder";
            return false;
        }
    }
    return true;
}

// After the run: every picture asked for exists, else the run failed.
bool CheckScreenshotsWritten(const ShellOptions& options, uint64_t lastFrame, std::string& error)
{
    std::error_code code;
    if (!options.screenshotPath.empty() && !std::filesystem::is_regular_file(options.screenshotPath, code))
    {
        error = "the screenshot " + options.screenshotPath + " was not written";
        return false;
    }
    for (const auto& shot : options.frameScreenshots)
        if (!std::filesystem::is_regular_file(shot.second, code))
        {
            error = "the screenshot " + shot.second + " of frame " + std::to_string(shot.first) + " was not written";
            if (shot.first > lastFrame)
                error += " (the run ended at frame " + std::to_string(lastFrame) + ")";
            return false;
        }
    return true;
}

// The native views' services: the folder web pages may be read from, and what the ads need
// of the player.
void SetupNativeViewServices()
{
    const ShellFolders& folders = GetShellFolders();
    UIWebView::setFileRoot(folders.data);
    // Web views shown over the game draw their pages (the engine starts with the first).
    UIWebView::SetDrawsPages(true);
    SetNativeViewImageFolder(folders.data + "/Raw/ui");
    SetBrowserImageFolder(folders.data + "/Raw/ui");
    AdKitHost ads;
    ads.pause = [](bool paused) { MovraPause(paused); };
    ads.raiseEvent = [](int event) { MarkPendingPlatformEvent(event); };
    // A banner's action or an interstitial that ends hands the screen back in the root view
    // controller's orientation.
    ads.adoptRootOrientation = [] {
        if (g_Controller != nullptr && g_Controller->rootViewController() != nullptr)
            g_Controller->updateOrientationFromController(g_Controller->rootViewController()->interfaceOrientation());
    };
    ads.setTouchMode = [](const UIView* view, int mode) {
        if (mode == 0)
            ClearViewTouchMode(view);
        else
            SetViewTouchMode(view, mode);
    };
    AdKitSetHost(ads);
}

void SetupShellProcess(const ShellOptions& options)
{
    g_PreviousTerminateHandler = std::set_terminate(&UncaughtExceptionHandler);
    // The device facts every reader asks, once, before anything reads them.
    UIDevice::currentDevice().SetRecord(DeviceRecordFromEnvironment());
    SetupSystemVersionFlags();
    // There is only one console hook: a log file named on the command line keeps it.
    if (!options.listStandIns && !options.listSeams)
    {
        fputc('\n', stdout);
        fflush(stdout);
    }
    if (options.logPath.empty() && ftell(stdout) < 0)
        SetConsoleOutputHook(&SystemLogHook);
}
}

// The shell's present of a frame rendered below the screen's resolution: the offscreen colour
// texture enters the engine as the screen manager's blit texture and is drawn with the
// engine's blit material over the whole screen.
bool BlitTargetWithEngine(unsigned texture, int width, int height, int screenWidth, int screenHeight)
{
    ScreenManager* screen = GetScreenManagerPtr();
    LowerResBlitTexture* blit = screen != nullptr ? screen->GetLowerResBlitTexture() : nullptr;
    Material* material = ImageFilters::GetBlitMaterial();
    GfxDevice* device = CurrentGfxDevice();
    if (blit == nullptr || material == nullptr || device == nullptr)
        return false;
    device->RegisterNativeTexture(blit->GetTextureID(), static_cast<intptr_t>(texture));
    blit->SetSize(width, height);
    RenderTexture::SetActive(nullptr);
    device->SetViewport(0, 0, screenWidth, screenHeight);
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device->Clear(1, clear, 1.0f, 0);
    ImageFilters::BlitMaterial(blit, nullptr, material, -1, false);
    return true;
}

// The same for the Metal device: the target texture of the recording layer, sampled bilinear and
// clamped, its rows upside down against OpenGL ES (a negative vertical texel size).
bool BlitMetalTargetWithEngine(mtl::Texture* texture, int width, int height, int screenWidth, int screenHeight)
{
    ScreenManager* screen = GetScreenManagerPtr();
    LowerResBlitTexture* blit = screen != nullptr ? screen->GetLowerResBlitTexture() : nullptr;
    Material* material = ImageFilters::GetBlitMaterial();
    GfxDevice* device = CurrentGfxDevice();
    if (blit == nullptr || material == nullptr || device == nullptr || texture == nullptr)
        return false;
    const Rectf window = GetRenderManager().GetWindowRect();
    GetRenderManager().SetWindowRect(
        Rectf(0.0f, 0.0f, static_cast<float>(screenWidth), static_cast<float>(screenHeight)));
    device->RegisterNativeTexture(blit->GetTextureID(), reinterpret_cast<intptr_t>(texture));
    MetalSetTextureParams(blit->GetTextureID(), 1 /* bilinear */, 1 /* clamp */, 1, false);
    blit->SetSize(width, height, true);
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device->Clear(1, clear, 1.0f, 0);
    ImageFilters::BlitMaterial(blit, nullptr, material, -1, false);
    GetRenderManager().SetWindowRect(window);
    return true;
}

int main(int argc, char** argv)
{
    ShellOptions options;
    std::string error;
    if (!ParseShellOptions(argc, argv, options, error))
    {
        // A command line that cannot be read is a usage error, status 2, as with every tool.
        fprintf(stderr, "movra-player: %s\n", error.c_str());
        return 2;
    }
    if (options.help)
    {
        fputs(FormatShellUsage().c_str(), stdout);
        return 0;
    }
    if (!CheckShellPaths(options, error))
    {
        fprintf(stderr, "movra-player: %s\n", error.c_str());
        return 1;
    }
    if (!SetupShell(options, error))
    {
        fprintf(stderr, "movra-player: %s\n", error.c_str());
        return 1;
    }
    SetupShellProcess(options);
    RegisterPlayerStandIns(options);
    if (!options.classCountsPath.empty())
        StartClassCounts();
    SetupNativeViewServices();
    // In a window the scripts' and the text fields' clipboard is the desktop's; headless it
    // stays in memory. A GET the browsers open shows in the desktop's browser too.
    if (!options.headless)
    {
        device_SetClipboardBackend(&SDLClipboardGetText, &SDLClipboardSetText);
        SetSystemCopyBufferBackend(&SDLClipboardGetText, &SDLClipboardSetText);
    }
    SetBrowserOpensDesktopBrowser(!options.headless);
    InstallFullScreenMoviePlayer();
    // A camera's picture turns with the interface orientation.
    CameraCapture::SetContentOrientationQuery([] { return static_cast<int>(GetIPhoneScreenState().currentOrientation); });
    InstallScreenRecordingAndDictation(options.dataFolder, GetShellFolders().documents, options.screenWidth,
                                       options.screenHeight);
    // The game's analytics events go to the event log's uploader and its saved queue.
    Game::BiLogNative::UseNativeLog();
    // The push service's answers reach the game through the application delegate.
    Platform::PushService::ApplicationDelivery delivery;
    delivery.localNotification = [](const Platform::PushService::LocalNotification& notification) {
        if (MovraAppController* controller = MovraAppController::Current())
            controller->didReceiveLocalNotification(notification);
        else
            Platform::PushServiceInbox::AddLocalNotification(notification);
    };
    delivery.registered = [](const std::vector<uint8_t>& token) {
        if (MovraAppController* controller = MovraAppController::Current())
            controller->didRegisterForRemoteNotificationsWithDeviceToken(token);
        else
        {
            Platform::PushServiceInbox::SetDeviceToken(token);
            Platform::PushService::RegisterDeviceToken(token);
        }
    };
    delivery.registrationFailed = [](const std::string& description) {
        if (MovraAppController* controller = MovraAppController::Current())
            controller->didFailToRegisterForRemoteNotificationsWithError(description);
        else
            Platform::PushServiceInbox::SetRegistrationError(description);
    };
    Platform::PushService::SetApplicationDelivery(std::move(delivery));
    // The push service and the registration for notifications, before the engine starts.
    TKSDKLib::TkCsdk::registerXg({});
    // The scripts' maps and location; overlay images only from the game's own folders.
    LBSSDK_SetUpPlayer(options.dataFolder, GetShellFolders().documents, GetShellFolders().caches);
    // The scripts' account SDK: its settings from the data folder, --sdk-server in place of their address.
    GateSDK_SetUpPlayer(options.dataFolder, options.sdkServer);
    // The scripts' device utilities; the shortcut the application starts from is handed over
    // after launch, before the scripts can listen, so it is only stored.
    luahost_SetTKUtilOpener(&luaopen_TKUtil_module);
    // Once per install, and only when enabled and given an address.
    InstallHardwareStatsReport();
    TKUtil_SetForceTouchAvailable(options.forceTouch);
    UIScreen::mainScreen().setForceTouchCapability(options.forceTouch ? 2 : 1);
    MovraAppController::SetQuickActionHandler(&TKUtil_HandleQuickAction);
    if (const char* supply = std::getenv("MOVRA_POWER_SUPPLY"); supply != nullptr && *supply != 0)
        DeviceStatus::SetPowerSupplyRoot(supply);
    if (!options.quickAction.empty())
        DispatchMainAsync([scene = options.quickAction] {
            MovraAppController* controller = MovraAppController::Current();
            if (controller == nullptr || UIApplication::sharedApplication() == nullptr)
                return;
            UIApplicationShortcutItem item{"one", "", "", "", {{"scene", PlistValue::String(scene)}}};
            controller->performActionForShortcutItem(*UIApplication::sharedApplication(), item, nullptr);
        });
    // The social framework's world from the data folder; the external platforms' answers come
    // back through the application's URL handler (--open-url hands it one once the game runs).
    GameCenterBindings::SetUpPlayer(options.dataFolder);
    // Opened URLs go through the application delegate, which posts them before the adapters
    // see them.
    MovraAppController::SetOpenURLAdapters(&TKSDKLib::ITKAuthon::application_openURL);
    SocialKits::SetApplicationURLHandler([](const std::string& url) {
        MovraAppController* controller = MovraAppController::Current();
        bool handled = false;
        if (controller != nullptr)
            controller->openURL(url, std::nullopt, std::nullopt, &handled);
        return handled;
    });
    if (!options.openUrl.empty())
        DispatchMainAsync([url = options.openUrl] {
            ConsolePrintf("open-url: %s\n", SocialKits::OpenApplicationURL(url) ? "handled" : "not handled");
        });
    if (!options.server.empty() && !options.levelName.empty())
    {
        // Beside a level the session starts with the first frames; its settings are checked now.
        std::string sessionError;
        if (!Game::CheckLevelSession(options.server, sessionError))
        {
            fprintf(stderr, "movra-player: --server: %s\n", sessionError.c_str());
            return 1;
        }
    }
    else if (!options.server.empty())
    {
        // Until the scripts drive the game session, a native stand-in logs in and
        // reports what arrives.
        signal(SIGPIPE, SIG_IGN);
        tressel::Initialize("movra-player");
        const uint64_t frames = options.frameLimit;
        std::string failure;
        const int status =
            Game::RunNetStandIn(options.server, frames > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(frames), 0, &failure);
        // The console (standard output or the --log file) has the session's own account; the
        // failure's one line goes where every other failure of the player goes.
        if (status != 0)
        {
            fflush(stdout);
            fprintf(stderr, "movra-player: --server: %s\n", failure.c_str());
        }
        return status;
    }

    // Looked up before the graphics driver starts loading: walking the loaded objects waits
    // for a library load in progress.
    const void* readOnlyDataStart = ReadOnlyDataStart();
    InstallStopSignals();
    // The graphics driver loads on a thread of its own while the engine starts; selecting the
    // rendering interface later takes the display it opened.
    gles::PrepareDisplay(3);
    // Every way out of the process waits for that thread first: returns from here through
    // this guard, the engine's own exits through its hook.
    struct FinishPreparationOnReturn
    {
        ~FinishPreparationOnReturn() { gles::FinishDisplayPreparation(); }
    } finishPreparationOnReturn;
    // The engine's first error while it starts is the reason a start-up failure names on
    // standard error (the console has the engine's own line); the scripting manager takes the
    // hook over once the game's data loaded.
    SetLogPreprocessHook([](std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int) {
        if ((mode & (kLogModeError | kLogModeAssetError | kLogModeFatal)) != 0 && StartupError().empty())
            StartupError() = message;
    });
    MovraSetBeforeExitHook([] {
        gles::FinishDisplayPreparation();
        FinishShellMetal();
        // An exit before the first frame with the engine's reason unsaid.
        if (CurrentShellFrame() == 0 && !StartupError().empty())
        {
            std::string reason = StartupError();
            while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
                reason.pop_back();
            std::replace(reason.begin(), reason.end(), '\n', ' ');
            fprintf(stderr, "movra-player: the engine did not start: %s\n", reason.c_str());
        }
    });

    SetupArgv(argc, argv);
    InstallGameShutdown();
    RecordMainThreadAndArgs();
    // The scripting classes, the managed engine and game classes and the internal-call
    // bodies are in place before the run time and the engine start.
    // The scene classes first: the scripting classes build on Behaviour.
    AddNativeClassRegistrar(&RegisterSceneClasses);
    AddNativeClassRegistrar(&RegisterScriptingClasses);
    NavigationModule::Register();
    AddNativeClassRegistrar(&RegisterMeshClasses);
    AddNativeClassRegistrar(&RegisterAnimationClasses);
    AddNativeClassRegistrar(&RegisterAnimatorClass);
    AddNativeClassRegistrar(&RegisterTextureClasses);
    AddNativeClassRegistrar(&RegisterCameraRenderingClasses);
    InstallCameraRendering();
    SetTargetBlitFunction(&BlitTargetWithEngine);
    AddNativeClassRegistrar(&RegisterFontClass);
    ShellFonts::Install();
    GetEngineModuleHooks().textMeshGarbageCollect = &TextMeshGenerator::GarbageCollect;
    GetEngineModuleHooks().textMeshFlush = &TextMeshGenerator::Flush;
    AddNativeClassRegistrar(&RegisterGUITextClasses);
    AddNativeClassRegistrar(&RegisterGUITextureClass);
    AddNativeClassRegistrar(&RegisterGUILayerClass);
    RegisterCanvasBindings();
    SetGUILayerRenderFunction(&GUILayer::RenderCameraGUILayer);
    InstallTexturePlayerHooks();
    InstallProctexPlayerHooks();
    PhysicsModule::Register();
    NetworkModule::Register();
    Physics2DModule::Register();
    AddNativeClassRegistrar(&RegisterTerrainClasses);
    RegisterShaderAssetModule();
    InstallScriptFieldTransfer();
    // Bundles whose scripts were stored with another layout than the loaded classes' are refused.
    SetAssetBundleScriptLookup(&LookupLoadedScriptLayout);
    RegisterBehaviourBindings();
    RegisterEngineBindings();
    RegisterDisplayBindings();
    InstallDisplayEventDelivery();
    RegisterInputBindings();
    InstallScriptMessageDelivery();
    RegisterWWWBindings();
    InstallWebRequests();
    RegisterIMGUIBindings();
    InstallGUIDrawing();
    RegisterRenderingBindings();
    RenderingBindings::SetPackTexturesFunction(&PackTextures);
    RegisterTextBindings();
    RegisterPhysicsBindings();
    RegisterTerrainBindings();
    RegisterAudioBindings();
    AnimationBindings::LinkAnimationBindings();
    MovraEngine::LinkAnimationApi();
    // The scene record holders register themselves from their own file: keep it in the program.
    Game::LinkSceneRecords();
    RegisterMathsBindings();
    RegisterAssetBundleModule();
    // OpenURL hands addresses to the desktop only when a window is shown.
    EngineBindings::SetOpenURLLaunchesBrowser(!options.headless);
    // Sound goes to the sound device only when a window is shown.
    AudioManager::UseDeviceOutput(!options.headless);
    MovraEngine::RegisterMovraEngineCore();
    MovraEngine::RegisterMovraEngineAudio();
    MovraEngine::RegisterMovraEngineMaths();
    MovraEngine::Events::RegisterMovraEngineEvents();
    MovraEngine::RegisterMovraEngineWeb();
    MovraEngine::RegisterMovraEngineAssets();
    MovraEngine::UI::RegisterMovraEngineUI();
    MovraEngine::RegisterMovraEngineIMGUI();
    RegisterDemoScripts();
    RegisterDemoWalker();
    RegisterDemoInspector();
    RegisterDemoPrimitives();
    RegisterDemoCameras();
    RegisterDemoTextures();
    RegisterDemoMeshes();
    RegisterDemoMaterials();
    RegisterDemoProctex();
    RegisterDemoObjects();
    RegisterDemoSkin();
    RegisterDemoEffects();
    RegisterDemoSprites();
    RegisterDemoText();
    RegisterDemoGui();
    RegisterDemoCanvas();
    RegisterDemoEngineUI();
    RegisterDemoEngineGraphics();
    RegisterDemoEngineSelectables();
    RegisterDemoParticles();
    RegisterDemoTweens();
    RegisterDemoAudio();
    RegisterDemoPhysics();
    RegisterDemoPhysics2D();
    RegisterDemoTerrain();
    RegisterDemoBeacon();
    RegisterDemoNativeViews();
    RegisterDemoMovie();
    RegisterDemoDancer();
    RegisterDemoSocial();
    RegisterGameCenterBindings();
    MovraEngine::RegisterMovraEngineSocialPlatforms();
    RegisterGameMainBehaviour();
    RegisterVoiceMessageBehaviour();
    Game::RegisterSoundManager();
    ConsolePrintf("-> registered managed modules %p\n", readOnlyDataStart);
    EnableGyroscopeFeature();
    // A scripted input file is checked whole before the first frame. It lives as long as the
    // process: a quit ends it with exit().
    static InputScript inputScript;
    if (!options.inputPath.empty())
    {
        std::string inputError;
        if (!inputScript.Load(options.inputPath, inputError))
        {
            fprintf(stderr, "movra-player: %s\n", inputError.c_str());
            return 1;
        }
        SetInputScript(&inputScript);
        // A run that ends before the file's last line would drop the rest of it unseen.
        const unsigned needed = inputScript.GetLastEventFrame();
        if (options.frameLimit > 0 && needed > options.frameLimit)
        {
            const std::string warning = FormatString(
                "%s has input up to frame %u, after the last frame (%llu): it needs --frames %u or more",
                options.inputPath.c_str(), needed, static_cast<unsigned long long>(options.frameLimit), needed);
            fprintf(stderr, "movra-player: warning: %s\n", warning.c_str());
            // And in the log, where a run's reader looks for why its last events did nothing.
            ConsolePrintf("warning: %s\n", warning.c_str());
        }
    }
    // One frame number for the scripted input, every trace and the shell's frame options.
    SetShellFrameSource(&CurrentShellFrame);
    SetRenderTraceFrameSource(&CurrentShellFrame);
    SetInputTrace(options.inputTrace);
    SetRenderTrace(options.renderTrace);
    SetParticleTrace(options.particleTrace);
    if (options.terrainTrace)
        SetTerrainTraceFunction(&PrintTerrainTrace);
    SetParticleTraceFrameSource(&CurrentShellFrame);
    SetLegacyParticleTrace(options.particleTrace, &CurrentShellFrame);
    SetAnimationTrace(options.animTrace, &CurrentShellFrame);
    SetAnimatorTrace(options.animTrace, &CurrentShellFrame);
    PhysicsStep::SetTrace(options.physicsTrace, &CurrentShellFrame);
    SetStartLevel(options.levelName);
    if (!options.server.empty())
        StartLevelSessionPump(options.server);
    NetworkManager::SetStartupConnection(options.legacyNetHost, options.legacyNetPort);
    MasterServerInterface::SetStartupQuery(options.legacyMasterHost, options.legacyMasterPort, "MovraDemo");
    UI::SetCanvasTrace(options.canvasTrace, &CurrentShellFrame);
    SetDemoXUITrace(options.uiTrace, &CurrentShellFrame);
    MovraEngine::UI::EventDispatch::SetTrace(options.eventTrace, &CurrentShellFrame);
    SetGUITrace(options.guiTrace, &GetShellInputFrame);
    SetPlayerCaptureFramerate(options.captureFramerate);
    // Under a capture rate the native views' timers and animations count frames, as the
    // player's time does, so they act on the same frames in every run.
    if (options.captureFramerate > 0)
        SetViewClock([rate = options.captureFramerate] { return CurrentShellFrame() / static_cast<double>(rate); });
    SetNativeViewTrace(options.viewTrace, &CurrentShellFrame);
    InputModuleOptions inputOptions;
    inputOptions.gyroscopeFeature = IsGyroscopeFeatureEnabled();
    inputOptions.accelerometerFrequency = &MovraAccelerometerFrequency;
    InstallInputModule(inputOptions);
    // The screen density and idle timer the screen manager and the keyboard report.
    SetScreenDPIQuery(&MovraScreenDPI);
    KeyboardDelegate::SetScreenDPIQuery(&MovraScreenDPI);
    // Each camera's set-up gives the screen its render area.
    SetDisplayViewportFunction([](const RectInt32& viewport) {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetRenderArea(viewport.x, viewport.y, viewport.width, viewport.height);
    });
    SetIdleTimerHooks(&IsIdleTimerEnabled, &SetIdleTimerEnabled);
    signal(SIGPIPE, SIG_IGN);

    // The graphics devices: selection tries OpenGL ES 3.0 first, then 2.0. Both take the same
    // shell context services.
    RegisterGLES2ShellDevice();
    GLES3DeviceHooks gles3;
    gles3.registerDevice = &RegisterGfxDeviceGLES30;
    gles3.installShellServices = &InstallGLESDeviceShellServices;
    gles3.surfaceFunctions.createColor = &CreateRenderColorSurfaceGLES30;
    gles3.surfaceFunctions.createDepth = &CreateRenderDepthSurfaceGLES30;
    gles3.surfaceFunctions.destroy = &DestroyRenderSurfaceGLES30;
    gles3.surfaceFunctions.setRenderTargets = [](RenderSurfaceBase* color, RenderSurfaceBase* depth,
                                                 unsigned framebuffer) {
        ResolveRenderSurfaceGLES30(color, depth, framebuffer);
        SetRenderTargetsGLES30(color, depth);
    };
    gles3.surfaceFunctions.setBackBuffer = &SetBackBufferSurfacesGLES30;
    SetGLES3DeviceHooks(gles3);
    // The Metal device is always registered; only a Metal record gives the shell a Metal device,
    // and then interface selection takes it over the recording layer.
    RegisterGfxDeviceMetal();
    // Device creation builds the threaded client whenever its flags ask for one.
    RegisterThreadedGfxDeviceClient();
    InstallShellMetalDisplay();
    // A Metal surface rendered below the screen's resolution goes through the engine's blit too.
    SetMetalTargetBlitFunction(&BlitMetalTargetWithEngine);
    if (!options.metalRecordPath.empty())
        SetMetalRecordPath(options.metalRecordPath);
    // The game's native render plug-ins hear of the main display through one array delegate
    // (it leaves the slot as it goes).
    RenderPluginArrayDelegate renderPlugins;
    SetRenderDelegate(&renderPlugins);

    // The screen is what the device shows; the layer's storage is rendered off-screen and,
    // with --window, copied to an SDL window at every present.
    UIScreen::SetMainScreenSize(options.screenWidth, options.screenHeight);
    MovraAppController controller(RunLoop::Main(), GetShellFolders().bundle, false);
    g_Controller = &controller;
    controller.SetWindowed(!options.headless);
    if (!options.screenshotPath.empty())
        controller.SetExitScreenshot(options.screenshotPath, options.frameLimit);
    for (const auto& shot : options.frameScreenshots)
        controller.AddFrameScreenshot(shot.first, shot.second);
    // The seams as the frames saw them, before the shut-down takes them down again.
    std::string seamList;
    if (options.listSeams)
        NSNotificationCenter::defaultCenter().addObserver(&seamList, "UIApplicationWillTerminateNotification",
                                                          [&seamList](const std::string&, void*) { seamList = FormatPlayerSeams(); });
    // The application object itself has no window: the delegate's views own it.
    ShellOptions applicationOptions = options;
    applicationOptions.headless = true;
    int status = UIApplicationMain(controller, applicationOptions);
    FinishShellMetal();
    if (!options.classCountsPath.empty() && !WriteClassCounts(options.classCountsPath, error))
    {
        fprintf(stderr, "movra-player: %s\n", error.c_str());
        status = status == 0 ? 1 : status;
    }
    if (options.listSeams)
        NSNotificationCenter::defaultCenter().removeObserver(&seamList);
    if (status == 0 && options.listSeams)
    {
        fputs(seamList.c_str(), stdout);
        fflush(stdout);
    }
    if (status == 0 && options.listStandIns)
    {
        fputs(StandIns::FormatList().c_str(), stdout);
        fflush(stdout);
    }
    if (status == 0 && !CheckScreenshotsWritten(options, controller.CurrentFrame(), error))
    {
        fprintf(stderr, "movra-player: %s\n", error.c_str());
        status = 1;
    }

    // Before the shutdown frees anything: what the run held at its end.
    size_t luaBytes = SIZE_MAX;
    if (Game::LuaVm* vm = Game::LuaVmHolder::Get(); vm != nullptr && vm->L != nullptr)
        luaBytes = static_cast<size_t>(::lua_gc(vm->L, LUA_GCCOUNT, 0)) * 1024 +
                   static_cast<size_t>(::lua_gc(vm->L, LUA_GCCOUNTB, 0));
    ReportProcessMemoryIfAsked(luaBytes, static_cast<long long>(GetRenderTextureMemoryBytes()));
    LevelSessionPumpHolder().reset();
    ShutdownPlayer(true, true);
    PlayerExitHandler();
    SetInputScript(nullptr);
    g_Controller = nullptr;
    return status;
}
