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

class ReplayKitProxy
{
public:
    static ReplayKitProxy& sharedInstance();
    static bool isSupportReplay();
    void startRecording();
    void stopRecording();
    void discardRecording();
    void displayRecordingContent();
    void previewControllerDidFinish(RPPreviewViewController& controller);
    void screenRecorderDidStopRecording(const std::string& error, std::shared_ptr<RPPreviewViewController> preview);
    void share() {}

    int presentStyle = -100;
    std::shared_ptr<RPPreviewViewController> previewViewController;
};

class TKRPLiveDelegate
{
public:
    TKRPLiveDelegate(lua_State* L, int ref) : m_State(L), m_luafuncs(ref) {}
    ~TKRPLiveDelegate();
    void onStart(bool ok);
    void onStop();
    void onAwake();

private:
    void Call(const char* name, int arguments, bool ok, bool optional);
    lua_State* m_State;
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
