/*
 * Turns script calls into requests on the one shared screen recorder, and the recorder's answers
 * into Lua callbacks. A recording goes from start to stop to preview, and the preview controller
 * is kept so that it can be shown again. A broadcast goes from beginBroadcast through the picker
 * and the controller's start to Started, with isSetupping set on the way so that a second request
 * is dropped. Stopping, by the script or by the controller, ends in clearStatus, which resets the
 * flags and queues onStop. Scripts call initBroadcast first, since an event raised with no
 * delegate set is dropped.
 */
#include "QuarnEngine/SDK/ReplayKit/ReplayKitLua.h"

#include <cstdlib>
#include <sstream>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "base/Logging.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"

namespace
{
bool IsPad() { return UIDevice::currentDevice().userInterfaceIdiom() == 1; }
std::string SystemVersion() { return UIDevice::currentDevice().systemVersion(); }

// States of one Lua universe (a main state and its coroutines) share one registry.
const void* RegistryOf(lua_State* L)
{
    // The registry table's address serves as the identity of a universe. A null state gives null,
    // which HostState and OrphanIfIn never take for a match.
    return L != nullptr ? lua_topointer(L, LUA_REGISTRYINDEX) : nullptr;
}

const char kStateGuardKey[] = "ReplayKit.stateGuard";

// Passed to LuaGuardState by initBroadcast. The delegate hangs on a singleton and can outlast the
// Lua state, so it has to forget its reference here. OrphanIfIn ignores the call when the delegate
// belongs to another universe.
int OnStateClosed(lua_State* L)
{
    if (ReplaykitLiveCub::instance().delegate)
        ReplaykitLiveCub::instance().delegate->OrphanIfIn(L);
    return 0;
}
} // namespace

// Walks both texts field by field, and the first differing field decides: for "10.0" and "9.3" it
// is 10 against 9, so the answer is true at once. An empty version reads as 0 and fails any
// minimum above that.
bool SystemVersionNotBelow(const std::string& version, const std::string& minimum)
{
    std::istringstream a(version), b(minimum);
    for (;;)
    {
        std::string x, y;
        const bool hasX = static_cast<bool>(std::getline(a, x, '.'));
        const bool hasY = static_cast<bool>(std::getline(b, y, '.'));
        if (!hasX && !hasY)
            return true;
        // A field that one side lacks counts as 0, so "10" reaches "10.0". Text without leading
        // digits also reads as 0.
        const long nx = hasX ? std::strtol(x.c_str(), nullptr, 10) : 0;
        const long ny = hasY ? std::strtol(y.c_str(), nullptr, 10) : 0;
        if (nx != ny)
            return nx > ny;
    }
}

// ---- recording ----

ReplayKitProxy& ReplayKitProxy::sharedInstance()
{
    // Allocated once and never deleted: the recorder's handlers and its delegate pointer hold a
    // raw this, which therefore stays valid until the process ends.
    static ReplayKitProxy* s_proxy = new ReplayKitProxy();
    return *s_proxy;
}

bool ReplayKitProxy::isSupportReplay() { return SystemVersionNotBelow(SystemVersion(), "9.0"); }

void ReplayKitProxy::startRecording()
{
    RPScreenRecorder& recorder = RPScreenRecorder::sharedRecorder();
    if (!recorder.isAvailable())
    {
        LogString("Replaykit is not available");
        return;
    }
    if (recorder.isRecording())
    {
        LogString("Replaykit is recording");
        return;
    }
    // Set before the start, so that a stop reported by the recorder itself finds
    // screenRecorderDidStopRecording.
    recorder.setDelegate(this);
    recorder.startRecordingWithMicrophoneEnabled(true, [](const std::string& error) {
        if (!error.empty())
            LogString("replay: recording did not start: " + error);
        else
            LogString("replay: recording");
    });
}

// Returns before the movie is ready; the preview arrives in the handler. It is stored in
// previewViewController first, because displayRecordingContent reads it from there.
void ReplayKitProxy::stopRecording()
{
    RPScreenRecorder& recorder = RPScreenRecorder::sharedRecorder();
    if (!recorder.isRecording())
        return;
    recorder.stopRecordingWithHandler([this](std::shared_ptr<RPPreviewViewController> preview, const std::string& error) {
        if (!error.empty())
        {
            LogString("replay: recording failed: " + error);
            return;
        }
        // No error and no preview leaves the previously kept preview in place.
        if (!preview)
            return;
        const RPScreenRecorder& recorder = RPScreenRecorder::sharedRecorder();
        LogString(FormatString("replay: recorded %s (%.1f s)", preview->moviePath().c_str(), recorder.LastMovieSeconds()));
        preview->previewControllerDelegate = this;
        previewViewController = preview;
        displayRecordingContent();
    });
}

// Ignored while a recording runs. The kept preview is dropped in the completion handler, so until
// then displayRecordingContent can still show it.
void ReplayKitProxy::discardRecording()
{
    RPScreenRecorder& recorder = RPScreenRecorder::sharedRecorder();
    if (recorder.isRecording())
        return;
    recorder.discardRecordingWithHandler([this] {
        LogString("discardRecording complete");
        previewViewController.reset();
    });
}

void ReplayKitProxy::displayRecordingContent()
{
    if (!previewViewController)
        return;
    // presentStyle starts at -100, and a value below -99 means that no style was chosen, which
    // gives 6 here. A script's 2, for example, passes through unchanged. Off the pad, the
    // controller keeps its own style.
    if (IsPad())
        previewViewController->modalPresentationStyle = presentStyle < -99 ? 6 : presentStyle;
    UIWindow* window = UIWindow::keyWindow();
    UIViewController* root = window != nullptr ? window->rootViewController() : nullptr;
    // A failed presentation is only logged. The preview stays stored, so a script can call
    // displayRecordingContent again later.
    if (root == nullptr || !root->presentViewController(previewViewController, true))
        LogString("replay: nothing can show the preview of " + previewViewController->moviePath());
}

// Closes the preview without releasing it; discardRecording or the next recording replaces or
// drops it.
void ReplayKitProxy::previewControllerDidFinish(RPPreviewViewController& controller) { controller.dismiss(); }

// Keeps the preview but does not show it, unlike the handler in stopRecording; a script shows it
// with displayRecordingContent.
void ReplayKitProxy::screenRecorderDidStopRecording(const std::string&, std::shared_ptr<RPPreviewViewController> preview)
{
    if (!preview)
        return;
    preview->previewControllerDelegate = this;
    previewViewController = std::move(preview);
}

// ---- the broadcast's delegate ----

TKRPLiveDelegate::TKRPLiveDelegate(lua_State* L, int ref) : m_Registry(RegistryOf(L)), m_luafuncs(ref) {}

// Frees the table's reference while its own universe is still the host's. Otherwise HostState
// gives null and nothing is touched, because the same number in another registry could belong to
// an unrelated value.
TKRPLiveDelegate::~TKRPLiveDelegate()
{
    lua_State* L = HostState();
    if (L != nullptr && m_luafuncs != LUA_NOREF && m_luafuncs != LUA_REFNIL)
        luaL_unref(L, LUA_REGISTRYINDEX, m_luafuncs);
}

lua_State* TKRPLiveDelegate::HostState() const
{
    lua_State* L = luahost_GetMainState();
    // The host state is asked for on each use and compared by registry. With no host state
    // RegistryOf gives null, which differs from the non-null m_Registry, so the result is null.
    return m_Registry != nullptr && RegistryOf(L) == m_Registry ? L : nullptr;
}

// Afterwards HostState returns null, so events still queued for this delegate do nothing and the
// destructor releases nothing.
void TKRPLiveDelegate::OrphanIfIn(lua_State* L)
{
    if (m_Registry != nullptr && RegistryOf(L) == m_Registry)
    {
        m_Registry = nullptr;
        m_luafuncs = LUA_NOREF;
    }
}

// Looks the handler up by name in the script's table and calls it with one boolean or no argument.
// The table itself is not passed, so handlers are plain functions such as onStart(ok). Each path
// that pushes something sets the stack back to its earlier top.
void TKRPLiveDelegate::Call(const char* name, int arguments, bool ok, bool optional)
{
    lua_State* L = HostState();
    // The call needs at most three slots: the table, the function and the boolean.
    if (L == nullptr || m_luafuncs == LUA_NOREF || !lua_checkstack(L, 4))
        return;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_luafuncs);
    // initBroadcast takes a value of any type, so the check for a table happens here, and
    // something else ends the event quietly.
    if (!lua_istable(L, -1))
    {
        lua_settop(L, top);
        return;
    }
    lua_getfield(L, -1, name);
    // A missing optional handler is skipped silently. A missing required one goes on to lua_pcall,
    // where calling nil fails and is logged.
    if (optional && lua_isnil(L, -1))
    {
        lua_settop(L, top);
        return;
    }
    if (arguments > 0)
        lua_pushboolean(L, ok);
    // An error in the script stays inside the protected call. The message must be read before the
    // stack is reset; an error value that is neither string nor number has no text and prints as
    // "?".
    if (lua_pcall(L, arguments, 0, 0) != 0)
        LogString(std::string("ReplayKit: ") + name + " failed: " + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?"));
    lua_settop(L, top);
}

void TKRPLiveDelegate::onStart(bool ok) { Call("onStart", 1, ok, false); }
void TKRPLiveDelegate::onStop() { Call("onStop", 0, false, false); }
void TKRPLiveDelegate::onAwake() { Call("onAwake", 0, false, true); }

// ---- broadcast ----

ReplaykitLiveCub& ReplaykitLiveCub::instance()
{
    static ReplaykitLiveCub* s_cub = new ReplaykitLiveCub();
    return *s_cub;
}

bool ReplaykitLiveCub::isSupportReplayLive() { return SystemVersionNotBelow(SystemVersion(), "10.0"); }
// The controller is stored in Started and dropped in clearStatus, so this is false throughout the
// setup.
bool ReplaykitLiveCub::isBroadcasting() const { return brcontroller && brcontroller->isBroadcasting(); }
bool ReplaykitLiveCub::isPaused() const { return brcontroller && brcontroller->isPaused(); }

// Runs in three asynchronous steps: load the picker, present it, start the controller it returns.
// Each way out has to clear isSetupping, or later calls would return at the first check.
void ReplaykitLiveCub::beginBroadcast(bool mic, bool camera)
{
    if (isBroadcasting() || isSetupping)
        return;
    isSetupping = true;
    // These hold the script's wishes until Started applies them. isMicOpen and isCameraOpen still
    // report false meanwhile, since they also ask isBroadcasting.
    openMic = mic;
    openCamera = camera;
    RPBroadcastActivityViewController::loadBroadcastActivityViewControllerWithHandler(
        [this](std::shared_ptr<RPBroadcastActivityViewController> picker, const std::string& error) {
            if (!picker || !error.empty())
            {
                isSetupping = false;
                if (!error.empty())
                    LogString("broadcast loadActivity error:" + error);
                return;
            }
            if (IsPad())
                picker->modalPresentationStyle = presentStyle < -99 ? 2 : presentStyle;
            picker->present([this](std::shared_ptr<RPBroadcastController> controller, const std::string& error) {
                if (!error.empty())
                    LogString("broadcast to display error:" + error);
                // The controller decides, not the error text: without one the attempt ends and the
                // script gets onStart(false).
                if (!controller)
                {
                    isSetupping = false;
                    LogString("broadcast setup failed");
                    onStartDelegate(false);
                    return;
                }
                RPScreenRecorder& recorder = RPScreenRecorder::sharedRecorder();
                // Both are enabled before the start whatever the script asked for; Started then
                // sets the microphone to openMic.
                recorder.setMicrophoneEnabled(true);
                recorder.setCameraEnabled(true);
                LogString("call startBroadcast,please wait a monment");
                // Queued before the start is requested, so the script sees onAwake ahead of the
                // onStart that Started queues.
                onAwakeDelegate();
                // The handler holds its own share of the controller, because brcontroller is not
                // set until Started runs.
                controller->startBroadcastWithHandler(
                    [this, controller](const std::string& error) { Started(controller, error); });
            });
        });
}

void ReplaykitLiveCub::Started(const std::shared_ptr<RPBroadcastController>& controller, const std::string& error)
{
    isSetupping = false;
    RPScreenRecorder& recorder = RPScreenRecorder::sharedRecorder();
    if (!error.empty())
    {
        recorder.setMicrophoneEnabled(false);
        recorder.setCameraEnabled(false);
        LogString("broadcast start error:" + error);
        onStartDelegate(false);
        return;
    }
    // Must be stored before the camera is set up: setupCamear refuses to switch on unless
    // isBroadcasting finds a running controller.
    brcontroller = controller;
    // The handler holds the controller that holds the handler. This cycle keeps the controller
    // alive until clearStatus empties didFinish.
    brcontroller->didFinish = [this, controller](const std::string& error) {
        broadcastControllerDidFinish(*controller, error);
    };
    recorder.setMicrophoneEnabled(openMic);
    if (openCamera)
    {
        // setupCamear returns early when the requested state equals openCamera. Without this
        // reset, a wish for the camera would look already fulfilled and no preview would be
        // fetched.
        openCamera = false;
        setupCamear(true);
    }
    LogString("broadcast live successfully");
    onStartDelegate(true);
}

void ReplaykitLiveCub::stopBroadcast()
{
    if (!isBroadcasting())
    {
        LogString("broadcast have stopped");
        // The script gets its onStop even when nothing was running, because clearStatus queues it.
        clearStatus();
        return;
    }
    brcontroller->finishBroadcastWithHandler([this](const std::string& error) {
        if (!error.empty())
            LogString("broadcast error onstop:" + error);
        clearStatus();
        LogString("broadcast live stopped");
    });
}

void ReplaykitLiveCub::resumeBroadcast()
{
    if (isBroadcasting())
        brcontroller->resumeBroadcast();
}

void ReplaykitLiveCub::pauseBroadcast()
{
    if (isBroadcasting())
        brcontroller->pauseBroadcast();
}

void ReplaykitLiveCub::setupCamear(bool on)
{
    // Off is accepted without a broadcast, since clearStatus calls this after dropping the
    // controller.
    if ((on && !isBroadcasting()) || on == openCamera)
        return;
    openCamera = on;
    cameraPreview = nullptr;
    if (!on)
        return;
    RPScreenRecorder& recorder = RPScreenRecorder::sharedRecorder();
    recorder.setCameraEnabled(true);
    cameraPreview = recorder.cameraPreviewView();
    // This platform's recorder has no camera preview.
    if (cameraPreview == nullptr)
        openCamera = false;
}

// Switching on needs a running broadcast, switching off does not. The recorder is touched only
// when the state changes.
void ReplaykitLiveCub::setupMicrophone(bool on)
{
    if (on && !isBroadcasting())
        return;
    if (on != openMic)
    {
        openMic = on;
        RPScreenRecorder::sharedRecorder().setMicrophoneEnabled(on);
    }
}

void ReplaykitLiveCub::clearStatus()
{
    // Emptied before the controller is released, because the handler's own share would otherwise
    // keep it alive.
    if (brcontroller)
        brcontroller->didFinish = nullptr;
    brcontroller.reset();
    RPScreenRecorder& recorder = RPScreenRecorder::sharedRecorder();
    // The recorder is switched off directly: setupMicrophone does nothing when openMic is already
    // false, although beginBroadcast may have enabled the microphone for the start.
    recorder.setMicrophoneEnabled(false);
    recorder.setCameraEnabled(false);
    setupCamear(false);
    setupMicrophone(false);
    isSetupping = false;
    onStopDelegate();
}

// Reached through didFinish. The script gets the same onStop as after stopBroadcast; the error
// goes to the log alone.
void ReplaykitLiveCub::broadcastControllerDidFinish(RPBroadcastController& controller, const std::string& error)
{
    if (!error.empty())
        LogString("broadcast finished due to: error:" + error);
    controller.didFinish = nullptr;
    clearStatus();
    LogString("broadcast is stopped by some reason");
}

// Every event reaches the scripts on the main queue, from the delegate of that moment.
void ReplaykitLiveCub::onStartDelegate(bool ok)
{
    // The queued block owns a share of the delegate. If setDelegate replaces it before the block
    // runs, the old table still gets this event, and its reference is freed after that.
    if (std::shared_ptr<TKRPLiveDelegate> d = delegate)
        DispatchMainAsync([d, ok] { d->onStart(ok); });
}

void ReplaykitLiveCub::onStopDelegate()
{
    if (std::shared_ptr<TKRPLiveDelegate> d = delegate)
        DispatchMainAsync([d] { d->onStop(); });
}

void ReplaykitLiveCub::onAwakeDelegate()
{
    if (std::shared_ptr<TKRPLiveDelegate> d = delegate)
        DispatchMainAsync([d] { d->onAwake(); });
}

// ---- the Lua module ----

namespace
{
int Lua_isSupportReplay(lua_State* L)
{
    lua_pushboolean(L, ReplayKitProxy::isSupportReplay());
    return 1;
}
int Lua_isSupportReplayLive(lua_State* L)
{
    lua_pushboolean(L, ReplaykitLiveCub::isSupportReplayLive());
    return 1;
}
int Lua_startRecording(lua_State*)
{
    ReplayKitProxy::sharedInstance().startRecording();
    return 0;
}
int Lua_stopRecording(lua_State*)
{
    ReplayKitProxy::sharedInstance().stopRecording();
    return 0;
}
int Lua_discardRecording(lua_State*)
{
    ReplayKitProxy::sharedInstance().discardRecording();
    return 0;
}
int Lua_displayRecordingContent(lua_State*)
{
    ReplayKitProxy::sharedInstance().displayRecordingContent();
    return 0;
}
int Lua_initBroadcast(lua_State* L)
{
    LuaGuardState(L, kStateGuardKey, &OnStateClosed);
    // luaL_ref pops the value it stores, so it is given a copy of the argument.
    lua_pushvalue(L, 1);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    ReplaykitLiveCub::instance().setDelegate(std::make_shared<TKRPLiveDelegate>(L, ref));
    return 0;
}
int Lua_beginBroadcast(lua_State* L)
{
    // Absent arguments count as false. Lua treats only nil and false as false, so passing 0 asks
    // for the microphone.
    ReplaykitLiveCub::instance().beginBroadcast(lua_toboolean(L, 1) != 0, lua_toboolean(L, 2) != 0);
    return 0;
}
int Lua_stopBroadcast(lua_State*)
{
    ReplaykitLiveCub::instance().stopBroadcast();
    return 0;
}
int Lua_resumeBroadcast(lua_State*)
{
    ReplaykitLiveCub::instance().resumeBroadcast();
    return 0;
}
int Lua_pauseBroadcast(lua_State*)
{
    ReplaykitLiveCub::instance().pauseBroadcast();
    return 0;
}
int Lua_setupCamera(lua_State* L)
{
    ReplaykitLiveCub::instance().setupCamear(lua_toboolean(L, 1) != 0);
    return 0;
}
int Lua_setupMicrophone(lua_State* L)
{
    ReplaykitLiveCub::instance().setupMicrophone(lua_toboolean(L, 1) != 0);
    return 0;
}
int Lua_isPaused(lua_State* L)
{
    lua_pushboolean(L, ReplaykitLiveCub::instance().isPaused());
    return 1;
}
int Lua_isBroadcasting(lua_State* L)
{
    lua_pushboolean(L, ReplaykitLiveCub::instance().isBroadcasting());
    return 1;
}
int Lua_isCameraOpen(lua_State* L)
{
    lua_pushboolean(L, ReplaykitLiveCub::instance().isCameraOpen());
    return 1;
}
int Lua_isMicOpen(lua_State* L)
{
    lua_pushboolean(L, ReplaykitLiveCub::instance().isMicOpen());
    return 1;
}
int Lua_livePresentStyle(lua_State* L)
{
    // A value that is not a number reads as 0 and so selects style 0. A number below -99 brings
    // the default style back.
    ReplaykitLiveCub::instance().presentStyle = static_cast<int>(lua_tointeger(L, 1));
    return 0;
}
int Lua_recPresentStyle(lua_State* L)
{
    ReplayKitProxy::sharedInstance().presentStyle = static_cast<int>(lua_tointeger(L, 1));
    return 0;
}

// The closing pair of nulls marks the end of the list for luaL_register.
const luaL_Reg kMembers[] = {
    {"isSupportReplay", Lua_isSupportReplay},
    {"isSupportReplayLive", Lua_isSupportReplayLive},
    {"startRecording", Lua_startRecording},
    {"stopRecording", Lua_stopRecording},
    {"discardRecording", Lua_discardRecording},
    {"displayRecordingContent", Lua_displayRecordingContent},
    {"initBroadcast", Lua_initBroadcast},
    {"beginBroadcast", Lua_beginBroadcast},
    {"stopBroadcast", Lua_stopBroadcast},
    {"resumeBroadcast", Lua_resumeBroadcast},
    {"pauseBroadcast", Lua_pauseBroadcast},
    {"setupCamera", Lua_setupCamera},
    {"setupMicrophone", Lua_setupMicrophone},
    {"isPaused", Lua_isPaused},
    {"isBroadcasting", Lua_isBroadcasting},
    {"isCameraOpen", Lua_isCameraOpen},
    {"isMicOpen", Lua_isMicOpen},
    {"livePresentStyle", Lua_livePresentStyle},
    {"recPresentStyle", Lua_recPresentStyle},
    {nullptr, nullptr},
};
} // namespace

extern "C" int luaopen_ReplayKit_module(lua_State* L)
{
    // Fills the global table "ReplayKit" and leaves it on the stack, where it becomes the
    // function's one result.
    luaL_register(L, "ReplayKit", kMembers);
    return 1;
}
