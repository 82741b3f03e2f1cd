/*
 * Opens the five FFmpeg libraries at most once and publishes a table of their functions through an
 * atomic pointer. Load takes the mutex only while no table is published, and a failure is kept
 * with its reason for later callers. IfLoaded reads the pointer alone, so cleanup code can use it
 * without causing a load.
 */
#include "platform/media/FFmpegLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace ffmpeg
{
namespace
{
// The sonames of the packaged FFmpeg 5.1, each library after those it needs.
struct Libraries
{
    void* avutil = nullptr;
    void* swresample = nullptr;
    void* swscale = nullptr;
    void* avcodec = nullptr;
    void* avformat = nullptr;
};

struct LoaderState
{
    std::mutex mutex;
    std::atomic<const Functions*> table{nullptr};
    bool tried = false;
    std::string error;
    // Filled under the mutex; other threads reach it only through the published pointer, so a
    // half-filled table is never handed out.
    Functions functions{};
};

LoaderState& State()
{
    static LoaderState state;
    return state;
}

std::string LoaderError(const char* name)
{
    // dlerror clears its message when read, so it is called once, straight after the failure, and
    // kept.
    const char* reason = dlerror();
    return std::string("cannot load ") + name + ": " + (reason != nullptr ? reason : "unknown reason");
}

bool Open(const char* name, void*& handle, std::string& error)
{
    // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of playback;
    // RTLD_LOCAL keeps FFmpeg's symbols out of the lookup of libraries loaded later.
    handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        error = LoaderError(name);
    return handle != nullptr;
}

bool Resolve(Functions& functions, std::string& error)
{
    Libraries libraries;
    if (!Open("libavutil.so.57", libraries.avutil, error) || !Open("libswresample.so.4", libraries.swresample, error) ||
        !Open("libswscale.so.6", libraries.swscale, error) || !Open("libavcodec.so.59", libraries.avcodec, error) ||
        !Open("libavformat.so.59", libraries.avformat, error))
        return false;
    bool complete = true;
// Once a lookup fails, the remaining expansions do nothing, so the error still describes the first
// missing function.
#define MOVRA_FFMPEG_RESOLVE(library, function)                                                                   \
    if (complete)                                                                                                 \
    {                                                                                                             \
        functions.function = reinterpret_cast<decltype(functions.function)>(dlsym(libraries.library, #function)); \
        if (functions.function == nullptr)                                                                        \
        {                                                                                                         \
            error = LoaderError("lib" #library);                                                                  \
            complete = false;                                                                                     \
        }                                                                                                         \
    }
    MOVRA_FFMPEG_FUNCTIONS(MOVRA_FFMPEG_RESOLVE)
#undef MOVRA_FFMPEG_RESOLVE
    // The libraries stay open for the process: the table points into them.
    return complete;
}
} // namespace

const Functions* Load(std::string* error)
{
    LoaderState& state = State();
    // The acquire pairs with the release store below: a thread that sees the pointer also sees the
    // filled table.
    if (const Functions* table = state.table.load(std::memory_order_acquire))
        return table;
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.tried)
    {
        // Set before the attempt, so a failure is final too.
        state.tried = true;
        if (Resolve(state.functions, state.error))
        {
            // Decoding problems are reported by the layer, not printed by FFmpeg.
            state.functions.av_log_set_level(AV_LOG_QUIET);
            state.table.store(&state.functions, std::memory_order_release);
        }
    }
    // The mutex already orders this read after the store, so relaxed is enough.
    const Functions* table = state.table.load(std::memory_order_relaxed);
    if (table == nullptr && error != nullptr)
        *error = state.error;
    return table;
}

const Functions* IfLoaded()
{
    return State().table.load(std::memory_order_acquire);
}

std::string ErrorText(const Functions& f, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // A code without a description gives its number instead, such as "error -1234".
    if (f.av_strerror(code, text, sizeof(text)) < 0)
        return "error " + std::to_string(code);
    return text;
}
} // namespace ffmpeg
