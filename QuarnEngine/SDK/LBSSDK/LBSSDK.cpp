/*
 * Joins Lua scripts to the location and map service. A script's "init" stores its handler table in
 * the Lua registry and installs a callback on the single service; "action" turns a Lua table into
 * string parameters and returns the service's text. Events go the other way, from
 * LBSSDKiOSDelegate through LBSSDK::OnCallback to the handler's "onAction". The module state
 * pointer ties this together: registry references mean something only in that state, so the order
 * in which the pointer and the callback are cleared matters.
 */
#include "QuarnEngine/SDK/LBSSDK/LBSSDK.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "QuarnEngine/Quarn/LuaUtility/HostServices.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"
#include "QuarnEngine/SDK/LBSSDK/iOS/LBSManager.h"
#include "QuarnEngine/SDK/LBSSDK/iOS/LBSMapView.h"
#include "base/Logging.h"

namespace
{
lua_State* lbsModuleState = nullptr;
LBSSDK* g_LbsService = nullptr;

// The text of a key or value for the error message, without converting the slot in place.
std::string SideText(lua_State* L, int index)
{
    // lua_tostring turns a number into a string inside its stack slot, hence the copy below. Other
    // types, such as a table or a boolean, show as "NULL".
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return "NULL";
    lua_pushvalue(L, index);
    std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return text;
}

// Collected at lua_close: the closed state's references went with it, so the callback is
// dropped without releasing them (a restarted game's new state has other values there).
int OnLbsStateClosed(lua_State* L)
{
    if (L != lbsModuleState)
        return 0;
    // Cleared before the callback is deleted: the callback's destructor sees null and skips
    // luaL_unref on the closing state.
    lbsModuleState = nullptr;
    if (g_LbsService != nullptr)
        g_LbsService->SetCallback(nullptr);
    return 0;
}

// Can be called repeatedly; the latest handler wins. The guard runs OnLbsStateClosed when this
// state closes.
int LbsInit(lua_State* L)
{
    LuaGuardState(L, "LBSSDK.stateGuard", &OnLbsStateClosed);
    lbsModuleState = L;
    lua_pushvalue(L, 1);
    // The new reference is taken before SetCallback releases the old one, so within one state the
    // two numbers differ and the release cannot drop the new handler.
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    if (g_LbsService == nullptr)
        g_LbsService = LBSSDK::GetInstance();
    g_LbsService->SetCallback(new ILBSSDKCallbackLua(ref));
    g_LbsService->Init();
    return 0;
}

int LbsAction(lua_State* L)
{
    // Before the first "init" the call returns no value and does not check its arguments.
    if (g_LbsService == nullptr)
        return 0;
    const int nameType = lua_type(L, 1);
    if (nameType != LUA_TSTRING && nameType != LUA_TNUMBER)
        return luaL_error(L, "LBSSDK.action #1 must be string");
    lua_pushvalue(L, 1);
    const std::string name = lua_tostring(L, -1);
    lua_pop(L, 1);
    LBSParamMap params;
    // Anything but a table as the second argument means no parameters, not an error.
    if (lua_type(L, 2) == LUA_TTABLE)
    {
        // lua_next walks the table from a nil key; the key must stay on the stack between rounds
        // and only the value be removed.
        lua_pushnil(L);
        while (lua_next(L, 2) != 0)
        {
            const int keyType = lua_type(L, -2);
            const int valueType = lua_type(L, -1);
            // Keys are names: a number key (an array item) is refused with the same message,
            // and the walk is left cleanly.
            if (keyType != LUA_TSTRING || (valueType != LUA_TSTRING && valueType != LUA_TNUMBER))
            {
                char message[256];
                snprintf(message, sizeof message, "LBSSDK.action #2 key and value must be string:key:%s,value:%s.",
                         SideText(L, -2).c_str(), SideText(L, -1).c_str());
                lua_pop(L, 2);
                return luaL_error(L, "%s", message);
            }
            const std::string key = lua_tostring(L, -2);
            // The value is copied before conversion, so a number such as 5 is read as "5". The pop
            // below removes the copy and the value, leaving the key for lua_next.
            lua_pushvalue(L, -1);
            const std::string value = lua_tostring(L, -1);
            lua_pop(L, 2);
            params.emplace(key, value);
        }
    }
    const std::string result = g_LbsService->DoAction(name, params);
    lua_pushlstring(L, result.data(), result.size());
    return 1;
}

const luaL_Reg kLbsFunctions[] = {{"init", LbsInit}, {"action", LbsAction}, {nullptr, nullptr}};
}

// Releases the handler only while a module state is set; -2 marks a reference that is already
// gone.
ILBSSDKCallbackLua::~ILBSSDKCallbackLua()
{
    if (ref != -2 && lbsModuleState != nullptr)
        luaL_unref(lbsModuleState, LUA_REGISTRYINDEX, ref);
    ref = -2;
}

// Calls handler.onAction(action, fields) with no self argument. A missing state, a handler that is
// neither table nor userdata, or a nil "onAction" drops the event.
void ILBSSDKCallbackLua::OnAction(const std::string& action, const LBSParamMap& fields)
{
    lua_State* L = lbsModuleState;
    if (g_LbsService == nullptr || L == nullptr)
        return;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (!lua_istable(L, -1) && !lua_isuserdata(L, -1))
    {
        lua_settop(L, top);
        return;
    }
    lua_getfield(L, -1, "onAction");
    if (lua_isnil(L, -1))
    {
        lua_settop(L, top);
        return;
    }
    lua_pushlstring(L, action.data(), action.size());
    lua_newtable(L);
    for (const auto& field : fields)
    {
        lua_pushlstring(L, field.first.data(), field.first.size());
        lua_pushlstring(L, field.second.data(), field.second.size());
        lua_rawset(L, -3);
    }
    // A handler's error is dropped; the stack is left as it was.
    lua_pcall(L, 2, 0, 0);
    // Only locals are used after the call: a handler that calls "init" replaces, and so deletes,
    // the callback this method is running on.
    lua_settop(L, top);
}

LBSSDK::~LBSSDK()
{
    delete callback;
    callback = nullptr;
}

// Takes ownership. The new pointer is in place before the old callback is destroyed, so code
// reached from that destructor never finds the deleted one.
void LBSSDK::SetCallback(ILBSSDKCallback* newCallback)
{
    ILBSSDKCallback* old = callback;
    callback = newCallback;
    delete old;
}

void LBSSDK::OnCallback(const std::string& action, const LBSParamMap& fields)
{
    if (callback != nullptr)
        callback->OnAction(action, fields);
}

// A missing parameter and an empty one look the same to the caller.
std::string LBSSDK::GetParam(const LBSParamMap& params, const char* key)
{
    if (key == nullptr)
        return std::string();
    auto found = params.find(key);
    return found == params.end() ? std::string() : found->second;
}

LBSSDK* LBSSDK::GetInstance()
{
    return LBSSDKiOS::GetInstance();
}

// Created on first use and kept until the process ends.
LBSSDKiOS* LBSSDKiOS::GetInstance()
{
    static auto* s_service = new LBSSDKiOS();
    return s_service;
}

void LBSSDKiOS::Init()
{
    LBSSystemLog("LBSSDKiOS init.");
}

std::string LBSSDKiOSDelegate::toString(double value)
{
    // Seven decimals: six significant digits would move a coordinate by up to about 10 m.
    char buffer[64];
    // 31.23041666 becomes "31.2304167".
    snprintf(buffer, sizeof buffer, "%.7f", value);
    return buffer;
}

// The delegate methods below all end here, so this is the one place where outgoing events are
// logged.
void LBSSDKiOSDelegate::doAction(const std::string& action, const LBSParamMap& fields)
{
    LBSSystemLog("callback %s", action.c_str());
    if (m_LBSSdk == nullptr)
    {
        LBSSystemLog("m_LBSSdk is nil");
        return;
    }
    m_LBSSdk->OnCallback(action, fields);
}

void LBSSDKiOSDelegate::onInit()
{
    doAction("onInit", {});
}

void LBSSDKiOSDelegate::onLocationUpdate(const CLLocationCoordinate2D& c)
{
    // "latitute" is the field name scripts read.
    doAction("onLocationChanged", {{"latitute", toString(c.latitude)}, {"longitude", toString(c.longitude)}});
}

void LBSSDKiOSDelegate::onTouch(const std::string& action, const CGPoint& pt, const std::string& viewName,
                                const std::string& viewType)
{
    doAction("onClickView", {{"viewName", viewName},
                             {"viewType", viewType},
                             {"action_rawX", toString(pt.x)},
                             {"action_rawY", toString(pt.y)},
                             {"actionType", action}});
}

// Shares the event name "onClickView" with onTouch but has no position or "actionType" field,
// which is how a script can tell them apart.
void LBSSDKiOSDelegate::onClick(const std::string& viewName, const std::string& viewType)
{
    doAction("onClickView", {{"viewName", viewName}, {"viewType", viewType}});
}

extern "C" int luaopen_LBSSDK_module(lua_State* L)
{
    luaL_register(L, "LBSSDK", kLbsFunctions);
    return 1;
}

lua_State* LBSSDK_GetState()
{
    return lbsModuleState;
}

void LBSSDK_ForgetState(lua_State* L)
{
    if (L == nullptr || L != lbsModuleState)
        return;
    // The reverse of the order in OnLbsStateClosed: the state is still open, so the callback goes
    // first and its destructor can release the registry reference.
    if (g_LbsService != nullptr)
        g_LbsService->SetCallback(nullptr);
    lbsModuleState = nullptr;
}

// A settings error is only logged; the opener and image folders are set either way.
void LBSSDK_SetUpPlayer(const std::string& dataFolder, const std::string& documents, const std::string& caches)
{
    LuaUIManager::SetImageFolders({dataFolder, documents, caches});
    luahost_SetLBSSDKOpener(&luaopen_LBSSDK_module);
    std::string error;
    if (!LBSSDK_LoadSettings(dataFolder, error))
        ConsolePrintf("lbs: %s\n", error.c_str());
}

bool LBSSDK_LoadSettings(const std::string& dataFolder, std::string& error)
{
    const std::string path = dataFolder + "/Raw/lbs/settings.json";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return true;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // takes the error path below.
    const nlohmann::json settings = nlohmann::json::parse(text, nullptr, false);
    if (!settings.is_object())
    {
        error = path + " is not a JSON object";
        return false;
    }
    const auto key = settings.find("serviceKey");
    if (key == settings.end())
        return true;
    if (!key->is_string())
    {
        error = path + ": \"serviceKey\" is not a text";
        return false;
    }
    LBSMAMapView::SetServiceKey(key->get<std::string>());
    return true;
}
