// Internal calls of Application and the Debug members the behaviour group leaves:
// levels, folders, platform answers, the log callback, user authorisation, OpenURL.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "base/Logging.h"
#include "base/PathUtilities.h"
#include "base/SystemFolders.h"
#include "Runtime/Objects/BuildSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Platform/PlatformUtilities.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/Input/CaptureAuthorization.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Scene/UserAuthorization.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "platform/media/CaptureConsent.h"

// POSIX leaves this declaration to the program. It must stay at global scope: inside the namespace
// it would name a different variable and fail to link.
extern char** environ;

namespace EngineBindings
{
namespace
{
const char* const kEngineVersion = "2.6.3r1";

// Off until SetOpenURLLaunchesBrowser turns it on; while off, OpenURL only logs the address and
// starts no process.
bool g_OpenURLLaunchesBrowser = false;

// The player's platform code: 8, the phone player; 3 and 5 are the web players.
constexpr int kRuntimePlatform = 8;

// StringFieldToUtf8 takes the address of a string reference, so the by-value parameter serves as
// the slot it reads.
std::string Utf8(ScriptingStringPtr text) { return ScriptApi::StringFieldToUtf8(&text); }

// The length is passed explicitly, so a zero byte inside the text does not cut the managed string
// short.
ScriptingStringPtr NewString(const std::string& text) { return ScriptApi::NewStringWithLength(text.data(), text.size()); }

} // namespace

// Takes over the caller's reference to the operation. On success the managed object holds the
// pointer and the operation is listed; if no managed class is available the reference is released
// here, so the caller must not use or release the operation in either case. A null operation gives
// script a null result.
ScriptingObjectPtr WrapAsyncOperation(AsyncOperation* operation)
{
    if (operation == nullptr)
        return nullptr;
    ScriptingManager* manager = GetScriptingManager();
    ScriptingClassPtr klass = manager ? manager->GetCommonClasses().asyncOperation : nullptr;
    if (klass == nullptr)
    {
        // Nothing managed will own the operation on this path, so the reference has to be dropped
        // before returning.
        operation->Release();
        return nullptr;
    }
    ScriptingObjectPtr managed = ScriptApi::NewObject(klass);
    // The pointer is stored before the operation is listed, so whatever walks the list finds the
    // managed object already complete.
    static_cast<ManagedNativePointerHolder*>(managed)->m_Ptr = operation;
    ListWrappedOperation(operation);
    return managed;
}

namespace
{
// The input manager's quit flag: the shell shuts the player down after the frame.
void SetQuitFlag(bool quit)
{
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    // The hook is optional: with no input module installed, both Quit and CancelQuit do nothing.
    if (hooks.inputSetQuitFlag != nullptr)
        hooks.inputSetQuitFlag(quit);
}
// Only raises a flag and returns, so the calling script runs on, and CancelQuit can still lower
// the flag again.
void Quit() { SetQuitFlag(true); }
void CancelQuit() { SetQuitFlag(false); }

int32_t get_loadedLevel() { return ApplicationImpl::get_loadedLevel(); }
ScriptingStringPtr get_loadedLevelName() { return NewString(ApplicationImpl::get_loadedLevelName()); }

// Name and index are both handed on unchecked; choosing between them is left to ApplicationImpl.
// Script gets null when no operation is started.
ScriptingObjectPtr LoadLevelAsync(ScriptingStringPtr name, int32_t index, bool additive, bool mustCompleteNextFrame)
{
    const std::string text = Utf8(name);
    return WrapAsyncOperation(ApplicationImpl::LoadLevelAsyncByName(text, index, additive, mustCompleteNextFrame));
}

bool get_isLoadingLevel() { return ApplicationImpl::get_isLoadingLevel(); }
int32_t get_levelCount() { return ApplicationImpl::get_levelCount(); }
// The name is ignored, so even an unknown level reports full progress.
// CanStreamedLevelBeLoadedByName is the call that tells whether a level exists.
float GetStreamProgressForLevelByName(ScriptingStringPtr) { return 1.0f; }
int32_t get_streamedBytes() { return 0; }

// Asks the build's own level list first and falls back to ApplicationImpl when the name is not
// there or no build settings are loaded.
bool CanStreamedLevelBeLoadedByName(ScriptingStringPtr name)
{
    const std::string text = Utf8(name);
    BuildSettings* build = GetBuildSettings();
    // The test is against -1, not zero, because index 0 is a valid level: a name found at 0
    // returns true here.
    if (build != nullptr && build->FindLevelIndexByName(text) != -1)
        return true;
    return ApplicationImpl::CanStreamedLevelBeLoadedByName(text);
}

bool get_isPlaying() { return IsWorldPlaying(); }
bool get_isEditor() { return false; }
// Follows from the platform constant: 8 is neither 3 nor 5, so this answers false. Changing the
// constant changes this answer and get_platform together.
bool get_isWebPlayer() { return kRuntimePlatform == 3 || kRuntimePlatform == 5; }
int32_t get_platform() { return kRuntimePlatform; }
bool get_runInBackground() { return ApplicationImpl::get_runInBackground(); }
void set_runInBackground(bool value) { ApplicationImpl::set_runInBackground(value); }
ScriptingStringPtr get_dataPath() { return NewString(GetDataFolder()); }
ScriptingStringPtr get_streamingAssetsPath() { return NewString(GetRawDataFolder()); }
ScriptingStringPtr get_persistentDataPath() { return NewString(GetDocumentsFolderPath()); }
ScriptingStringPtr get_temporaryCachePath() { return NewString(GetCacheFolderPath()); }

// Script receives an empty string, never null, when the player settings are not loaded yet;
// get_absoluteURL keeps the same rule.
ScriptingStringPtr get_srcValue()
{
    PlayerSettings* settings = GetPlayerSettingsIfLoaded();
    return NewString(settings ? settings->GetSrcValue() : std::string());
}

ScriptingStringPtr get_absoluteURL()
{
    PlayerSettings* settings = GetPlayerSettingsIfLoaded();
    return NewString(settings ? settings->GetAbsoluteURL() : std::string());
}

ScriptingStringPtr get_movraVersion() { return ScriptApi::NewString(kEngineVersion); }
bool get_webSecurityEnabled() { return false; }

// Starts the desktop's opener as a child process and does not wait for it. A launch failure is
// logged and not raised, so script cannot tell from the call whether a browser opened.
void OpenURL(ScriptingStringPtr url)
{
    const std::string text = Utf8(url);
    if (!g_OpenURLLaunchesBrowser)
    {
        LogStringMsg("OpenURL: %s", text.c_str());
        return;
    }
    // Never through a shell: the URL is one argument of xdg-open.
    char program[] = "xdg-open";
    // argv needs writable char pointers, hence the local copies. They must stay alive until
    // posix_spawnp returns.
    std::string argument = text;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t pid = 0;
    // Searches PATH for the program and passes on the player's environment, which the opener needs
    // to find the desktop session. A null file-action and attribute pointer selects the defaults.
    const int result = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (result != 0)
    {
        // posix_spawnp returns the error number itself, so the text is made from result and not
        // from errno.
        ErrorStringMsg("OpenURL could not start xdg-open: %s", std::strerror(result));
        return;
    }
    // Reaped off the main thread so that the browser's launcher leaves no zombie.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

int32_t get_targetFrameRate() { return ApplicationImpl::get_targetFrameRate(); }
void set_targetFrameRate(int32_t rate) { ApplicationImpl::set_targetFrameRate(rate); }
int32_t get_systemLanguage() { return ApplicationImpl::get_systemLanguage(); }
int32_t get_backgroundLoadingPriority() { return ApplicationImpl::get_backgroundLoadingPriority(); }
void set_backgroundLoadingPriority(int32_t priority) { ApplicationImpl::set_backgroundLoadingPriority(priority); }
int32_t get_internetReachability() { return ApplicationImpl::get_internetReachability(); }

// Undefining the callback installs a null handler, which stops messages from going to
// ForwardLogToScripts.
void SetLogCallbackDefined(bool defined, bool threaded)
{
    SetScriptLogHandler(defined ? &ForwardLogToScripts : nullptr, threaded);
}

// The leading :: is essential. Without it the name would resolve to this function, which would
// call itself without end.
bool HasUserAuthorization(int32_t mode) { return ::HasUserAuthorization(static_cast<uint32_t>(mode)); }
void ReplyToUserAuthorizationRequest(bool granted, bool remember)
{
    UserAuthorizationDialog::Reply(granted, remember);
}
void CaptureScreenshot(ScriptingStringPtr fileName, int32_t superSize)
{
    ApplicationImpl::CaptureScreenshot(ScriptApi::StringFieldToUtf8(&fileName), superSize);
}

// The buffer is freed once: the managed object's pointer is cleared with it.
void ComputeBuffer_DestroyBuffer(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    // The pointer is cleared before the buffer is destroyed, so the managed object never refers to
    // freed memory. A second call finds null in the holder and passes that on.
    auto* holder = static_cast<ManagedNativePointerHolder*>(self);
    ComputeBuffer* buffer = static_cast<ComputeBuffer*>(holder->m_Ptr);
    holder->m_Ptr = nullptr;
    DestroyComputeBuffer(buffer);
}

ScriptingObjectPtr RequestUserAuthorization(int32_t mode)
{
    return WrapAsyncOperation(ApplicationImpl::RequestUserAuthorization(static_cast<uint32_t>(mode)));
}
int32_t GetUserAuthorizationRequestMode_Internal() { return static_cast<int32_t>(GetUserAuthorizationRequestMode()); }

// Draws nothing. The body is still registered so that the managed call resolves.
void Debug_DrawLine(const void*, const void*, const void*, float, bool) {}
// Answers false while no build settings are loaded.
bool Debug_get_isDebugBuild()
{
    BuildSettings* build = GetBuildSettings();
    return build != nullptr && build->isDebugBuild;
}

// Joins the literals, so "Application::Quit" registers as "MovraEngine.Application::Quit". The
// function's address is a template argument, so an overloaded name cannot be used here.
#define BODY(name, function) AddBody("MovraEngine." name, tressel::InternalCallOf<&function>())
// The lambda runs during static initialisation, when the order between units is not fixed, so it
// may only register addresses and must not touch managers or settings. The bool exists just to
// give the lambda something to initialise. A new internal call needs a line here as well as its
// function.
const bool s_Registered = [] {
    BODY("Application::Quit", Quit);
    BODY("Application::CancelQuit", CancelQuit);
    BODY("Application::get_loadedLevel", get_loadedLevel);
    BODY("Application::get_loadedLevelName", get_loadedLevelName);
    BODY("Application::LoadLevelAsync", LoadLevelAsync);
    BODY("Application::get_isLoadingLevel", get_isLoadingLevel);
    BODY("Application::get_levelCount", get_levelCount);
    BODY("Application::GetStreamProgressForLevelByName", GetStreamProgressForLevelByName);
    BODY("Application::get_streamedBytes", get_streamedBytes);
    BODY("Application::CanStreamedLevelBeLoadedByName", CanStreamedLevelBeLoadedByName);
    BODY("Application::get_isPlaying", get_isPlaying);
    BODY("Application::get_isEditor", get_isEditor);
    BODY("Application::get_isWebPlayer", get_isWebPlayer);
    BODY("Application::get_platform", get_platform);
    BODY("Application::get_runInBackground", get_runInBackground);
    BODY("Application::set_runInBackground", set_runInBackground);
    BODY("Application::get_dataPath", get_dataPath);
    BODY("Application::get_streamingAssetsPath", get_streamingAssetsPath);
    BODY("Application::get_persistentDataPath", get_persistentDataPath);
    BODY("Application::get_temporaryCachePath", get_temporaryCachePath);
    BODY("Application::get_srcValue", get_srcValue);
    BODY("Application::get_absoluteURL", get_absoluteURL);
    BODY("Application::get_movraVersion", get_movraVersion);
    BODY("Application::get_webSecurityEnabled", get_webSecurityEnabled);
    BODY("Application::OpenURL", OpenURL);
    BODY("Application::get_targetFrameRate", get_targetFrameRate);
    BODY("Application::set_targetFrameRate", set_targetFrameRate);
    BODY("Application::get_systemLanguage", get_systemLanguage);
    BODY("Application::SetLogCallbackDefined", SetLogCallbackDefined);
    BODY("Application::get_backgroundLoadingPriority", get_backgroundLoadingPriority);
    BODY("Application::set_backgroundLoadingPriority", set_backgroundLoadingPriority);
    BODY("Application::get_internetReachability", get_internetReachability);
    BODY("Application::HasUserAuthorization", HasUserAuthorization);
    BODY("Application::RequestUserAuthorization", RequestUserAuthorization);
    BODY("Application::ReplyToUserAuthorizationRequest", ReplyToUserAuthorizationRequest);
    BODY("Application::GetUserAuthorizationRequestMode_Internal", GetUserAuthorizationRequestMode_Internal);
    BODY("Debug::INTERNAL_CALL_DrawLine", Debug_DrawLine);
    BODY("Debug::get_isDebugBuild", Debug_get_isDebugBuild);
    BODY("ComputeBuffer::DestroyBuffer", ComputeBuffer_DestroyBuffer);
    BODY("Application::CaptureScreenshot", CaptureScreenshot);
    return true;
}();
#undef BODY
} // namespace

// The log handler that SetLogCallbackDefined installs. Messages are dropped while the scripting
// manager or the managed callback method is absent, as can happen with early log output.
void ForwardLogToScripts(const char* message, const char* stackTrace, int logType)
{
    ScriptingManager* manager = GetScriptingManager();
    if (manager == nullptr || manager->GetCommonClasses().callLogCallback.method == nullptr)
        return;
    ScriptingInvocation invocation(manager->GetCommonClasses().callLogCallback);
    // Arguments are added in the order message, stack trace, type, which has to match the managed
    // method's parameters. Null text becomes an empty string.
    invocation.AddObject(ScriptApi::NewString(message ? message : ""));
    invocation.AddObject(ScriptApi::NewString(stackTrace ? stackTrace : ""));
    invocation.AddInt(logType);
    ScriptingExceptionPtr exception = nullptr;
    // An exception from the script's callback is caught in the local and dropped; logging it here
    // could lead straight back into this handler.
    invocation.Invoke(&exception);
}

void SetOpenURLLaunchesBrowser(bool launches) { g_OpenURLLaunchesBrowser = launches; }

// The dialog's reply decides the stand-in's kinds, which completes the request's operation.
// "Always allow" is kept in the user's data for later runs; "Allow" holds for this run only.
void AnswerCaptureConsent(uint32_t kinds, bool granted)
{
    // The callback carries only the kinds and the yes or no, so whether to remember the answer is
    // read from the dialog at the moment of the reply.
    CaptureConsent::Answer(kinds, granted, GetUserAuthorizationDialog().remembered);
}
// Has the shape CaptureConsent expects of an asker; the reply returns later through
// AnswerCaptureConsent.
void AskCaptureConsentThroughDialog(uint32_t kind) { UserAuthorizationDialog::Ask(kind, &AnswerCaptureConsent); }

// Chooses how camera and microphone requests are decided. Both modes install the same two hooks;
// they differ in the flag given to Reset and in whether a file, an asker and the dialog are
// involved.
void InstallCaptureConsent(bool ask)
{
    if (!ask)
    {
        // Without asking, neither the remembered file nor the asker is set on this path.
        CaptureConsent::Reset(false);
        SetCaptureAuthorizationHooks({&CaptureConsent::GetStatus, &CaptureConsent::RequestAccess});
        return;
    }
    // The kinds the user always allows, in the user's data folder (beside the preferences).
    const std::string home = GetUserHomeFolder();
    // Only an absolute XDG_DATA_HOME counts, as the XDG rules demand. With "/data" the file is
    // /data/movra/capture-always-allowed; when the variable is unset, empty or relative and the
    // home is /home/u, it is /home/u/.local/share/movra/capture-always-allowed.
    const char* data = std::getenv("XDG_DATA_HOME");
    CaptureConsent::SetRememberedFile((data != nullptr && data[0] == '/' ? std::string(data)
                                                                          : home + "/.local/share") +
                                      "/movra/capture-always-allowed");
    CaptureConsent::Reset(true);
    CaptureConsent::SetAsker(&AskCaptureConsentThroughDialog);
    // Clears just the two capture bits, so an earlier grant of them in the dialog does not stand
    // in for an answer; other bits keep their value.
    GetUserAuthorizationDialog().granted &= ~static_cast<uint32_t>(kCaptureCamera | kCaptureMicrophone);
    // Installed last, so a request coming through the hooks finds the file and the asker already
    // in place.
    SetCaptureAuthorizationHooks({&CaptureConsent::GetStatus, &CaptureConsent::RequestAccess});
}

// Empty on purpose: a call to it makes the linker keep this unit when it sits in a static library,
// and with it the registration above.
void LinkApplicationBindings() {}
} // namespace EngineBindings
