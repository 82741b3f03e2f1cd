/*
 * Connects the SDK bridge to the running player. Set-up stores the command-line server, registers
 * the Lua opener and puts the settings in force; the opener runs later, when a script loads the
 * module. The two halves share g_SdkServer, so set-up must come before the module is opened for
 * the server to be published.
 */
#include "QuarnEngine/SDK/GateSDK/GateSDKPlayer.h"

#include "QuarnEngine/Quarn/LuaUtility/HostServices.h"
#include "QuarnEngine/SDK/GateSDK/GateSDK.h"
#include "base/Logging.h"
#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "platform/uikit/NSBundle.h"
#include "platform/http/HttpConnection.h"
#include "iOSTarnekSDK/TKSDKLib/HttpManager.h"

namespace
{
std::string g_SdkServer;

// Returns the value GateSDK_OpenModule left on the stack: the pushes below are matched by pops, so
// "return 1" still refers to it. An entry in package.loaded lets require("SdkServer") find the
// table without a file search.
int OpenPlayerModule(lua_State* L)
{
    GateSDK_OpenModule(L);
    if (g_SdkServer.empty())
        return 1;
    lua_getglobal(L, "package");
    if (lua_istable(L, -1))
    {
        lua_getfield(L, -1, "loaded");
        if (lua_istable(L, -1))
        {
            lua_createtable(L, 0, 1);
            lua_pushlstring(L, g_SdkServer.data(), g_SdkServer.size());
            lua_setfield(L, -2, "address");
            lua_setfield(L, -2, "SdkServer");
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return 1;
}
} // namespace

bool GateSDK_SetUpPlayer(const std::string& dataFolder, const std::string& sdkServer)
{
    g_SdkServer = sdkServer;
    luahost_SetGateSDKOpener(&OpenPlayerModule);
    // The headers' and the agent's versions are the application's own.
    TKSDKLib::TKSDK::instance().readVersions(NSBundle::mainBundle());
    GateSDKSettings settings;
    std::string error;
    const bool ok = LoadGateSDKSettings(dataFolder + "/Raw/sdk/settings.json", settings, error);
    if (!ok)
        ConsolePrintf("sdk: %s\n", error.c_str());
    if (!sdkServer.empty())
        settings.baseUrl = "https://" + sdkServer + "/";
    if (!settings.caFile.empty())
    {
        TKSDKLib::HttpManager::SetCaFile(settings.caFile);
        // The SDK's pages in the web view (the user centre) come from the same server.
        HttpSetExtraCaFile(settings.caFile);
    }
    SetGateSDKSettings(settings);
    if (!sdkServer.empty())
        ConsolePrintf("sdk: server %s (host %s)\n", sdkServer.c_str(), settings.host.c_str());
    return ok;
}
