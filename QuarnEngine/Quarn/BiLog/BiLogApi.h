#pragma once
// The analytics log's flat entries for the managed game code and its Lua module "BiLogLua".
#include <cstdint>

struct lua_State;

extern "C"
{
int32_t BiLog_Init(const char* baseUrl, const char* fallbackBase, const char* gameId);
void BiLog_UnInit();
void BiLog_NotifyServerId(const char* text);
void BiLog_NotifyHostName(const char* text);
void BiLog_NotifyModuleName(const char* text);
void BiLog_NotifyPlatTypeAndChannel(int32_t platType, int32_t channel);
void BiLog_NotifyUserId(const char* text);
void BiLog_NotifyRoleId(const char* text);
void BiLog_NotifyRoleLevel(int32_t level);
void BiLog_NotifyClearCache();
// The five text getters share one 256-byte buffer, valid until the next of them.
const char* BiLog_GetUUID();
const char* BiLog_GetMacAddress();
void BiLog_UploadLogByLogCode(const char* code);
void BiLog_UploadLogByLogCodeAndExtInfo(const char* code, const char* ext1, const char* ext2);
const char* BiLog_GetResolution();
const char* BiLog_GetOSVersion();
const char* BiLog_GetHardwareInfo();
int32_t BiLog_GetScreenWidth();
int32_t BiLog_GetScreenHeight();

int luaopen_BiLogLua(lua_State* L);
}
