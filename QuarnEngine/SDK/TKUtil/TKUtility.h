#pragma once
// The scripts' device utilities: the Lua module "TKUtil" over the service TKUtility (battery,
// brightness, network kind, force touch and quick actions, the in-game browsers, picture
// sharing, an immediate stop) and its Lua callbacks. TKUtilityIOS answers from this machine:
// the battery from sysfs, polled on the main run loop; the network kind from the interfaces
// that are up; force touch as the shell's --force-touch says. Main thread only.
#include <map>
#include <string>

#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"
#include "QuarnEngine/SDK/GateSDK/GateSDK.h"

class ITKUtilityCallback
{
public:
    virtual ~ITKUtilityCallback() = default;
    virtual void OnBattery(int level, int reserved, int state) = 0;
    virtual void OnMemoryWarning(int level) = 0;
};

class IU3DTouchCallback
{
public:
    virtual ~IU3DTouchCallback() = default;
    virtual void OnForce(float value, float maximum) = 0;
};

class IUQuickActionCallback
{
public:
    virtual ~IUQuickActionCallback() = default;
    virtual void OnQuickAction(const char* type) = 0;
};

class TKUtility
{
public:
    virtual ~TKUtility();
    virtual bool IsSupport3DTouch() = 0;
    virtual void StartBatteryMonitor() = 0;
    virtual void SaveScreenBrightness() = 0;
    virtual void SetScreenBrightness(float value) = 0;
    virtual float GetOldScreenBrightness() = 0;
    virtual int GetNetworkState() = 0;
    virtual std::string GetNetworkProviderID() = 0;
    virtual void OpenUrl(const std::string&) {}
    virtual void OpenUrlWithParameters(const ParamMap&) {}
    virtual void SharePicture(const ParamMap&) {}
    virtual void SetBrowserParameters(const std::map<std::string, float>&, bool) {}

    // Owns the callback; a new one deletes the previous.
    void SetCallback(ITKUtilityCallback* callback);
    ITKUtilityCallback* GetCallback() const { return m_Callback; }

private:
    ITKUtilityCallback* m_Callback = nullptr;
};

class TKUtilityIOS : public TKUtility
{
public:
    static TKUtilityIOS* Create();
    ~TKUtilityIOS() override;
    bool IsSupport3DTouch() override;
    void StartBatteryMonitor() override;
    void SaveScreenBrightness() override;
    void SetScreenBrightness(float value) override;
    float GetOldScreenBrightness() override { return m_SavedBrightness; }
    int GetNetworkState() override;
    std::string GetNetworkProviderID() override { return std::string(); }
    void OpenUrl(const std::string& url) override;
    void OpenUrlWithParameters(const ParamMap& params) override;
    void SharePicture(const ParamMap& params) override;
    void SetBrowserParameters(const std::map<std::string, float>& values, bool apply) override;

    // One poll of the battery: reports to the installed callback when it changed since the
    // last report (always on the first).
    void PollBattery(bool force);
    // Ends the poll (the reports stop; at process exit).
    void StopBatteryPolling();

private:
    TKUtilityIOS() = default;
    bool m_BatteryMonitoring = false;
    float m_SavedBrightness = -1.0f;
    bool m_Reported = false;
    int m_LastLevel = 0;
    int m_LastState = 0;
    void* m_Poller = nullptr;
};

// A registry reference of the script's, released with its holder. It is delivered on the host's
// main state, never on the state the setter ran on: a coroutine may be collected while the
// reference lives. Orphaned when its universe closes (the reference went with it).
class TKUtilityLuaReference
{
public:
    TKUtilityLuaReference(lua_State* L, int ref);
    ~TKUtilityLuaReference();
    TKUtilityLuaReference(const TKUtilityLuaReference&) = delete;
    TKUtilityLuaReference& operator=(const TKUtilityLuaReference&) = delete;
    // True when L belongs to the universe (main state and coroutines) that holds the reference.
    bool IsIn(lua_State* L) const;
    void Orphan()
    {
        m_Registry = nullptr;
        m_Ref = LUA_NOREF;
    }

protected:
    // The host's main state when it holds the reference, else null.
    lua_State* HostState() const;
    const void* m_Registry;
    int m_Ref;
};

// Holds a registry reference to the script's handler table (onBattery).
class ITKUtilityCallbackLua : public ITKUtilityCallback, public TKUtilityLuaReference
{
public:
    using TKUtilityLuaReference::TKUtilityLuaReference;
    void OnBattery(int level, int reserved, int state) override;
    void OnMemoryWarning(int level) override;
};

class ITKUtility3DTouchCallbackLua : public IU3DTouchCallback, public TKUtilityLuaReference
{
public:
    using TKUtilityLuaReference::TKUtilityLuaReference;
    void OnForce(float value, float maximum) override;
};

class ITKUtilityQuickActionCallbackLua : public IUQuickActionCallback, public TKUtilityLuaReference
{
public:
    using TKUtilityLuaReference::TKUtilityLuaReference;
    void OnQuickAction(const char* type) override;
};

extern "C"
{
// luaL_register of "TKUtil"; the table stays on the stack.
int luaopen_TKUtil_module(lua_State* L);
// The shell's shortcut entry: the "scene" of the chosen quick action.
void TKUtil_HandleQuickAction(const char* type);
bool TKUtil_IsSupport3DTouch();
}

// The service, null before the first init.
TKUtility* TKUtil_GetService();
// The shell's stand-in for the screen's force-touch capability (--force-touch).
void TKUtil_SetForceTouchAvailable(bool available);
// How crash ends the process (tests replace it); the default logs, flushes and _exits.
void TKUtil_SetCrashHandler(void (*handler)());
// How often the battery is polled once monitoring started.
inline constexpr int kBatteryPollMilliseconds = 5000;
// Tests: drops the module state (the service, callbacks, stored type and cached answer).
void TKUtil_ResetForTests();
