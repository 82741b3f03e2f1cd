#pragma once
// The scripts' screen recording and live broadcast: the Lua module "ReplayKit", the recording
// proxy ReplayKitProxy, the broadcast singleton ReplaykitLiveCub and TKRPLiveDelegate, which
// holds the script's handler table and raises onAwake, onStart and onStop. Over the platform's
// screen recorder (platform/services/ScreenRecorder). Main thread only; events to Lua go
// through the main queue, after the call that raised them has returned.
#include <memory>
#include <string>

#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"
#include "platform/services/ScreenRecorder.h"

// Whether a system version reaches a minimum, compared number by number ("10.0" > "9.3").
bool SystemVersionNotBelow(const std::string& version, const std::string& minimum);

// The recorder's and the preview's delegate.
class ReplayKitProxy : public RPScreenRecorderDelegate, public RPPreviewViewControllerDelegate
{
public:
    static ReplayKitProxy& sharedInstance();
    static bool isSupportReplay();
    void startRecording();
    void stopRecording();
    void discardRecording();
    void displayRecordingContent();
    void previewControllerDidFinish(RPPreviewViewController& controller) override;
    void screenRecorderDidStopRecording(const std::string& error,
                                        std::shared_ptr<RPPreviewViewController> preview) override;
    void share() {}

    int presentStyle = -100;
    std::shared_ptr<RPPreviewViewController> previewViewController;
};

// Delivers on the host's main state, never on the state initBroadcast ran on: a coroutine may
// be collected while the delegate lives.
class TKRPLiveDelegate
{
public:
    TKRPLiveDelegate(lua_State* L, int ref);
    ~TKRPLiveDelegate();
    void onStart(bool ok);
    void onStop();
    void onAwake();
    // The universe that holds the reference is closing: the reference went with it.
    void OrphanIfIn(lua_State* L);

private:
    void Call(const char* name, int arguments, bool ok, bool optional);
    // The host's main state when it holds the reference, else null.
    lua_State* HostState() const;
    const void* m_Registry;
    int m_luafuncs;
};

class ReplaykitLiveCub
{
public:
    static ReplaykitLiveCub& instance();
    static bool isSupportReplayLive();
    bool isBroadcasting() const;
    bool isPaused() const;
    bool isCameraOpen() const { return isBroadcasting() && openCamera; }
    bool isMicOpen() const { return isBroadcasting() && openMic; }
    void beginBroadcast(bool mic, bool camera);
    void stopBroadcast();
    void resumeBroadcast();
    void pauseBroadcast();
    void setupCamear(bool on);
    void setupMicrophone(bool on);
    void clearStatus();
    void broadcastControllerDidFinish(RPBroadcastController& controller, const std::string& error);
    void onStartDelegate(bool ok);
    void onStopDelegate();
    void onAwakeDelegate();
    // Replaces the delegate; the old one (and its table's reference) is freed.
    void setDelegate(std::shared_ptr<TKRPLiveDelegate> delegate) { this->delegate = std::move(delegate); }

    bool openMic = false;
    bool openCamera = false;
    bool isSetupping = false;
    int presentStyle = -100;
    std::shared_ptr<RPBroadcastController> brcontroller;
    std::shared_ptr<TKRPLiveDelegate> delegate;
    void* cameraPreview = nullptr;

private:
    void Started(const std::shared_ptr<RPBroadcastController>& controller, const std::string& error);
};

extern "C" int luaopen_ReplayKit_module(lua_State* L);
