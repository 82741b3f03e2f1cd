/*
 * Opens the SDL shared library at run time and publishes a table of its function pointers to the
 * rest of the program. Load returns the published table without locking; until there is one, it
 * takes the mutex and lets Resolve run at most once between resets. The list in LoaderState owns
 * the tables, and the atomic pointer beside it says which one is current. IfLoaded reads that
 * pointer alone, so it never waits for a load in progress.
 */
#include "platform/sdl/SDLLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <forward_list>
#include <mutex>

namespace sdl
{
const char* const kLibraryName = "libSDL2-2.0.so.0";

namespace
{
struct LoaderState
{
    std::mutex mutex;
    std::atomic<const Functions*> table{nullptr};
    bool tried = false;
    std::string error;
    const char* name = kLibraryName;
    // Every table ever handed out; kept for the life of the process.
    std::forward_list<Functions> tables;
};

LoaderState& State()
{
    static LoaderState state;
    return state;
}

std::string LoaderError(const char* name)
{
    // dlerror clears its message when it is read, so it is called once and the result kept.
    const char* reason = dlerror();
    return std::string("cannot load ") + name + ": " + (reason != nullptr ? reason : "unknown reason");
}

// Opens the library and resolves every function; false with the reason on the first miss.
bool Resolve(const char* name, Functions& functions, std::string& error)
{
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        error = LoaderError(name);
        return false;
    }
    // After the first miss the remaining lookups are skipped, so error keeps the loader's text for
    // that function. The text is fetched before dlclose, which could replace it.
    bool complete = true;
#define MOVRA_SDL_RESOLVE(function)                                                                               \
    if (complete)                                                                                                 \
    {                                                                                                             \
        functions.function = reinterpret_cast<decltype(functions.function)>(dlsym(library, "SDL_" #function));  \
        if (functions.function == nullptr)                                                                        \
        {                                                                                                         \
            error = LoaderError(name);                                                                            \
            complete = false;                                                                                     \
        }                                                                                                         \
    }
    MOVRA_SDL_FUNCTIONS(MOVRA_SDL_RESOLVE)
#undef MOVRA_SDL_RESOLVE
    if (!complete)
        dlclose(library);
    // On success the library stays open, because the pointers in the table lead into it.
    return complete;
}
}

const Functions* Load(std::string* error)
{
    LoaderState& state = State();
    // Acquire pairs with the release store below: a thread that sees the pointer also sees the
    // filled table.
    if (const Functions* table = state.table.load(std::memory_order_acquire))
        return table;
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.tried)
    {
        // Set before the attempt, so a failure counts as the outcome too and later calls report
        // the saved error.
        state.tried = true;
        Functions functions{};
        if (Resolve(state.name, functions, state.error))
        {
            // List nodes do not move when others are added, so the address published next stays
            // good.
            state.tables.push_front(functions);
            state.table.store(&state.tables.front(), std::memory_order_release);
        }
    }
    const Functions* table = state.table.load(std::memory_order_relaxed);
    if (table == nullptr && error != nullptr)
        *error = state.error;
    return table;
}

const Functions* IfLoaded()
{
    return State().table.load(std::memory_order_acquire);
}

void ResetForTests(const char* name)
{
    LoaderState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.tried = false;
    state.error.clear();
    // The pointer is kept, not the text, so name must live until the next Load has used it.
    state.name = name != nullptr ? name : kLibraryName;
    state.table.store(nullptr, std::memory_order_release);
}
}
