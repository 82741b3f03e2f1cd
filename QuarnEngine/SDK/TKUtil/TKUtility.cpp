/*
 * Gives Lua scripts the TKUtil table of device functions and carries battery, force and
 * quick-action events back into Lua. Members called from a script check their arguments and pass
 * them to one process-wide service, which init creates; until then the members that need the
 * service return nothing and raise no error. The callback and support members work without init.
 * Events travel the other way through callback objects that hold a registry reference and call it
 * in the host's main state, provided that state still owns the reference. Battery readings start
 * on a timer thread, but are read and delivered on the main queue.
 */
#include "QuarnEngine/SDK/TKUtil/TKUtility.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/SDK/TKUtil/PVBrowsers.h"
#include "base/Logging.h"
#include "iOSTarnekSDK/TKSDKLib/ITKAuthon.h"
#include "platform/services/DeviceStatus.h"
#include "platform/uikit/RunLoop.h"

namespace
{
// Owned here and created by the first init. Later inits keep the same object and only swap its
// callback.
TKUtility* g_Service = nullptr;
IU3DTouchCallback* g_ForceCallback = nullptr;
IUQuickActionCallback* g_QuickActionCallback = nullptr;
std::string g_QuickActionType;
// -1 not yet asked, then 0 or 1 for the life of the process.
int g_Support3DTouch = -1;
bool g_ForceTouchAvailable = false;

void DefaultCrash()
{
    // _exit skips exit handlers and static destructors and does not flush stdio, so the buffers
    // are flushed by hand first or the last log lines would be lost.
    ConsolePrintf("TKUtil.crash: the script ends the process now\n");
    std::fflush(nullptr);
    _exit(134);
}
void (*g_Crash)() = &DefaultCrash;

// Wakes every poll interval and queues a battery poll on the main queue. A display link would
// count as a frame of the display, so the poll goes through the queue's blocks instead; the
// block finds the service of the moment, so a poll queued before the service went is harmless.
struct BatteryPoller
{
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;

    // The thread starts in the constructor's body, when the mutex, the condition and the flag it
    // uses already exist.
    BatteryPoller()
    {
        thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex);
            // wait_for gives the predicate's value: false after a full interval, which queues one
            // poll, and true once stop is set, which ends the thread without waiting out the
            // interval.
            while (!wake.wait_for(lock, std::chrono::milliseconds(kBatteryPollMilliseconds), [this] { return stop; }))
                DispatchMainAsync([] {
                    if (auto* service = dynamic_cast<TKUtilityIOS*>(g_Service))
                        service->PollBattery(false);
                });
        });
    }
    ~BatteryPoller()
    {
        {
            // The flag changes under the mutex so that the thread cannot test it, miss the notify
            // and then sleep for another whole interval.
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
        thread.join();
    }
};

// A userdata in each state's registry whose collection at lua_close quiets the callbacks into
// that state: a restarted game's new state must not have the old references released into it.
const char kStateGuardKey[] = "TKUtil.stateGuard";

// References are matched to a state by the address of its registry, and a new state's registry may
// land on an old address. Orphaning at close keeps such a match from reaching a stale reference.
void OrphanIfIn(TKUtilityLuaReference* reference, lua_State* L)
{
    if (reference != nullptr && reference->IsIn(L))
        reference->Orphan();
}

int OnStateClosed(lua_State* L)
{
    if (g_Service != nullptr)
        OrphanIfIn(dynamic_cast<TKUtilityLuaReference*>(g_Service->GetCallback()), L);
    OrphanIfIn(dynamic_cast<TKUtilityLuaReference*>(g_ForceCallback), L);
    OrphanIfIn(dynamic_cast<TKUtilityLuaReference*>(g_QuickActionCallback), L);
    return 0;
}

// Resets the reference to LUA_NOREF, so a second call does nothing. This lets a callback release
// its reference early and its destructor run Unref again. With a null state nothing is released,
// only forgotten.
void Unref(lua_State* L, int& ref)
{
    if (L != nullptr && ref != LUA_NOREF && ref != LUA_REFNIL)
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
    ref = LUA_NOREF;
}

// Calls the function on top with n arguments below it; an error is dropped and the stack
// goes back to `top` either way.
void CallAndRestore(lua_State* L, int arguments, int top, const char* what)
{
    // lua_pcall expects the function pushed first and its arguments above it. `top` is the stack
    // height from before the function was pushed, so settop also clears an error message, which is
    // why the message is printed first.
    if (lua_pcall(L, arguments, 0, 0) != 0)
    {
        const char* message = lua_tostring(L, -1);
        ConsolePrintf("TKUtil: %s failed: %s\n", what, message ? message : "(no message)");
    }
    lua_settop(L, top);
}

// The pairs of the table at the index whose key and value are texts or numbers; others are
// left out. Keys are read from copies so that lua_next keeps its place.
ParamMap ReadParamMap(lua_State* L, int index)
{
    // The index must be absolute, since the loop pushes onto the stack. The number key 1 and the
    // text key "1" both become "1", and the one visited later wins.
    ParamMap params;
    luaL_checkstack(L, 4, "TKUtil");
    lua_pushnil(L);
    while (lua_next(L, index) != 0)
    {
        // The stack is now key, value, key copy, so -1 is the copy and -2 the value. lua_tolstring
        // turns a number into text in place; done to the original key, that would confuse the next
        // lua_next.
        lua_pushvalue(L, -2);
        const int keyType = lua_type(L, -1);
        const int valueType = lua_type(L, -2);
        if ((keyType == LUA_TSTRING || keyType == LUA_TNUMBER) && (valueType == LUA_TSTRING || valueType == LUA_TNUMBER))
        {
            size_t keyLength = 0, valueLength = 0;
            const char* key = lua_tolstring(L, -1, &keyLength);
            const char* value = lua_tolstring(L, -2, &valueLength);
            params[std::string(key, keyLength)] = std::string(value, valueLength);
        }
        // Drops the copy and the value and leaves the original key for lua_next.
        lua_pop(L, 2);
    }
    return params;
}

// ---- members ----

int Lua_init(lua_State* L)
{
    if (!lua_istable(L, 1))
        return luaL_error(L, "TKUtil.init #1 must be table");
    LuaGuardState(L, kStateGuardKey, &OnStateClosed);
    lua_pushvalue(L, 1);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    if (g_Service == nullptr)
        g_Service = TKUtilityIOS::Create();
    // The callback object owns the reference, and SetCallback deletes the previous one, which
    // releases the table of an earlier init.
    g_Service->SetCallback(new ITKUtilityCallbackLua(L, ref));
    // Called for its effect: the first question fixes the 3D Touch answer for later callers.
    g_Service->IsSupport3DTouch();
    return 0;
}

int Lua_getBattery(lua_State*)
{
    if (g_Service != nullptr)
        g_Service->StartBatteryMonitor();
    return 0;
}

int Lua_crash(lua_State*)
{
    if (g_Service != nullptr)
        g_Crash();
    return 0;
}

int Lua_tick(lua_State*)
{
    if (g_Service != nullptr)
        LuaEventQueue::Instance().RunOne();
    return 0;
}

int Lua_screenBright(lua_State* L)
{
    if (g_Service == nullptr)
        return 0;
    // Counts arguments rather than testing for nil: no argument saves the current brightness for
    // oldScreenBright, while an explicit nil reads as 0 and is set.
    if (lua_gettop(L) >= 1)
        g_Service->SetScreenBrightness(static_cast<float>(lua_tonumber(L, 1)));
    else
        g_Service->SaveScreenBrightness();
    return 0;
}

int Lua_oldScreenBright(lua_State* L)
{
    if (g_Service == nullptr)
        return 0;
    lua_pushnumber(L, g_Service->GetOldScreenBrightness());
    return 1;
}

int Lua_getNetworkState(lua_State* L)
{
    if (g_Service == nullptr)
        return 0;
    lua_pushnumber(L, g_Service->GetNetworkState());
    return 1;
}

int Lua_getNetworkProviderID(lua_State* L)
{
    if (g_Service == nullptr)
        return 0;
    const std::string id = g_Service->GetNetworkProviderID();
    lua_pushlstring(L, id.data(), id.size());
    return 1;
}

int Lua_openUrl(lua_State* L)
{
    if (g_Service == nullptr)
        return 0;
    size_t length = 0;
    const char* url = lua_tolstring(L, 1, &length);
    // lua_tolstring gives null for anything but a text or a number, and that becomes an empty URL
    // here.
    g_Service->OpenUrl(url ? std::string(url, length) : std::string());
    return 0;
}

int Lua_setBrowserParameters(lua_State* L)
{
    if (g_Service == nullptr)
        return 0;
    if (!lua_istable(L, 1))
        return luaL_error(L, "TKUtil.setBrowserParameters #1 must be table");
    std::map<std::string, float> values;
    luaL_checkstack(L, 4, "TKUtil.setBrowserParameters");
    lua_pushnil(L);
    while (lua_next(L, 1) != 0)
    {
        lua_pushvalue(L, -2);
        const int keyType = lua_type(L, -1);
        if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER)
        {
            // A text such as "12" reads as 12, and a value that is no number reads as 0, so the
            // key is still passed on.
            const double number = lua_tonumber(L, -2);
            values[lua_tostring(L, -1)] = static_cast<float>(LuaNumberTo<int32_t>(number));
        }
        lua_pop(L, 2);
    }
    // Only a real boolean true applies the values; 1, "true" or a missing second argument counts
    // as false.
    const bool apply = lua_type(L, 2) == LUA_TBOOLEAN && lua_toboolean(L, 2) != 0;
    g_Service->SetBrowserParameters(values, apply);
    return 0;
}

int Lua_OpenUrlWithParameters(lua_State* L)
{
    if (g_Service == nullptr)
        return 0;
    if (!lua_istable(L, 1))
        return luaL_error(L, "TKUtil.OpenUrlWithParameters #1 must be table");
    g_Service->OpenUrlWithParameters(ReadParamMap(L, 1));
    return 0;
}

int Lua_sharePicture(lua_State* L)
{
    if (g_Service == nullptr)
        return 0;
    if (!lua_istable(L, 1))
        return luaL_error(L, "TKUtil.sharePicture #1 must be table");
    g_Service->SharePicture(ReadParamMap(L, 1));
    return 0;
}

int Lua_setForceCallback(lua_State* L)
{
    // The old callback goes before the argument is looked at, so nil, no argument and a value of
    // the wrong type all leave none set.
    delete g_ForceCallback;
    g_ForceCallback = nullptr;
    if (lua_gettop(L) >= 1 && !lua_isnil(L, 1))
    {
        // A clear error now for a value that is not callable, rather than a failed call at delivery on a later turn.
        if (!lua_isfunction(L, 1))
            return luaL_error(L, "TKUtil.setForceCallback #1 must be function");
        LuaGuardState(L, kStateGuardKey, &OnStateClosed);
        lua_pushvalue(L, 1);
        // luaL_ref pops the pushed copy, and the new object takes over the reference.
        g_ForceCallback = new ITKUtility3DTouchCallbackLua(L, luaL_ref(L, LUA_REGISTRYINDEX));
    }
    return 0;
}

int Lua_setQuickActionCallback(lua_State* L)
{
    delete g_QuickActionCallback;
    g_QuickActionCallback = nullptr;
    if (lua_gettop(L) >= 1 && !lua_isnil(L, 1))
    {
        // A clear error now for a value that is not callable, rather than a failed call at delivery on a later turn.
        if (!lua_isfunction(L, 1))
            return luaL_error(L, "TKUtil.setQuickActionCallback #1 must be function");
        LuaGuardState(L, kStateGuardKey, &OnStateClosed);
        lua_pushvalue(L, 1);
        g_QuickActionCallback = new ITKUtilityQuickActionCallbackLua(L, luaL_ref(L, LUA_REGISTRYINDEX));
    }
    return 0;
}

// Gives the last accepted type, or an empty text if there was none. Reading does not clear it, so
// a script that starts after the action can still learn of it.
int Lua_getQuickAction(lua_State* L)
{
    lua_pushlstring(L, g_QuickActionType.data(), g_QuickActionType.size());
    return 1;
}

int Lua_isSupport3DTouch(lua_State* L)
{
    lua_pushboolean(L, TKUtil_IsSupport3DTouch());
    return 1;
}

const luaL_Reg kMembers[] = {
    {"init", &Lua_init},
    {"getBattery", &Lua_getBattery},
    {"crash", &Lua_crash},
    {"tick", &Lua_tick},
    {"screenBright", &Lua_screenBright},
    {"oldScreenBright", &Lua_oldScreenBright},
    {"getNetworkState", &Lua_getNetworkState},
    {"getNetworkProviderID", &Lua_getNetworkProviderID},
    {"openUrl", &Lua_openUrl},
    {"setBrowserParameters", &Lua_setBrowserParameters},
    {"OpenUrlWithParameters", &Lua_OpenUrlWithParameters},
    {"sharePicture", &Lua_sharePicture},
    {"setForceCallback", &Lua_setForceCallback},
    {"setQuickActionCallback", &Lua_setQuickActionCallback},
    {"getQuickAction", &Lua_getQuickAction},
    {"isSupport3DTouch", &Lua_isSupport3DTouch},
    {nullptr, nullptr},
};
} // namespace

// ---- the service ----

TKUtility::~TKUtility()
{
    delete m_Callback;
}

// Takes ownership of the callback. Passing the current one again must do nothing, or it would be
// deleted while still in use. The member is switched before the delete, so GetCallback does not
// return an object that is being destroyed.
void TKUtility::SetCallback(ITKUtilityCallback* callback)
{
    if (callback == m_Callback)
        return;
    ITKUtilityCallback* old = m_Callback;
    m_Callback = callback;
    delete old;
}

TKUtilityIOS* TKUtilityIOS::Create()
{
    return new TKUtilityIOS();
}

TKUtilityIOS::~TKUtilityIOS()
{
    // m_Poller is an untyped pointer, and the cast is what makes the destructor run and join the
    // thread. This happens before the base destructor deletes the callback.
    delete static_cast<BatteryPoller*>(m_Poller);
}

bool TKUtilityIOS::IsSupport3DTouch()
{
    return TKUtil_IsSupport3DTouch();
}

void TKUtilityIOS::StartBatteryMonitor()
{
    if (m_BatteryMonitoring)
        return;
    m_BatteryMonitoring = true;
    // The observers of the phone become a poll of sysfs on the main run loop; a change is
    // reported as the system's notifications would report it.
    // The main loop exists before the poller, so the exit handler (stop and join) runs before
    // the loop goes away.
    RunLoop::Main();
    m_Poller = new BatteryPoller();
    // Static, so the handler is registered once per process even if the service is created anew.
    // It looks up g_Service when it runs instead of holding on to this object.
    static bool s_ExitHandler = false;
    if (!s_ExitHandler)
    {
        s_ExitHandler = true;
        std::atexit([] {
            if (auto* service = dynamic_cast<TKUtilityIOS*>(g_Service))
                service->StopBatteryPolling();
        });
    }
    // Forced, so the script gets a first reading at once instead of waiting for a change.
    PollBattery(true);
}

void TKUtilityIOS::StopBatteryPolling()
{
    // Waits for the thread to end. The pointer is cleared so that the destructor's delete finds
    // null. m_BatteryMonitoring stays true, so StartBatteryMonitor does not start a second poller.
    delete static_cast<BatteryPoller*>(m_Poller);
    m_Poller = nullptr;
}

void TKUtilityIOS::PollBattery(bool force)
{
    const DeviceStatus::Battery battery = DeviceStatus::ReadBattery(DeviceStatus::PowerSupplyRoot());
    // An unchanged reading is dropped: level 80 twice in the same state is reported once, and a
    // change of state at level 80 is reported again.
    if (!force && m_Reported && battery.level == m_LastLevel && battery.state == m_LastState)
        return;
    m_Reported = true;
    m_LastLevel = battery.level;
    m_LastState = battery.state;
    if (ITKUtilityCallback* callback = GetCallback())
        callback->OnBattery(battery.level, -1, battery.state);
}

void TKUtilityIOS::SaveScreenBrightness()
{
    m_SavedBrightness = device_GetScreenBrightness();
}

void TKUtilityIOS::SetScreenBrightness(float value)
{
    device_SetScreenBrightness(value);
}

int TKUtilityIOS::GetNetworkState()
{
    std::vector<DeviceStatus::Interface> interfaces;
    if (!DeviceStatus::ReadInterfaces(interfaces))
        return -1;
    // Maps the kind to the code the scripts receive, for example 3 to 204. Kinds without a case
    // give -1, the same as a failed read.
    switch (DeviceStatus::NetworkKind(interfaces))
    {
    case 0: return 0;
    case 1: return 202;
    case 2: return 203;
    case 3: return 204;
    case 5: return 100;
    default: return -1;
    }
}

void TKUtilityIOS::OpenUrl(const std::string& url)
{
    PVEmbeddedBrowser::Instance().OpenWebPageWithUrl(url);
}

void TKUtilityIOS::OpenUrlWithParameters(const ParamMap& params)
{
    BrowserParameters entries;
    bool window = false;
    for (const auto& [key, value] : params)
    {
        // Only the text "true" selects the window browser, and that entry is then left out of the
        // form. With another value it stays an ordinary entry. ReadParamMap skips booleans, so a
        // Lua true never gets here.
        if (key == "isWindow" && value == "true")
        {
            window = true;
            continue;
        }
        entries.emplace_back(key, value);
    }
    if (window)
        PVCustomBrowser::Instance().OpenWebPageWithParameters(entries);
    else
        PVEmbeddedBrowser::Instance().OpenWebPageWithParameters(entries);
}

void TKUtilityIOS::SharePicture(const ParamMap& params)
{
    TKSDKLib::ITKAuthon::ShareGameScreen(TKSDKLib::Dictionary(params.begin(), params.end()));
}

void TKUtilityIOS::SetBrowserParameters(const std::map<std::string, float>& values, bool apply)
{
    if (!apply)
        return;
    BrowserParameters entries;
    // The cast to long gives "40" for 40.0, where std::to_string of the float would give
    // "40.000000".
    for (const auto& [key, value] : values)
        entries.emplace_back(key, std::to_string(static_cast<long>(value)));
    PVCustomBrowser::Instance().setBrowserParams(entries);
}

// ---- the Lua callbacks ----

namespace
{
// States of one Lua universe (a main state and its coroutines) share one registry.
const void* RegistryOf(lua_State* L)
{
    return L != nullptr ? lua_topointer(L, LUA_REGISTRYINDEX) : nullptr;
}
} // namespace

// The registry's address is kept instead of L, because L may be a coroutine that is collected
// before the callback is used.
TKUtilityLuaReference::TKUtilityLuaReference(lua_State* L, int ref) : m_Registry(RegistryOf(L)), m_Ref(ref) {}

TKUtilityLuaReference::~TKUtilityLuaReference()
{
    Unref(HostState(), m_Ref);
}

bool TKUtilityLuaReference::IsIn(lua_State* L) const
{
    return m_Registry != nullptr && RegistryOf(L) == m_Registry;
}

// Gives the host's current main state only if the reference was made in it, else null. After a
// restart the callbacks therefore stay silent, and the destructor does not release an old number
// in the new registry.
lua_State* TKUtilityLuaReference::HostState() const
{
    lua_State* L = luahost_GetMainState();
    return IsIn(L) ? L : nullptr;
}

void ITKUtilityCallbackLua::OnBattery(int level, int reserved, int state)
{
    lua_State* L = HostState();
    if (L == nullptr || m_Ref == LUA_NOREF || !lua_checkstack(L, 6))
        return;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_Ref);
    if (!lua_istable(L, -1))
    {
        lua_settop(L, top);
        return;
    }
    // Looked up at each report, so a script may add, replace or remove onBattery after init.
    lua_getfield(L, -1, "onBattery");
    if (!lua_isfunction(L, -1))
    {
        lua_settop(L, top);
        return;
    }
    lua_pushinteger(L, level);
    lua_pushinteger(L, reserved);
    lua_pushinteger(L, state);
    CallAndRestore(L, 3, top, "onBattery");
}

void ITKUtilityCallbackLua::OnMemoryWarning(int level)
{
    lua_State* L = HostState();
    if (L == nullptr || !lua_checkstack(L, 3))
        return;
    const int top = lua_gettop(L);
    // Calls a global function, not a field of the init table, so it does not depend on m_Ref.
    lua_getglobal(L, "onMemoryWarning");
    if (!lua_isfunction(L, -1))
    {
        lua_settop(L, top);
        return;
    }
    lua_pushinteger(L, level);
    CallAndRestore(L, 1, top, "onMemoryWarning");
}

void ITKUtility3DTouchCallbackLua::OnForce(float value, float maximum)
{
    lua_State* L = HostState();
    if (L == nullptr || m_Ref == LUA_NOREF || !lua_checkstack(L, 4))
        return;
    const int top = lua_gettop(L);
    // The function is pushed before the reference is released, and the stack keeps it alive for
    // the final call. Later readings then stop at the LUA_NOREF check above.
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_Ref);
    // A negative reading ends the readings: this call is the last.
    if (value < 0.0f)
        Unref(L, m_Ref);
    lua_pushnumber(L, value);
    lua_pushnumber(L, maximum);
    CallAndRestore(L, 2, top, "the force callback");
}

void ITKUtilityQuickActionCallbackLua::OnQuickAction(const char* type)
{
    lua_State* L = HostState();
    if (type == nullptr || L == nullptr || m_Ref == LUA_NOREF || !lua_checkstack(L, 3))
        return;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_Ref);
    lua_pushstring(L, type);
    CallAndRestore(L, 1, top, "the quick-action callback");
}

// ---- module entries ----

extern "C" int luaopen_TKUtil_module(lua_State* L)
{
    // Stores the table as the global TKUtil and leaves it on the stack as the return value.
    luaL_register(L, "TKUtil", kMembers);
    return 1;
}

extern "C" bool TKUtil_IsSupport3DTouch()
{
    // The phone also asks for system version 9; this platform's version numbers are the
    // kernel's, so the shell's answer stands alone.
    if (g_Support3DTouch < 0)
        g_Support3DTouch = g_ForceTouchAvailable ? 1 : 0;
    return g_Support3DTouch == 1;
}

extern "C" void TKUtil_HandleQuickAction(const char* type)
{
    if (type == nullptr || !TKUtil_IsSupport3DTouch())
        return;
    // Stored before the call, so getQuickAction already gives the new type inside the callback,
    // and kept even when no callback is set.
    g_QuickActionType = type;
    if (g_QuickActionCallback != nullptr)
        g_QuickActionCallback->OnQuickAction(type);
}

TKUtility* TKUtil_GetService() { return g_Service; }
// Takes effect only before the first TKUtil_IsSupport3DTouch call, which init also makes;
// afterwards the stored answer is used.
void TKUtil_SetForceTouchAvailable(bool available) { g_ForceTouchAvailable = available; }
// Null brings back the default, so g_Crash can be called without a check.
void TKUtil_SetCrashHandler(void (*handler)()) { g_Crash = handler != nullptr ? handler : &DefaultCrash; }

// Makes the next init start afresh and the 3D Touch question be asked again. The force-touch
// availability and the crash handler keep their values.
void TKUtil_ResetForTests()
{
    delete g_Service;
    g_Service = nullptr;
    delete g_ForceCallback;
    g_ForceCallback = nullptr;
    delete g_QuickActionCallback;
    g_QuickActionCallback = nullptr;
    g_QuickActionType.clear();
    g_Support3DTouch = -1;
}
