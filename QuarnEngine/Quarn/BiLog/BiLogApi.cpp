#include "QuarnEngine/Quarn/BiLog/BiLogApi.h"

#include <cstring>
#include <string>

#include "QuarnEngine/Quarn/BiLog/BiLogUtil.h"
#include "QuarnEngine/Quarn/BiLog/PVLog.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"

using PV::BiLogUtil;

namespace
{
char g_textResult[256];

const char* ShareText(const std::string& text)
{
    size_t n = text.size() < sizeof(g_textResult) - 1 ? text.size() : sizeof(g_textResult) - 1;
    std::memcpy(g_textResult, text.data(), n);
    g_textResult[n] = '\0';
    return g_textResult;
}

std::string Text(const char* text)
{
    return text ? std::string(text) : std::string();
}

int32_t CheckInt32(lua_State* L, int index)
{
    return LuaNumberTo<int32_t>(static_cast<double>(luaL_checknumber(L, index)));
}

PV::Log* Out()
{
    return PV::Log::Instance();
}

int L_Init(lua_State* L)
{
    const char* url = luaL_checkstring(L, 1);
    const char* ip = luaL_checkstring(L, 2);
    const char* gameId = luaL_checkstring(L, 3);
    Out()->Print("{[url: %s], [ip: %s], [gameid: %s]}", url, ip, gameId);
    lua_pushboolean(L, BiLogUtil::Instance()->Init(url, ip, gameId));
    return 1;
}

int L_UnInit(lua_State*)
{
    BiLogUtil::Instance()->UnInit();
    return 0;
}

#define BILOG_TEXT_SETTER(Fn, Method, Line)          \
    int L_##Fn(lua_State* L)                         \
    {                                                \
        const char* v = luaL_checkstring(L, 1);      \
        Out()->Print(Line, v);                       \
        BiLogUtil::Instance()->Method(v);            \
        return 0;                                    \
    }
#define BILOG_INT_SETTER(Fn, Method, Line)           \
    int L_##Fn(lua_State* L)                         \
    {                                                \
        int32_t v = CheckInt32(L, 1);                \
        Out()->Print(Line, v);                       \
        BiLogUtil::Instance()->Method(v);            \
        return 0;                                    \
    }

BILOG_TEXT_SETTER(NotifyServerId, NotifyServerId, "{[serverid: %s]}")
BILOG_TEXT_SETTER(NotifyHostName, NotifyHostName, "{[hostname: %s]}")
BILOG_TEXT_SETTER(NotifyModuleName, NotifyModuleName, "{[modulename: %s]}")
BILOG_TEXT_SETTER(NotifyUserId, NotifyUserId, "{[userid: %s]}")
BILOG_TEXT_SETTER(NotifyRoleId, NotifyRoleId, "{[roleid: %s]}")
BILOG_TEXT_SETTER(NotifyBiVersion, NotifyBiVersion, "{[bi verison: %s]}")
BILOG_INT_SETTER(NotifyRoleLevel, NotifyRoleLevel, "{[role level: %d]}")
BILOG_INT_SETTER(NotifySubChannelID, NotifySubChannelID, "{[subChannel id: %d]}")
BILOG_INT_SETTER(NotifyAppVersionCode, NotifyAppVersionCode, "{[appVersion Code: %d]}")

int L_NotifyPlatTypeAndChannel(lua_State* L)
{
    int32_t platType = CheckInt32(L, 1);
    int32_t channel = CheckInt32(L, 2);
    Out()->Print("{[plattype: %d], [channel: %d]}", platType, channel);
    BiLogUtil::Instance()->NotifyPlatTypeAndChannel(platType, channel);
    return 0;
}

int L_NotifyClearCache(lua_State*)
{
    BiLogUtil::Instance()->ClearCache();
    return 0;
}

int L_GetUUID(lua_State* L)
{
    std::string v = BiLogUtil::Instance()->GetUUID();
    Out()->Print("{[uuid: %s]}", v.c_str());
    lua_pushlstring(L, v.data(), v.size());
    return 1;
}

int L_GetMacAddress(lua_State* L)
{
    std::string v = BiLogUtil::Instance()->GetMacAddress();
    Out()->Print("{[mac address: %s]}", v.c_str());
    lua_pushlstring(L, v.data(), v.size());
    return 1;
}

int L_UploadLogByLogCode(lua_State* L)
{
    const char* code = luaL_checkstring(L, 1);
    Out()->Print("{[logcode: %s]}", code);
    BiLogUtil::Instance()->UploadLogByCode(code);
    return 0;
}

int L_UploadLogByLogCodeAndExtInfo(lua_State* L)
{
    const char* code = luaL_checkstring(L, 1);
    const char* ext1 = luaL_checkstring(L, 2);
    const char* ext2 = luaL_checkstring(L, 3);
    Out()->Print("{[logcode: %s] [ext1: %s] [ext2: %s]}", code, ext1, ext2);
    BiLogUtil::Instance()->UploadLogByCodeAndExtInfo(code, ext1, ext2);
    return 0;
}

int L_GetScreenWidth(lua_State* L)
{
    lua_pushnumber(L, BiLogUtil::Instance()->GetScreenWidth());
    return 1;
}

int L_GetScreenHeight(lua_State* L)
{
    lua_pushnumber(L, BiLogUtil::Instance()->GetScreenHeight());
    return 1;
}

int PushText(lua_State* L, const std::string& v)
{
    lua_pushlstring(L, v.data(), v.size());
    return 1;
}

int L_GetResolution(lua_State* L)
{
    return PushText(L, BiLogUtil::Instance()->GetResolution());
}

int L_GetOSVersion(lua_State* L)
{
    return PushText(L, BiLogUtil::Instance()->GetOSVersion());
}

int L_GetHardwareInfo(lua_State* L)
{
    return PushText(L, BiLogUtil::Instance()->GetHardwareInfo());
}

const luaL_Reg kBiLogFunctions[] = {
    {"Init", L_Init},
    {"UnInit", L_UnInit},
    {"NotifyServerId", L_NotifyServerId},
    {"NotifyHostName", L_NotifyHostName},
    {"NotifyModuleName", L_NotifyModuleName},
    {"NotifyPlatTypeAndChannel", L_NotifyPlatTypeAndChannel},
    {"NotifyUserId", L_NotifyUserId},
    {"NotifyRoleId", L_NotifyRoleId},
    {"NotifyRoleLevel", L_NotifyRoleLevel},
    {"NotifySubChannelID", L_NotifySubChannelID},
    {"NotifyAppVersionCode", L_NotifyAppVersionCode},
    {"NotifyBiVersion", L_NotifyBiVersion},
    {"NotifyClearCache", L_NotifyClearCache},
    {"GetUUID", L_GetUUID},
    {"GetMacAddress", L_GetMacAddress},
    {"UploadLogByLogCode", L_UploadLogByLogCode},
    {"UploadLogByLogCodeAndExtInfo", L_UploadLogByLogCodeAndExtInfo},
    {"GetScreenWidth", L_GetScreenWidth},
    {"GetScreenHeight", L_GetScreenHeight},
    {"GetResolution", L_GetResolution},
    {"GetOSVersion", L_GetOSVersion},
    {"GetHardwareInfo", L_GetHardwareInfo},
    {nullptr, nullptr},
};
}

extern "C"
{
int32_t BiLog_Init(const char* baseUrl, const char* fallbackBase, const char* gameId)
{
    BiLogUtil::Instance()->Init(Text(baseUrl), Text(fallbackBase), Text(gameId));
    return 1;
}

void BiLog_UnInit()
{
    BiLogUtil::Instance()->UnInit();
}

void BiLog_NotifyServerId(const char* text)
{
    BiLogUtil::Instance()->NotifyServerId(Text(text));
}

void BiLog_NotifyHostName(const char* text)
{
    BiLogUtil::Instance()->NotifyHostName(Text(text));
}

void BiLog_NotifyModuleName(const char* text)
{
    BiLogUtil::Instance()->NotifyModuleName(Text(text));
}

void BiLog_NotifyPlatTypeAndChannel(int32_t platType, int32_t channel)
{
    BiLogUtil::Instance()->NotifyPlatTypeAndChannel(platType, channel);
}

void BiLog_NotifyUserId(const char* text)
{
    BiLogUtil::Instance()->NotifyUserId(Text(text));
}

void BiLog_NotifyRoleId(const char* text)
{
    BiLogUtil::Instance()->NotifyRoleId(Text(text));
}

void BiLog_NotifyRoleLevel(int32_t level)
{
    BiLogUtil::Instance()->NotifyRoleLevel(level);
}

void BiLog_NotifyClearCache()
{
    BiLogUtil::Instance()->ClearCache();
}

const char* BiLog_GetUUID()
{
    return ShareText(BiLogUtil::Instance()->GetUUID());
}

const char* BiLog_GetMacAddress()
{
    return ShareText(BiLogUtil::Instance()->GetMacAddress());
}

void BiLog_UploadLogByLogCode(const char* code)
{
    BiLogUtil::Instance()->UploadLogByCode(Text(code));
}

void BiLog_UploadLogByLogCodeAndExtInfo(const char* code, const char* ext1, const char* ext2)
{
    BiLogUtil::Instance()->UploadLogByCodeAndExtInfo(Text(code), Text(ext1), Text(ext2));
}

const char* BiLog_GetResolution()
{
    return ShareText(BiLogUtil::Instance()->GetResolution());
}

const char* BiLog_GetOSVersion()
{
    return ShareText(BiLogUtil::Instance()->GetOSVersion());
}

const char* BiLog_GetHardwareInfo()
{
    return ShareText(BiLogUtil::Instance()->GetHardwareInfo());
}

int32_t BiLog_GetScreenWidth()
{
    return BiLogUtil::Instance()->GetScreenWidth();
}

int32_t BiLog_GetScreenHeight()
{
    return BiLogUtil::Instance()->GetScreenHeight();
}

int luaopen_BiLogLua(lua_State* L)
{
    luaL_register(L, "BiLogLua", kBiLogFunctions);
    PV::Log::Instance()->Print(
        "===================================luaopen_BiLogLua==========================================");
    return 1;
}
}
