#pragma once
// The Lua-callback coroutines: enumerators that an engine coroutine steps once per frame
// (MoveNext, Current, Dispose; Reset is not supported), and the one way they finish: the
// callback reference is taken from the registry and released before the single call.
// The unload routine lives with its member; the screenshot, connect, web and asset-list
// routines are here. Services above this layer (the asset loader, the server address, the
// list of assets) are reached through LuaRoutineServices.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/lua/LuaMarshal.h"
#include "platform/tressel/Delegate.h"
#include "platform/tressel/Object.h"

namespace Game
{
// How a routine tests the value its reference gives before calling it.
enum class LuaCallbackTest
{
    SkipNil,         // the web routines and the screenshot
    SkipNonFunction, // the unload and connect routines
};

// Finishes with a Lua callback, at most once: pushes the referenced value and releases
// the reference at once (the field becomes LuaRefs::NoRef, so a second finish does
// nothing); a value that fails the test is popped; otherwise the arguments are pushed
// and the function runs through the current LuaVm (PCallNoResults when `noResults`,
// else PCall with no results; a failure is logged there and its error popped).
// Answers whether the function was called. Without a LuaVm nothing happens.
bool FinishWithCallback(int32_t& reference, LuaCallbackTest test, bool noResults, LuaPushArgs pushArgs,
                        void* context = nullptr);

// What a step yields to wait for seconds of game time: the engine's WaitForSeconds, which the
// engine's coroutines know.
tressel::Object* MakeWaitForSeconds(float seconds);

// Step 0 yields WaitForSeconds(delay); step 1 invokes the action with the argument and
// ends. Step -1: finished or disposed.
struct DelayedInvokeRoutine : tressel::Object
{
    float delay;
    tressel::Delegate* action;
    tressel::Object* argument;
    int32_t step;
    tressel::Object* current;

    static DelayedInvokeRoutine* New(tressel::Delegate* action, tressel::Object* argument, float delay);
    bool MoveNext();
    tressel::Object* get_Current() { return current; }
    void Dispose();
    // Raises NotSupportedException.
    void Reset();
};

// What the routines need of the layers above them. Unset entries answer "nothing".
struct LuaRoutineServices
{
    // The game server's host and port (the start-up overrides, else the client configuration).
    std::function<bool(std::string& host, int32_t& port)> serverAddress;
    // Starts a connect; the handle names the attempt. Then: connected yet, abandon an attempt.
    std::function<int32_t(const std::string& host, int32_t port)> connect;
    std::function<bool()> isConnected;
    std::function<void(int32_t handle)> closeAttempt;
    // The names of the asset list, in order (empty, with the error, when it cannot be read).
    std::function<std::vector<std::string>(std::string& error)> assetList;
    // Requests one asset; done(delivered) once it arrives.
    std::function<void(const std::string& name, std::function<void(bool delivered)> done)> loadAsset;
    // Where the asset list's log goes (GameMain's dataRoot).
    std::function<std::string()> dataRoot;
};
void SetLuaRoutineServices(const LuaRoutineServices& services);
const LuaRoutineServices& GetLuaRoutineServices();

// Fixed texts of the routines.
namespace LuaRoutineTexts
{
inline constexpr const char* kAssetListLog = "/asset_list_load.txt";
inline constexpr const char* kConnectTimeout = "GameLib.ConnectServer: the connection timed out";
inline constexpr const char* kRequestFailed = " request failed, done ";
inline constexpr const char* kSeparator = ": ";
inline constexpr const char* kWriteFailed = "GameLib.DownloadToFile: could not write ";
} // namespace LuaRoutineTexts

// The fields every routine below shares: the step (0 at creation, -1 finished or disposed)
// and the current yield value. Reset raises NotSupportedException.
struct LuaRoutineBase : tressel::Object
{
    int32_t step;
    tressel::Object* current;
    int32_t callback; // registry reference, LuaRefs::NoRef once used

    tressel::Object* get_Current() { return current; }
    void Dispose();
    void Reset();
};

// Step 0 waits for the end of the frame; step 1 reads the rectangle into an RGB texture,
// scales it so that its larger side is the largest side (when 0 < largest < larger), writes
// it as PNG to the path and calls back (true, path). A failed read or write calls back
// (false, path).
struct ScreenshotRoutine : LuaRoutineBase
{
    int32_t x, y, width, height, largestSide;
    tressel::String* path;

    static ScreenshotRoutine* New(int32_t x, int32_t y, int32_t width, int32_t height, int32_t largestSide,
                                  tressel::String* path, int32_t callback);
    bool MoveNext();
};

// Connects to the game server and calls back (connected) once it is, or (false) when the
// timeout passes first or no port is known.
struct ServerConnectRoutine : LuaRoutineBase
{
    double timeout;
    double startTime;
    int32_t attempt;
    bool result;

    static ServerConnectRoutine* New(double timeout, int32_t callback);
    bool MoveNext();
};

// The web routines: step 0 yields the request (the engine resumes once it is done); step 1
// calls back with (ok, address, ...) as each class says.
struct WebRequestRoutine : LuaRoutineBase
{
    tressel::Object* request; // MovraEngine.WWW
    tressel::String* address;
};

// (ok, address, path, bytes) or (false, address, path, error); the bytes are written to the
// path first (a failed write is logged, the call still reports the request).
struct DownloadToFileRoutine : WebRequestRoutine
{
    tressel::String* destination;
    static DownloadToFileRoutine* New(tressel::Object* request, tressel::String* address, tressel::String* destination,
                                      int32_t callback);
    bool MoveNext();
};

// (ok, address, context, text) or (false, address, context, error).
struct TextRequestRoutine : WebRequestRoutine
{
    tressel::String* context;
    static TextRequestRoutine* New(tressel::Object* request, tressel::String* address, tressel::String* context,
                                   int32_t callback);
    bool MoveNext();
};

// (ok, address, context, bytes) or (false, address, context, error).
struct BytesRequestRoutine : WebRequestRoutine
{
    tressel::String* context;
    static BytesRequestRoutine* New(tressel::Object* request, tressel::String* address, tressel::String* context,
                                    int32_t callback);
    bool MoveNext();
};

// (ok, address, bytes) or (false, address, nil).
struct DataRequestRoutine : WebRequestRoutine
{
    static DataRequestRoutine* New(tressel::Object* request, tressel::String* address, int32_t callback);
    bool MoveNext();
};

// Loads every asset of the list in turn, one at a time, logging each name and the count.
struct AssetListLoadRoutine : LuaRoutineBase
{
    int32_t count;
    int32_t next;
    bool loaded;
    static AssetListLoadRoutine* New();
    bool MoveNext();
};

// The RGB pixels of a capture, rows from the bottom, 3 bytes a pixel.
struct LuaPixels
{
    int32_t width = 0, height = 0;
    std::vector<float> rgb; // 0..1
};

namespace LuaGameLib
{
DelayedInvokeRoutine* MakeDelayedInvoke(tressel::Delegate* action, tressel::Object* argument, float delay);
// Each side becomes ceiling(side x ratio); bilinear from the four neighbours, clamped.
LuaPixels ScaleTextureBilinear(const LuaPixels& source, float ratio);
}
} // namespace Game
