// The shell's and the platform layers' seams: application, display, views, web engine, logging.
#include "Classes/seams/PlayerSeams.h"

#include "Classes/Movra/DisplayManager.h"
#include "Classes/Movra/GlesHelper.h"
#include "Classes/Movra/MetalHelper.h"
#include "Classes/NativeViewCompositor.h"
#include "Classes/MovraAppController.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "base/Logging.h"
#include "platform/audiokit/AudioKit.h"
#include "platform/media/CameraCapture.h"
#include "platform/media/CaptureConsent.h"
#include "platform/media/FullScreenMovie.h"
#include "platform/physicskit/PhysicsKitServices.h"
#include "platform/services/AdKit.h"
#include "platform/services/PushService.h"
#include "platform/services/ScreenRecorder.h"
#include "platform/services/SocialKits.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/MovraView.h"
#include "platform/uikit/SDLEventPump.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/WebEngine.h"
#include "scripting-api/UI/Core/Graphic.h"

namespace
{
const GLESSurfaceDeviceFunctions& SurfaceFunctions(int api)
{
    static const GLESSurfaceDeviceFunctions none;
    const GLESSurfaceDeviceFunctions* functions = GetGLESSurfaceDeviceFunctions(api);
    return functions != nullptr ? *functions : none;
}
} // namespace

void AddShellSeams(std::vector<PlayerSeam>& seams)
{
    constexpr const char* kSetUpShell = "Classes/main.cpp: main";
    constexpr const char* kGLES2Device = "Classes/Movra/GlesHelper.cpp: RegisterGLES2ShellDevice";
    constexpr const char* kGLES3Device = "Classes/main.cpp: main (SetGLES3DeviceHooks)";
    constexpr const char* kShellServices = "default: Classes/Movra/GlesHelper.cpp: MakeShellContextServices";
    constexpr const char* kNativeViews = "Classes/main.cpp: SetupNativeViewServices";
    constexpr const char* kDelivery = "Classes/main.cpp: main (the application delegate)";
    constexpr const char* kRecorder = "Classes/ScreenRecording.cpp: InstallScreenRecordingAndDictation";
    seams.insert(seams.end(), {
        MOVRA_SEAM_SETTER_FIELD("AdKitSetHost", AdKitGetHost(), adoptRootOrientation, kNativeViews),
        MOVRA_SEAM_SETTER_FIELD("AdKitSetHost", AdKitGetHost(), pause, kNativeViews),
        MOVRA_SEAM_SETTER_FIELD("AdKitSetHost", AdKitGetHost(), raiseEvent, kNativeViews),
        MOVRA_SEAM_SETTER_FIELD("AdKitSetHost", AdKitGetHost(), setTouchMode, kNativeViews),
        PlayerSeam{"MemoryInitialize(AudioKit)", "Runtime/Audio/AudioManager.cpp: AudioManager::InitAudioSystem",
                   [] { return AudioKit::HasMemoryCallbacks(); }},
        // Only an asking consent calls the asker; otherwise every kind is authorised at once.
        PlayerSeam{"SetAsker(CaptureConsent)",
                   "default: every kind authorised; asking (MOVRA_CAPTURE_AUTHORIZATION): Runtime/ScriptingBindings/Engine/"
                   "ApplicationBindings.cpp: InstallCaptureConsent",
                   [] { return CaptureConsent::HasAsker() || !CaptureConsent::IsAsking(); }},
        PlayerSeam{"SetCameraTargetReset(DisplayManager)", "default: ResetCameraTargetBuffers",
                   [] { return DisplayManager::GetCameraTargetReset() != nullptr; }},
        PlayerSeam{"SetDisplayListReceiver(DisplayManager)", "Classes/Movra/DisplayBindings.cpp: InstallDisplayEventDelivery",
                   [] { return DisplayManager::GetDisplayListReceiver() != nullptr; }},
        PlayerSeam{"SetPlayer(FullScreenMovie)", "Classes/MoviePlayerContext.cpp: InstallFullScreenMoviePlayer",
                   [] { return FullScreenMovie::GetPlayer() != nullptr; }},
        MOVRA_SEAM_FIELD(GetShellContextServices(), contextRecreated, kShellServices),
        MOVRA_SEAM_FIELD(GetShellContextServices(), makeCurrent, kShellServices),
        MOVRA_SEAM_FIELD(GetShellContextServices(), present, kShellServices),
        MOVRA_SEAM_FIELD(GetShellContextServices(), releaseCurrent, kShellServices),
        MOVRA_SEAM_FIELD(GetShellContextServices(), setUpContext, kShellServices),
        MOVRA_SEAM_SETTER_FIELD("SetApplicationDelivery(PushService)", Platform::PushService::GetApplicationDelivery(),
                                localNotification, kDelivery),
        PlayerSeam{"SetOpenURLAdapters(MovraAppController)", "Classes/main.cpp: main (ITKAuthon::application_openURL)",
                   [] { return MovraAppController::HasOpenURLAdapters(); }},
        MOVRA_SEAM_SETTER_FIELD("SetApplicationDelivery(PushService)", Platform::PushService::GetApplicationDelivery(),
                                registered, kDelivery),
        MOVRA_SEAM_SETTER_FIELD("SetApplicationDelivery(PushService)", Platform::PushService::GetApplicationDelivery(),
                                registrationFailed, kDelivery),
        PlayerSeam{"SetApplicationURLHandler(SocialKits)", "Classes/main.cpp: main (the application delegate's openURL)",
                   [] { return SocialKits::HasApplicationURLHandler(); }},
        // Unset, the console is standard output; --log and a console that is no file take it over.
        PlayerSeam{"SetConsoleOutputHook",
                   "default: standard output; --log: platform/uikit/ShellEnvironment.cpp: OpenShellLog; no file: "
                   "Classes/main.cpp: SetupShellProcess",
                   [] { return true; }},
        PlayerSeam{"SetContentOrientationQuery(CameraCapture)", kSetUpShell, [] { return CameraCapture::HasContentOrientationQuery(); }},
        PlayerSeam{"SetEventSink(WebEngine)", "platform/uikit/UIWebView.cpp: UIWebView::SetDrawsPages (Classes/main.cpp: SetupNativeViewServices)",
                   [] { return WebEngine::HasEventSink(); }},
        // Set while a recording runs; the recorder's host that sets it is the player's.
        PlayerSeam{"SetFrameReadbackHook", "Classes/ScreenRecording.cpp: TapsChanged (while recording)",
                   [] { return GetFrameReadbackHook() != nullptr || static_cast<bool>(RPScreenRecorder::GetHost().tapsChanged); }},
        PlayerSeam{"SetFrameResolvedNotification", "Classes/MovraAppController.cpp: MovraAppController::InitApplicationGraphics",
                   [] { return GetFrameResolvedNotification() != nullptr; }},
        PlayerSeam{"SetGLES3DeviceHooks.installShellServices", kGLES3Device,
                   [] { return GetGLES3DeviceHooks()->installShellServices != nullptr; }},
        PlayerSeam{"SetGLES3DeviceHooks.registerDevice", kGLES3Device,
                   [] { return GetGLES3DeviceHooks()->registerDevice != nullptr; }},
        MOVRA_SEAM_SETTER_FIELD("SetGLESSurfaceDeviceFunctions(2)", SurfaceFunctions(2), createColor, kGLES2Device),
        MOVRA_SEAM_SETTER_FIELD("SetGLESSurfaceDeviceFunctions(2)", SurfaceFunctions(2), createDepth, kGLES2Device),
        MOVRA_SEAM_SETTER_FIELD("SetGLESSurfaceDeviceFunctions(2)", SurfaceFunctions(2), destroy, kGLES2Device),
        MOVRA_SEAM_SETTER_FIELD("SetGLESSurfaceDeviceFunctions(2)", SurfaceFunctions(2), setBackBuffer, kGLES2Device),
        MOVRA_SEAM_SETTER_FIELD("SetGLESSurfaceDeviceFunctions(2)", SurfaceFunctions(2), setRenderTargets, kGLES2Device),
        MOVRA_SEAM_SETTER_FIELD("SetGLESSurfaceDeviceFunctions(3)", SurfaceFunctions(3), createColor, kGLES3Device),
        MOVRA_SEAM_SETTER_FIELD("SetGLESSurfaceDeviceFunctions(3)", SurfaceFunctions(3), createDepth, kGLES3Device),
        MOVRA_SEAM_SETTER_FIELD("SetGLESSurfaceDeviceFunctions(3)", SurfaceFunctions(3), destroy, kGLES3Device),
        MOVRA_SEAM_SETTER_FIELD("SetGLESSurfaceDeviceFunctions(3)", SurfaceFunctions(3), setBackBuffer, kGLES3Device),
        MOVRA_SEAM_SETTER_FIELD("SetGLESSurfaceDeviceFunctions(3)", SurfaceFunctions(3), setRenderTargets, kGLES3Device),
        PlayerSeam{"SetKeyHandler(SDLEventPump)", "Runtime/Input/InputModule.cpp: InstallInputModule",
                   [] { return SDLEventPump::GetKeyHandler() != nullptr; }},
        PlayerSeam{"SetKitAllocator(physicskit)", "Runtime/Physics/PhysicsManager.cpp: PhysicsManager::InitializeClass (PhysicsKitSDK::Create)",
                   [] { return physicskit::GetKitAllocator() != nullptr; }},
        PlayerSeam{"SetKitOutputStream(physicskit)", "Runtime/Physics/PhysicsManager.cpp: PhysicsManager::InitializeClass (PhysicsKitSDK::Create)",
                   [] { return physicskit::GetKitOutputStream() != nullptr; }},
        PlayerSeam{"SetLayoutRebuildRequest", "scripting-api/UI/Layout/LayoutRebuilder.cpp: LayoutRebuilder::Install (at load)",
                   [] { return MovraEngine::UI::GetLayoutRebuildRequest() != nullptr; }},
        PlayerSeam{"SetLogPreprocessHook", "Runtime/Scripting/ScriptingManager.cpp: MovraManager::OnAfterLoad",
                   [] { return GetLogPreprocessHook() != nullptr; }},
        PlayerSeam{"SetMainViewFactory", "Classes/MovraAppController.cpp: MovraAppController::didFinishLaunchingWithOptions",
                   [] { return GetMainViewFactory() != nullptr; }},
        PlayerSeam{"SetMetalTargetBlitFunction", "Classes/main.cpp: main (BlitMetalTargetWithEngine)",
                   [] { return GetMetalTargetBlitFunction() != nullptr; }},
        PlayerSeam{"SetQuickActionHandler(MovraAppController)", "Classes/main.cpp: main (TKUtil_HandleQuickAction)",
                   [] { return MovraAppController::HasQuickActionHandler(); }},
        PlayerSeam{"SetRenderDelegate", "Classes/main.cpp: main (the game's render plug-ins)",
                   [] { return GetRenderDelegate() != nullptr; }},
        PlayerSeam{"SetScreenDPIQuery(KeyboardDelegate)", "Classes/main.cpp: main (MovraScreenDPI)",
                   [] { return KeyboardDelegate::HasScreenDPIQuery(); }},
        PlayerSeam{"SetScreenshotCaptureHooks.capture", "Classes/Movra/DisplayManager.cpp: InstallDisplayScreenshotServices",
                   [] { return GetScreenshotCapture() != nullptr; }},
        PlayerSeam{"SetScreenshotCaptureHooks.pending", "Classes/Movra/DisplayManager.cpp: InstallDisplayScreenshotServices",
                   [] { return GetScreenshotPendingQuery() != nullptr; }},
        PlayerSeam{"SetScriptLogHandler", "game/app/SceneUtil.cpp: ApplyLogHandler (the game's log forwarders)",
                   [] { return GetScriptLogHandler() != nullptr; }},
        PlayerSeam{"SetTargetBlitFunction", "Classes/main.cpp: main (BlitTargetWithEngine)",
                   [] { return GetTargetBlitFunction() != nullptr; }},
        PlayerSeam{"SetNativeViewTrace", "Classes/main.cpp: main (CurrentShellFrame)",
                   [] { return HasNativeViewTraceFrameSource(); }},
        PlayerSeam{"SetTouchHandler(MovraView)", "Runtime/Input/TouchInput.cpp: InitializeTouchInput",
                   [] { return MovraView::GetTouchHandler() != nullptr; }},
        // Unset, the views' clock is the main run loop's.
        PlayerSeam{"SetViewClock", "default: the main run loop's monotonic clock; --capture-framerate: Classes/main.cpp: main",
                   [] { return true; }},
        PlayerSeam{"SetViewTouchModeRegistrar(KeyboardDelegate)", "Runtime/Input/InputModule.cpp: InstallInputModule",
                   [] { return KeyboardDelegate::HasViewTouchModeRegistrar(); }},
        MOVRA_SEAM_SETTER_FIELD("SetHost(RPScreenRecorder)", RPScreenRecorder::GetHost(), soundFormat, kRecorder),
        MOVRA_SEAM_SETTER_FIELD("SetHost(RPScreenRecorder)", RPScreenRecorder::GetHost(), tapsChanged, kRecorder),
    });
}
