/*
 * Answers the Lua host's platform requests: free disk space, clipboard text and the optional
 * platform modules. Clipboard calls go to an installed backend or to an in-memory string, all
 * under one mutex. Each optional module has an atomic opener slot that its luaopen function
 * consults when a state opens the module, so an opener must be installed before that; states
 * opened earlier keep the table they got.
 */
#include "QuarnEngine/Quarn/LuaUtility/HostServices.h"

#include <sys/statvfs.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
const luaL_Reg kNoFuncs[] = {{nullptr, nullptr}};

int RegisterEmpty(lua_State* L, const char* name)
{
    // With nothing but the end marker in the list, luaL_register still creates the global table
    // and leaves it on the stack, so scripts can index the module and find nil functions.
    luaL_register(L, name, kNoFuncs);
    return 1;
}

std::mutex g_pasteboardMutex;
bool g_pasteboardHasText = false;
std::string g_pasteboardText;
}

extern "C" bool device_GetFreeDiskSpace(uint64_t* pFree)
{
    const char* home = std::getenv("HOME");
    struct statvfs st;
    // An unset or empty HOME falls back to the root file system. On failure *pFree is left
    // untouched.
    if (!pFree || statvfs(home && home[0] ? home : "/", &st) != 0)
        return false;
    *pFree = static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
    return true;
}

namespace
{
bool (*g_clipboardGet)(std::string*) = nullptr;
void (*g_clipboardSet)(const char*) = nullptr;
}

extern "C" void device_SetClipboardBackend(bool (*get)(std::string* text), void (*set)(const char* text))
{
    std::lock_guard lock(g_pasteboardMutex);
    // The two functions are taken as a pair: if either is null, both become null, so reads and
    // writes can't end up in different places.
    g_clipboardGet = get != nullptr && set != nullptr ? get : nullptr;
    g_clipboardSet = get != nullptr && set != nullptr ? set : nullptr;
}

extern "C" void device_GetClipboardText(char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    buffer[0] = '\0';
    std::string text;
    {
        // The backend runs with this non-recursive mutex held, so it must not call the clipboard
        // functions here. The text goes to a local string, which lets the copy below happen after
        // the lock is released.
        std::lock_guard lock(g_pasteboardMutex);
        if (g_clipboardGet != nullptr ? !g_clipboardGet(&text) : !g_pasteboardHasText)
            return;
        if (g_clipboardGet == nullptr)
            text = g_pasteboardText;
    }
    // Strictly less, to leave room for the zero: 7 bytes of text need a buffer of 8.
    if (text.size() < size)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
}

extern "C" void device_SetClipboardText(const char* text)
{
    std::lock_guard lock(g_pasteboardMutex);
    if (g_clipboardSet != nullptr)
    {
        g_clipboardSet(text);
        return;
    }
    // Null removes the text, whereas "" counts as having an empty one.
    g_pasteboardHasText = text != nullptr;
    g_pasteboardText = text ? text : "";
}

namespace
{
std::atomic<lua_CFunction> g_speechOpener{nullptr};
std::atomic<lua_CFunction> g_replayKitOpener{nullptr};
std::atomic<lua_CFunction> g_tkUtilOpener{nullptr};
}

extern "C" void luahost_SetSpeechOpener(lua_CFunction opener) { g_speechOpener.store(opener); }
extern "C" void luahost_SetReplayKitOpener(lua_CFunction opener) { g_replayKitOpener.store(opener); }
extern "C" void luahost_SetTKUtilOpener(lua_CFunction opener) { g_tkUtilOpener.store(opener); }
extern "C" lua_CFunction luahost_GetSpeechOpener() { return g_speechOpener.load(); }
extern "C" lua_CFunction luahost_GetReplayKitOpener() { return g_replayKitOpener.load(); }
extern "C" lua_CFunction luahost_GetTKUtilOpener() { return g_tkUtilOpener.load(); }

extern "C" int luaopen_speech(lua_State* L)
{
    // Loading once into a local means the pointer tested is the pointer called, even if another
    // thread changes the slot in between.
    if (lua_CFunction open = g_speechOpener.load())
        return open(L);
    return RegisterEmpty(L, "speech");
}

extern "C" int luaopen_TKUtil(lua_State* L)
{
    if (lua_CFunction open = g_tkUtilOpener.load())
        return open(L);
    return RegisterEmpty(L, "TKUtil");
}

extern "C" int luaopen_ReplayKit(lua_State* L)
{
    if (lua_CFunction open = g_replayKitOpener.load())
        return open(L);
    return RegisterEmpty(L, "ReplayKit");
}

// The map services' module lives above the host (it needs the views and the map): the player
// installs its opener; without one the module is an empty table.
namespace
{
std::atomic<lua_CFunction> g_lbsSdkOpener{nullptr};
}

extern "C" void luahost_SetLBSSDKOpener(lua_CFunction opener)
{
    g_lbsSdkOpener.store(opener);
}

extern "C" lua_CFunction luahost_GetLBSSDKOpener() { return g_lbsSdkOpener.load(); }

extern "C" int luaopen_LBSSDK(lua_State* L)
{
    if (lua_CFunction open = g_lbsSdkOpener.load())
        return open(L);
    return RegisterEmpty(L, "LBSSDK");
}

// The account SDK's bridge lives above the host: the program that links it installs its opener;
// without one the module is an empty table.
namespace
{
std::atomic<lua_CFunction> g_gateSdkOpener{nullptr};
}

extern "C" void luahost_SetGateSDKOpener(lua_CFunction opener)
{
    g_gateSdkOpener.store(opener);
}

extern "C" lua_CFunction luahost_GetGateSDKOpener() { return g_gateSdkOpener.load(); }

extern "C" int luaopen_GateSDK(lua_State* L)
{
    if (lua_CFunction open = g_gateSdkOpener.load())
        return open(L);
    return RegisterEmpty(L, "GateSDK");
}
